/*
 * Runs the track, send and master mixers on small blocks whose results can be worked out by hand.
 * Parameters are changed through the document, and the mixer's gains, ramps and output samples
 * show how the change arrived. Track audio goes from the routed and sent inputs through the drain
 * into the pre stage, then to post volume and panning, and the master ends with its output stage.
 * The last test takes most of these steps in that order under an allocation count.
 */
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// The block size given to each mixer, and so the most frames a test may process in one call.
constexpr int kMixerTestFrames = 64;

// Mixers are made and notified on the Audio role, with the engine in place (its song gives
// the headroom).
class PlayerTrackMixerDspDeviceTest : public PlayerEngineTest {
protected:
  // The block size is set before the mixer is handed out, so a test can process or mix into it
  // straight away. The audio role ends with this call, and the tests take it again for their own
  // work.
  template <class TDevice, class TDocument>
  TPtr<TDevice> MakeMixer(TDocument* document) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPtr<TDevice> device(new TDevice(document));
    device->ChangeMaxBlockSize(kMixerTestFrames);
    return device;
  }
  // The song's headroom gain, -6 dB unless changed.
  static float SongHeadroom() {
    return TPlayerEngine::Instance()->PlayerSong().GlobalSongData().mGlobalTrackHeadroom.Value();
  }
};

TEST_F(PlayerTrackMixerDspDeviceTest, ThePreStageAppliesVolumePanningHeadroomAndWidth) {
  MakeEngine();
  const float kMixerTestHeadroom = SongHeadroom();
  // -6 dB is a factor of about 0.501.
  EXPECT_NEAR(kMixerTestHeadroom, std::pow(10.0, -6.0 / 20.0), 1e-6);
  struct TPreStageCase {
    const char* mName;
    bool mMaster;
    std::function<void(TTrackMixerDevice&)> mSet;
    float mInput;
    float mLeft;
    float mRight;
  };
  // Track cases expect the headroom factor in the result, and master cases do not. Panning 0 gives
  // the left channel 1.4142135, the square root of 2, and the right nothing, while the centre
  // leaves both at 1. The setters turn smoothing off before they change a value, as the new value
  // would otherwise be reached by a ramp.
  const TPreStageCase cases[] = {
      {"a default sequencer track scales by the headroom", false, [](TTrackMixerDevice&) {}, 1.0f,
       kMixerTestHeadroom, kMixerTestHeadroom},
      {"the master at volume 1 and centre is untouched", true, [](TTrackMixerDevice&) {}, 0.3f, 0.3f, 0.3f},
      {"panning 0 without headroom", true,
       [](TTrackMixerDevice& mixer) {
         mixer.mSmoothParameterChanges = false;
         mixer.Panning().AudioValue().SetValue(0.0f);
       },
       1.0f, 1.4142135f, 0.0f},
      {"volume 0.5 without smoothing acts at once", false,
       [](TTrackMixerDevice& mixer) {
         mixer.mSmoothParameterChanges = false;
         mixer.Volume().AudioValue().SetValue(0.5f);
       },
       1.0f, 0.5f * kMixerTestHeadroom, 0.5f * kMixerTestHeadroom},
  };
  for (const TPreStageCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TPtr<TTrackMixerDevice> document(c.mMaster ? new TMasterTrackMixerDevice() : new TTrackMixerDevice());
    TPtr<TPlayerTrackMixerDspDevice> mixer =
        c.mMaster ? TPtr<TPlayerTrackMixerDspDevice>(MakeMixer<TPlayerMasterTrackMixerDspDevice>(
                        static_cast<TMasterTrackMixerDevice*>(document.Get())))
                  : MakeMixer<TPlayerTrackMixerDspDevice>(document.Get());
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The setter runs after the mixer was made, so the values reach it as changes of the document
    // and not as starting values.
    c.mSet(*document);
    TDspDeviceTestBlock block(kMixerTestFrames, c.mInput);
    mixer->Process(block.mLeft.data(), block.mRight.data(), kMixerTestFrames);
    // Checking the first frame as well as the last proves that no ramp is under way.
    EXPECT_EQ(block.mLeft.front(), c.mLeft);
    EXPECT_EQ(block.mLeft.back(), c.mLeft);
    EXPECT_EQ(block.mRight.back(), c.mRight);
  }
}

