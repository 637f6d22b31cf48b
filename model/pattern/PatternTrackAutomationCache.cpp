/*
 * Keeps a small table, sorted by effect number, of the first and last event of each number per
 * effect column, so that most searches need no walk over the lines. UpdateColumn refreshes one
 * number in one column by scanning that column, while Rebuild gathers the events in one pass and
 * merges them into the table. Each presence call follows the table change it tells of, so a
 * receiver already sees the new state. Lookups answer from the stored ends and fall back to a line
 * scan when an event between those ends could be the right one. Table memory comes from virtual
 * functions, so inserts can fail and ReleaseTable has to run while the derived object still
 * exists.
 */
#include "model/pattern/PatternTrackAutomationCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

static_assert(std::is_trivially_copyable_v<TPatternTrackAutomationCache::TEntry>,
              "entries move by copying their bytes");

constexpr TCharacterPair kNoEffectNumber = TPatternLineEffectColumn::kEmptyNumber;
constexpr int kFirstTableCapacity = 8;
constexpr int kCacheUnitsPerLine = 256;

// Lower-case letters do not count, so a number holding one is passed over by the merge in Rebuild.
bool IsCacheBase36Character(char character) {
  return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z');
}

bool IsCacheBase36Number(TCharacterPair number) {
  return IsCacheBase36Character(FirstCharacter(number)) && IsCacheBase36Character(SecondCharacter(number));
}

// The first entry of a sorted array whose number is at least `from` and made of base-36
// digits; null when there is none.
const TPatternTrackAutomationCache::TEntry* FirstBase36EntryFrom(const TPatternTrackAutomationCache::TEntry* entries,
                                                                 int count, uint32_t from) {
  if (count == 0) {
    return nullptr;
  }
  const auto* end = entries + count;
  const auto* found = std::lower_bound(entries, end, from, [](const TPatternTrackAutomationCache::TEntry& entry,
                                                              uint32_t key) { return entry.mNumber < key; });
  // The array is sorted by the whole number, so entries with other characters may lie between
  // base-36 ones and are stepped over one at a time.
  while (found != end && !IsCacheBase36Number(found->mNumber)) {
    ++found;
  }
  return found != end ? found : nullptr;
}

// Room for `wanted` entries in an array of `count` entries in memory of the cache's
// implementation: a full array grows to twice its capacity, at least kFirstTableCapacity, and
// at least to `wanted`. False when no memory could be had; the array is left as it was then.
bool ReserveEntries(TPatternTrackAutomationCache& cache, TPatternTrackAutomationCache::TEntry*& entries, int count,
                    int& capacity, int wanted) {
  using TEntry = TPatternTrackAutomationCache::TEntry;
  if (wanted <= capacity) {
    return true;
  }
  // From an empty table one wanted entry gives max(1, 8, 0) = 8 slots, and the ninth entry then
  // gives 16. Growth moves the array, so entry pointers taken before the call are no longer valid.
  const int grownCapacity = std::max({wanted, kFirstTableCapacity, capacity * 2});
  auto* grown = static_cast<TEntry*>(cache.AllocateTableMemory(sizeof(TEntry) * grownCapacity));
  if (!grown) {
    return false;
  }
  if (entries) {
    std::memcpy(static_cast<void*>(grown), entries, sizeof(TEntry) * count);
    cache.FreeTableMemory(entries);
  }
  entries = grown;
  capacity = grownCapacity;
  return true;
}

// The entry of a new number at its sorted place in an array of `count` entries that has room
// for one more: the entries after it move up.
TPatternTrackAutomationCache::TEntry* InsertSortedEntry(TPatternTrackAutomationCache::TEntry* entries, int& count,
                                                       TCharacterPair number) {
  using TEntry = TPatternTrackAutomationCache::TEntry;
  // The number must not be in the array yet, because a second entry for it would go in unnoticed
  // and the searches would only find one of the two.
  TEntry* place = std::lower_bound(entries, entries + count, number,
                                   [](const TEntry& entry, TCharacterPair key) { return entry.mNumber < key; });
  // Source and target overlap, which rules out memcpy. The freed slot still holds the bytes of the
  // entry that moved up, so it is reset to columns without events next.
  std::memmove(static_cast<void*>(place + 1), place, sizeof(TEntry) * (entries + count - place));
  *place = TEntry();
  place->mNumber = number;
  ++count;
  return place;
}

// A sorted array of entries in memory of the cache's implementation, for the events a rebuild
// collects.
class TCollectedEffectEvents : public TPatternTrackAutomationCache::TEffectEventVisitor {
public:
  using TEntry = TPatternTrackAutomationCache::TEntry;

