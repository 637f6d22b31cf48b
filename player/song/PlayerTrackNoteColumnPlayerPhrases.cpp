// The phrase side of the note column player: the phrase levels, the phrase note-on, start,
// end and stop, the phrase note-off, stop and cut, and the move of a running phrase to a beat
// position.

#include "player/song/PlayerTrackNoteColumnPlayer.h"

#include "base/threads/ThreadManager.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/phrases/PlayerInstrumentPhraseMap.h"
#include "player/phrases/PlayerInstrumentPhraseTriggerOptions.h"
#include "player/song/PlayerNoteColumnPlayerCommands.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ColumnPlayerCommands = TPlayerNoteColumnPlayerCommands;

// ---- phrase triggers

void TPlayerTrackNoteColumnPlayer::PushPhraseVolume(float volume, bool apply) {
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
      phraseColumn->SetExternalVolume(volume, apply);
    }
  }
}

void TPlayerTrackNoteColumnPlayer::PushPhrasePanning(float panning, bool apply) {
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
      phraseColumn->SetExternalPanning(panning, apply);
    }
  }
}

void TPlayerTrackNoteColumnPlayer::PushPhrasePitch(bool apply) {
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
      // Both pitch terms go out as one sum, so the phrase offset and the effect term can change
      // separately without one overwriting the other.
      phraseColumn->SetExternalPitch(mPhrasePitchOffset + mEffectPitchTerm, apply);
    }
  }
}

// Panning arrives as 0..1 and is stored around zero: 0.5 becomes 0 and 1.0 becomes 0.5. Code that
// passes a stored panning back in must add 0.5 first. Both pitch terms are cleared before
// PushPhrasePitch, which reads them from the fields.
void TPlayerTrackNoteColumnPlayer::SetPhraseLevels(float volume, float panning) {
  mPhraseVolume = volume;
  mPhrasePanning = panning - 0.5f;
  mPhrasePitchOffset = 0.0;
  mEffectPitchTerm = 0.0;
  PushPhraseVolume(mPhraseVolume, false);
  PushPhrasePanning(mPhrasePanning, false);
  PushPhrasePitch(false);
}

