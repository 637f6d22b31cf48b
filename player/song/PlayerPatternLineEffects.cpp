// The pattern line processor's column and effect column commands: what the volume, panning
// and sample effect sub-columns and the effect columns of a line do at its start and on each
// of its ticks. Every command reaches the note column's effect receiver; effect columns reach
// the columns of every effect target (a group's nested tracks, the tracks before the master).
// Audio thread; the target list lives in stack memory. What the processor reads of its song (the
// engine version, the instruments' sliced samples) is read here too, beside the song's header,
// which the processor's own files leave to its owners.

#include "player/song/PlayerPatternLineProcessor.h"

#include "base/memory/AllocaMemoryResource.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "player/common/PlayerPatternLine.h"
#include "player/common/PlayerPatternLineContainer.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerPatternLineFxProcessor.h"

#include <alloca.h>

#include <algorithm>

namespace {

constexpr TCharacterPair kLineEffectsEmptyNumber = TPatternLineEffectColumn::kEmptyNumber;

// Commands whose value 0 repeats the last one.
bool LineEffectsHasMemory(char letter, bool panningColumn) {
  switch (letter) {
    case 'D':
    case 'G':
    case 'I':
    case 'O':
    case 'U':
      return true;
    case 'J':
    case 'K':
      // J and K act in the panning column only (see ProcessColumnCommand), so they have a memory
      // only there; effect commands ask with false.
      return panningColumn;
    default:
      return false;
  }
}

// The volume of the k-th retrigger of "0R" with volume change x, from the previous one.
float LineEffectsRetriggerVolume(float volume, int x) {
  // x 1 to 5 subtracts and 9 to 13 adds the same five steps, 6 and 7 shrink, 14 and 15 grow, 0 and
  // 8 change nothing. From 1.0, x = 4 gives 0.75 and x = 12 gives 1.25. The result is not limited
  // here; ProcessRetrigger clamps it after the last step.
  static constexpr float kSteps[] = {1.0f / 32.0f, 1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f, 1.0f / 2.0f};
  if (x >= 1 && x <= 5) {
    return volume - kSteps[x - 1];
  }
  if (x >= 9 && x <= 13) {
    return volume + kSteps[x - 9];
  }
  switch (x) {
    case 6:
      return volume * 0.6666667f;
    case 7:
      return volume * 0.5f;
    case 14:
      return volume / 0.6666667f;
    case 15:
      return volume * 2.0f;
    default:
      return volume;
  }
}

// A "0x" value after its memory: value 0 takes the remembered one, any other is remembered.
int LineEffectsRememberedValue(char letter, int value, int32_t& memory) {
  // One memory serves all the letters that have one: after "0D" with 0x10, "0G" with 0 glides by
  // 0x10. Letters without a memory neither read nor change it, so their 0 stays a real 0.
  if (!LineEffectsHasMemory(letter, false)) {
    return value;
  }
  if (value == 0) {
    return memory;
  }
  memory = value;
  return value;
}

bool LineEffectsIsColumnCommand(TCharacterPair number) {
  // The character after the '0' is the command letter. The empty number is ruled out first,
  // whatever its characters are.
  return number != kLineEffectsEmptyNumber && FirstCharacter(number) == '0';
}

}  // namespace

// One note column of a line as the tick work sees it.
struct TPlayerPatternLineProcessor::TTickColumn {
  // The pointers are borrowed from the line being processed, so the struct must not outlive the
  // tick call that fills it.
  const TPlayerPatternLineContainer* mpSource;
  int mSequencePosition;
  int mLine;
  int mTick;
  int mIndex;
  TPlayerPatternLineFxProcessor* mpFx;
  const TPatternLineNoteColumn* mpColumn;
  // After the memories.
  TCharacterPair mVolume;
  TCharacterPair mPanning;
  // 0 while the delay column is hidden, so a delay left in a hidden column has no effect.
  int mDelay;

  bool IsNoteEmpty() const { return mpColumn->mNote == TPatternLineNoteColumn::kEmptyNote; }
  // Needs note-off and the empty note to have values above the playable notes. The slides get this
  // to tell a line that starts a note from one that does not.
  bool IsOffOrEmpty() const { return mpColumn->mNote >= TPatternLineNoteColumn::kNoteOff; }
};

