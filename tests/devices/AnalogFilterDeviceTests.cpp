// "Analog Filter" and the oversampled filter frame under it: the new document, the latency and
// bypass delay of each factor, the chunked designs (through a spy model), the DC check, the
// ramp speeds, model switches, the response fill and its runs through chains.

#include "devices/filters/AnalogFilterDspDevice.h"
#include "document/Observer.h"
#include "dsp/CurveLookups.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/devices/filters/FilterResponseRate.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A model that records what the frame asks of it: the chunk lengths and the cutoff each chunk
// was configured with; it writes a constant level (when set) over what it renders.
class TSpyOversampledDspDevice : public TOversampledFilterDspDevice {
public:
  explicit TSpyOversampledDspDevice(TFilterDevice* document) : TOversampledFilterDspDevice(document, 40.0, 18000.0) {}

  using TOversampledFilterDspDevice::SetCutoffTarget;
  using TOversampledFilterDspDevice::SetInertia;
  using TOversampledFilterDspDevice::SetOversamplingFactor;

  // One entry per Render and one per Configure, in call order. The frame test empties mChunks and
  // mConfigures between its runs but lets mCutoffs grow, so only the first three cutoffs line up
  // with the chunks it checks.
  std::vector<int> mChunks;
  std::vector<double> mCutoffs;
  int mConfigures = 0;
  // While this is false, Render leaves the buffers as they came, and the spy passes its input
  // through.
  bool mWriteLevel = false;
  float mLevel = 0.0f;

protected:
  void ClearModels() override {}
  void Configure(double cutoffHz, float, float, double) override {
    ++mConfigures;
    mCutoffs.push_back(cutoffHz);
  }
  // The count is in oversampled frames: at 2x, a block of 100 frames arrives here as 200.
  void Render(float* left, float* right, int frames) override {
    mChunks.push_back(frames);
    if (mWriteLevel) {
      std::fill(left, left + frames, mLevel);
      std::fill(right, right + frames, mLevel);
    }
  }
  void UpdateRampSpeeds() override { SetRampSpeeds(4.0f * InertiaSpeed() / Factor(), 0.001f); }
};

// The fixture pairs a filter document with the audio device made from it. An edit of the document
// reaches the device when the messages are pumped, so the tests call PumpUntilIdle between an edit
// and the check of its effect.
class AnalogFilterDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }

  static TPtr<TAnalogFilterDevice> NewAnalogFilter() { return CreateAs<TAnalogFilterDevice>("AnalogFilterDevice"); }

  static TPtr<TAnalogFilterDspDevice> NewAnalogDsp(TAnalogFilterDevice& document) {
    TPtr<TAnalogFilterDspDevice> dsp = CreateDspAs<TAnalogFilterDspDevice>(document);
    // The block size is changed under the Audio role, as the processing calls are. 4096 frames
    // leave room for the longest block passed to Process here, 2048.
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->ChangeMaxBlockSize(4096);
    return dsp;
  }

  // The samples depend only on channel and index, counted from 0 in each call, so two calls of the
  // same length give equal blocks and the outputs of two devices can be compared exactly.
  static TKitStereo AnalogSignal(int frames) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(2, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(2, 1, i);
    }
    return block;
  }

  // Pumping is part of the step: it delivers the change, after which latency, ramps and factor of
  // the device can be checked.
  static void SetFactor(TAnalogFilterDevice& document, TOversampler::TFactor factor) {
    document.mOversamplingFactor.SetEnumValue(factor);
    PumpUntilIdle();
  }
};

