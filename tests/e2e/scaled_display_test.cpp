// The real program at display scales Windows laptops ship with. These cases run only in a
// fresh prefix of their own whose scale was set before the first start
// (scripts/scaled-display.sh, one prefix per scale); PINSLATE_SCALE_DPI names that scale and
// PINSLATE_SCALE_OUT a folder where each scale leaves the layout it starts with, for the
// cases that compare a change of scale with a start at that scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/face_pixels.h"
#include "e2e_util.h"
#include "face_on_screen.h"
#include "faults.h"
#include "harness.h"
#include "wine_tray.h"
#include "win/handles.h"

namespace pinslate::e2e {
namespace {

// The note view shows this many whole lines of the note at 96 pixels per inch.
constexpr int kLinesAt96 = 18;

int RunDpi() {
  const char* dpi = std::getenv("PINSLATE_SCALE_DPI");
  return dpi ? std::atoi(dpi) : 0;
}

std::wstring OutFile(int dpi) {
  const char* out = std::getenv("PINSLATE_SCALE_OUT");
  return WindowsPathOf(out ? out : "") + L"\\layout-" + std::to_wstring(dpi) + L".txt";
}

#define SKIP_UNLESS_SCALED_RUN() \
  if (RunDpi() == 0) GTEST_SKIP() << "runs only in a prefix of its scale (scripts/scaled-display.sh)"

struct Place {
  int left, top, width, height;
  bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Place& p) {
  return os << p.left << ',' << p.top << ' ' << p.width << 'x' << p.height;
}

Place PlaceIn(HWND w, HWND parent) {
  RECT r = RectOf(w);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Place ScreenPlace(HWND w) {
  const RECT r = RectOf(w);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

constexpr int kOnTheBar[] = {ctl::VersionLabel, ctl::Stamp, ctl::Clear, ctl::Backup, ctl::Info, ctl::Ok};
constexpr int kButtons[] = {ctl::Stamp, ctl::Clear, ctl::Backup, ctl::Info, ctl::Ok};
constexpr const wchar_t* kCaptions[] = {L"Timestamp", L"Clear", L"Backup'n'Clear", L"Info", L"OK"};

// What a start lays out, whatever the frame around it: each control of the bar from the bar's
// left edge, OK and Info from its right edge; the bar's height; the view's height above it.
using Layout = std::map<int, Place>;

Layout BarLayout(const Program& p) {
  Layout out;
  HWND bar = p.Control(ctl::ButtonBar);
  const Place b = PlaceIn(bar, p.Main());
  for (int id : kOnTheBar) {
    Place c = PlaceIn(p.Control(id), bar);
    if (id == ctl::Ok || id == ctl::Info) c.left -= b.width;
    out[id] = c;
  }
  out[ctl::ButtonBar] = {0, 0, 0, b.height};
  return out;
}

void SaveLayout(const Layout& layout, int dpi) {
  std::ostringstream text;
  for (const auto& [id, p] : layout)
    text << id << ' ' << p.left << ' ' << p.top << ' ' << p.width << ' ' << p.height << '\n';
  WriteBytes(OutFile(dpi), text.str());
}

std::optional<Layout> LoadLayout(int dpi) {
  auto bytes = ReadBytes(OutFile(dpi));
  if (!bytes) return std::nullopt;
  std::istringstream in(*bytes);
  Layout layout;
  int id;
  Place p;
  while (in >> id >> p.left >> p.top >> p.width >> p.height) layout[id] = p;
  return layout;
}

// Today's layout at 96 pixels per inch, the label as wide as its text.
Layout DesignedLayout(int labelWidth) {
  return {
      {ctl::ButtonBar, {0, 0, 0, 19}},   {ctl::VersionLabel, {200, 2, labelWidth, 13}},
      {ctl::Stamp, {0, 1, 65, 17}},      {ctl::Clear, {65, 1, 41, 17}},
      {ctl::Backup, {106, 1, 88, 17}},   {ctl::Info, {413 - 483, 1, 35, 17}},
      {ctl::Ok, {449 - 483, 1, 33, 17}},
  };
}

// The window's font as the design gives it at `dpi`.
HFONT WindowFont(int dpi) {
  return CreateFontW(MulDiv(-11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

int TextWidth(HFONT font, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// What a user sees of the bar at `dpi`: no two controls on it intersect; each caption fits
// inside its button, with room for the button's edges at any scale but 100 %; the label shows
// its whole text and ends before the first right-hand button.
void ExpectWholeBar(const Program& p, int dpi) {
  HWND bar = p.Control(ctl::ButtonBar);
  std::vector<std::pair<int, RECT>> rects;
  for (int id : kOnTheBar) rects.emplace_back(id, RectOf(p.Control(id)));
  for (size_t i = 0; i < rects.size(); ++i) {
    for (size_t j = i + 1; j < rects.size(); ++j) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &rects[i].second, &rects[j].second))
          << "controls " << rects[i].first << " and " << rects[j].first << " overlap at " << dpi;
    }
  }
  HFONT font = WindowFont(dpi);
  const int edges = dpi == 96 ? 0 : 4;
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    RECT client{};
    GetClientRect(p.Control(kButtons[i]), &client);
    EXPECT_LE(TextWidth(font, kCaptions[i]) + edges, client.right)
        << Narrow(kCaptions[i]) << " is cut at " << dpi << " pixels per inch";
  }
  const Place label = PlaceIn(p.Control(ctl::VersionLabel), bar);
  EXPECT_GE(label.width, TextWidth(font, CaptionOf(p.Control(ctl::VersionLabel)))) << "the label is cut";
  EXPECT_LE(label.left + label.width, PlaceIn(p.Control(ctl::Info), bar).left) << "the label covers Info";
  DeleteObject(font);
}

// Whole lines of the note the view shows, read from the positions the edit field gives them.
int WholeLinesShown(const Program& p) {
  HWND edit = p.Control(ctl::NoteEdit);
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  RECT client{};
  GetClientRect(edit, &client);
  auto top = [&](int line) {
    const auto index = static_cast<WPARAM>(SendMessageW(edit, EM_LINEINDEX, line, 0));
    return static_cast<short>(HIWORD(SendMessageW(edit, EM_POSFROMCHAR, index, 0)));
  };
  const int height = top(1) - top(0);
  if (height <= 0) return 0;
  int lines = 0;
  while (top(lines) + height <= client.bottom) ++lines;
  return lines;
}

std::string ManyLines() {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(ScaledDisplay, StartShowsTheWholeBarAndTheNotesLines) {
  SKIP_UNLESS_SCALED_RUN();
  const int dpi = RunDpi();
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi) << "the prefix is not at its scale";
  ReleaseDC(nullptr, screen);

  Sandbox box;
  box.WriteNote(ManyLines());
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  ExpectWholeBar(p, dpi);
  const int lines = WholeLinesShown(p);
  const Layout layout = BarLayout(p);
  const Place window = ScreenPlace(p.Main());
  std::printf("[ scale %d ] window %d,%d %dx%d, note view shows %d whole lines\n", dpi, window.left, window.top,
              window.width, window.height, lines);
  for (const auto& [id, place] : layout)
    std::printf("[ scale %d ] control %d at %d,%d %dx%d\n", dpi, id, place.left, place.top, place.width, place.height);
  SaveLayout(layout, dpi);

  if (dpi == 96) {
    // Exactly today's window, layout and stored place.
    EXPECT_EQ(window, (Place{257, 239, 491, 339}));
    EXPECT_EQ(layout, DesignedLayout(layout.at(ctl::VersionLabel).width));
    // The client area is what the platform's frame leaves of the designed outer size.
    RECT client{};
    GetClientRect(p.Main(), &client);
    EXPECT_EQ(PlaceIn(p.Control(ctl::NoteEdit), p.Main()), (Place{0, 0, client.right, client.bottom - 19}));
    EXPECT_EQ(PlaceIn(p.Control(ctl::ButtonBar), p.Main()), (Place{0, client.bottom - 19, client.right, 19}));
    EXPECT_EQ(lines, kLinesAt96);
  } else {
    EXPECT_GT(window.width, 491);
    EXPECT_GT(window.height, 339);
    EXPECT_LE(std::abs(lines - kLinesAt96), 1) << "the note view shows " << lines << " lines at " << dpi;
  }
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  const std::wstring normal = std::to_wstring(window.left) + L"," + std::to_wstring(window.top) + L"," +
                              std::to_wstring(window.left + window.width) + L"," +
                              std::to_wstring(window.top + window.height);
  EXPECT_EQ(RegReadString(box.FormKey(), L"NormPos").value_or(L""), normal);
  EXPECT_EQ(RegReadString(box.FormKey(), L"PixelsPerInch").value_or(L""), std::to_wstring(dpi));
  if (dpi == 96) {
    EXPECT_EQ(normal, L"257,239,748,578");
  }
}

// WM_DPICHANGED as Windows sends it when the window moves to a monitor of another scale: the
// new pixels per inch in both halves of wParam, lParam a rectangle in the receiver's memory.
void SendDpiChanged(const Program& p, int dpi, const RECT& suggested) {
  UniqueKernelHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, p.Pid()));
  ASSERT_TRUE(process);
  void* remote = VirtualAllocEx(process.get(), nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(remote, nullptr);
  const ScopeExit release([&] { VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE); });
  ASSERT_TRUE(WriteProcessMemory(process.get(), remote, &suggested, sizeof suggested, nullptr));
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(p.Main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                                  SMTO_ABORTIFHUNG, 5000, &answer));
}

RECT ScaledRect(const RECT& r, int to, int from) {
  return {r.left, r.top, r.left + MulDiv(r.right - r.left, to, from), r.top + MulDiv(r.bottom - r.top, to, from)};
}

TEST(ScaledDisplay, DpiChangeLaysOutAsAStartAtThatScaleAndBack) {
  SKIP_UNLESS_SCALED_RUN();
  const int dpi = RunDpi();
  if (dpi != 96 && dpi != 144) GTEST_SKIP() << "the monitors of 100 % and 150 %";
  const int other = dpi == 96 ? 144 : 96;
  std::optional<Layout> atOther;
  if (other == 144) {
    atOther = LoadLayout(144);
    ASSERT_TRUE(atOther) << "no layout of a start at 144 pixels per inch";
  }
  Sandbox box;
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  const RECT start = RectOf(p.Main());
  const Layout startLayout = BarLayout(p);

  const RECT there = ScaledRect(start, other, dpi);
  SendDpiChanged(p, other, there);
  EXPECT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(there)) << "the window does not take the suggested rectangle";
  const Layout moved = BarLayout(p);
  if (atOther) {
    EXPECT_EQ(moved, *atOther) << "the layout differs from a start at " << other;
  } else {
    EXPECT_EQ(moved, DesignedLayout(moved.at(ctl::VersionLabel).width)) << "the layout differs from a start at 96";
  }
  ExpectWholeBar(p, other);

