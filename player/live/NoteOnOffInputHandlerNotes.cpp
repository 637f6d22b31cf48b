// The live input's notes: the columns they take, their note-ons and note-offs, the sustain
// pedal, and the raw sample triggers of the sample editor's keys.

#include "player/live/NoteOnOffInputHandler.h"
#include "player/live/NoteOnOffInputMatching.h"

#include "base/core/RelaxedAccess.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteScale.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/tracks/SequencerTrack.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/live/NoteOnOffInputCommands.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "model/instrument/SampleBuffers.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The instrument sounds through a MIDI output or a hosted plug-in: the pedal goes to it as a
// controller and its keys are released at once. A placeholder in the plug-in slot is neither.
bool LiveInstrumentPlaysExternally(const TPlayerInstrument& instrument) {
  return instrument.MidiGenerator().IsActive() || instrument.PluginGenerator().PlaysHostedPlugin();
}

// Asked by AllocateNoteColumn: an instrument with neither samples nor an external output never
// makes a column play, so watching for silent columns would tell nothing about it.
bool LiveInstrumentCanSound(const TPlayerInstrument& instrument) {
  return instrument.SampleGenerator().SampleCount() > 0 || LiveInstrumentPlaysExternally(instrument);
}

// Neither MTS-ESP nor a tuning of the instrument's own.
bool LiveUsesStandardTuning(const TPlayerInstrumentGlobalProperties& properties) {
  return !properties.mMtsEspTuning && properties.mTuningMap.IsDefaultScale() &&
         properties.mTuningMap.IsDefaultMapping();
}

// Maps 127 to 1.0 and 64 to about 0.504. ProcessNoteOn lets 128 through, which comes out slightly
// above 1.0.
float LiveVelocity(int velocity) { return static_cast<float>(velocity) / 127.0f; }

}  // namespace

// ---- columns

int TNoteOnOffInputHandler::StartColumn(int track) const {
  // Live notes begin at the cursor's note column, but just on the selected track and just if it is
  // a normal one; elsewhere they begin at column 0.
  const TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine) {
    return 0;
  }
  const TPlayerSong& song = engine->PlayerSong();
  // The empty song is tested first because std::clamp needs an upper bound that is not below the
  // lower one, and TrackCount() - 1 would be -1.
  if (song.TrackCount() == 0 || track != std::clamp(song.SelectedTrackIndex(), 0, song.TrackCount() - 1)) {
    return 0;
  }
  const TPlayerTrack& player = *song.Track(track);
  if (player.TrackKind() != TSequencerTrack::kTrackKindNormal) {
    return 0;
  }
  const int columns = player.NumberOfVisibleNoteColumns();
  // Width of one note column in cursor steps. With volume and panning shown it is 3 + 2 + 2 = 7,
  // so cursor step 9 lies in column 9 / 7 = 1.
  const int width = 3 + (player.VolumeColumnIsVisible() ? 2 : 0) + (player.PanningColumnIsVisible() ? 2 : 0) +
                    (player.DelayColumnIsVisible() ? 2 : 0) + (player.SampleEffectColumnIsVisible() ? 4 : 0);
  const int cursor = song.SelectedSubColumn();
  // A cursor beyond the note columns stands in the effect columns and counts as the last note
  // column: with two columns of width 7, step 14 gives column 1, where the plain division would
  // give 2.
  const int column =
      player.NumberOfVisibleEffectColumns() > 0 && cursor - width * columns >= 0 ? columns - 1 : cursor / width;
  return std::clamp(column, 0, kColumnCount - 1);
}

// Clamps the selected index just as StartColumn does, so the track passed on meets its test for
// the selected track.
int TNoteOnOffInputHandler::StartColumnOfSelectedTrack() const {
  const TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine || engine->PlayerSong().TrackCount() == 0) {
    return 0;
  }
  const TPlayerSong& song = engine->PlayerSong();
  return StartColumn(std::clamp(song.SelectedTrackIndex(), 0, song.TrackCount() - 1));
}

