/*
 * Sets the current drag content and ends a drag without a drop, telling the target and then the
 * source.
 */
#include "gui/core/GuiInputState.h"

#include "app/windows/Cursor.h"
#include "base/core/Ptr.h"
#include "gui/core/DragContent.h"

void SetCurrentDragContent(TDragContent* content) {
  // Clearing must not create a record just to store null in it.
  if (!content && !ExistingGuiInputRecord()) {
    return;
  }
  TGuiInputRecord& state = GuiInputRecord();
  if (state.mDragContent.Get() != content) {
    state.mDragContent = content;
  }
}

void CancelDragAndDrop() {
  TGuiInputRecord* record = ExistingGuiInputRecord();
  if (!record) {
    return;
  }
  TGuiInputRecord& state = *record;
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
  // Cleared after the callbacks, which still find the drag running, and before the capture is
  // released, so OnCaptureReleased finds it over.
  state.mDragContent = nullptr;
  ReleaseMouseCapture(0, 0, 0);
  TCursor::SetCursor(0, TCursor::kSetAndUnpin);
}
