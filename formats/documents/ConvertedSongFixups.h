#pragma once

// The fix-ups of songs converted from old or foreign formats, which state their tempo, speed,
// master volume and device parameters through pattern commands: the song's initial values are
// written into the first pattern of the sequence wherever later patterns change them and the
// first pattern does not already state them at its start. The converters call both before the
// song is activated; they change the song directly (a converted song has no undo history yet).
//
//   InsertInitialGlobalCommands(song);       // "F0", "F1", "FC" where needed
//   CreateInitialParameterAutomation(song);  // one-point envelopes for automated parameters
//
// A converter that keeps its lines outside the song until they are converted (the tracker
// module imports) answers the insertion's questions about them itself (TInitialCommandLines).

#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternTrackAutomationCache.h"

class TKorvaneSong;

// What the insertion asks of the patterns' lines and what it writes into them, by pattern,
// track, line and effect column; the song's patterns and tracks give the layout.
class TInitialCommandLines {
public:
  virtual ~TInitialCommandLines() = default;
  // The first line of the slot whose first `columns` effect columns hold the number (the last
  // of them first on a line), with its amount; none when no line does.
  virtual TPatternTrackAutomationCache::TEffectEvent FirstEvent(int pattern, int track, int columns,
                                                                TCharacterPair number) const = 0;
  virtual bool IsEffectColumnEmpty(int pattern, int track, int line, int column) const = 0;
  virtual void SetEffectColumn(int pattern, int track, int line, int column,
                               const TPatternLineEffectColumn& value) = 0;
};

// Tempo ("F0", tried from line 0), ticks per line ("F1", from line 1) and the master track's
// post volume ("FC", from line 2): each into the first empty effect column of the first pattern,
// tracks visited from the master track on, and above the line where the first pattern itself
// first changes the value. Nothing is written where no column is free. The song's own lines, or
// the lines given.
void InsertInitialGlobalCommands(TKorvaneSong& song);
void InsertInitialGlobalCommands(TKorvaneSong& song, TInitialCommandLines& lines);

// Every automated parameter (but each device's first) that the first pattern neither holds an
// envelope for nor sets at line 0 gets an envelope there with one point at time 0: its current
// value, normalised.
void CreateInitialParameterAutomation(TKorvaneSong& song);
