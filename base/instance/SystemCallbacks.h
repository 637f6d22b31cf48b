#pragma once

// The callback lists of the current instance's system globals beside the folder-change
// listeners (FolderChanges.h): exit callbacks, which the emergency exit runs before the
// process ends, and power-state listeners, which the window system's suspend and resume
// notices reach; and the frame-step handler, through which code below the application runs
// one step of its frame loop. All are used from the GUI thread; without system globals nothing
// is registered and nothing called.

#include "base/instance/SystemGlobals.h"

// Power states.
inline constexpr int kPowerStateSuspending = 0;
inline constexpr int kPowerStateResumed = 1;

void AddExitCallback(TExitCallback callback);
// Removes the first entry of the same function; nothing when there is none.
void RemoveExitCallback(TExitCallback callback);

void AddPowerStateListener(TPowerStateListener listener);
void RemovePowerStateListener(TPowerStateListener listener);
// Calls every listener with the state, in registration order. A listener may remove itself.
void NotifyPowerStateListeners(int state);

// The application sets its handler while it runs and clears it (an empty handler) when it
// shuts down.
void SetFrameStepHandler(const TFrameStepHandler& handler);
// Runs one step of the application's frame loop when one is registered, at most once per its
// minimum interval on a process-wide stopwatch, and never inside another such step. True when
// a step ran. GUI thread only (other threads run nothing).
bool RunThrottledFrameStep();
