// The audio-side modulation set and the per-voice modulation state: following the document's
// device list, attaching with and without a previous voice, one tick over every target with its
// clamps, the preview graph, the time base, the voice's filter bank with its followers, and
// the allocation-free audio path.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSample.h"
#include "tests/player/PlayerModulationSetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using TProcessors = TPlayerSampleModulationProcessor;
// The same numbers serve as a document device's target, as the audio device's mTarget and as the
// index into the state's processor lists.
constexpr int kVolume = TInstrumentTypes::kModulationTargetVolume;
constexpr int kPanning = TInstrumentTypes::kModulationTargetPanning;
constexpr int kPitch = TInstrumentTypes::kModulationTargetPitch;
constexpr int kCutoff = TInstrumentTypes::kModulationTargetCutoff;
constexpr int kResonance = TInstrumentTypes::kModulationTargetResonance;

// Tests build document sets with AddSet, edit them, call Start and then work on the audio copies
// through Set and Device. Index 0 in a set is its mixer, so the first device a test adds is number
// 1.
class PlayerSampleModulationStateTest : public PlayerModulationSetTest {
protected:
  // A state without the song's clock: 64 modulation ticks per line of 5512.5 samples.
  static void Attach(TPlayerSampleModulationState& state, TPlayerSampleModulationSet& set, bool reset = true,
                     const TPlayerSampleModulationState* previous = nullptr) {
    // The audio role lasts only for this call. The ticks, graphs and filter blocks that the tests
    // run afterwards are made outside it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    // With reset the filter ramps stand at the mixer's values at once and the previous voice's
    // history is dropped. Without it the state continues from the previous voice or, if there is
    // none, lets the ramps glide towards the mixer's values.
    state.Attach(&set, 60, 127, false, reset, previous);
  }
};

TEST_F(PlayerSampleModulationStateTest, TheSetFollowsTheDocumentsDeviceList) {
  TSampleModulationSet& document = AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume)});
  Start();
  // Two devices, although one was added: the mixer takes the first slot.
  ASSERT_EQ(Set(0).DeviceCount(), 2);
  EXPECT_TRUE(Set(0).Device(0)->IsMixer());
  EXPECT_NE(Set(0).Mixer(), nullptr);
  EXPECT_EQ(Set(0).Device(1)->Kind(), TPlayerSampleModulationDevice::kAhdsr);
  EXPECT_EQ(Set(0).FilterBankVersion(), 3);

  // The document's list has the mixer at 0 too, so positions agree on both sides. After the
  // insertion and the append the order is mixer, LFO, AHDSR, fader.
  document.Devices().InsertNode(NewModulationDocumentDevice<TSampleLfoModulationDevice>(kPitch), 1);
  document.Devices().AppendNode(NewModulationDocumentDevice<TSampleFaderModulationDevice>(kVolume));
  // Document edits are checked on the audio side only after pumping, here and in the tests below.
  PumpUntilIdle();
  ASSERT_EQ(Set(0).DeviceCount(), 4);
  EXPECT_EQ(Set(0).Device(1)->Kind(), TPlayerSampleModulationDevice::kLfo);
  EXPECT_EQ(Set(0).Device(1)->mTarget, kPitch);
  EXPECT_EQ(Set(0).Device(3)->Kind(), TPlayerSampleModulationDevice::kFader);
  // Swapping gives mixer, fader, AHDSR, LFO. Removing position 2 then takes out the AHDSR, and the
  // LFO moves down from 3 to 2.
  document.Devices().SwapElements(1, 3);
  PumpUntilIdle();
  EXPECT_EQ(Set(0).Device(1)->Kind(), TPlayerSampleModulationDevice::kFader);
  EXPECT_EQ(Set(0).Device(3)->Kind(), TPlayerSampleModulationDevice::kLfo);
  document.Devices().RemoveAt(2);
  PumpUntilIdle();
  ASSERT_EQ(Set(0).DeviceCount(), 3);
  EXPECT_EQ(Set(0).Device(2)->Kind(), TPlayerSampleModulationDevice::kLfo);

  // The target is copied once: a moved device keeps its audio target until it is inserted again.
  static_cast<TSampleModulationDevice*>(document.Devices().At(2))->mTarget.SetValue(kVolume);
  PumpUntilIdle();
  EXPECT_EQ(Set(0).Device(2)->mTarget, kPitch);

  // Unlike the target above, the set's filter type does follow a later edit.
  document.mFilterType = 5;
  PumpUntilIdle();
  EXPECT_EQ(Set(0).FilterType(), 5);
}

