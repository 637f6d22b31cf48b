// The board the voices show their envelope positions on: claims, what a device's reader sees,
// release, a full table, the claims that processors hold (copies hold none), and that the
// voices' side allocates nothing.

#include "player/common/EnvelopePlayPositionBoard.h"

#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two devices, told apart by address only.
int gDevices[2] = {};
const void* const kDeviceA = &gDevices[0];
const void* const kDeviceB = &gDevices[1];

// Starts from a fresh vector on each call, so results of an earlier Collect cannot mix in. The
// vector may allocate, which keeps this helper out of the allocation test.
std::vector<float> Positions(const TEnvelopePlayPositionBoard& board, const void* device) {
  std::vector<float> positions;
  board.Collect(device, positions);
  return positions;
}

TEST(EnvelopePlayPositionBoard, ReadersSeeTheirDevicesPositionsUntilTheSlotIsReleased) {
  TEnvelopePlayPositionBoard board;
  const int first = board.Claim();
  const int second = board.Claim();
  const int third = board.Claim();
  ASSERT_GE(first, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_TRUE(Positions(board, kDeviceA).empty()) << "a claimed slot shows nothing before it is written";

  board.Publish(first, kDeviceA, 120.0f);
  board.Publish(second, kDeviceB, 40.0f);
  board.Publish(third, kDeviceA, 700.0f);
  EXPECT_EQ(Positions(board, kDeviceA), (std::vector<float>{120.0f, 700.0f}));
  EXPECT_EQ(Positions(board, kDeviceB), (std::vector<float>{40.0f}));
  EXPECT_TRUE(Positions(board, nullptr).empty()) << "empty slots never answer for a null device";

  // Publishing to a slot again replaces its position: device A shows 130 alone, not 120 beside it.
  board.Publish(first, kDeviceA, 130.0f);
  board.Release(third);
  EXPECT_EQ(Positions(board, kDeviceA), (std::vector<float>{130.0f}));
  EXPECT_EQ(board.ClaimedCount(), 2);
  // The first two slots are still held, so the released third one is handed out again.
  EXPECT_EQ(board.Claim(), third) << "a released slot is free again";
}

TEST(EnvelopePlayPositionBoard, AFullBoardLeavesFurtherVoicesWithoutACursor) {
  // Declared before the claims, so the claims are destroyed first and can still release their
  // slots on the board.
  TEnvelopePlayPositionBoard board;
  std::vector<TEnvelopePlayPositionClaim> claims(TEnvelopePlayPositionBoard::kCapacity + 1);
  for (size_t index = 0; index < claims.size(); ++index) {
    claims[index].Publish(&board, kDeviceA, float(index));
  }
  EXPECT_TRUE(claims.front().IsHeld());
  EXPECT_FALSE(claims.back().IsHeld());
  EXPECT_EQ(Positions(board, kDeviceA).size(), size_t(TEnvelopePlayPositionBoard::kCapacity));
  claims.front().Release();
  // A claim without a slot tries again on each Publish, so it picks up the slot the first claim
  // has just given back.
  claims.back().Publish(&board, kDeviceA, 9999.0f);
  EXPECT_TRUE(claims.back().IsHeld()) << "it takes the slot at its next tick";
}

TEST(EnvelopePlayPositionBoard, AClaimIsReleasedWhenItsHolderGoesAndNeverCopied) {
  TEnvelopePlayPositionBoard board;
  {
    TEnvelopePlayPositionClaim claim;
    claim.Publish(&board, kDeviceA, 10.0f);
    const TEnvelopePlayPositionClaim copy(claim);
    EXPECT_FALSE(copy.IsHeld());
    TEnvelopePlayPositionClaim assigned;
    assigned.Publish(&board, kDeviceB, 20.0f);
    // Assignment drops the slot held for device B and takes none in return, which leaves one
    // claimed slot, that of the original claim.
    assigned = claim;
    EXPECT_FALSE(assigned.IsHeld()) << "taking another's state lets the own slot go";
    EXPECT_EQ(board.ClaimedCount(), 1);
    EXPECT_TRUE(Positions(board, kDeviceB).empty());
  }
  // The copy and the assigned claim held nothing, so the original's destructor alone brings the
  // count from 1 to 0.
  EXPECT_EQ(board.ClaimedCount(), 0);
  EXPECT_TRUE(Positions(board, kDeviceA).empty());

  TEnvelopePlayPositionClaim claim;
  claim.Publish(nullptr, kDeviceA, 1.0f);
  EXPECT_FALSE(claim.IsHeld()) << "without a board nothing is shown";
}

TEST(EnvelopePlayPositionBoard, TheVoicesSideAllocatesNothing) {
  TEnvelopePlayPositionBoard board;
  const AllocationTrap::TScopedRealtimeThread realtime;
  // The board already exists here, so the count covers the first Publish, which claims the slot,
  // the later ones and the release.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  TEnvelopePlayPositionClaim claim;
  for (int tick = 0; tick < 100; ++tick) {
    claim.Publish(&board, kDeviceA, float(tick));
  }
  claim.Release();
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

}  // namespace
