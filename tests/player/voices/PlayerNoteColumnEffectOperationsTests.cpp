// The note column's effect operations on sounding voices over a fake song side and instrument:
// pitch and volume slides by engine version and ticks per line, glides, the arpeggio with the
// per-tick modulation reset, the volume slicer, vibrato, tremolo and auto-pan, envelope
// positions.

#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "tests/player/voices/HeldNoteColumnTest.h"
#include "tests/player/voices/NoteColumnVoicesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

class NoteColumnEffectsTest : public THeldNoteColumnTest<NoteColumnVoicesTest> {
protected:
  // One line of the operation on every tick: the pitch it reached after each tick.
  std::vector<double> PitchPerTick(const TVoice& voice, int ticksPerLine, const std::function<void(int)>& operation) {
    std::vector<double> pitches;
    for (int tick = 0; tick < ticksPerLine; ++tick) {
      operation(tick);
      pitches.push_back(voice.CurrentPitch());
    }
    return pitches;
  }
  // The effect pitch offsets a line of the arpeggio gives, with the tick-start reset the
  // pattern playback does; the last entry is the offset after the next tick's reset.
  std::vector<double> ArpeggioLine(const TVoice& voice, int ticksPerLine) {
    std::vector<double> offsets;
    for (int tick = 0; tick <= ticksPerLine; ++tick) {
      if (Column().NeedsModulationReset()) {
        Column().ResetModulation(0);
      }
      if (tick < ticksPerLine) {
        Column().Arpeggio(0x37, tick, 0);
      }
      offsets.push_back(voice.EffectPitchOffset());
    }
    return offsets;
  }

};

void ExpectSteps(const std::vector<double>& pitches, double start, const std::vector<double>& steps) {
  ASSERT_EQ(pitches.size(), steps.size());
  double previous = start;
  for (std::size_t tick = 0; tick < steps.size(); ++tick) {
    EXPECT_NEAR(pitches[tick] - previous, steps[tick], 1e-9) << "tick " << tick;
    previous = pitches[tick];
  }
}

}  // namespace

TEST_F(NoteColumnEffectsTest, FromVersionFourPitchAndVolumeSlidesSpreadALineOverItsTicks) {
  TVoice& voice = StartNote(4, 6);
  const double start = voice.CurrentPitch();
  const uint64_t startStep = voice.ReadState().mStep;
  // 0U10 on the line of the note: nothing on tick 0, 1/5 semitone on each later tick.
  ExpectSteps(PitchPerTick(voice, 6, [&](int tick) { Column().SlidePitch(0x10, tick, false, false, 0); }), start,
              {0.0, 0.2, 0.2, 0.2, 0.2, 0.2});
  EXPECT_GT(voice.ReadState().mStep, startStep);
  // On a line without a note: 1/6 on all six ticks.
  ExpectSteps(PitchPerTick(voice, 6, [&](int tick) { Column().SlidePitch(0x10, tick, false, true, 0); }), start + 1.0,
              std::vector<double>(6, 1.0 / 6.0));
  // The column's D2 moves two semitones a line.
  ExpectSteps(PitchPerTick(voice, 6, [&](int tick) { Column().SlideColumnPitch(2, tick, true, false, 0); }),
              start + 2.0, {0.0, -0.4, -0.4, -0.4, -0.4, -0.4});
  // O4 from full volume: a quarter over the line, the voice following.
  for (int tick = 0; tick < 6; ++tick) {
    Column().SlideColumnVolume(4, tick, true, false, 0);
  }
  EXPECT_NEAR(Column().NoteVolume(), 0.75f, 1e-6f);
  EXPECT_NEAR(voice.VolumeTarget(), 0.75f, 1e-6f);
  // 0I40 with no note: a quarter up again; the voice restarts its fade at speed 1.
  for (int tick = 0; tick < 6; ++tick) {
    Column().SlideVolume(0x40, tick, false, true, 0);
  }
  EXPECT_NEAR(Column().NoteVolume(), 1.0f, 1e-6f);
  EXPECT_EQ(voice.FadeSpeed(), 1);
  // Panning left K8 (down to the left edge, clamped).
  for (int tick = 0; tick < 6; ++tick) {
    Column().SlideColumnPanning(15, tick, true, true, 0);
  }
  EXPECT_FLOAT_EQ(Column().NotePanning(), 0.0f);
  EXPECT_FLOAT_EQ(voice.PanningTarget(), 0.0f);
}

