/*
 * Plays one note column of a track, where a note either sounds on the player's own column or
 * starts a phrase of its instrument. TriggerNoteOn chooses between the two, and the side that
 * takes over ends the other. A phrase reads its lines by its own line counter and sounds on a
 * block of columns, which is taken from the song's pool when needed and goes back once the phrase,
 * the waiting commands and the block's columns are all idle. Process cuts each block of samples at
 * due commands and at ticks, so that lines and effects start on their exact sample, while
 * AdvanceSilently moves the same state on without playing lines. Queries about sounding notes try
 * the phrase columns' lock only once and leave those columns out when it is taken.
 */
#include "player/song/PlayerTrackNoteColumnPlayer.h"

#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteScale.h"
#include "model/phrase/InstrumentPhrase.h"
#include "player/common/TickTimeCounter.h"
#include "player/song/PlayerNoteColumnPool.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"
#include "player/song/PlayerColumnPlayerTrack.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Every instrument index the column player keeps, renumbered by `map` (int -> int).
template <class TMap>
void ColumnPlayerMapInstruments(TRelaxedAtomic<int>& phrase, TRelaxedAtomic<int>& current, int& base, TMap&& map) {
  // A negative phrase instrument means none and is left alone. The other two indices go through
  // the map unchecked, so a map has to hand back any index it does not know unchanged, negative
  // ones included.
  if (phrase.Load() >= 0) {
    phrase = map(phrase.Load());
  }
  current = map(current.Load());
  base = map(base);
}

// Hands a phrase-column block back to its pool where the Audio role runs it (or, when it
// never runs, where it dies).
class TReturnPhraseColumnsCommand final : public TCommand {
public:
  // From here the command is responsible for the block: it goes back when the command runs or,
  // failing that, when the command is destroyed.
  TReturnPhraseColumnsCommand(TPlayerNoteColumnPool* pool, TPlayerNoteColumn* columns)
      : mpPool(pool), mpColumns(columns) {}
  ~TReturnPhraseColumnsCommand() override { Return(); }
  void Execute() override { Return(); }

private:
  // The pointer is cleared before the block goes back, so Execute followed by the destructor
  // returns it once and not twice.
  void Return() {
    if (TPlayerNoteColumn* columns = mpColumns) {
      mpColumns = nullptr;
      mpPool->ReturnColumns(columns);
    }
  }
  TPtr<TPlayerNoteColumnPool> mpPool;
  TPlayerNoteColumn* mpColumns;
};

// Tries a spin lock once; holds it for the scope when it got it.
class TColumnPlayerTryLock {
public:
  // The exchange writes 1 and yields the former state: 0 means the lock was free and is now held
  // here, anything else that another thread has it. In the second case the destructor must leave
  // the state alone, or it would open the other thread's lock.
  explicit TColumnPlayerTryLock(TSpinLock& lock)
      : mLock(lock), mLocked(lock.mState.exchange(1, std::memory_order_acquire) == 0) {}
  ~TColumnPlayerTryLock() {
    if (mLocked) {
      mLock.mState.store(0, std::memory_order_release);
    }
  }
  TColumnPlayerTryLock(const TColumnPlayerTryLock&) = delete;
  TColumnPlayerTryLock& operator=(const TColumnPlayerTryLock&) = delete;
  bool Locked() const { return mLocked; }

private:
  TSpinLock& mLock;
  bool mLocked;
};

// Runs the scheduler over `samples` piece by piece: each call advances it to its next due
// command (or the end) and hands the piece's length to `piece`; stops early when it advances
// no further.
template <class TPiece>
void ForEachSchedulerPiece(TCommandScheduler& scheduler, int samples, TPiece&& piece) {
  // For 512 samples where the scheduler first stops after 200, `piece` gets 200 and then 312. The
  // pieces add up to `samples` unless the loop stops early.
  int n = samples;
  while (n > 0) {
    const int advanced = scheduler.Advance(n);
    if (advanced <= 0) {
      // Without this exit a scheduler that stands still would keep the loop running for ever.
      break;
    }
    piece(advanced);
    n -= advanced;
  }
}

}  // namespace

TPlayerTrackNoteColumnPlayer::TPlayerTrackNoteColumnPlayer(TPlayerTrackPlayersSongContext* song,
                                                           TPlayerColumnPlayerTrack* track, int columnIndex)
    : TPlayerPatternLineProcessor(song ? song->PlayingSong() : nullptr),
      mpSongContext(song),
      mpTrack(track),
      mColumnIndex(columnIndex),
      mOwnColumn(song ? song->ModulationSlots() : nullptr) {
  // The phrase column index -1 marks the player's own column; the columns of a phrase block are
  // bound with 0 to kPhraseColumns - 1.
  mOwnColumn.Bind(song, track, this, columnIndex, -1);
  ApplyPhraseTiming();
}