// Counts the latency notifications of a device. Codes other than kDidChange add 0, and the
// observer is bound to the Audio role, as the device's processing is.
class TAnalogLatencyCounter : public TObserver {
public:
  TAnalogLatencyCounter() : TObserver(kThreadRoleAudio) {}
  void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

TEST_F(AnalogFilterDeviceTest, NewDeviceIsTheK35LowPassAtTwiceTheRate) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->DeviceName(), TString("Analog Filter"));
  EXPECT_EQ(filter->DisplayName(), TString("Analog Filter"));
  EXPECT_EQ(filter->mModel.EnumValue(), TAnalogFilterDevice::kK35TwoPole);
  EXPECT_EQ(filter->mOversamplingFactor.EnumValue(), TOversampler::TFactor::k2x);
  EXPECT_TRUE(filter->mShowResponseView.Value());
  EXPECT_EQ(filter->mResponseViewMaxGain.Value(), 18.0f);
  TFilterDeviceParameter* parameters[] = {&filter->Type(), &filter->Cutoff(), &filter->Resonance(), &filter->Inertia(),
                                          &filter->Drive()};
  const float values[] = {0.0f, 1.0f, 0.125f, 0.0078125f, 0.0f};
  // The five parameters sit at indices 1 to 5 in this order. AnalogFilterSweepSetup addresses them
  // by these numbers, so a changed order would make it edit the wrong ones.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(filter->ParameterAt(i + 1), parameters[i]);
    EXPECT_EQ(parameters[i]->AudioValue().Value(), values[i]);
  }
  EXPECT_EQ(filter->Type().AudioValueString(), TString("LowPass"));
  EXPECT_EQ(filter->Cutoff().AudioValueString(), TString("18.00 kHz"));

  const TPtr<TAnalogFilterDspDevice> dsp = NewAnalogDsp(*filter);
  EXPECT_EQ(dsp->LatencyInSamples(), 15);
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  EXPECT_EQ(dsp->FactorIndex(), 1);
  // The ramps start at cutoff 1, resonance and drive 0 and glide to the document's values.
  EXPECT_EQ(dsp->CutoffRamp().mCurrent, 1.0f);
  EXPECT_EQ(dsp->RampA().mTarget, 0.125f);
  EXPECT_EQ(dsp->RampA().mCurrent, 0.0f);
  filter->Cutoff().mValue = 0.5f;
  PumpUntilIdle();
  // The bound of 200 blocks, 51200 frames, turns a ramp that never comes to rest into a failed
  // assertion instead of an endless loop.
  for (int i = 0; i < 200 && dsp->IsRamping(); ++i) {
    TKitStereo block = AnalogSignal(256);
    Process(*dsp, block);
  }
  ASSERT_FALSE(dsp->IsRamping());
  EXPECT_NEAR(dsp->CutoffHz(0.5f), 1672.7, 0.1);
  // The exact comparison needs the ramp at rest: while it glides, the model is configured with a
  // cutoff between the old value and the target.
  EXPECT_EQ(dsp->K35().mInputs.mInputs[1], AnalogFilterCutoffHz(0.5f));
  EXPECT_EQ(dsp->K35().SampleRate(), 2.0 * dsp->SampleRate());
  // The two levels are reciprocal, so together they leave the scale of the signal as it was.
  EXPECT_EQ(dsp->K35().mOutputLevel, 32767.0);
  EXPECT_EQ(dsp->K35().mInputLevel, 1.0 / 32767.0);
}

TEST_F(AnalogFilterDeviceTest, FactorsSetTheLatencyAndTheBypassDelay) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  const TPtr<TAnalogFilterDspDevice> dsp = NewAnalogDsp(*filter);
  TAnalogLatencyCounter counter;
  dsp->LatencyChangedObservable().AddNotifier(&counter, &TAnalogLatencyCounter::OnBang);
  struct TFactorCase {
    TOversampler::TFactor mFactor;
    int mLatency;
  };
  // The device starts at 2x and each row differs from the one before, so each row must notify
  // exactly once. The step from 4x to 8x notifies too, although the latency stays at 15.
  const TFactorCase cases[] = {{TOversampler::TFactor::kOff, 0},
                               {TOversampler::TFactor::k4x, 15},
                               {TOversampler::TFactor::k8x, 15},
                               {TOversampler::TFactor::kOff, 0},
                               {TOversampler::TFactor::k2x, 15}};
  int fired = 0;
  for (const TFactorCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mFactor));
    SetFactor(*filter, c.mFactor);
    EXPECT_EQ(counter.mCount, ++fired);
    EXPECT_EQ(dsp->LatencyInSamples(), c.mLatency);
    EXPECT_EQ(dsp->RunsWhileBypassed(), c.mLatency > 0);
    // The impulse at frame 3 must come out at 3 + 15 = 18 when oversampled and stay at 3 when not.
    // The channels carry different values and signs, so that swapped channels or one channel
    // written to both would show.
    TKitStereo block(64, 0.0f, 0.0f);
    block.mLeft[3] = 1000.0f;
    block.mRight[3] = -500.0f;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // The bypassed signal is delayed by the reported latency. Without that, switching the bypass
      // would shift the sound in time against tracks compensated for 15 frames.
      dsp->ProcessBypassed(block.mLeft.data(), block.mRight.data(), 64);
    }
    for (int i = 0; i < 64; ++i) {
      const bool at = i == 3 + c.mLatency;
      EXPECT_EQ(block.mLeft[static_cast<std::size_t>(i)], at ? 1000.0f : 0.0f) << i;
      EXPECT_EQ(block.mRight[static_cast<std::size_t>(i)], at ? -500.0f : 0.0f) << i;
    }
    if (c.mLatency > 0) {
      EXPECT_EQ(ImpulseDelay(*dsp, true), 15);
    }
  }
  // At 1x the signal runs in place through the model: nothing is delayed.
  SetFactor(*filter, TOversampler::TFactor::kOff);
  EXPECT_LE(ImpulseDelay(*dsp, false), 2);
  // The counter is declared after the device and is destroyed first, so it leaves the observable
  // while both still exist.
  dsp->LatencyChangedObservable().RemoveNotifier(&counter, &TAnalogLatencyCounter::OnBang);
}

