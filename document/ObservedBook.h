#pragma once

// TObservedBook: an observer's book of the observables it watches, with the number of notifiers
// each holds for it. The first few live in place (most observers watch a few values); the rest
// in an open-addressing table (linear probing over a power-of-two number of slots, at most half
// of them used), which allocates once per doubling rather than once per observable: a document
// node books every undoable member it has, and an instrument's sample generator and split map
// book several observables of each of thousands of samples. An observable is booked in one
// place only. Not synchronised: the observer guards it with its book lock.

#include <cstdint>
#include <memory>

class TObservable;

class TObservedBook {
public:
  TObservedBook() = default;
  TObservedBook(const TObservedBook&) = delete;
  TObservedBook& operator=(const TObservedBook&) = delete;

  // The booked count of the observable; null when it is not booked.
  int* Find(TObservable* observable);
  // One more for the observable: its count goes up, or it is booked with 1.
  void Add(TObservable* observable);
  // Books the observable off, whatever its count; nothing when it is not booked.
  void Erase(TObservable* observable);
  // Room for that many observables in all without growing again (an observer that knows how
  // many it is about to book).
  void Reserve(int count);

  bool IsEmpty() const { return mInPlaceCount == 0 && mTableCount == 0; }
  // How many observables are booked.
  int Count() const { return mInPlaceCount + static_cast<int>(mTableCount); }
  // Some booked observable; null when the book is empty. Taking one and erasing it until the
  // book is empty costs the number of slots once in all, not once per call.
  TObservable* Any();
  // Exchanges the whole contents with the other book: an observer that detaches from
  // everything takes its book at once, instead of one observable per look.
  void Swap(TObservedBook& other);
  // Calls the function with every booked observable, in no particular order.
  template <class TFunction>
  void ForEachObservable(TFunction function) const {
    for (int i = 0; i < mInPlaceCount; ++i) {
      function(mInPlace[i].mObservable);
    }
    if (mTableCount == 0) {
      return;
    }
    for (uint32_t slot = 0; slot <= mSlotMask; ++slot) {
      if (mSlots[slot].mObservable) {
        function(mSlots[slot].mObservable);
      }
    }
  }

private:
  struct TEntry {
    TObservable* mObservable = nullptr;
    int mCount = 0;
  };
  static constexpr int kInPlaceCount = 4;
  static constexpr uint32_t kFirstTableSlots = 16;

  uint32_t HomeSlot(const TObservable* observable) const;
  // The slot that holds the observable, or the empty slot where its probe ends.
  uint32_t ProbedSlot(const TObservable* observable) const;
  // Makes that many slots (a power of two, more than twice the entries) and puts every entry
  // back.
  void Rehash(uint32_t slotCount);
  void EraseSlot(uint32_t slot);

  TEntry mInPlace[kInPlaceCount];
  int mInPlaceCount = 0;
  // The table: empty slots hold no observable. mSlotMask + 1 slots when made; a slot's home is
  // the top bits of the address's Fibonacci hash, mSlotShift the bits it drops.
  std::unique_ptr<TEntry[]> mSlots;
  uint32_t mSlotMask = 0;
  uint32_t mSlotShift = 64;
  uint32_t mTableCount = 0;
  // Where Any starts looking round the table: where it last found an observable. Erasing what
  // it found moves others only into slots from there on, so that a whole emptying goes round
  // once.
  uint32_t mScanStart = 0;
};
