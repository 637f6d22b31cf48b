#pragma once

// TSampleDelayLine: delays one signal by a fixed number of samples, for latency and look-ahead
// compensation. When the delay changes with crossfade, the 32 samples the old delay would
// have put out next are played faded out while the new input enters faded in.
//
// Timing: each step reads ring index (write position − D + 1) before it writes the input at
// the write position, so an input leaves the line D − 1 steps later. Callers pass the wanted
// latency plus one as D and express a latency of 0 by releasing the line (D = 1 would read the
// slot about to be overwritten: a delay of the whole ring). A released line passes its input
// through.
//
// SetDelay and Release size the ring (they allocate and free; never on the audio thread while
// it processes, unless the line keeps its storage and it is large enough); Process,
// ProcessSilence, Clear and AdoptStorage allocate nothing.

#include "dsp/audio/DelayRing.h"

#include <cstdint>

class TSampleDelayLine {
public:
  static constexpr int kFadeLength = 32;

  TSampleDelayLine() = default;

  // Nothing for the current delay. A ring of another size (the power of two of max(D, 32))
  // starts as zeros; a ring of the same size keeps its samples, which are then read at the new
  // distance. D ≤ 0 releases the ring.
  void SetDelay(int delay, bool crossfade);
  // Delay 0, ring freed.
  void Release();
  // Keeps the ring at least as large as delays up to `delay` need (sizing it now), so that
  // later SetDelay calls up to that delay allocate nothing; a delay of 0 then zeroes the ring
  // instead of freeing it. 0 ends the reservation.
  void Reserve(int delay);
  // Zeros in the whole ring, write position 0, no fade; delay and size stay.
  void Clear();

  // With keep, the line never gives storage back: SetDelay and Release size the ring within
  // the storage it has and allocate only when that is too small (for lines set on the audio
  // thread, whose owners hand larger storage in ahead with AdoptStorage).
  void KeepStorage(bool keep) { mKeepsStorage = keep; }
  // The ring size SetDelay(delay) gives (0 for delay ≤ 0 without a reservation).
  int RingSizeFor(int delay) const;
  int StorageSize() const { return static_cast<int>(mRing.capacity()); }
  // Moves the ring into `storage` when that holds at least the ring's size (samples, write
  // position and fade stay) and hands the old storage back in `storage`; otherwise nothing.
  // Allocates nothing.
  void AdoptStorage(TDelayRing& storage);

  // `input` and `output` are `count` samples and may be the same buffer; each input sample is
  // read before the output of its index is written.
  void Process(const float* input, float* output, int count);
  // The same for a silent block: the input is not read, zeros enter the ring. Once the ring
  // holds only zeros, a separate output is zeroed and an in-place one left as it is.
  void ProcessSilence(const float* input, float* output, int count);

  int Delay() const { return mDelay; }
  int RingSize() const { return static_cast<int>(mRing.size()); }
  int FadeRemaining() const { return mFadeRemaining; }

private:
  // Empties the ring (within its storage when the line keeps it).
  void DropRing();

  int32_t mDelay = 0;
  TDelayRing mRing;
  int32_t mWritePos = 0;
  // Zero samples written since the last real input, at most the ring size (then the ring holds
  // only zeros).
  int32_t mSilentCount = 0;
  float mFade[kFadeLength] = {};
  int32_t mFadeRemaining = 0;
  int32_t mReservedSize = 0;
  bool mKeepsStorage = false;
};