// Track 0 holds the filter and track 1 has no device added to it. Track 1 must therefore be held
// back by the filter's latency: 15 frames while it oversamples, 0 at 1x, where neither path is
// late.
TEST_F(AnalogFilterDeviceTest, TheChainsDelayCompensationFollowsAFactorChange) {
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  const TPtr<TDspDevice> device = CreateDsp(*filter);
  std::vector<TPtr<TPlayerDspDeviceChain>> chains;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int track = 0; track < 2; ++track) {
      TPlayerTrack& player = *engine.PlayerSong().Track(track);
      const TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(
          &engine.PlayerSong(), &player, nullptr, nullptr, &player.Document().FilterDevices()));
      chain->Build();
      player.SetDeviceChain(chain.Get());
      chains.push_back(chain);
    }
    // As a top-level track chain takes a new device in.
    chains[0]->InsertDevice(device.Get(), chains[0]->DeviceCount());
    // The test later expects a factor change to raise mNeedsLatencyUpdate. The chain is put
    // together by hand here, so attaching the device's notifiers is a step of its own.
    engine.PlayerSong().AttachDeviceNotifiers(device.Get());
  }
  // Latencies are brought up to date before the delays that are derived from them. The flag is
  // cleared by hand, so that finding it set after the next SetFactor proves that this change
  // raised it.
  const auto compensation = [&engine] {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.Pdc().UpdateLatencies();
    engine.Pdc().UpdateDelays();
    engine.Pdc().mNeedsLatencyUpdate = false;
    return engine.PlayerSong().Track(1)->mInputCompensation;
  };
  EXPECT_EQ(compensation(), 15);
  EXPECT_EQ(engine.Pdc().PathLatency(0), 15);
  SetFactor(*filter, TOversampler::TFactor::kOff);
  EXPECT_TRUE(engine.Pdc().mNeedsLatencyUpdate);
  EXPECT_EQ(compensation(), 0);
  SetFactor(*filter, TOversampler::TFactor::k8x);
  EXPECT_TRUE(engine.Pdc().mNeedsLatencyUpdate);
  EXPECT_EQ(compensation(), 15);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Undoes the set-up in reverse order: the notifiers go while the device is still in the chain.
  // It was inserted at the end, so its index is the device count less one.
  engine.PlayerSong().DetachDeviceNotifiers(device.Get());
  chains[0]->RemoveDevice(chains[0]->DeviceCount() - 1);
}