TEST_F(PlayerSampleModulationStateTest, AMixerOnlySetGivesTheMixersValuesClamped) {
  AddSet({});
  Start();
  auto& mixer = Device<TPlayerSampleMixerModulationDevice>(0, 0);
  // This range is also the pitch limit: a pitch of 30 comes out as 24 and one of -30 as -24.
  mixer.mPitchModulationRange = 24.0f;
  mixer.mCutoff = 90.0f;
  mixer.mResonance = 30.0f;
  mixer.mDrive = 10.0f;
  TPlayerSampleModulationState state;
  Attach(state, Set(0));
  // The mixer gets no processor in any of the six target lists. Its values enter through the
  // filter ramps and the limits of the tick.
  for (int target = 0; target < 6; ++target) {
    EXPECT_EQ(state.List(target).Count(), 0);
  }
  // The attach was made with reset, so the current values, and not only the targets, already equal
  // the mixer's.
  EXPECT_EQ(state.CutoffRamp().mCurrent, 90.0f);
  EXPECT_EQ(state.ResonanceRamp().mCurrent, 30.0f);
  EXPECT_EQ(state.DriveRamp().mCurrent, 10.0f);
  // Volume is held to 0..16, panning to -2..2 and pitch to the mixer's range of 24 either way; the
  // second row shows values near the limits passing unchanged. Ordered comparisons with NaN are
  // false, so the order of the limiting matters: a NaN has to end on the lower bound and must not
  // reach the voice's output.
  struct TClampCase {
    float mVolume, mPanning, mPitch;
    float mVolumeOut, mPanningOut, mPitchOut;
  } cases[] = {{0.5f, 0.25f, 12.0f, 0.5f, 0.25f, 12.0f},
               {15.0f, 1.5f, -24.0f, 15.0f, 1.5f, -24.0f},
               {20.0f, 3.0f, 30.0f, 16.0f, 2.0f, 24.0f},
               {-1.0f, -3.0f, -30.0f, 0.0f, -2.0f, -24.0f},
               {NAN, NAN, NAN, 0.0f, -2.0f, -24.0f}};
  for (const TClampCase& c : cases) {
    SCOPED_TRACE(c.mVolume);
    float volume = c.mVolume;
    float panning = c.mPanning;
    float pitch = c.mPitch;
    // Volume, panning and pitch are read and written in place. With empty lists nothing but the
    // limits can change them.
    state.ProcessTick(0, 60, 127, 1.0, volume, panning, pitch);
    EXPECT_EQ(volume, c.mVolumeOut);
    EXPECT_EQ(panning, c.mPanningOut);
    EXPECT_EQ(pitch, c.mPitchOut);
  }
  mixer.mCutoff = 200.0f;
  float v = 1.0f, n = 0.0f, h = 0.0f;
  // The mixer's new cutoff reaches the ramp on a tick. Only the target is checked, since the
  // current value still has to travel there.
  state.ProcessTick(0, 60, 127, 1.0, v, n, h);
  EXPECT_EQ(state.CutoffRamp().mTarget, 127.0f);
}

TEST_F(PlayerSampleModulationStateTest, UntargetedAndBypassedDevicesChangeNothingAndBypassedKeepTheirSlot) {
  // With the mixer at 0, the untargeted operand is device 1, the operand to be bypassed is device
  // 2 and the AHDSR is device 3.
  AddSet({NewModulationDocumentDevice<TSampleOperandModulationDevice>(-1), NewModulationDocumentDevice<TSampleOperandModulationDevice>(kVolume),
          NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume)});
  Start();
  auto& bypassed = Device<TPlayerSampleOperandModulationDevice>(0, 2);
  bypassed.mOperator = TInstrumentTypes::kModulationOperatorMultiply;
  bypassed.mValue = 0.0f;
  // The active switch is a float, with 0 for bypassed.
  bypassed.mIsActive = 0.0f;
  // A value of 0 would make the untargeted operand noticeable if it were wrongly put into the
  // volume list and multiplied.
  Device<TPlayerSampleOperandModulationDevice>(0, 1).mValue = 0.0f;
  TPlayerSampleModulationState state;
  Attach(state, Set(0));
  // Three devices were added, but only two aim at the volume. The bypassed one still gets its
  // processor, so positions in the list do not depend on the active switches; a glide compares
  // processors by position.
  ASSERT_EQ(state.List(kVolume).Count(), 2);
  EXPECT_EQ(state.List(kVolume).At(0)->Kind(), TProcessors::kOperand);
  EXPECT_EQ(state.List(kVolume).At(1)->Kind(), TProcessors::kAhdsr);
  // The multiplying AHDSR at its sustain of 1 leaves the volume; the bypassed operand would zero
  // it.
  auto& ahdsr = Device<TPlayerSampleAhdsrModulationDevice>(0, 3);
  ahdsr.mOperator = TInstrumentTypes::kModulationOperatorMultiply;
  // With no attack, hold or decay the AHDSR stands at its sustain on the first tick, giving 0.8 *
  // 1 = 0.8. These values are set after the attach, which works because a processor reads its
  // parameters from its device while it runs.
  ahdsr.mAttack = ahdsr.mHold = ahdsr.mDecay = 0.0f;
  ahdsr.mSustain = 1.0f;
  float volume = 0.8f, panning = 0.0f, pitch = 0.0f;
  state.ProcessTick(0, 60, 127, 1.0, volume, panning, pitch);
  EXPECT_FLOAT_EQ(volume, 0.8f);
}

