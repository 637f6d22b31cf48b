/*
 * Turns one line of pattern data into calls on the effect receivers of its note columns.
 * ProcessLine first settles the maybe rolls, then runs a note-off pass over the visible columns,
 * then a note-on pass, and last sends a MIDI command if the line holds one. The Column... readers
 * supply both passes with values, taking hidden volume and panning fields as empty and looking up
 * effects through FindEffect. The rolls leave their outcome in mMaybeSuppressed, which
 * IsColumnPlayable consults, so they must come before the passes.
 */
#include "player/song/PlayerPatternLineProcessor.h"

#include "base/system/RandomSeed.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "player/common/PlayerPatternLine.h"
#include "player/common/PlayerPatternLineContainer.h"
#include "player/voices/PlayerPatternLineFxProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TCharacterPair kLineProcessorEmptyVolPan = TPatternLineNoteColumn::kEmptyVolPan;

constexpr TCharacterPair LineProcessorPair(char first, char second) { return MakeCharacterPair(first, second); }

// The hex value of one character: letters above 'F' count as F, non-hex characters as 0.
int LineProcessorHexDigit(char character) {
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  if (character >= 'A' && character <= 'F') {
    return character - 'A' + 10;
  }
  // A letter past F still gives the full digit, so "YZ" weighs 16 * 15 = 240 in the exclusive draw
  // and gives a probability of 15 / 15 in the single-column roll.
  if (character > 'F' && character <= 'Z') {
    return 15;
  }
  return 0;
}

// A command field: first character the letter.
bool LineProcessorIsCommand(TCharacterPair pair, char letter) {
  // The level test keeps the two readings of a field apart: a field is either a level up to 0x80
  // or a command. "C4" reads as 0xC4, which is above 0x80, and so counts as a command.
  return FirstCharacter(pair) == letter && !TPlayerPatternLineProcessor::IsLevel(pair);
}

}  // namespace

TPlayerPatternLineProcessor::TPlayerPatternLineProcessor(TPlayerSong* song) : mpSong(song) {
  // Drawn here so that MaybeRandom() has a value before the first line is processed. The draw also
  // advances the shared random sequence, so building a processor shifts the later draws of other
  // objects.
  mMaybeRandom = DrawRandomUnit();
}

int TPlayerPatternLineProcessor::HexReading(TCharacterPair pair) { return ParseHexByteMnemonic(pair); }

int TPlayerPatternLineProcessor::DigitReading(char character) { return Base36DigitValue(character); }

// Readers of the volume field go through here. The empty value reads as 0xFF, above the level
// limit, and starts with F, which none of the commands tested in this code use, so a hidden column
// yields neither level nor command.
TCharacterPair TPlayerPatternLineProcessor::VisibleVolume(const TPlayerPatternLineContainer& source,
                                                          const TPatternLineNoteColumn& column) {
  return source.VolumeColumnIsVisible() ? column.mVolume : kLineProcessorEmptyVolPan;
}

TCharacterPair TPlayerPatternLineProcessor::VisiblePanning(const TPlayerPatternLineContainer& source,
                                                           const TPatternLineNoteColumn& column) {
  return source.PanningColumnIsVisible() ? column.mPanning : kLineProcessorEmptyVolPan;
}

bool TPlayerPatternLineProcessor::HasEffectColumnContent(const TPlayerPatternLineContainer& source, int line) const {
  const TPlayerPatternLine& record = Line(source, line);
  // The visible count is capped at the effect columns in use, so a larger count from the source
  // cannot index past them.
  const int columns = std::min(source.NumberOfVisibleEffectColumns(), TPlayerPatternLine::kUsedEffectColumns);
  for (int column = 0; column < columns; ++column) {
    const TPatternLineEffectColumn& effect = record.EffectColumn(column);
    // A value without a number counts as content too: "00" with value 5 makes the line non-empty
    // for ProcessLine.
    if (effect.mNumber != TPatternLineEffectColumn::kEmptyNumber || effect.mValue != 0) {
      return true;
    }
  }
  return false;
}

const TPlayerPatternLine& TPlayerPatternLineProcessor::Line(const TPlayerPatternLineContainer& source, int line) const {
  return source.Line(line);
}

