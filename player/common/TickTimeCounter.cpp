/*
 * Turns tempo settings into tick and line lengths in samples and moves a position through them.
 * Configure has to run first: it stores the settings, and Reconfigure derives the shuffled and
 * unshuffled lengths for both tempos. The advancing methods carry the fraction past a tick
 * boundary into the next tick and wrap to tick 0 at the line's end. They don't know the pattern
 * line, so the caller names it through SetLine, which may change the lengths.
 */
#include "player/common/TickTimeCounter.h"

#include "dsp/audio/AudioValue.h"
#include "model/song/SpeedTiming.h"

#include <algorithm>
#include <cmath>

namespace {

// Raised to 1 when not above it (a NaN too), held at the longest tick when beyond it (an
// infinite tempo ratio), so that tick lengths always convert to sample counts.
double ClampedTickLength(double samples) {
  if (!(samples > 1.0)) {
    return 1.0;
  }
  return std::min(samples, TTickTimeCounter::kLongestTick);
}

constexpr int kShuffleAmountCount = 4;
constexpr double kShuffleAmountScale = 150.0;

}  // namespace

void TTickTimeCounter::Configure(bool lpbTiming, int ticksPerLine, int linesPerBeat, float nominalBpm,
                                 float effectiveBpm, bool adjustVstTempoWithTpl, int sampleRate,
                                 const TAudioValue<bool>* shuffleIsActive, const int32_t* shuffleAmounts) {
  mLpbTiming = lpbTiming;
  mTicksPerLine = std::max(ticksPerLine, 1);
  mLinesPerBeat = std::max(linesPerBeat, 1);
  mNominalBpm = nominalBpm;
  mEffectiveBpm = effectiveBpm;
  mAdjustVstTempoWithTPL = adjustVstTempoWithTpl;
  mSampleRate = sampleRate;
  // Both inputs are read again whenever a factor is computed, so they must outlive this counter
  // and its copies; the amounts need four entries.
  mpShuffleIsActive = shuffleIsActive;
  mpShuffleAmounts = shuffleAmounts;
  Reconfigure();
}

double TTickTimeCounter::TickLength(float bpm) const {
  const double rate = static_cast<float>(mSampleRate);
  const double tempo = bpm;
  if (mLpbTiming) {
    // At 44100 Hz, 120 BPM, 4 lines per beat and 12 ticks per line this gives 459.375 samples.
    return rate * 60.0 / tempo / mLinesPerBeat / mTicksPerLine;
  }
  // The same rate and tempo give 918.75 samples here.
  return 125.0 / (tempo * 50.0) * rate;
}

void TTickTimeCounter::Reconfigure() {
  const double factor = ShuffleFactor();
  mShuffleFactor = factor;
  const double nominal = TickLength(mNominalBpm);
  const double effective = TickLength(mEffectiveBpm);
  mNominalUnshuffledSamplesPerTick = ClampedTickLength(nominal);
  mNominalSamplesPerTick = ClampedTickLength(nominal * factor);
  mUnshuffledSamplesPerTick = ClampedTickLength(effective);
  mSamplesPerTick = ClampedTickLength(effective * factor);
  mSamplesPerLine = mTicksPerLine * mSamplesPerTick;
  mNominalSamplesPerLine = mNominalSamplesPerTick * mTicksPerLine;
  mUnshuffledSamplesPerLine = mTicksPerLine * mUnshuffledSamplesPerTick;
  mNominalUnshuffledSamplesPerLine = mNominalUnshuffledSamplesPerTick * mTicksPerLine;
  if (mPositionInTick >= mSamplesPerTick) {
    RestartLine();
  }
}

void TTickTimeCounter::StepTick() {
  // Testing with >= also wraps a tick left too high when the ticks per line were lowered: tick 10
  // of 12 goes to 0 once there are 6.
  if (++mTick >= mTicksPerLine) {
    mTick = 0;
  }
}

double TTickTimeCounter::Advance(bool countPosition, int samples) {
  mPositionInTick += samples;
  // Ends only with a positive tick length, which the clamping in Reconfigure provides.
  while (mPositionInTick >= mSamplesPerTick) {
    mPositionInTick -= mSamplesPerTick;
    StepTick();
  }
  if (countPosition) {
    mSamplePosition += samples;
  }
  return mPositionInTick;
}

int TTickTimeCounter::SamplesLeftInTick() const {
  // Rounded up so that the last sample reaches the boundary; rounding down could give 0 with a
  // fraction left and stall the caller.
  return static_cast<int>(std::ceil(mSamplesPerTick - mPositionInTick));
}

int TTickTimeCounter::AdvanceToNextTick(bool countPosition, int maxSamples) {
  if (maxSamples <= 0) {
    return 0;
  }
  const int taken = std::min(maxSamples, SamplesLeftInTick());
  mPositionInTick += taken;
  // One subtraction is enough: the overshoot is below 1 sample and a tick is at least 1 long.
  // Taking 460 of 459.375 leaves 0.625, so the next tick takes 459.
  if (mPositionInTick >= mSamplesPerTick) {
    StepTick();
    mPositionInTick -= mSamplesPerTick;
  }
  if (countPosition) {
    mSamplePosition += taken;
  }
  return taken;
}