TEST_F(PlayerSampleModulationStateTest, AutoSeekSamplesDisablePitchModulation) {
  AddSet({NewModulationDocumentDevice<TSampleOperandModulationDevice>(kPitch)});
  // The flag belongs to the sample and not to the modulation set, and it is set before the engine
  // starts.
  mpInstrumentDocument->SampleGenerator().Samples().At(0)->mAutoSeek = true;
  Start();
  auto& operand = Device<TPlayerSampleOperandModulationDevice>(0, 1);
  operand.mOperator = TInstrumentTypes::kModulationOperatorAdd;
  // Were the pitch list run, this adding operand would move the pitch away from 2.
  operand.mValue = 0.5f;
  TPlayerSampleModulationState state;
  Attach(state, Set(0));
  EXPECT_TRUE(state.IsPitchDisabled());
  float volume = 1.0f, panning = 0.0f, pitch = 2.0f;
  state.ProcessTick(0, 60, 127, 1.0, volume, panning, pitch);
  EXPECT_EQ(pitch, 2.0f);
  // The entries start at 3 so that the zeros below prove the graph was written. A disabled pitch
  // graph is cleared, whereas the tick leaves the pitch it is given as it is.
  float graph[8] = {3, 3, 3, 3, 3, 3, 3, 3};
  state.ProcessGraph(0, 60, 127, 1.0, graph, 0, 8, kPitch);
  for (float value : graph) {
    EXPECT_EQ(value, 0.0f);
  }
}

TEST_F(PlayerSampleModulationStateTest, AGlideInheritsEqualKindsAtEqualPositionsAndTheFilter) {
  // Position by position, the volume lists hold AHDSR and LFO here against AHDSR and fader in the
  // second set, and each panning list holds one fader. That gives two matching places and one
  // mismatch.
  TSampleModulationSet& first = AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume),
                                        NewModulationDocumentDevice<TSampleLfoModulationDevice>(kVolume),
                                        NewModulationDocumentDevice<TSampleFaderModulationDevice>(kPanning)});
  AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume),
          NewModulationDocumentDevice<TSampleFaderModulationDevice>(kVolume),
          NewModulationDocumentDevice<TSampleFaderModulationDevice>(kPanning)});
  first.mFilterType = 1;
  Start();
  for (int set = 0; set < 2; ++set) {
    // Starts at 1 to leave out the mixer.
    for (int device = 1; device < 4; ++device) {
      // Synced devices count modulation ticks, which makes the positions below plain sums: 5 ticks
      // with a step of 2.0 give 10.
      Set(set).Device(device)->mTempoSynced = true;
    }
    // An attack of 100 is far longer than the 10 ticks run, so the AHDSR is still in its first
    // stage and its tick position has not started over.
    Device<TPlayerSampleAhdsrModulationDevice>(set, 1).mAttack = 100.0f;
  }
  TPlayerSampleModulationState previous;
  Attach(previous, Set(0));
  // None of the coefficients that an attach without a previous voice picks in the test below is
  // 1/8, so finding it in the glide shows that the ramp was copied.
  previous.CutoffRamp().mCoefficient = 0.125f;
  previous.CutoffRamp().SetTarget(20.0f);
  for (int tick = 0; tick < 5; ++tick) {
    float v = 1.0f, n = 0.0f, h = 0.0f;
    previous.ProcessTick(0, 60, 127, 2.0, v, n, h);
  }
  // The impulse gives the filter model some history, without which the comparison of the model
  // bytes would say little.
  float samples[16] = {};
  samples[0] = 1000.0f;
  previous.FilterMono(samples, 16);
  // Points into the previous voice's bank, which is not run again before the comparison.
  const TFilterBank3* before = previous.FilterBank().Bank3();
  ASSERT_NE(before, nullptr);

  TPlayerSampleModulationState glide;
  // The glide goes to the other set, without reset and with the previous voice given.
  Attach(glide, Set(1), false, &previous);
  const auto& ahdsr = static_cast<const TProcessors::TAhdsrProcessor&>(*glide.List(kVolume).At(0));
  EXPECT_EQ(ahdsr.mTickPosition, 10.0);
  // An LFO stood at position 1: the fader there starts fresh.
  EXPECT_EQ(static_cast<const TProcessors::TFaderProcessor&>(*glide.List(kVolume).At(1)).mPosition, 0.0);
  // Panning's fader at position 0 continues.
  EXPECT_EQ(static_cast<const TProcessors::TFaderProcessor&>(*glide.List(kPanning).At(0)).mPosition, 10.0);
  // Only the running position is inherited. The processor must point at its own set's device, or
  // the gliding voice would go on reading the parameters of the old set.
  EXPECT_EQ(glide.List(kVolume).At(0)->Device(), Set(1).Device(1));
  EXPECT_EQ(glide.CutoffRamp().mCoefficient, 0.125f);
  // Compared with the previous ramp and not with 20, because a tick sets the cutoff target from
  // the mixer again.
  EXPECT_EQ(glide.CutoffRamp().mTarget, previous.CutoffRamp().mTarget);
  EXPECT_EQ(glide.CutoffRamp().mCurrent, previous.CutoffRamp().mCurrent);
  // The bank is there right after the attach, before this state has filtered a single block.
  ASSERT_NE(glide.FilterBank().Bank3(), nullptr);
  EXPECT_EQ(std::memcmp(glide.FilterBank().Bank3()->ModelBytes(), before->ModelBytes(), TFilterBank3::kModelStateSize),
            0);

  TPlayerSampleModulationState cleared;
  // The previous voice is passed again, but with reset. Its filter history must not come through,
  // which the two impulse runs below check against a bank that has never been used.
  Attach(cleared, Set(1), true, &previous);
  TPlayerSampleModulationState fresh;
  TVoiceFilterBank freshBank;
  freshBank.SetType(1, 44100);
  fresh.FilterBank() = freshBank;
  // Both banks get the same type and rate, so that only leftover history could make their outputs
  // differ.
  cleared.FilterBank().SetType(1, 44100);
  float a[8] = {500, 0, 0, 0, 0, 0, 0, 0};
  float b[8] = {500, 0, 0, 0, 0, 0, 0, 0};
  // Each run has its own three ramps with equal values, so one run cannot move the ramps of the
  // other.
  TRampable<float> c1, r1, d1, c2, r2, d2;
  c1.SetImmediately(64.0f);
  c2.SetImmediately(64.0f);
  cleared.FilterBank().ProcessMono({}, {}, {c1, r1, d1}, a, 8);
  fresh.FilterBank().ProcessMono({}, {}, {c2, r2, d2}, b, 8);
  // Compared byte for byte: equal input, type and ramps must give the same floats, with no
  // tolerance.
  EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
}

