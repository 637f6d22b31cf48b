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

  // When set, the interpolating variants weigh from the exact fraction (ExactInterpolation.h)
  // in place of the table. Off on construction; every render reads it afresh.
  bool mPrecise = false;

private:
  float mTable[kResamplerTableSize];
};
