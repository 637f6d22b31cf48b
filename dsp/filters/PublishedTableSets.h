#pragma once

// TPublishedTableSets<TTables>: the process-wide tables of one filter generation, one set per
// sample rate. A set is built off the audio thread into framework memory of its own, published
// whole by one atomic pointer and never written again, so a reader that loads the pointer once
// sees one complete set however often the rate changes meanwhile. The sets of other rates are
// kept (and reused when their rate comes back) until ReleaseSuperseded, which the caller runs
// only when no reader can still hold one (dsp/startup/DspLookupTables.h), or ReleaseAll at
// unload; the rate applied last is the one all readers see.
//
// TTables is a plain aggregate with a field mSampleRate; the unbuilt set (all zero, rate 0) is
// what readers see before the first publication.

#include "base/core/Memory.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

template <class TTables>
class TPublishedTableSets {
public:
  explicit constexpr TPublishedTableSets(const TTables* unbuilt) : mCurrent(unbuilt), mUnbuilt(unbuilt) {}
  TPublishedTableSets(const TPublishedTableSets&) = delete;
  TPublishedTableSets& operator=(const TPublishedTableSets&) = delete;

  // Any thread, the audio thread included: lock-free, one acquire load.
  const TTables* Current() const { return mCurrent.load(std::memory_order_acquire); }

  // Makes the set of `rate` current, building it with build(tables) when no set of that
  // rate exists yet; a rate equal to the current set's does nothing. Never on the audio thread
  // (it allocates and locks). A failed allocation throws TOutOfMemoryException and leaves the
  // current set as it was.
  template <class TRate, class TBuild>
  void Publish(TRate rate, TBuild&& build) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (Current()->mSampleRate == rate) {
      return;
    }
    for (const TNode* node = mBuilt; node; node = node->mNext) {
      if (node->mTables.mSampleRate == rate) {
        mCurrent.store(&node->mTables, std::memory_order_release);
        return;
      }
    }
    TNode* node = new (AllocateMemory(sizeof(TNode))) TNode{};
    build(node->mTables);
    node->mNext = mBuilt;
    mBuilt = node;
    mBuiltCount.fetch_add(1, std::memory_order_relaxed);
    mCurrent.store(&node->mTables, std::memory_order_release);
  }

  // How many sets were built so far (a reused set is not built again).
  int64_t BuiltCount() const { return mBuiltCount.load(std::memory_order_relaxed); }

  // When no reader holds a set loaded before the last publication: frees every set but the
  // current one.
  void ReleaseSuperseded() {
    std::lock_guard<std::mutex> lock(mMutex);
    const TTables* current = Current();
    TNode** link = &mBuilt;
    while (TNode* node = *link) {
      if (&node->mTables == current) {
        link = &node->mNext;
      } else {
        *link = node->mNext;
        FreeMemory(node);
      }
    }
  }

  // How many sets are held (the current one included).
  int HeldCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    int count = 0;
    for (const TNode* node = mBuilt; node; node = node->mNext) {
      ++count;
    }
    return count;
  }

  // At unload, when no reader is left: frees every set and goes back to the unbuilt one.
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCurrent.store(mUnbuilt, std::memory_order_release);
    while (mBuilt) {
      TNode* next = mBuilt->mNext;
      FreeMemory(mBuilt);
      mBuilt = next;
    }
  }

private:
  struct TNode {
    TTables mTables;
    TNode* mNext;
  };

  std::mutex mMutex;
  std::atomic<const TTables*> mCurrent;
  const TTables* mUnbuilt;
  TNode* mBuilt = nullptr;
  std::atomic<int64_t> mBuiltCount{0};
};

// The one process-wide set list of a generation's tables class (TOwner::TRateTables), and the
// unbuilt set its readers see before the first publication.
template <class TOwner>
inline typename TOwner::TRateTables gUnbuiltRateTables{};
template <class TOwner>
constinit inline TPublishedTableSets<typename TOwner::TRateTables> gPublishedRateTables{&gUnbuiltRateTables<TOwner>};

// TPublishedRateTables<TOwner>: the static face that a generation's tables class TOwner takes
// over its set list (class TOwner : public TPublishedRateTables<TOwner>). TOwner::Build(tables,
// sampleRate) fills a set; rates compare as the set's mSampleRate holds them (as integers or as
// floats).
template <class TOwner>
class TPublishedRateTables {
public:
  // The set of the rate applied last; an all-zero set before the first Update. Any thread.
  static const auto* Current() { return gPublishedRateTables<TOwner>.Current(); }
  // Makes the set of the rate current, building it unless a set of that rate exists; a rate
  // equal to the current set's does nothing, and a rate of 0 or below is ignored. Off the
  // audio thread.
  static void Update(int sampleRate) {
    if (sampleRate <= 0) {
      return;
    }
    using TRate = decltype(Current()->mSampleRate);
    gPublishedRateTables<TOwner>.Publish(static_cast<TRate>(sampleRate),
                                         [sampleRate](auto& tables) { TOwner::Build(tables, sampleRate); });
  }
  // Sets built so far in the process.
  static int64_t BuiltSetCount() { return gPublishedRateTables<TOwner>.BuiltCount(); }
  // At unload: frees every set.
  static void ReleaseAll() { gPublishedRateTables<TOwner>.ReleaseAll(); }
  // When no reader can hold an older set: frees the sets of the rates applied before.
  static void ReleaseSuperseded() { gPublishedRateTables<TOwner>.ReleaseSuperseded(); }
  // Sets held now, the current one included.
  static int HeldSetCount() { return gPublishedRateTables<TOwner>.HeldCount(); }
};