// The destroying flag goes up before anything is taken down. UpdateActivity returns at once while
// it is set, so a column that reports during the teardown can neither release the block a second
// time nor reach the track.
TPlayerTrackNoteColumnPlayer::~TPlayerTrackNoteColumnPlayer() {
  // The columns' last reports reach nobody.
  mDestroying = true;
  ReturnScriptProcessor();
  // The block goes back at once; the pool takes it from any thread.
  if (TPlayerNoteColumn* columns = mpPhraseColumns.exchange(nullptr, std::memory_order_acq_rel)) {
    mpColumnPool->ReturnColumns(columns);
  }
  mScheduler.Clear();
}

// ---- line processor

bool TPlayerTrackNoteColumnPlayer::IsColumnMuted(int column) const {
  // Every state but active counts as muted. Without a phrase, or for a column outside the block,
  // the answer is false.
  return mpPhrase && column >= 0 && column < kPhraseColumns &&
         mpPhrase->NoteColumnState(column) != TSequencerTrackTypes::kTrackStateActive;
}

// Gives null when no block is held or the column is out of range, so callers check before use. The
// acquire load pairs with the release store in AcquirePhraseColumns: whoever sees the block also
// sees its columns bound.
TPlayerNoteColumn* TPlayerTrackNoteColumnPlayer::PhraseColumn(int column) const {
  TPlayerNoteColumn* columns = mpPhraseColumns.load(std::memory_order_acquire);
  return columns && column >= 0 && column < kPhraseColumns ? &columns[column] : nullptr;
}

bool TPlayerTrackNoteColumnPlayer::ScaleApplies() const {
  TPlayerTrackPlayersSongContext* song = mpSongContext;
  if (!song || mInstrument < 0 || mInstrument >= song->PlayerInstrumentCount()) {
    return false;
  }
  // A scale counts only while the instrument keeps its default tuning. MTS-ESP, a tuning map with
  // its own scale or one with its own key mapping each switch it off, and notes then move by plain
  // semitones.
  const TPlayerInstrumentGlobalProperties& properties = song->ResolveInstrument(mInstrument)->GlobalProperties();
  return properties.mScale.Value() != 0 && !properties.mMtsEspTuning.Value() &&
         properties.mTuningMap.IsDefaultScale() && properties.mTuningMap.IsDefaultMapping();
}

// Moves a note within the instrument's scale when one applies and by semitones otherwise. Both
// ways end in the range 0 to 119: note 115 raised by 12 gives 127 and is held at 119.
int TPlayerTrackNoteColumnPlayer::TransposeNote(int note, int semitones) const {
  if (ScaleApplies()) {
    const TPlayerInstrumentGlobalProperties& properties = mpSongContext->ResolveInstrument(mInstrument)->GlobalProperties();
    TNoteScale scale;
    scale.mScale = static_cast<TNoteScale::TScaleType>(properties.mScale.Value());
    scale.mKey = static_cast<TNoteScale::TScaleKey>(properties.mScaleKey.Value());
    return std::clamp(TransposeNoteInScale(scale, note, semitones), 0, 119);
  }
  return std::clamp(note + semitones, 0, 119);
}

const TPlayerPatternLine& TPlayerTrackNoteColumnPlayer::Line(const TPlayerPatternLineContainer& source,
                                                             int line) const {
  // The result is either the source's own record or mScratchLine. The next call that has to change
  // a line overwrites the scratch line, so a caller must not keep the reference across calls. The
  // source itself is never changed.
  const TPlayerPatternLine& record = source.Line(line);
  if (&record == &TPlayerPatternLine::SharedEmptyLine()) {
    return record;
  }
  bool allEmpty = true;
  for (int column = 0; column < TPlayerPatternLine::kNoteColumns && allEmpty; ++column) {
    allEmpty = IsNoteColumnEmpty(record.NoteColumn(column));
  }
  if (allEmpty) {
    return record;
  }
  mScratchLine.Assign(record);
  const TPlayerInstrumentPhraseTriggerOptions* options = mpTriggerOptions;
  // With transposing key tracking the phrase follows the key that triggered it: trigger note 60
  // with base note 48 raises the phrase's notes by 12. Any other tracking leaves them as written.
  const int semitones = options && options->KeyTracking() == TInstrumentTypes::kPhraseKeyTrackingTranspose
                            ? mTriggerNote - options->BaseNote()
                            : 0;
  // When the phrase hides its instrument column, its notes take the instrument the phrase belongs
  // to, whatever the record holds. Only visible note columns get it, while the transposition above
  // applies to hidden ones too.
  const bool writeInstrument = !source.InstrumentColumnIsVisible() && mInstrument >= 0;
  const int visible = std::clamp(source.NumberOfVisibleNoteColumns(), 0, TPlayerPatternLine::kNoteColumns);
  for (int column = 0; column < TPlayerPatternLine::kNoteColumns; ++column) {
    TPatternLineNoteColumn note = mScratchLine.NoteColumn(column);
    // Values from kNoteOff upwards are not keys. Transposing them would turn a note-off or an
    // empty cell into a note.
    if (note.mNote >= TPatternLineNoteColumn::kNoteOff) {
      continue;
    }
    if (semitones != 0) {
      note.mNote = static_cast<uint8_t>(TransposeNote(note.mNote, semitones));
    }
    if (writeInstrument && column < visible) {
      note.mInstrument = static_cast<uint8_t>(mInstrument & 0xFF);
    }
    mScratchLine.SetNoteColumn(column, note);
  }
  return mScratchLine;
}

