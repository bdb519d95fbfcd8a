// What a screen reader hears for the window's two text fields, read through Active
// Accessibility from another process as a screen reader reads it.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>

#include "e2e_util.h"

namespace pinslate::e2e {
namespace {

struct Spoken {
  std::wstring name;
  long role = 0;
};

Spoken SpokenFor(HWND control) {
  Spoken out;
  IAccessible* acc = nullptr;
  EXPECT_EQ(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void**>(&acc)),
            S_OK);
  if (!acc) return out;
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (acc->get_accName(self, &name) == S_OK && name) out.name = name;
  SysFreeString(name);
  VARIANT role{};
  if (acc->get_accRole(self, &role) == S_OK && role.vt == VT_I4) out.role = role.lVal;
  acc->Release();
  return out;
}

TEST(Accessibility, TextFieldsHaveTheirNames) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  {
    Sandbox box;
    box.WriteNote("some text");
    Program p = Program::Start(box);
    ShowWindowByClick(p);
    const Spoken note = SpokenFor(p.Control(ctl::NoteEdit));
    EXPECT_EQ(Narrow(note.name), "Note");
    EXPECT_EQ(note.role, ROLE_SYSTEM_TEXT);
    p.ClickButton(ctl::Info);
    ASSERT_TRUE(WaitUntil([&] { return Visible(p.Control(ctl::InfoView)); }, 2s));
    const Spoken info = SpokenFor(p.Control(ctl::InfoView));
    EXPECT_EQ(Narrow(info.name), "Information");
    EXPECT_EQ(info.role, ROLE_SYSTEM_TEXT);
    // The labels are for screen readers only: nothing of them shows or takes the focus.
    for (HWND w = GetWindow(p.Main(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (CaptionOf(w) == L"Note" || CaptionOf(w) == L"Information") {
        EXPECT_FALSE(IsWindowVisible(w));
      }
    }
    ChooseExit(p);
    EXPECT_EQ(p.WaitExit(), 0u);
  }
  CoUninitialize();
}

}  // namespace
}  // namespace pinslate::e2e
