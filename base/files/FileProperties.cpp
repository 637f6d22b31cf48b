#include "base/files/FileProperties.h"

#include "base/core/Memory.h"

#include <atomic>
#include <cstddef>

namespace {

// What is in front of every record: the block it lives in, or null for a record of its own.
struct TRecordSlot {
  TFilePropertiesMaker::TBlock* mBlock;
  alignas(TFileProperties) unsigned char mRecord[sizeof(TFileProperties)];
};

constexpr std::size_t kRecordOffset = offsetof(TRecordSlot, mRecord);
constexpr std::size_t kLargestBlock = 512;

TRecordSlot* SlotOf(void* record) {
  return reinterpret_cast<TRecordSlot*>(static_cast<unsigned char*>(record) - kRecordOffset);
}

}  // namespace

// The records of a block, and how many of them are still to go (unused ones and the maker's
// hold count as records until the maker finishes the block).
struct TFilePropertiesMaker::TBlock {
  explicit TBlock(std::size_t capacity) : mOutstanding(capacity + 1), mCapacity(capacity) {}

  TRecordSlot* Slots() { return reinterpret_cast<TRecordSlot*>(this + 1); }
  // Frees the block once the last of its records went.
  void Release(std::size_t count) {
    if (mOutstanding.fetch_sub(count, std::memory_order_acq_rel) == count) {
      this->~TBlock();
      FreeMemory(this);
    }
  }

  std::atomic<std::size_t> mOutstanding;
  std::size_t mCapacity;
};

static_assert(sizeof(TFilePropertiesMaker::TBlock) % alignof(TRecordSlot) == 0);

TFileProperties::~TFileProperties() = default;

void* TFileProperties::operator new(std::size_t byteCount) {
  // A subclass would not fit a slot; records have none.
  auto* slot = static_cast<TRecordSlot*>(AllocateMemory(kRecordOffset + (byteCount ? byteCount : 1)));
  slot->mBlock = nullptr;
  return slot->mRecord;
}

void TFileProperties::operator delete(void* memory) noexcept {
  if (!memory) {
    return;
  }
  TRecordSlot* slot = SlotOf(memory);
  if (slot->mBlock) {
    slot->mBlock->Release(1);
  } else {
    FreeMemory(slot);
  }
}

TFilePropertiesMaker::~TFilePropertiesMaker() { FinishBlock(); }

void TFilePropertiesMaker::FinishBlock() {
  if (mBlock) {
    mBlock->Release(mBlock->mCapacity - mUsed + 1);
    mBlock = nullptr;
  }
}

TPtr<TFileProperties> TFilePropertiesMaker::Make(TString&& name, const TDate& date, const TDayTime& time,
                                                 uint64_t size, uint32_t attributes) {
  if (!mBlock || mUsed == mBlock->mCapacity) {
    FinishBlock();
    const std::size_t capacity = mNextCapacity;
    mNextCapacity = capacity * 2 < kLargestBlock ? capacity * 2 : kLargestBlock;
    void* memory = AllocateMemory(sizeof(TBlock) + capacity * sizeof(TRecordSlot));
    mBlock = new (memory) TBlock(capacity);
    mUsed = 0;
  }
  TRecordSlot& slot = mBlock->Slots()[mUsed++];
  slot.mBlock = mBlock;
  return TPtr<TFileProperties>(new (slot.mRecord) TFileProperties(std::move(name), date, time, size, attributes));
}