// *value stays untouched when nothing matches, so callers set a default first and rely on the
// result. There is no early exit, because a later column has to override an earlier one: 0S10
// followed by 0S20 yields 0x20.
bool TPlayerPatternLineProcessor::FindEffectInEffectColumns(const TPlayerPatternLineContainer& source, int line,
                                                            TCharacterPair number, int* value) const {
  const TPlayerPatternLine& record = Line(source, line);
  const int columns = std::min(source.NumberOfVisibleEffectColumns(), TPlayerPatternLine::kUsedEffectColumns);
  bool found = false;
  for (int column = 0; column < columns; ++column) {
    const TPatternLineEffectColumn& effect = record.EffectColumn(column);
    if (effect.mNumber == number) {
      *value = effect.mValue;
      found = true;
    }
  }
  return found;
}

bool TPlayerPatternLineProcessor::FindEffect(const TPlayerPatternLineContainer& source, int line, int column,
                                             TCharacterPair number, int* value) const {
  // An effect column speaks for the whole line, so a match here gives the same value to whichever
  // note column asks and hides that column's own sample effect with the same number.
  if (FindEffectInEffectColumns(source, line, number, value)) {
    return true;
  }
  if (source.SampleEffectColumnIsVisible()) {
    const TPatternLineNoteColumn& noteColumn = Line(source, line).NoteColumn(column);
    if (noteColumn.mEffectNumber == number) {
      *value = noteColumn.mEffectValue;
      return true;
    }
  }
  return false;
}

// The base adds just itself, paired with the given source. The pairs hold plain pointers, so the
// list must not outlive the processor or the source.
void TPlayerPatternLineProcessor::CollectEffectTargets(const TPlayerPatternLineContainer& source,
                                                       TEffectTargets& targets) {
  targets.emplace_back(this, &source);
}

// A level in the volume field wins over 0M, and without either the volume is full. The two scales
// differ: level 40 gives 64 / 127 = 0.504, while 0M80 gives 128 / 255 = 0.502.
float TPlayerPatternLineProcessor::ColumnVolume(const TPlayerPatternLineContainer& source, int line, int column) const {
  const TCharacterPair volume = VisibleVolume(source, Line(source, line).NoteColumn(column));
  if (IsLevel(volume)) {
    // Levels run to 0x80, one step above the divisor, so 128 / 127 has to be capped at 1.
    return std::min(static_cast<float>(HexReading(volume)) / 127.0f, 1.0f);
  }
  int value = 0;
  if (FindEffect(source, line, column, LineProcessorPair('0', 'M'), &value)) {
    return static_cast<float>(value) / 255.0f;
  }
  return 1.0f;
}

// Goes through ColumnVolume, so 0M shapes a release as well: 0M80 gives 0.502 * 127 = 63.75,
// rounded to 64. A note-off without a volume releases at 127.
int TPlayerPatternLineProcessor::ColumnReleaseVelocity(const TPlayerPatternLineContainer& source, int line,
                                                       int column) const {
  return std::clamp(static_cast<int>(std::lround(ColumnVolume(source, line, column) * 127.0f)), 0, 127);
}

float TPlayerPatternLineProcessor::ColumnPanning(const TPlayerPatternLineContainer& source, int line, int column) const {
  const TCharacterPair panning = VisiblePanning(source, Line(source, line).NoteColumn(column));
  if (IsLevel(panning)) {
    // The factor is 1 / 128, so 0x00 is 0, 0x40 is the centre 0.5 and 0x80 is exactly 1; no cap is
    // needed because IsLevel has excluded larger readings.
    return static_cast<float>(HexReading(panning)) * 0.0078125f;
  }
  return 0.5f;
}

// The first source that speaks decides: 0B, then a B in the panning field, then one in the volume
// field. Value 0 means backwards and other values mean forwards, so "B1" in panning overrides "B0"
// in volume.
bool TPlayerPatternLineProcessor::IsColumnBackwards(const TPlayerPatternLineContainer& source, int line,
                                                    int column) const {
  int value = 0;
  if (FindEffect(source, line, column, LineProcessorPair('0', 'B'), &value)) {
    return value == 0;
  }
  const TPatternLineNoteColumn& noteColumn = Line(source, line).NoteColumn(column);
  const TCharacterPair panning = VisiblePanning(source, noteColumn);
  if (FirstCharacter(panning) == 'B') {
    return SecondCharacter(panning) == '0';
  }
  const TCharacterPair volume = VisibleVolume(source, noteColumn);
  return FirstCharacter(volume) == 'B' && SecondCharacter(volume) == '0';
}

