/*
 * Holds the process's keyboard layout, preferring an installed one over a US layout compiled on
 * demand and then kept.
 */
#include "app/keyboard/KeyboardLayout.h"

#include <atomic>

namespace {
std::atomic<TKeyboardLayoutCompiler> gKeyboardLayoutCompiler{nullptr};
std::unique_ptr<TKeyboardLayout> gKeyboardLayoutInstalled;
std::unique_ptr<TKeyboardLayout> gKeyboardLayoutDefault;
bool gKeyboardLayoutDefaultTried = false;
}  // namespace

TKeyboardLayout* CurrentKeyboardLayout() {
  if (gKeyboardLayoutInstalled) {
    return gKeyboardLayoutInstalled.get();
  }
  const TKeyboardLayoutCompiler compiler = gKeyboardLayoutCompiler.load(std::memory_order_acquire);
  // The flag allows a single attempt, even if it yields null. It is set only once a compiler
  // exists, so earlier calls do not use the attempt up.
  if (!gKeyboardLayoutDefaultTried && compiler) {
    gKeyboardLayoutDefaultTried = true;
    gKeyboardLayoutDefault = compiler("us");
  }
  return gKeyboardLayoutDefault.get();
}

void InstallKeyboardLayout(std::unique_ptr<TKeyboardLayout> layout) { gKeyboardLayoutInstalled = std::move(layout); }

void SetKeyboardLayoutCompiler(TKeyboardLayoutCompiler compiler) {
  gKeyboardLayoutCompiler.store(compiler, std::memory_order_release);
}