TEST_F(PlayerSampleModulationStateTest, WithoutAPreviousVoiceTheRampsFollowTheFilterVersion) {
  TSampleModulationSet& one = AddSet({});
  TSampleModulationSet& comb = AddSet({});
  TSampleModulationSet& amplitude = AddSet({});
  TSampleModulationSet& clean = AddSet({});
  // Only this set leaves the default filter version 3. The other three differ from each other just
  // in their filter type.
  one.mFilterBankVersion = 1;
  one.mFilterType = 3;
  comb.mFilterType = 14;
  amplitude.mFilterType = 19;
  clean.mFilterType = 2;
  Start();
  // Version 1 uses 1/256 for the three ramps alike. In version 3 the cutoff's coefficient goes by
  // the filter type, 1/1024 for type 14, 1/16 for 19 and 1/128 for 2, while resonance and drive
  // stay at 1/64. These are powers of two and so exact as floats, which allows EXPECT_EQ.
  struct TCoefficientCase {
    int mSet;
    float mCutoff, mResonance, mDrive;
  } cases[] = {{0, 1.0f / 256, 1.0f / 256, 1.0f / 256},
               {1, 1.0f / 1024, 1.0f / 64, 1.0f / 64},
               {2, 1.0f / 16, 1.0f / 64, 1.0f / 64},
               {3, 1.0f / 128, 1.0f / 64, 1.0f / 64}};
  for (const TCoefficientCase& c : cases) {
    SCOPED_TRACE(c.mSet);
    TPlayerSampleModulationState state;
    // No reset and no previous voice: the case in which the coefficients are chosen from the set
    // itself.
    Attach(state, Set(c.mSet), false);
    EXPECT_EQ(state.CutoffRamp().mCoefficient, c.mCutoff);
    EXPECT_EQ(state.ResonanceRamp().mCoefficient, c.mResonance);
    EXPECT_EQ(state.DriveRamp().mCoefficient, c.mDrive);
    EXPECT_TRUE(state.IsFilterActive());
    // Without the reset the ramps head for the mixer's values.
    EXPECT_EQ(state.CutoffRamp().mTarget, Set(c.mSet).Mixer()->mCutoff);
  }
}

TEST_F(PlayerSampleModulationStateTest, ModulationTicksPerLineByTimingMode) {
  // The rows of modes 3 and 6 without compatibility fit 256 divided by the lines per beat: 256 / 4
  // = 64 and 256 / 8 = 32. Those of modes 1 and 2 fit 64 / 6 times the ticks per line: 12 give 128
  // and 6 give 64. With compatibility both rows give 6, at 12 as well as at 6 ticks per line.
  struct TTicksCase {
    int mMode, mLinesPerBeat, mTicksPerLine;
    bool mCompatibility;
    double mTicks;
  } cases[] = {{3, 4, 12, false, 64.0}, {6, 8, 12, false, 32.0}, {3, 4, 12, true, 6.0},
               {2, 4, 12, false, 128.0}, {1, 4, 6, false, 64.0}, {2, 4, 6, true, 6.0}};
  for (const TTicksCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mMode << " " << c.mLinesPerBeat << " " << c.mTicksPerLine);
    EXPECT_DOUBLE_EQ(TPlayerSampleModulationState::ModulationTicksPerLineFor(c.mMode, c.mLinesPerBeat,
                                                                             c.mTicksPerLine, c.mCompatibility),
                     c.mTicks);
  }
  AddSet({});
  Start();
  TPlayerSampleModulationState state;
  // The context gives the state the song's clock in place of the fixed one that the other tests
  // use. It is set before the attach.
  state.SetContext(&mpEngine->PlayerSong());
  Attach(state, Set(0));
  // The playback engine version serves as the timing mode. The last argument is false because the
  // set has no compatibility device.
  EXPECT_DOUBLE_EQ(state.ModulationTicksPerLine(),
                   TPlayerSampleModulationState::ModulationTicksPerLineFor(
                       mpEngine->PlayerSong().GlobalSongData().mPlaybackEngineVersion, mpEngine->CurrentLinesPerBeat(),
                       mpEngine->CurrentTicksPerLine(), false));
}