// Uses the spy to see how the frame cuts a block: short chunks with a design each while a ramp
// moves, a single chunk and design once it rests.
TEST_F(AnalogFilterDeviceTest, TheFrameDesignsPerEightOversampledFramesWhileMoving) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  TPtr<TSpyOversampledDspDevice> spy;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    spy = new TSpyOversampledDspDevice(filter.Get());
    spy->ChangeMaxBlockSize(256);
    spy->SetOversamplingFactor(1);
    spy->SetInertia(0.0078125f);
    spy->SetCutoffTarget(0.3f);
  }
  ASSERT_TRUE(spy->IsRamping());
  // Read before Process moves the ramp: the first chunk is designed with the ramp's next value,
  // not with its current one.
  const float first = spy->CutoffRamp().NextValue();
  TKitStereo block = AnalogSignal(10);
  Process(*spy, block);
  // 10 frames at 2x make 20 oversampled frames, cut into 8 + 8 and a remainder of 4.
  EXPECT_EQ(spy->mChunks, (std::vector<int>{8, 8, 4}));
  ASSERT_EQ(spy->mCutoffs.size(), 3u);
  EXPECT_EQ(spy->mCutoffs[0], spy->CutoffHz(first));
  // The cutoff glides down from 1 towards 0.3, so each chunk must be designed lower than the one
  // before; equal values would mean that a design was reused.
  EXPECT_LT(spy->mCutoffs[1], spy->mCutoffs[0]);
  EXPECT_LT(spy->mCutoffs[2], spy->mCutoffs[1]);
  // Settled: one design for the whole (oversampled) block.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // A target equal to the current value leaves the ramp no distance to cover, which settles it
    // at once without processing more blocks.
    spy->SetCutoffTarget(spy->CutoffRamp().mCurrent);
  }
  ASSERT_FALSE(spy->IsRamping());
  spy->mChunks.clear();
  spy->mConfigures = 0;
  block = AnalogSignal(100);
  Process(*spy, block);
  EXPECT_EQ(spy->mChunks, std::vector<int>{200});
  EXPECT_EQ(spy->mConfigures, 1);

  // The DC check: a mean above 2.5 (or below -2.5) on either channel holds the device awake.
  struct TOffsetCase {
    float mLevel;
    bool mHeld;
  };
  spy->mWriteLevel = true;
  // The limits are exclusive: 2.5 and -2.5 do not hold the device. Each row that holds is followed
  // by one that does not, so a state left over from the previous block would be noticed.
  for (const TOffsetCase& c : {TOffsetCase{3.0f, true}, TOffsetCase{2.5f, false}, TOffsetCase{-2.6f, true},
                               TOffsetCase{-2.5f, false}, TOffsetCase{0.0f, false}}) {
    SCOPED_TRACE(c.mLevel);
    spy->mLevel = c.mLevel;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // Index 0 is 1x, where the signal runs in place through the model, so the level that the spy
      // writes reaches the check without passing a resampling filter.
      spy->SetOversamplingFactor(0);
    }
    block = AnalogSignal(64);
    Process(*spy, block);
    EXPECT_EQ(spy->HeldAwakeByOffset(), c.mHeld);
  }
}

TEST_F(AnalogFilterDeviceTest, RampSpeedsFollowInertiaAndTheFactor) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  const TPtr<TAnalogFilterDspDevice> dsp = NewAnalogDsp(*filter);
  // The default: s = 2^-7, at 2x.
  EXPECT_EQ(dsp->InertiaSpeed(), 0.0078125f);
  // The cutoff coefficient is 4 * s / factor: 4 * 0.0078125 / 2 = 0.015625. Powers of two keep
  // this exact in float, which allows the comparison for equality.
  EXPECT_EQ(dsp->CutoffRamp().mCoefficient, 4.0f * 0.0078125f / 2.0f);
  // At this inertia the linear ramps are based on 2^-11, not on s = 2^-7. At the slowest speed
  // below, their step at 2x is the speed itself.
  EXPECT_EQ(dsp->RampA().mStepSize, 2.0f * 0.00048828125f / 2.0f);
  filter->Inertia().mValue = 0.00006103515625f;
  PumpUntilIdle();
  // This is 2^-14 + 2^-35. The small term is four float steps at this size, so the comparisons
  // below do tell the sum from the plain 2^-14.
  const float slowest = 0.00006103515625f + 2.9103830456733704e-11f;
  EXPECT_EQ(dsp->InertiaSpeed(), slowest);
  EXPECT_EQ(dsp->CutoffRamp().mCoefficient, 2.0f * slowest);
  EXPECT_EQ(dsp->RampB().mStepSize, slowest);
  SetFactor(*filter, TOversampler::TFactor::k8x);
  // At 8x the rule 4 * s / factor gives s / 2, a quarter of the coefficient at 2x.
  EXPECT_EQ(dsp->CutoffRamp().mCoefficient, 2.0f * slowest / 4.0f);
  // Idle steps run once per frame until the ramps rest.
  filter->Inertia().mValue = 0.0078125f;
  filter->Resonance().mValue = 0.5f;
  PumpUntilIdle();
  const int32_t steps = dsp->RampA().mRemainingSteps;
  // More than ten steps must be left, or the ramp would rest within the idle block and the
  // subtraction below would not hold.
  ASSERT_GT(steps, 10);
  TKitStereo block(10, 0.0f, 0.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->AdvanceIdle(block.mLeft.data(), block.mRight.data(), 10);
  }
  // The factor is still 8x, yet 10 idle frames take 10 steps and not 80: idle steps count plain
  // frames, not oversampled ones.
  EXPECT_EQ(dsp->RampA().mRemainingSteps, steps - 10);
}