// Picks a column without reserving it: the column counts as held once ProcessNoteOn has stored the
// note's record. Records of all keys on the track are read, whatever their instrument or source,
// as they share the track's columns.
int TNoteOnOffInputHandler::AllocateNoteColumn(int instrument, int track, bool monophonic, uint32_t flags,
                                               int source) const {
  const TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  const int start = StartColumn(track);
  bool held[kColumnCount] = {};
  int64_t newest[kColumnCount];
  std::fill(std::begin(newest), std::end(newest), std::numeric_limits<int64_t>::min());
  int count = 0;
  for (const std::vector<TActiveLiveNote>& list : mActiveNotes) {
    for (const TActiveLiveNote& record : list) {
      if (record.mTrack != track || (record.mFlags & kFlagAllocateColumn) == 0) {
        continue;
      }
      ++count;
      if (record.mColumn >= 0 && record.mColumn < kColumnCount) {
        held[record.mColumn] = true;
        newest[record.mColumn] = std::max(newest[record.mColumn], record.mTimeStamp);
      }
    }
  }
  // Choice by counting, for when playback can't show which columns are free: with start column 1
  // and two notes held, the next goes to column 3. The count includes records whose column is out
  // of range, and the result stops at the last column.
  const int fallback = std::min(start + count, kColumnCount - 1);
  if (monophonic || !engine) {
    return fallback;
  }
  const TPlayerSong& song = engine->PlayerSong();
  // A note that will not sound leaves no playing column behind, so the search below could not see
  // it. Such notes are placed by count, except those from kSourceInstrument, which sound even
  // without kFlagPlay.
  if (source != kSourceInstrument &&
      ((flags & kFlagPlay) == 0 || instrument < 0 || instrument >= song.InstrumentCount() ||
       !LiveInstrumentCanSound(*song.Instrument(instrument)))) {
    return fallback;
  }
  // Free means neither held by a live note nor still playing. A column whose key is up but whose
  // voice rings on is passed over, so the new note does not cut its tail while another column is
  // free.
  for (int column = start; column < kColumnCount; ++column) {
    if (!held[column] && !song.IsColumnPlaying(track, column)) {
      return column;
    }
  }
  // Every column is taken: the one whose newest live note is the oldest, never left of the
  // start column.
  const int again = StartColumn(track);
  // The start column may be busy with sound that no live note holds. It is then taken before any
  // held note is displaced, and the comparison below can count on a valid time stamp for it.
  if (!held[again]) {
    return again;
  }
  int oldest = again;
  for (int column = again + 1; column < kColumnCount; ++column) {
    // Columns without a live note are skipped, since their entry still has the minimum value and
    // would win every comparison. On equal time stamps the column further left stays chosen.
    if (held[column] && newest[column] < newest[oldest]) {
      oldest = column;
    }
  }
  return oldest;
}

// ---- notes

