#include "placement/placement_memory.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/position_text.h"
#include "core/texts.h"
#include "ui/application.h"
#include "ui/form.h"
#include "win/contract.h"
#include "win/module_path.h"
#include "win/registry.h"
#include "win/error.h"
#include "win/handles.h"
#include "win/text.h"

namespace pinslate {

namespace {

std::wstring Message(const char* pattern, std::wstring_view arg) { return FormatMessageText(Widen(pattern), arg); }

int ScreenPixelsPerInch() { return ::GetDeviceCaps(ScreenDC().get(), LOGPIXELSY); }

// "(800x600)": the primary screen's size, so each resolution keeps its own copy.
std::wstring ResolutionSuffix() {
  return L"(" + std::to_wstring(::GetSystemMetrics(SM_CXSCREEN)) + L"x" +
         std::to_wstring(::GetSystemMetrics(SM_CYSCREEN)) + L")";
}

// Opens the key with full access, creating it when missing; empty when neither works.
UniqueKey OpenMainKey(const std::wstring& keyName) {
  LSTATUS status = ERROR_SUCCESS;
  return CreateKey(HKEY_CURRENT_USER, keyName, status);
}

UniqueKey OpenForReading(HKEY key) { return OpenKeyForReading(key, contract::kPlacementSubkey); }

// A missing value (or subkey) reads as empty, which every reader takes as "use the fallback".
std::wstring ReadText(HKEY sub, const std::wstring& name) {
  StringValue value = ReadStringValue(sub, name);
  switch (value.kind) {
    case StringValue::Kind::Missing:
      return {};
    case StringValue::Kind::Text:
      return std::move(value.text);
    case StringValue::Kind::WrongType:
      throw Error(Message(texts::kBadDataType, name), ERROR_INVALID_DATA);
    case StringValue::Kind::Failed:
      break;
  }
  throw Error(Message(texts::kReadFailed, name), static_cast<DWORD>(value.status));
}

int ReadIntegerValue(HKEY sub, const std::wstring& name, int fallback) {
  return ReadInteger(ToUtf8(ReadText(sub, name)), fallback);
}

// The copy for the current resolution first, then the one every save writes.
std::string ReadPositionValue(HKEY sub, const std::wstring& name) {
  std::wstring text = ReadText(sub, name + ResolutionSuffix());
  if (text.empty()) text = ReadText(sub, name);
  return ToUtf8(text);
}

void WriteText(HKEY key, const std::wstring& name, const std::wstring& text) {
  LSTATUS status = ERROR_SUCCESS;
  UniqueKey sub = CreateKey(key, contract::kPlacementSubkey, status);
  if (!sub) throw Error(Message(texts::kCreateKeyFailed, contract::kPlacementSubkey), static_cast<DWORD>(status));
  status = WriteStringValue(sub.get(), name, text);
  if (status != ERROR_SUCCESS) throw Error(Message(texts::kWriteFailed, name), static_cast<DWORD>(status));
}

// The placement as the system reports it, marked hidden when the window is, so that handing
// it back never shows the window.
WINDOWPLACEMENT CurrentPlacement(HWND hwnd) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  ::GetWindowPlacement(hwnd, &wp);
  if (!::IsWindowVisible(hwnd)) wp.showCmd = SW_HIDE;
  return wp;
}

// The window has no system menu and no caption buttons: a caption off every screen (a monitor
// unplugged, another resolution) could never be dragged back. The system itself only rescues a
// window that is entirely off screen. The normal rectangle of a tool window is in screen
// coordinates, as the work area is.
RECT CaptionOnScreen(HWND hwnd, const RECT& r) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) return r;
  RECT frame{};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  return WithCaptionInside(r, mi.rcWork, -frame.top);
}

void ApplyStored(HKEY sub, HWND hwnd, int pixelsPerInch) {
  WINDOWPLACEMENT wp = CurrentPlacement(hwnd);
  wp.flags = static_cast<UINT>(ReadIntegerValue(sub, contract::kValueFlags, static_cast<int>(wp.flags)));
  bool found = false;
  if (std::string text = ReadPositionValue(sub, contract::kValueMinMaxPos); !text.empty()) {
    auto v = ReadPositionText(text, {0, 0, 0, 0});
    wp.ptMinPosition = {v[0], v[1]};
    wp.ptMaxPosition = {v[2], v[3]};
    found = true;
  }
  if (std::string text = ReadPositionValue(sub, contract::kValueNormPos); !text.empty()) {
    RECT now{};
    ::GetWindowRect(hwnd, &now);
    auto v = ReadPositionText(text, {now.left, now.top, now.right, now.bottom});
    wp.rcNormalPosition = {v[0], v[1], v[2], v[3]};
    found = true;
  }
  // Positions stored at another pixel density would put the window at the wrong size.
  if (ReadIntegerValue(sub, contract::kValuePixelsPerInch, pixelsPerInch) != pixelsPerInch) found = false;
  if (found && wp.rcNormalPosition.right > wp.rcNormalPosition.left) {
    wp.rcNormalPosition = CaptionOnScreen(hwnd, wp.rcNormalPosition);
    ::SetWindowPlacement(hwnd, &wp);
  }
}

