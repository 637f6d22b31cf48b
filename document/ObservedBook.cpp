#include "document/ObservedBook.h"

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
  if (int* count = Find(observable)) {
    ++*count;
    return;
  }
  if (mInPlaceCount < kInPlaceCount) {
    mInPlace[mInPlaceCount++] = {observable, 1};
    return;
  }
  // At most half of the slots in use keeps the probes short.
  if (!mSlots || 2 * (mTableCount + 1) > mSlotMask + 1) {
    Grow();
  }
  mSlots[ProbedSlot(observable)] = {observable, 1};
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

uint32_t TObservedBook::HomeSlot(const TObservable* observable) const {
  // Fibonacci hashing: the product's upper half mixes every bit of the address into the
  // slot, the low ones that alignment leaves zero included.
  const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(observable)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(mixed >> 32) & mSlotMask;
}

uint32_t TObservedBook::ProbedSlot(const TObservable* observable) const {
  uint32_t slot = HomeSlot(observable);
  while (mSlots[slot].mObservable && mSlots[slot].mObservable != observable) {
    slot = (slot + 1) & mSlotMask;
  }
  return slot;
}

void TObservedBook::Grow() {
  const uint32_t oldSlotCount = mSlots ? mSlotMask + 1 : 0;
  const uint32_t slotCount = oldSlotCount == 0 ? kFirstTableSlots : 2 * oldSlotCount;
  std::unique_ptr<TEntry[]> oldSlots = std::move(mSlots);
  mSlots = std::make_unique<TEntry[]>(slotCount);
  mSlotMask = slotCount - 1;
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