// The targets live in this function's stack frame, so they are valid only while visit runs; a
// visitor must not keep the list or a reference into it.
template <class TVisit>
void TPlayerPatternLineProcessor::WithEffectTargets(const TPlayerPatternLineContainer& source, TVisit&& visit) {
  // One entry per track, and one spare for a processor outside the track list.
  const std::size_t room = static_cast<std::size_t>(mpSong ? mpSong->TrackCount() : 0) + 1;
  // The additional alignment bytes leave room for moving the first entry to an aligned address.
  // The single reserve below then takes the whole list at once, which is what this size is meant
  // for: 12 tracks give room for 13 entries.
  const std::size_t bytes = room * sizeof(TEffectTarget) + alignof(std::max_align_t);
  TAllocaMemoryResource<8> memory(alloca(bytes), bytes);
  TEffectTargets targets(&memory);
  targets.reserve(room);
  CollectEffectTargets(source, targets);
  visit(targets);
}

// Replaces a digit 0 by the last digit used in the same column: "D5" stores 5, and a later "D0"
// comes back as "D5". The memory is shared by the letters, so "U0" would then become "U5". Levels,
// letters without a memory and engine versions below 4 pass unchanged and leave the memory alone.
TCharacterPair TPlayerPatternLineProcessor::ApplyColumnMemory(TCharacterPair pair, bool panning, int column) {
  if (PlaybackEngineVersion() < 4 || IsLevel(pair) || !LineEffectsHasMemory(FirstCharacter(pair), panning)) {
    return pair;
  }
  // Volume and panning remember separately, so a command in one never changes what a 0 means in
  // the other.
  int32_t& memory = panning ? mPanningColumnMemory[column] : mVolumeColumnMemory[column];
  if (SecondCharacter(pair) == '0') {
    // The memory holds a digit 0..35: its character is the second one of its base-36 pair.
    return MakeCharacterPair(FirstCharacter(pair), SecondCharacter(EncodeBase36Mnemonic(memory)));
  }
  memory = DigitReading(SecondCharacter(pair));
  return pair;
}

// Runs the commands that belong to the start of a line: B, E and M. The sample effect sub-columns
// come first and the effect columns after them from left to right, so when several set the same
// thing on one note column, the call of the rightmost effect column comes last.
void TPlayerPatternLineProcessor::ProcessLineStartEffects(const TPlayerPatternLineContainer& source,
                                                          int sequencePosition, int line, int flags) {
  const TPlayerPatternLine& record = Line(source, line);
  // A record that counts as empty is still processed when HasEffectColumnContent finds something
  // for the line; both tests are needed before it may be skipped.
  if ((flags & kProcessNotes) == 0 || (record.IsEmpty() && !HasEffectColumnContent(source, line))) {
    return;
  }
  const int columns = std::clamp(source.NumberOfVisibleNoteColumns(), 0, kColumns);
  if (source.SampleEffectColumnIsVisible()) {
    for (int index = 0; index < columns; ++index) {
      const TPatternLineNoteColumn& column = record.NoteColumn(index);
      if (LineEffectsIsColumnCommand(column.mEffectNumber)) {
        ProcessLineStartCommand(source, line, index, SecondCharacter(column.mEffectNumber), column.mEffectValue,
                                false);
      }
    }
  }
  const int effectColumns = std::clamp(source.NumberOfVisibleEffectColumns(), 0, TPlayerPatternLine::kUsedEffectColumns);
  WithEffectTargets(source, [&](TEffectTargets& targets) {
    for (int effectColumn = 0; effectColumn < effectColumns; ++effectColumn) {
      const TPatternLineEffectColumn& effect = record.EffectColumn(effectColumn);
      // A column that belongs to a MIDI command is left out even when its number looks like a "0x"
      // command.
      if (!LineEffectsIsColumnCommand(effect.mNumber) || source.IsMidiCommandLine(record, effectColumn)) {
        continue;
      }
      const char letter = SecondCharacter(effect.mNumber);
      // ProcessLineStartCommand would ignore the other letters anyway; leaving here saves the walk
      // over all targets and their columns. A new line start letter has to be added in both
      // places.
      if (letter != 'B' && letter != 'E' && letter != 'M') {
        continue;
      }
      for (const TEffectTarget& target : targets) {
        const int targetColumns = std::clamp(target.second->NumberOfVisibleNoteColumns(), 0, kColumns);
        for (int index = 0; index < targetColumns; ++index) {
          // Called on the target's processor with the target's own source, so the receiver and the
          // sample offset come from the target track and not from the track that holds the
          // command.
          target.first->ProcessLineStartCommand(*target.second, line, index, letter, effect.mValue, true);
        }
      }
    }
  });
}

