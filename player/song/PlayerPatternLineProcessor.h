#pragma once

// TPlayerPatternLineProcessor: the base of every object that turns lines of pattern data into
// note events: the track players (one per track) and the phrase players of the note columns.
// It reads one line of a line source (a pattern track or an instrument phrase), decides for
// each note column what happens at the start of the line (note-offs, note-ons, volume and
// panning values, sample direction, MIDI messages for MIDI and plug-in instruments, the maybe
// rolls of "0Y" and 'Y' digits) and hands the result to the column's effect receiver.
//
// Reading rules: a two-character field is compared as its 16-bit value; its hex reading takes
// letters above 'F' as F (so a command letter in the first place reads above 0x80) and other
// non-hex characters as 0; command digits read '0'..'9' as 0..9, 'A'..'Z' as 10..35, anything
// else as 0. Hidden volume and panning columns read as "FF", a hidden delay column as 0, a
// hidden sample effects column contributes nothing.
//
// The maybe draws come from the process-wide random seed (RandomSeed.h), shared by every
// audio object.
//
// Audio thread only; no locks, no allocation.

#include "dsp/audio/AudioObject.h"
#include "model/pattern/CharacterPair.h"

#include <cstdint>
#include <memory_resource>
#include <utility>
#include <vector>

class TPlayerPatternLine;
class TPlayerPatternLineContainer;
class TPlayerPatternLineFxProcessor;
class TPlayerSong;
struct TPatternLineNoteColumn;

class TPlayerPatternLineProcessor : public TAudioObject {
public:
  static constexpr int kColumns = 12;
  static constexpr int kEffectColumns = 8;

  // What ProcessLine and the tick work handle, summed.
  enum TProcessingFlags : int {
    kProcessNotes = 1,
    kProcessTrackCommands = 2,
    kProcessMidiMessages = 4,
    kProcessSongCommands = 8,
    kProcessAll = 15,
  };

  // The effect targets of a line: (processor, its line source) pairs.
  using TEffectTarget = std::pair<TPlayerPatternLineProcessor*, const TPlayerPatternLineContainer*>;
  using TEffectTargets = std::pmr::vector<TEffectTarget>;

  explicit TPlayerPatternLineProcessor(TPlayerSong* song);

  TPlayerSong* PlayerSong() const { return mpSong; }

  virtual bool IsPatternDelayActive() const = 0;
  virtual bool IsMutedAt(int sequencePosition) const = 0;
  virtual bool IsColumnMuted(int column) const = 0;
  virtual int NumberOfColumnPlayers() const = 0;
  // The effect receiver of a note column, or null.
  virtual TPlayerPatternLineFxProcessor* ColumnFx(int column) const = 0;
  // The same object, asked for its current note, instrument and velocity.
  virtual TPlayerPatternLineFxProcessor* ColumnState(int column) const = 0;
  // Any visible effect column of the line with a number other than "00" or a value.
  virtual bool HasEffectColumnContent(const TPlayerPatternLineContainer& source, int line) const;
  virtual const TPlayerPatternLine& Line(const TPlayerPatternLineContainer& source, int line) const;
  // Every visible effect column holding the number stores its value: the last match wins.
  virtual bool FindEffectInEffectColumns(const TPlayerPatternLineContainer& source, int line, TCharacterPair number,
                                         int* value) const;
  // The effect columns first; then, with the sample effects column shown, the note column's
  // own effect.
  virtual bool FindEffect(const TPlayerPatternLineContainer& source, int line, int column, TCharacterPair number,
                          int* value) const;
  virtual void CollectEffectTargets(const TPlayerPatternLineContainer& source, TEffectTargets& targets);

  // ---- column values of a line (source, line index, note column)
  float ColumnVolume(const TPlayerPatternLineContainer& source, int line, int column) const;
  // The volume of a note-off as its release velocity 0..127.
  int ColumnReleaseVelocity(const TPlayerPatternLineContainer& source, int line, int column) const;
  float ColumnPanning(const TPlayerPatternLineContainer& source, int line, int column) const;
  bool IsColumnBackwards(const TPlayerPatternLineContainer& source, int line, int column) const;
  bool IsColumnGlide(const TPlayerPatternLineContainer& source, int line, int column) const;
  // -1 without "0S"; a backwards column's offset mirrors (255 - value) unless the column's
  // current note plays a sliced sample.
  int ColumnSampleOffset(const TPlayerPatternLineContainer& source, int line, int column) const;
  int ColumnPhraseTrigger(const TPlayerPatternLineContainer& source, int line, int column) const;
  int ColumnNoteDelayTicks(const TPlayerPatternLineContainer& source, int line, int column) const;
  // 255 without a 'C' digit.
  int ColumnCutTicks(const TPlayerPatternLineContainer& source, int line, int column) const;