void TNoteOnOffInputHandler::ProcessNoteOn(int instrument, int track, int sample, int note, int velocity,
                                           uint32_t flags, int source) {
  // Three steps follow in a fixed order: settle the column, start the sound, store the record. The
  // record goes under the key as pressed, not under the note that sounds, so the note-off finds it
  // even if the octave has changed in between.
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !IsValidTarget(track, instrument, sample) || note < 0 || note >= kNoteCount || velocity < -1 ||
      velocity > 128) {
    return;
  }
  // A velocity of -1 stands for none given and plays as 127. External input falls back to it when
  // the preference to record and play velocity is off. The record keeps both the given and the
  // played value.
  const bool takesVelocity =
      source != kSourceExternal || LoadRelaxed(engine->Devices().mRecordAndPlayVelocity.Value());
  const int given = takesVelocity ? velocity : -1;
  TPlayerSong& song = engine->PlayerSong();
  // Both forms of the target are needed from here on: the arguments as passed, where -1 can name
  // the selected one, identify the note for its note-off, while the resolved indices say where it
  // sounds.
  const int i = ResolveInstrument(*engine, instrument);
  const int t = ResolveTrack(*engine, track);
  if (i < 0) {
    return;
  }
  const TPlayerInstrumentGlobalProperties& properties = song.Instrument(i)->GlobalProperties();
  int played = PlayedNote(note, flags, song.GlobalSongData().mOctave);
  const int v = given == -1 ? 127 : given;
  // The octave can move a valid key out of range. The note is then dropped before a record exists,
  // so its later note-off finds nothing to end.
  if (played < 0 || played >= kNoteCount) {
    return;
  }

  if (flags & kFlagQuantize) {
    // With playback stopped and no live note held, the line grid is restarted before the distance
    // is asked, so the first note of a phrase is measured against the fresh grid.
    if (!engine->IsPlaying() && !HasActiveNotes()) {
      engine->RestartStoppedLineGrid();
    }
    const int distance = engine->SamplesUntilQuantizationPoint(properties.mQuantize);
    if (distance > 0) {
      // The command gets the unresolved arguments, the untransposed key and the given velocity,
      // because ProcessNoteOn derives the rest itself; handing it the played note would apply the
      // octave twice. With kFlagQuantize cleared the note is not postponed again.
      engine->SubmitCommand(
          new TProcessNoteOnCommand(this, track, instrument, sample, note, given, flags & ~kFlagQuantize, source),
          distance);
      return;
    }
  }

  int column = -1;
  const bool monophonic = (flags & kFlagMonophonic) && properties.mMonophonic;
  const bool glideMode = monophonic && properties.mMonophonicGlide > 0;
  if (monophonic) {
    bool found = false;
    // A monophonic note reuses the column of a held monophonic note of the same instrument and
    // track. The search has to come before the loop below, which erases those records.
    for (const std::vector<TActiveLiveNote>& list : mActiveNotes) {
      for (const TActiveLiveNote& record : list) {
        if (record.mInstrument == i && record.mTrack == t && (record.mFlags & kFlagMonophonic)) {
          column = record.mColumn;
          found = true;
          break;
        }
      }
      if (found) {
        break;
      }
    }
    // With a glide the held records stay, since ProcessNoteOff goes back to one of them when the
    // newer key is let go. Without it they are erased here, and a later note-off of their keys
    // finds no record and leaves the new note sounding.
    if (!glideMode) {
      // The new note takes over: the held monophonic notes are forgotten.
      for (std::vector<TActiveLiveNote>& list : mActiveNotes) {
        for (auto it = list.begin(); it != list.end();) {
          if (LiveRecordMatches(*it, track, instrument, source) && (it->mFlags & kFlagMonophonic)) {
            PostNoteTrigger(i, it->mNote, it->mVelocity, false);
            it = list.erase(it);
          } else {
            ++it;
          }
        }
      }
    }
  }
  if (column == -1 && (flags & kFlagAllocateColumn)) {
    if (flags & kFlagSustainPedal) {
      const TLivePedalState* state = FindPedalState(instrument, track, source);
      std::vector<TActiveLiveNote>& list = mActiveNotes[static_cast<std::size_t>(note)];
      // Under a held pedal the key's earlier note still has its record. Erasing it here keeps
      // repeated strikes from piling up records and using up a further column for each strike. The
      // iterator is invalid after the erase, hence the break.
      if (state && state->mPedalHeld) {
        for (auto it = list.begin(); it != list.end(); ++it) {
          if (LiveRecordMatches(*it, track, instrument, source) && (it->mFlags & kFlagSustainPedal)) {
            // The same key struck again under the pedal plays in its old column.
            column = it->mColumn;
            list.erase(it);
            break;
          }
        }
      }
    }
    if (column == -1) {
      column = AllocateNoteColumn(i, t, monophonic, flags, source);
    }
  }
  bool glides = false;
  // The note glides if a monophonic note of the same target is still held. The first note of a
  // phrase finds none and starts at its own pitch.
  if (glideMode) {
    for (const std::vector<TActiveLiveNote>& list : mActiveNotes) {
      glides = glides || std::any_of(list.begin(), list.end(), [&](const TActiveLiveNote& record) {
                 return record.mTrack == t && record.mInstrument == i && (record.mFlags & kFlagMonophonic);
               });
    }
    if (glides) {
      SetGlideState(instrument, track, source, true, column);
    }
  }
  // The scale is applied just with the standard tuning and a scale other than 0. From here on the
  // adjusted note is the one triggered and recorded, so the release names the pitch that really
  // sounds.
  if ((flags & kFlagScale) && LiveUsesStandardTuning(properties) && properties.mScale != 0) {
    const TNoteScale scale{static_cast<TNoteScale::TScaleType>(properties.mScale.Value()),
                           static_cast<TNoteScale::TScaleKey>(properties.mScaleKey.Value())};
    played = std::clamp(TransposeNoteInScale(scale, played, 0), 0, kNoteCount - 1);
  }

  const bool compensate = source == kSourceInstrument;
  // Without kFlagPlay nothing sounds, except from kSourceInstrument, but the record below is still
  // made: the column stays taken and the note-off is still reported. A column of -1 means the note
  // plays by key, outside the note columns.
  if ((flags & kFlagPlay) || source == kSourceInstrument) {
    if (flags & kFlagRawSampleTrigger) {
      TriggerRawSample(instrument, track, i, t, sample, column, note, played, v, source);
    } else if (column == -1) {
      song.TriggerKeyNoteOn(t, played, i, sample, LiveVelocity(v), 0.5f, glides, compensate);
    } else {
      song.TriggerNoteOn(t, column, played, i, sample, LiveVelocity(v), 0.5f, (flags & kFlagHandOn) ? -1 : 0, glides,
                         compensate);
    }
  }
  if (source != kSourceInstrument) {
    PostNoteTrigger(i, played, v, true);
  }

  int64_t shift = 0;
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // Moves the time stamp ahead while playback is followed: by one line, plus the record
  // quantization amount if that is on. With an amount of 4 and 5000 samples per line the shift is
  // (1 + 4) * 5000 = 25000 samples.
  if ((flags & kFlagShiftWhilePlaying) && (flags & kFlagQuantize) && engine->IsPlaying() && prefs &&
      LoadRelaxed(prefs->mFollowPlayer.Value())) {
    const int quantization = LoadRelaxed(prefs->mRecordQuantizationEnabled.Value())
                                 ? std::max(LoadRelaxed(prefs->mRecordQuantizationAmount.Value()), 1)
                                 : 0;
    shift = static_cast<int64_t>((1 + quantization) * engine->TickTimeCounter().mSamplesPerLine);
  }
  // Stored last, after the trigger. mGlides takes glideMode rather than glides, so the first note
  // of a phrase, which did not glide itself, can still be returned to when later keys go up.
  TActiveLiveNote record;
  record.mInstrumentArgument = instrument;
  record.mTrackArgument = track;
  record.mGivenVelocity = given;
  record.mNote = played;
  record.mVelocity = v;
  record.mInstrument = i;
  record.mTrack = t;
  record.mColumn = column;
  record.mSource = source;
  record.mFlags = flags;
  record.mRelease = (flags & kFlagHandOn) == 0;
  record.mGlides = glideMode;
  record.mTimeStamp = engine->CommandClock() + shift;
  mActiveNotes[static_cast<std::size_t>(note)].push_back(record);
}

