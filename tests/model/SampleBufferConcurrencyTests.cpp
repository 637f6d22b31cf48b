// Sample buffers shared with the audio thread: the voices may drop the last reference there,
// and the buffer is then deleted on the GUI thread.

#include "base/threads/ThreadManager.h"
#include "model/instrument/SampleBuffers.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> gSampleBufferDeletionRole{-99};

// A master buffer that tells on which thread role it died.
class TRoleTellingSampleBuffer : public TSample::TMasterBuffer {
public:
  TRoleTellingSampleBuffer() : TSample::TMasterBuffer(4096, 2, 16, 44100) {}
  ~TRoleTellingSampleBuffer() override { gSampleBufferDeletionRole.store(CurrentThreadRole()); }
};

class SampleBufferConcurrencyTest : public ModelTest {};

TEST_F(SampleBufferConcurrencyTest, ABufferReleasedLastOnTheAudioThreadDiesOnTheGuiThread) {
  gSampleBufferDeletionRole.store(-99);
  TPtr<TSample::TBuffer> buffer(new TRoleTellingSampleBuffer());
  std::atomic<bool> released{false};
  std::thread audio([held = std::move(buffer), &released]() mutable {
    const TScopedThreadRole as(kThreadRoleAudio);
    // The voice reads its data, then lets go of the last reference.
    float sum = 0.0f;
    for (unsigned i = 0; i < held->NumberOfFrames(); ++i) {
      sum += held->ChannelData(1)[i];
    }
    EXPECT_EQ(sum, 0.0f);
    held = TPtr<TSample::TBuffer>();
    released.store(true);
  });
  audio.join();
  ASSERT_TRUE(released.load());
  EXPECT_EQ(gSampleBufferDeletionRole.load(), -99);
  PumpUntilIdle();
  EXPECT_EQ(gSampleBufferDeletionRole.load(), kThreadRoleGui);
}

}  // namespace
