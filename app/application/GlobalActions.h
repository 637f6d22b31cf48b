#pragma once

// The application-wide actions every window's key bindings can offer (quit, preferences,
// window focus, document files, undo and redo, the clipboard slots), registered as bindings of
// the category "Global", group by group as the caller selects:
//
//   bindings.AddCategory(TString(u"Global"), typeid(TLumboPluginGui));
//   RegisterGlobalActions(bindings, kGlobalActionsDocument | kGlobalActionsClipboard);
//
// The actions act on the current instance's application (GetApplication) and only on key
// presses; Undo and Redo follow auto-repeat, the others run once per press. The Undo and Redo
// keys are Control with the key that types Z (Y) in the keyboard layout current at
// registration. GUI thread only.

#include <cstdint>

class TKeyboardBindings;

enum TGlobalActionGroup : uint32_t {
  kGlobalActionsApplication = 2,
  kGlobalActionsFile = 4,
  kGlobalActionsDocument = 8,
  kGlobalActionsClipboard = 16,
};

// Adds the bindings of the groups in the mask (other bits are ignored) to the category
// "Global", which must already exist. Registering again keeps the keys the user chose.
void RegisterGlobalActions(TKeyboardBindings& bindings, uint32_t groupMask);
