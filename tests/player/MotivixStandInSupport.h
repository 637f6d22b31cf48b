#pragma once

// The stand-in pattern library loaded through the binding (LoadPatternLibrary), with a handle
// of its own on the loaded library for the stand_in_motivix_* functions that script it
// (TMotivixStandInScript, filled by ResolveScript). The destructor (or Unload) gives the handle
// back and unloads the library.

#include "model/phrase/MotivixTypes.h"
#include "player/phrases/PatternLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

// The entries of stand_in_motivix_fail_instance_entry.
enum TMotivixStandInEntry : int {
  kStandInNewInstance = 1,
  kStandInTrigger = 2,
  kStandInRun = 3,
  kStandInAdvance = 4,
  kStandInTimeBase = 5
};

struct TMotivixStandInScript {
  void (*mReset)() = nullptr;
  // Compiling and test runs.
  void (*mFailCompile)(const char*) = nullptr;
  // The text the last compilation was given.
  const char* (*mCompiledScript)() = nullptr;
  void (*mSetParameterCount)(int) = nullptr;
  void (*mUseLongIdentifier)(int) = nullptr;
  void (*mFailRun)(const char*) = nullptr;
  void (*mSetEventPeriod)(uint64_t) = nullptr;
  int (*mRuns)() = nullptr;
  int (*mDroppedErrors)() = nullptr;
  // Instances: their batches, failures and what the newest live one holds.
  void (*mAddBatch)(uint64_t, uint64_t, const TMotivixNoteEvent*, int) = nullptr;
  void (*mFailInstanceEntry)(int, const char*) = nullptr;
  int (*mInstancesMade)() = nullptr;
  int (*mInstancesLive)() = nullptr;
  int (*mInstanceRuns)() = nullptr;
  TMotivixTimeBase (*mInstanceTimeBase)() = nullptr;
  int64_t (*mInstancePosition)() = nullptr;
  int (*mInstanceTriggerNote)() = nullptr;
  float (*mInstanceTriggerVolume)() = nullptr;
  float (*mInstanceTriggerPanning)() = nullptr;
};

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
  // Every function of the table, then the stand-in's scripted state reset.
  void ResolveScript(TMotivixStandInScript& script) const {
    Resolve("stand_in_motivix_reset", script.mReset);
    Resolve("stand_in_motivix_fail_compile", script.mFailCompile);
    Resolve("stand_in_motivix_compiled_script", script.mCompiledScript);
    Resolve("stand_in_motivix_set_parameter_count", script.mSetParameterCount);
    Resolve("stand_in_motivix_use_long_identifier", script.mUseLongIdentifier);
    Resolve("stand_in_motivix_fail_run", script.mFailRun);
    Resolve("stand_in_motivix_set_event_period", script.mSetEventPeriod);
    Resolve("stand_in_motivix_runs", script.mRuns);
    Resolve("stand_in_motivix_dropped_errors", script.mDroppedErrors);
    Resolve("stand_in_motivix_add_batch", script.mAddBatch);
    Resolve("stand_in_motivix_fail_instance_entry", script.mFailInstanceEntry);
    Resolve("stand_in_motivix_instances_made", script.mInstancesMade);
    Resolve("stand_in_motivix_instances_live", script.mInstancesLive);
    Resolve("stand_in_motivix_instance_runs", script.mInstanceRuns);
    Resolve("stand_in_motivix_instance_time_base", script.mInstanceTimeBase);
    Resolve("stand_in_motivix_instance_position", script.mInstancePosition);
    Resolve("stand_in_motivix_instance_trigger_note", script.mInstanceTriggerNote);
    Resolve("stand_in_motivix_instance_trigger_volume", script.mInstanceTriggerVolume);
    Resolve("stand_in_motivix_instance_trigger_panning", script.mInstanceTriggerPanning);
    if (script.mReset) {
      script.mReset();
    }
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