// ---- effect receiver: notes

void TPlayerTrackNoteColumnPlayer::TriggerNoteOn(int noteByte, int instrumentByte, float volume,
                                                 TCharacterPair volumeCharacters, float panning,
                                                 TCharacterPair panningCharacters, int lineOffset, int phraseValue,
                                                 bool glide, bool backwards, int delay, bool retrigger) {
  TPlayerTrackPlayersSongContext* song = mpSongContext;
  if (!song) {
    return;
  }
  // A line without an instrument goes on with the last one played. An index the song does not have
  // drops the note before any state changes.
  const bool given = instrumentByte != TPlayerNoteColumn::kEmptyInstrument;
  const int instrument = given ? instrumentByte : mCurrentInstrument.Load();
  if (instrument < 0 || instrument >= song->PlayerInstrumentCount()) {
    return;
  }
  // A note-off or empty value stands for the last note here, so a retrigger or a glide without a
  // note of its own still has a key to work with.
  const int note = noteByte < TPlayerNoteColumn::kNoteOff ? noteByte : mCurrentNote.Load();
  if (note > 119) {
    return;
  }
  // A glide needs the same instrument on both ends; a change of instrument makes this an ordinary
  // new note.
  if (given && instrument != mCurrentInstrument) {
    glide = false;
  }
  if (noteByte == TPlayerNoteColumn::kNoteOff && retrigger) {
    return;
  }
  mCurrentNote = note;
  mCurrentInstrument = instrument;
  // Volume 1.0 gives velocity 127 and 0.5 gives 64, as 63.5 rounds up. Louder volumes stay at 127.
  mCurrentVelocity = std::min(127, static_cast<int>(std::lround(volume * 127.0f)));
  // The base values hold the last note that started without a glide, so a glide moves the current
  // note and leaves them where they were.
  if (!glide) {
    mBaseNote = note;
    mBaseVelocity = mCurrentVelocity;
    mBaseInstrument = instrument;
  }
  // Retriggers and lines without an instrument repeat the remembered phrase value if they bring
  // none. A new note with an instrument stores its own value, even -1, which clears the memory.
  if (retrigger || !given) {
    if (phraseValue == -1) {
      phraseValue = mLastPhraseValue;
    }
  } else {
    mLastPhraseValue = phraseValue;
  }
  // The note goes to the own column when the instrument has no phrase for it. A glide into a
  // phrase that is already active skips the lookup and stays with that phrase. On this path the
  // note is started first and an active phrase is stopped afterwards, both with the same delay.
  if (!(glide && IsPhraseActive()) &&
      !song->ResolveInstrument(instrument)->PhraseGenerator().PhraseFor(note, phraseValue)) {
    mOwnColumn.TriggerNoteOn(noteByte, instrumentByte, volume, volumeCharacters, panning, panningCharacters, lineOffset,
                             phraseValue, glide, backwards, delay, retrigger);
    if (IsPhraseActive()) {
      TriggerPhraseNoteStop(delay);
    }
    return;
  }
  if (retrigger) {
    if (noteByte == TPlayerNoteColumn::kNoteOff ||
        (noteByte == TPlayerNoteColumn::kEmptyNote && !IsPhraseActive())) {
      return;
    }
    // A retrigger without an offset starts at the remembered line, which comes from the last
    // ordinary phrase note or from MemorizeRetriggerOffset.
    if (lineOffset == -1) {
      lineOffset = mLastLineOffset;
    }
  } else {
    mLastLineOffset = lineOffset;
  }
  const bool autoseek = song->EngineHasSong() && song->IsAutoseekReplaying();
  TriggerPhraseNoteOn({.mNote = note,
                       .mInstrument = instrument,
                       .mInstrumentByte = instrumentByte,
                       .mVolume = volume,
                       .mVolumeGiven = IsLevel(volumeCharacters),
                       .mPanning = panning,
                       .mPanningGiven = IsLevel(panningCharacters),
                       .mLineOffset = lineOffset,
                       .mPhraseValue = phraseValue,
                       .mGlide = glide,
                       .mBackwards = backwards,
                       .mRetrigger = retrigger,
                       .mAutoseek = autoseek,
                       .mKind = kKindPattern},
                      delay);
  // The phrase has taken over, so a note still held on the own column is released, not cut, with
  // the same delay as the phrase's start.
  if (mOwnColumn.IsNoteHeld()) {
    mOwnColumn.TriggerNoteOff(delay, 127);
  }
}