TEST_F(PlayerSampleModulationStateTest, VolumeFinishedVotesTimedAndRunningProcessors) {
  AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume), NewModulationDocumentDevice<TSampleEnvelopeModulationDevice>(kVolume),
          NewModulationDocumentDevice<TSampleLfoModulationDevice>(kVolume)});
  Start();
  auto& ahdsr = Device<TPlayerSampleAhdsrModulationDevice>(0, 1);
  auto& envelope = Device<TPlayerSampleEnvelopeModulationDevice>(0, 2);
  auto& lfo = Device<TPlayerSampleLfoModulationDevice>(0, 3);
  TPlayerSampleModulationState state;
  Attach(state, Set(0));
  // A reference into the state, so changes to the processors and devices below are seen by the
  // next vote without another attach.
  TModulationProcessorList& list = state.List(kVolume);
  auto& ahdsrProcessor = static_cast<TProcessors::TAhdsrProcessor&>(*list.At(0));
  auto& envelopeProcessor = static_cast<TProcessors::TEnvelopeProcessor&>(*list.At(1));
  // One row sets up the three volume devices in list order: AHDSR, envelope, LFO. Stage 5 is a
  // finished AHDSR and stage 4 one in its release. An inactive device casts no vote, which is how
  // the rows single out the device they are about.
  struct TVoteCase {
    const char* mName;
    int mAhdsrOperator;
    int mAhdsrStage;
    bool mEnvelopeActive;
    int mEnvelopeOperator;
    int mReleaseCounter;
    bool mLfoActive;
    int mLfoOperator;
    bool mFinished;
  };
  // The operator decides what a finished processor means: a multiplier at its end silences the
  // volume, while something added can keep it audible.
  constexpr int kAdd = TInstrumentTypes::kModulationOperatorAdd;
  constexpr int kMul = TInstrumentTypes::kModulationOperatorMultiply;
  constexpr int kDiv = TInstrumentTypes::kModulationOperatorDivide;
  const TVoteCase cases[] = {
      {"a finished multiplying AHDSR", kMul, 5, false, kMul, 0, false, kAdd, true},
      {"an adding LFO keeps the volume up", kMul, 5, false, kMul, 0, true, kAdd, false},
      {"a multiplying LFO does not", kMul, 5, false, kMul, 0, true, kMul, true},
      {"an AHDSR still releasing", kMul, 4, false, kMul, 0, false, kAdd, false},
      {"an adding unfinished AHDSR votes no", kAdd, 4, false, kMul, 0, false, kAdd, false},
      {"a dividing unfinished AHDSR keeps the vote", kDiv, 4, true, kMul, 300, false, kAdd, true},
      {"a later finished multiplier overrides an earlier no", kAdd, 4, true, kMul, 300, false, kAdd, true},
      {"an envelope whose fade is through, alone", kDiv, 4, true, kMul, 300, false, kAdd, true},
      {"an envelope still fading", kDiv, 4, true, kMul, 100, false, kAdd, false},
  };
  envelope.mDecay = 128.0f;  // full attenuation after 32768 / 128 = 256 ticks
  // Both points are at 1, so the envelope's own curve never falls and only the release fade can
  // finish it. With a decay of 128 a counter of 300 is past the 256 ticks needed, and one of 100
  // is not.
  envelope.mEnvelope.mLength = 16;
  envelope.mEnvelope.SetPoints({{0, 1.0f}, {16, 1.0f}});
  for (const TVoteCase& c : cases) {
    SCOPED_TRACE(c.mName);
    ahdsr.mOperator = c.mAhdsrOperator;
    ahdsrProcessor.mStage = c.mAhdsrStage;
    envelope.mIsActive = c.mEnvelopeActive ? 1.0f : 0.0f;
    envelope.mOperator = c.mEnvelopeOperator;
    envelopeProcessor.mReleaseCounter = c.mReleaseCounter;
    lfo.mIsActive = c.mLfoActive ? 1.0f : 0.0f;
    lfo.mOperator = c.mLfoOperator;
    // The votes are taken in list order and a later one can replace an earlier one, so the order
    // of the processors is part of the result.
    EXPECT_EQ(TPlayerSampleModulationState::IsVolumeFinished(list), c.mFinished);
  }
  // An empty list is never finished: without a volume device nothing here may end the voice.
  TModulationProcessorList empty;
  EXPECT_FALSE(TPlayerSampleModulationState::IsVolumeFinished(empty));

  // Timed and running: an AHDSR until it finished, an envelope with points on its course.
  lfo.mIsActive = 1.0f;
  envelope.mIsActive = 0.0f;
  ahdsrProcessor.mStage = 3;
  EXPECT_TRUE(TPlayerSampleModulationState::HasTimedProcessors(list));
  EXPECT_TRUE(TPlayerSampleModulationState::HasRunningProcessors(list));
  // A finished AHDSR is still a timed processor but no longer a running one, so the two questions
  // have different answers here.
  ahdsrProcessor.mStage = 5;
  EXPECT_TRUE(TPlayerSampleModulationState::HasTimedProcessors(list));
  EXPECT_FALSE(TPlayerSampleModulationState::HasRunningProcessors(list));
  ahdsr.mIsActive = 0.0f;
  EXPECT_FALSE(TPlayerSampleModulationState::HasTimedProcessors(list));
  envelope.mIsActive = 1.0f;
  envelopeProcessor.mStepper.mPosition = 3.0;
  EXPECT_TRUE(TPlayerSampleModulationState::HasTimedProcessors(list));
  EXPECT_TRUE(TPlayerSampleModulationState::HasRunningProcessors(list));
  // For a length of 16 the course is over at position 15. Switching on the forward loop makes the
  // same position count as running again, since a loop has no end.
  envelopeProcessor.mStepper.mPosition = 15.0;
  EXPECT_FALSE(TPlayerSampleModulationState::HasRunningProcessors(list));
  envelope.mLoopMode = TAudioTypes::kLoopModeForward;
  EXPECT_TRUE(TPlayerSampleModulationState::HasRunningProcessors(list));
  // An envelope without points has no course, so it does not count as timed even with its loop on.
  envelope.mEnvelope.SetPoints({});
  EXPECT_FALSE(TPlayerSampleModulationState::HasTimedProcessors(list));
}

