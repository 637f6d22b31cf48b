#pragma once

// TStereoSampleDelayLine: two sample delay lines for a stereo signal, set by a latency in
// samples (0 or less passes the signal through untouched), which also tracks how long the
// delayed signal still sounds after its input fell silent, so that owners can tell silent
// blocks from the tail of a delayed one.
//
// SetLatency sizes the rings (it allocates; never while the audio thread processes); Process
// and Clear allocate nothing.
//
// A line that is given a growth owner (a counted object that holds it, set once by that owner
// on the GUI role) is set on the audio thread: it keeps its storage (a first one made with the
// owner), so a latency whose rings fit changes at once without allocating, and after each
// change on the Audio role it keeps room for the next larger ring ahead through the GUI role
// (DelayLineGrowth.h). A latency that outgrows the storage before that room arrived grows the
// rings at once, as a line without owner does: the counted last resort (LastResortGrowths).
//
//   mInputDelayLine.SetGrowthOwner(this);   // in the owner's constructor

#include "dsp/audio/DelayLineGrowth.h"
#include "dsp/audio/SampleDelayLine.h"

#include <cstdint>

class TReferenceCountable;

class TStereoSampleDelayLine {
public:
  TStereoSampleDelayLine() = default;
  TStereoSampleDelayLine(const TStereoSampleDelayLine&) = delete;
  TStereoSampleDelayLine& operator=(const TStereoSampleDelayLine&) = delete;

  // The counted object that holds this line (see above), which makes the first storage of
  // firstStorage samples per side (GUI role; it allocates); null ends growth by command.
  void SetGrowthOwner(TReferenceCountable* owner, int firstStorage = TDelayLineGrowth::kFirstStorage);
  // Samples per side the rings may take without allocating.
  int StorageSize() const;
  // Storage of at least `samples` per side, made now (not on the Audio role: it allocates).
  void ReserveStorage(int samples);
  // Takes the two storages when they are larger than the rings' (the rings move in, nothing
  // sounds different) and hands the replaced ones back in them; otherwise nothing. Audio role;
  // allocates nothing.
  void AdoptStorage(TDelayRing& left, TDelayRing& right);
  bool IsGrowing() const { return mGrowth.IsGrowing(); }
  // Latency changes on the Audio role, all lines together, that had to allocate there.
  static int64_t LastResortGrowths();

  // Both lines get the delay latency + 1; a latency of 0 releases them.
  void SetLatency(int latency, bool crossfade);
  // Processes both buffers in place; answers whether the output block carries signal. With no
  // latency nothing is touched and the answer is hasSignal.
  bool Process(bool hasSignal, float* left, float* right, int count);
  // Zeros in both rings and no tail; latency and sizes stay.
  void Clear();

  int Latency() const { return mLatency; }
  int TailSamples() const { return mTailSamples; }
  const TSampleDelayLine& LeftLine() const { return mLeft; }
  const TSampleDelayLine& RightLine() const { return mRight; }

private:
  void ApplyLatency(int latency, bool crossfade);

  TSampleDelayLine mLeft;
  TSampleDelayLine mRight;
  int32_t mLatency = 0;
  // Samples after the last processed block that still carry delayed signal.
  int32_t mTailSamples = 0;
  TReferenceCountable* mpGrowthOwner = nullptr;
  TDelayLineGrowth mGrowth;
};

// The names it also goes by, so that a search under either finds it.
using TStereoDelayLine = TStereoSampleDelayLine;
