#pragma once

// The block sizes and sample rates the shells take from a host. A host's value outside them
// is refused (the previous one stays) or, for a block size above the largest, clamped: the
// engine's buffers follow the block size, and the rate becomes an int that every length in
// time divides by. A host's block longer than the size it announced is processed in pieces of
// the announced size.

#include "player/HostTimeInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

constexpr int kLargestHostBlockSize = 16384;
// The engine's buffers hold at least this many frames whatever smaller size a host announces,
// so that a host's block longer than its announced size goes through in pieces of at least
// this size: a host announcing 1 frame and handing 20000 would otherwise run the engine 20000
// times for one call.
constexpr int kSmallestEngineBlockSize = 64;
constexpr double kLowestHostSampleRate = 8000.0;
constexpr double kHighestHostSampleRate = 768000.0;

// The block size to use for a host's announced one: the previous size for zero or less, the
// largest for more than that.
inline int HostBlockSize(int64_t announced, int previous) {
  if (announced < 1) {
    return previous;
  }
  return static_cast<int>(std::min<int64_t>(announced, kLargestHostBlockSize));
}

// The engine's block size for a host's (already taken) block size.
inline int EngineBlockSize(int hostBlockSize) { return std::max(hostBlockSize, kSmallestEngineBlockSize); }

// True for a finite rate inside the supported range.
inline bool IsSupportedHostSampleRate(double rate) {
  return std::isfinite(rate) && rate >= kLowestHostSampleRate && rate <= kHighestHostSampleRate;
}

// The transport record moved on by the frames of one piece of a long block: the sample
// position, and while playing at a known tempo and rate the beat position.
inline void AdvanceHostTimeInfo(THostTimeInfo& record, int frames) {
  if (record.Has(THostTimeInfo::kSamplePositionValid)) {
    record.mSamplePosition = record.mSamplePosition.Load() + frames;
  }
  const uint32_t moving = THostTimeInfo::kBeatPositionValid | THostTimeInfo::kTempoValid |
                          THostTimeInfo::kSampleRateValid | THostTimeInfo::kPlayingValid;
  if (record.Has(moving) && record.mPlaying.Load() && record.mSampleRate.Load() > 0) {
    record.mBeatPosition = record.mBeatPosition.Load() +
                           frames * static_cast<double>(record.mTempo.Load()) / 60.0 / record.mSampleRate.Load();
  }
}
