// The keyboard commands of TEnvelopeView: the keyboard cursor and the Shift-extended
// selection, point creation and deletion, shifting and amplifying values, and the envelope
// clipboard. Each acts on the current rack's envelope and does nothing without one; each
// edit is one named operation of the envelope, so that the maneuver around a key press makes
// it one undo step.

#include "views/envelope_editor/EnvelopeView.h"

#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeSelectionContent.h"
#include "model/hooks/ApplicationClipboard.h"
#include "views/envelope_editor/EnvelopeGraphContextMenu.h"
#include "views/envelope_editor/EnvelopeGraphView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

// Stands in as the value step when an envelope's own value quantum is 0.
constexpr float kEnvelopeValueStep = 1.0f / 64.0f;
// The factors are 1 + 1/64 and 1 - 1/64. Their product is 4095/4096, so they are not exact
// inverses of each other.
constexpr float kEnvelopeAmplifyUp = 1.015625f;
constexpr float kEnvelopeAmplifyDown = 0.984375f;

// The XML holds an element of the member (opening or empty).
bool XmlHoldsMemberElement(const std::string& xml, const char16_t* member) {
  const std::string name = MemberNameToElementName(TString(member)).ToStdString(TString::kEncodingUtf8);
  // "<" plus the name also matches longer names that merely begin with it, so a hit counts only if
  // the character after it ends the name; otherwise the search resumes one character further on.
  // Closing tags never match, because a slash follows their "<".
  for (size_t at = xml.find("<" + name); at != std::string::npos; at = xml.find("<" + name, at + 1)) {
    // Skips the "<" and the name. A text that ends right there yields '\0', which is not accepted
    // as an end of the name.
    const char next = at + 1 + name.size() < xml.size() ? xml[at + 1 + name.size()] : '\0';
    if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n') {
      return true;
    }
  }
  return false;
}

// Content from elsewhere (another instance or program) is taken only when it is a whole
// selection content with points inside the value range and at non-negative times.
bool IsAcceptableEnvelopeContent(const TEnvelopeSelectionContent& content) {
  if (content.mRangeLength.Value() < 0) {
    return false;
  }
  for (int i = 0; i < content.mPoints.Count(); ++i) {
    const TEnvelopePoint point = content.mPoints.At(i)->Value();
    // The value test is a negated "inside the range" so that NaN, which fails both comparisons, is
    // rejected too. Testing for below 0 or above 1 would let it through.
    if (point.mTime < 0 || !(point.mValue >= 0.0f && point.mValue <= 1.0f)) {
      return false;
    }
  }
  // A content without points and a range length of 0 both pass.
  return true;
}

// The content's points that would land at or beyond the envelope's end go.
void CutEnvelopeContentToLength(TEnvelopeSelectionContent& content, int begin, int length) {
  // Runs backwards so that RemoveAt does not shift the indices still to be visited.
  for (int i = content.mPoints.Count(); i-- > 0;) {
    // The sum is formed in 64 bits because a large point time from outside could overflow an int.
    // With begin 60 and length 64, a point at 3 lands on 63 and stays, while one at 4 lands on 64
    // and goes.
    if (int64_t(begin) + content.mPoints.At(i)->Value().mTime > int64_t(length) - 1) {
      content.mPoints.RemoveAt(i);
    }
  }
}

}  // namespace

bool TEnvelopeView::MakeEnvelopeEditable() {
  if (!IsEnvelopeEditable() && mpCallbacks->mProvideEnvelope) {
    mpCallbacks->mProvideEnvelope(CurrentEnvelope(), {-1, 0.0f, 0.0f});
  }
  // Asked afresh, because the hook may decline. Callers dereference CurrentEnvelope() on the
  // strength of a true result.
  return IsEnvelopeEditable();
}

void TEnvelopeView::OnStateChanged(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool shift = (state & 0x01) != 0;
  // The Shift state is recorded before the focus test, so mShiftHeld stays right for a view that
  // gains focus while the key is down. Changes of other state bits end here.
  if (!AssignIfChanged(mShiftHeld, shift)) {
    return;
  }
  if (!HasFocus()) {
    return;
  }
  if (shift) {
    // A new press starts without an anchor of its own; the first MoveCursor under Shift sets it.
    mShiftSelecting = false;
  } else if (mShiftSelecting) {
    // Releasing Shift after at least one cursor move settles the range from the anchor to the
    // keyboard cursor. A negative anchor means there is none.
    if (TEnvelope* envelope = CurrentEnvelope(); envelope && envelope->Selection()->mAnchorPos >= 0) {
      envelope->Selection()->SetRange(envelope->Selection()->mAnchorPos, mKeyboardCursor);
    }
  }
}

// ---- cursor and selection