void TPlayerPatternLineProcessor::ProcessLineStartCommand(const TPlayerPatternLineContainer& source, int line,
                                                          int index, char letter, int value, bool effectColumn) {
  // A column can be without a receiver; its commands are then dropped.
  TPlayerPatternLineFxProcessor* fx = ColumnFx(index);
  if (!fx) {
    return;
  }
  switch (letter) {
    case 'B':
      // Value 0 passes true as the direction and any other value false. The line's sample offset
      // travels in the same call, so both take effect together.
      fx->SetPlayingDirectionAndOffset(value == 0, ColumnSampleOffset(source, line, index), 0);
      break;
    case 'E':
      fx->SetEnvelopePosition(value, 0);
      break;
    // The two scales differ at the top: value 255 gives about 0.996 from an effect column and
    // exactly 1.0 from the sub-column.
    case 'M':
      // Effect columns scale by close to 1/256, the sample effect sub-column by 1/255.
      fx->SetColumnVolume(effectColumn ? static_cast<float>(value) * 0.0039062f : static_cast<float>(value) / 255.0f,
                          0);
      break;
    default:
      break;
  }
}

// Asked before notes are triggered or cut from a column. The slides and modulation commands do not
// ask it, so they keep running on a silenced column.
bool TPlayerPatternLineProcessor::IsColumnSilenced(int sequencePosition, int index) const {
  return IsMutedAt(sequencePosition) || IsColumnMuted(index) || mMaybeSuppressed[index];
}

