#pragma once

// TTickTimeCounter: the engine's place inside the current pattern line in samples: the running
// tick of the line and the samples of it that passed, the fraction carried from tick to tick,
// so that ticks fall on fractional sample positions and their lengths alternate between the
// floor and the ceiling of the samples per tick.
//
// Two timings: lines-per-beat timing (a tick lasts 60 / tempo / lines per beat / ticks per
// line seconds) and the speed timing of older songs (2.5 seconds / tempo, whatever the lines
// per beat and ticks per line). Two tempos: the nominal one of song or host, and the effective
// one the ticks run at, which differs only while the engine catches up with a host. Shuffle
// lengthens and shortens lines pairwise by the song's four groove amounts.
//
// A value object apart from its count: the engine copies it to measure the following lines
// and throws the copy away. Audio thread only; allocation-free.
//
//   counter.Configure(true, 12, 4, 120.0f, 120.0f, true, 44100, nullptr, nullptr);
//   const int frames = counter.AdvanceToNextTick(true, remaining);   // 460, then 459, ...

#include "base/core/ReferenceCountable.h"
#include "player/common/RelaxedAtomic.h"

#include <cstdint>

template <class T>
class TAudioValue;

class TTickTimeCounter : public TReferenceCountable {
public:
  // A per-tick length that would not fit a block's sample count is held here.
  static constexpr double kLongestTick = 2147483647.0;

  TTickTimeCounter() = default;

  // Stores the settings and recomputes every length. Ticks per line and lines per beat below 1
  // (a damaged song) count as 1. A position beyond the new tick length restarts the line.
  // The shuffle inputs stay owned by the caller; null for none.
  void Configure(bool lpbTiming, int ticksPerLine, int linesPerBeat, float nominalBpm, float effectiveBpm,
                 bool adjustVstTempoWithTpl, int sampleRate, const TAudioValue<bool>* shuffleIsActive,
                 const int32_t* shuffleAmounts);
  // The same settings again (after the shuffle factor of a new line changed).
  void Reconfigure();

  // Adds the samples, stepping over every tick boundary crossed; returns the new position in
  // the tick. countPosition also adds them to mSamplePosition.
  double Advance(bool countPosition, int samples);
  // Advances by at most the samples left in the current tick; returns the samples taken
  // (0 for a count of 0 or less).
  int AdvanceToNextTick(bool countPosition, int maxSamples);
  // Advances by at most the samples left in the current line; returns the samples taken. Given
  // at least the rest, it returns exactly the rest and leaves tick 0 with a position below 1.
  int AdvanceWithinLine(bool countPosition, int maxSamples);

  // The shuffle slot of a pattern line (its index within the pattern), reconfiguring when the
  // line's shuffle factor differs from the one in force. Called at each new line.
  void SetLine(int line);

  // 1 without shuffle; else 1 -+ amount / 150 for the shortened and the lengthened line.
  double ShuffleFactor() const;
  struct TShuffleSlot {
    int mSign;
    int mSlot;
  };
  TShuffleSlot ShuffleSlotOfLine(int line, int linesPerBeat) const;
  // The line-length factor of a slot whatever the shuffle switch says: 1 - amount / 150 for
  // sign +1, 1 + amount / 150 for sign -1, else 1; 1 without shuffle amounts.
  double FactorOfSlot(const TShuffleSlot& slot) const;

  // Beats elapsed in the current line, shuffle included, and at the unshuffled timing.
  double BeatsIntoLine() const;
  double UnshuffledBeatsIntoLine() const;
  // Places the counter at a sample offset in the current line, clamped to 0 .. the line's
  // length - 0.5.
  void SetSamplesIntoLine(double samples);
  // Places it at a beat offset in the line; returns the ticks into the line.
  double SetBeatsIntoLine(double beats);

  // The lines per beat that beat conversions use: the configured ones under lines-per-beat
  // timing, else those of speed timing.
  int BeatLinesPerBeat() const;
  bool IsAtLineStart() const { return mTick == 0 && static_cast<int64_t>(mPositionInTick) == 0; }
  bool IsAtTickStart() const { return static_cast<int64_t>(mPositionInTick) == 0; }
  // The samples left in the current tick, as AdvanceToNextTick takes them.
  int SamplesLeftInTick() const;
  // Tick 0, position 0.
  void RestartLine() {
    mTick = 0;
    mPositionInTick = 0.0;
  }

  // Read directly by the engine.
  double mPositionInTick = 0.0;
  int32_t mTick = 0;
  double mSamplesPerTick = 0.0;
  double mNominalSamplesPerTick = 0.0;
  double mUnshuffledSamplesPerTick = 0.0;
  double mNominalUnshuffledSamplesPerTick = 0.0;
  // Read by the views on the GUI thread while the audio thread writes it.
  TRelaxedAtomic<double> mSamplesPerLine{0.0};
  double mNominalSamplesPerLine = 0.0;
  double mUnshuffledSamplesPerLine = 0.0;
  double mNominalUnshuffledSamplesPerLine = 0.0;
  int32_t mShuffleSign = 0;
  int32_t mShuffleSlot = 0;
  int64_t mSamplePosition = 0;
  bool mLpbTiming = true;
  int32_t mTicksPerLine = 0;
  int32_t mLinesPerBeat = 0;
  float mNominalBpm = 0.0f;
  float mEffectiveBpm = 0.0f;
  bool mAdjustVstTempoWithTPL = false;
  int32_t mSampleRate = 0;
  const TAudioValue<bool>* mpShuffleIsActive = nullptr;
  const int32_t* mpShuffleAmounts = nullptr;
  double mShuffleFactor = 1.0;

private:
  double TickLength(float bpm) const;
  void StepTick();
};
