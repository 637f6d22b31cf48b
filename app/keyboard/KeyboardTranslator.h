#pragma once

// TKeyboardTranslator: the names of the keys in the current keyboard layout, one per plug-in
// instance (KeyNameTable.h). The letter keys are named after the letters the layout puts on
// them, every other key has a fixed English name (KeyCodes.h); a few keys answer to a second
// name when text is read ("HelpKey(Insert)", "LMenu", "RMenu").
//
// The names are rebuilt whenever the input language changes (TKeyboardLanguageChangedEvent):
// a key text read under one layout keeps its code, only the names change.
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/events/ApplicationEventListener.h"
#include "app/keyboard/KeyNameTable.h"
#include "base/globals/Singleton.h"

class TKeyboardTranslator : public TApplicationEventListener, public TSingleton<TKeyboardTranslator> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKeyboardTranslator;

  TKeyboardTranslator();

  // Makes the instance's translator (its slot holds one reference) and registers it for later
  // instances.
  static TKeyboardTranslator* CreateSingleton();

  int32_t EventMask() const override;
  // Rebuilds the names on an input language change; passes every event on.
  int32_t HandleEvent(TApplicationEvent* event) override;

  // "Shift + ", "Alt + ", "Control + ", "WinKey + " for the bits set, in that order.
  TString ModifierPrefix(int32_t modifiers) const { return mTable.ModifierPrefix(modifiers); }
  // Empty for a code without a name.
  TString KeyName(int32_t keyCode) const { return mTable.KeyName(keyCode); }
  // The code of a key text after its modifier prefixes, or -1.
  int32_t KeyCodeForName(const TString& text) const { return mTable.KeyCodeForName(text); }
  // Reads the layout again and rebuilds the names in place.
  void RebuildKeyNames();

  const TKeyNameTable& Table() const { return mTable; }
  // The instance's translator's table when it has one, else a table built once from the
  // layout current then.
  static const TKeyNameTable& CurrentTable();

private:
  TKeyNameTable mTable;
};