  explicit TCollectedEffectEvents(TPatternTrackAutomationCache& cache) : mCache(cache) {}
  ~TCollectedEffectEvents() {
    if (mEntries) {
      mCache.FreeTableMemory(mEntries);
    }
  }
  // The object owns its array and frees it on destruction, so a copy would free the same memory
  // twice.
  TCollectedEffectEvents(const TCollectedEffectEvents&) = delete;
  TCollectedEffectEvents& operator=(const TCollectedEffectEvents&) = delete;

  void Visit(int line, int column, TCharacterPair number, uint8_t value) override {
    if (number == kNoEffectNumber || column < 0 || column >= TPatternTrackAutomationCache::kNumberOfColumns) {
      return;
    }
    TEntry* entry = FindMutable(number);
    if (!entry) {
      entry = Insert(number);
      if (!entry) {
        // One refused insert marks the whole collection as incomplete, and Rebuild then merges
        // none of it.
        mComplete = false;
        return;
      }
    }
    const TPatternTrackAutomationCache::TEffectEvent event{static_cast<int16_t>(line), value};
    if (!entry->mFirst[column].IsEvent()) {
      entry->mFirst[column] = event;
    }
    entry->mLast[column] = event;
  }

  const TEntry* Find(TCharacterPair number) const {
    const TEntry* begin = mEntries;
    const TEntry* end = mEntries + mCount;
    const TEntry* found = std::lower_bound(
        begin, end, number, [](const TEntry& entry, TCharacterPair key) { return entry.mNumber < key; });
    return found != end && found->mNumber == number ? found : nullptr;
  }
  int Count() const { return mCount; }
  const TEntry* Data() const { return mEntries; }
  // Every event was kept (no memory was refused).
  bool IsComplete() const { return mComplete; }

private:
  TEntry* FindMutable(TCharacterPair number) { return const_cast<TEntry*>(std::as_const(*this).Find(number)); }

  TEntry* Insert(TCharacterPair number) {
    if (!ReserveEntries(mCache, mEntries, mCount, mCapacity, mCount + 1)) {
      return nullptr;
    }
    return InsertSortedEntry(mEntries, mCount, number);
  }

  // Used for its table memory only. It must outlive this object, whose destructor hands the array
  // back through it.
  TPatternTrackAutomationCache& mCache;
  TEntry* mEntries = nullptr;
  int mCount = 0;
  int mCapacity = 0;
  bool mComplete = true;
};

}  // namespace

bool TPatternTrackAutomationCache::TEntry::HasEvents() const {
  // Looking at mFirst is enough, since the first and last event of a column are set and cleared
  // together.
  return std::any_of(std::begin(mFirst), std::end(mFirst), [](const TEffectEvent& event) { return event.IsEvent(); });
}

TPatternTrackAutomationCache::TPatternTrackAutomationCache() = default;

TPatternTrackAutomationCache::~TPatternTrackAutomationCache() {
  // The implementation gives the table back before it goes (its allocator is gone by now).
}

// Leaves an empty table that can be filled again, and a second call finds nothing to free. No
// presence calls are made for the numbers dropped here.
void TPatternTrackAutomationCache::ReleaseTable() {
  if (mEntries) {
    FreeTableMemory(mEntries);
  }
  mEntries = nullptr;
  mCount = 0;
  mCapacity = 0;
}

// ---- the table

int TPatternTrackAutomationCache::IndexOf(TCharacterPair number) const {
  const TEntry* begin = mEntries;
  const TEntry* end = mEntries + mCount;
  const TEntry* found =
      std::lower_bound(begin, end, number, [](const TEntry& entry, TCharacterPair key) { return entry.mNumber < key; });
  // The index holds only until the next insert or removal, which shifts the entries behind it.
  return found != end && found->mNumber == number ? static_cast<int>(found - begin) : -1;
}

const TPatternTrackAutomationCache::TEntry* TPatternTrackAutomationCache::FindEntry(TCharacterPair number) const {
  const int index = IndexOf(number);
  return index >= 0 ? &mEntries[index] : nullptr;
}

bool TPatternTrackAutomationCache::Reserve(int capacity) {
  return ReserveEntries(*this, mEntries, mCount, mCapacity, capacity);
}

TPatternTrackAutomationCache::TEntry* TPatternTrackAutomationCache::InsertEntry(TCharacterPair number) {
  if (!Reserve(mCount + 1)) {
    return nullptr;
  }
  return InsertSortedEntry(mEntries, mCount, number);
}

void TPatternTrackAutomationCache::RemoveEntryAt(int index) {
  // Closes the gap and keeps the capacity. The index must be valid, and telling of the number's
  // departure is left to the caller.
  std::memmove(static_cast<void*>(mEntries + index), mEntries + index + 1, sizeof(TEntry) * (mCount - index - 1));
  --mCount;
}

// ---- updates

