/*
 * Sends a column's notes either to a phrase or to the column's own voices, and keeps the state
 * that tells which is running. The TriggerNoteOn with a trigger source runs the other overload
 * first, which remembers the note and triggers the own column when no phrase fits; it then looks
 * the phrase up again and marks it playing. StopPhrase clears that state from note-off, stop and
 * instrument removal. The phrase is held as an instrument index and a list position, not as a
 * pointer, so both are checked against the song before use.
 */
#include "player/voices/PlayerTrackNoteColumnPlayer.h"

#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// Every instrument index the column player keeps, renumbered by `map` (int -> int).
template <class TMap>
void ColumnPlayerMapInstruments(TRelaxedAtomic<int>& phrase, TRelaxedAtomic<int>& current, int& base,
                                TMap&& map) {
  // The map also receives -1, the value for no phrase, and has to return it unchanged, or
  // PlaysPhrase would report a phrase that does not run.
  phrase = map(phrase.Load());
  current = map(current.Load());
  base = map(base);
}

}  // namespace

TPlayerTrackNoteColumnPlayer::TPlayerTrackNoteColumnPlayer(TPlayerSong* song, TPlayerTrack* track,
                                                           int columnIndex)
    : TPlayerPatternLineProcessor(song), mpTrack(track), mColumnIndex(columnIndex) {
  mOwnColumn.Bind(song, track, this, columnIndex, -1);
}

bool TPlayerTrackNoteColumnPlayer::Render(TResampler& resampler, float* left, float* right, int frames,
                                          int frameOffset, float* voiceBuffer, float* scratchBuffer) {
  (void)scratchBuffer;
  // Leaves both outputs untouched; the false tells the caller that nothing was added.
  if (!voiceBuffer || !mOwnColumn.IsActive()) {
    return false;
  }
  return mOwnColumn.Render(resampler, left, right, frames, frameOffset, voiceBuffer, voiceBuffer + frames);
}

void TPlayerTrackNoteColumnPlayer::UpdateActivity(const TPlayerNoteColumn& column) {
  (void)column;
  if (!mpTrack) {
    return;
  }
  // Recomputed over the whole track rather than from the reporting column: one column falling
  // silent must not clear the flag while another, or the direct sample player, still sounds.
  bool active = false;
  if (const TPlayerTrackDirectSamplePlayer* direct = mpTrack->DirectSamplePlayer()) {
    active = direct->IsActive();
  }
  for (int index = 0; index < mpTrack->NumberOfColumnPlayers() && !active; ++index) {
    const TPlayerTrackNoteColumnPlayer* player = mpTrack->ColumnPlayer(index);
    active = player && player->IsSounding();
  }
  mpTrack->mHasActiveVoices = active;
}

const TPlayerInstrumentPhrase* TPlayerTrackNoteColumnPlayer::CurrentPhrase() const {
  TPlayerSong* song = PlayerSong();
  // PlaysPhrase has already ruled out a negative instrument, so only the upper bound is left to
  // test.
  if (!song || !PlaysPhrase() || mPhraseInstrument >= song->InstrumentCount()) {
    return nullptr;
  }
  const TPlayerInstrumentPhraseGenerator& generator = song->Instrument(mPhraseInstrument)->PhraseGenerator();
  return mPhraseIndex >= 0 && mPhraseIndex < generator.PhraseCount() ? generator.Phrase(mPhraseIndex)
                                                                     : nullptr;
}

TPlayerTrackNoteColumnPlayer::~TPlayerTrackNoteColumnPlayer() = default;

void TPlayerTrackNoteColumnPlayer::TriggerNoteOn(int note, int instrument, float volume,
                                                 TCharacterPair volumeCharacters, float panning,
                                                 TCharacterPair panningCharacters, int sampleOffset,
                                                 int phraseTrigger, bool glide, bool backwards, int delay,
                                                 bool retrigger) {
  mCurrentNote = note;
  mCurrentInstrument = instrument;
  // Rounded to the nearest step and capped above: 0.5 gives 63.5 and so 64, while 1.2 gives 127.
  mCurrentVelocity = std::min(127, static_cast<int>(std::lround(volume * 127.0f)));
  // A glide leaves the base values at the note it started from, while the current values move to
  // its target.
  if (!glide) {
    mBaseNote = mCurrentNote;
    mBaseInstrument = mCurrentInstrument;
    mBaseVelocity = mCurrentVelocity;
  }
  // A phrase named by the trigger (a phrase preview, a "0Z" command) is recorded as running;
  // the phrase columns that play it come later. Without a phrase for the note the own column
  // plays it.
  TPlayerSong* song = PlayerSong();
  // A note without an instrument takes the one the own column last used, so the phrase lookup sees
  // the instrument that would sound.
  const int played =
      instrument == TPlayerNoteColumn::kEmptyInstrument ? mOwnColumn.CurrentInstrument() : instrument;
  const TPlayerInstrumentPhrase* phrase = nullptr;
  // Note-off and the values above it are not pitches and never look up a phrase.
  if (song && played >= 0 && played < song->InstrumentCount() && note < TPlayerNoteColumn::kNoteOff) {
    phrase = song->Instrument(played)->PhraseGenerator().PhraseFor(note, phraseTrigger);
  }
  if (!phrase) {
    mOwnColumn.TriggerNoteOn(note, instrument, volume, volumeCharacters, panning, panningCharacters,
                             sampleOffset, phraseTrigger, glide, backwards, delay, retrigger);
    mLastTriggerTime = mOwnColumn.LastTriggerTime();
    return;
  }
  // Only an explicitly named phrase is recorded here; mPlaying stays as it was, as the other
  // overload is what sets it.
  if (phraseTrigger > 0) {
    MarkPhrasePlaying(played, phrase->IndexInGenerator());
    ApplyPhraseTiming();
  }
}

