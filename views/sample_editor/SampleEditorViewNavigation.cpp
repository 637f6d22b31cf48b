// Moving about the sample editor: the cursor and its big steps, the selections (all, none, the
// loop, the current slice, from the cursor on) and the zooms, horizontal and vertical, around the
// cursor, the selection or the whole sample. View state only, so no undo step.

#include "views/sample_editor/SampleEditorView.h"

#include "base/threads/ThreadManager.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/OnsetSampleSlicer.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "views/files/FileHandler.h"
#include "views/sample_editor/SampleEditorControlBar.h"
#include "views/sample_editor/SampleEditorToolsView.h"
#include "views/sample_editor/SampleMarkerViews.h"
#include "views/sample_editor/SampleTimeRuler.h"
#include "views/sample_editor/SampleWaveView.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <typeinfo>
#include <vector>

namespace {

// Turns cursor, selection and zoom commands into changes of the selected sample's selection,
// channel and display range and of the wave view's cursor. Commands that dereference
// SelectedSample() return early when there is no data. A frame of -1 stands for no cursor, no
// anchor or no selection. BeginSelection and EndSelection form a pair joined by the wave view's
// anchor. ZoomIn and ZoomOut work around the cursor when there is a selection and otherwise on the
// shown range.
constexpr int kWholeChannels = 2;
constexpr float kVerticalZoomStep = 1.333f;
constexpr float kVerticalZoomFloor = 0.1f;
constexpr int kEditorMinimumZoomLength = 4;

}  // namespace

// ---- cursor and selection ----------------------------------------------------------------------------

void TSampleEditorView::MoveCursor(int kind, bool isRepeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  if (kind != kMoveUp && kind != kMoveDown) {
    // One pixel's worth of frames is the step, so the cursor moves equally far on screen at any
    // zoom.
    mWaveView->MoveCursor(kind, isRepeat, mWaveView->FramesPerPixel());
    return;
  }
  TSample& sample = *SelectedSample();
  // Up and down only choose a channel, which needs a selection and a stereo sample.
  if (!HasSelection() || sample.ChannelCount() != 2) {
    return;
  }
  // The values are 0 and 1 for a single channel and 2 for both. Up leads from 1 to 2 to 0 and
  // stops there; down leads from 0 to 2 to 1. Both channels always lie between the two single
  // ones.
  const int channel = sample.mSelectedChannel.Value();
  if (kind == kMoveUp && channel != 0) {
    sample.SetSelectedChannel(channel == kWholeChannels ? 0 : kWholeChannels);
  } else if (kind == kMoveDown && channel != 1) {
    sample.SetSelectedChannel(channel == kWholeChannels ? 1 : kWholeChannels);
  }
  if (!mWaveView->IsShiftHeld()) {
    // Without Shift the selection shrinks to a point: the cursor if there is one, else the start
    // of the old selection.
    const int cursor = mWaveView->CursorFrame() != -1 ? mWaveView->CursorFrame() : sample.mSelectionRangeStart.Value();
    sample.SetSelectionRange(cursor, cursor);
  }
}

void TSampleEditorView::MoveCursorBigStep(int kind, bool isRepeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData()) {
    // A tenth of the view's width in frames: 800 pixels at 10 frames each give a step of 800
    // frames.
    mWaveView->MoveCursor(kind, isRepeat, mWaveView->FramesPerPixel() * mWaveView->Width() / 10.0);
  }
}

void TSampleEditorView::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SelectVisibleRange(kWholeChannels);
}

void TSampleEditorView::UnselectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  // Range, channel and cursor are reset together; a cursor left behind would still serve as the
  // centre in ZoomCentre.
  sample.SetSelectionRange(-1, -1);
  sample.SetSelectedChannel(kWholeChannels);
  mWaveView->SetCursorFrame(-1);
}

void TSampleEditorView::SelectLoop() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  if (sample.mLoopMode.Value() == TAudioTypes::kLoopModeOff) {
    return;
  }
  const int start = static_cast<int>(sample.mLoopStart.Value());
  sample.SetSelectionRange(start, static_cast<int>(sample.mLoopEnd.Value()));
  sample.SetSelectedChannel(kWholeChannels);
  mWaveView->SetCursorFrame(start);
}

void TSampleEditorView::SelectCurrentSlice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData() && mWaveView->HasCursorOnly()) {
    // SelectRegionAt takes a pixel column, so the cursor's frame is converted first.
    mWaveView->SelectRegionAt(mWaveView->FrameToX(mWaveView->SelectionRange().Min()), kWholeChannels);
  }
}

void TSampleEditorView::BeginSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cursor = mWaveView->CursorFrame();
  if (!HasData() || cursor == -1) {
    return;
  }
  TSample& sample = *SelectedSample();
  // Remembers where the selection starts until EndSelection reads it; the range itself shrinks to
  // the cursor for now.
  mWaveView->SetSelectionAnchor(cursor);
  sample.SetSelectionRange(cursor, cursor);
  sample.SetSelectedChannel(sample.mSelectedChannel.Value());
}

