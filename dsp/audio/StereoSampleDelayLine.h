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
// owner), so a latency whose rings fit changes at once without allocating. After each change on
// the Audio role the line keeps room for the next larger ring ahead: when its storage could not
// hold twice the ring, a growth command makes that storage on the GUI role and hands it to the
// Audio role, which moves the rings into it (samples, positions and fades stay, so nothing
// sounds different). A latency that outgrows the storage before that arrived grows the rings
// at once, as a line without owner does: the counted last resort (LastResortGrowths). The
// command holds a reference to the owner, so the line outlives it; the replaced storage goes
// back to the GUI role to be freed.
//
//   mInputDelayLine.SetGrowthOwner(this);   // in the owner's constructor

#include "dsp/audio/SampleDelayLine.h"

#include <atomic>
#include <cstdint>

class TReferenceCountable;

class TStereoSampleDelayLine {
public:
  TStereoSampleDelayLine() = default;
  ~TStereoSampleDelayLine();
  TStereoSampleDelayLine(const TStereoSampleDelayLine&) = delete;
  TStereoSampleDelayLine& operator=(const TStereoSampleDelayLine&) = delete;

  // The first storage of a line with an owner, in samples per side.
  static constexpr int kFirstStorage = 2048;

  // The counted object that holds this line (see above), which makes the first storage (GUI
  // role; it allocates); null ends growth by command.
  void SetGrowthOwner(TReferenceCountable* owner);
  // Samples per side the rings may take without allocating.
  int StorageSize() const;
  bool IsGrowing() const { return mGrowthInFlight.load(std::memory_order_acquire); }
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
  class TGrowthCommand;

  void ApplyLatency(int latency, bool crossfade);
  // Audio role: asks for storage of twice the ring when the storage holds less.
  void KeepRoomAhead();

  TSampleDelayLine mLeft;
  TSampleDelayLine mRight;
  int32_t mLatency = 0;
  // Samples after the last processed block that still carry delayed signal.
  int32_t mTailSamples = 0;
  TReferenceCountable* mpGrowthOwner = nullptr;
  // Set on the Audio role; cleared there, or by a growth command that cannot reach it.
  std::atomic<bool> mGrowthInFlight{false};
};
