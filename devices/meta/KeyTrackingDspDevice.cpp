/*
 * Maps the note number of a note-on to a position from 0 to 1, shapes it with the link's curve and
 * range, and sends the result to the target. OnNoteOn filters by source instrument and TrackNote
 * does the rest, working from copies of the document's properties that FollowProperties refreshes.
 */
#include "devices/meta/KeyTrackingDspDevice.h"

#include "devices/meta/MetaSignalScaling.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/KeyTrackingDevice.h"

#include <algorithm>

TKeyTrackingDspDevice::TKeyTrackingDspDevice(TKeyTrackingDevice* document)
    : TMetaDspDevice(document, kControlOnly), mpKeyDocument(document) {
  document->mSrcInstrument.AddAttachAndDidChangeNotifier<&TKeyTrackingDspDevice::FollowProperties>(this);
  document->mKeyTrackingMode.AddAttachAndDidChangeNotifier<&TKeyTrackingDspDevice::FollowProperties>(this);
  document->mKeyTrackingMin.AddAttachAndDidChangeNotifier<&TKeyTrackingDspDevice::FollowProperties>(this);
  document->mKeyTrackingMax.AddAttachAndDidChangeNotifier<&TKeyTrackingDspDevice::FollowProperties>(this);
}

// The observer part detaches the notifiers.
TKeyTrackingDspDevice::~TKeyTrackingDspDevice() = default;

void TKeyTrackingDspDevice::FollowProperties() {
  const TKeyTrackingDevice& document = *mpKeyDocument;
  mSource = document.mSrcInstrument.Value();
  mMode = static_cast<int>(document.mKeyTrackingMode.Value());
  mMinimum = document.mKeyTrackingMin.Value();
  mMaximum = document.mKeyTrackingMax.Value();
}

void TKeyTrackingDspDevice::OnNoteOn(int source, int note, int, int lineDelay) {
  if (mSource == -1 || source == mSource) {
    TrackNote(note, lineDelay);
  }
}

void TKeyTrackingDspDevice::TrackNote(int note, int lineDelay) {
  if (!IsEffectivelyActive()) {
    return;
  }
  float g = 0.0f;
  if (mMode == TKeyTrackingDevice::kOctave) {
    // Note 60 gives 0 and note 71 gives 11/12, so this mode never reaches 1.
    g = static_cast<float>(note % 12) / 12.0f;
  } else {
    // Soft mode sends nothing for a note outside the range, leaving the last value sent in place;
    // otherwise such notes are clamped to the nearer end.
    if (mMode == TKeyTrackingDevice::kSoft && (note < mMinimum || note > mMaximum)) {
      return;
    }
    // With a range of 36 to 72, note 54 gives 0.5. Equal limits leave g at 0, and reversed limits
    // clamp to 0 as well.
    const float low = static_cast<float>(mMinimum) / 119.0f;
    const float span = static_cast<float>(mMaximum) / 119.0f - low;
    if (span != 0.0f) {
      g = std::clamp(std::max(static_cast<float>(note) / 119.0f - low, 0.0f) / span, 0.0f, 1.0f);
    }
  }
  const TTarget& target = Target(0);
  if (target.mCurve > 0.0f) {
    g = std::clamp(ScaleSignalSpan(g, target.mCurve), 0.0f, 1.0f);
  }
  // A target minimum above its maximum inverts the response: 0.8 to 0.2 with g at 0.25 gives 0.65.
  const float out = std::clamp(target.mMinimum + (target.mMaximum - target.mMinimum) * g, 0.0f, 1.0f);
  SendValue(out, lineDelay, 0);
  TMetaDeviceLink& link = MetaDocument().Link(0);
  link.mCurrentInputValue.store(g, std::memory_order_relaxed);
  link.mCurrentOutputValue.store(out, std::memory_order_relaxed);
}