// Works in stages, each of which may end the call: check the instrument, filter for autoseek, put
// off a delayed note-on, retarget a glide, and last stop the running phrase and start the new one.
// Must run on the voice thread.
void TPlayerTrackNoteColumnPlayer::TriggerPhraseNoteOn(const TPhraseNoteOn& noteOn, int delay) {
  LUMBO_ASSERT_THREAD_ROLE(TPlayerVoiceContext::kVoiceThreadRole);
  const int note = noteOn.mNote;
  const int instrument = noteOn.mInstrument;
  const int instrumentByte = noteOn.mInstrumentByte;
  const float volume = noteOn.mVolume;
  const bool volumeGiven = noteOn.mVolumeGiven;
  const float panning = noteOn.mPanning;
  const bool panningGiven = noteOn.mPanningGiven;
  const int lineOffset = noteOn.mLineOffset;
  const int phraseValue = noteOn.mPhraseValue;
  const bool glide = noteOn.mGlide;
  const bool backwards = noteOn.mBackwards;
  const bool retrigger = noteOn.mRetrigger;
  const bool autoseek = noteOn.mAutoseek;
  int kind = noteOn.mKind;
  TPlayerSong* song = PlayerSong();
  if (!song || instrument < 0 || instrument >= song->InstrumentCount()) {
    return;
  }
  // Any kind other than preview counts as pattern. The kind indexes mPendingNoteOns below, so it
  // has to be settled before that.
  kind = kind == kKindPreview ? kKindPreview : kKindPattern;
  TPlayerInstrumentPhraseGenerator& generator = song->Instrument(instrument)->PhraseGenerator();
  const TPlayerInstrumentPhrase* found = generator.PhraseFor(note, phraseValue);
  if (!autoseek) {
    if (found && generator.Document()) {
      generator.Document()->SetPlayingPhraseIndex(found->IndexInGenerator());
    }
  } else if (found && !found->Autoseek() && !glide) {
    // An autoseek note-on does not start a phrase that has autoseek switched off. A glide passes,
    // as it may just retarget the running phrase, and so does a note without a phrase, which still
    // has to stop the running one.
    return;
  }
  AcquirePhraseColumns();
  // An offset below 1 means the note-on is carried out in this call.
  if (const int offset = TriggerDelay(delay); offset >= 1) {
    TPhraseNoteOn deferred = noteOn;
    // The copy carries the settled kind, so the deferred note-on belongs to the same kind whose
    // pending count is raised here.
    deferred.mKind = kind;
    if (auto* command = new ColumnPlayerCommands::TTriggerPhraseNoteOnCommand(this, deferred)) {
      mPendingNoteOns[kind] = mPendingNoteOns[kind].Load() + 1;
      ScheduleCommand(command, offset);
    }
    return;
  }
  const bool emptyByte = instrumentByte == TPlayerNoteColumn::kEmptyInstrument;
  // A glide onto the running phrase only retargets it.
  if (glide && mPlaying && instrument == mInstrument) {
    float phraseVolume = volume;
    float phrasePanning = panning;
    if (!retrigger && emptyByte) {
      // Without an instrument number and without retrigger, levels that were not given carry on. A
      // stored panning of 0.25 is passed as 0.75, and SetPhraseLevels turns it back into 0.25.
      phraseVolume = volumeGiven ? volume : mPhraseVolume;
      phrasePanning = panningGiven ? panning : mPhrasePanning + 0.5f;
    }
    SetPhraseLevels(phraseVolume, phrasePanning);
    mGlideTargetNote = note;
    return;
  }
  // A new start: what continue mode keeps of the running phrase.
  const bool wasPlaying = mPlaying;
  // These copies must be taken before StopPhrase, which sets the line, script position and
  // instrument to -1 and clears the direction.
  const int oldLine = mLine;
  const bool oldBackwards = mBackwards;
  const float oldVolume = mPhraseVolume;
  const float oldPanning = mPhrasePanning;
  // Samples into the current line: tick 3 at 200 samples per tick plus 50 samples into the tick
  // gives 650.
  const double oldPosition = mCounter.mTick * mCounter.mSamplesPerTick + mCounter.mPositionInTick;
  const int64_t oldScriptPosition = mScriptPosition;
  const int oldInstrument = mInstrument;
  if (wasPlaying) {
    StopPhrase();
    for (int column = 0; column < kPhraseColumns; ++column) {
      if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column)) {
        phraseColumn->ClearLaterCommands();
        phraseColumn->ResetModulation(-1);
        // Needs the saved instrument, because StopPhrase has already set mInstrument to -1.
        phraseColumn->ReleaseNotes(oldInstrument, 0, true);
      }
    }
    EndPhraseColumnOutputNotes(true);
  }
  // Checked after the stop, so a note that has no phrase still ends the phrase that was running.
  if (!generator.PhraseFor(note, phraseValue)) {
    return;
  }
  // Continue mode needs a phrase that was playing, no retrigger and no instrument number. The new
  // phrase then takes over the line, direction and position of the old one.
  const bool continueMode = wasPlaying && !retrigger && emptyByte;
  float phraseVolume = volume;
  float phrasePanning = panning;
  if (continueMode) {
    phraseVolume = volumeGiven ? volume : oldVolume;
    phrasePanning = panningGiven ? panning : oldPanning + 0.5f;
  }
  StartPhrase(instrument, note, phraseVolume, phrasePanning, phraseValue, autoseek, kind);
  // StartPhrase reports failure through the state: if it finds no phrase it calls StopPhrase,
  // which clears both of these.
  if (!mPlaying || !mpPhrase) {
    return;
  }
  // Has to follow StartPhrase, which resets the levels to volume 1 and centred panning.
  SetPhraseLevels(phraseVolume, phrasePanning);
  // At least 1, so that the upper clamp bound lines - 1 never falls below 0.
  const int lines = std::max(mpPhrase->NumberOfLines(), 1);
  int line = 0;
  if (continueMode) {
    mLinePlayed = true;
    mBackwards = oldBackwards;
    line = std::clamp(oldLine, 0, lines - 1);
    mLine = line;
    mCounter.SetLine(line);
    mCounter.SetSamplesIntoLine(oldPosition);
    mScriptPosition = oldScriptPosition;
    if (mpScriptProcessor) {
      // A negative position marks a stopped script, so the seek goes to 0 at the lowest.
      // SeekScript also stores the position it is given.
      SeekScript(std::max<int64_t>(oldScriptPosition, 0));
    }
  } else {
    mBackwards = backwards;
    if (lineOffset >= 0) {
      line = std::clamp(backwards ? 255 - lineOffset : lineOffset, 0, lines - 1);
    } else if (mpTriggerOptions && mpTriggerOptions->KeyTracking() == TInstrumentTypes::kPhraseKeyTrackingOffset) {
      int low = 0;
      int high = 119;
      if (const TPlayerInstrumentPhraseMapping* mapping = mpMapping.Get()) {
        low = std::min(mapping->NoteRangeStart(), mapping->NoteRangeEnd());
        high = std::max(mapping->NoteRangeStart(), mapping->NoteRangeEnd());
      }
      line = std::clamp(lines * (note - low) / (high - low + 1), 0, lines - 1);
    } else {
      line = backwards ? lines - 1 : 0;
    }
    mLine = line;
    mCounter.SetLine(line);
  }
  // Notes begun before the start line sound as if the phrase had played from its start.
  if ((!backwards && line > 0) || (backwards && line < lines - 1)) {
    if (song->EngineHasSong()) {
      song->AutoseekPhrase(*this, line, 0, backwards);
    }
  }
}

