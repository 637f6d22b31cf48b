#include "player/common/EnvelopePlayPositionBoard.h"

namespace {

// A reader gives up on a slot whose writer keeps it busy for this many tries: its voice shows
// again at the next look.
constexpr int kReadAttempts = 4;

}  // namespace

int TEnvelopePlayPositionBoard::Claim() {
  for (int index = 0; index < kCapacity; ++index) {
    TSlot& slot = mSlots[size_t(index)];
    bool expected = false;
    if (!slot.mClaimed.load(std::memory_order_relaxed) &&
        slot.mClaimed.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
      return index;
    }
  }
  return -1;
}

void TEnvelopePlayPositionBoard::Write(TSlot& slot, const void* device, float position) {
  const uint32_t sequence = slot.mSequence.load(std::memory_order_relaxed);
  slot.mSequence.store(sequence + 1, std::memory_order_relaxed);
  // Each field is released after the odd sequence: a reader that takes a new field from it
  // sees the sequence odd or moved on when it checks again.
  slot.mDevice.store(device, std::memory_order_release);
  slot.mPosition.store(position, std::memory_order_release);
  slot.mSequence.store(sequence + 2, std::memory_order_release);
}

void TEnvelopePlayPositionBoard::Publish(int slot, const void* device, float position) {
  if (slot >= 0 && slot < kCapacity) {
    Write(mSlots[size_t(slot)], device, position);
  }
}

void TEnvelopePlayPositionBoard::Release(int slot) {
  if (slot < 0 || slot >= kCapacity) {
    return;
  }
  TSlot& entry = mSlots[size_t(slot)];
  Write(entry, nullptr, 0.0f);
  entry.mClaimed.store(false, std::memory_order_release);
}

void TEnvelopePlayPositionBoard::Collect(const void* device, std::vector<float>& positions) const {
  if (!device) {
    return;
  }
  for (const TSlot& slot : mSlots) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      const uint32_t before = slot.mSequence.load(std::memory_order_acquire);
      if (before % 2 != 0) {
        continue;
      }
      // Acquired, so that the check below comes after them and sees every sequence written
      // before the values they read.
      const void* shown = slot.mDevice.load(std::memory_order_acquire);
      const float position = slot.mPosition.load(std::memory_order_acquire);
      if (slot.mSequence.load(std::memory_order_relaxed) != before) {
        continue;
      }
      if (shown == device) {
        positions.push_back(position);
      }
      break;
    }
  }
}

int TEnvelopePlayPositionBoard::ClaimedCount() const {
  int count = 0;
  for (const TSlot& slot : mSlots) {
    count += slot.mClaimed.load(std::memory_order_relaxed) ? 1 : 0;
  }
  return count;
}

void TEnvelopePlayPositionClaim::Publish(TEnvelopePlayPositionBoard* board, const void* device, float position) {
  if (board != mpBoard) {
    Release();
    if (!board) {
      return;
    }
    mSlot = board->Claim();
    mpBoard = mSlot >= 0 ? board : nullptr;
  }
  if (mpBoard) {
    mpBoard->Publish(mSlot, device, position);
  }
}

void TEnvelopePlayPositionClaim::Release() {
  if (mpBoard) {
    mpBoard->Release(mSlot);
  }
  mpBoard = nullptr;
  mSlot = -1;
}
