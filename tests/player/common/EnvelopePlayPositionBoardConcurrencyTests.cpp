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
  // The voice writes until the reader has read enough (and at least a bounded number of times).
  std::atomic<bool> done{false};
  std::atomic<bool> readEnough{false};
  constexpr int kMinimumWrites = 200000;
  constexpr int kMaximumWrites = 50000000;
  constexpr int kReads = 20000;
  std::thread voice([&] {
    TEnvelopePlayPositionClaim claim;
    for (int write = 0; write < kMaximumWrites && (write < kMinimumWrites || !readEnough.load()); ++write) {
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
  // Counted, not asserted, so that the voice's thread is always joined.
  int mispaired = 0;
  while (!done.load() || reads < kReads) {
    positions.clear();
    board.Collect(kLowDevice, positions);
    for (const float position : positions) {
      mispaired += position < 1000.0f ? 0 : 1;
    }
    positions.clear();
    board.Collect(kHighDevice, positions);
    for (const float position : positions) {
      mispaired += position >= 5000.0f ? 0 : 1;
    }
    if (++reads == kReads) {
      readEnough.store(true);
    }
  }
  voice.join();
  EXPECT_EQ(mispaired, 0);
  EXPECT_EQ(board.ClaimedCount(), 0) << "the claim went with its thread's loop";
}

}  // namespace