TEST_F(AnalogFilterDeviceTest, ModelSwitchesAndTypes) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  filter->Cutoff().mValue = 0.4f;
  SetFactor(*filter, TOversampler::TFactor::kOff);
  // "4P Diode" ignores the type: BandPass sounds exactly like LowPass.
  filter->mModel.SetEnumValue(TAnalogFilterDevice::kDiodeFourPole);
  PumpUntilIdle();
  std::vector<float> outputs[2];
  for (const float type : {0.0f, 1.0f}) {
    filter->Type().mValue = type;
    PumpUntilIdle();
    // Each type gets a device of its own, so that both renderings start from the same state and
    // differ only if the type has an effect.
    const TPtr<TAnalogFilterDspDevice> dsp = NewAnalogDsp(*filter);
    TKitStereo block = AnalogSignal(2048);
    Process(*dsp, block);
    outputs[static_cast<int>(type)] = block.mLeft;
  }
  EXPECT_EQ(outputs[0], outputs[1]);

  const TPtr<TAnalogFilterDspDevice> dsp = NewAnalogDsp(*filter);
  filter->mModel.SetEnumValue(TAnalogFilterDevice::kMoogTwoPole);
  PumpUntilIdle();
  TKitStereo block = AnalogSignal(512);
  Process(*dsp, block);
  // A copy, not a reference, since it has to keep the state of this moment for the comparisons
  // after the switches. The assertion that follows makes sure it is not all zero, where a match
  // would prove little.
  const TVAMoogLadderChannel held = dsp->Ladder().mState[0];
  ASSERT_NE(held.mZ[0], 0.0);
  filter->mModel.SetEnumValue(TAnalogFilterDevice::kMoogFourPole);
  PumpUntilIdle();
  // Both Moog models run on the same ladder, so a switch between them carries its state on
  // unchanged.
  EXPECT_EQ(std::memcmp(&dsp->Ladder().mState[0], &held, sizeof held), 0);
  filter->mModel.SetEnumValue(TAnalogFilterDevice::kK35TwoPole);
  PumpUntilIdle();
  EXPECT_EQ(dsp->K35().mState[0].mZ1, 0.0);
  // Switching away from the ladder leaves its state as it was.
  EXPECT_EQ(std::memcmp(&dsp->Ladder().mState[0], &held, sizeof held), 0);
  block = AnalogSignal(512);
  Process(*dsp, block);
  filter->mModel.SetEnumValue(TAnalogFilterDevice::kMoogFourPole);
  PumpUntilIdle();
  // The ladder is cleared when it is switched to from another filter, so it does not resume with a
  // stale state. The K35 filter just left keeps its own until the explicit Reset.
  EXPECT_EQ(dsp->Ladder().mState[0].mZ[0], 0.0);
  EXPECT_NE(dsp->K35().mState[0].mZ1, 0.0);
  dsp->Reset();
  EXPECT_EQ(dsp->K35().mState[0].mZ1, 0.0);

  // Reset to defaults: the factor returns to 2x, the model stays.
  filter->mModel.SetEnumValue(TAnalogFilterDevice::kDiodeFourPole);
  filter->mOversamplingFactor.SetEnumValue(TOversampler::TFactor::k8x);
  filter->mResponseViewMaxGain = 6.0f;
  // The view's gain range goes back from 6 to 18 as well, whereas the cutoff, a parameter, keeps
  // its 0.4.
  filter->ResetPropertiesToDefaults();
  EXPECT_EQ(filter->mOversamplingFactor.EnumValue(), TOversampler::TFactor::k2x);
  EXPECT_EQ(filter->mModel.EnumValue(), TAnalogFilterDevice::kDiodeFourPole);
  EXPECT_EQ(filter->mResponseViewMaxGain.Value(), 18.0f);
  EXPECT_EQ(filter->Cutoff().AudioValue().Value(), 0.4f);
}