void TPlayerTrackNoteColumnPlayer::TriggerNoteOff(int delay, int releaseVelocity) {
  // Both sides get the note-off, because the own column can still sound an earlier note while a
  // phrase is active. TriggerNoteCut does the same.
  if (IsPhraseActive()) {
    TriggerPhraseNoteOff(delay);
  }
  mOwnColumn.TriggerNoteOff(delay, releaseVelocity);
}

void TPlayerTrackNoteColumnPlayer::TriggerNoteCut(int delay) {
  if (IsPhraseActive()) {
    TriggerPhraseNoteCut(delay);
  }
  mOwnColumn.TriggerNoteCut(delay);
}

void TPlayerTrackNoteColumnPlayer::MemorizeRetriggerOffset(int delay) {
  // Remembers the line the phrase stands on, so that a later retrigger without an offset goes on
  // from there. While no phrase plays, -1 is stored and no line is carried over.
  mLastLineOffset = mPlaying ? mLine.Load() : -1;
  mOwnColumn.MemorizeRetriggerOffset(delay);
}

void TPlayerTrackNoteColumnPlayer::ResetRetriggerOffset(int delay) {
  mLastLineOffset = -1;
  mOwnColumn.ResetRetriggerOffset(delay);
}

// ---- timing and scheduling

int TPlayerTrackNoteColumnPlayer::TriggerDelay(int delay) const {
  TPlayerTrackPlayersSongContext* song = mpSongContext;
  if (delay <= 0 || !song) {
    return 0;
  }
  // The delay counts 256ths of a line of the song, not of the phrase. At 6000 samples per line a
  // delay of 64 gives 1500 samples. The result is limited to INT_MAX because converting a larger
  // double to int is undefined.
  const double samples = delay / 256.0 * song->SamplesPerLine();
  return static_cast<int>(std::min(samples, static_cast<double>(INT_MAX)));
}

void TPlayerTrackNoteColumnPlayer::ScheduleCommand(TCommand* command, int offset) {
  if (!command) {
    return;
  }
  mScheduler.Schedule(command, offset);
  // The track is told because a waiting command gives the player work even while no phrase plays.
  // Process tells it again once the last command has gone.
  TellTrack();
}

// Preview note-ons are counted in slot 1 and all other kinds in slot 0. The count stops at 0, so
// lowering it once too often cannot leave a negative number that would hide a later note-on.
void TPlayerTrackNoteColumnPlayer::LowerPendingNoteOn(int kind) {
  TRelaxedAtomic<int>& counter = mPendingNoteOns[kind == kKindPreview ? 1 : 0];
  counter = std::max(counter.Load() - 1, 0);
}

void TPlayerTrackNoteColumnPlayer::LowerPendingStop() { mPendingStops = std::max(mPendingStops.Load() - 1, 0); }

void TPlayerTrackNoteColumnPlayer::TellTrack() {
  if (mpTrack) {
    mpTrack->ColumnPlayerPhrasesChanged(this);
  }
}

void TPlayerTrackNoteColumnPlayer::ApplyPhraseTiming() {
  TPlayerTrackPlayersSongContext* song = mpSongContext;
  if (!song) {
    return;
  }
  const TTickTimeCounter& timing = song->SongTickCounter();
  const TPlayerInstrumentPhrase* phrase = mpPhrase.Get();
  const int linesPerBeat = phrase ? std::max(phrase->LinesPerBeat(), 1) : std::max(song->LinesPerBeat(), 1);
  // The position in the line is read before Configure and put back after SetLine, so a change of
  // timing in the middle of a line does not restart that line. A counter without a line length has
  // no position yet and begins at 0.
  double position = mCounter.mSamplesPerLine > 0.0 ? mCounter.BeatsIntoLine() : 0.0;
  const int previous = mCounter.mLinesPerBeat;
  // Keeps the same fraction of the line when the lines per beat change. Half a line at 4 lines per
  // beat is 0.125 beats; at 8 it becomes 0.125 × 4 / 8 = 0.0625, again half a line.
  if (previous > 0 && previous != linesPerBeat) {
    position *= static_cast<double>(previous) / linesPerBeat;
  }
  mCounter.Configure(true, timing.mTicksPerLine, linesPerBeat, song->NominalBpm(), song->EffectiveBpm(),
                     timing.mAdjustVstTempoWithTPL, timing.mSampleRate,
                     phrase ? &phrase->ShuffleIsActiveValue() : nullptr,
                     phrase ? phrase->ShuffleAmountValues() : nullptr);
  mCounter.SetLine(std::max(mLine.Load(), 0));
  mCounter.SetBeatsIntoLine(position);
}

