#include "app/keyboard/KeyboardLayout.h"

#include "app/platform/x11/XkbKeyboardLayout.h"

namespace {
std::unique_ptr<TKeyboardLayout> gKeyboardLayoutInstalled;
std::unique_ptr<TKeyboardLayout> gKeyboardLayoutDefault;
bool gKeyboardLayoutDefaultTried = false;
}  // namespace

TKeyboardLayout* CurrentKeyboardLayout() {
  if (gKeyboardLayoutInstalled) {
    return gKeyboardLayoutInstalled.get();
  }
  if (!gKeyboardLayoutDefaultTried) {
    gKeyboardLayoutDefaultTried = true;
    gKeyboardLayoutDefault = TXkbKeyboardLayout::Compile("us");
  }
  return gKeyboardLayoutDefault.get();
}

void InstallKeyboardLayout(std::unique_ptr<TKeyboardLayout> layout) { gKeyboardLayoutInstalled = std::move(layout); }
