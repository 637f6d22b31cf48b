// The engine's published transport records: refilled at the start and the end of every block
// and after a rate change, moved on after every mixing sub-block but the last.

#include "player/engine/PlayerEngine.h"

#include "base/system/Clock.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEnginePdc.h"

#include <cmath>

namespace {

// `beats` folded into start .. start + length.
double WrapIntoRange(double beats, double start, double length) {
  // Rounding down also lifts values below the start: 3 with start 4 and length 8 gives 4 - 1 + 8 =
  // 11. The end itself folds to the start, so 12 gives 4. The length must not be zero.
  return start + (beats - start) - length * std::floor((beats - start) / length);
}

}  // namespace

void TPlayerEngine::PublishTimeInfo() { PublishTimeInfo(SystemTickCount()); }

void TPlayerEngine::PublishTimeInfo(uint32_t systemTickCount) {
  // Comes first because the positions and the loop range copied below may otherwise be out of
  // date.
  RefreshStaleSongTimeCaches();
  const TTickTimeCounter& counter = *mpTickTimeCounter;
  THostTimeInfo& record = mTimeInfo;
  record.mFlags = THostTimeInfo::kAllValid;
  record.mSampleRate = mSampleRate;
  record.mBlockSize = mBlockSize;
  // Converted to double before scaling, since a 32-bit product would overflow from 4295 ticks on.
  record.mSystemTime = static_cast<double>(systemTickCount) * 1000000.0;

  double beats = mLineStartBeats;
  if (mPlaying) {
    beats += counter.BeatsIntoLine();
    // The event pass stopped exactly where the next line starts, which the next block's line
    // start will enter: the record already stands there.
    if (counter.mTick == 0 && counter.mPositionInTick == 0.0 && !mFreshLine) {
      // One whole line including its shuffle: a factor of 1.0 at 4 lines per beat adds 0.25 beats.
      beats += counter.ShuffleFactor() / LinesPerBeat();
    }
  }
  record.mBeatPosition = beats;
  record.mSamplePosition = static_cast<double>(counter.mSamplePosition);
  record.mPlaying = mPlaying;
  record.mRelocated = mTimeInfoRelocated;
  // A jump is reported by one publishing only; the next one starts from false again.
  mTimeInfoRelocated = false;
  record.mProcessMode = THostTimeInfo::kProcessModeRealtime;
  record.mTempo = RealBpm(mNominalBpm, mTicksPerLine);
  record.mLinesPerBeat = LinesPerBeat();
  record.mTicksPerLine = mTicksPerLine;
  record.mSamplesPerLine = counter.mUnshuffledSamplesPerLine;
  record.mSignatureNumerator = mSignatureNumerator;
  record.mSignatureDenominator = mSignatureDenominator;
  record.mBarStart = mPatternStartBeats;
  record.mCycleActive = true;
  if (mOfflineProcessing) {
    record.mCycleStart = 0.0;
    record.mCycleEnd = kOfflineCycleEnd;
  } else {
    record.mCycleStart = mLoopStartBeats;
    record.mCycleEnd = mLoopEndBeats;
  }

  // Copied before the latency check, so that the compensated record is complete even when nothing
  // is subtracted.
  mCompensatedTimeInfo = record;
  // The first publishing comes before the delay compensation exists: no latency then.
  if (!mSettingUp && mCompensateLatenciesAsTransportSlave && mpPdc) {
    const double latency = mpPdc->LatencyInSamples();
    if (latency != 0.0 && mSampleRate > 0 && mNominalBpm > 0.0f) {
      // At 48000 Hz and 120 BPM a beat has 24000 samples, so a latency of 1200 moves the position
      // back by 0.05 beats. The result is not wrapped and can be negative near the song's start.
      const double samplesPerBeat = mSampleRate / (mNominalBpm / 60.0);
      mCompensatedTimeInfo.mBeatPosition = record.mBeatPosition - latency / samplesPerBeat;
      mCompensatedTimeInfo.mSamplePosition = record.mSamplePosition - latency;
    }
  }
}

void TPlayerEngine::AdvanceTimeInfo(THostTimeInfo& record, int samples) {
  if (record.Has(THostTimeInfo::kRelocatedValid)) {
    // Cleared ahead of the returns below, so that a jump shows in the first sub-block only, even
    // when the position does not move.
    record.mRelocated.StoreRelease(false);
  }
  if (!record.Has(THostTimeInfo::kBeatPositionValid)) {
    return;
  }
  // Checked before mPlaying, so offline runs move the sample position without playback. The beat
  // position stays where it was published.
  if (mOfflineProcessing) {
    record.mSamplePosition = record.mSamplePosition + samples;
    return;
  }
  if (!mPlaying) {
    return;
  }
  const double tempo = record.mTempo;
  const double rate = record.mSampleRate;
  // Written as negations so that NaN is rejected too, before the divisions below.
  if (!(tempo > 0.0) || !(rate > 0.0)) {
    return;
  }
  const double beats = record.mBeatPosition;
  const double cycleStart = record.mCycleStart;
  const double cycleEnd = record.mCycleEnd;
  // Judged before advancing: a position inside the cycle wraps at the cycle's end, while one
  // outside it may run through and wraps only at the song's end.
  const bool inCycle = beats >= cycleStart && beats < cycleEnd;
  const double advanced = beats + tempo / 60.0 / rate * samples;
  double wrapped = advanced;
  if (inCycle) {
    if (cycleEnd > cycleStart) {
      wrapped = WrapIntoRange(advanced, cycleStart, cycleEnd - cycleStart);
    }
  } else if (mSongLengthBeats > 0.0) {
    wrapped = WrapIntoRange(advanced, 0.0, mSongLengthBeats);
  }
  record.mBeatPosition.StoreRelease(wrapped);
  if (record.Has(THostTimeInfo::kSamplePositionValid)) {
    // Takes back the samples of the beats lost in wrapping: at 48000 Hz and 120 BPM, a wrap by 4
    // beats subtracts 96000.
    record.mSamplePosition = record.mSamplePosition + samples - (rate * 60.0 / tempo) * (advanced - wrapped);
  }
}

void TPlayerEngine::RefreshStaleSongTimeCaches() {
  if (mSongTimeCachesStale) {
    // Lowered before the recomputations, so a mark set during them would last until the next call.
    mSongTimeCachesStale = false;
    RecomputeSamplePosition();
    RecomputeBeatPositions();
    RecomputeLoopRangeAndSongLength();
  }
}