// Ends the notes held under one key. Several records can match, as an argument of -1 matches any
// target, and the loop below runs until none is left. If the instrument does not resolve, the
// pedal and quantization are skipped but the records are still ended.
void TNoteOnOffInputHandler::ProcessNoteOff(int instrument, int track, int note, uint32_t flags, int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !IsValidTarget(track, instrument, -1) || note < 0 || note >= kNoteCount) {
    return;
  }
  TPlayerSong& song = engine->PlayerSong();
  const int resolved = ResolveInstrument(*engine, instrument);
  const TPlayerInstrument* player = resolved >= 0 ? song.Instrument(resolved) : nullptr;
  std::vector<TActiveLiveNote>& list = mActiveNotes[static_cast<std::size_t>(note)];
  // External instruments pass through: the pedal reaches them as a controller, so their key has to
  // be released now. For the others the note-off is just marked on the records, and ProcessPedal
  // carries it out later.
  if (flags & kFlagSustainPedal) {
    const TLivePedalState* state = FindPedalState(instrument, track, source);
    if (state && state->mPedalHeld && player && !LiveInstrumentPlaysExternally(*player)) {
      // The pedal holds the notes until it goes up.
      for (TActiveLiveNote& record : list) {
        if (LiveRecordMatches(record, track, instrument, source) && (record.mFlags & kFlagSustainPedal)) {
          record.mReleasedUnderPedal = true;
        }
      }
      return;
    }
  }
  if ((flags & kFlagQuantize) && player) {
    const int distance = engine->SamplesUntilQuantizationPoint(player->GlobalProperties().mQuantize);
    if (distance > 0) {
      // At its grid point the note-off goes ahead without asking again: asked at a beat or bar
      // start reached by a normal line advance, the distance would be a whole further beat.
      engine->SubmitCommand(new TProcessNoteOffCommand(this, track, instrument, note, flags & ~kFlagQuantize, source),
                            distance);
      return;
    }
  }
  const bool play = (flags & kFlagPlay) || source == kSourceInstrument;
  for (;;) {
    const auto match = std::find_if(list.begin(), list.end(), [&](const TActiveLiveNote& record) {
      return LiveRecordMatches(record, track, instrument, source);
    });
    if (match == list.end()) {
      break;
    }
    const TActiveLiveNote record = *match;
    const int t = record.mTrack;
    const int i = record.mInstrument;
    // The track or instrument may be gone since the note-on. Nothing is released then, yet the
    // record is still removed below.
    if (t <= song.MasterTrackIndex() && i < song.InstrumentCount()) {
      bool release = true;
      // Example with keys C, E and G held in that order: letting go of G finds a count of 3, as
      // G's own record is still listed, and picks E as the newest of the other keys. E is
      // triggered again at its own velocity, gliding, and G gets no separate release. The glide
      // state ends with the last such note, at a count of 1.
      if (record.mGlides) {
        // The held note played last before this one takes the column back, gliding.
        int count = 0;
        const TActiveLiveNote* taken = nullptr;
        for (int key = 0; key < kNoteCount; ++key) {
          for (const TActiveLiveNote& other : mActiveNotes[static_cast<std::size_t>(key)]) {
            if (other.mInstrument != i || other.mTrack != t || !other.mGlides) {
              continue;
            }
            ++count;
            if (key != note && (!taken || other.mTimeStamp > taken->mTimeStamp)) {
              taken = &other;
            }
          }
        }
        if (!taken) {
          taken = &record;
        }
        if (count == 1) {
          // The glide state is the one its note-on made: a note-off naming the selected
          // instrument or track with -1 ends it as well.
          SetGlideState(record.mInstrumentArgument, record.mTrackArgument, source, false, -1);
        } else if (count >= 2 && song.IsColumnPlaying(t, taken->mColumn)) {
          if (play) {
            song.TriggerNoteOn(t, taken->mColumn, taken->mNote, i, -1, LiveVelocity(taken->mVelocity), 0.5f,
                               (taken->mFlags & kFlagHandOn) ? -1 : 0, true, source == kSourceInstrument);
          }
          release = false;
        }
      }
      if (release) {
        ReleaseRecord(*engine, record, play, source);
      }
    }
    if (source != kSourceInstrument) {
      PostNoteTrigger(i, record.mNote, record.mVelocity, false);
    }
    // A stop still waiting for this key must not act later: if the key were struck again by then,
    // ProcessRawTriggerStop would find it held and cut the new sound short.
    CancelRawTriggerStops(track, instrument, note, source);
    // Takes out the record just handled: the search here is the same as at the top of the loop,
    // and a mask of 0 adds no condition. Each round therefore shortens the list, and the loop
    // ends.
    RemoveActiveNote(list, track, instrument, 0, source);
  }
}

