// A reader of the envelope position board beside a voice thread that moves its slot between
// two devices: every position read belongs to the device it was read for.

#include "player/common/EnvelopePlayPositionBoard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

int gConcurrentDevices[2] = {};
const void* const kLowDevice = &gConcurrentDevices[0];
const void* const kHighDevice = &gConcurrentDevices[1];

TEST(EnvelopePlayPositionBoardConcurrency, AReaderNeverPairsOneDeviceWithAnothersPosition) {
  TEnvelopePlayPositionBoard board;
  std::atomic<bool> done{false};
  constexpr int kWrites = 200000;
  std::thread voice([&] {
    TEnvelopePlayPositionClaim claim;
    for (int write = 0; write < kWrites; ++write) {
      // The low device only ever shows positions below 1000, the high one from 5000 on.
      if (write % 2 == 0) {
        claim.Publish(&board, kLowDevice, float(write % 1000));
      } else {
        claim.Publish(&board, kHighDevice, 5000.0f + float(write % 1000));
      }
      if (write % 997 == 0) {
        claim.Release();
      }
    }
    done.store(true);
  });
  std::vector<float> positions;
  int reads = 0;
  while (!done.load() || reads < 1000) {
    positions.clear();
    board.Collect(kLowDevice, positions);
    for (const float position : positions) {
      ASSERT_LT(position, 1000.0f);
    }
    positions.clear();
    board.Collect(kHighDevice, positions);
    for (const float position : positions) {
      ASSERT_GE(position, 5000.0f);
    }
    ++reads;
  }
  voice.join();
  EXPECT_EQ(board.ClaimedCount(), 0) << "the claim went with its thread's loop";
}

}  // namespace