// Compares the drawn response with that of a fresh filter set up by hand. The document's drive of
// 0.7 must not show, so the expected filters get 0, and its resonance of 1 appears as 0.99.
TEST_F(AnalogFilterDeviceTest, TheResponseIsAModelOfItsOwnWithoutDrive) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  filter->Resonance().mValue = 1.0f;
  filter->Drive().mValue = 0.7f;
  filter->Cutoff().mValue = 0.6f;
  filter->Type().mValue = 2.0f;
  PumpUntilIdle();
  // The response is computed at twice the response rate, whatever model is selected in the loop.
  const double rate = 2.0 * FilterResponseSampleRate();
  struct TResponseCase {
    TAnalogFilterDevice::TModel mModel;
  };
  for (const auto model : {TAnalogFilterDevice::kK35TwoPole, TAnalogFilterDevice::kMoogTwoPole,
                           TAnalogFilterDevice::kMoogFourPole, TAnalogFilterDevice::kDiodeFourPole}) {
    SCOPED_TRACE(model);
    filter->mModel.SetEnumValue(model);
    std::vector<float> drawn(64), expected(64);
    // Nothing is pumped after the model is set and no audio device exists here: the response comes
    // from the document's values alone.
    filter->FillResponse(drawn);
    const double hz = AnalogFilterCutoffHz(0.6f);
    if (model == TAnalogFilterDevice::kK35TwoPole) {
      TVAKorg35Filter k35;
      k35.SetLevels(32767.0, 1.0 / 32767.0);
      k35.SetParameters(2, hz, rate, 0.99, 0.0);
      k35.ComputeResponse(expected);
    } else if (model == TAnalogFilterDevice::kDiodeFourPole) {
      TVARolandDiodeFilter diode;
      diode.SetLevels(32767.0, 1.0 / 32767.0);
      // The diode filter takes no type, in keeping with its model ignoring that parameter.
      diode.SetParameters(hz, rate, 0.99, 0.0);
      diode.ComputeResponse(expected);
    } else {
      TVAMoogLadderFilter ladder;
      ladder.SetLevels(32767.0, 1.0 / 32767.0);
      ladder.SetParameters(model == TAnalogFilterDevice::kMoogFourPole ? 1 : 5, hz, rate, 0.99, 0.0);
      ladder.ComputeResponse(expected);
    }
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(AnalogFilterDeviceTest, SavedMembersRoundTrip) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  filter->mModel.SetEnumValue(TAnalogFilterDevice::kMoogFourPole);
  filter->mOversamplingFactor.SetEnumValue(TOversampler::TFactor::k8x);
  filter->Drive().mValue = 0.25f;
  PumpUntilIdle();
  const std::string path = WrittenXml(*filter, "analog-filter.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "AnalogFilterDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/Model)"), "4P Moog");
  EXPECT_EQ(XmlValue(path, "string(/*/OversamplingFactor)"), "8x");
  EXPECT_EQ(XmlValue(path, "string(/*/ShowResponseView)"), "true");
  // These members are only checked to be present exactly once; the comparison of the whole saved
  // text at the end covers their values.
  for (const char* member : {"Type", "Cutoff", "Resonance", "Inertia", "Drive", "ResponseViewMaxGain"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + member + ")"), "1") << member;
  }
  const TPtr<TFilterDevice> copy = RoundTrip(*filter);
  ASSERT_TRUE(copy);
  // Comparing the two saved texts covers each member that is written, including ones added later,
  // without naming them here.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*filter));
}

