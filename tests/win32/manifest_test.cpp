// The manifest linked into the program: awareness of the pixels per inch per monitor (version
// 2) with the system-wide setting for older Windows, and that this process, which carries the
// same manifest, runs with it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string EmbeddedManifest() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const auto* bytes = static_cast<const char*>(LockResource(loaded));
  return bytes ? std::string(bytes, SizeofResource(nullptr, found)) : std::string();
}

// The element with its namespace and text, as Windows looks for it.
bool HasSetting(const std::string& manifest, const std::string& element, const std::string& ns,
                const std::string& text) {
  return manifest.find("<" + element + " xmlns=\"" + ns + "\">" + text + "</" + element + ">") != std::string::npos;
}

TEST(Manifest, DeclaresPerMonitorV2WithSystemAwareFallback) {
  const std::string manifest = EmbeddedManifest();
  ASSERT_FALSE(manifest.empty()) << "no manifest resource";
  EXPECT_TRUE(
      HasSetting(manifest, "dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2"))
      << manifest;
  EXPECT_TRUE(HasSetting(manifest, "dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true"))
      << "older Windows fall back to the system's pixels per inch\n"
      << manifest;
}

TEST(Manifest, ProcessRunsPerMonitorAware) {
  using GetContextFn = HANDLE(WINAPI*)();
  using AwarenessFn = int(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto context =
      reinterpret_cast<GetContextFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  auto awareness = reinterpret_cast<AwarenessFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  if (!context || !awareness) GTEST_SKIP() << "this Windows has no awareness contexts";
  EXPECT_EQ(awareness(context()), 2) << "DPI_AWARENESS_PER_MONITOR_AWARE";
}

}  // namespace