  // The line-start work; flags as TProcessingFlags.
  void ProcessLine(const TPlayerPatternLineContainer& source, int sequencePosition, int line, int flags);
  // The column and effect column commands (PlayerPatternLineEffects.cpp): once at the line
  // start (direction and offset, envelope position, column volume), and at every tick of the
  // line, tick 0 included, right after ProcessLine (delayed notes, retriggers, cuts, slides,
  // glides and the other per-tick effects). Both act only with kProcessNotes in the flags; the
  // tick work resets pending modulation whatever the flags. Effect columns reach every effect
  // target of the line (CollectEffectTargets), in stack memory of 16 bytes per track.
  void ProcessLineStartEffects(const TPlayerPatternLineContainer& source, int sequencePosition, int line, int flags);
  void ProcessTick(const TPlayerPatternLineContainer& source, int sequencePosition, int line, int tick, int flags);

  // ---- reading helpers, shared with the tick work
  // The hex reading of a field (letters above 'F' as F, other characters as 0).
  static int HexReading(TCharacterPair pair);
  // A command digit: '0'..'9' 0..9, 'A'..'Z' 10..35, else 0.
  static int DigitReading(char character);
  // A level: a hex reading of at most 0x80.
  static bool IsLevel(TCharacterPair pair) { return HexReading(pair) <= 0x80; }
  // The column's volume and panning as the source shows them ("FF" when hidden).
  static TCharacterPair VisibleVolume(const TPlayerPatternLineContainer& source, const TPatternLineNoteColumn& column);
  static TCharacterPair VisiblePanning(const TPlayerPatternLineContainer& source, const TPatternLineNoteColumn& column);

  double MaybeRandom() const { return mMaybeRandom; }
  bool IsMaybeSuppressed(int column) const { return mMaybeSuppressed[column]; }

protected:
  // Draws a new value, clears the flags and, for a line with content, rolls "0Y" and the
  // per-column 'Y' probabilities.
  void RollMaybeTriggers(const TPlayerPatternLineContainer& source, const TPlayerPatternLine& line, bool lineIsEmpty);
  // The playing song's mPlaybackEngineVersion.
  int PlaybackEngineVersion() const;
  // Whether the sample the column's current note plays on its instrument is sliced.
  bool ColumnPlaysSlicedSample(int column) const;

  TPlayerSong* mpSong;
  double mMaybeRandom = 0.0;
  bool mMaybeSuppressed[kColumns] = {};
  // Per effect column: the last non-zero value of 0D, 0G, 0I, 0O, 0U.
  int32_t mEffectColumnMemory[kEffectColumns] = {};
  // Per note column: the same for the column's sample effect.
  int32_t mSampleEffectMemory[kColumns] = {};
  // Per note column: the last non-zero digit of the volume commands D, G, I, O, U.
  int32_t mVolumeColumnMemory[kColumns] = {};
  // Per note column: the last non-zero digit of the panning commands D, G, I, J, K, O, U.
  int32_t mPanningColumnMemory[kColumns] = {};

private:
  void ProcessLineNoteOffs(const TPlayerPatternLineContainer& source, const TPlayerPatternLine& line, int lineIndex,
                           int columns);
  void ProcessLineNoteOns(const TPlayerPatternLineContainer& source, const TPlayerPatternLine& line, int lineIndex,
                          int columns, int flags);
  void ProcessMidiCommandLine(const TPlayerPatternLineContainer& source, const TPlayerPatternLine& line);
  // A column that the line-start passes consider: not empty, not muted, not rolled away.
  bool IsColumnPlayable(const TPatternLineNoteColumn& column, int index) const;

  // ---- the tick work (PlayerPatternLineEffects.cpp)
  struct TTickColumn;
  // The effect targets into stack memory, then `visit` (TEffectTargets&).
  template <class TVisit>
  void WithEffectTargets(const TPlayerPatternLineContainer& source, TVisit&& visit);
  // A volume or panning column command of a column, its memory already applied.
  void ProcessColumnCommand(const TTickColumn& column, TCharacterPair command, bool panning);
  // A sample effect or effect column command "0x" with its value, memory applied.
  void ProcessEffectCommand(const TTickColumn& column, char letter, int value);
  // Ticks of "Q" and "0Q": the delayed note-off or note-on.
  void ProcessDelayedNote(const TTickColumn& column);
  // "R" (volume change none) and "0R" (x the volume change, y the interval).
  void ProcessRetrigger(const TTickColumn& column, bool effect, int x, int y);
  // Volume and panning memories of the engine versions from 4: the copy handed on.
  TCharacterPair ApplyColumnMemory(TCharacterPair pair, bool panning, int column);
  // "0B", "0E" and "0M" at a line start on note column `index`, from the column's sample effect
  // sub-column or from an effect column. Other letters do nothing.
  void ProcessLineStartCommand(const TPlayerPatternLineContainer& source, int line, int index, char letter, int value,
                               bool effectColumn);
  // The track is muted at the sequence position, or the column is muted or rolled away.
  bool IsColumnSilenced(int sequencePosition, int index) const;
};