// Stops the sound of one record and leaves the record itself to the caller. Notes with a column
// get a note-off there; notes played by key are released in each generator that may have sounded
// them.
void TNoteOnOffInputHandler::ReleaseRecord(TPlayerSongEngine& engine, const TActiveLiveNote& record, bool play,
                                           int source) {
  TPlayerSong& song = engine.PlayerSong();
  const TPlayerInstrument& player = *song.Instrument(record.mInstrument);
  const bool columnSilent = (record.mFlags & kFlagAllocateColumn) && !song.IsColumnPlaying(record.mTrack, record.mColumn);
  if (columnSilent) {
    // A finished note has nothing left to release, unless a note-off sample is to sound.
    TPlayerSampleSplitMap& map = player.SampleGenerator().SplitMap();
    if (!map.GetMatch(1, record.mNote, record.mVelocity, 0)) {
      return;
    }
  }
  if (!play) {
    return;
  }
  const bool compensate = source == kSourceInstrument;
  if (record.mColumn != -1) {
    song.TriggerNoteOff(record.mTrack, record.mColumn, record.mRelease, compensate);
    return;
  }
  // The generators are asked one after the other, not as alternatives, since one instrument can
  // sound through several of them at once.
  if (player.MidiGenerator().IsActive()) {
    song.ReleaseMidiKey(record.mInstrument, record.mTrack, record.mNote, compensate);
  }
  if (player.PluginGenerator().PlaysHostedPlugin()) {
    song.ReleasePluginKey(record.mInstrument, record.mTrack, record.mNote, compensate);
  }
  TPlayerTrackDirectSamplePlayer* direct = song.Track(record.mTrack)->DirectSamplePlayer();
  if (player.SampleGenerator().SampleCount() > 0 && direct && direct->HasColumns()) {
    for (int column = 0; column < TPlayerTrackDirectSamplePlayer::kColumns; ++column) {
      TPlayerNoteColumn& voices = *direct->Column(column);
      // Voices played by key are found by the instrument and note they sound, not by the record,
      // so every direct column sounding that pair is released.
      if (voices.IsActive() && voices.CurrentInstrument() == record.mInstrument &&
          voices.CurrentNote() == record.mNote) {
        voices.ReleaseNotes(record.mNote, -1, compensate);
      }
    }
  }
}