// Resets the running state, picks the phrase and binds it to the player. Line, direction and
// levels are left at their defaults, so the caller sets its own values afterwards. The volume and
// panning passed in reach the trigger volume and the script processor, not the phrase levels.
void TPlayerTrackNoteColumnPlayer::StartPhrase(int instrument, int note, float volume, float panning,
                                               int phraseValue, bool autoseek, int kind) {
  TPlayerSong* song = PlayerSong();
  if (!song || instrument < 0 || instrument >= song->InstrumentCount()) {
    return;
  }
  mStartedDuringAutoseek = autoseek;
  mKind = kind;
  mCurrentPitch = note;
  // Set before a phrase has been chosen; the StopPhrase call below takes it back if none is found.
  mPlaying = true;
  mLinePlayed = false;
  mEnded = false;
  mInstrument = instrument;
  mTriggerNote = note;
  mGlideTargetNote = note;
  mLine = 0;
  mBackwards = false;
  mScriptPosition = 0;
  mCounter.RestartLine();
  mPhraseVolume = 1.0f;
  mPhrasePanning = 0.0f;
  mPhrasePitchOffset = 0.0;
  mEffectPitchTerm = 0.0;
  mModulated = false;
  mArpeggioIndex = 0;
  mVibratoDepth = 0;
  mVibratoSpeed = 0;
  mVibratoPhase = 0.0;
  mTremoloDepth = 0;
  mTremoloSpeed = 0;
  mTremoloPhase = 168.0;
  mAutoPanDepth = 0;
  mAutoPanSpeed = 0;
  mAutoPanPhase = 0.0;
  mTriggerVolume = std::clamp(volume, 0.0f, 1.0f);
  const TPlayerInstrumentPhraseGenerator& generator = song->Instrument(instrument)->PhraseGenerator();
  TPlayerInstrumentPhrase* phrase = nullptr;
  TPlayerInstrumentPhraseMapping* mapping = nullptr;
  const TPlayerInstrumentPhraseTriggerOptions* options = nullptr;
  int index = -1;
  const auto fromMap = [&] {
    // A mapping without a phrase counts as no mapping, so mpMapping is not bound to one that plays
    // nothing.
    mapping = generator.PhraseMap().FindMapping(note);
    if (mapping && mapping->Phrase()) {
      phrase = mapping->Phrase();
      options = &mapping->TriggerOptions();
      index = phrase->IndexInGenerator();
    } else {
      mapping = nullptr;
    }
  };
  if (phraseValue >= 1 && phraseValue <= 126) {
    if (generator.PhraseCount() > 0) {
      // Values 1 to 126 name a phrase directly, counted from 1. Numbers past the end take the last
      // phrase: value 9 with 4 phrases gives index 3.
      index = std::min(phraseValue, generator.PhraseCount()) - 1;
      phrase = generator.Phrase(index);
      options = &phrase->TriggerOptions();
    }
  } else if (phraseValue >= 127) {
    // From 127 up the key map decides, whatever the playback mode of the generator is.
    fromMap();
  } else if (generator.PlaybackMode() == TInstrumentTypes::kPhrasePlaybackSelective) {
    // Below 1 no phrase was asked for and the playback mode chooses. Modes other than selective
    // and keymap leave the phrase null.
    phrase = generator.SelectedPhrase();
    if (phrase) {
      options = &phrase->TriggerOptions();
      index = generator.SelectedPhraseIndex();
    }
  } else if (generator.PlaybackMode() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    fromMap();
  }
  if (!phrase) {
    StopPhrase();
    return;
  }
  mpPhrase = phrase;
  mpMapping = mapping;
  mpTriggerOptions = options;
  mPhraseIndex = index;
  // Asked for again because StopPhrase, called before a restart, lets the columns go when they are
  // idle.
  AcquirePhraseColumns();
  if (phrase->PlaybackMode() == TInstrumentPhrase::kPlaybackModeScript) {
    // Must come after mpPhrase is set, since the processor is taken for that phrase.
    TakeScriptProcessor(note, volume, panning);
  }
  ApplyPhraseTiming();
  TellTrack();
}