  SendDpiChanged(p, dpi, start);
  EXPECT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(start));
  EXPECT_EQ(BarLayout(p), startLayout) << "the round trip changed the layout";
  ExpectWholeBar(p, dpi);
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

// ---- the bar after a real drag of the frame ----

struct Shot {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Shot&) const = default;
};

Shot ShotOf(const RECT& r) {
  Shot s{r.right - r.left, r.bottom - r.top, {}};
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, s.width, s.height);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, s.width, s.height, screen, r.left, r.top, SRCCOPY);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.pixels.push_back(GetPixel(mem, x, y));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

// Pixels of the caption's text in a button's place: black on the button's face.
int TextPixels(const Shot& bar, const Place& button) {
  int n = 0;
  for (int y = button.top; y < button.top + button.height; ++y)
    for (int x = button.left; x < button.left + button.width; ++x) n += bar.At(x, y) == RGB(0, 0, 0);
  return n;
}

void DragRightEdge(Program& p, int by) {
  const RECT r = RectOf(p.Main());
  const int y = (r.top + r.bottom) / 2;
  DragMouse({r.right - 2, y}, {r.right - 2 + by, y});
  ASSERT_TRUE(WaitUntil([&] { return RectOf(p.Main()).right == r.right + by; }, 2s))
      << "the drag did not resize the window: " << TextOfRect(RectOf(p.Main()));
  Sleep(300);
}

