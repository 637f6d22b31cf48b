#pragma once

// THostTimeInfo: the transport record. The plug-in shells fill one from the host's transport
// before each process call; the player engine follows it and publishes two of its own per
// block (mTimeInfo and mCompensatedTimeInfo), which devices and hosted plug-ins read at any
// time from any thread. A field means something only while its bit of mFlags is set; the
// zeroed record has no bit set.
//
// Only the audio thread writes a published record. Every field is written whole (relaxed);
// the relocated flag and the beat position that the engine advances inside a block are
// written with release ordering.

#include "player/common/RelaxedAtomic.h"

#include <cstdint>

struct THostTimeInfo {
  enum TFlag : uint32_t {
    kSampleRateValid = 1u << 0,
    kBlockSizeValid = 1u << 1,
    kSystemTimeValid = 1u << 2,
    kBeatPositionValid = 1u << 3,
    kSamplePositionValid = 1u << 4,
    kPlayingValid = 1u << 5,
    kRelocatedValid = 1u << 6,
    kProcessModeValid = 1u << 7,
    kTempoValid = 1u << 8,
    kLinesPerBeatAndTicksPerLineValid = 1u << 9,
    kSignatureValid = 1u << 10,
    kSamplesPerLineValid = 1u << 11,
    kBarStartAndCycleValid = 1u << 12,
    kAllValid = (1u << 13) - 1,
  };

  // Process modes.
  static constexpr int32_t kProcessModeRealtime = 0;
  static constexpr int32_t kProcessModeOffline = 1;

  bool Has(uint32_t flags) const { return (mFlags.Load() & flags) == flags; }

  TRelaxedAtomic<uint32_t> mFlags;
  TRelaxedAtomic<int32_t> mSampleRate;
  // The longest block.
  TRelaxedAtomic<int32_t> mBlockSize;
  // Nanoseconds of the system's millisecond clock.
  TRelaxedAtomic<double> mSystemTime;
  // Quarter-note beats.
  TRelaxedAtomic<double> mBeatPosition;
  TRelaxedAtomic<double> mSamplePosition;
  TRelaxedAtomic<bool> mPlaying;
  // The position jumped since the previous record.
  TRelaxedAtomic<bool> mRelocated;
  TRelaxedAtomic<int32_t> mProcessMode;
  // Beats per minute.
  TRelaxedAtomic<float> mTempo;
  TRelaxedAtomic<int32_t> mLinesPerBeat;
  TRelaxedAtomic<int32_t> mTicksPerLine;
  // Unshuffled samples per line at the effective tempo.
  TRelaxedAtomic<double> mSamplesPerLine;
  TRelaxedAtomic<int32_t> mSignatureNumerator;
  TRelaxedAtomic<int32_t> mSignatureDenominator;
  // The beat position of the current bar's start.
  TRelaxedAtomic<double> mBarStart;
  TRelaxedAtomic<bool> mCycleActive;
  // The loop range in beats.
  TRelaxedAtomic<double> mCycleStart;
  TRelaxedAtomic<double> mCycleEnd;
};