// Clears the state of the phrase but does not release or stop the notes in the phrase columns.
// Callers that want them ended do so afterwards, and must copy mInstrument before the call if they
// need it.
void TPlayerTrackNoteColumnPlayer::StopPhrase() {
  mPlaying = false;
  mLinePlayed = false;
  mEnded = false;
  mStartedDuringAutoseek = false;
  mInstrument = -1;
  mTriggerNote = -1;
  mLine = -1;
  mScriptPosition = -1;
  mBackwards = false;
  mPhraseIndex = -1;
  ReturnScriptProcessor();
  // The counter lets go of the phrase's shuffle values before the phrase may go.
  const TPtr<TPlayerInstrumentPhrase> phrase = std::move(mpPhrase);
  // The two locals keep phrase and mapping referenced until the function returns, so
  // ApplyPhraseTiming runs with mpPhrase already null while the phrase still exists.
  const TPtr<TPlayerInstrumentPhraseMapping> mapping = std::move(mpMapping);
  mpPhrase = nullptr;
  mpMapping = nullptr;
  // A raw pointer into the phrase or the mapping, so it may not outlive the references dropped
  // here.
  mpTriggerOptions = nullptr;
  ReleasePhraseColumnsWhenIdle();
  ApplyPhraseTiming();
  TellTrack();
}

// Goes over all column numbers without asking PhraseColumn, so the MIDI and plugin outputs are
// told even where no column object exists.
void TPlayerTrackNoteColumnPlayer::EndPhraseColumnOutputNotes(bool released) {
  TPlayerSong* song = PlayerSong();
  if (!song || !mpTrack) {
    return;
  }
  const int track = mpTrack->ColumnTrackIndex();
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (released) {
      song->MidiNoteOff(track, mColumnIndex, column, -1, true);
      song->PluginNoteOff(track, mColumnIndex, column, -1, true);
    } else {
      song->MidiStopColumn(track, mColumnIndex, column, true);
      song->PluginStopColumn(track, mColumnIndex, column, true);
    }
  }
}

// The three ends share one path. Off releases the notes, while stop and cut both stop them and
// differ in the last flag of StopNotes.
void TPlayerTrackNoteColumnPlayer::EndPhrase(TPhraseEnd end) {
  if (end == kEndStop) {
    // Off and cut skip this step, so they leave delayed phrase note-ons in the scheduler.
    mScheduler.RemoveCommandsIf(ColumnPlayerCommands::TTriggerPhraseNoteOnCommandMatch(-1));
  }
  const int instrument = mInstrument;
  StopPhrase();
  for (int column = 0; column < kPhraseColumns; ++column) {
    TPlayerNoteColumn* phraseColumn = PhraseColumn(column);
    if (!phraseColumn) {
      continue;
    }
    if (end == kEndStop) {
      phraseColumn->ClearScheduledCommands();
    } else {
      phraseColumn->ClearLaterCommands();
    }
    phraseColumn->ResetModulation(-1);
    if (end == kEndOff) {
      phraseColumn->ReleaseNotes(instrument, 0, true);
    } else {
      phraseColumn->StopNotes(instrument, 0, end == kEndCut);
    }
  }
  // A cut counts as released here: the outputs get note-offs for off and cut, and a column stop
  // for stop.
  EndPhraseColumnOutputNotes(end != kEndStop);
  // StopPhrase already asked for this, but before the notes were ended, so columns that were busy
  // then get a second chance.
  ReleasePhraseColumnsWhenIdle();
}

