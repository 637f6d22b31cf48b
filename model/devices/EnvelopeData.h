#pragma once

// TEnvelopeData: an immutable snapshot of an envelope (Envelope.h) for the audio side: play
// mode, value quantum, length and the points in one contiguous array, in list order. Made on
// the GUI thread with each content change, shared by reference count and never changed; the
// audio side keeps or copies it. Its last release on any thread but the GUI thread hands the
// deletion to the GUI role, so dropping one on the audio thread frees nothing there.

#include "base/core/ReferenceCountable.h"
#include "document/EnvelopePoint.h"

#include <cstdint>
#include <vector>

class TEnvelopeData : public TReferenceCountable {
public:
  TEnvelopeData(int playMode, float valueQuantum, int length, std::vector<TEnvelopePoint> points);
  ~TEnvelopeData() override;

  int PlayMode() const { return mPlayMode; }
  float ValueQuantum() const { return mValueQuantum; }
  int Length() const { return mLength; }
  const std::vector<TEnvelopePoint>& Points() const { return mPoints; }

  // The snapshots made so far in the process, on every thread: a change sent to nobody makes
  // none, which tests and diagnostics check around an edit.
  static int64_t CreatedCount();

private:
  const int mPlayMode;
  const float mValueQuantum;
  const int mLength;
  const std::vector<TEnvelopePoint> mPoints;
};