void TPlayerTrackNoteColumnPlayer::TriggerNoteOff(int delay) {
  if (mPlaying) {
    StopPhrase();
  }
  mOwnColumn.TriggerNoteOff(delay);
}

void TPlayerTrackNoteColumnPlayer::ApplyPhraseTiming() {
  TPlayerSong* song = PlayerSong();
  const TPlayerInstrumentPhrase* phrase = nullptr;
  if (song && PlaysPhrase() && mPhraseInstrument < song->InstrumentCount()) {
    const TPlayerInstrumentPhraseGenerator& generator =
        song->Instrument(mPhraseInstrument)->PhraseGenerator();
    if (mPhraseIndex >= 0 && mPhraseIndex < generator.PhraseCount()) {
      phrase = generator.Phrase(mPhraseIndex);
    }
  }
  // A snapshot taken at the call: StopPhrase does not touch it, so the last value stands until the
  // timing is applied again.
  mPhraseLinesPerBeat = phrase ? phrase->LinesPerBeat() : (song ? song->Engine().LinesPerBeat() : -1);
}

void TPlayerTrackNoteColumnPlayer::RelocateToBeatPosition(double beats, int delay) {
  (void)delay;
  if (PlaysPhrase()) {
    mRelocatedBeatPosition = beats;
  }
}

void TPlayerTrackNoteColumnPlayer::TriggerNoteOn(int note, int instrument, int instrumentByte, float velocity,
                                                 TCharacterPair volumeCharacters, float panning,
                                                 TCharacterPair panningCharacters, int sampleStart,
                                                 int phraseTrigger, bool glide, int delay, int triggerSource,
                                                 bool compensate) {
  TPlayerSong* song = PlayerSong();
  // Refused before any state changes, so the remembered note and a running phrase survive a bad
  // index.
  if (instrument < 0 || !song || instrument >= song->InstrumentCount()) {
    return;
  }
  TriggerNoteOn(note, instrument, velocity, volumeCharacters, panning, panningCharacters, sampleStart, phraseTrigger,
                glide, false, delay, false);
  // A glide goes on with the sounding voice; any other note starts afresh.
  if (!glide) {
    mSeekAdvancedSamples = 0;
  }
  // Clamped only for this stored value; the triggers get the velocity as it came in.
  mCurrentVolume = std::clamp(velocity, 0.0f, 1.0f);
  // Replaces the time copied from the own column, and also covers a phrase note, for which the
  // other overload sets no time.
  mLastTriggerTime = song->Engine().CommandClock();
  const TPlayerInstrumentPhraseGenerator& generator = song->Instrument(instrument)->PhraseGenerator();
  const TPlayerInstrumentPhrase* phrase = generator.PhraseFor(note, phraseTrigger);
  if (!phrase) {
    mOwnColumn.TriggerSampleNote(note, instrument, -1, velocity, volumeCharacters, panning, panningCharacters,
                                 sampleStart, glide, compensate);
    return;
  }
  // Found by comparing addresses; it stays -1 if the phrase is not in the list, and CurrentPhrase
  // then answers null.
  int index = -1;
  for (int candidate = 0; candidate < generator.PhraseCount(); ++candidate) {
    if (generator.Phrase(candidate) == phrase) {
      index = candidate;
    }
  }
  MarkPhrasePlaying(instrument, index);
  mTriggerSource = triggerSource;
  mPhraseLine = -1;
  // With the pending stop cleared and mPlaying set, IsBusy is true at once, before the first
  // phrase line.
  mStopPending = false;
  mPlaying = true;
}

void TPlayerTrackNoteColumnPlayer::NoteOff(int delay, bool compensate) {
  // A running phrase ends; without one the own column releases its notes.
  if (mPlaying) {
    // Returns without touching the own column, unlike TriggerNoteOff, which passes the note-off on
    // in either case.
    StopPhrase();
    return;
  }
  mOwnColumn.ReleaseNotes(-1, delay, compensate);
}

void TPlayerTrackNoteColumnPlayer::Stop(int delay, bool compensate) {
  // Needs no test for a running phrase: with none, it only writes the idle values again.
  StopPhrase();
  mOwnColumn.StopNotes(-1, delay, compensate);
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentRemoved(int index) {
  // Either match ends the phrase, as PlaysInstrument goes by the current instrument and
  // CurrentPhrase by the phrase's.
  if (mPhraseInstrument == index || mCurrentInstrument == index) {
    StopPhrase();
  }
  mOwnColumn.OnInstrumentRemoved(index);
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentMoved(int from, int to) {
  ColumnPlayerMapInstruments(mPhraseInstrument, mCurrentInstrument, mBaseInstrument,
                             [&](int instrument) { return instrument == from ? to : instrument; });
  mOwnColumn.OnInstrumentMoved(from, to);
}

void TPlayerTrackNoteColumnPlayer::OnInstrumentsSwapped(int first, int second) {
  ColumnPlayerMapInstruments(mPhraseInstrument, mCurrentInstrument, mBaseInstrument, [&](int instrument) {
    // Both directions are decided in one step: swapping 1 and 4 turns 1 into 4 and 4 into 1, where
    // two replacements in a row would turn 1 into 4 and back.
    return instrument == first ? second : instrument == second ? first : instrument;
  });
  mOwnColumn.OnInstrumentsSwapped(first, second);
}