TEST_F(PlayerSampleModulationStateTest, TheGraphStepsItsProcessorsByTheStride) {
  AddSet({NewModulationDocumentDevice<TSampleFaderModulationDevice>(kVolume)});
  Start();
  auto& fader = Device<TPlayerSampleFaderModulationDevice>(0, 1);
  // Synced, the duration counts in modulation ticks: the fader climbs 0.1 per tick and its level
  // is its position divided by 10.
  fader.mTempoSynced = true;
  fader.mDuration = 10.0f;
  fader.mFrom = 0.0f;
  fader.mTo = 1.0f;
  fader.mOperator = TInstrumentTypes::kModulationOperatorAdd;
  struct TGraphCase {
    double mStride;
    std::vector<float> mValues;
  };
  // Stride 1: one tick per entry. Stride 2.5: the first evaluation fills the first two
  // entries, the next step's value is dropped, then each step fills up to its position.
  // Stride 0.4: several steps per entry, the last one written.
  const TGraphCase cases[] = {
      {1.0, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {2.5, {0.0f, 0.0f, 0.5f, 0.5f, 0.75f, 0.75f, 0.75f, 1.0f, 1.0f, 1.0f}},
      {0.4, {0.16f, 0.24f, 0.32f}},
  };
  for (const TGraphCase& c : cases) {
    SCOPED_TRACE(c.mStride);
    // A new state for each case: the fader's position moves on with the graph, and a second run
    // would not begin at 0.
    TPlayerSampleModulationState state;
    Attach(state, Set(0));
    // The fader adds to what an entry already holds, so starting from zeros the graph shows the
    // fader's level alone.
    std::vector<float> graph(c.mValues.size(), 0.0f);
    state.ProcessGraph(0, 60, 127, c.mStride, graph.data(), 0, static_cast<int>(graph.size()), kVolume);
    ASSERT_EQ(graph.size(), c.mValues.size());
    for (std::size_t i = 0; i < graph.size(); ++i) {
      EXPECT_NEAR(graph[i], c.mValues[i], 1e-6f) << i;
    }
  }
  // The same values come from stepping a processor by hand.
  TPlayerSampleModulationState state;
  Attach(state, Set(0));
  TPlayerSampleModulationState byHand;
  Attach(byHand, Set(0));
  // Starts at 0.25 to show that the entries are the processor's input and not just its output.
  std::vector<float> graph(6, 0.25f);
  state.ProcessGraph(0, 60, 127, 1.0, graph.data(), 0, 6, kVolume);
  TProcessors::TProcessor& processor = *byHand.List(kVolume).At(0);
  for (std::size_t i = 0; i < graph.size(); ++i) {
    float value = 0.25f;
    // The first step is 0, so that the first entry shows the position at which the voice starts.
    // The later ones advance by the stride.
    processor.Process(0, 60, 127, i == 0 ? 0.0 : 1.0, value);
    EXPECT_EQ(graph[i], value) << i;
  }
}

TEST_F(PlayerSampleModulationStateTest, FilterVersionsTypesAndTheFilterOutputFlag) {
  TSampleModulationSet& document = AddSet({});
  document.mFilterType = 0;
  Start();
  TPlayerSampleModulationState state;
  Attach(state, Set(0));
  // The constant 3 adds up over the block, and the output flag is set.
  std::vector<float> dc(64, 3.0f);
  state.FilterMono(dc.data(), 64);
  EXPECT_TRUE(state.HasFilterOutput());
  std::vector<float> symmetric(64);
  for (int i = 0; i < 64; ++i) {
    // The samples alternate and sum to 0, and the flag goes off although each is 1000 in size. It
    // is therefore no test of the block's peak.
    symmetric[static_cast<std::size_t>(i)] = i % 2 == 0 ? 1000.0f : -1000.0f;
  }
  state.FilterMono(symmetric.data(), 64);
  EXPECT_FALSE(state.HasFilterOutput());

  // A playing set switched to version 1 restarts the filter: its output equals a fresh bank's.
  document.mFilterType = 3;
  PumpUntilIdle();
  std::vector<float> noise(128);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    // Repeatable test noise between -1000 and 999: index 1 gives 7919 % 2000 - 1000 = 919.
    noise[i] = static_cast<float>((i * 7919) % 2000) - 1000.0f;
  }
  std::vector<float> warm = noise;
  // Gives the version 3 filter a history before the switch, so that a restart differs from going
  // on.
  state.FilterMono(warm.data(), 128);
  EXPECT_EQ(state.FilterBank().Version(), 3);
  document.mFilterBankVersion = 1;
  PumpUntilIdle();
  // Only the target is moved. The current value can equal it after the block only if the ramp was
  // snapped.
  state.DriveRamp().mTarget = 50.0f;
  std::vector<float> restarted = noise;
  state.FilterMono(restarted.data(), 128);
  EXPECT_EQ(state.FilterBank().Version(), 1);
  // Version 1 has no drive: the ramp is snapped each block.
  EXPECT_EQ(state.DriveRamp().mCurrent, 50.0f);
  TVoiceFilterBank fresh;
  // The version is selected before the type, so that the type goes to the version 1 filter that is
  // about to run.
  fresh.SelectVersion(1);
  fresh.SetType(3, 44100);
  TRampable<float> cutoff = state.CutoffRamp();
  TRampable<float> resonance = state.ResonanceRamp();
  TRampable<float> drive;
  std::vector<float> expected = noise;
  // The state's ramps stood there before the block; both runs are settled.
  fresh.ProcessMono({}, {}, {cutoff, resonance, drive}, expected.data(), 128);
  EXPECT_EQ(std::memcmp(restarted.data(), expected.data(), 128 * sizeof(float)), 0);
  // A mono block leaves the right filter where the left one stands.
  ASSERT_NE(state.FilterBank().Bank1(1), nullptr);
  EXPECT_EQ(state.FilterBank().Bank1(0)->mState, state.FilterBank().Bank1(1)->mState);
  document.mFilterBankVersion = 2;
  PumpUntilIdle();
  // Only the two channels' states matter here; the samples are whatever the last block left.
  state.FilterMono(restarted.data(), 128);
  ASSERT_NE(state.FilterBank().Bank2(1), nullptr);
  EXPECT_EQ(state.FilterBank().Bank2(0)->State(), state.FilterBank().Bank2(1)->State());
}