// After the drag the bar on screen is what a full repaint gives: OK and Info drawn at their new
// places, no trace of them or of the bar's edge where they were.
void ExpectBarPaintedWhole(const Program& p, const char* what) {
  HWND bar = p.Control(ctl::ButtonBar);
  const Shot afterDrag = ShotOf(RectOf(bar));
  for (int id : {ctl::Ok, ctl::Info}) {
    EXPECT_GT(TextPixels(afterDrag, PlaceIn(p.Control(id), bar)), 10) << "button " << id << " is not painted " << what;
  }
  RedrawWindow(p.Main(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);
  const Shot repainted = ShotOf(RectOf(bar));
  ASSERT_EQ(afterDrag.width, repainted.width);
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < afterDrag.height; ++y) {
    for (int x = 0; x < afterDrag.width; ++x) {
      if (afterDrag.At(x, y) == repainted.At(x, y)) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  EXPECT_EQ(differing, 0) << "the bar " << what << " differs from its repaint, first at " << firstX << "," << firstY;
}

TEST(ScaledDisplay, DragOfTheFramePaintsTheBarAtOnceXInput) {
  SKIP_UNLESS_SCALED_RUN();
  if (RunDpi() != 96 && RunDpi() != 144) GTEST_SKIP() << "at 100 % and 150 %";
  Sandbox box;
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  SetForegroundWindow(p.Main());
  DragRightEdge(p, 100);
  ExpectBarPaintedWhole(p, "after widening");
  DragRightEdge(p, -100);
  ExpectBarPaintedWhole(p, "after narrowing");
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

// ---- the tray icon ----

TEST(ScaledDisplay, TrayShowsTheFaceImageOfItsSize) {
  SKIP_UNLESS_SCALED_RUN();
  const int size = GetSystemMetrics(SM_CXSMICON);
  Sandbox box;
  Program p = Program::Start(box);
  // The prefix is the program's own: its icon is the only one in the notification area.
  ASSERT_TRUE(WaitUntil([] { return wine_tray::IconWindows().size() == 1; }, 5s)) << "not one icon in the tray";
  HWND icon = wine_tray::IconWindows().front();
  // A stamp in the note: the written-note face.
  ShowWindowByClick(p);
  p.ClickButton(ctl::Stamp);
  Sleep(400);
  SetWindowPos(GetParent(icon), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const RECT r = RectOf(icon);
  ASSERT_GE(r.right - r.left, size) << "the icon's window is smaller than the small icon";
  const RECT image{(r.left + r.right - size) / 2, (r.top + r.bottom - size) / 2, 0, 0};
  const Shot shot = ShotOf({image.left, image.top, image.left + size, image.top + size});
  const COLORREF background = ShotOf({r.left, r.top, r.left + 1, r.top + 1}).At(0, 0);
  int wrong = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const COLORREF want = FaceOnScreen(FacePixel(true, size, x, y), background);
      if (shot.At(x, y) == want) continue;
      if (++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shot.At(x, y) << ", want " << want;
    }
  }
  EXPECT_EQ(wrong, 0) << "the tray does not show the " << size << " px face";
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

}  // namespace
}  // namespace pinslate::e2e
