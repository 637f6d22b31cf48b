/*
 * Opens, runs and closes a WASAPI driver twelve times on a fake platform while one thread keeps
 * the fake devices moving and another posts commands for the audio role. Blocks pass through the
 * driver into a recording player, whose counters show whether blocks overlapped or arrived after a
 * close. Teardown closes the devices before the manager lets go of the driver.
 */
#include "audio_io/audio/Wasapi.h"

#include "audio_io/audio/AudioIO.h"
#include "base/threads/ThreadCommunicator.h"
#include "tests/audio_io/AudioIOTestSupport.h"
#include "tests/audio_io/FakeWasapiPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const char16_t kCycleSpeakers[] = u"{cycle-speakers}";
const char16_t kCycleMicrophone[] = u"{cycle-microphone}";

class WasapiConcurrencyTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    for (const auto& [id, name, direction] : {std::tuple{kCycleSpeakers, u"Speakers", kWasapiRender},
                                              std::tuple{kCycleMicrophone, u"Microphone", kWasapiCapture}}) {
      TFakeWasapiEndpoint endpoint;
      endpoint.mId = TString(id);
      endpoint.mName = TString(name);
      endpoint.mDirection = direction;
      endpoint.mMix = FakeWasapiWave(kWasapiFormatInt16, 2, 44100);
      endpoint.mHasEnginePeriod = false;
      mWorld.mEndpoints.push_back(endpoint);
    }
    mWorld.mDefaultRender = TString(kCycleSpeakers);
    mWorld.mDefaultCapture = TString(kCycleMicrophone);
    mDriver = new TWasapi(std::make_unique<TFakeWasapiPlatform>(mWorld));
    mDriver->EnumerateDevices();
    mDriver->mOutputDeviceIndex = 1;
    AudioIO().SetCurrentArchitecture(mDriver.Get());
    AudioIO().InstallPlayer(mPlayer.Get());
  }
  void TearDown() override {
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    AudioIOTest::TearDown();
  }
  void WaitForMoreBlocks(int more) {
    // The target is relative to the current count, so blocks from earlier cycles cannot satisfy
    // the wait.
    const int target = mPlayer->BlockCount() + more;
    ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->BlockCount() >= target; }));
  }

  TFakeWasapiWorld mWorld;
  TPtr<TWasapi> mDriver;
  TPtr<TRecordingAudioPlayer> mPlayer{new TRecordingAudioPlayer()};
};

TEST_F(WasapiConcurrencyTest, OpenRunAndStopCyclesWhileTheDevicePlaysAreClean) {
  std::atomic<bool> stop{false};
  // The device plays and records all along, and another thread posts Audio-role commands.
  std::thread device([&] {
    while (!stop.load()) {
      mWorld.Consume(TString(kCycleSpeakers), 256);
      // Topping up only below 4096 frames bounds the capture queue at 4095 + 2048 = 6143, even in
      // cycles that do not read the microphone.
      if (mWorld.QueuedCaptureFrames(TString(kCycleMicrophone)) < 4096) {
        mWorld.Deliver(TString(kCycleMicrophone), 2048, 0);
      }
      std::this_thread::yield();
    }
  });
  TAudioCommandPoster poster(*mPlayer);
  for (int cycle = 0; cycle < 12; ++cycle) {
    // Input index and buffer length alternate at different rates, so all four combinations occur:
    // cycle 3, for example, uses input 1 with length 10, and cycle 4 uses -1 with 20.
    mDriver->mInputDeviceIndex = cycle % 2 == 0 ? -1 : 1;
    // Must be reset before the open, or the new cycle's blocks would count as arriving after a
    // close.
    mPlayer->mClosed = false;
    ASSERT_EQ(mDriver->OpenDevices(44100), 0) << "cycle " << cycle;
    WaitForMoreBlocks(2);
    mDriver->ChangeBufferLength(cycle % 3 == 0 ? 10.0f : 20.0f);
    ASSERT_TRUE(mDriver->IsRunning());
    WaitForMoreBlocks(2);
    mDriver->CloseDevices();
    // Set only once CloseDevices has returned, so a block that still arrives is counted as late.
    mPlayer->mClosed = true;
    EXPECT_EQ(mDriver->Device(), nullptr);
    EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleAudio));
    EXPECT_EQ(mPlayer->Inside(), 0);
  }
  stop = true;
  device.join();
  poster.Stop();
  EXPECT_EQ(mPlayer->mOverlaps.load(), 0);
  EXPECT_EQ(mPlayer->mBlocksAfterClose.load(), 0);
  EXPECT_GT(mPlayer->CommandCount(), 0);
  EXPECT_EQ(mPlayer->mCommandRole.load(), kThreadRoleAudio);
}

}  // namespace