TEST_F(PlayerSampleModulationStateTest, TheCompatibilityFollowerShiftsTheFilterByTheVoicesLevel) {
  TSampleModulationSet& document =
      AddSet({NewModulationDocumentDevice<TSampleCompatibilityModulationDevice>(kCutoff),
              NewModulationDocumentDevice<TSampleCompatibilityModulationDevice>(kResonance)});
  document.mFilterType = 3;
  document.mFilterBankVersion = 1;
  Start();
  auto& cutoffDevice = Device<TPlayerSampleCompatibilityModulationDevice>(0, 1);
  auto& resonanceDevice = Device<TPlayerSampleCompatibilityModulationDevice>(0, 2);
  // Only the cutoff's follower is switched on at first, so the resonance stays fixed while the
  // shifts are measured.
  cutoffDevice.mAutoAmpIsActive = true;
  cutoffDevice.mAutoAmpAttack = 1.0f;
  cutoffDevice.mAutoAmpRelease = 1.0f;
  resonanceDevice.mAutoAmpAttack = 1.0f;
  resonanceDevice.mAutoAmpRelease = 1.0f;
  TPlayerSampleModulationState state;
  Attach(state, Set(0));
  ASSERT_TRUE(state.IsCompatible());
  auto& cutoffFollower = static_cast<TProcessors::TCompatibilityProcessor&>(*state.List(kCutoff).At(0));
  auto& resonanceFollower = static_cast<TProcessors::TCompatibilityProcessor&>(*state.List(kResonance).At(0));
  // A follower starts at this level on attach and not at 0.
  EXPECT_EQ(cutoffFollower.mFollowerLevel, 8888.0f);

  // Amount 0 shifts by +64 at any level; near 16384 with amount 64 by almost 0 (the level no
  // longer grows there); a negative amount shifts down.
  struct TShiftCase {
    float mAmount;
    float mLevel;
    float mSample;
    float mDisplay;
  } shifts[] = {{0.0f, 8888.0f, 8888.0f, 1.0f}, {64.0f, 16383.0f, 20000.0f, 0.0f}, {-32.0f, 8192.0f, 8192.0f, 0.25f}};
  for (const TShiftCase& shift : shifts) {
    SCOPED_TRACE(shift.mAmount);
    cutoffDevice.mAutoAmpAmount = shift.mAmount;
    cutoffFollower.mFollowerLevel = shift.mLevel;
    float sample = shift.mSample;
    state.FilterMono(&sample, 1);
    EXPECT_NEAR(cutoffDevice.mAutoAmpDisplay.Load(), shift.mDisplay, 0.01f);
  }

  // A shifted cutoff stays at 126: amount 0 on a cutoff of 126 filters as cutoff 126 does.
  cutoffDevice.mAutoAmpAmount = 0.0f;
  state.CutoffRamp().SetImmediately(126.0f);
  state.ResonanceRamp().SetImmediately(40.0f);
  // The copy must be taken before the followed block runs, so that both banks start from the same
  // history. The added 64 would take the cutoff to 190, and the equal outputs show that it is held
  // at 126.
  TVoiceFilterBank plain = state.FilterBank();
  std::vector<float> followed(32, 800.0f);
  std::vector<float> direct = followed;
  state.FilterMono(followed.data(), 32);
  TRampable<float> cutoff;
  TRampable<float> resonance;
  TRampable<float> drive;
  cutoff.SetImmediately(126.0f);
  resonance.SetImmediately(40.0f);
  plain.ProcessMono({}, {}, {cutoff, resonance, drive}, direct.data(), 32);
  EXPECT_EQ(std::memcmp(followed.data(), direct.data(), 32 * sizeof(float)), 0);

  // On silence the levels fall until they reach their floors, and no further.
  resonanceDevice.mAutoAmpIsActive = true;
  // 20000 silent samples are enough for both levels to fall to their floors, 100 for the cutoff
  // and 10 for the resonance.
  std::vector<float> silence(20000, 0.0f);
  state.FilterMono(silence.data(), 20000);
  EXPECT_LE(cutoffFollower.mFollowerLevel, 100.0f);
  // The fall stops once a level has reached its floor, so the last step may land slightly below
  // it. The two bounds allow for that step but not for a further fall.
  EXPECT_GT(cutoffFollower.mFollowerLevel, 99.0f);
  EXPECT_LE(resonanceFollower.mFollowerLevel, 10.0f);
  EXPECT_GT(resonanceFollower.mFollowerLevel, 9.9f);
}