// The mere presence of the command makes a glide, so 0G00 counts too. ProcessLineNoteOffs relies
// on this to leave the sounding note alive for the new one to glide from.
bool TPlayerPatternLineProcessor::IsColumnGlide(const TPlayerPatternLineContainer& source, int line, int column) const {
  int value = 0;
  if (FindEffect(source, line, column, LineProcessorPair('0', 'G'), &value)) {
    return true;
  }
  const TPatternLineNoteColumn& noteColumn = Line(source, line).NoteColumn(column);
  return LineProcessorIsCommand(VisiblePanning(source, noteColumn), 'G') ||
         LineProcessorIsCommand(VisibleVolume(source, noteColumn), 'G');
}

int TPlayerPatternLineProcessor::ColumnSampleOffset(const TPlayerPatternLineContainer& source, int line,
                                                    int column) const {
  int value = 0;
  if (!FindEffect(source, line, column, LineProcessorPair('0', 'S'), &value)) {
    return -1;
  }
  // Mirroring example: 0S40 on a backwards column gives 255 - 64 = 191. The direction comes from
  // IsColumnBackwards, so 0B and the B commands in panning or volume all count.
  if (IsColumnBackwards(source, line, column) && !ColumnPlaysSlicedSample(column)) {
    // Without slices the offset counts from the end of a sample played backwards.
    return 255 - value;
  }
  return value;
}

// Returns -1 when there is no 0Z, since 0 is itself a possible value of the command.
int TPlayerPatternLineProcessor::ColumnPhraseTrigger(const TPlayerPatternLineContainer& source, int line,
                                                     int column) const {
  int value = 0;
  return FindEffect(source, line, column, LineProcessorPair('0', 'Z'), &value) ? value : -1;
}

// 0Q takes its full value, while a Q field holds one digit, so "QA" means 10 ticks. An explicit
// 0Q00 returns 0 and so cancels a Q in panning or volume. A result other than 0 takes the note out
// of both line-start passes.
int TPlayerPatternLineProcessor::ColumnNoteDelayTicks(const TPlayerPatternLineContainer& source, int line,
                                                      int column) const {
  int value = 0;
  if (FindEffect(source, line, column, LineProcessorPair('0', 'Q'), &value)) {
    return value;
  }
  const TPatternLineNoteColumn& noteColumn = Line(source, line).NoteColumn(column);
  const TCharacterPair panning = VisiblePanning(source, noteColumn);
  if (LineProcessorIsCommand(panning, 'Q')) {
    return DigitReading(SecondCharacter(panning));
  }
  const TCharacterPair volume = VisibleVolume(source, noteColumn);
  if (LineProcessorIsCommand(volume, 'Q')) {
    return DigitReading(SecondCharacter(volume));
  }
  return 0;
}

// Only the panning and volume fields are read, with panning first. "C0" returns 0, which the
// line-start passes treat as a note that never starts; 255 stands for no cut and cannot come from
// a digit, as those end at 35.
int TPlayerPatternLineProcessor::ColumnCutTicks(const TPlayerPatternLineContainer& source, int line, int column) const {
  const TPatternLineNoteColumn& noteColumn = Line(source, line).NoteColumn(column);
  const TCharacterPair panning = VisiblePanning(source, noteColumn);
  if (LineProcessorIsCommand(panning, 'C')) {
    return DigitReading(SecondCharacter(panning));
  }
  const TCharacterPair volume = VisibleVolume(source, noteColumn);
  if (LineProcessorIsCommand(volume, 'C')) {
    return DigitReading(SecondCharacter(volume));
  }
  return 255;
}

bool TPlayerPatternLineProcessor::IsColumnPlayable(const TPatternLineNoteColumn& column, int index) const {
  return !IsNoteColumnEmpty(column) && !IsColumnMuted(index) && !mMaybeSuppressed[index];
}