// Returns true when the end has been put off, in which case the caller must not end the phrase
// itself. False means there is no delay and the caller has to act now.
bool TPlayerTrackNoteColumnPlayer::DelayPhraseEnd(int delay, TPhraseEnd end) {
  const int offset = TriggerDelay(delay);
  if (offset < 1) {
    return false;
  }
  TCommand* command = nullptr;
  switch (end) {
    case kEndOff: command = new ColumnPlayerCommands::TTriggerPhraseNoteOffCommand(this); break;
    case kEndStop: command = new ColumnPlayerCommands::TTriggerPhraseNoteStopCommand(this); break;
    case kEndCut: command = new ColumnPlayerCommands::TTriggerPhraseNoteCutCommand(this); break;
  }
  if (command) {
    mPendingStops = mPendingStops.Load() + 1;
    ScheduleCommand(command, offset);
  }
  return true;
}

void TPlayerTrackNoteColumnPlayer::TriggerPhraseNoteOff(int delay) {
  if (!DelayPhraseEnd(delay, kEndOff)) {
    EndPhrase(kEndOff);
  }
}

void TPlayerTrackNoteColumnPlayer::TriggerPhraseNoteStop(int delay) {
  if (!DelayPhraseEnd(delay, kEndStop)) {
    EndPhrase(kEndStop);
  }
}

void TPlayerTrackNoteColumnPlayer::TriggerPhraseNoteCut(int delay) {
  if (!DelayPhraseEnd(delay, kEndCut)) {
    EndPhrase(kEndCut);
  }
}

// Ends the notes of one column while the phrase itself runs on, as no phrase state is touched.
void TPlayerTrackNoteColumnPlayer::StopPhraseColumn(int phraseColumn) {
  if (TPlayerNoteColumn* column = PhraseColumn(phraseColumn)) {
    column->StopNotes(-1, 0, false);
  }
}

void TPlayerTrackNoteColumnPlayer::Stop() {
  if (IsPhraseActive() || mPlaying) {
    EndPhrase(kEndStop);
  }
  mOwnColumn.StopNotes(-1, -1, false);
}

void TPlayerTrackNoteColumnPlayer::KillAll() {
  StopPhrase();
  if (mOwnColumn.IsActive()) {
    mOwnColumn.KillAll();
  }
  for (int column = 0; column < kPhraseColumns; ++column) {
    if (TPlayerNoteColumn* phraseColumn = PhraseColumn(column); phraseColumn && phraseColumn->IsActive()) {
      phraseColumn->KillAll();
    }
  }
  // Read before the clear. StopPhrase above ran with these commands still waiting, so if there
  // were any, the columns and the track are seen to once more with the scheduler empty.
  const bool hadCommands = !mScheduler.IsEmpty();
  mScheduler.Clear();
  if (hadCommands) {
    ReleasePhraseColumnsWhenIdle();
    TellTrack();
  }
}

// ---- relocation