void TSampleEditorView::EndSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cursor = mWaveView->CursorFrame();
  const int anchor = mWaveView->SelectionAnchor();
  if (!HasData() || cursor == -1 || anchor == -1) {
    return;
  }
  TSample& sample = *SelectedSample();
  // The cursor may have moved either way: anchor 900 and cursor 400 give 400 to 900.
  sample.SetSelectionRange(std::min(anchor, cursor), std::max(anchor, cursor));
  sample.SetSelectedChannel(sample.mSelectedChannel.Value());
  // Clearing the anchor makes a second EndSelection do nothing until BeginSelection sets a new
  // one.
  mWaveView->SetSelectionAnchor(-1);
}

// ---- zoom --------------------------------------------------------------------------------------------

void TSampleEditorView::ZoomIn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasSelection()) {
    ZoomInAtCursor();
  } else {
    ZoomInHalf();
  }
}

void TSampleEditorView::ZoomOut() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasSelection()) {
    ZoomOutAtCursor();
  } else {
    ZoomOutDouble();
  }
}

// The middle of the selection, so that a selection far into the sample stays in view.
int TSampleEditorView::ZoomCentre() const {
  // A set cursor wins over the selection. The result is -1 only when there is neither, which
  // ZoomAtCursor takes as nothing to zoom around.
  if (mWaveView->CursorFrame() != -1 || !HasSelection()) {
    return mWaveView->CursorFrame();
  }
  const TIntRange selection = mWaveView->SelectionRange();
  return selection.Min() + (selection.Max() - selection.Min()) / 2;
}

void TSampleEditorView::ZoomInAtCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ZoomAtCursor(true);
}

void TSampleEditorView::ZoomOutAtCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ZoomAtCursor(false);
}

void TSampleEditorView::ZoomAtCursor(bool zoomIn) {
  if (!HasData()) {
    return;
  }
  const int cursor = ZoomCentre();
  if (cursor == -1) {
    return;
  }
  // Pins the centre as the cursor, so repeated zooming keeps the same frame and does not work out
  // a middle again.
  mWaveView->SetCursorFrame(cursor);
  TSample& sample = *SelectedSample();
  // The range is set in two calls. The guard's earlier state is kept and put back after the
  // refresh, so a guard set by a caller stays set.
  const bool guard = mWaveView->SetRefreshGuard(true);
  const int oldLength = sample.mDisplayLength.Value();
  if (zoomIn) {
    // With 1000 frames shown and the cursor at 5000, the length becomes 800 and the start 4600.
    // The floor of 4 frames ends the shrinking.
    const int length = std::max(kEditorMinimumZoomLength, static_cast<int>(static_cast<float>(oldLength) / 1.25f));
    sample.SetDisplayRange(0, length);
    sample.SetDisplayStart(cursor - length / 2);
  } else {
    // Worked out in double and 64 bits, then limited, as a quarter more than a very long range
    // would not fit an int.
    const int64_t wanted = static_cast<int64_t>(static_cast<double>(oldLength) * 1.25);
    sample.SetDisplayRange(0, static_cast<int>(std::clamp<int64_t>(wanted, kEditorMinimumZoomLength, INT32_MAX)));
    // Half of the length the sample now reports is used, not of the one asked for, so the cursor
    // stays centred if the setter limited it.
    sample.SetDisplayStart(cursor - sample.mDisplayLength.Value() / 2);
  }
  mWaveView->RefreshAll();
  mWaveView->SetRefreshGuard(guard);
}

void TSampleEditorView::ZoomInHalf() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const int half = sample.mDisplayLength.Value() / 2;
  // Keeps the middle half: start 1000 and length 800 become 1200 to 1600.
  const int start = sample.mDisplayStart.Value() + half / 2;
  sample.SetDisplayRange(start, start + half);
}

void TSampleEditorView::ZoomOutDouble() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  // Start and length are widened to 64 bits before subtracting and doubling, and the results are
  // brought back into int range only at the end.
  const int64_t length = sample.mDisplayLength.Value();
  const int64_t start = int64_t(sample.mDisplayStart.Value()) - length;
  const auto clampToInt = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
  sample.SetDisplayRange(clampToInt(start), clampToInt(start + 2 * length));
}

void TSampleEditorView::ZoomInVertical() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const float factor = sample.mVZoomFactor.Value();
  // The factor is tested before the division, so the last step may pass below the floor: from 1.0
  // the eighth step gives about 0.1003, which still allows a ninth to about 0.075.
  if (factor > kVerticalZoomFloor) {
    sample.SetVZoomFactor(std::min(factor / kVerticalZoomStep, 1.0f));
  }
}

void TSampleEditorView::ZoomOutVertical() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData()) {
    TSample& sample = *SelectedSample();
    // Multiplies by the same step that ZoomInVertical divides by, and never asks for more than
    // 1.0.
    sample.SetVZoomFactor(std::min(sample.mVZoomFactor.Value() * kVerticalZoomStep, 1.0f));
  }
}

void TSampleEditorView::ZoomToSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData() && HasSelection()) {
    const TIntRange selection = mWaveView->SelectionRange();
    // The end is at least one frame past the start, so a selection of 500 to 500 shows 500 to 501
    // and not an empty range.
    SelectedSample()->SetDisplayRange(selection.Min(), std::max(selection.Max(), selection.Min() + 1));
  }
}

void TSampleEditorView::ShowWholeSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->ShowWholeSample();
}
