#pragma once

// TPatternTrackAutomationCache: finds the pattern commands of one effect number in one track
// fast. For every effect number that occurs in the track it keeps, per effect column 0..7, the
// first and the last line holding it; only when the table cannot answer does it scan the lines.
// The lookup logic lives here and reads the track only through the virtual operations: the
// document's pattern tracks (TPatternTrackAutomationCacheImpl) and the player's copies answer
// them from their own lines.
//
//   const TEffectEvent next = cache.FindNextEvent(visibleColumns, MakeCharacterPair('Z', 'B'), line);
//   if (next.IsEvent()) { ...a pattern break at next.mLine... }
//
// The table takes its memory from the implementation (AllocateTableMemory), so that the audio
// side can keep its copies in preallocated pools. Lookups allocate nothing. While switched off
// (a clipboard copy of a track) the three updates do nothing.
//
// A cache belongs to the thread that changes its track's lines: the GUI thread for the
// document's, the Audio role for the player's.

#include "base/core/ReferenceCountable.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineEffectColumn.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

class TFilterDeviceParameter;

class TPatternTrackAutomationCache : public TReferenceCountable {
public:
  static constexpr int kNumberOfColumns = 8;

  // A command found: its line and amount; line -1 when there is none.
  struct TEffectEvent {
    int16_t mLine = -1;
    uint8_t mValue = 0;

    bool IsEvent() const { return mLine >= 0; }
    bool operator==(const TEffectEvent&) const = default;
  };

  // An automation value: the envelope's play mode, the value and its line; {0, -1, -1} for
  // none.
  struct TEnvelopeValue {
    int mPlayMode = 0;
    float mValue = -1.0f;
    int mLine = -1;

    bool IsValue() const { return mValue != -1.0f; }
    bool operator==(const TEnvelopeValue&) const = default;
  };

  // One effect number's first events of columns 0..7, then its last events.
  struct TEntry {
    TCharacterPair mNumber = 0;
    TEffectEvent mFirst[kNumberOfColumns];
    TEffectEvent mLast[kNumberOfColumns];

    bool HasEvents() const;
    bool operator==(const TEntry&) const = default;
  };

  // What Rebuild hands the events to, one call per valid command of any of the 8 columns.
  class TEffectEventVisitor {
  public:
    virtual void Visit(int line, int column, TCharacterPair number, uint8_t value) = 0;

  protected:
    ~TEffectEventVisitor() = default;
  };

  TPatternTrackAutomationCache();
  ~TPatternTrackAutomationCache() override;
  TPatternTrackAutomationCache(const TPatternTrackAutomationCache&) = delete;
  TPatternTrackAutomationCache& operator=(const TPatternTrackAutomationCache&) = delete;

  // ---- what the implementation answers from its lines
  virtual int NumberOfLines() const = 0;
  // The lowest and the highest effect number other than "00"; "00" and "00" when none.
  virtual std::pair<TCharacterPair, TCharacterPair> EffectNumberRange() const = 0;
  // Forwards from max(start, 0) up to the end (excluded), or backwards from start down to
  // max(end, 0); the visible effect columns from the last to the first.
  virtual TEffectEvent FindEffectEvent(TCharacterPair number, int start, int end, bool backwards) const = 0;
  virtual TEffectEvent FindEffectEventInColumn(TCharacterPair number, int column, int start, int end,
                                               bool backwards) const = 0;
  // Every valid command of the stored lines, in line order.
  virtual void VisitEffectEvents(TEffectEventVisitor& visitor) const = 0;
  virtual bool HasEnvelopeData(const TFilterDeviceParameter* parameter) const = 0;
  // The value of the parameter's envelope at the time (1/256 lines).
  virtual TEnvelopeValue EnvelopeValueAt(int time, const TFilterDeviceParameter* parameter) const = 0;
  // The number entered the table or left it.
  virtual void OnEffectNumberPresenceChanged(TCharacterPair number) = 0;
  // The table's memory: `size` bytes, or null when none can be had (the table then stays as
  // it is); and its release.
  virtual void* AllocateTableMemory(std::size_t size) = 0;
  virtual void FreeTableMemory(void* memory) = 0;

  // ---- switch and updates
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }
  // One column's first and last event of one number.
  void UpdateColumn(int column, TCharacterPair number);
  // An effect column of a line changed from the old to the new value.
  void OnEffectColumnChanged(int column, const TPatternLineEffectColumn& oldValue,
                             const TPatternLineEffectColumn& newValue);
  // The whole table anew, with the presence calls of every number that entered or left it:
  // first those outside the new range, then the others in base-36 order.
  void Rebuild();
  // Gives the table back (before the implementation goes).
  void ReleaseTable();

  // ---- lookups (no allocation)
  // From line -1: the earliest first event of the columns. Otherwise the earliest first event
  // at or after the line, scanning when some column's first event lies before it.
  TEffectEvent FindNextEvent(int columnCount, TCharacterPair number, int line) const;
  TEffectEvent FindPreviousEvent(int columnCount, TCharacterPair number, int line) const;
  bool ContainsEffectNumber(TCharacterPair number) const;
  bool HasEventsInColumns(int columnCount, TCharacterPair number) const;
  TEnvelopeValue EnvelopeValueAtLine(const TFilterDeviceParameter* parameter, int line) const;
  TEnvelopeValue EnvelopeEventAtLine(const TFilterDeviceParameter* parameter, int line) const;

  int EntryCount() const { return mCount; }
  // In ascending number order.
  const TEntry& EntryAt(int index) const { return mEntries[index]; }
  // Null when the number is not in the table.
  const TEntry* FindEntry(TCharacterPair number) const;

private:
  // The number's first (or last) events of the columns below the count (at most
  // kNumberOfColumns); none when the number is not in the table.
  std::span<const TEffectEvent> ColumnEvents(int columnCount, TCharacterPair number, bool last) const;
  int IndexOf(TCharacterPair number) const;
  // The entry of a new number at its sorted place; null when no memory could be had.
  TEntry* InsertEntry(TCharacterPair number);
  void RemoveEntryAt(int index);
  bool Reserve(int capacity);

  TEntry* mEntries = nullptr;
  int mCount = 0;
  int mCapacity = 0;
  bool mEnabled = true;
};
