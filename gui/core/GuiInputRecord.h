#pragma once

// The instance's record of the toolkit's input state (a slot of the instance's global storage,
// GuiGlobalStorageSlots.h): the view that holds the mouse capture and the current drag content,
// with what only reads them. It knows the targets and the contents only by name: the capture is
// started and released by the event targets (GuiEventTarget.h), the drag set and cancelled
// beside the contents it calls (GuiInputState.h, which names all of them). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"

class TDragContent;
class TGuiEventTarget;

struct TGuiInputRecord {
  TWeakPtr<TGuiEventTarget> mCaptureView;
  TPtr<TDragContent> mDragContent;
};

// The instance's record, made on first use; the instance's storage destroys it with the
// instance.
TGuiInputRecord& GuiInputRecord();
// The instance's record when one was made, else null. Queries and releases use it, so that a
// view dying after the instance's state went (at its finalisation) makes no new one that
// nothing frees.
TGuiInputRecord* ExistingGuiInputRecord();

// The capture view, or null.
TGuiEventTarget* MouseCaptureView();
TDragContent* CurrentDragContent();
bool IsDragAndDropRunning();

// Drops the capture and the drag content without telling anyone, and the state's record
// (instance shut-down, tests).
void ForgetGuiInputState();
