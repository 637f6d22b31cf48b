#include "document/ObservedBook.h"

#include <utility>

int* TObservedBook::Find(TObservable* observable) {
  for (int i = 0; i < mInPlaceCount; ++i) {
    if (mInPlace[i].mObservable == observable) {
      return &mInPlace[i].mCount;
    }
  }
  if (mTableCount == 0) {
    return nullptr;
  }
  TEntry& entry = mSlots[ProbedSlot(observable)];
  return entry.mObservable ? &entry.mCount : nullptr;
}

void TObservedBook::Add(TObservable* observable) {
  for (int i = 0; i < mInPlaceCount; ++i) {
    if (mInPlace[i].mObservable == observable) {
      ++mInPlace[i].mCount;
      return;
    }
  }
  // One probe finds the entry or the empty slot for it, unless the table grows first.
  uint32_t slot = 0;
  if (mTableCount != 0) {
    slot = ProbedSlot(observable);
    if (mSlots[slot].mObservable) {
      ++mSlots[slot].mCount;
      return;
    }
  }
  if (mInPlaceCount < kInPlaceCount) {
    mInPlace[mInPlaceCount++] = {observable, 1};
    return;
  }
  // At most half of the slots in use keeps the probes short.
  if (!mSlots || 2 * (mTableCount + 1) > mSlotMask + 1) {
    Rehash(mSlots ? 2 * (mSlotMask + 1) : kFirstTableSlots);
    slot = ProbedSlot(observable);
  } else if (mTableCount == 0) {
    slot = ProbedSlot(observable);
  }
  mSlots[slot] = {observable, 1};
  ++mTableCount;
}

void TObservedBook::Erase(TObservable* observable) {
  for (int i = 0; i < mInPlaceCount; ++i) {
    if (mInPlace[i].mObservable == observable) {
      mInPlace[i] = mInPlace[--mInPlaceCount];
      mInPlace[mInPlaceCount] = {};
      return;
    }
  }
  if (mTableCount == 0) {
    return;
  }
  const uint32_t slot = ProbedSlot(observable);
  if (mSlots[slot].mObservable) {
    EraseSlot(slot);
  }
}

void TObservedBook::Reserve(int count) {
  const int tableCount = count - kInPlaceCount;
  if (tableCount <= 0) {
    return;
  }
  uint32_t slotCount = mSlots ? mSlotMask + 1 : kFirstTableSlots;
  while (2 * static_cast<uint64_t>(tableCount) > slotCount) {
    slotCount *= 2;
  }
  if (!mSlots || slotCount > mSlotMask + 1) {
    Rehash(slotCount);
  }
}

TObservable* TObservedBook::Any() {
  if (mInPlaceCount > 0) {
    return mInPlace[0].mObservable;
  }
  if (mTableCount == 0) {
    return nullptr;
  }
  for (uint32_t slot = mScanStart;; slot = (slot + 1) & mSlotMask) {
    if (mSlots[slot].mObservable) {
      mScanStart = slot;
      return mSlots[slot].mObservable;
    }
  }
}

void TObservedBook::Swap(TObservedBook& other) {
  std::swap(mInPlace, other.mInPlace);
  std::swap(mInPlaceCount, other.mInPlaceCount);
  mSlots.swap(other.mSlots);
  std::swap(mSlotMask, other.mSlotMask);
  std::swap(mSlotShift, other.mSlotShift);
  std::swap(mTableCount, other.mTableCount);
  std::swap(mScanStart, other.mScanStart);
}

uint32_t TObservedBook::HomeSlot(const TObservable* observable) const {
  // Fibonacci hashing: the product's top bits mix every bit of the address into the slot,
  // the low ones that alignment leaves zero included.
  const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(observable)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(mixed >> mSlotShift);
}

uint32_t TObservedBook::ProbedSlot(const TObservable* observable) const {
  uint32_t slot = HomeSlot(observable);
  while (mSlots[slot].mObservable && mSlots[slot].mObservable != observable) {
    slot = (slot + 1) & mSlotMask;
  }
  return slot;
}

void TObservedBook::Rehash(uint32_t slotCount) {
  const uint32_t oldSlotCount = mSlots ? mSlotMask + 1 : 0;
  std::unique_ptr<TEntry[]> oldSlots = std::move(mSlots);
  mSlots = std::make_unique<TEntry[]>(slotCount);
  mSlotMask = slotCount - 1;
  mSlotShift = 64;
  for (uint32_t count = slotCount; count > 1; count /= 2) {
    --mSlotShift;
  }
  mScanStart = 0;
  for (uint32_t i = 0; i < oldSlotCount; ++i) {
    if (oldSlots[i].mObservable) {
      mSlots[ProbedSlot(oldSlots[i].mObservable)] = oldSlots[i];
    }
  }
}

void TObservedBook::EraseSlot(uint32_t slot) {
  // Backward shift: the entries after the hole whose probe passes it move into it, so that no
  // probe meets an empty slot before its entry.
  mSlots[slot] = {};
  --mTableCount;
  uint32_t hole = slot;
  for (uint32_t next = (hole + 1) & mSlotMask; mSlots[next].mObservable; next = (next + 1) & mSlotMask) {
    const uint32_t home = HomeSlot(mSlots[next].mObservable);
    // The entry stays when its home lies cyclically in (hole, next].
    const bool staysPut = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (!staysPut) {
      mSlots[hole] = mSlots[next];
      mSlots[next] = {};
      hole = next;
    }
  }
}
