#pragma once

// TPlayerPatternTrack: the audio side of one track slot of a pattern: its lines (a sparse line
// store), its automation and its automation cache. A slot that aliases the same track of
// another pattern reads and writes that track's lines, one level deep: a target that is itself
// an alias gives no lines. The column-visibility answers are the song track's audio copies.
//
// Made on the editing thread (with its lines copied from the document and, without an alias,
// its cache built); changed on the audio thread by line commands and the pool's notifications.

#include "base/core/Ptr.h"
#include "model/pattern/CharacterPair.h"
#include "player/common/PlayerPatternLineContainer.h"
#include "player/song/PlayerPatternSongContext.h"

#include <utility>

class TPatternTrack;
class TPlayerPatternPool;
class TPlayerPatternTrackAutomation;
class TPlayerPatternTrackAutomationCache;

class TPlayerPatternTrack : public TPlayerPatternLineContainer {
public:
  // A command found by the event searches: its line and value; line -1 for none.
  struct TEvent {
    int mLine = -1;
    uint8_t mValue = 0;
    bool operator==(const TEvent&) const = default;
  };

  TPlayerPatternTrack(TPlayerPatternSongContext* song, TPlayerPatternPool* pool, TPatternTrack* track,
                      int trackIndex, int patternIndex, int aliasPatternIndex, int numberOfLines);
  ~TPlayerPatternTrack() override;

  int NumberOfVisibleNoteColumns() const override;
  int NumberOfVisibleEffectColumns() const override;
  bool InstrumentColumnIsVisible() const override { return false; }
  // The song track's settings (defaults for a slot without one).
  bool VolumeColumnIsVisible() const override;
  bool PanningColumnIsVisible() const override;
  bool DelayColumnIsVisible() const override;
  bool SampleEffectColumnIsVisible() const override;
  int NumberOfLines() const override { return mNumberOfLines; }
  // Effect column 0 of a line whose last visible note column has an instrument and, with the
  // panning column shown, panning "M0".."M3".
  bool IsMidiCommandLine(const TPlayerPatternLine& line, int column) const override;
  // Through the alias target.
  const TPlayerPatternLine& Line(int index) const override;
  void SetLine(int index, const TPlayerPatternLine& line, bool notify, TPtr<TPlayerPatternLine>* spare = nullptr) override;
  // Updates the caches of this track and of every track that aliases it.
  void OnLineChanged(int index, const TPlayerPatternLine& oldLine, const TPlayerPatternLine& newLine) override;

  int TrackIndex() const { return mTrackIndex; }
  int PatternIndex() const { return mPatternIndex; }
  void SetTrackIndex(int index);
  void SetPatternIndex(int index) { mPatternIndex = index; }
  void SetNumberOfLines(int count) { mNumberOfLines = count; }
  int AliasPatternIndex() const { return mAliasPatternIndex; }
  void SetAliasPatternIndex(int index) { mAliasPatternIndex = index; }
  bool IsAutomationCacheBuilt() const { return mAutomationCacheBuilt; }
  void SetAutomationCacheBuilt() { mAutomationCacheBuilt = true; }
  TPatternTrack* Document() const { return mpPatternTrack.Get(); }

  // Null without alias, or when the target is an alias itself or missing.
  TPlayerPatternTrack* AliasTarget() const;
  // The track whose lines this one reads: the target, itself without an alias, null for a
  // broken alias.
  const TPlayerPatternTrack* LineSource() const;
  bool HasLines() const;
  // The lowest and highest effect number other than "00" of the source's lines; "00" twice
  // without one.
  std::pair<TCharacterPair, TCharacterPair> EffectNumberRange() const;
  // Whether the value makes the command a valid global command ("ZT" from 20, "ZL" and "ZK" by
  // the song's engine version); any value for other numbers.
  bool IsValidGlobalCommandValue(TCharacterPair number, uint8_t value) const;
  // Forwards from max(start, 0) below min(stop, size), or backwards from min(start, size - 1)
  // down to max(stop, 0); the visible effect columns from the last down to 0.
  TEvent FindEvent(TCharacterPair number, int start, int stop, bool reverse) const;
  TEvent FindEventInColumn(TCharacterPair number, int column, int start, int stop, bool reverse) const;
  // Whether the lines differ (aliases of one another never do).
  bool DiffersFrom(const TPlayerPatternTrack& other) const;

  TPlayerPatternTrackAutomation& Automation() const { return *mpAutomation; }
  TPlayerPatternTrackAutomationCache& AutomationCache() const { return *mpAutomationCache; }
  void RebuildAutomationCache();

private:
  using TColumnSettings = TPlayerTrackColumnLayout;
  TColumnSettings ColumnSettings() const;
  TEvent FindEventInColumns(TCharacterPair number, const int* columns, int columnCount, int start, int stop,
                            bool reverse) const;
  void UpdateCacheColumns(const TPlayerPatternLine& oldLine, const TPlayerPatternLine& newLine);
  TPlayerPatternSongContext* Song() const { return mpSong; }

  TPlayerPatternSongContext* mpSong;
  int mTrackIndex;
  int mPatternIndex;
  int mNumberOfLines;
  TPtr<TPatternTrack> mpPatternTrack;
  TPtr<TPlayerPatternTrackAutomation> mpAutomation;
  TPtr<TPlayerPatternTrackAutomationCache> mpAutomationCache;
  int mAliasPatternIndex;
  bool mAutomationCacheBuilt = false;
  // True while the constructor runs (on the editing thread): the settings come from the
  // document then.
  bool mReadsDocument = true;
  TPlayerPatternPool* mpPool;
};