// Either the note flag or the MIDI flag is enough to run both note passes; the MIDI flag then
// separately gates aftertouch and the MIDI command line. A muted position returns before the roll,
// so the suppression flags keep their former state.
void TPlayerPatternLineProcessor::ProcessLine(const TPlayerPatternLineContainer& source, int sequencePosition,
                                              int line, int flags) {
  if (IsMutedAt(sequencePosition) || (flags & (kProcessNotes | kProcessMidiMessages)) == 0) {
    return;
  }
  const TPlayerPatternLine& record = Line(source, line);
  const bool lineIsEmpty = record.IsEmpty();
  if (lineIsEmpty && !HasEffectColumnContent(source, line)) {
    // An empty line still rolls: this clears the suppression flags of the previous line and draws
    // a new value for MaybeRandom().
    RollMaybeTriggers(source, record, true);
    return;
  }
  RollMaybeTriggers(source, record, lineIsEmpty);
  const int columns = std::clamp(source.NumberOfVisibleNoteColumns(), 0, kColumns);
  // The note-off pass finishes for the visible columns before the first note-on goes out. In a
  // single mixed pass, or in the other order, StopOutputNotes could reach a note that this same
  // line has just started.
  ProcessLineNoteOffs(source, record, line, columns);
  ProcessLineNoteOns(source, record, line, columns, flags);
  if ((flags & kProcessMidiMessages) != 0 && columns > 0 && source.IsMidiCommandLine(record, 0)) {
    ProcessMidiCommandLine(source, record);
  }
}

void TPlayerPatternLineProcessor::ProcessLineNoteOffs(const TPlayerPatternLineContainer& source,
                                                      const TPlayerPatternLine& line, int lineIndex, int columns) {
  for (int index = 0; index < columns; ++index) {
    const TPatternLineNoteColumn& column = line.NoteColumn(index);
    TPlayerPatternLineFxProcessor* fx = ColumnFx(index);
    if (!fx || !IsColumnPlayable(column, index)) {
      continue;
    }
    const int delay = source.DelayColumnIsVisible() ? column.mDelay : 0;
    // A delayed note must not silence its predecessor at the line start, as the old note sounds on
    // until the delay ends. A note cut at tick 0 never starts, so it does not stop anything
    // either.
    if (ColumnNoteDelayTicks(source, lineIndex, index) != 0 || ColumnCutTicks(source, lineIndex, index) == 0) {
      continue;
    }
    if (column.mNote == TPatternLineNoteColumn::kNoteOff) {
      // A note-off releases with a velocity, whereas a new note below simply stops what the column
      // is sounding. An empty note field does neither.
      fx->TriggerNoteOff(delay, ColumnReleaseVelocity(source, lineIndex, index));
    } else if (column.mNote < TPatternLineNoteColumn::kNoteOff && !IsColumnGlide(source, lineIndex, index)) {
      fx->StopOutputNotes(delay);
    }
  }
}

