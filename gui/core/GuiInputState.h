#pragma once

// The toolkit's global input state, one per plug-in instance (a slot of the instance's global
// storage, GuiGlobalStorageSlots.h): the mouse capture and the current drag content. GUI
// thread only.

#include "base/values/Point.h"

class TDragContent;
class TGuiEventTarget;

// Makes the target the capture view (an earlier one is replaced without being told), stores
// the point as its capture point, restarts its press stopwatch and calls OnCaptureStarted.
void StartMouseCapture(TGuiEventTarget* target, int x, int y, int modifiers);
// Clears the capture and calls OnCaptureReleased on the view that held it; nothing without one.
void ReleaseMouseCapture(int x, int y, int modifiers);
// The capture view, or null.
TGuiEventTarget* MouseCaptureView();

// Makes the content (or none) the current drag content; from the next mouse event on the
// mouse routing runs the drag loop. Nothing when it is current already.
void SetCurrentDragContent(TDragContent* content);
TDragContent* CurrentDragContent();
bool IsDragAndDropRunning();
// Ends a running drag without a drop: OnDragLeave on the current target, OnDragEnded on the
// source, the content cleared, the capture released with (0, 0, 0), the arrow cursor unpinned.
void CancelDragAndDrop();

// Drops the capture and the drag content without telling anyone, and the state's record
// (instance shut-down, tests).
void ForgetGuiInputState();