// The pedal is down from 64 upwards: 64 holds, 63 lets go. Returns false when the instrument plays
// externally, and true otherwise, including when no instrument could be resolved.
bool TNoteOnOffInputHandler::ProcessPedal(int instrument, int track, int value, uint32_t flags, int source) {
  const bool held = value >= 64;
  if (TLivePedalState* state = FindPedalState(instrument, track, source)) {
    // Stored before any note is ended below, because ProcessNoteOff looks the state up again and,
    // finding the pedal still down, would just mark the notes once more. A pedal-up without an
    // entry adds none, as a missing entry already counts as up.
    state->mPedalHeld = held;
  } else if (held) {
    mPedalStates.push_back({instrument, track, source, true, false, -1});
  }
  TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  const int resolved = engine ? ResolveInstrument(*engine, instrument) : -1;
  if (resolved < 0 || resolved >= engine->PlayerSong().InstrumentCount()) {
    return true;
  }
  if (LiveInstrumentPlaysExternally(*engine->PlayerSong().Instrument(resolved))) {
    return false;
  }
  if (held) {
    return true;
  }
  // Pedal up: every note released while it was down ends now.
  for (int key = 0; key < kNoteCount; ++key) {
    std::vector<TActiveLiveNote>& list = mActiveNotes[static_cast<std::size_t>(key)];
    // The search starts afresh after each note-off, because ProcessNoteOff may erase from this
    // very list and invalidate the iterator.
    for (;;) {
      const auto match = std::find_if(list.begin(), list.end(), [&](const TActiveLiveNote& record) {
        return record.mInstrument == resolved && (record.mFlags & kFlagSustainPedal) && record.mReleasedUnderPedal;
      });
      if (match == list.end()) {
        break;
      }
      // Cleared first, so that a record the note-off leaves behind is not met again.
      match->mReleasedUnderPedal = false;
      ProcessNoteOff(match->mInstrumentArgument, match->mTrackArgument, key, flags, source);
    }
  }
  return true;
}

// ---- raw sample triggers