TEST_F(PlayerTrackMixerDspDeviceTest, SwitchingSmoothingOffSnapsAllFourRamps) {
  MakeEngine();
  const float kMixerTestHeadroom = SongHeadroom();
  TPtr<TTrackMixerDevice> document(new TTrackMixerDevice());
  TPtr<TPlayerTrackMixerDspDevice> mixer = MakeMixer<TPlayerTrackMixerDspDevice>(document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Volume and post volume, panning and post panning all get new values, so four ramps are under
  // way when smoothing is switched off.
  document->Volume().AudioValue().SetValue(0.5f);
  document->PostVolume().AudioValue().SetValue(0.25f);
  document->Panning().AudioValue().SetValue(0.0f);
  document->PostPanning().AudioValue().SetValue(1.0f);
  EXPECT_TRUE(mixer->mVolume.IsRamping());
  EXPECT_TRUE(mixer->mPostPanning.mRightGain.IsRamping());
  // With smoothing the first frame has only begun to move.
  TDspDeviceTestBlock ramped(kMixerTestFrames);
  // The right channel is the one to watch: volume going to 0.5 and panning going to 0 both bring
  // it down. On the left, panning would raise the level while the volume lowers it.
  mixer->Process(ramped.mLeft.data(), ramped.mRight.data(), kMixerTestFrames);
  EXPECT_GT(ramped.mRight[0], 0.9f * kMixerTestHeadroom);
  EXPECT_LT(ramped.mRight.back(), ramped.mRight[0]);

  document->mSmoothParameterChanges = false;
  // Switching off is enough to put the gains on their targets, with no further block processed.
  // Panning 0 means a right gain of 0, and post panning 1 means a left gain of 0.
  EXPECT_EQ(mixer->mVolume.mCurrent, 0.5f);
  EXPECT_EQ(mixer->mPostVolume.mCurrent, 0.25f);
  EXPECT_EQ(mixer->mPanning.mRightGain.mCurrent, 0.0f);
  EXPECT_EQ(mixer->mPostPanning.mLeftGain.mCurrent, 0.0f);
  // With smoothing off, new values hold from the very first frame. Panning 0.5 is the centre with
  // gain 1, which leaves 0.125 times the headroom.
  document->Volume().AudioValue().SetValue(0.125f);
  document->Panning().AudioValue().SetValue(0.5f);
  TDspDeviceTestBlock block(kMixerTestFrames);
  mixer->Process(block.mLeft.data(), block.mRight.data(), kMixerTestFrames);
  EXPECT_EQ(block.mLeft[0], 0.125f * kMixerTestHeadroom);
}

TEST_F(PlayerTrackMixerDspDeviceTest, FullWidthInvertsTheLeftChannelsHighsAndLeavesTheRight) {
  TPtr<TMasterTrackMixerDevice> document(new TMasterTrackMixerDevice());
  TPtr<TPlayerMasterTrackMixerDspDevice> mixer = MakeMixer<TPlayerMasterTrackMixerDspDevice>(document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock impulse(kMixerTestFrames, 0.0f);
  impulse.mLeft[0] = 1.0f;
  impulse.mRight[0] = 1.0f;
  TDspDeviceTestBlock untouched = impulse;
  // With the width at its starting value the block passes through unchanged, sample for sample.
  mixer->Process(untouched.mLeft.data(), untouched.mRight.data(), kMixerTestFrames);
  EXPECT_EQ(untouched.mLeft, impulse.mLeft);

  document->Surround().AudioValue().SetValue(127.0f);
  EXPECT_EQ(mixer->Width(), 127);
  mixer->Process(impulse.mLeft.data(), impulse.mRight.data(), kMixerTestFrames);
  // The left output is twice the low-passed signal minus the input. At the impulse that is 2 * low
  // - 1, and a result below -0.99 means that the low-pass let through less than 0.005 of it.
  // Afterwards the input is 0 and only the low part remains.
  EXPECT_LT(impulse.mLeft[0], -0.99f);
  EXPECT_EQ(impulse.mRight[0], 1.0f);
  EXPECT_EQ(std::count(impulse.mRight.begin() + 1, impulse.mRight.end(), 0.0f), kMixerTestFrames - 1);
  // Only the lows stay: the tail is the low-passed impulse, twice, of the same sign.
  EXPECT_GT(impulse.mLeft[1], 0.0f);
}

TEST_F(PlayerTrackMixerDspDeviceTest, TheMastersOutputStageLimitsByAutoGainOnlyWithADriverOfItsOwn) {
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 0, 1);
  struct TOutputStageCase {
    const char* mName;
    int mDriverType;
    std::vector<float> mLeft;
    float mPostVolumeAfter;
  };
  // A clipper of the same settings works out the expected first sample, so the test does not
  // repeat the clipping curve.
  TSoftClipper clipper(32767.0f, 0.85f);
  // The peak 65534 is twice 32767, so auto gain sets the post volume to 0.5. The peak itself still
  // passes at the old volume and is only clipped, and the frames after it come out as 1000 * 0.5 =
  // 500, too quiet for the clipper to change.
  const TOutputStageCase cases[] = {
      {"own driver: auto gain halves the post volume from the next frame, soft clipping", 3,
       {clipper.Process(65534.0f), 500.0f, 500.0f, 500.0f}, 0.5f},
      {"inside a host: only post volume and panning", -1, {65534.0f, 1000.0f, 1000.0f, 1000.0f}, 1.0f},
  };
  for (const TOutputStageCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The driver type is set before the mixer is made, and a negative one leaves it without an
    // output stage.
    Devices().mDriverType = c.mDriverType;
    TPtr<TMasterTrackMixerDevice> document(new TMasterTrackMixerDevice());
    TPtr<TPlayerMasterTrackMixerDspDevice> mixer = MakeMixer<TPlayerMasterTrackMixerDspDevice>(document.Get());
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(mixer->HasOutputStage(), c.mDriverType >= 0);
    EXPECT_EQ(mixer->OutputPairProcessorCount(), 1);
    // Both options are on in both cases. Inside a host they have no effect, and the peak leaves at
    // its full 65534.
    document->mAutoGain = true;
    document->mSoftClipping = true;
    std::vector<float> left = {65534.0f, 1000.0f, 1000.0f, 1000.0f};
    std::vector<float> right(4, 0.0f);
    mixer->ProcessOutput(left.data(), right.data(), 4, 0);
    EXPECT_EQ(left, c.mLeft);
    EXPECT_EQ(document->PostVolume().AudioValue().Value(), c.mPostVolumeAfter);
  }
}

TEST_F(PlayerTrackMixerDspDeviceTest, TempoParametersOutsideTheirRangesAreIgnored) {
  TPlayerEngine& engine = MakeEngine();
  TPtr<TMasterTrackMixerDevice> document(new TMasterTrackMixerDevice());
  TPtr<TPlayerMasterTrackMixerDspDevice> mixer = MakeMixer<TPlayerMasterTrackMixerDspDevice>(document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The current values are read first, as the ignored changes must leave exactly these in place.
  const int linesPerBeat = engine.CurrentLinesPerBeat();
  const int ticksPerLine = engine.CurrentTicksPerLine();
  document->LpbAutomator().AudioValue().SetValue(300.0f);
  document->TplAutomator().AudioValue().SetValue(0.0f);
  document->TplAutomator().AudioValue().SetValue(17.0f);
  EXPECT_EQ(engine.CurrentLinesPerBeat(), linesPerBeat);
  EXPECT_EQ(engine.CurrentTicksPerLine(), ticksPerLine);
  // Values within the ranges do reach the engine, which shows that the earlier ones were refused
  // and not simply unconnected.
  document->LpbAutomator().AudioValue().SetValue(8.0f);
  document->TplAutomator().AudioValue().SetValue(6.0f);
  EXPECT_EQ(engine.CurrentLinesPerBeat(), 8);
  EXPECT_EQ(engine.CurrentTicksPerLine(), 6);
}

TEST_F(PlayerTrackMixerDspDeviceTest, RoutedAndSentInputsAreDrainedOnceAndSendsDivideByTheHeadroom) {
  MakeEngine();
  const float kMixerTestHeadroom = SongHeadroom();
  TPtr<TSendTrackMixerDevice> document(new TSendTrackMixerDevice());
  TPtr<TPlayerSendTrackMixerDspDevice> mixer = MakeMixer<TPlayerSendTrackMixerDspDevice>(document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock source(kMixerTestFrames, 1.0f);
  // Sends 16 frames from offset 8, so frames 8 to 23 are touched. Frames 7 and 24 are the
  // neighbours that must hold only the routed 0.25.
  mixer->MixIntoSendInput(source.mLeft.data(), source.mRight.data(), 16, 8, 1.0f, 1.0f, 0.5f);
  mixer->MixIntoInput(source.mLeft.data(), source.mRight.data(), kMixerTestFrames, 0.25f);
  EXPECT_TRUE(mixer->HasInput());
  EXPECT_TRUE(mixer->HasSendInput());
  TDspDeviceTestBlock track(kMixerTestFrames, 0.0f);
  EXPECT_TRUE(mixer->DrainInputs(track.mLeft.data(), track.mRight.data(), kMixerTestFrames));
  EXPECT_EQ(track.mLeft[7], 0.25f);
  // Dividing by the headroom of about 0.501 nearly doubles the sent level, to 0.25 + 1.995. The
  // right channel gets half of the sent part.
  EXPECT_EQ(track.mLeft[8], 0.25f + 1.0f / kMixerTestHeadroom);
  EXPECT_EQ(track.mRight[8], 0.25f + 0.5f / kMixerTestHeadroom);
  EXPECT_EQ(track.mLeft[24], 0.25f);
  // The track's own headroom gives the sent level back.
  EXPECT_NEAR((track.mLeft[8] - 0.25f) * kMixerTestHeadroom, 1.0f, 1e-6f);
  TDspDeviceTestBlock again(kMixerTestFrames, 0.0f);
  // A drain empties the inputs. The second one reports that there was nothing and leaves the
  // caller's block as it was.
  EXPECT_FALSE(mixer->DrainInputs(again.mLeft.data(), again.mRight.data(), kMixerTestFrames));
  EXPECT_EQ(again.mLeft[8], 0.0f);
  // A sender's offset and length past the slot are cut.
  mixer->MixIntoSendInput(source.mLeft.data(), source.mRight.data(), 64, kMixerTestFrames - 4, 1.0f, 1.0f, 1.0f);
  EXPECT_TRUE(mixer->DrainInputs(again.mLeft.data(), again.mRight.data(), kMixerTestFrames));
  EXPECT_EQ(again.mLeft[kMixerTestFrames - 5], 0.0f);
}

TEST_F(PlayerTrackMixerDspDeviceTest, StagesAndDrainsAllocateNothing) {
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 0, 1);
  // Set before the master mixer is made, so that it gets its output stage and ProcessOutput() has
  // that work to do.
  Devices().mDriverType = 3;
  TPtr<TTrackMixerDevice> trackDocument(new TTrackMixerDevice());
  TPtr<TMasterTrackMixerDevice> masterDocument(new TMasterTrackMixerDevice());
  TPtr<TPlayerTrackMixerDspDevice> track = MakeMixer<TPlayerTrackMixerDspDevice>(trackDocument.Get());
  TPtr<TPlayerMasterTrackMixerDspDevice> master = MakeMixer<TPlayerMasterTrackMixerDspDevice>(masterDocument.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The changed volume and width, the soft clipping and the DC correction bring optional work into
  // the counted loop. With everything at its starting value the loop would prove less.
  trackDocument->Volume().AudioValue().SetValue(0.7f);
  trackDocument->Surround().AudioValue().SetValue(64.0f);
  masterDocument->mSoftClipping = true;
  masterDocument->mAutoDcCorrection = true;
  TDspDeviceTestBlock block(kMixerTestFrames, 20000.0f);
  // The count is read before the realtime scope opens and compared after it has closed, so only
  // the loop's own allocations could change it.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int i = 0; i < 4; ++i) {
      track->MixIntoInput(block.mLeft.data(), block.mRight.data(), kMixerTestFrames, 1.0f);
      track->DrainInputs(block.mLeft.data(), block.mRight.data(), kMixerTestFrames);
      track->Process(block.mLeft.data(), block.mRight.data(), kMixerTestFrames);
      track->ApplyPostVolumeAndPanning(block.mLeft.data(), block.mRight.data(), kMixerTestFrames);
      master->Process(block.mLeft.data(), block.mRight.data(), kMixerTestFrames);
      master->ProcessOutput(block.mLeft.data(), block.mRight.data(), kMixerTestFrames, 0);
    }
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  // A level above 0 shows that the stages really handled the signal and that the count was not
  // taken over idle calls.
  EXPECT_GT(trackDocument->LevelMaxima().mPeakLeft, 0.0f);
}

}  // namespace
