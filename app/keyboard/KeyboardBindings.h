#pragma once

// TKeyboardBindings: the key-binding set that every window owns. So far it holds what the
// windows themselves ask of it: whether its keys play notes (the note-keys flag, which also
// keeps Caps Lock off while the window is used).

#include "base/core/ReferenceCountable.h"

class TKeyboardBindings : public TReferenceCountable {
public:
  TKeyboardBindings() = default;
  ~TKeyboardBindings() override = default;

  bool UsesNoteKeys() const { return mUsesNoteKeys; }
  void SetUsesNoteKeys(bool uses) { mUsesNoteKeys = uses; }

private:
  bool mUsesNoteKeys = false;
};