void TNoteOnOffInputHandler::TriggerRawSample(int instrumentArgument, int trackArgument, int i, int t, int sample,
                                              int column, int key, int note, int velocity, int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine) {
    return;
  }
  TPlayerSong& song = engine->PlayerSong();
  if (i < 0 || i >= song.InstrumentCount()) {
    return;
  }
  const TPlayerInstrument& instrument = *song.Instrument(i);
  const TPlayerInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  // A sample of -1 stands for the one selected in the instrument's document. If that index is
  // negative too, nothing plays.
  const int c =
      sample == -1 ? LoadRelaxed(instrument.Document().SampleGenerator().mSelectedSampleIndex.Value()) : sample;
  const TPlayerSample* player = c >= 0 ? generator.Sample(c) : nullptr;
  if (!player) {
    return;
  }
  const TSample::TBuffer& buffer = *player->Buffer();
  const int64_t frames = buffer.NumberOfFrames();
  if (frames <= 0) {
    return;
  }

  // The selection may have been drawn backwards, so its ends are put in order first. The sum for
  // the display's end is done in 64 bits, which keeps a large start plus length from overflowing.
  const int64_t lo = std::min(player->mSelectionRangeStart.Value(), player->mSelectionRangeEnd.Value());
  const int64_t hi = std::max(player->mSelectionRangeStart.Value(), player->mSelectionRangeEnd.Value());
  const int64_t displayEnd = int64_t{player->mDisplayStart.Value()} + player->mDisplayLength.Value();
  int64_t start = lo;
  int64_t end = hi;
  float channel = 0.5f;
  // Without a selection (-1, -1) the displayed range plays. An empty selection is a start point:
  // with the display at 1000 and 4000 long, a selection of 3000 to 3000 plays 3000 to 5000. A
  // selection also chooses the channel, 0.0 for channel 0, 1.0 for channel 1 and 0.5 otherwise.
  if (lo == -1 && hi == -1) {
    start = player->mDisplayStart.Value();
    end = displayEnd;
  } else {
    if (lo == hi) {
      end = displayEnd;
    }
    channel = player->mSelectedChannel == 0 ? 0.0f : player->mSelectedChannel == 1 ? 1.0f : 0.5f;
  }
  // A stale display or selection of an earlier, longer buffer plays what the data holds.
  start = std::clamp<int64_t>(start, 0, frames - 1);
  // Uses the start already clamped, so the end never lies before it and the length handed to
  // RawTriggerLength is not negative.
  end = std::clamp<int64_t>(end, start, frames);

  // The call is given a start but no end: the stop command submitted further down is what ends the
  // sound at the range's end.
  song.TriggerRawSample(i, c, t, note, column, LiveVelocity(velocity), channel, static_cast<int>(start), true, true,
                        source == kSourceInstrument);

  // Frames of the sample passed per output sample, scaled by 2^32, so 4294967296 means one frame
  // each.
  double step = 0.0;
  if (player->mBeatSyncIsActive) {
    const double perLine = engine->TickTimeCounter().mNominalUnshuffledSamplesPerLine;
    // Beat sync fits the whole buffer into the given lines, whatever the note: 88200 frames over 4
    // lines of 5512.5 samples advance 88200 / 22050 = 4 frames per sample. At least one line is
    // assumed, which avoids a division by zero.
    const double lines = std::max(1, static_cast<int>(player->mBeatSyncLines.Value())) * perLine;
    step = lines > 0.0 ? static_cast<double>(frames) / lines * 4294967296.0 : 0.0;
  } else {
    const TPlayerInstrumentGlobalProperties& properties = instrument.GlobalProperties();
    // Leaving retuning and transposition aside, note 48 gives 0 semitones and one frame per sample
    // at equal rates, and note 60 gives 12 semitones and twice that. A finetune of 64 adds half a
    // semitone.
    const double semitones = properties.FractionalRetuning(note, 0.0) + properties.mTranspose + (note - 48) +
                             player->mTranspose + player->mFinetune / 128.0;
    const float rate = (44100.0f / static_cast<float>(engine->SampleRate())) *
                       (static_cast<float>(buffer.SampleRate()) / 44100.0f);
    step = static_cast<double>(static_cast<int64_t>(std::exp2(semitones / 12.0) * 4294967296.0)) * rate;
  }
  // Converting a double beyond the range of int64_t is undefined, so a step that large is replaced
  // by the largest integer.
  const int delay = RawTriggerLength(end - start, step < 9.2e18 ? static_cast<int64_t>(step) : INT64_MAX);
  // No stop for a step that does not advance (the key's note-off ends the sound), nor beyond
  // the list's room.
  if (delay < 0 || mRawTriggerStops.size() >= mRawTriggerStops.capacity()) {
    return;
  }
  // The list keeps its own reference to the queued command, which is how CancelRawTriggerStops
  // reaches it before it runs. Since the size stays within the capacity, push_back does not
  // reallocate the list.
  TPtr<TStopRawSampleTriggerCommand> stop(
      new TStopRawSampleTriggerCommand(this, source, instrumentArgument, trackArgument, column, key, t, column));
  mRawTriggerStops.push_back(stop);
  // At least one sample on, so that the stop finds the note's record, made after the trigger.
  engine->SubmitCommand(stop.Get(), std::max(delay, 1));
}