TEST_F(AnalogFilterDeviceTest, ProcessingAllocatesNothingAtAnyFactorOrAcrossAChange) {
  const TPtr<TAnalogFilterDevice> filter = NewAnalogFilter();
  const TPtr<TAnalogFilterDspDevice> dsp = NewAnalogDsp(*filter);
  const TOversampler::TFactor factors[] = {TOversampler::TFactor::kOff, TOversampler::TFactor::k2x,
                                           TOversampler::TFactor::k4x, TOversampler::TFactor::k8x};
  for (const TOversampler::TFactor factor : factors) {
    SCOPED_TRACE(static_cast<int>(factor));
    SetFactor(*filter, factor);
    // Each pass throws both parameters to the other side of 0.5, so every factor is measured with
    // moving ramps. The cutoff, for example, goes from its default 1 to 0.2, then 0.9, then 0.2
    // again.
    filter->Cutoff().mValue = filter->Cutoff().mValue.Value() > 0.5f ? 0.2f : 0.9f;
    filter->Resonance().mValue = filter->Resonance().mValue.Value() > 0.5f ? 0.1f : 0.8f;
    PumpUntilIdle();
    // A resting device would design its filter once per block, and the count would miss the
    // chunked path.
    ASSERT_TRUE(dsp->IsRamping());
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  }
  // The switch itself, delivered on the Audio role.
  for (const TOversampler::TFactor factor : {TOversampler::TFactor::kOff, TOversampler::TFactor::k8x,
                                             TOversampler::TFactor::k2x, TOversampler::TFactor::kOff}) {
    filter->mOversamplingFactor.SetEnumValue(factor);
    // The value is set before the counted part, so that allocations made by the document's edit do
    // not count, only those made while the change is delivered.
    EXPECT_EQ(AudioRoleAllocations([&] { PumpUntilIdle(); }), 0);
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  }
}

// A cutoff swept over the kit's noise with resonance, drive and a type change, per model.
TKitChainSetup AnalogFilterSweepSetup(TAnalogFilterDevice::TModel model, TOversampler::TFactor factor) {
  TKitChainSetup setup;
  setup.mTypeName = "AnalogFilterDevice";
  setup.mSignal = kKitNoise;
  // Parameter indices: 1 Type, 2 Cutoff, 3 Resonance, 4 Inertia, 5 Drive.
  setup.mConfigure = [model, factor](TFilterDevice& device) {
    auto& analog = static_cast<TAnalogFilterDevice&>(device);
    analog.mModel.SetEnumValue(model);
    analog.mOversamplingFactor.SetEnumValue(factor);
    device.ParameterAt(2)->mValue = 0.5f;
    device.ParameterAt(3)->mValue = 0.6f;
  };
  // Index and value are captured by copy because the edits are stored in the returned setup and
  // run after this function has ended.
  const auto set = [](int index, float value) {
    return [index, value](TFilterDevice& device) { device.ParameterAt(index)->mValue = value; };
  };
  // The edits move cutoff, drive, type and resonance, and leave inertia at its default, so that
  // its ramp speed applies to the whole sweep.
  setup.mEdits = {{1, set(2, 0.2f)}, {2, set(5, 0.5f)}, {4, set(1, 2.0f)},
                 {7, set(2, 0.8f)}, {8, set(1, 1.0f)}, {10, set(3, 0.95f)}};
  return setup;
}

TEST_F(AnalogFilterDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  const std::pair<TAnalogFilterDevice::TModel, const char*> models[] = {
      {TAnalogFilterDevice::kK35TwoPole, "K35"},
      {TAnalogFilterDevice::kMoogTwoPole, "Moog2"},
      {TAnalogFilterDevice::kMoogFourPole, "Moog4"},
      {TAnalogFilterDevice::kDiodeFourPole, "Diode"},
  };
  for (const auto& [model, name] : models) {
    // Only the two ends are rendered, without oversampling and at the highest factor, which gives
    // eight runs for the four models.
    for (const auto& [factor, factorName] :
         {std::pair{TOversampler::TFactor::kOff, "1x"}, std::pair{TOversampler::TFactor::k8x, "8x"}}) {
      // The labels form the name of the reference, such as "AnalogFilter-K35-1x", so changing a
      // label also changes which reference a run is compared with.
      const std::string golden = std::string("AnalogFilter-") + name + "-" + factorName;
      SCOPED_TRACE(golden);
      const std::vector<float> rendered = ExpectChainRunsAlike(AnalogFilterSweepSetup(model, factor), golden);
      // An empty result ends the whole test here, leaving the remaining models and factors
      // unrendered.
      ASSERT_FALSE(rendered.empty());
    }
  }
}

}  // namespace
