#pragma once

// RunFrameStep: the one sequence of a drawn GUI frame, the same for the application's frame loop
// (TApplication::ProcessFrame), the window system's modal loop and the plug-in editor's idle:
//
//   1. TBeginOfNewFrameEvent is sent to every listener of the instance's event queue at once,
//   2. the events posted until then are flushed,
//   3. the caller's step before the redraw runs (the application's frame pacing),
//   4. the window (a root window of the tree) redraws its dirty parts,
//   5. the caller's step after the redraw runs (the editor's text-edit window follows),
//   6. TEndOfFrameEvent is sent.
//
//   RunFrameStep(mainWindow);
//   RunFrameStep(window, [&] { WaitForNextFrame(); }, [] {});
//
// Without an event queue only the steps and the redraw run; a null window draws nothing. An
// exception of a step leaves the frame there and goes to the caller. GUI thread only.

#include "app/windows/Window.h"

// Steps 1 and 2.
void BeginFrameStep();
// Step 6.
void EndFrameStep();

template <typename TBeforeRedraw, typename TAfterRedraw>
void RunFrameStep(TWindow* window, TBeforeRedraw&& beforeRedraw, TAfterRedraw&& afterRedraw) {
  BeginFrameStep();
  beforeRedraw();
  if (window) {
    window->Redraw();
  }
  afterRedraw();
  EndFrameStep();
}

inline void RunFrameStep(TWindow* window) {
  RunFrameStep(window, [] {}, [] {});
}