TEST_F(NoteColumnEffectsTest, WithOneTickPerLineSlidesApplyOnTheFirstTick) {
  TVoice& voice = StartNote(4, 1);
  const double start = voice.CurrentPitch();
  Column().SlidePitch(0x10, 0, false, false, 0);
  EXPECT_NEAR(voice.CurrentPitch(), start + 1.0, 1e-9);
  Column().SlideColumnPitch(3, 0, true, false, 0);
  EXPECT_NEAR(voice.CurrentPitch(), start - 2.0, 1e-9);
  Column().SlideColumnVolume(4, 0, true, false, 0);
  EXPECT_NEAR(Column().NoteVolume(), 0.75f, 1e-6f);
}

TEST_F(NoteColumnEffectsTest, BelowVersionFourSlidesUseTheOldStepsOnEveryCall) {
  TVoice& voice = StartNote(3, 6);
  // I4 down from full volume: 4 × 0.0039062 per call, tick 0 included, whatever TPL.
  float expected = 1.0f;
  for (int tick = 0; tick < 6; ++tick) {
    Column().SlideColumnVolume(4, tick, true, false, 0);
    expected -= 4.0f * 0.0039062f;
  }
  EXPECT_NEAR(Column().NoteVolume(), expected, 1e-6f);
  EXPECT_NEAR(voice.VolumeTarget(), expected, 1e-6f);
  // The effect slide: value / 255 / TPL per call.
  Column().SlideVolume(0x33, 0, true, false, 0);
  EXPECT_NEAR(Column().NoteVolume(), expected - 0x33 / 255.0f / 6.0f, 1e-6f);
  // The pitch slide adds value / 1024 to the playback ratio on every call.
  const double start = voice.CurrentPitch();
  Column().SlidePitch(0x10, 0, false, false, 0);
  const double ratio = std::trunc(std::exp2(start / 12.0) * 4294967296.0) + 16.0 * 4194304.0;
  EXPECT_NEAR(voice.CurrentPitch(), 12.0 * std::log2(ratio / 4294967296.0), 1e-9);
  // A long slide down keeps a finite pitch at the least step (the ratio stays above 0).
  for (int call = 0; call < 12; ++call) {
    Column().SlidePitch(0xFF, 1, true, false, 0);
  }
  EXPECT_TRUE(std::isfinite(voice.CurrentPitch()));
  EXPECT_LT(voice.CurrentPitch(), -300.0);
  EXPECT_EQ(voice.ReadState().mStep, static_cast<uint64_t>(TVoice::kLeastStep));
}

TEST_F(NoteColumnEffectsTest, WithPitchCompatibilityPitchEffectsMoveTwelfthsOnEveryCall) {
  mSong.mPitchEffectsCompatibility = true;
  TVoice& voice = StartNote(6, 6);
  const double start = voice.CurrentPitch();
  Column().SlidePitch(0x40, 0, false, false, 0);
  EXPECT_NEAR(voice.CurrentPitch(), start + 3.0, 1e-9);
  Line(60, 0, 1.0f, kVoicesEmptyField, true);
  // 0GFF glides 12 × 255 / 256 per call here, no jump.
  Column().GlidePitch(0xFF, 1, 0);
  EXPECT_NEAR(voice.CurrentPitch(), std::min(start + 3.0 + 0xFF / 256.0 * 12.0, voice.TargetPitch()), 1e-9);
}

TEST_F(NoteColumnEffectsTest, TheArpeggioHoldsEachNoteForTwoTicksAboveEightTicksPerLine) {
  TVoice& voice = StartNote(4, 12);
  const uint64_t noteStep = voice.ReadState().mStep;
  EXPECT_EQ(ArpeggioLine(voice, 12), (std::vector<double>{0, 3, 3, 7, 7, 0, 0, 3, 3, 7, 7, 0, 0}));
  // The reset at the next tick's start returned the note's own step.
  EXPECT_FALSE(Column().NeedsModulationReset());
  EXPECT_EQ(voice.ReadState().mStep, noteStep);
}

TEST_F(NoteColumnEffectsTest, TheArpeggioChangesEveryTickAtSixTicksPerLine) {
  TVoice& voice = StartNote(4, 6);
  EXPECT_EQ(ArpeggioLine(voice, 6), (std::vector<double>{0, 3, 7, 0, 3, 7, 0}));
}

