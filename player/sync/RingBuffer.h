#pragma once

// TRingBuffer: the MIDI sync agent's ring of the last intervals between clock messages, shared
// by reference. A write position, whether the ring has wrapped once, and the entries.

#include "base/core/ReferenceCountable.h"

#include <cstdint>
#include <vector>

class TRingBuffer : public TReferenceCountable {
public:
  explicit TRingBuffer(int entries) : mEntries(static_cast<std::size_t>(entries), 0) {}

  int WritePosition() const { return mWritePos; }
  bool IsFull() const { return mIsFull; }
  const std::vector<int32_t>& Entries() const { return mEntries; }

private:
  int32_t mWritePos = 0;
  bool mIsFull = false;
  std::vector<int32_t> mEntries;
};