// Handles a column in a fixed order: the note, then aftertouch and volume restart for a column
// without a note, then volume, panning and direction. Values after the note-on thus reach the note
// just triggered. The later steps do not test the note delay, so a level or direction beside a
// delayed note can still act at the line start.
void TPlayerPatternLineProcessor::ProcessLineNoteOns(const TPlayerPatternLineContainer& source,
                                                     const TPlayerPatternLine& line, int lineIndex, int columns,
                                                     int flags) {
  const int version = PlaybackEngineVersion();
  for (int index = 0; index < columns; ++index) {
    const TPatternLineNoteColumn& column = line.NoteColumn(index);
    TPlayerPatternLineFxProcessor* fx = ColumnFx(index);
    if (!fx || !IsColumnPlayable(column, index)) {
      continue;
    }
    const TCharacterPair volume = VisibleVolume(source, column);
    const TCharacterPair panning = VisiblePanning(source, column);
    const int delay = source.DelayColumnIsVisible() ? column.mDelay : 0;
    const int delayTicks = ColumnNoteDelayTicks(source, lineIndex, index);
    const int cutTicks = ColumnCutTicks(source, lineIndex, index);
    const bool noteIsEmpty = column.mNote == TPatternLineNoteColumn::kEmptyNote;
    if (column.mNote < TPatternLineNoteColumn::kNoteOff && delayTicks == 0 && cutTicks != 0) {
      fx->TriggerNoteOn(column.mNote, column.mInstrument, ColumnVolume(source, lineIndex, index), volume,
                        ColumnPanning(source, lineIndex, index), panning, ColumnSampleOffset(source, lineIndex, index),
                        ColumnPhraseTrigger(source, lineIndex, index), IsColumnGlide(source, lineIndex, index),
                        IsColumnBackwards(source, lineIndex, index), delay, false);
    }
    if (noteIsEmpty) {
      // A volume level without a note doubles as aftertouch for the note held in the column, from
      // engine version 4 on. BaseNote() returning -1 means there is no note to address, and level
      // 80 is capped from 128 to 127.
      if (IsLevel(volume) && version >= 4 && (flags & kProcessMidiMessages) != 0) {
        const int note = fx->BaseNote();
        if (note != -1) {
          fx->TriggerAftertouch(column.mInstrument, note, std::min(HexReading(volume), 127), delay);
        }
      }
      // An instrument number without a note restarts the column volume. This comes before
      // SetColumnVolume so that a level on the same line has the last word.
      if (column.mInstrument != TPatternLineNoteColumn::kEmptyInstrument) {
        fx->RestartColumnVolume(delay);
      }
    }
    // From engine version 5 a level beside a note reaches the voice only through the note-on.
    if (IsLevel(volume) && (version < 5 || noteIsEmpty)) {
      fx->SetColumnVolume(std::min(static_cast<float>(HexReading(volume)) / 127.0f, 1.0f), delay);
    }
    if (IsLevel(panning) && (version < 5 || noteIsEmpty)) {
      fx->SetColumnPanning(static_cast<float>(HexReading(panning)) * 0.0078125f, delay);
    }
    // Reached with or without a note, so a B command can turn a sound that is already playing.
    // Panning wins over volume, as in IsColumnBackwards, and the offset is -1 when the line has no
    // 0S.
    if (FirstCharacter(volume) == 'B' || FirstCharacter(panning) == 'B') {
      const bool backwards =
          FirstCharacter(panning) == 'B' ? SecondCharacter(panning) == '0' : SecondCharacter(volume) == '0';
      fx->SetPlayingDirectionAndOffset(backwards, ColumnSampleOffset(source, lineIndex, index), delay);
    }
  }
}

// The last visible note column supplies instrument, delay and, through its second panning digit,
// the message kind; the first effect column supplies the data. For example, digit 0 with effect
// number "40" and value 10 sends controller 64 with value 16. Digits above 3 send nothing.
void TPlayerPatternLineProcessor::ProcessMidiCommandLine(const TPlayerPatternLineContainer& source,
                                                         const TPlayerPatternLine& line) {
  // The lower bound of 1 keeps the index from becoming -1 when no note column is visible.
  const int last = std::clamp(source.NumberOfVisibleNoteColumns(), 1, kColumns) - 1;
  TPlayerPatternLineFxProcessor* fx = ColumnFx(last);
  if (!fx) {
    return;
  }
  const TPatternLineNoteColumn& column = line.NoteColumn(last);
  const int instrument = column.mInstrument;
  const int delay = source.DelayColumnIsVisible() ? column.mDelay : 0;
  const TPatternLineEffectColumn& effect = line.EffectColumn(0);
  // MIDI data bytes hold 7 bits, so both are capped: a number read as 0x90 is sent as 127.
  const int number = std::min(HexReading(effect.mNumber), 127);
  const int value = std::min(static_cast<int>(effect.mValue), 127);
  switch (DigitReading(SecondCharacter(column.mPanning))) {
    case 0:
      fx->SendControlChange(instrument, number, value, delay);
      break;
    case 1:
      fx->SendPitchBend(instrument, number, value, delay);
      break;
    case 2:
      fx->SendProgramChange(instrument, value, delay);
      break;
    case 3:
      fx->SendChannelPressure(instrument, value, delay);
      break;
    default:
      break;
  }
}

