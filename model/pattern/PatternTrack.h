#pragma once

// TPatternTrack: the lines and automation of one sequencer track inside one pattern, a
// pattern slot. The kind follows the sequencer track's (master, send and group slots take no
// note columns and one to eight effect columns); the column layout is read from and written
// to the sequencer track at the slot's index, the same in every pattern.
//
// A slot may show the slot of the same track in another pattern (an alias, mAliasPatternIndex):
// every line query and edit then reaches that slot. Aliases never chain and never name their
// own pattern; an index read from a file that breaks either rule, or names no pattern, is
// taken as no alias, so the slot reads its own (empty) lines.
//
//   slot->CreateSlotAlias(2);   // one undo step: the slot shows pattern 2's slot
//   slot->MakeSlotUnique();     // a copy of pattern 2's lines, no alias any more
//
// Every line change updates the automation cache of each slot that shows the lines (those that
// alias it from the pool's list of aliasing slots), unless the pool holds its line writes: then
// the caches are built once when the hold ends.
// Everything runs on the document's GUI thread.

#include "base/core/Ptr.h"
#include "base/values/Color.h"
#include "document/ObservableValue.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/pattern/PatternTrackAliasChangedObservable.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackAutomationCache.h"

#include <utility>
#include <vector>

class TKorvaneSong;
class TPatternSongContext;
class TPattern;
class TPatternPool;
class TPatternTrackAutomationCacheImpl;
class TSequencerTrack;

class TPatternTrack : public TPatternLineContainer {
public:
  TPatternTrack();
  ~TPatternTrack() override;

  void OnAfterLoading(bool succeeded) override;

  // ---- presets: a slot has none
  TPresetKind PresetKind() const override { return {.typeName = TString(u"PatternTrack")}; }
  void ResetToDefaults() override {}
  bool LoadPreset(const TString& path) override { return false; }
  bool SavePreset(const TString& path) override { return false; }

  // ---- layout
  int NumberOfLines() const override { return mNumberOfLines; }
  // The cache is rebuilt, the automation's curves follow, and so does the pattern.
  void SetNumberOfLines(int count) override;
  int MinNoteColumns() const override { return mColumnLimits.mMinNoteColumns; }
  int MaxNoteColumns() const override { return mColumnLimits.mMaxNoteColumns; }
  int MinEffectColumns() const override { return mColumnLimits.mMinEffectColumns; }
  int MaxEffectColumns() const override { return mColumnLimits.mMaxEffectColumns; }
  int VisibleNoteColumns() const override;
  void SetVisibleNoteColumns(int count) override;
  int VisibleEffectColumns() const override;
  void SetVisibleEffectColumns(int count) override;
  bool InstrumentColumnIsVisible() const override { return true; }
  void SetInstrumentColumnIsVisible(bool visible) override {}
  bool VolumeColumnIsVisible() const override;
  void SetVolumeColumnIsVisible(bool visible) override;
  bool PanningColumnIsVisible() const override;
  void SetPanningColumnIsVisible(bool visible) override;
  bool DelayColumnIsVisible() const override;
  void SetDelayColumnIsVisible(bool visible) override;
  bool SampleEffectsColumnIsVisible() const override;
  void SetSampleEffectsColumnIsVisible(bool visible) override;
  bool IsValidEffectColumnCommand(TCharacterPair number) const override { return true; }
  // The sample commands of the note columns, the phrase's list and "0Z".
  bool IsValidSampleEffectCommand(TCharacterPair number) const override;

  // ---- rows: an alias slot forwards to its target
  bool HasContent() const override;
  TObservableList<TPatternLine>& Lines() override;
  bool IsLineEmpty(int row) const override;
  const TPatternLine& GetLine(int row) const override;
  void SetLine(int row, const TPatternLine& line, bool notify) override;
  void ClearLines() override;
  void SwapNoteColumns(int first, int second) override;
  void SwapEffectColumns(int first, int second) override;
  // Alias released, colour off, own lines and envelopes removed.
  void Reset() override;
  // The other slot's alias or content, then its envelopes.
  void CopyAllLinesFrom(const TPatternLineContainer& other) override;
  // Unique first, then the lines and the envelopes pasted from the row on.
  void CopyLinesFrom(const TPatternLineContainer& other, int firstRow) override;
  void OnLineChanged(int row, const TPatternLine& oldLine, const TPatternLine& newLine) override;

  // ---- place
  // The pattern that holds the slot: the one it is connected to, else its parent.
  TPattern* GetPattern() const;
  // The pattern connects the slots it holds and disconnects them when they go.
  void SetConnectedPattern(TPattern* pattern) { mpPattern = pattern; }
  int GetPatternIndex() const;
  void SetPatternIndex(int index, bool isExplicit);
  int GetTrackIndex() const;
  void SetTrackIndex(int index, bool isExplicit);
  // The index the slot was given, -1 before it has one (GetTrackIndex then finds its place).
  int CachedTrackIndex() const { return mTrackIndex; }
  // The song's sequencer track at the slot's index; null outside a song.
  TSequencerTrack* GetSequencerTrack() const;
  // Defined beside the song (KorvaneSong.cpp), for the layers above; the slot's own code reaches
  // its song only through SongContext, so that the patterns need not include the song.
  TKorvaneSong* Song() const;
  TPatternSongContext* SongContext() const;