// ---- block processing

bool TPlayerTrackNoteColumnPlayer::PlaysScriptPhrase() const {
  return mPlaying && mpPhrase && mpPhrase->PlaybackMode() == TInstrumentPhrase::kPlaybackModeScript;
}

bool TPlayerTrackNoteColumnPlayer::PhraseInstrumentColumnIsVisible() const {
  const TPlayerInstrumentPhrase* phrase = CurrentPhrase();
  return phrase && phrase->InstrumentColumnIsVisible();
}

void TPlayerTrackNoteColumnPlayer::AdvanceLine() {
  // The first call after a start only marks the line as played and does not move, since otherwise
  // the phrase would skip the line it starts on.
  if (!mLinePlayed) {
    mLinePlayed = true;
    return;
  }
  const int lines = mpPhrase ? mpPhrase->NumberOfLines() : 0;
  if (lines <= 0) {
    mEnded = true;
    return;
  }
  const bool loop = mpTriggerOptions && mpTriggerOptions->Loop();
  const int loopStart = mpTriggerOptions ? std::clamp(mpTriggerOptions->LoopStart(), 0, lines) : 0;
  const int loopEnd = mpTriggerOptions ? std::clamp(mpTriggerOptions->LoopEnd(), 0, lines) : lines;
  int line = mLine;
  if (mBackwards) {
    --line;
    if (loop && line < loopStart) {
      line = std::max(loopEnd - 1, 0);
    } else if (!loop && line < 0) {
      line = 0;
      mEnded = true;
    }
  } else {
    ++line;
    if (!loop && line >= lines) {
      line = lines - 1;
      mEnded = true;
    } else if (loop && line >= loopEnd) {
      line = loopStart;
    }
  }
  // The loop bounds may equal the number of lines, so a loop start at the very end would point one
  // past the last line; the clamp brings it back.
  mLine = std::clamp(line, 0, lines - 1);
  mCounter.SetLine(mLine);
}

void TPlayerTrackNoteColumnPlayer::Process(int samples) {
  LUMBO_ASSERT_THREAD_ROLE(TPlayerVoiceContext::kVoiceThreadRole);
  // Noted before the run, so that the end of the block can tell whether the last waiting command
  // ran in it.
  const bool hadCommands = !mScheduler.IsEmpty();
  mBlockOffset = 0;
  ForEachSchedulerPiece(mScheduler, samples, [this](int advanced) {
    int d = advanced;
    while (d > 0) {
      if (!mPlaying) {
        break;
      }
      // A script keeps its own time: it gets the whole rest of the piece at once, and the line
      // counter takes no part.
      if (PlaysScriptPhrase()) {
        if (!mEnded) {
          RunScript(d);
        }
        break;
      }
      if (!mEnded) {
        // A new line is played before the tick that begins on the same sample, so the tick's
        // effects already work on the new line.
        if (mCounter.IsAtLineStart()) {
          AdvanceLine();
          if (!mEnded) {
            const TPlayerInstrumentPhrase& phrase = *mpPhrase;
            ProcessLine(phrase, 0, mLine, kPhraseLineFlags);
            // Playing the line may itself stop the phrase, so its state is checked again before
            // each following step that uses it.
            if (mPlaying && mpPhrase) {
              ProcessLineStartEffects(*mpPhrase, 0, mLine, kPhraseLineFlags);
            }
          }
        }
        if (mPlaying && mpPhrase && !mEnded && mCounter.IsAtTickStart()) {
          ProcessTick(*mpPhrase, 0, mLine, mCounter.mTick, kPhraseLineFlags);
        }
      }
      if (!mPlaying) {
        break;
      }
      // Moves at most to the next tick, which puts every tick at the start of a round. An ended
      // phrase still moves its counter on here, but plays no more lines.
      const int taken = mCounter.AdvanceToNextTick(false, d);
      if (taken <= 0) {
        break;
      }
      mBlockOffset += taken;
      d -= taken;
    }
    // Adds what the loop left over, so the offset is right for the next piece even after an early
    // exit. If a piece of 300 samples stops after 100, d is 200 and the offset still grows by 300.
    mBlockOffset += d;
  });
  mBlockOffset = 0;
  // A waiting command keeps the phrase columns from going back to the pool. When the last one has
  // run, this is the moment to try again.
  if (hadCommands && mScheduler.IsEmpty()) {
    ReleasePhraseColumnsWhenIdle();
    TellTrack();
  }
}