int TTickTimeCounter::AdvanceWithinLine(bool countPosition, int maxSamples) {
  if (maxSamples <= 0) {
    return 0;
  }
  const double rest = (mTicksPerLine - mTick) * mSamplesPerTick;
  const int left = static_cast<int>(std::ceil(rest - mPositionInTick));
  int used = 0;
  // The rest of the line fits, so it is taken in one step: from the start of a 5512.5 sample line,
  // 5513 are used and 0.5 carries over.
  if (maxSamples >= left) {
    mTick = 0;
    mPositionInTick = mPositionInTick + left - rest;
    used = left;
  } else {
    while (used < maxSamples) {
      const int tickBefore = mTick;
      // Passes false because the samples used are added to the song position once, below.
      used += AdvanceToNextTick(false, maxSamples - used);
      if (mTick == 0 && tickBefore != 0) {
        break;
      }
    }
  }
  if (countPosition) {
    mSamplePosition += used;
  }
  return used;
}

double TTickTimeCounter::ShuffleFactor() const {
  if (!mpShuffleIsActive || !mpShuffleIsActive->Value()) {
    return 1.0;
  }
  return FactorOfSlot({mShuffleSign, mShuffleSlot});
}

double TTickTimeCounter::FactorOfSlot(const TShuffleSlot& slot) const {
  if (!mpShuffleAmounts || slot.mSign == 0) {
    return 1.0;
  }
  const int number = slot.mSlot / 2;
  // A slot beyond the four amounts counts as amount 0, which gives factor 1.
  const double amount = number >= 0 && number < kShuffleAmountCount ? mpShuffleAmounts[number] : 0;
  return slot.mSign > 0 ? 1.0 - amount / kShuffleAmountScale : 1.0 + amount / kShuffleAmountScale;
}

TTickTimeCounter::TShuffleSlot TTickTimeCounter::ShuffleSlotOfLine(int line, int linesPerBeat) const {
  // Slot -1 halves to 0 in FactorOfSlot, so this line is lengthened by the first amount.
  if (line == -1) {
    return {-1, -1};
  }
  if (!mLpbTiming) {
    if (mTicksPerLine == 3) {
      const int slot = (line / 2) % 8;
      if (line % 2 != 0) {
        return {0, slot};
      }
      return {slot % 2 != 0 ? 1 : -1, slot};
    }
    const int slot = line % 8;
    return {slot % 2 != 0 ? 1 : -1, slot};
  }
  const int lines = std::max(linesPerBeat, 1);
  // The run of lines sharing one sign: 1 line at 4 lines per beat, 2 at 8, 4 at 12.
  const int step = lines % 3 == 0 ? lines / 3 : std::max(1, lines / 4);
  const int sign = (line / step) % 2 != 0 ? 1 : -1;
  return {sign, 2 * ((line / (2 * step)) % std::min(lines, 4))};
}

void TTickTimeCounter::SetLine(int line) {
  const TShuffleSlot slot = ShuffleSlotOfLine(line, mLinesPerBeat);
  mShuffleSign = slot.mSign;
  mShuffleSlot = slot.mSlot;
  // Computed after the new sign and slot are stored, since ShuffleFactor reads them.
  const double factor = ShuffleFactor();
  if (factor != mShuffleFactor || std::isnan(factor) || std::isnan(mShuffleFactor)) {
    Reconfigure();
  }
}

int TTickTimeCounter::BeatLinesPerBeat() const {
  return mLpbTiming ? mLinesPerBeat : SpeedTimingLinesPerBeat(mTicksPerLine, mAdjustVstTempoWithTPL);
}

double TTickTimeCounter::BeatsIntoLine() const {
  // The line's length already contains the factor, so the played fraction is scaled back by it:
  // halfway through a line of factor 1.2 at 4 lines per beat is 0.15 beats.
  return ShuffleFactor() * ((mTick * mSamplesPerTick + mPositionInTick) / mSamplesPerLine / BeatLinesPerBeat());
}

double TTickTimeCounter::UnshuffledBeatsIntoLine() const {
  return (mTick * mUnshuffledSamplesPerTick + mPositionInTick) / mUnshuffledSamplesPerLine / BeatLinesPerBeat();
}

void TTickTimeCounter::SetSamplesIntoLine(double samples) {
  // Staying half a sample short of the end keeps the tick below the ticks per line. With ticks of
  // 459.375, offset 1000 becomes tick 2, position 81.25.
  const double clamped = std::max(0.0, std::min(samples, mSamplesPerLine - 0.5));
  mTick = static_cast<int32_t>(clamped / mSamplesPerTick);
  mPositionInTick = clamped - mTick * mSamplesPerTick;
}

double TTickTimeCounter::SetBeatsIntoLine(double beats) {
  // The inverse of BeatsIntoLine; zero, negative or NaN beats land on the line's start.
  const double samples = beats > 0.0 ? beats / (ShuffleFactor() * (1.0 / BeatLinesPerBeat())) * mSamplesPerLine : 0.0;
  const double clamped = std::max(0.0, std::min(samples, mSamplesPerLine - 0.5));
  SetSamplesIntoLine(clamped);
  return clamped / mSamplesPerTick;
}
