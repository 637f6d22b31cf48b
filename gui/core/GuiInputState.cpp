#include "gui/core/GuiInputState.h"

#include "app/windows/Cursor.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/GlobalStorage.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

namespace {
struct TGuiInputStateRecord {
  TWeakPtr<TGuiEventTarget> mCaptureView;
  TPtr<TDragContent> mDragContent;
};

void DestroyGuiInputStateRecord(void* object) { delete static_cast<TGuiInputStateRecord*>(object); }

// Made on first use in each instance; the instance's storage destroys it with the instance.
TGuiInputStateRecord& GuiInputStateRecord() {
  void* slot = GetGlobalStorageSlot(kGlobalStorageSlotGuiInputState);
  if (!slot) {
    static const bool sGuiInputStateDestroyerRegistered = [] {
      RegisterGlobalStorageDestroyer(kGlobalStorageSlotGuiInputState, &DestroyGuiInputStateRecord);
      return true;
    }();
    (void)sGuiInputStateDestroyerRegistered;
    slot = new TGuiInputStateRecord();
    SetGlobalStorageSlot(kGlobalStorageSlotGuiInputState, slot);
  }
  return *static_cast<TGuiInputStateRecord*>(slot);
}

// The instance's record when one was made. Queries and releases use it, so that a view dying
// after the instance's state went (at its finalisation) makes no new one that nothing frees.
TGuiInputStateRecord* ExistingGuiInputStateRecord() {
  return static_cast<TGuiInputStateRecord*>(GetGlobalStorageSlot(kGlobalStorageSlotGuiInputState));
}
}  // namespace

void StartMouseCapture(TGuiEventTarget* target, int x, int y, int modifiers) {
  if (!target) {
    return;
  }
  GuiInputStateRecord().mCaptureView = target;
  target->mCapturePoint = {x, y};
  target->mPressStopwatch.Restart();
  target->OnCaptureStarted(x, y, modifiers);
}

void ReleaseMouseCapture(int x, int y, int modifiers) {
  TGuiInputStateRecord* record = ExistingGuiInputStateRecord();
  if (!record) {
    return;
  }
  TGuiInputStateRecord& state = *record;
  TPtr<TGuiEventTarget> view = state.mCaptureView.Get();
  if (!view) {
    return;
  }
  state.mCaptureView = nullptr;
  view->OnCaptureReleased(x, y, modifiers);
}

TGuiEventTarget* MouseCaptureView() {
  const TGuiInputStateRecord* record = ExistingGuiInputStateRecord();
  return record ? record->mCaptureView.Get() : nullptr;
}

void SetCurrentDragContent(TDragContent* content) {
  if (!content && !ExistingGuiInputStateRecord()) {
    return;
  }
  TGuiInputStateRecord& state = GuiInputStateRecord();
  if (state.mDragContent.Get() != content) {
    state.mDragContent = content;
  }
}

TDragContent* CurrentDragContent() {
  const TGuiInputStateRecord* record = ExistingGuiInputStateRecord();
  return record ? record->mDragContent.Get() : nullptr;
}

bool IsDragAndDropRunning() { return CurrentDragContent() != nullptr; }

void CancelDragAndDrop() {
  TGuiInputStateRecord* record = ExistingGuiInputStateRecord();
  if (!record) {
    return;
  }
  TGuiInputStateRecord& state = *record;
  const TPtr<TDragContent> content = state.mDragContent;
  if (!content) {
    return;
  }
  if (const TPtr<TGuiEventTarget> target = content->CurrentTarget()) {
    const TPointT<int> position = target->LastMousePosition();
    target->OnDragLeave(position.mX, position.mY, content.Get());
  }
  if (const TPtr<TGuiEventTarget> source = content->Source()) {
    source->OnDragEnded(content.Get());
  }
  state.mDragContent = nullptr;
  ReleaseMouseCapture(0, 0, 0);
  TCursor::SetCursor(0, TCursor::kSetAndUnpin);
}

void ForgetGuiInputState() {
  if (void* slot = GetGlobalStorageSlot(kGlobalStorageSlotGuiInputState)) {
    SetGlobalStorageSlot(kGlobalStorageSlotGuiInputState, nullptr);
    DestroyGuiInputStateRecord(slot);
  }
}
