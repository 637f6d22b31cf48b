#pragma once

// TResampler: renders sample voices at any pitch ratio. One exists per player engine, made by
// the engine mixer with the framework allocator and handed to every voice render; after
// construction it holds only read-only tables, so any number of voices on any threads render
// through it at once. Each voice keeps its own playback state (TResamplerState).
//
// The interpolation table has three sections, all looked up by the same phase row: the top 12
// bits of the position's 32-bit fraction (fraction >> 20), without interpolation between rows.
//   sinc    4096 rows of 64 taps: tap k of row i is h(i / 4096 - (k - 31)) with h(0) = 1 and
//           h(t) = sin(pi t) / (pi t) * cos^2(pi t / 64), a Hann-windowed sinc that vanishes
//           at |t| = 32; the cut-off is half the sample's own rate whatever the step, so only
//           oversampling limits the band of a step above 1
//   cubic   four columns of 4096 Catmull-Rom weights for the offsets -1, 0, +1, +2
//   linear  4096 entries i / 4096

#include "base/core/ReferenceCountable.h"
#include "dsp/resampler/RenderVariant.h"

#include <cstdint>

class TResamplerState;

inline constexpr int kResamplerPhaseBits = 12;
inline constexpr int kResamplerPhases = 1 << kResamplerPhaseBits;
// The shift from a 32-bit fraction to its phase row.
inline constexpr int kResamplerPhaseShift = 32 - kResamplerPhaseBits;
inline constexpr int kSincTaps = 64;
// The tap of offset 0 in a sinc row.
inline constexpr int kSincCentreTap = 31;
inline constexpr int kResamplerSincTableSize = kResamplerPhases * kSincTaps;
inline constexpr int kResamplerCubicTableOffset = kResamplerSincTableSize;
inline constexpr int kResamplerLinearTableOffset = kResamplerCubicTableOffset + 4 * kResamplerPhases;
inline constexpr int kResamplerTableSize = kResamplerLinearTableOffset + kResamplerPhases;

// Whether the sinc read at a frame takes the direct sum (no index clamped; only samples of 66
// frames or more have such frames) or the edge sum, whose indices are clamped to the guard
// frames -1 .. numFrames + 1. Both bounds are signed, so that no frame below 0 could ever
// reach the unclamped sum.
inline bool IsDirectSincRead(int32_t frame, uint32_t numFrames) {
  return frame >= 32 && static_cast<int64_t>(frame) < static_cast<int64_t>(numFrames) - 33;
}

class TResampler : public TReferenceCountable {
public:
  // Fills the table (about 1 MiB, inside the object). Throws TOutOfMemoryException when the
  // object cannot be allocated.
  TResampler();
  TResampler(const TResampler&) = delete;
  TResampler& operator=(const TResampler&) = delete;

  const float* Table() const { return mTable; }
  const float* SincRow(int row) const { return mTable + row * kSincTaps; }
  // Column c (0 .. 3) holds the weights of the sample at offset c - 1.
  const float* CubicColumn(int column) const { return mTable + kResamplerCubicTableOffset + column * kResamplerPhases; }
  const float* LinearTable() const { return mTable + kResamplerLinearTableOffset; }

  // Renders up to frames output frames of the state's sample into left and right (written,
  // never added to), advancing the state, and returns the frames written: fewer than asked
  // only when the sample ended (mEndReached is then set). left and right hold frames floats,
  // or 4 * frames when the state is oversampled: then the kernel renders four frames per
  // output frame at a quarter of the step and the state's decimator filters them back down
  // (once, copied, when both outputs are identical). A count of 0 or less writes nothing and
  // returns 0, but may mark the loop entered (the position stands in it). Audio thread or
  // mixing threads; allocates nothing; the resampler is only read. Debug builds assert what the
  // voice promises: a positive step, a loop inside the sample and a start inside the sample
  // (which release builds answer by ending at once without reading).
  int Render(TResamplerState& state, float* left, float* right, int frames) const;
  // One kernel, without the oversampling frame, at the state's step: what Render runs inside.
  // For kernels' tests and benchmarks; Render alone chooses the kernel a state needs.
  int RenderWithVariant(ERenderVariant variant, TResamplerState& state, float* left, float* right, int count) const;
  // Moves the state on as a render of frames frames would, without reading sample data, and
  // answers whether the sample ended. Needs nothing of a resampler.
  static bool Skip(TResamplerState& state, int frames);

  // When set, the interpolating variants weigh from the exact fraction (ExactInterpolation.h)
  // in place of the table. Off on construction; every render reads it afresh.
  bool mPrecise = false;

private:
  float mTable[kResamplerTableSize];
};