// Sets mMaybeSuppressed for the whole line in one of two modes: 0Y00 picks a single column by
// weight, while otherwise the line and its columns roll on probabilities. The number of draws
// depends on the commands present, so adding or reordering draws changes later results of the
// shared sequence.
void TPlayerPatternLineProcessor::RollMaybeTriggers(const TPlayerPatternLineContainer& source,
                                                    const TPlayerPatternLine& line, bool lineIsEmpty) {
  mMaybeRandom = DrawRandomUnit();
  std::fill(std::begin(mMaybeSuppressed), std::end(mMaybeSuppressed), false);
  if (lineIsEmpty) {
    return;
  }
  const int lineNumberY = LineProcessorPair('0', 'Y');
  int lineValue = 0;
  bool found = false;
  const int effectColumns = std::min(source.NumberOfVisibleEffectColumns(), TPlayerPatternLine::kUsedEffectColumns);
  for (int column = 0; column < effectColumns; ++column) {
    if (line.EffectColumn(column).mNumber == lineNumberY) {
      lineValue = line.EffectColumn(column).mValue;
      found = true;
    }
  }
  const int columns = std::clamp(source.NumberOfVisibleNoteColumns(), 0, kColumns);
  const bool sampleEffects = source.SampleEffectColumnIsVisible();
  if (found && lineValue == 0) {
    // Mutually exclusive columns: one of the weighted notes plays, or none without weights.
    std::fill(std::begin(mMaybeSuppressed), std::end(mMaybeSuppressed), true);
    int weights[kColumns] = {};
    int sum = 0;
    for (int index = 0; index < columns; ++index) {
      const TPatternLineNoteColumn& column = line.NoteColumn(index);
      if (column.mNote == TPatternLineNoteColumn::kEmptyNote) {
        continue;
      }
      const TCharacterPair panning = VisiblePanning(source, column);
      const TCharacterPair volume = VisibleVolume(source, column);
      // The first weight found counts: sample effect, then panning, then volume. A digit is scaled
      // by 16 so that "Y4" weighs 64, comparable with an effect value of 0x40. A note without a
      // weight gets 0 and cannot win.
      if (sampleEffects && SecondCharacter(column.mEffectNumber) == 'Y') {
        weights[index] = column.mEffectValue;
      } else if (LineProcessorIsCommand(panning, 'Y')) {
        weights[index] = 16 * LineProcessorHexDigit(SecondCharacter(panning));
      } else if (LineProcessorIsCommand(volume, 'Y')) {
        weights[index] = 16 * LineProcessorHexDigit(SecondCharacter(volume));
      }
      sum += weights[index];
    }
    if (sum == 0) {
      return;
    }
    // Walks the shares until the draw is used up. With weights 64 and 16 the shares are 0.8 and
    // 0.2: a draw of 0.85 passes the first, leaves 0.05, and the second column plays as 0.2 >
    // 0.05.
    double remaining = mMaybeRandom;
    for (int index = 0; index < columns; ++index) {
      if (line.NoteColumn(index).mNote == TPatternLineNoteColumn::kEmptyNote) {
        continue;
      }
      const double share = static_cast<double>(weights[index]) / static_cast<double>(sum);
      if (share > remaining) {
        mMaybeSuppressed[index] = false;
        return;
      }
      remaining -= share;
    }
    return;
  }
  // One draw decides for the line as a whole. 0Y40 gives 64 / 255 = 0.251, so a draw of 0.3
  // suppresses the visible columns and a draw of 0.2 lets them go on to their own rolls.
  const bool lineFlag = found && mMaybeRandom > static_cast<double>(lineValue) / 255.0;
  for (int index = 0; index < columns; ++index) {
    mMaybeSuppressed[index] = lineFlag;
    if (lineFlag) {
      continue;
    }
    const TPatternLineNoteColumn& column = line.NoteColumn(index);
    const TCharacterPair volume = VisibleVolume(source, column);
    const TCharacterPair panning = VisiblePanning(source, column);
    if (LineProcessorIsCommand(volume, 'Y')) {
      // "Y8" passes when the draw is at most 8 / 15 = 0.533. A Y in volume takes precedence, so
      // one in panning is then not rolled.
      mMaybeSuppressed[index] = DrawRandomUnit() > LineProcessorHexDigit(SecondCharacter(volume)) / 15.0;
    } else if (LineProcessorIsCommand(panning, 'Y')) {
      mMaybeSuppressed[index] = DrawRandomUnit() > LineProcessorHexDigit(SecondCharacter(panning)) / 15.0;
    }
    if (sampleEffects && column.mEffectNumber == lineNumberY) {
      // Replaces the result of a volume or panning roll instead of combining with it: when a
      // column has both, the sample effect alone decides.
      mMaybeSuppressed[index] = DrawRandomUnit() > column.mEffectValue / 255.0;
    }
  }
}