void TEnvelopeView::MoveCursor(int kind) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = CurrentEnvelope();
  if (!envelope) {
    return;
  }
  TEnvelopeSelection& selection = *envelope->Selection();
  // Never below 0, even for a length of 0, because std::clamp needs an upper bound that is not
  // less than the lower one.
  const int last = std::max(envelope->mLength.Value() - 1, 0);
  int cursor = std::clamp(mKeyboardCursor, 0, last);
  // A keyboard cursor at neither end of the selection is out of date, for instance after a click,
  // so the move starts from the selection instead.
  if (cursor != selection.mCursorPos.Value() && cursor != selection.mRangePos.Value()) {
    cursor = kind == kPreviousLine ? selection.mCursorPos.Value() : selection.mRangePos.Value();
  }
  // The anchor is fixed before the cursor moves, so the range includes the position it started
  // from. Further moves during the same Shift press keep this anchor.
  if (mShiftHeld && !mShiftSelecting) {
    selection.Clear();
    selection.mAnchorPos = cursor;
  }
  if (kind == kPreviousLine || kind == kNextLine) {
    // Without Shift, a line move only collapses the range to one of its ends and takes no step.
    // With cursor position 10 and range position 20, the previous line gives min(19, 10) = 10 and
    // the next line gives max(10, 19) = 19.
    if (!mShiftHeld && selection.HasRange()) {
      const int cursorPos = selection.mCursorPos.Value();
      const int rangePos = selection.mRangePos.Value();
      cursor = kind == kPreviousLine ? std::min(rangePos - 1, cursorPos) : std::max(cursorPos, rangePos - 1);
    } else {
      int step = envelope->TimeQuantum();
      const TEnvelopeGraphView* graph = CurrentGraph();
      // Holding Control on the graph bypasses the owner's snapping, so the cursor moves by the
      // plain time quantum.
      if (!(graph && graph->mControlHeld) && mpCallbacks->mAdjustPoint) {
        TEnvelopePoint point{cursor, 0.0f, 0.0f};
        mpCallbacks->mAdjustPoint(*envelope, point, step);
        if (point.mTime != cursor) {
          // If snapping already carried the cursor in the direction of travel, that was the move;
          // otherwise the step is added from the snapped position. For example, with step 12 and
          // cursor 17 snapped to 12, the previous line stays at 12 and the next line goes to 24.
          const bool movedAlong = kind == kPreviousLine ? point.mTime < cursor : point.mTime > cursor;
          cursor = point.mTime;
          if (movedAlong) {
            step = 0;
          }
        }
      }
      cursor = std::clamp(cursor + (kind == kPreviousLine ? -step : step), 0, last);
    }
  } else if (kind == kStart) {
    cursor = 0;
  } else if (kind == kEnd) {
    cursor = last;
  }
  mKeyboardCursor = cursor;
  if (mShiftHeld) {
    if (selection.mAnchorPos >= 0) {
      selection.SetRange(selection.mAnchorPos, cursor);
    }
    // Tells the next move to keep the anchor and OnStateChanged to settle the range on release.
    mShiftSelecting = true;
  } else {
    selection.SetCursor(cursor);
  }
}

void TEnvelopeView::BeginSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = CurrentEnvelope();
  if (!envelope) {
    return;
  }
  if (FollowSelectionCursor(*envelope)) {
    // Only the anchor is set here; the range itself appears with EndSelection.
    envelope->Selection()->mAnchorPos = mKeyboardCursor;
  }
}

void TEnvelopeView::EndSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = CurrentEnvelope();
  if (!envelope) {
    return;
  }
  TEnvelopeSelection& selection = *envelope->Selection();
  // The cursor is followed first, so it is updated even when no anchor has been set and no range
  // results.
  if (FollowSelectionCursor(*envelope) && selection.mAnchorPos >= 0) {
    selection.SetRange(selection.mAnchorPos, mKeyboardCursor);
  }
}

bool TEnvelopeView::FollowSelectionCursor(TEnvelope& envelope) {
  const TEnvelopeSelection& selection = *envelope.Selection();
  if (selection.IsSinglePosition()) {
    mKeyboardCursor = selection.mCursorPos.Value();
  }
  // For a length of 64 this accepts 1 to 63. The keyboard cursor may have been changed above even
  // when the result is false.
  return mKeyboardCursor > 0 && mKeyboardCursor < envelope.mLength.Value();
}

void TEnvelopeView::SelectAllOfCurrentEnvelope() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TEnvelope* envelope = CurrentEnvelope()) {
    mKeyboardCursor = 0;
    // An envelope of length 0 gets the range 0 to 0 instead of a negative end.
    envelope->Selection()->SetRange(0, std::max(envelope->mLength.Value() - 1, 0));
  }
}

void TEnvelopeView::Unselect() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TEnvelope* envelope = CurrentEnvelope()) {
    // The keyboard cursor keeps its position.
    envelope->Selection()->Clear();
  }
}