void TPlayerTrackNoteColumnPlayer::AdvanceSilently(int samples) {
  // The scheduler runs here as well, so commands fall due in silence at the same sample as in
  // Process.
  if (IsPhraseActive() || !mScheduler.IsEmpty()) {
    ForEachSchedulerPiece(mScheduler, samples, [this](int advanced) {
      int d = advanced;
      if (mPlaying && mStartedDuringAutoseek && !mEnded && PlaysScriptPhrase() && mpScriptProcessor) {
        // A script moves without sound; its failures reach the script device as in runs.
        mpScriptProcessor->AdvanceSilently(d);
        mScriptPosition = mpScriptProcessor->Position();
        d = 0;
      }
      // Only a phrase started during autoseek is moved along its lines. The lines are counted but
      // not processed, so they trigger no notes or effects.
      while (d > 0 && mPlaying && mStartedDuringAutoseek && !mEnded && !PlaysScriptPhrase()) {
        if (mCounter.IsAtLineStart()) {
          AdvanceLine();
          if (mEnded) {
            break;
          }
        }
        const int taken = mCounter.AdvanceWithinLine(false, d);
        if (taken <= 0) {
          break;
        }
        d -= taken;
      }
    });
  }
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column); phraseColumn && phraseColumn->IsActive()) {
      phraseColumn->AdvanceSilently(samples);
    }
  }
  if (mOwnColumn.IsActive()) {
    mOwnColumn.AdvanceSilently(samples);
  }
}

bool TPlayerTrackNoteColumnPlayer::AdvanceVoicesWithoutOutput(int64_t samples) {
  mSeekAdvancedSamples += samples;
  // AdvanceSilently takes an int, so a long seek is split into chunks of at most INT_MAX / 2
  // samples.
  for (int64_t left = samples; left > 0;) {
    const int chunk = static_cast<int>(std::min<int64_t>(left, INT_MAX / 2));
    AdvanceSilently(chunk);
    left -= chunk;
  }
  return IsSounding() || IsPhraseActive();
}

// Moves only the sounding phrase columns; the phrase's line, the scheduler and the own column stay
// where they are. Returns whether one of those columns is still active afterwards.
bool TPlayerTrackNoteColumnPlayer::AdvancePhraseColumnsSilently(int64_t samples) {
  bool playing = false;
  for (int column = 0; column < kPhraseColumns; ++column) {
    TPlayerNoteColumn* phraseColumn = PhraseColumn(column);
    if (!phraseColumn || !phraseColumn->IsActive()) {
      continue;
    }
    for (int64_t left = samples; left > 0;) {
      const int chunk = static_cast<int>(std::min<int64_t>(left, INT_MAX / 2));
      phraseColumn->AdvanceSilently(chunk);
      left -= chunk;
    }
    playing = playing || phraseColumn->IsActive();
  }
  return playing;
}

void TPlayerTrackNoteColumnPlayer::FinishAutoseek() {
  // With the flag cleared, AdvanceSilently no longer moves the phrase's lines.
  mStartedDuringAutoseek = false;
  mOwnColumn.FinishAutoseek();
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
      phraseColumn->FinishAutoseek();
    }
  }
}

// ---- phrase columns and activity

void TPlayerTrackNoteColumnPlayer::AcquirePhraseColumns() {
  TPlayerTrackPlayersSongContext* song = mpSongContext;
  // A block already held is kept, so this may be called before every phrase start.
  if (mpPhraseColumns.load(std::memory_order_acquire) || !song) {
    return;
  }
  // The song makes its pool after its tracks: the player takes it at its first phrase.
  if (!mpColumnPool) {
    mpColumnPool = &song->PlayerColumnPool();
  }
  TPlayerNoteColumn* columns = mpColumnPool->TakeColumns();
  for (int column = 0; column < kPhraseColumns; ++column) {
    columns[column].Bind(song, mpTrack, this, mColumnIndex, column);
    // Volume, panning and pitch set on the player before the block came are handed to the new
    // columns, which would otherwise know nothing of them.
    columns[column].SetExternalVolume(mPhraseVolume, false);
    columns[column].SetExternalPanning(mPhrasePanning, false);
    columns[column].SetExternalPitch(mPhrasePitchOffset + mEffectPitchTerm, false);
  }
  // The block is published last, after all its columns are bound and set, so another thread cannot
  // find a half-prepared column.
  mpPhraseColumns.store(columns, std::memory_order_release);
  mPhraseColumnsActive = false;
}

