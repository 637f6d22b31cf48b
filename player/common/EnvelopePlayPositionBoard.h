#pragma once

// TEnvelopePlayPositionBoard: where the voices of a playing song show the editor how far their
// envelope devices have come, without a lock on either side. Each voice's envelope processor
// claims a slot of a fixed table when it first runs, writes its device and position into it on
// every modulation tick and frees it when the voice lets the device go; the editor's timer reads
// the slots of one device.
//
//   const int slot = board.Claim();                          // audio side, once per voice
//   board.Publish(slot, &documentDevice, 1250.0f);          // every tick
//   board.Release(slot);                                     // the voice stops
//   board.Collect(&documentDevice, positions);               // GUI side, any time
//
// Each slot is a sequence lock: its one writer makes the sequence odd, writes the fields and
// makes it even again; a reader takes the fields only between two equal even sequences, so it
// never pairs one voice's device with another's position. The fields are atomics, stored with
// release after the odd sequence and loaded with acquire before the second check, so a read
// racing a write is defined and ordered without a stand-alone fence (which ThreadSanitizer
// does not follow); on x86 each is a plain move. A full table leaves further voices without a
// cursor.
//
// Threads: Claim, Publish and Release on the voice's rendering thread (they allocate nothing
// and never wait); Collect on any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class TEnvelopePlayPositionBoard {
public:
  static constexpr int kCapacity = 64;

  TEnvelopePlayPositionBoard() = default;
  TEnvelopePlayPositionBoard(const TEnvelopePlayPositionBoard&) = delete;
  TEnvelopePlayPositionBoard& operator=(const TEnvelopePlayPositionBoard&) = delete;

  // A free slot, now the caller's until it releases it; -1 when every slot is taken.
  int Claim();
  // Shows the position of the device in the caller's slot.
  void Publish(int slot, const void* device, float position);
  // Empties and frees the caller's slot.
  void Release(int slot);
  // Appends the positions shown for the device (compared by address only).
  void Collect(const void* device, std::vector<float>& positions) const;
  // Slots claimed now.
  int ClaimedCount() const;

private:
  struct alignas(64) TSlot {
    std::atomic<bool> mClaimed{false};
    std::atomic<uint32_t> mSequence{0};
    std::atomic<const void*> mDevice{nullptr};
    std::atomic<float> mPosition{0.0f};
  };
  void Write(TSlot& slot, const void* device, float position);

  std::array<TSlot, kCapacity> mSlots;
};

// A processor's hold on a slot of a board: released when the processor lets its device go, is
// destroyed or takes another processor's state (a copy never holds its original's slot).
class TEnvelopePlayPositionClaim {
public:
  TEnvelopePlayPositionClaim() = default;
  TEnvelopePlayPositionClaim(const TEnvelopePlayPositionClaim&) noexcept {}
  TEnvelopePlayPositionClaim& operator=(const TEnvelopePlayPositionClaim& other) noexcept {
    if (this != &other) {
      Release();
    }
    return *this;
  }
  ~TEnvelopePlayPositionClaim() { Release(); }

  // Shows the position on the board (claiming a slot there first); nothing without a board or
  // with the board full.
  void Publish(TEnvelopePlayPositionBoard* board, const void* device, float position);
  void Release();
  bool IsHeld() const { return mSlot >= 0; }

private:
  TEnvelopePlayPositionBoard* mpBoard = nullptr;
  int mSlot = -1;
};