// ---- points and values

void TEnvelopeView::CreateOrDeletePoint() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!MakeEnvelopeEditable()) {
    return;
  }
  TEnvelope& envelope = *CurrentEnvelope();
  const TEnvelopeSelection& selection = *envelope.Selection();
  if (!selection.IsSinglePosition()) {
    return;
  }
  const int time = selection.mCursorPos.Value();
  if (envelope.HasPointAt(time)) {
    envelope.DeletePoint(time);
    // Once no point is left within the length, the envelope itself is to go, and the owner's hook
    // decides how. The envelope reference must not be used afterwards, since the owner may have
    // removed it.
    if (!envelope.HasPointsInLength()) {
      DeleteCurrentEnvelope();
    }
    return;
  }
  // A new point takes the value the envelope already has at that time, or the held value if
  // ValueAt answers with a negative number. An envelope without points, or one in the kPoints play
  // mode, starts at 1.
  float value = 1.0f;
  if (envelope.PointCount() > 0 && envelope.mPlayMode.EnumValue() != TEnvelope::kPoints) {
    value = envelope.ValueAt(time, 0.0f);
    if (value < 0.0f) {
      value = envelope.HeldPointAt(time);
    }
  }
  envelope.AddPoint(time, value, 0.0f);
  if (TEnvelopeGraphView* graph = CurrentGraph()) {
    // Read back from the envelope, so that the graph's current point equals what is stored there.
    const TEnvelopePoint added = envelope.GetPointAt(time);
    if (!(graph->mCurrentPoint == added)) {
      graph->mCurrentPoint = added;
      graph->Invalidate();
    }
  }
}

void TEnvelopeView::EditSelectedPointTime() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TEnvelope* envelope = CurrentEnvelope(); envelope && HasSelectedPoint() && mpCallbacks->mEditPointTime) {
    mpCallbacks->mEditPointTime(*envelope);
  }
}

void TEnvelopeView::EditSelectedPointValue() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TEnvelope* envelope = CurrentEnvelope(); envelope && HasSelectedPoint() && mpCallbacks->mEditPointValue) {
    mpCallbacks->mEditPointValue(*envelope);
  }
}

void TEnvelopeView::ShiftValuesBy(int direction) {
  // Shifting needs something to shift, so the owner is not asked to provide an envelope here,
  // unlike in CreateOrDeletePoint.
  if (!IsEnvelopeEditable()) {
    return;
  }
  TEnvelope& envelope = *CurrentEnvelope();
  const float quantum = envelope.ValueQuantum() != 0.0f ? envelope.ValueQuantum() : kEnvelopeValueStep;
  const float delta = direction * quantum;
  const TEnvelopeSelection& selection = *envelope.Selection();
  // A range is shifted by the envelope. At a single position the point is rewritten with its curve
  // kept and its value held within 0 to 1, so 0.99 plus 1/64 becomes 1; without a point there
  // nothing happens.
  if (!selection.IsSinglePosition()) {
    envelope.ShiftValues(delta);
  } else if (const int time = selection.mCursorPos.Value(); envelope.HasPointAt(time)) {
    const TEnvelopePoint point = envelope.GetPointAt(time);
    envelope.AddPoint(time, std::clamp(point.mValue + delta, 0.0f, 1.0f), point.mCurve);
  }
}

int TEnvelopeView::OwnerTimeStep(TEnvelope& envelope) const {
  int step = envelope.TimeQuantum();
  if (mpCallbacks->mAdjustPoint) {
    // A throwaway point at time 0 serves only to learn the step; what the hook does to the point
    // is dropped.
    TEnvelopePoint point{0, 0.0f, 0.0f};
    mpCallbacks->mAdjustPoint(envelope, point, step);
  }
  return step;
}

void TEnvelopeView::ShiftTimeBy(int direction) {
  if (!IsEnvelopeEditable()) {
    return;
  }
  TEnvelope& envelope = *CurrentEnvelope();
  envelope.ShiftTime(direction * OwnerTimeStep(envelope));
}

void TEnvelopeView::ShiftValuesUp() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShiftValuesBy(1);
}
void TEnvelopeView::ShiftValuesDown() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShiftValuesBy(-1);
}
void TEnvelopeView::ShiftValuesLeft() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShiftTimeBy(-1);
}
void TEnvelopeView::ShiftValuesRight() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShiftTimeBy(1);
}

void TEnvelopeView::AmplifyValuesUp() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEnvelopeEditable()) {
    CurrentEnvelope()->Amplify(kEnvelopeAmplifyUp);
  }
}

void TEnvelopeView::AmplifyValuesDown() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEnvelopeEditable()) {
    CurrentEnvelope()->Amplify(kEnvelopeAmplifyDown);
  }
}

// ---- the envelope clipboard