void TPlayerTrackNoteColumnPlayer::ReleasePhraseColumns() {
  TPlayerNoteColumn* columns = nullptr;
  {
    // The lock covers only the exchange. A query that holds it finishes reading before the block
    // is taken away, and a later one finds null.
    const TSpinLockGuard guard(&mPhraseColumnsLock);
    columns = mpPhraseColumns.exchange(nullptr, std::memory_order_acq_rel);
  }
  mPhraseColumnsActive = false;
  if (!columns) {
    return;
  }
  TPlayerTrackPlayersSongContext* song = mpSongContext;
  if (CurrentThreadRole() != kThreadRoleAudio && song && song->EngineHasSong()) {
    // Handed back on the audio side, where nothing renders them any more.
    song->PostToAudio(new TReturnPhraseColumnsCommand(mpColumnPool.Get(), columns));
    return;
  }
  mpColumnPool->ReturnColumns(columns);
}

// A waiting command counts as use, because it may be a note-on that is about to need the columns.
// The block stays until no phrase plays, nothing waits and none of its columns is active.
void TPlayerTrackNoteColumnPlayer::ReleasePhraseColumnsWhenIdle() {
  if (!HasPhraseColumns() || mPlaying || !mScheduler.IsEmpty()) {
    return;
  }
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (PhraseColumn(column)->IsActive()) {
      return;
    }
  }
  ReleasePhraseColumns();
}

void TPlayerTrackNoteColumnPlayer::UpdateActivity(const TPlayerNoteColumn& column) {
  (void)column;
  if (mDestroying) {
    return;
  }
  // Both flags are worked out afresh from all columns, so the result does not depend on which
  // column reported or on the order of the reports.
  mOwnColumnActive = mOwnColumn.IsActive();
  bool phraseColumnsActive = false;
  for (int index = 0; index < kPhraseColumns && !phraseColumnsActive; ++index) {
    const TPlayerNoteColumn* phraseColumn = PhraseColumn(index);
    phraseColumnsActive = phraseColumn && phraseColumn->IsActive();
  }
  mPhraseColumnsActive = phraseColumnsActive;
  if (!phraseColumnsActive) {
    ReleasePhraseColumnsWhenIdle();
  }
  if (!mpTrack) {
    return;
  }
  // A recount is needed only when this player and the track disagree. If the player fell silent
  // while the track counts as active, another player may still sound, and only the recount can
  // tell.
  if ((mOwnColumnActive || mPhraseColumnsActive) != mpTrack->HasActiveVoices()) {
    mpTrack->RecountActiveVoices();
  }
  TellTrack();
}

// ---- queries and rendering

bool TPlayerTrackNoteColumnPlayer::VoicesPlayInstrument(int instrument) const {
  if (mOwnColumn.PlaysInstrument(instrument)) {
    return true;
  }
  // A query does not wait for the lock. If another thread holds it, the phrase columns are left
  // out and the answer covers the own column alone.
  const TColumnPlayerTryLock lock(mPhraseColumnsLock);
  if (!lock.Locked() || !mPhraseColumnsActive) {
    return false;
  }
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (const TPlayerNoteColumn* phraseColumn = PhraseColumn(column);
        phraseColumn && phraseColumn->PlaysInstrument(instrument)) {
      return true;
    }
  }
  return false;
}

int TPlayerTrackNoteColumnPlayer::VoiceNote(int instrument) const {
  // The own column is asked first, then the phrase columns in order, and the first match wins. -1
  // means that no sounding note was found, which includes the case of a busy lock.
  int note = -1;
  if (mOwnColumn.SoundingNote(instrument, &note, nullptr)) {
    return note;
  }
  const TColumnPlayerTryLock lock(mPhraseColumnsLock);
  for (int column = 0; lock.Locked() && mPhraseColumnsActive && column < kPhraseColumns; ++column) {
    if (const TPlayerNoteColumn* phraseColumn = PhraseColumn(column);
        phraseColumn && phraseColumn->SoundingNote(instrument, &note, nullptr)) {
      return note;
    }
  }
  return -1;
}

// Finds the note in the same order as VoiceNote and gives its volume, or 0 when there is none.
float TPlayerTrackNoteColumnPlayer::VoiceVelocity(int instrument) const {
  float volume = 0.0f;
  if (mOwnColumn.SoundingNote(instrument, nullptr, &volume)) {
    return volume;
  }
  const TColumnPlayerTryLock lock(mPhraseColumnsLock);
  for (int column = 0; lock.Locked() && mPhraseColumnsActive && column < kPhraseColumns; ++column) {
    if (const TPlayerNoteColumn* phraseColumn = PhraseColumn(column);
        phraseColumn && phraseColumn->SoundingNote(instrument, nullptr, &volume)) {
      return volume;
    }
  }
  return 0.0f;
}

template <class TCollect>
void TPlayerTrackNoteColumnPlayer::CollectFromActiveColumns(TCollect&& collect) const {
  // The own column needs no lock, as it lives as long as the player. The phrase block can be taken
  // away, so its columns are visited only under the lock.
  if (mOwnColumn.IsActive()) {
    collect(mOwnColumn);
  }
  const TColumnPlayerTryLock lock(mPhraseColumnsLock);
  for (int column = 0; lock.Locked() && mPhraseColumnsActive && column < kPhraseColumns; ++column) {
    if (const TPlayerNoteColumn* phraseColumn = PhraseColumn(column); phraseColumn && phraseColumn->IsActive()) {
      collect(*phraseColumn);
    }
  }
}

