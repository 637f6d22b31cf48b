#pragma once

// TKeyboardLayout: what the current keyboard layout types on each key. The key names of the
// letter keys and the characters of keys come from it. The window system installs the layout
// of its keyboard (and reloads it when the layout changes); without one a US layout, compiled
// by the windowing back end, stands in. Tests install compiled layouts of other languages.
//
// Process-wide, GUI thread only.

#include "base/text/String.h"

#include <cstdint>
#include <memory>

class TKeyboardLayout {
public:
  virtual ~TKeyboardLayout() = default;

  // The character the key with this scan code (KeyCodes.h) types under the modifiers (1 Shift,
  // 2 Control, 4 Alt): a dead key its spacing character, a control character or nothing 0.
  virtual char16_t CharacterForScanCode(int32_t scanCode, int32_t modifiers) const = 0;
  // The layout's short name ("us", "de") as the keyboard configuration names it.
  virtual TString Name() const = 0;
  // Reads the layout again (its group or its mapping changed); nothing for a fixed one.
  virtual void Reload() {}
};

// The installed layout, else the compiled US layout (made on first use); null only when no
// layout can be compiled at all.
TKeyboardLayout* CurrentKeyboardLayout();
// Null goes back to the compiled US layout.
void InstallKeyboardLayout(std::unique_ptr<TKeyboardLayout> layout);

// What compiles a layout by its name ("us"): the windowing back end's keymap compiler, set
// when it is installed. Without one there is no stand-in layout.
using TKeyboardLayoutCompiler = std::unique_ptr<TKeyboardLayout> (*)(const char* name);
void SetKeyboardLayoutCompiler(TKeyboardLayoutCompiler compiler);