void TEnvelopeView::CopySelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = CurrentEnvelope();
  TApplicationClipboard* clipboard = EnvelopeSelectionClipboard();
  if (!envelope || !clipboard) {
    return;
  }
  try {
    const TPtr<TEnvelopeSelectionContent> content = envelope->CopySelection();
    // Without content to copy, the clipboard keeps what it held. The same goes for a failed save,
    // because SetContent comes last.
    if (!content) {
      return;
    }
    std::vector<uint8_t> bytes;
    content->SaveToXmlMemory(bytes, 0);
    clipboard->SetContent(bytes);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
  }
}

TEnvelope* TEnvelopeView::PasteTarget(TPtr<TEnvelopeSelectionContent>& content) {
  const TApplicationClipboard* clipboard = EnvelopeSelectionClipboard();
  // The clipboard is tested first, so that the owner is not asked to provide an envelope when
  // there is nothing to paste.
  if (!clipboard || !clipboard->HasContent() || !MakeEnvelopeEditable()) {
    return nullptr;
  }
  const std::vector<uint8_t> bytes = clipboard->GetContent();
  const std::string xml(bytes.begin(), bytes.end());
  // Loaded into a local object; the caller's content is assigned only after all checks have
  // passed.
  TPtr<TEnvelopeSelectionContent> read(new TEnvelopeSelectionContent());
  try {
    read->LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
    return nullptr;
  }
  // Both members must appear in the text itself, since the check of the loaded object alone would
  // accept one without points.
  if (!XmlHoldsMemberElement(xml, u"mPoints") || !XmlHoldsMemberElement(xml, u"mRangeLength") ||
      !IsAcceptableEnvelopeContent(*read)) {
    ShowStatusMessage(TString(u"The clipboard holds no usable envelope content."), 1);
    return nullptr;
  }
  TEnvelope* envelope = CurrentEnvelope();
  TEnvelopeSelection& selection = *envelope->Selection();
  // A negative position means no cursor, and the paste then begins at 0. This must precede the cut
  // below, which measures from the cursor.
  if (selection.mCursorPos.Value() < 0 || selection.mRangePos.Value() < 0) {
    selection.SetCursor(0);
  }
  CutEnvelopeContentToLength(*read, selection.mCursorPos.Value(), envelope->mLength.Value());
  content = read;
  return envelope;
}

void TEnvelopeView::Paste() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TEnvelopeSelectionContent> content;
  if (TEnvelope* envelope = PasteTarget(content)) {
    envelope->Paste(*content, envelope->Selection()->mCursorPos.Value());
  }
}

void TEnvelopeView::PasteContinuously() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TEnvelopeSelectionContent> content;
  TEnvelope* envelope = PasteTarget(content);
  if (!envelope) {
    return;
  }
  // Step 1 needs no rounding, and a step of 0 or less cannot be divided by.
  if (const int step = OwnerTimeStep(*envelope); mpCallbacks->mAdjustPoint && step != 1 && step > 0) {
    // Copies on the owner's grid: the content's length rounded up to the step.
    const int length = content->mRangeLength.Value() < 2 ? 1 : content->mRangeLength.Value();
    // With step 12, a length of 16 becomes 24, and a length of 0 counts as 1 and becomes 12.
    content->SetRangeLength(int(std::ceil(double(length) / step)) * step);
  }
  envelope->PasteContinuously(*content, envelope->Selection()->mCursorPos.Value());
  // The last copy may reach past the end; what lies beyond goes in the same step.
  const int length = envelope->mLength.Value();
  // Looking at the last point is enough because the points are in time order.
  if (envelope->PointCount() > 0 && envelope->PointAt(envelope->PointCount() - 1).mTime >= length) {
    envelope->DeletePoints(length, INT_MAX);
  }
}

void TEnvelopeView::InsertPaste() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TEnvelopeSelectionContent> content;
  TEnvelope* envelope = PasteTarget(content);
  if (!envelope) {
    return;
  }
  // Read once before the insertion, so that the gap and the pasted points share one position
  // whatever happens to the selection in between.
  const int at = envelope->Selection()->mCursorPos.Value();
  // The gap has to exist before the paste that fills it. Its length is the content's length after
  // quantizing by the envelope.
  envelope->InsertTime(at, envelope->QuantizeTime(content->mRangeLength.Value(), false));
  envelope->PasteIntoInsertedTime(*content, at);
}

void TEnvelopeView::DeleteCurrentEnvelope() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = CurrentEnvelope();
  // A locked envelope stays as it is, whether or not an owner would remove it.
  if (!envelope || envelope->mLocked) {
    return;
  }
  if (mpCallbacks->mEnvelopeEmptied) {
    // The owner may remove the envelope in this call, so nothing here touches it afterwards.
    mpCallbacks->mEnvelopeEmptied(*envelope);
  } else {
    envelope->DeleteAllPoints();
  }
}