// A maximised window keeps its frame off screen, so the next save stores that position.
void ResetMaximizedPosition(HWND hwnd) {
  WINDOWPLACEMENT wp = CurrentPlacement(hwnd);
  wp.ptMaxPosition = {-::GetSystemMetrics(SM_CXFRAME), -::GetSystemMetrics(SM_CYFRAME)};
  ::SetWindowPlacement(hwnd, &wp);
}

// [lo, hi) moved into [min, max) so that its first `lead` units lie inside; a length larger
// than the room shrinks to it. 64 bits: a stored length need not fit in 32.
std::pair<LONG, LONG> FitSpan(LONG lo, LONG hi, LONG min, LONG max, std::int64_t lead) {
  const std::int64_t room = std::int64_t{max} - min;
  const std::int64_t length = std::min(std::int64_t{hi} - lo, room);
  lead = std::clamp<std::int64_t>(lead, 0, length);
  const std::int64_t start = std::clamp<std::int64_t>(lo, min, std::int64_t{max} - lead);
  return {static_cast<LONG>(start), static_cast<LONG>(start + length)};
}

}  // namespace

RECT WithCaptionInside(const RECT& r, const RECT& work, int captionHeight) {
  if (work.right <= work.left || work.bottom <= work.top || r.right <= r.left || r.bottom < r.top) return r;
  const auto [left, right] = FitSpan(r.left, r.right, work.left, work.right, std::int64_t{r.right} - r.left);
  const auto [top, bottom] = FitSpan(r.top, r.bottom, work.top, work.bottom, captionHeight);
  return {left, top, right, bottom};
}

PlacementMemory::PlacementMemory(Form& form) : PlacementMemory(form, contract::kRegistryRoot + ExecutableBaseName()) {}

PlacementMemory::PlacementMemory(Form& form, std::wstring keyName)
    : form_(form), keyName_(std::move(keyName)), pixelsPerInch_(ScreenPixelsPerInch()) {}

void PlacementMemory::Attach(OwnHandlers own) {
  form_.OnShow = [this, show = std::move(own.show)] {
    Reported(&PlacementMemory::RestorePass);
    if (show) show();
  };
  form_.OnCloseQuery = [this, closeQuery = std::move(own.closeQuery)](bool& canClose) {
    if (closeQuery) closeQuery(canClose);
    if (canClose) Reported(&PlacementMemory::SavePass);
  };
  form_.OnDestroy = [this, destroy = std::move(own.destroy)] {
    if (!saved_) DestroyingSave();
    if (destroy) destroy();
  };
}

void PlacementMemory::DestroyingSave() {
  destroying_ = true;
  Reported(&PlacementMemory::SavePass);
  destroying_ = false;
}

void PlacementMemory::Reported(void (PlacementMemory::*pass)()) {
  Guarded([&] { (this->*pass)(); });
}

void PlacementMemory::StoreNow() {
  const bool saved = saved_;
  Reported(&PlacementMemory::SavePass);
  saved_ = saved;
}

void PlacementMemory::RestorePass() {
  saved_ = false;
  HWND hwnd = form_.Handle();
  {
    UniqueKey key = OpenMainKey(keyName_);
    UniqueKey sub = OpenForReading(key.get());
    if (ReadIntegerValue(sub.get(), contract::kValueFormVersion, 0) >= kVersion)
      ApplyStored(sub.get(), hwnd, pixelsPerInch_);
    restored_ = true;
  }
  ResetMaximizedPosition(hwnd);
}

std::vector<std::pair<std::wstring, std::wstring>> PlacementMemory::ValuesToSave() const {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  ::GetWindowPlacement(form_.Handle(), &wp);
  // Hidden through the tray, the application is minimised as a whole.
  Application& app = Application::Instance();
  if (app.mainForm == &form_ && app.IsMinimized()) wp.showCmd = SW_SHOWMINIMIZED;

  const std::wstring suffix = ResolutionSuffix();
  const RECT& r = wp.rcNormalPosition;
  const std::wstring minMax =
      Widen(FormatPositionText({wp.ptMinPosition.x, wp.ptMinPosition.y, wp.ptMaxPosition.x, wp.ptMaxPosition.y}));
  const std::wstring normal = Widen(FormatPositionText({r.left, r.top, r.right, r.bottom}));
  return {
      {contract::kValueFormVersion, std::to_wstring(kVersion)},
      {contract::kValueFlags, std::to_wstring(wp.flags)},
      {contract::kValueShowCmd, std::to_wstring(wp.showCmd)},
      {contract::kValuePixelsPerInch, std::to_wstring(pixelsPerInch_)},
      {contract::kValueMinMaxPos + suffix, minMax},
      {contract::kValueMinMaxPos, minMax},
      {contract::kValueNormPos + suffix, normal},
      {contract::kValueNormPos, normal},
      {contract::kValueVisible, destroying_ ? L"1" : L"0"},
  };
}

void PlacementMemory::SavePass() {
  // A run that never showed the window leaves the registry untouched.
  if (!restored_) return;
  UniqueKey key = OpenMainKey(keyName_);
  if (!key) throw Error(Message(texts::kCreateKeyFailed, keyName_));
  // Values written before a failing one stay.
  for (const auto& [name, text] : ValuesToSave()) WriteText(key.get(), name, text);
  saved_ = true;
}

}  // namespace pinslate