void TPatternTrackAutomationCache::UpdateColumn(int column, TCharacterPair number) {
  if (!mEnabled || number == kNoEffectNumber || column < 0 || column >= kNumberOfColumns) {
    return;
  }
  const int lines = NumberOfLines();
  // Reads the lines as they are now, so the change must already be stored in them when an update
  // is called.
  const TEffectEvent first = FindEffectEventInColumn(number, column, 0, lines, false);
  const int index = IndexOf(number);
  if (first.IsEvent()) {
    const TEffectEvent last = FindEffectEventInColumn(number, column, lines - 1, 0, true);
    // A number already in the table has only its ends replaced. It neither enters nor leaves, so
    // no presence call is made.
    if (index >= 0) {
      mEntries[index].mFirst[column] = first;
      mEntries[index].mLast[column] = last;
      return;
    }
    // When memory is refused the number stays out of the table and no presence call is made.
    if (TEntry* entry = InsertEntry(number)) {
      entry->mFirst[column] = first;
      entry->mLast[column] = last;
      OnEffectNumberPresenceChanged(number);
    }
    return;
  }
  if (index < 0) {
    return;
  }
  mEntries[index].mFirst[column] = TEffectEvent();
  mEntries[index].mLast[column] = TEffectEvent();
  // Another column may still hold the number, so the entry goes only when its last column has been
  // emptied.
  if (!mEntries[index].HasEvents()) {
    RemoveEntryAt(index);
    OnEffectNumberPresenceChanged(number);
  }
}

void TPatternTrackAutomationCache::OnEffectColumnChanged(int column, const TPatternLineEffectColumn& oldValue,
                                                         const TPatternLineEffectColumn& newValue) {
  if (!mEnabled) {
    return;
  }
  if (oldValue.mNumber == newValue.mNumber) {
    // The entries store amounts as well as lines, so a new amount under the same number can make a
    // stored first or last event outdated.
    if (oldValue.mValue != newValue.mValue) {
      UpdateColumn(column, newValue.mNumber);
    }
    return;
  }
  // The old number goes first, so its leaving is told before the new one's entering. If either is
  // the empty number, UpdateColumn ignores it, so clearing a command updates just the old number.
  UpdateColumn(column, oldValue.mNumber);
  UpdateColumn(column, newValue.mNumber);
}

void TPatternTrackAutomationCache::Rebuild() {
  if (!mEnabled) {
    return;
  }
  const auto [lowest, highest] = EffectNumberRange();
  for (int i = 0; i < mCount;) {
    // Copied out because RemoveEntryAt overwrites this slot. After a removal the index stays put,
    // as the next entry has moved into it.
    const TCharacterPair number = mEntries[i].mNumber;
    if (lowest == kNoEffectNumber || number < lowest || number > highest) {
      RemoveEntryAt(i);
      OnEffectNumberPresenceChanged(number);
    } else {
      ++i;
    }
  }
  if (lowest == kNoEffectNumber) {
    return;
  }
  // One pass over the lines collects every number's events; the table then takes them number
  // by number and column by column, so that the presence calls come as a column-wise update of
  // every number from the lowest to the highest would make them.
  TCollectedEffectEvents fresh(*this);
  VisitEffectEvents(fresh);
  // Without a full collection, a number missing from it could still be in the lines and would be
  // dropped wrongly. The entries within the range therefore stay as they were.
  if (!fresh.IsComplete()) {
    return;
  }
  uint32_t cursor = lowest;
  while (cursor <= highest) {
    const TEntry* stored = FirstBase36EntryFrom(mEntries, mCount, cursor);
    const TEntry* collected = FirstBase36EntryFrom(fresh.Data(), fresh.Count(), cursor);
    if (!stored && !collected) {
      break;
    }
    // Walks both sorted arrays together, taking the smaller number each time. With A1 and C3
    // stored and B2 collected, the order is A1, B2, C3.
    const TCharacterPair number = stored && collected ? std::min(stored->mNumber, collected->mNumber)
                                  : stored            ? stored->mNumber
                                                      : collected->mNumber;
    if (number > highest) {
      break;
    }
    // Null for a number that is only in the table. Its columns are then cleared one by one until
    // the entry is removed.
    const TEntry* found = std::as_const(fresh).Find(number);
    for (int column = 0; column < kNumberOfColumns; ++column) {
      // Looked up again for each column, since the column before may have inserted or removed the
      // entry.
      const int index = IndexOf(number);
      if (found && found->mFirst[column].IsEvent()) {
        TEntry* entry = index >= 0 ? &mEntries[index] : InsertEntry(number);
        if (!entry) {
          return;
        }
        entry->mFirst[column] = found->mFirst[column];
        entry->mLast[column] = found->mLast[column];
        if (index < 0) {
          // Made as soon as the first column with events is filled, so the later columns of the
          // new entry are still empty during the call.
          OnEffectNumberPresenceChanged(number);
        }
      } else if (index >= 0) {
        mEntries[index].mFirst[column] = TEffectEvent();
        mEntries[index].mLast[column] = TEffectEvent();
        // A number can leave and enter again in one rebuild. If it was stored in column 0 only and
        // is now in column 1 only, column 0 removes the entry and column 1 inserts it, with two
        // presence calls.
        if (!mEntries[index].HasEvents()) {
          RemoveEntryAt(index);
          OnEffectNumberPresenceChanged(number);
        }
      }
    }
    // The sum is made in 32 bits, so stepping past the highest number cannot wrap to a lower one.
    cursor = static_cast<uint32_t>(number) + 1;
  }
}

