// The pool's held line writes and its list of aliasing slots (PatternPool.h).

#include "base/core/ScopedFlag.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Bumped by every change of any slot's layout, in any instance: a pool's list of aliasing slots
// is good while it was built at the current value.
std::atomic<int64_t> gAliasLayoutGeneration{0};

const std::vector<TPatternTrack*>& NoAliasingSlots() {
  static const std::vector<TPatternTrack*> none;
  return none;
}

}  // namespace

TPatternPool::TLineWriteHold::TLineWriteHold(TPatternPool& pool) : mPool(&pool) { ++pool.mLineWriteHolds; }

TPatternPool::TLineWriteHold::~TLineWriteHold() {
  if (TPatternPool* pool = mPool.Get()) {
    pool->EndLineWriteHold();
  }
}

void TPatternPool::HoldLineChange(TPatternTrack& slot, int row, const TPatternLine& oldLine) {
  if (mLastHeldSlot >= mHeldSlots.size() || mHeldSlots[mLastHeldSlot].mAddress != &slot) {
    // A slot that went during the hold may have left its address to a new one.
    const auto found = std::find_if(mHeldSlots.begin(), mHeldSlots.end(), [&](const THeldSlot& entry) {
      return entry.mAddress == &slot && entry.mSlot.Get() == &slot;
    });
    if (found == mHeldSlots.end()) {
      mHeldSlots.push_back({TWeakPtr<TPatternTrack>(&slot), &slot,
                            std::vector<bool>(static_cast<std::size_t>(TPatternLineContainer::kNumberOfRows)), {}, {}});
      mLastHeldSlot = mHeldSlots.size() - 1;
    } else {
      mLastHeldSlot = static_cast<std::size_t>(found - mHeldSlots.begin());
    }
  }
  THeldSlot& held = mHeldSlots[mLastHeldSlot];
  const auto at = static_cast<std::size_t>(row);
  if (at >= held.mRowHeld.size() || held.mRowHeld[at]) {
    return;
  }
  held.mRowHeld[at] = true;
  if (oldLine.IsEmpty()) {
    held.mRows.emplace_back(row, -1);
    return;
  }
  held.mRows.emplace_back(row, static_cast<int>(held.mLinesBefore.size()));
  held.mLinesBefore.emplace_back(oldLine, row);
}

void TPatternPool::EndLineWriteHold() {
  if (--mLineWriteHolds > 0) {
    return;
  }
  // The caches first, for every held slot: the listeners may ask them about any line.
  std::vector<THeldSlot> held;
  held.swap(mHeldSlots);
  mLastHeldSlot = 0;
  for (const THeldSlot& entry : held) {
    if (TPatternTrack* slot = entry.mSlot.Get()) {
      slot->RebuildCachesOfShownLines();
    }
  }
  // The states read the caches; a refresh the hold deferred waits no longer for loading or
  // undo when neither runs. Refreshed, they need nothing from the rows reported below.
  bool refreshed = false;
  if (mRefreshAfterLineWriteHold) {
    mRefreshAfterLineWriteHold = false;
    if (!DefersAutomationRefresh()) {
      RefreshParameterAutomationStates();
      refreshed = true;
    }
  }
  std::optional<TScopedFlag> reportingRefreshed;
  if (refreshed) {
    reportingRefreshed.emplace(mReportingRefreshedLines);
  }
  for (THeldSlot& entry : held) {
    TPatternTrack* slot = entry.mSlot.Get();
    if (!slot) {
      continue;
    }
    std::sort(entry.mRows.begin(), entry.mRows.end(),
              [](const auto& first, const auto& second) { return first.first < second.first; });
    for (const auto& [row, before] : entry.mRows) {
      slot->ReportHeldLineChange(row, before < 0 ? TPatternLineContainer::SharedEmptyLine()
                                                 : entry.mLinesBefore[static_cast<std::size_t>(before)]);
    }
  }
}

void TPatternPool::NoteAliasLayoutChange() { gAliasLayoutGeneration.fetch_add(1, std::memory_order_relaxed); }

const std::vector<TPatternTrack*>& TPatternPool::AliasingSlots(int patternIndex, int trackIndex) {
  const int64_t generation = gAliasLayoutGeneration.load(std::memory_order_relaxed);
  if (generation != mAliasLayoutGeneration) {
    mAliasingSlots.clear();
    for (int p = 0; p < mpPatterns->Count(); ++p) {
      const TPattern& pattern = *mpPatterns->At(p);
      for (int t = 0; t < pattern.TrackCount(); ++t) {
        TPatternTrack* slot = pattern.Track(t);
        const int alias = slot->mAliasPatternIndex.Value();
        if (alias == -1 || alias == p) {
          continue;
        }
        const std::pair<int, int> key{alias, t};
        auto found = std::find_if(mAliasingSlots.begin(), mAliasingSlots.end(),
                                  [&](const auto& entry) { return entry.first == key; });
        if (found == mAliasingSlots.end()) {
          mAliasingSlots.push_back({key, {}});
          found = mAliasingSlots.end() - 1;
        }
        found->second.push_back(slot);
      }
    }
    mAliasLayoutGeneration = generation;
  }
  for (const auto& [key, slots] : mAliasingSlots) {
    if (key.first == patternIndex && key.second == trackIndex) {
      return slots;
    }
  }
  return NoAliasingSlots();
}