void TPlayerTrackNoteColumnPlayer::RelocateToBeatPosition(double beats, int delay) {
  if (const int offset = TriggerDelay(delay); offset >= 1) {
    ScheduleCommand(new ColumnPlayerCommands::TTriggerPhraseRelocateToBeatPositionCommand(this, beats), offset);
    return;
  }
  if (!mPlaying || !mpPhrase) {
    return;
  }
  if (PlaysScriptPhrase()) {
    if (mpScriptProcessor) {
      const TPlayerSong& song = *PlayerSong();
      // Script positions are in samples, worked out from the song's timing: beat 2 at 4 lines per
      // beat and 5000 samples per line is 40000.
      SeekScript(static_cast<int64_t>(std::max(beats, 0.0) * std::max(song.LinesPerBeat(), 1) * song.SamplesPerLine()));
    }
    return;
  }
  const TPlayerInstrumentPhrase& phrase = *mpPhrase;
  const int lines = std::max(phrase.NumberOfLines(), 1);
  const bool loop = mpTriggerOptions && mpTriggerOptions->Loop();
  // Without a loop the range is the whole phrase. The clamps hold loop points from the options
  // within the lines of this phrase.
  const int loopStart = std::clamp(loop ? mpTriggerOptions->LoopStart() : 0, 0, lines);
  const int loopEnd = std::clamp(loop ? mpTriggerOptions->LoopEnd() : lines, 0, lines);
  const int linesPerBeat = std::max(phrase.LinesPerBeat(), 1);
  beats = std::max(beats, 0.0);
  mBackwards = false;
  mEnded = false;
  int line = 0;
  double lineStart = 0.0;
  bool ended = false;
  // A line past the loop end: its place inside the loop; an empty loop keeps the loop start.
  const auto wrap = [&](int at) {
    if (at < loopEnd) {
      return at;
    }
    if (!loop) {
      // Without a loop, running past the end is reported through ended, and the last line is kept.
      ended = true;
      return lines - 1;
    }
    return loopEnd > loopStart ? loopStart + (at - loopEnd) % (loopEnd - loopStart) : loopStart;
  };
  if (!phrase.ShuffleIsActive()) {
    // The cap keeps the cast to int in range for very large beat values.
    const int unwrapped = static_cast<int>(std::min(linesPerBeat * beats, static_cast<double>(INT_MAX / 2)));
    lineStart = static_cast<double>(unwrapped) / linesPerBeat;
    line = wrap(unwrapped);
  } else {
    const auto length = [&](int at) {
      // Length of a line in beats: a factor of 1 at 4 lines per beat is 0.25.
      return mCounter.FactorOfSlot(mCounter.ShuffleSlotOfLine(at, linesPerBeat)) / linesPerBeat;
    };
    if (loop) {
      double before = 0.0;
      for (int at = 0; at < loopStart; ++at) {
        before += length(at);
      }
      double looped = 0.0;
      for (int at = loopStart; at < loopEnd; ++at) {
        looped += length(at);
      }
      if (looped > 0.0 && beats >= before + looped) {
        // Folds whole loop rounds away so that the walk below stays short. With 1 beat before the
        // loop and 2 beats inside it, 7.5 becomes 1 + fmod(6.5, 2) = 1.5.
        beats = before + std::fmod(beats - before, looped);
      }
    }
    int at = 0;
    double position = 0.0;
    // At most every line and then every loop line once; zero-length lines cannot hold it.
    for (int step = 0; step < 2 * lines + 2; ++step) {
      const double span = length(at);
      if (beats < position + span) {
        break;
      }
      position += span;
      // Must be worked out before wrap moves at, as a wrapped line no longer shows that the loop
      // end was passed.
      const bool wrapped = at + 1 >= loopEnd;
      at = wrap(at + 1);
      if (ended || (wrapped && loopEnd <= loopStart)) {
        break;
      }
    }
    line = at;
    lineStart = position;
  }
  mLine = line;
  mCounter.SetLine(line);
  if (ended) {
    mEnded = true;
    mLinePlayed = true;
    // Past the end of an unlooped phrase the player rests on the last line, marked as played, and
    // no autoseek is done.
    mCounter.RestartLine();
    return;
  }
  mCounter.SetBeatsIntoLine(beats - lineStart);
  const double inner = mCounter.mTick * mCounter.mSamplesPerTick + mCounter.mPositionInTick;
  // Less than one sample into the line counts as its start, so the line is still to be played.
  mLinePlayed = inner >= 1.0;
  // At the very beginning nothing has sounded before, so there is nothing to seek.
  if (beats > 0.0 || inner > 0.0) {
    if (TPlayerSong* song = PlayerSong(); song && song->EngineHasSong()) {
      // Samples per line times lines per beat is samples per beat: 5000 * 4 * 0.1 beats puts the
      // position 2000 samples into the line.
      song->AutoseekPhrase(*this, line, mCounter.mSamplesPerLine * linesPerBeat * (beats - lineStart), false);
    }
  }
}

// ---- the phrase note-ons waiting in the scheduler

void TPlayerTrackNoteColumnPlayer::DropWaitingNoteOns(int instrument) {
  const bool hadCommands = !mScheduler.IsEmpty();
  mScheduler.RemoveCommandsIf(ColumnPlayerCommands::TTriggerPhraseNoteOnCommandMatch(instrument));
  // Acts when this call emptied the scheduler. If it was empty before, or other commands still
  // wait, the columns and the track are left as they are.
  if (hadCommands && mScheduler.IsEmpty()) {
    ReleasePhraseColumnsWhenIdle();
    TellTrack();
  }
}