void TPlayerPatternLineProcessor::ProcessTick(const TPlayerPatternLineContainer& source, int sequencePosition,
                                              int line, int tick, int flags) {
  // Runs before the early returns and over all column players, not just the visible columns, so
  // that modulation from an earlier line is also reset on an empty line or while notes are not
  // processed.
  for (int index = 0; index < NumberOfColumnPlayers(); ++index) {
    TPlayerPatternLineFxProcessor* fx = ColumnFx(index);
    if (fx && fx->NeedsModulationReset()) {
      fx->ResetModulation(0);
    }
  }
  const TPlayerPatternLine& record = Line(source, line);
  if ((flags & kProcessNotes) == 0 || (record.IsEmpty() && !HasEffectColumnContent(source, line))) {
    return;
  }
  const int columns = std::clamp(source.NumberOfVisibleNoteColumns(), 0, kColumns);
  for (int index = 0; index < columns; ++index) {
    const TPatternLineNoteColumn& column = record.NoteColumn(index);
    TPlayerPatternLineFxProcessor* fx = ColumnFx(index);
    if (!fx || IsNoteColumnEmpty(column)) {
      continue;
    }
    // The column memories are resolved again on every tick. That is harmless, because on later
    // ticks the same pair stores the same digit or reads it back unchanged.
    const TTickColumn tickColumn{&source,
                                 sequencePosition,
                                 line,
                                 tick,
                                 index,
                                 fx,
                                 &column,
                                 ApplyColumnMemory(VisibleVolume(source, column), false, index),
                                 ApplyColumnMemory(VisiblePanning(source, column), true, index),
                                 source.DelayColumnIsVisible() ? column.mDelay : 0};
    if (source.VolumeColumnIsVisible()) {
      ProcessColumnCommand(tickColumn, tickColumn.mVolume, false);
    }
    if (source.PanningColumnIsVisible()) {
      ProcessColumnCommand(tickColumn, tickColumn.mPanning, true);
    }
    if (source.SampleEffectColumnIsVisible() && LineEffectsIsColumnCommand(column.mEffectNumber)) {
      const char letter = SecondCharacter(column.mEffectNumber);
      // The sample effect has one memory per note column, apart from those of the volume and
      // panning columns, and here the whole value is remembered rather than one digit.
      ProcessEffectCommand(tickColumn, letter,
                           LineEffectsRememberedValue(letter, column.mEffectValue, mSampleEffectMemory[index]));
    }
  }
  const int effectColumns = std::clamp(source.NumberOfVisibleEffectColumns(), 0, TPlayerPatternLine::kUsedEffectColumns);
  // The targets are gathered only when some effect column holds a command, so that a tick without
  // one skips the stack list and the walk over the tracks.
  bool anyCommand = false;
  for (int effectColumn = 0; effectColumn < effectColumns && !anyCommand; ++effectColumn) {
    anyCommand = LineEffectsIsColumnCommand(record.EffectColumn(effectColumn).mNumber);
  }
  if (!anyCommand) {
    return;
  }
  WithEffectTargets(source, [&](TEffectTargets& targets) {
    for (int effectColumn = 0; effectColumn < effectColumns; ++effectColumn) {
      const TPatternLineEffectColumn& effect = record.EffectColumn(effectColumn);
      if (!LineEffectsIsColumnCommand(effect.mNumber) || source.IsMidiCommandLine(record, effectColumn)) {
        continue;
      }
      const char letter = SecondCharacter(effect.mNumber);
      // Resolved once per effect column, in the memory of the processor whose line holds the
      // command, before the targets are visited: every target gets the same value, and the
      // targets' own memories stay untouched.
      const int value = LineEffectsRememberedValue(letter, effect.mValue, mEffectColumnMemory[effectColumn]);
      for (const TEffectTarget& target : targets) {
        const TPlayerPatternLineContainer& targetSource = *target.second;
        // The target's own line with the same number supplies the notes: a "0Q" in a group's
        // effect column delays the notes written in its nested tracks.
        const TPlayerPatternLine& targetLine = target.first->Line(targetSource, line);
        const int targetColumns = std::clamp(targetSource.NumberOfVisibleNoteColumns(), 0, kColumns);
        for (int index = 0; index < targetColumns; ++index) {
          TPlayerPatternLineFxProcessor* fx = target.first->ColumnFx(index);
          // Only a missing receiver skips a column. Unlike above, an empty note column is not
          // skipped, so a slide still reaches a note that is sounding from an earlier line.
          if (!fx) {
            continue;
          }
          const TPatternLineNoteColumn& column = targetLine.NoteColumn(index);
          // Volume and panning are taken as shown, without ApplyColumnMemory; effect commands only
          // pass them on to TriggerNoteOn.
          const TTickColumn tickColumn{&targetSource,
                                       sequencePosition,
                                       line,
                                       tick,
                                       index,
                                       fx,
                                       &column,
                                       VisibleVolume(targetSource, column),
                                       VisiblePanning(targetSource, column),
                                       targetSource.DelayColumnIsVisible() ? column.mDelay : 0};
          target.first->ProcessEffectCommand(tickColumn, letter, value);
        }
      }
    }
  });
}

// Handles one volume or panning sub-column on one tick. Its single digit reads 0 to 35 and is a
// tick number for C and Q, an interval for R and an amount for the slides. The column's delay is
// passed along, where most calls of ProcessEffectCommand pass 0.
void TPlayerPatternLineProcessor::ProcessColumnCommand(const TTickColumn& column, TCharacterPair command,
                                                       bool panning) {
  if (IsLevel(command)) {
    return;
  }
  TPlayerPatternLineFxProcessor& fx = *column.mpFx;
  const int digit = DigitReading(SecondCharacter(command));
  const int tick = column.mTick;
  switch (FirstCharacter(command)) {
    case 'C':
      // "C4" cuts at tick 4; a digit that no tick of the line reaches does nothing.
      if (tick == digit && !IsColumnSilenced(column.mSequencePosition, column.mIndex)) {
        fx.TriggerNoteCut(column.mDelay);
      }
      break;
    case 'D':
      fx.SlideColumnPitch(digit, tick, true, column.IsOffOrEmpty(), column.mDelay);
      break;
    case 'U':
      fx.SlideColumnPitch(digit, tick, false, column.IsOffOrEmpty(), column.mDelay);
      break;
    case 'G':
      fx.GlideColumnPitch(digit, tick, column.mDelay);
      break;
    case 'I':
      fx.SlideColumnVolume(digit, tick, false, column.IsOffOrEmpty(), column.mDelay);
      break;
    case 'O':
      fx.SlideColumnVolume(digit, tick, true, column.IsOffOrEmpty(), column.mDelay);
      break;
    case 'J':
      if (panning) {
        fx.SlideColumnPanning(digit, tick, true, column.IsOffOrEmpty(), column.mDelay);
      }
      break;
    case 'K':
      if (panning) {
        fx.SlideColumnPanning(digit, tick, false, column.IsOffOrEmpty(), column.mDelay);
      }
      break;
    // Both columns are processed on each tick, so two Qs could play the note twice. With Q2 in the
    // volume and Q4 in the panning column, tick 2 is refused and the note plays at tick 4 only.
    case 'Q':
      // A Q of the panning column wins over the volume column's.
      if (tick >= 1 && tick == digit &&
          (panning || IsLevel(column.mPanning) || FirstCharacter(column.mPanning) != 'Q')) {
        ProcessDelayedNote(column);
      }
      break;
    case 'R':
      // A sub-column has no digit for a volume change, so x is 0 and the digit is the whole
      // interval.
      ProcessRetrigger(column, false, 0, digit);
      break;
    default:
      break;
  }
}

