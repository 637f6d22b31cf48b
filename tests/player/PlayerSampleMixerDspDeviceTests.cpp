/*
 * Drives a sample mixer device through its two gain stages, the chain step and the post volume and
 * panning, with constant input so that each output frame shows the gain directly. The fixture
 * builds the device from a document; tests change that document's parameters on the Audio role and
 * then process blocks. The device lives for the whole test, so its awake state and ramp positions
 * carry over from one run to the next.
 */
#include "model/devices/FilterDeviceParameter.h"
#include "player/chains/PlayerSampleMixerDspDevice.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Both the device's maximum block size and the length of each processed block, so every call fills
// the maximum.
constexpr int kSampleMixerFrames = 256;

class PlayerSampleMixerDspDeviceTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpDocument = TPtr<TSampleMixerDevice>(new TSampleMixerDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TPlayerSampleMixerDspDevice>(new TPlayerSampleMixerDspDevice(mpDocument.Get()));
    mpDevice->ChangeMaxBlockSize(kSampleMixerFrames);
  }
  // Releases in reverse order of creation: the device was built from the document's pointer, so it
  // goes first.
  void TearDown() override {
    mpDevice = nullptr;
    mpDocument = nullptr;
    PlayerEngineTest::TearDown();
  }
  void Set(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // Both stages over `blocks` blocks of 100; the last block.
  TDspDeviceTestBlock Run(int blocks, bool post) {
    TDspDeviceTestBlock block(kSampleMixerFrames, 100.0f);
    for (int index = 0; index < blocks; ++index) {
      // The stages work in place, so each pass needs fresh input; otherwise gains would compound,
      // a gain of 0.5 giving 50, then 25.
      block = TDspDeviceTestBlock(kSampleMixerFrames, 100.0f);
      const TScopedThreadRole audio(kThreadRoleAudio);
      if (post) {
        mpDevice->ApplyPostVolumeAndPanning(block.mLeft.data(), block.mRight.data(), kSampleMixerFrames);
      } else {
        RunDspDeviceChainStep(*mpDevice, true, block.mLeft.data(), block.mRight.data(), kSampleMixerFrames);
      }
    }
    return block;
  }

  TPtr<TSampleMixerDevice> mpDocument;
  TPtr<TPlayerSampleMixerDspDevice> mpDevice;
};

TEST_F(PlayerSampleMixerDspDeviceTest, DefaultSettingsTouchNeitherStage) {
  for (const bool post : {false, true}) {
    const TDspDeviceTestBlock block = Run(1, post);
    EXPECT_EQ(block.mLeft, std::vector<float>(kSampleMixerFrames, 100.0f));
    EXPECT_EQ(block.mRight, std::vector<float>(kSampleMixerFrames, 100.0f));
  }
}

TEST_F(PlayerSampleMixerDspDeviceTest, FullRightPanningGivesTheRightChannelRootTwoAndSilencesTheLeft) {
  struct TPanCase {
    const char* mName;
    std::function<TFilterDeviceParameter&(TSampleMixerDevice&)> mParameter;
    // Must name the stage that applies the parameter: false for the chain step, true for the post
    // stage.
    bool mPost;
  };
  const TPanCase cases[] = {
      {"Panning", [](TSampleMixerDevice& d) -> TFilterDeviceParameter& { return d.Panning(); }, false},
      {"Post Panning", [](TSampleMixerDevice& d) -> TFilterDeviceParameter& { return d.PostPanning(); }, true},
  };
  for (const TPanCase& panCase : cases) {
    SCOPED_TRACE(panCase.mName);
    Set(panCase.mParameter(*mpDocument), 1.0f);
    // The gains ramp: arrived after some thousand frames, up to the one-pole's last step
    // (the left gain still creeps towards 0, so the right one steps per frame too).
    const TDspDeviceTestBlock block = Run(60, panCase.mPost);
    EXPECT_NEAR(block.mRight[200], 100.0f * 1.4142135f, 1e-2f);
    EXPECT_NEAR(block.mLeft[200], 0.0f, 1e-3f);
    // Back to the middle, so this case's panning does not stay set during the next one.
    Set(panCase.mParameter(*mpDocument), 0.5f);
  }
}

TEST_F(PlayerSampleMixerDspDeviceTest, AVolumeChangeRampsOnePoleInsteadOfStepping) {
  // Awake first: a waking device snaps its ramps.
  Run(1, false);
  Set(mpDocument->Volume(), 0.0f);
  const TDspDeviceTestBlock block = Run(1, false);
  // The gain keeps 255/256 of its distance to the target per frame. Towards 0, frame n holds 100 *
  // step^(n + 1): about 99.61, 99.22 and, at frame 255, 36.7.
  const float step = 1.0f - 1.0f / 256.0f;
  EXPECT_NEAR(block.mLeft[0], 100.0f * step, 1e-3f);
  EXPECT_NEAR(block.mLeft[1], 100.0f * step * step, 1e-3f);
  EXPECT_NEAR(block.mRight[255], 100.0f * std::pow(step, 256.0f), 1e-2f);
  EXPECT_GT(block.mRight[255], 30.0f);
}

TEST_F(PlayerSampleMixerDspDeviceTest, ADeviceAsleepDuringAChangeWakesAtTheNewValue) {
  ASSERT_FALSE(mpDevice->IsAwake());
  Set(mpDocument->Volume(), 0.5f);
  const TDspDeviceTestBlock block = Run(1, false);
  // Even the first frame is at the target; a ramp from full volume would still give about 99.8
  // here.
  EXPECT_FLOAT_EQ(block.mLeft[0], 50.0f);
  EXPECT_FLOAT_EQ(block.mRight[255], 50.0f);
}

TEST_F(PlayerSampleMixerDspDeviceTest, BothStagesAllocateNothingSettledOrRamping) {
  Set(mpDocument->Volume(), 0.3f);
  Set(mpDocument->PostPanning(), 0.2f);
  // Built before counting starts, so its own vectors are not counted. The stages then reprocess
  // their own output, which is fine as no sample value is checked.
  TDspDeviceTestBlock block(kSampleMixerFrames, 100.0f);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int index = 0; index < 40; ++index) {
      RunDspDeviceChainStep(*mpDevice, true, block.mLeft.data(), block.mRight.data(), kSampleMixerFrames);
      mpDevice->ApplyPostVolumeAndPanning(block.mLeft.data(), block.mRight.data(), kSampleMixerFrames);
    }
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