  // ---- aliases
  // The slot of this track in the alias pattern; null for an own slot (and for an index that
  // breaks the alias rules).
  TPatternTrack* GetAliasTarget() const;
  bool IsAlias() const { return GetAliasTarget() != nullptr; }
  // One undo step "Create Pattern Slot Alias"; -1 releases. Slots that showed this one show
  // the new target; an own slot loses its lines.
  void CreateSlotAlias(int patternIndex);
  // "Release Pattern Slot Alias": the slot shows its own lines again, which are empty.
  void ReleaseSlotAlias();
  // "Unique Pattern Slot Copy": an alias becomes an own slot with a copy of the target's lines.
  void MakeSlotUnique();
  // Releases the alias, then the other's colour and lines.
  void CopyContentFrom(const TPatternTrack& other);
  // The patterns whose slot of this track shows this slot, from pattern 0 up.
  std::vector<int> CollectAliasingPatterns() const;

  // ---- the end of a hold of the pool's line writes (PatternPool.h)
  // The automation caches of this slot and of every slot that shows it, built anew.
  void RebuildCachesOfShownLines();
  // The row changed during the hold: its callbacks hear of it once, from the line before.
  void ReportHeldLineChange(int row, const TPatternLine& before);

  // ---- the scans behind the automation cache
  // A command counts only with an amount its number allows: "ZT" from 0x14; "ZL" 1..31 under
  // the speed-based engines (below version 3), else from 1; "ZK" any under them, else 1..16.
  // Outside a song the newest engine's rules hold.
  bool IsValidCommandAmount(TCharacterPair number, uint8_t amount) const;
  // The visible effect columns, last first; forwards from max(start, 0) below end, backwards
  // from start down to max(end, 0). MIDI command data is no command.
  TPatternTrackAutomationCache::TEffectEvent FindEffectEvent(TCharacterPair number, int start, int end,
                                                             bool backwards) const;
  TPatternTrackAutomationCache::TEffectEvent FindEffectEventInColumn(TCharacterPair number, int column, int start,
                                                                     int end, bool backwards) const;
  // Over all stored lines and effect columns 0..7; "00" and "00" when none is used.
  std::pair<TCharacterPair, TCharacterPair> EffectNumberRange() const;
  void VisitEffectEvents(TPatternTrackAutomationCache::TEffectEventVisitor& visitor) const;

  TPatternTrackAutomation& Automation() const { return *mpAutomations; }
  TPatternTrackAutomationCacheImpl& AutomationCache() const { return *mpAutomationCache; }
  TPatternTrackAliasChangedObservable& AliasChangedObservable() { return mAliasChanged; }

  TObservableBaseType<int> mAliasPatternIndex{-1};
  TObservableBaseType<bool> mColorEnabled{false};
  TObservableBaseType<TColor> mColor;

protected:
  // The columns a slot of the track's kind shows at the least and at the most.
  struct TColumnLimits {
    int mMinNoteColumns;
    int mMaxNoteColumns;
    int mMinEffectColumns;
    int mMaxEffectColumns;
  };
  // A sequencer track's slot: one to twelve note columns, up to eight effect columns.
  static constexpr TColumnLimits kNoteTrackColumns{1, 12, 0, 8};
  // The slot of a track without notes (the master, a send or a group track): no note columns,
  // one to eight effect columns.
  static constexpr TColumnLimits kColumnsWithoutNotes{0, 0, 1, 8};
  explicit TPatternTrack(const TColumnLimits& columnLimits);

private:
  void OnAliasIndexChanged(TObservable* sender, int code);
  void SendAliasEvent(int aliasIndex, int code);
  void UpdateCacheForColumns(TPatternTrack& slot, const TPatternLine& oldLine, const TPatternLine& newLine);
  // The caches of every slot that shows this one's lines.
  void UpdateCachesForLine(int row, const TPatternLine& oldLine, const TPatternLine& newLine);
  // The slot of this track in the pattern, from the pool.
  TPatternTrack* SlotInPattern(int patternIndex) const;
  // The pool of the connected pattern; null outside one.
  TPatternPool* ConnectedPool() const;
  // The effect column when it holds the number as a valid command.
  bool IsEffectEventAt(const TPatternLine& line, int column, TCharacterPair number) const;
  // Stores every row of the other without the set-line listeners.
  void CopyRowsFrom(const TPatternLineContainer& other);

  const TColumnLimits mColumnLimits;
  TPtr<TPatternTrackAutomation> mpAutomations;
  TPtr<TPatternTrackAutomationCacheImpl> mpAutomationCache;
  TPatternTrackAliasChangedObservable mAliasChanged;
  TPattern* mpPattern = nullptr;
  int mTrackIndex = -1;
  int mPatternIndex = -1;
  int mNumberOfLines = -1;
  bool mExplicitIndices = false;
};