// ---- lookups

std::span<const TPatternTrackAutomationCache::TEffectEvent> TPatternTrackAutomationCache::ColumnEvents(
    int columnCount, TCharacterPair number, bool last) const {
  const TEntry* entry = number == kNoEffectNumber ? nullptr : FindEntry(number);
  if (!entry) {
    return {};
  }
  // A count of -1 gives no columns and 12 gives 8. The span points into the table and is valid
  // only until the table changes.
  const int columns = std::clamp(columnCount, 0, static_cast<int>(kNumberOfColumns));
  return {last ? entry->mLast : entry->mFirst, static_cast<std::size_t>(columns)};
}

TPatternTrackAutomationCache::TEffectEvent TPatternTrackAutomationCache::FindNextEvent(int columnCount,
                                                                                       TCharacterPair number,
                                                                                       int line) const {
  const int lines = NumberOfLines();
  TEffectEvent best;
  for (const TEffectEvent& first : ColumnEvents(columnCount, number, false)) {
    if (!first.IsEvent()) {
      continue;
    }
    if (line != -1 && (first.mLine < line || first.mLine >= lines)) {
      return FindEffectEvent(number, line, lines, false);
    }
    // On equal lines the higher column wins, which matches the scan's order from the last column
    // to the first.
    if (!best.IsEvent() || first.mLine <= best.mLine) {
      best = first;
    }
  }
  return best;
}

TPatternTrackAutomationCache::TEffectEvent TPatternTrackAutomationCache::FindPreviousEvent(int columnCount,
                                                                                           TCharacterPair number,
                                                                                           int line) const {
  TEffectEvent best;
  for (const TEffectEvent& last : ColumnEvents(columnCount, number, true)) {
    if (!last.IsEvent()) {
      continue;
    }
    // The mirror case: a last event after the line may hide an earlier one at or before it, so the
    // scan goes backwards from the line to 0.
    if (line != -1 && last.mLine > line) {
      return FindEffectEvent(number, line, 0, true);
    }
    if (!best.IsEvent() || last.mLine >= best.mLine) {
      best = last;
    }
  }
  return best;
}

bool TPatternTrackAutomationCache::ContainsEffectNumber(TCharacterPair number) const {
  // Counts a number in any of the eight columns, whereas HasEventsInColumns looks only at those
  // below the given count.
  return number != kNoEffectNumber && FindEntry(number) != nullptr;
}

bool TPatternTrackAutomationCache::HasEventsInColumns(int columnCount, TCharacterPair number) const {
  const std::span<const TEffectEvent> firsts = ColumnEvents(columnCount, number, false);
  return std::any_of(firsts.begin(), firsts.end(), [](const TEffectEvent& event) { return event.IsEvent(); });
}

TPatternTrackAutomationCache::TEnvelopeValue TPatternTrackAutomationCache::EnvelopeValueAtLine(
    const TFilterDeviceParameter* parameter, int line) const {
  int time = line * kCacheUnitsPerLine;
  if (line == -1) {
    line = NumberOfLines();
    // Line -1 asks for the end of the track: with 64 lines the time is 64 * 256 - 1 = 16383, the
    // last unit of the last line.
    time = line * kCacheUnitsPerLine - 1;
  }
  const TEnvelopeValue value = EnvelopeValueAt(time, parameter);
  // In play mode 0 a value whose own line comes after the asked one is not reported. Other play
  // modes skip this check.
  if (!value.IsValue() || (value.mPlayMode == 0 && value.mLine > line)) {
    return TEnvelopeValue();
  }
  return value;
}

TPatternTrackAutomationCache::TEnvelopeValue TPatternTrackAutomationCache::EnvelopeEventAtLine(
    const TFilterDeviceParameter* parameter, int line) const {
  const int start = line == -1 ? 0 : line;
  const TEnvelopeValue value = EnvelopeValueAt(start * kCacheUnitsPerLine, parameter);
  if (!value.IsValue() || (value.mPlayMode == 0 && value.mLine < start)) {
    return TEnvelopeValue();
  }
  return value;
}