TEST_F(NoteColumnEffectsTest, TheVolumeSlicerKeepsTheLineVolumeUntilItsTickThenCutsToItsLevel) {
  TVoice& voice = StartNote(6, 6);
  std::vector<float> volumes;
  std::vector<int> fadeSpeeds;
  for (int tick = 0; tick < 6; ++tick) {
    // Each tick that sets the volume restarts the fade at speed 2.
    voice.SetFadeSpeed(0);
    Column().SliceVolume(0x83, tick, 0.6f, 0);
    volumes.push_back(voice.VolumeTarget());
    fadeSpeeds.push_back(voice.FadeSpeed());
  }
  EXPECT_EQ(fadeSpeeds, (std::vector<int>{2, 0, 0, 2, 2, 2}));
  const float level = 8.0f / 15.0f;
  EXPECT_EQ(volumes, (std::vector<float>{0.6f, 0.6f, 0.6f, level, level, level}));
  EXPECT_FLOAT_EQ(Column().NoteVolume(), level);
}

TEST_F(NoteColumnEffectsTest, FullGlideValuesJumpFromVersionSix) {
  TVoice& voice = StartNote(6, 12);
  Line(55, 0, 1.0f, kVoicesEmptyField, true);
  ASSERT_NE(voice.CurrentPitch(), voice.TargetPitch());
  Column().GlidePitch(0xFF, 1, 0);
  EXPECT_EQ(voice.CurrentPitch(), voice.TargetPitch());
  Line(43, 0, 1.0f, kVoicesEmptyField, true);
  Column().GlideColumnPitch(15, 1, 0);
  EXPECT_EQ(voice.CurrentPitch(), voice.TargetPitch());
  // Smaller values move per call toward the target, never past it.
  Line(46, 0, 1.0f, kVoicesEmptyField, true);
  const double start = voice.CurrentPitch();
  Column().GlideColumnPitch(2, 1, 0);
  EXPECT_NEAR(voice.CurrentPitch(), start + 2.0 / 12.0, 1e-9);
  for (int call = 0; call < 40; ++call) {
    Column().GlidePitch(0x40, call % 12, 0);
    EXPECT_LE(voice.CurrentPitch(), voice.TargetPitch());
  }
  EXPECT_EQ(voice.CurrentPitch(), voice.TargetPitch());
}

TEST_F(NoteColumnEffectsTest, BelowVersionSixFullGlideValuesMoveByTheirStep) {
  TVoice& voice = StartNote(5, 12);
  Line(55, 0, 1.0f, kVoicesEmptyField, true);
  const double start = voice.CurrentPitch();
  Column().GlidePitch(0xFF, 1, 0);
  EXPECT_NEAR(voice.CurrentPitch(), start + 0xFF / 12.0 / 16.0, 1e-9);
  Column().GlideColumnPitch(15, 2, 0);
  EXPECT_NEAR(voice.CurrentPitch(), start + 0xFF / 12.0 / 16.0 + 15.0 / 12.0, 1e-9);
  // Downward the same way, stopping at the target.
  Line(47, 0, 1.0f, kVoicesEmptyField, true);
  for (int call = 0; call < 20; ++call) {
    Column().GlideColumnPitch(15, 1, 0);
    EXPECT_GE(voice.CurrentPitch(), voice.TargetPitch());
  }
  EXPECT_EQ(voice.CurrentPitch(), voice.TargetPitch());
}

TEST_F(NoteColumnEffectsTest, VibratoTremoloAndAutoPanSwingTheVoicesAndTheTickResetRestoresThem) {
  TVoice& voice = StartNote(6, 6);
  Column().SetColumnPanning(0.9f, 0);
  const auto tick = [&](const std::function<void()>& effect) {
    if (Column().NeedsModulationReset()) {
      Column().ResetModulation(0);
    }
    effect();
  };
  // Vibrato depth 15: ±1.875 semitones; 0V00 goes on with speed and depth.
  double lowest = 0.0;
  double highest = 0.0;
  for (int call = 0; call < 60; ++call) {
    tick([&] { Column().Vibrato(call == 0 ? 0x4F : 0x00, call % 6, 0); });
    lowest = std::min(lowest, voice.EffectPitchOffset());
    highest = std::max(highest, voice.EffectPitchOffset());
  }
  EXPECT_NEAR(lowest, -1.875, 1e-9);
  EXPECT_NEAR(highest, 1.875, 1e-9);
  tick([] {});
  EXPECT_EQ(voice.EffectPitchOffset(), 0.0);

  // The new voice's tremolo starts where the sine is +1: the first tick keeps the volume.
  Line(50, 0);
  TVoice& second = Column().Voice(Column().CurrentVoice());
  Column().SetColumnPanning(0.9f, 0);
  tick([&] { Column().Tremolo(0x8F, 0, 0); });
  EXPECT_NEAR(second.TremoloOffset(), 0.0f, 1e-6f);
  EXPECT_EQ(second.FadeSpeed(), 1);
  float quietest = 1.0f;
  for (int call = 1; call < 40; ++call) {
    tick([&] { Column().Tremolo(0x00, call % 6, 0); });
    quietest = std::min(quietest, second.VolumeTarget());
    EXPECT_GE(second.VolumeTarget(), 0.0f);
    EXPECT_LE(second.VolumeTarget(), 1.0f);
  }
  EXPECT_NEAR(quietest, 0.0f, 1e-6f);
  tick([] {});
  EXPECT_EQ(second.TremoloOffset(), 0.0f);
  EXPECT_FLOAT_EQ(second.VolumeTarget(), 1.0f);

  // Auto-pan around 0.9 swings at most 0.1 either way.
  float widest = 0.0f;
  for (int call = 0; call < 40; ++call) {
    tick([&] { Column().AutoPan(call == 0 ? 0x6F : 0x00, call % 6, 0); });
    EXPECT_GE(second.PanningTarget(), 0.8f - 1e-6f);
    EXPECT_LE(second.PanningTarget(), 1.0f);
    widest = std::max(widest, std::fabs(second.AutoPanOffset()));
  }
  EXPECT_NEAR(widest, 0.1f, 1e-3f);
  tick([] {});
  EXPECT_EQ(second.AutoPanOffset(), 0.0f);
  EXPECT_FLOAT_EQ(second.PanningTarget(), 0.9f);
}

