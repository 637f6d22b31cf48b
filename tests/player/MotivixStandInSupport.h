#pragma once

// The stand-in pattern library loaded through the binding (LoadPatternLibrary), with a handle
// of its own on the loaded library for the stand_in_motivix_* functions that script it. The
// destructor (or Unload) gives the handle back and unloads the library.

#include "player/phrases/PatternLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

class TMotivixStandIn {
public:
  TMotivixStandIn() {
    LoadPatternLibrary({LUMBO_MOTIVIX_STAND_IN});
    mHandle = dlopen(LUMBO_MOTIVIX_STAND_IN, RTLD_NOW | RTLD_NOLOAD);
  }
  ~TMotivixStandIn() { Unload(); }
  TMotivixStandIn(const TMotivixStandIn&) = delete;
  TMotivixStandIn& operator=(const TMotivixStandIn&) = delete;

  bool IsLoaded() const { return mHandle != nullptr && IsPatternLibraryLoaded(); }
  // A test failure when the stand-in lacks the function.
  template <class TFunction>
  void Resolve(const char* name, TFunction& function) const {
    function = reinterpret_cast<TFunction>(dlsym(mHandle, name));
    ASSERT_NE(function, nullptr) << name;
  }
  void Unload() {
    if (mHandle) {
      dlclose(mHandle);
      mHandle = nullptr;
    }
    UnloadPatternLibrary();
  }

private:
  void* mHandle = nullptr;
};