// The value has already been through its memory. The effects start at the beginning of the tick,
// with delay 0; only Q and R apply the column's delay, inside the methods they call.
void TPlayerPatternLineProcessor::ProcessEffectCommand(const TTickColumn& column, char letter, int value) {
  TPlayerPatternLineFxProcessor& fx = *column.mpFx;
  const int tick = column.mTick;
  switch (letter) {
    case 'A':
      // A has no memory, so value 0 means no arpeggio and not a repeat of the last one.
      if (value > 0) {
        fx.Arpeggio(value, tick, 0);
      }
      break;
    case 'C':
      fx.SliceVolume(value, tick, ColumnVolume(*column.mpSource, column.mLine, column.mIndex), 0);
      break;
    case 'D':
      fx.SlidePitch(value, tick, true, column.IsOffOrEmpty(), 0);
      break;
    case 'U':
      fx.SlidePitch(value, tick, false, column.IsOffOrEmpty(), 0);
      break;
    case 'G':
      fx.GlidePitch(value, tick, 0);
      break;
    case 'I':
      fx.SlideVolume(value, tick, false, column.IsOffOrEmpty(), 0);
      break;
    case 'O':
      fx.SlideVolume(value, tick, true, column.IsOffOrEmpty(), 0);
      break;
    case 'N':
      fx.AutoPan(value, tick, 0);
      break;
    case 'T':
      fx.Tremolo(value, tick, 0);
      break;
    case 'V':
      fx.Vibrato(value, tick, 0);
      break;
    case 'Q':
      if (tick >= 1 && tick == value) {
        ProcessDelayedNote(column);
      }
      break;
    case 'R':
      // The high four bits are the volume change and the low four the interval: 0x42 changes by
      // step 4 every 2 ticks.
      ProcessRetrigger(column, true, value >> 4, value & 0x0F);
      break;
    default:
      break;
  }
}

void TPlayerPatternLineProcessor::ProcessDelayedNote(const TTickColumn& column) {
  if (column.IsNoteEmpty() || IsColumnSilenced(column.mSequencePosition, column.mIndex)) {
    return;
  }
  const TPlayerPatternLineContainer& source = *column.mpSource;
  const int line = column.mLine;
  const int index = column.mIndex;
  // Note-off is no playable pitch, so it must leave before TriggerNoteOn. It keeps the delay,
  // which shifts it further within the tick.
  if (column.mpColumn->mNote == TPatternLineNoteColumn::kNoteOff) {
    column.mpFx->TriggerNoteOff(column.mDelay, ColumnReleaseVelocity(source, line, index));
    return;
  }
  // The last argument is false for a delayed note; ProcessRetrigger passes true.
  column.mpFx->TriggerNoteOn(column.mpColumn->mNote, column.mpColumn->mInstrument, ColumnVolume(source, line, index),
                             column.mVolume, ColumnPanning(source, line, index), column.mPanning,
                             ColumnSampleOffset(source, line, index), ColumnPhraseTrigger(source, line, index),
                             IsColumnGlide(source, line, index), IsColumnBackwards(source, line, index), column.mDelay,
                             false);
}