TEST_F(NoteColumnEffectsTest, AResetAfterNothingModulatedChangesAndSchedulesNothing) {
  TVoice& voice = StartNote(6, 6);
  mSong.mVoice.mSamplesPerLine = 1024.0;
  // Not applied: the voice keeps its volume while the column's product changes.
  Column().SetExternalVolume(0.5f, false);
  ASSERT_FALSE(Column().NeedsModulationReset());
  Column().ResetModulation(0x80);
  Column().ResetModulation(0);
  EXPECT_TRUE(Column().Scheduler().IsEmpty());
  EXPECT_FLOAT_EQ(voice.VolumeTarget(), 1.0f);
  // After an arpeggio the reset restores the column's volume.
  Column().Arpeggio(0x37, 1, 0);
  Column().ResetModulation(0);
  EXPECT_FLOAT_EQ(voice.VolumeTarget(), 0.5f);
}

TEST_F(NoteColumnEffectsTest, TheEnvelopePositionSeeksEveryModulatedVoiceAndTicksAtOnce) {
  // Attack, hold, decay and sustain at their defaults: half the course lies in the decay.
  TSample& sample = AddSample(0, 400000);
  TSampleModulationSet& set = *mpDocument->SampleGenerator().InsertModulationSet(0);
  auto* ahdsr = new TSampleAhdsrModulationDevice();
  ahdsr->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
  set.Devices().AppendNode(ahdsr);
  sample.mModulationSetIndex = 0;
  Start(6, 6);
  const TScopedThreadRole audio(kThreadRoleAudio);
  Line(48, 0);
  TVoice& voice = Column().Voice(Column().CurrentVoice());
  ASSERT_NE(voice.Modulation().AttachedSet(), nullptr);
  ASSERT_EQ(voice.Modulation().List(TInstrumentTypes::kModulationTargetVolume).Count(), 1);
  // The audio side's times in milliseconds, as the document's defaults give them.
  auto* mirror = static_cast<TPlayerSampleAhdsrModulationDevice*>(
      voice.Modulation().List(TInstrumentTypes::kModulationTargetVolume).At(0)->Device());
  ASSERT_NE(mirror, nullptr);
  mirror->mAttack = 100.0f;
  mirror->mHold = 0.0f;
  mirror->mDecay = 2000.0f;
  mirror->mSustain = 0.5f;
  Column().SetEnvelopePosition(0, 0);
  const float atStart = voice.ModulationVolume();
  const double ticks = voice.ElapsedTicks();
  Column().SetEnvelopePosition(128, 0);
  const float half = voice.ModulationVolume();
  // The tick ran at once.
  EXPECT_GT(voice.ElapsedTicks(), ticks);
  EXPECT_GT(half, 0.5f);
  EXPECT_LT(half, 1.0f);
  EXPECT_GT(half, atStart);
  Column().SetEnvelopePosition(255, 0);
  EXPECT_LT(voice.ModulationVolume(), half);
  EXPECT_GE(voice.ModulationVolume(), 0.5f);
  Column().SetEnvelopePosition(0, 0);
  EXPECT_LT(voice.ModulationVolume(), 0.2f);
}
