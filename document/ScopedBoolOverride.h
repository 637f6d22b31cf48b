#pragma once

// TScopedBoolOverride: holds an observable bool at a value for the scope's lifetime. It
// remembers the value it found, sets the new one (an ordinary set: observers hear it) and sets
// the remembered value again when the scope ends, whether the scope returns or throws.
//
//   {
//     const TScopedBoolOverride noPrehearing(&prefs->mPrehearSampleFiles, false);
//     LoadInstrument();   // sees false
//   }                     // the user's setting is back
//
// Without a target the override works on a copy of its own, which is left as it is at the end.

#include "document/ObservableValue.h"

class TScopedBoolOverride {
public:
  TScopedBoolOverride(TObservableBaseType<bool>* target, bool value)
      : mTarget(target ? target : &mOwnCopy), mRemembered(mTarget->Value()) {
    mTarget->SetValue(value);
  }
  ~TScopedBoolOverride() {
    if (mTarget != &mOwnCopy) {
      try {
        mTarget->SetValue(mRemembered);
      } catch (...) {
        // A failing observer must not turn the end of the scope into termination.
      }
    }
  }
  TScopedBoolOverride(const TScopedBoolOverride&) = delete;
  TScopedBoolOverride& operator=(const TScopedBoolOverride&) = delete;

private:
  TObservableBaseType<bool> mOwnCopy{false};
  TObservableBaseType<bool>* mTarget;
  bool mRemembered;
};