// Plays the column again on every tick that y divides: y = 3 triggers at ticks 3, 6 and 9, and at
// tick 0 under the condition below. No count is kept between ticks; all of it follows from the
// tick number and the line.
void TPlayerPatternLineProcessor::ProcessRetrigger(const TTickColumn& column, bool effect, int x, int y) {
  const TPlayerPatternLineContainer& source = *column.mpSource;
  const int line = column.mLine;
  const int index = column.mIndex;
  const int tick = column.mTick;
  const int sampleOffset = ColumnSampleOffset(source, line, index);
  // Stands before the returns on purpose of order: the offset is reset or memorized even when y is
  // 0 or the column is silenced. A line with a note or with its own sample offset (not -1) leaves
  // it alone.
  if (tick == 0 && sampleOffset == -1 && column.IsNoteEmpty()) {
    if (effect) {
      column.mpFx->ResetRetriggerOffset(0);
    } else {
      column.mpFx->MemorizeRetriggerOffset(0);
    }
  }
  const int cut = ColumnCutTicks(source, line, index);
  // y is tested first because tick % 0 would be undefined. A cut of 0 means none; with y = 2 and a
  // cut at 4, tick 2 still triggers while 4 and later ones do not.
  if (y == 0 || tick % y != 0 || (cut != 0 && tick >= cut)) {
    return;
  }
  // At tick 0 the line start already played a note beside the command.
  if (tick == 0 && !IsPatternDelayActive() && !column.IsNoteEmpty()) {
    return;
  }
  if (IsColumnSilenced(column.mSequencePosition, index)) {
    return;
  }
  float volume = ColumnVolume(source, line, index);
  if (effect) {
    // Counts the change up from the line's volume each time: with 0x42 and volume 1.0, tick 2
    // gives 0.75 and tick 4 gives 0.5. Tick 0 runs no step and keeps the line's volume.
    for (int k = y; k <= tick; k += y) {
      volume = LineEffectsRetriggerVolume(volume, x);
    }
    // Clamped only after the last step: doubling from 1.0 three times reaches 8.0 and plays at
    // 4.0, and repeated subtraction ends at 0.
    volume = std::clamp(volume, 0.0f, 4.0f);
    // Without an instrument number the volume is also set on the column, at the same delay and
    // ahead of the trigger.
    if (column.mpColumn->mInstrument == TPatternLineNoteColumn::kEmptyInstrument) {
      column.mpFx->SetColumnVolume(volume, column.mDelay);
    }
  }
  // An empty note or instrument is passed on as it stands, unlike in ProcessDelayedNote, which
  // returns on an empty note.
  column.mpFx->TriggerNoteOn(column.mpColumn->mNote, column.mpColumn->mInstrument, volume, column.mVolume,
                             ColumnPanning(source, line, index), column.mPanning, sampleOffset,
                             ColumnPhraseTrigger(source, line, index), IsColumnGlide(source, line, index),
                             IsColumnBackwards(source, line, index), column.mDelay, true);
}

// ---- the song's parts the processor reads

int TPlayerPatternLineProcessor::PlaybackEngineVersion() const {
  // Needs a song: mpSong is not tested here, while WithEffectTargets also works without one.
  return mpSong->GlobalSongData().mPlaybackEngineVersion;
}

// Judges by the note, instrument and velocity the column's receiver currently holds, not by what a
// pattern line says, so it also answers for a note begun on an earlier line.
bool TPlayerPatternLineProcessor::ColumnPlaysSlicedSample(int column) const {
  const TPlayerPatternLineFxProcessor* state = ColumnState(column);
  if (!state) {
    return false;
  }
  const int note = state->CurrentNote();
  const int instrument = state->CurrentInstrument();
  // The instrument must be checked against the song's list before it is used as an index below;
  // notes outside 0 to 119 are no pitches and cannot map to a sample.
  if (note < 0 || note > 119 || instrument < 0 || instrument >= mpSong->InstrumentCount()) {
    return false;
  }
  const TPlayerInstrument& player = *mpSong->Instrument(instrument);
  // The phrase trigger of the current note is not known here: the generator's own mode (-1).
  if (player.PhraseGenerator().PlaysPhraseForNote(note, -1)) {
    return false;
  }
  return player.SampleGenerator().MapsSlicedSample(note, state->CurrentVelocity());
}
