#include "tests/player/SendDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr int kSendConcurrencyBlocks = 50;

// Two mixing threads for the send tracks' inputs.
class SendDspDeviceConcurrencyTest : public SendDspDeviceTestBase {
protected:
  int MixingThreads() const override { return 2; }
};

}  // namespace

// Tracks 0 and 1 send into the same send track from a mixing thread and the Audio role at the
// same time; the send track drains both, summed.
TEST_F(SendDspDeviceConcurrencyTest, TwoThreadsSendIntoOneSendTrack) {
  TSendDspDevice& first = AddSend(0, 0.0f, false);
  TSendDspDevice& second = AddSend(1, 0.0f, false);
  ASSERT_EQ(Receiver(3).ThreadSlotCount(), 3);
  int wrongBlocks = 0;
  std::vector<float> reference;
  for (int block = 0; block < kSendConcurrencyBlocks; ++block) {
    TDspDeviceTestBlock fromSlave(kSendFrames, 100.0f);
    TDspDeviceTestBlock fromAudio(kSendFrames, 100.0f);
    std::thread slave([&] {
      const TScopedAudioSlave asSlave;
      RunDspDeviceChainStep(first, true, fromSlave.mLeft.data(), fromSlave.mRight.data(), kSendFrames);
    });
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      RunDspDeviceChainStep(second, true, fromAudio.mLeft.data(), fromAudio.mRight.data(), kSendFrames);
    }
    slave.join();
    const std::vector<float> received = Received(3);
    if (reference.empty()) {
      reference = received;
    }
    wrongBlocks += received == reference && received[0] > 0.0f ? 0 : 1;
  }
  EXPECT_EQ(wrongBlocks, 0);
}