TEST_F(PlayerSampleModulationStateTest, TheAudioPathAllocatesNothing) {
  TSampleModulationSet& document = AddSet({NewModulationDocumentDevice<TSampleAhdsrModulationDevice>(kVolume),
                                           NewModulationDocumentDevice<TSampleLfoModulationDevice>(kCutoff),
                                           NewModulationDocumentDevice<TSampleCompatibilityModulationDevice>(kResonance)});
  document.mFilterType = 2;
  Start();
  Device<TPlayerSampleCompatibilityModulationDevice>(0, 3).mAutoAmpIsActive = true;
  TPlayerSampleModulationState previous;
  TPlayerSampleModulationState state;
  // The buffers, like the two states, are created before the measured run, so their memory is not
  // counted.
  std::vector<float> left(256, 100.0f);
  std::vector<float> right(256, -50.0f);
  std::vector<float> graph(64, 0.5f);
  float sum = 0.0f;
  // The filter bank builds its model outside the measured run.
  Attach(previous, Set(0));
  previous.FilterMono(left.data(), 256);
  const int64_t allocations = AudioRoleAllocations([&] {
    // Attaches directly and not through the helper, whose role scope is not needed inside the
    // measured run. The second call glides from the previous voice without a detach in between.
    state.Attach(&Set(0), 60, 100, false, true, nullptr);
    state.Attach(&Set(0), 62, 100, false, false, &previous);
    for (int tick = 0; tick < 16; ++tick) {
      float v = 1.0f, n = 0.0f, h = 0.0f;
      state.ProcessTick(tick < 8 ? 0 : 3, 62, 100, 1.0, v, n, h);
      sum += v + n + h;
    }
    // The fractional stride takes the graph through its filling of several entries per step.
    state.ProcessGraph(0, 62, 100, 2.5, graph.data(), 0, 64, kVolume);
    state.FilterMono(left.data(), 256);
    state.FilterStereo(left.data(), right.data(), 256);
    state.Detach();
  });
  EXPECT_EQ(allocations, 0);
  // Uses the sum of the ticks and checks that no NaN or infinity came out of them.
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