void TPlayerTrackNoteColumnPlayer::CollectPlayPositions(std::vector<TPlayerNoteColumn::TPlayPosition>& out,
                                                        int instrument, int sample, bool mapToSliced) const {
  CollectFromActiveColumns([&](const TPlayerNoteColumn& column) {
    column.CollectPlayPositions(out, instrument, sample, mapToSliced);
  });
}

void TPlayerTrackNoteColumnPlayer::CollectModulationPositions(std::vector<double>& out, int instrument,
                                                              int sample) const {
  CollectFromActiveColumns(
      [&](const TPlayerNoteColumn& column) { column.CollectModulationPositions(out, instrument, sample); });
}

void TPlayerTrackNoteColumnPlayer::CollectReleasePositions(std::vector<double>& out, int instrument,
                                                           int sample) const {
  CollectFromActiveColumns(
      [&](const TPlayerNoteColumn& column) { column.CollectReleasePositions(out, instrument, sample); });
}

void TPlayerTrackNoteColumnPlayer::CollectHeldModulationPositions(std::vector<double>& out, int instrument,
                                                                  int sample) const {
  CollectFromActiveColumns(
      [&](const TPlayerNoteColumn& column) { column.CollectHeldModulationPositions(out, instrument, sample); });
}

void TPlayerTrackNoteColumnPlayer::CollectModulationValues(std::vector<float>& out,
                                                           const TSampleModulationDevice* device, int instrument,
                                                           int sample) const {
  CollectFromActiveColumns(
      [&](const TPlayerNoteColumn& column) { column.CollectModulationValues(out, device, instrument, sample); });
}

bool TPlayerTrackNoteColumnPlayer::Render(TResampler& resampler, float* left, float* right, int frames,
                                          int frameOffset, float* voiceLeft, float* voiceRight,
                                          float* stretchLeft, float* stretchRight) {
  bool sound = false;
  if (mOwnColumn.IsActive()) {
    sound = mOwnColumn.Render(resampler, left, right, frames, frameOffset, voiceLeft, voiceRight, stretchLeft,
                              stretchRight);
  }
  if (TPlayerNoteColumn* columns = mpPhraseColumns.load(std::memory_order_acquire)) {
    for (int column = 0; column < kPhraseColumns; ++column) {
      if (columns[column].IsActive()) {
        // Render stands to the left of the || on purpose: with `sound` first, the columns after
        // the first sounding one would be skipped and stay silent.
        sound = columns[column].Render(resampler, left, right, frames, frameOffset, voiceLeft, voiceRight,
                                       stretchLeft, stretchRight) ||
                sound;
      }
    }
  }
  return sound;
}

// ---- instrument indices

void TPlayerTrackNoteColumnPlayer::OnInstrumentRemoved(int index) {
  // Waiting note-ons go first, so none of them can start a phrase of the removed instrument later.
  // The running phrase ends only if it belongs to that instrument.
  DropWaitingNoteOns(index);
  if (mInstrument == index) {
    EndPhrase(kEndStop);
  }
  mOwnColumn.OnInstrumentRemoved(index);
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
      phraseColumn->OnInstrumentRemoved(index);
    }
  }
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentMoved(int from, int to) {
  // A waiting phrase note-on of the instrument would start another one's phrase: it goes, as
  // the note columns' waiting note-ons do.
  DropWaitingNoteOns(from);
  // Only the moved index changes: for a move from 3 to 5, 3 becomes 5 and 4 stays 4.
  const auto map = [&](int instrument) { return instrument == from ? to : instrument; };
  ColumnPlayerMapInstruments(mInstrument, mCurrentInstrument, mBaseInstrument, map);
  mOwnColumn.OnInstrumentMoved(from, to);
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
      phraseColumn->OnInstrumentMoved(from, to);
    }
  }
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentsSwapped(int first, int second) {
  DropWaitingNoteOns(first);
  DropWaitingNoteOns(second);
  // Both directions are settled in one step. For 2 and 7, 2 becomes 7 and 7 becomes 2, while two
  // moves in a row would turn 2 into 7 and back into 2.
  const auto map = [&](int instrument) {
    return instrument == first ? second : instrument == second ? first : instrument;
  };
  ColumnPlayerMapInstruments(mInstrument, mCurrentInstrument, mBaseInstrument, map);
  mOwnColumn.OnInstrumentsSwapped(first, second);
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
      phraseColumn->OnInstrumentsSwapped(first, second);
    }
  }
}