// Output samples needed to pass the frames: 1000 frames at a step of 2^33, two per sample, take
// 500. Fractions are cut off, lengths beyond int are capped at its maximum, and -1 reports a step
// that would never arrive.
int TNoteOnOffInputHandler::RawTriggerLength(int64_t frames, int64_t step) {
  if (step <= 0) {
    return -1;
  }
  const double length = static_cast<double>(frames) / (static_cast<double>(step) / 4294967296.0);
  return static_cast<int>(std::clamp(length, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

void TNoteOnOffInputHandler::ProcessRawTriggerStop(TStopRawSampleTriggerCommand& stop) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const auto listed = std::find_if(mRawTriggerStops.begin(), mRawTriggerStops.end(),
                                   [&](const TPtr<TStopRawSampleTriggerCommand>& entry) { return entry.Get() == &stop; });
  // Taken off the list before the cancelled flag is looked at, so that a cancelled stop gives its
  // place back as well.
  if (listed != mRawTriggerStops.end()) {
    mRawTriggerStops.erase(listed);
  }
  TPlayerSongEngine* engine = PlayingEngine();
  if (stop.mCancelled || !engine || stop.mNote < 0 || stop.mNote >= kNoteCount) {
    return;
  }
  const std::vector<TActiveLiveNote>& list = mActiveNotes[static_cast<std::size_t>(stop.mNote)];
  // The sound is cut just while the key's note is still held. Its record stays in the list, so the
  // later note-off runs its normal course.
  const bool held = std::any_of(list.begin(), list.end(), [&](const TActiveLiveNote& record) {
    return LiveRecordMatches(record, stop.mTrackArgument, stop.mInstrumentArgument, stop.mSource);
  });
  TPlayerSong& song = engine->PlayerSong();
  if (held && song.IsColumnSounding(stop.mTrack, stop.mVoiceColumn)) {
    song.KillRawSample(stop.mTrack, stop.mVoiceColumn);
  }
}

void TStopRawSampleTriggerCommand::Execute() { mpHandler->ProcessRawTriggerStop(*this); }

// Marks the stops and leaves them listed; each one is erased when it runs. The arguments have to
// be equal here: -1 matches just -1, unlike in LiveRecordMatches.
void TNoteOnOffInputHandler::CancelRawTriggerStops(int trackArgument, int instrumentArgument, int note, int source) {
  for (const TPtr<TStopRawSampleTriggerCommand>& stop : mRawTriggerStops) {
    if (stop->mTrackArgument == trackArgument && stop->mInstrumentArgument == instrumentArgument &&
        stop->mNote == note && stop->mSource == source) {
      stop->mCancelled = true;
    }
  }
}

// Erases at most one record, the first that matches. A flagMask of 0 accepts any flags; otherwise
// one shared bit is enough.
void TNoteOnOffInputHandler::RemoveActiveNote(std::vector<TActiveLiveNote>& list, int trackArgument,
                                              int instrumentArgument, uint32_t flagMask, int source) {
  const auto match = std::find_if(list.begin(), list.end(), [&](const TActiveLiveNote& record) {
    return LiveRecordMatches(record, trackArgument, instrumentArgument, source) &&
           (flagMask == 0 || (record.mFlags & flagMask) != 0);
  });
  if (match != list.end()) {
    list.erase(match);
  }
}
