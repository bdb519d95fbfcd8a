// The icons linked into the program, and the .ico files the face writer makes, are drawn by
// the system exactly as the pixel tables say: the system's own reader checks the file layout.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/face_pixels.h"
#include "win/handles.h"

namespace pinslate {
namespace {

struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
using DcPtr = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct ObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using BitmapPtr = std::unique_ptr<std::remove_pointer_t<HBITMAP>, ObjectDeleter>;

// A white size x size 32-bit top-down canvas with the icon drawn on it.
class Canvas {
 public:
  explicit Canvas(int size) : size_(size), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<std::uint32_t*>(bits);
    if (bits_ == nullptr) return;
    previous_ = SelectObject(dc_.get(), bitmap_.get());
    for (int i = 0; i < size * size; ++i) bits_[i] = 0x00FFFFFF;
  }
  ~Canvas() {
    if (previous_ != nullptr) SelectObject(dc_.get(), previous_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Ready() const { return bits_ != nullptr; }
  bool Draw(HICON icon) { return DrawIconEx(dc_.get(), 0, 0, icon, size_, size_, 0, nullptr, DI_NORMAL) != 0; }
  // 0xRRGGBB of the pixel, whatever the unused top byte holds.
  std::uint32_t At(int x, int y) const { return bits_[y * size_ + x] & 0x00FFFFFF; }

 private:
  int size_;
  DcPtr dc_;
  BitmapPtr bitmap_;
  std::uint32_t* bits_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

std::uint32_t ExpectedOnWhite(FaceColour c) {
  switch (c) {
    case FaceColour::Transparent:
      return 0xFFFFFF;
    case FaceColour::Blue:
      return 0x0000FF;
    case FaceColour::Yellow:
      return 0xFFFF00;
    case FaceColour::LightGrey:
      return 0xC0C0C0;
    case FaceColour::Black:
      return 0x000000;
  }
  return 0xFFFFFF;
}

struct FaceResource {
  const wchar_t* name;
  const char* label;
  bool written;
};

constexpr FaceResource kResources[] = {
    {L"FACE_EMPTY", "FACE_EMPTY", false},
    {L"FACE_WRITTEN", "FACE_WRITTEN", true},
    {L"MAINICON", "MAINICON", true},  // the program's and the window's icon is the written face
};

// One image of one icon; a failed assertion ends only this image's check.
void CheckDrawnFace(const IconPtr& icon, bool written, int size) {
  ASSERT_NE(icon, nullptr) << "the system did not load the icon, error " << GetLastError();

  ICONINFO iconInfo{};
  ASSERT_TRUE(GetIconInfo(icon.get(), &iconInfo));
  BITMAP colour{};
  GetObjectW(iconInfo.hbmColor, sizeof(colour), &colour);
  DeleteObject(iconInfo.hbmColor);
  DeleteObject(iconInfo.hbmMask);
  EXPECT_EQ(colour.bmWidth, size) << "the loader picked or stretched the wrong image";
  EXPECT_EQ(colour.bmBitsPixel, 32) << "the image has no alpha";

  Canvas canvas(size);
  ASSERT_TRUE(canvas.Ready());
  ASSERT_TRUE(canvas.Draw(icon.get()));
  int wrong = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t want = ExpectedOnWhite(FacePixel(written, size, x, y));
      if (canvas.At(x, y) == want) continue;
      if (++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << canvas.At(x, y) << ", want " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(FaceResources, DrawnIconsMatchThePixelTables) {
  for (const FaceResource& r : kResources) {
    for (int size : kFaceSizes) {
      SCOPED_TRACE(testing::Message() << r.label << " " << size);
      IconPtr icon(
          static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), r.name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
      CheckDrawnFace(icon, r.written, size);
    }
  }
}

// The writer's bytes as a file the system loads: both images found at their sizes and drawn as
// the tables say.
TEST(FaceResources, WrittenIcoFilesLoadAndDrawAsThePixelTables) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  for (bool written : {false, true}) {
    const std::wstring path = std::wstring(folder) + L"pinslate-face-" + std::to_wstring(GetCurrentProcessId()) +
                              (written ? L"-written.ico" : L"-empty.ico");
    const std::vector<std::uint8_t> bytes = FaceIcoFile(written);
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    DWORD done = 0;
    const BOOL wrote = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    file.reset();
    ASSERT_TRUE(wrote && done == bytes.size());
    for (int size : kFaceSizes) {
      SCOPED_TRACE(testing::Message() << (written ? "written " : "empty ") << size);
      IconPtr icon(static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
      CheckDrawnFace(icon, written, size);
    }
    DeleteFileW(path.c_str());
  }
}

}  // namespace
}  // namespace pinslate
