#include "player/live/NoteOnOffInputHandler.h"

#include "base/core/RelaxedAccess.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteScale.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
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
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "model/instrument/SampleBuffers.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// An argument of -1 matches any value.
bool LiveArgumentMatches(int argument, int value) { return argument == -1 || argument == value; }

bool LiveRecordMatches(const TNoteOnOffInputHandler::TActiveLiveNote& record, int trackArgument,
                       int instrumentArgument, int source) {
  return LiveArgumentMatches(trackArgument, record.mTrackArgument) &&
         LiveArgumentMatches(instrumentArgument, record.mInstrumentArgument) && record.mSource == source;
}

// The instrument sounds through a MIDI output or a hosted plug-in: the pedal goes to it as a
// controller and its keys are released at once.
bool LiveInstrumentPlaysExternally(const TPlayerInstrument& instrument) {
  return instrument.MidiGenerator().IsActive() || instrument.PluginGenerator().HoldsPluginDevice();
}

bool LiveInstrumentCanSound(const TPlayerInstrument& instrument) {
  return instrument.SampleGenerator().SampleCount() > 0 || LiveInstrumentPlaysExternally(instrument);
}

// Neither MTS-ESP nor a tuning of the instrument's own.
bool LiveUsesStandardTuning(const TPlayerInstrumentGlobalProperties& properties) {
  return !properties.mMtsEspTuning && properties.mTuningMap.IsDefaultScale() &&
         properties.mTuningMap.IsDefaultMapping();
}

float LiveVelocity(int velocity) { return static_cast<float>(velocity) / 127.0f; }

// Only external input is gated by the MIDI settings.
bool LivePassesSetting(const TObservableBaseType<bool>& setting, int source) {
  return source != TNoteOnOffInputHandler::kSourceExternal || LoadRelaxed(setting.Value());
}

// The same on the posting thread, with the device layer's settings (all on while none exists).
bool LivePostingPasses(TObservableBaseType<bool> TAudioAndMidiDevicesHook::*setting, int source) {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return !devices || LivePassesSetting(devices->*setting, source);
}

bool LivePostingIgnores(int controller) {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return devices && devices->IsControllerIgnored(controller);
}

// The phrase editor's flag word and source for its note-offs.
constexpr uint32_t kLiveColumnNoteOffFlags = 0x7FB;

}  // namespace

TNoteOnOffInputHandler::TNoteOnOffInputHandler() {
  for (std::vector<TActiveLiveNote>& list : mActiveNotes) {
    list.reserve(kRecordsPerKey);
  }
  mPedalStates.reserve(kReservedPedalStates);
  mRawTriggerStops.reserve(kReservedRawTriggerStops);
  TLiveNoteInputHook::Register(this);
  TPlayerNoteInput::Register(this);
}

TNoteOnOffInputHandler::~TNoteOnOffInputHandler() {
  TPlayerNoteInput::Unregister(this);
  TLiveNoteInputHook::Unregister(this);
}

// ---- posting

void TNoteOnOffInputHandler::PostNoteOn(int instrument, int track, int sample, int note, int velocity,
                                        uint32_t flags, int source, int sampleOffset) {
  PostToAudio(new TProcessNoteOnCommand(this, track, instrument, sample, note, velocity, flags, source),
              sampleOffset);
}

void TNoteOnOffInputHandler::PostNoteOff(int instrument, int track, int note, uint32_t flags, int source,
                                         int sampleOffset) {
  PostToAudio(new TProcessNoteOffCommand(this, track, instrument, note, flags, source), sampleOffset);
}

void TNoteOnOffInputHandler::PostAftertouch(int instrument, int track, int note, int value, uint32_t flags,
                                            int source, int sampleOffset) {
  if (!LivePostingPasses(&TAudioAndMidiDevicesHook::mRecordAndPlayAftertouch, source)) {
    return;
  }
  PostToAudio(new TProcessAftertouchCommand(this, instrument, track, note, value, flags, source), sampleOffset);
}

void TNoteOnOffInputHandler::PostController(int instrument, int track, int controller, int value, uint32_t flags,
                                            int source, int sampleOffset) {
  if (!LivePostingPasses(&TAudioAndMidiDevicesHook::mRecordAndPlayControllers, source) ||
      LivePostingIgnores(controller)) {
    return;
  }
  PostToAudio(new TProcessControllerCommand(this, instrument, track, controller, value, flags, source), sampleOffset);
}

void TNoteOnOffInputHandler::PostChannelPressure(int instrument, int track, int value, uint32_t flags, int source,
                                                 int sampleOffset) {
  if (!LivePostingPasses(&TAudioAndMidiDevicesHook::mRecordAndPlayChannelPressure, source)) {
    return;
  }
  PostToAudio(new TProcessChannelPressureCommand(this, instrument, track, value, flags, source), sampleOffset);
}

void TNoteOnOffInputHandler::PostProgramChange(int instrument, int track, int program, uint32_t flags, int source,
                                               int sampleOffset) {
  if (!LivePostingPasses(&TAudioAndMidiDevicesHook::mRecordAndPlayProgramChanges, source)) {
    return;
  }
  PostToAudio(new TProcessPrgChangeCommand(this, instrument, track, program, flags, source), sampleOffset);
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui,
                              new TProcessPrgChangeCommand(this, instrument, track, program, flags, source));
  }
}

void TNoteOnOffInputHandler::PostPitchBend(int instrument, int track, int leastSignificant, int mostSignificant,
                                           uint32_t flags, int source, int sampleOffset) {
  if (!LivePostingPasses(&TAudioAndMidiDevicesHook::mRecordAndPlayControllers, source)) {
    return;
  }
  PostToAudio(
      new TProcessPitchBendCommand(this, instrument, track, leastSignificant, mostSignificant, flags, source),
      sampleOffset);
}

void TNoteOnOffInputHandler::PostColumnNoteOff(int column) {
  PostToAudio(new TProcessColumnNoteOffCommand(this, column, kLiveColumnNoteOffFlags, kSourceEditor), 0);
}

void TNoteOnOffInputHandler::PostColumnNoteOffRow() {
  PostToAudio(new TProcessColumnNoteOffRowCommand(this, kLiveColumnNoteOffFlags, kSourceEditor), 0);
}

int TNoteOnOffInputHandler::PlayedNote(int note, uint32_t flags, int octave) {
  return flags & kFlagOctave ? note + 12 * (octave - 4) : note;
}

void TNoteOnOffInputHandler::PostViewNoteOn(int note) {
  PostNoteOn(-1, -1, -1, note, -1, kViewKeyboardFlags, kSourceEditor, 0);
}

void TNoteOnOffInputHandler::PostViewNoteOff(int note) {
  PostNoteOff(-1, -1, note, kViewKeyboardFlags, kSourceEditor, 0);
}

void TNoteOnOffInputHandler::PostToAudio(TCommand* command, int sampleOffset) {
  if (!command) {
    return;
  }
  const TPtr<TCommand> held(command);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  switch (CurrentThreadRole()) {
    case kThreadRoleMidi:
      if (communicator) {
        communicator->PostCommand(kThreadRoleAudio,
                                  new TMidiToAudioCommand(command, dynamic_cast<TProcessMidiCommand*>(command)));
      }
      return;
    case kThreadRoleAudio: {
      TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
      if (!engine || engine->IsSettingUp()) {
        command->Execute();
      } else {
        engine->SubmitCommand(command, sampleOffset);
      }
      return;
    }
    default:
      if (communicator) {
        communicator->PostCommand(kThreadRoleAudio, command);
      }
      return;
  }
}

// ---- resolving

TPlayerSongEngine* TNoteOnOffInputHandler::PlayingEngine() {
  TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine || engine->IsSettingUp() || !engine->Devices().IsMidiInputRunning()) {
    return nullptr;
  }
  return engine;
}

int TNoteOnOffInputHandler::ResolveInstrument(const TPlayerSongEngine& engine, int instrument) {
  const TPlayerSong& song = engine.PlayerSong();
  if (song.InstrumentCount() == 0) {
    return -1;
  }
  if (instrument != -1) {
    return instrument;
  }
  return std::clamp(song.SelectedInstrument()->Index(), 0, song.InstrumentCount() - 1);
}

int TNoteOnOffInputHandler::ResolveTrack(const TPlayerSongEngine& engine, int track) {
  const TPlayerSong& song = engine.PlayerSong();
  if (track != -1) {
    return track;
  }
  const int selected = std::clamp(song.SelectedTrackIndex(), 0, std::max(song.TrackCount() - 1, 0));
  const int master = song.MasterTrackIndex();
  return master >= 0 ? std::min(selected, master) : selected;
}

bool TNoteOnOffInputHandler::IsValidTarget(int track, int instrument, int sample) const {
  const TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine) {
    return false;
  }
  const TPlayerSong& song = engine->PlayerSong();
  if (track != -1 && (track < 0 || track > song.MasterTrackIndex())) {
    return false;
  }
  if (instrument != -1 && (instrument < 0 || instrument >= song.InstrumentCount())) {
    return false;
  }
  if (sample == -1) {
    return true;
  }
  const TPlayerInstrument* player = instrument == -1 ? song.SelectedInstrument() : song.Instrument(instrument);
  return sample >= 0 && player && sample < player->SampleGenerator().SampleCount();
}

TNoteOnOffInputHandler::TLivePedalState* TNoteOnOffInputHandler::FindPedalState(int instrumentArgument,
                                                                                 int trackArgument, int source) {
  for (TLivePedalState& state : mPedalStates) {
    if (state.mInstrumentArgument == instrumentArgument && state.mTrackArgument == trackArgument &&
        state.mSource == source) {
      return &state;
    }
  }
  return nullptr;
}

bool TNoteOnOffInputHandler::HasActiveNotes() const {
  return std::any_of(mActiveNotes.begin(), mActiveNotes.end(),
                     [](const std::vector<TActiveLiveNote>& list) { return !list.empty(); });
}

// ---- columns

int TNoteOnOffInputHandler::StartColumn(int track) const {
  const TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine) {
    return 0;
  }
  const TPlayerSong& song = engine->PlayerSong();
  if (song.TrackCount() == 0 || track != std::clamp(song.SelectedTrackIndex(), 0, song.TrackCount() - 1)) {
    return 0;
  }
  const TPlayerTrack& player = *song.Track(track);
  if (player.TrackKind() != TSequencerTrack::kTrackKindNormal) {
    return 0;
  }
  const int columns = player.NumberOfVisibleNoteColumns();
  const int width = 3 + (player.VolumeColumnIsVisible() ? 2 : 0) + (player.PanningColumnIsVisible() ? 2 : 0) +
                    (player.DelayColumnIsVisible() ? 2 : 0) + (player.SampleEffectColumnIsVisible() ? 4 : 0);
  const int cursor = song.SelectedSubColumn();
  const int column =
      player.NumberOfVisibleEffectColumns() > 0 && cursor - width * columns >= 0 ? columns - 1 : cursor / width;
  return std::clamp(column, 0, kColumnCount - 1);
}

int TNoteOnOffInputHandler::StartColumnOfSelectedTrack() const {
  const TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine || engine->PlayerSong().TrackCount() == 0) {
    return 0;
  }
  const TPlayerSong& song = engine->PlayerSong();
  return StartColumn(std::clamp(song.SelectedTrackIndex(), 0, song.TrackCount() - 1));
}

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
  const int fallback = std::min(start + count, kColumnCount - 1);
  if (monophonic || !engine) {
    return fallback;
  }
  const TPlayerSong& song = engine->PlayerSong();
  if (source != kSourceInstrument &&
      ((flags & kFlagPlay) == 0 || instrument < 0 || instrument >= song.InstrumentCount() ||
       !LiveInstrumentCanSound(*song.Instrument(instrument)))) {
    return fallback;
  }
  for (int column = start; column < kColumnCount; ++column) {
    if (!held[column] && !song.IsColumnPlaying(track, column)) {
      return column;
    }
  }
  // Every column is taken: the one whose newest live note is the oldest, never left of the
  // start column.
  const int again = StartColumn(track);
  if (!held[again]) {
    return again;
  }
  int oldest = again;
  for (int column = again + 1; column < kColumnCount; ++column) {
    if (held[column] && newest[column] < newest[oldest]) {
      oldest = column;
    }
  }
  return oldest;
}

// ---- notes

void TNoteOnOffInputHandler::ProcessNoteOn(int instrument, int track, int sample, int note, int velocity,
                                           uint32_t flags, int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !IsValidTarget(track, instrument, sample) || note < 0 || note >= kNoteCount || velocity < -1 ||
      velocity > 128) {
    return;
  }
  const bool takesVelocity =
      source != kSourceExternal || LoadRelaxed(engine->Devices().mRecordAndPlayVelocity.Value());
  const int given = takesVelocity ? velocity : -1;
  TPlayerSong& song = engine->PlayerSong();
  const int i = ResolveInstrument(*engine, instrument);
  const int t = ResolveTrack(*engine, track);
  if (i < 0) {
    return;
  }
  const TPlayerInstrumentGlobalProperties& properties = song.Instrument(i)->GlobalProperties();
  int played = PlayedNote(note, flags, song.GlobalSongData().mOctave);
  const int v = given == -1 ? 127 : given;
  if (played < 0 || played >= kNoteCount) {
    return;
  }

  if (flags & kFlagQuantize) {
    if (!engine->IsPlaying() && !HasActiveNotes()) {
      engine->RestartStoppedLineGrid();
    }
    const int distance = engine->SamplesUntilQuantizationPoint(properties.mQuantize);
    if (distance > 0) {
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
  if ((flags & kFlagScale) && LiveUsesStandardTuning(properties) && properties.mScale != 0) {
    const TNoteScale scale{static_cast<TNoteScale::TScaleType>(properties.mScale.Value()),
                           static_cast<TNoteScale::TScaleKey>(properties.mScaleKey.Value())};
    played = std::clamp(TransposeNoteInScale(scale, played, 0), 0, kNoteCount - 1);
  }

  const bool compensate = source == kSourceInstrument;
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
  if ((flags & kFlagShiftWhilePlaying) && (flags & kFlagQuantize) && engine->IsPlaying() && prefs &&
      LoadRelaxed(prefs->mFollowPlayer.Value())) {
    const int quantization = LoadRelaxed(prefs->mRecordQuantizationEnabled.Value())
                                 ? std::max(LoadRelaxed(prefs->mRecordQuantizationAmount.Value()), 1)
                                 : 0;
    shift = static_cast<int64_t>((1 + quantization) * engine->TickTimeCounter().mSamplesPerLine);
  }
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

void TNoteOnOffInputHandler::ProcessNoteOff(int instrument, int track, int note, uint32_t flags, int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !IsValidTarget(track, instrument, -1) || note < 0 || note >= kNoteCount) {
    return;
  }
  TPlayerSong& song = engine->PlayerSong();
  const int resolved = ResolveInstrument(*engine, instrument);
  const TPlayerInstrument* player = resolved >= 0 ? song.Instrument(resolved) : nullptr;
  std::vector<TActiveLiveNote>& list = mActiveNotes[static_cast<std::size_t>(note)];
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
    if (t <= song.MasterTrackIndex() && i < song.InstrumentCount()) {
      bool release = true;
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
    CancelRawTriggerStops(track, instrument, note, source);
    RemoveActiveNote(list, track, instrument, 0, source);
  }
}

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
  if (player.MidiGenerator().IsActive()) {
    song.ReleaseMidiKey(record.mInstrument, record.mTrack, record.mNote, compensate);
  }
  if (player.PluginGenerator().HoldsPluginDevice()) {
    song.ReleasePluginKey(record.mInstrument, record.mTrack, record.mNote, compensate);
  }
  TPlayerTrackDirectSamplePlayer* direct = song.Track(record.mTrack)->DirectSamplePlayer();
  if (player.SampleGenerator().SampleCount() > 0 && direct && direct->HasColumns()) {
    for (int column = 0; column < TPlayerTrackDirectSamplePlayer::kColumns; ++column) {
      TPlayerNoteColumn& voices = *direct->Column(column);
      if (voices.IsActive() && voices.CurrentInstrument() == record.mInstrument &&
          voices.CurrentNote() == record.mNote) {
        voices.ReleaseNotes(record.mNote, -1, compensate);
      }
    }
  }
}

bool TNoteOnOffInputHandler::ProcessPedal(int instrument, int track, int value, uint32_t flags, int source) {
  const bool held = value >= 64;
  if (TLivePedalState* state = FindPedalState(instrument, track, source)) {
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

// ---- the other channel messages and the editors' note-offs

void TNoteOnOffInputHandler::ProcessAftertouch(int instrument, int track, int note, int value, uint32_t flags,
                                               int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !LivePassesSetting(engine->Devices().mRecordAndPlayAftertouch, source) ||
      !IsValidTarget(track, instrument, -1) || note < 0 || note >= kNoteCount) {
    return;
  }
  const std::vector<TActiveLiveNote>& list = mActiveNotes[static_cast<std::size_t>(note)];
  const auto match = std::find_if(list.begin(), list.end(), [&](const TActiveLiveNote& record) {
    return LiveRecordMatches(record, track, instrument, source);
  });
  // Aftertouch acts only on a sounding key that holds a note column.
  if (match == list.end() || match->mColumn < 0 || !Plays(flags, source)) {
    return;
  }
  TPlayerSong& song = engine->PlayerSong();
  const TActiveLiveNote& record = *match;
  if (record.mInstrument < 0 || record.mInstrument >= song.InstrumentCount() || record.mTrack < 0 ||
      record.mTrack >= song.TrackCount()) {
    return;
  }
  const TPlayerInstrument& player = *song.Instrument(record.mInstrument);
  const bool compensate = source == kSourceInstrument;
  if (player.MidiGenerator().IsActive()) {
    song.MidiPolyAftertouch(record.mInstrument, record.mTrack, record.mColumn, -1, -1, record.mNote, value, 0,
                            compensate);
  }
  if (player.PluginGenerator().HoldsPluginDevice()) {
    song.PluginPolyAftertouch(record.mInstrument, record.mTrack, record.mColumn, -1, -1, record.mNote, value, 0,
                              compensate);
  }
  TPlayerTrack& target = *song.Track(record.mTrack);
  if (record.mColumn < target.NumberOfColumnPlayers()) {
    target.ColumnPlayer(record.mColumn)
        ->SetColumnVolume(std::clamp(static_cast<float>(value) / 127.0f, 0.0f, 1.0f), 0);
  }
}

bool TNoteOnOffInputHandler::ResolveChannelTarget(int instrument, int track, int source,
                                                  TObservableBaseType<bool> TAudioAndMidiDevicesHook::*setting,
                                                  TLiveChannelTarget& target) const {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !LivePassesSetting(engine->Devices().*setting, source) || !IsValidTarget(track, instrument, -1)) {
    return false;
  }
  target.mInstrument = ResolveInstrument(*engine, instrument);
  if (target.mInstrument < 0) {
    return false;
  }
  target.mTrack = ResolveTrack(*engine, track);
  target.mpEngine = engine;
  target.mpSong = &engine->PlayerSong();
  const TPlayerInstrument& player = *target.mpSong->Instrument(target.mInstrument);
  target.mMidiOutput = player.MidiGenerator().IsActive();
  target.mPlugin = player.PluginGenerator().HoldsPluginDevice();
  target.mCompensate = source == kSourceInstrument;
  return true;
}

void TNoteOnOffInputHandler::ProcessController(int instrument, int track, int controller, int value, uint32_t flags,
                                               int source) {
  TLiveChannelTarget target;
  if (!ResolveChannelTarget(instrument, track, source, &TAudioAndMidiDevicesHook::mRecordAndPlayControllers, target) ||
      target.mpEngine->Devices().IsControllerIgnored(controller)) {
    return;
  }
  if ((controller == 64 && ProcessPedal(instrument, track, value, flags, source)) || !Plays(flags, source)) {
    return;
  }
  const int i = target.mInstrument;
  const int t = target.mTrack;
  if (target.mMidiOutput) {
    target.mpSong->MidiController(i, t, -1, -1, controller, value, 0, target.mCompensate);
  }
  if (target.mPlugin) {
    target.mpSong->PluginController(i, t, -1, -1, controller, value, 0, target.mCompensate);
  }
  target.mpSong->InstrumentController(i, t, -1, controller, value, 0, target.mCompensate);
}

void TNoteOnOffInputHandler::ProcessChannelPressure(int instrument, int track, int value, uint32_t flags,
                                                    int source) {
  TLiveChannelTarget target;
  if (!Plays(flags, source) ||
      !ResolveChannelTarget(instrument, track, source, &TAudioAndMidiDevicesHook::mRecordAndPlayChannelPressure,
                            target)) {
    return;
  }
  const int i = target.mInstrument;
  const int t = target.mTrack;
  if (target.mMidiOutput) {
    target.mpSong->MidiChannelPressure(i, t, -1, -1, value, 0, target.mCompensate);
  }
  if (target.mPlugin) {
    target.mpSong->PluginChannelPressure(i, t, -1, -1, value, 0, target.mCompensate);
  }
  target.mpSong->InstrumentChannelPressure(i, t, -1, value, 0);
}

void TNoteOnOffInputHandler::ProcessPitchBend(int instrument, int track, int leastSignificant, int mostSignificant,
                                              uint32_t flags, int source) {
  TLiveChannelTarget target;
  if (!Plays(flags, source) ||
      !ResolveChannelTarget(instrument, track, source, &TAudioAndMidiDevicesHook::mRecordAndPlayControllers, target)) {
    return;
  }
  const int i = target.mInstrument;
  const int t = target.mTrack;
  if (target.mMidiOutput) {
    target.mpSong->MidiPitchBend(i, t, -1, -1, mostSignificant, leastSignificant, 0, target.mCompensate);
  }
  if (target.mPlugin) {
    target.mpSong->PluginPitchBend(i, t, -1, -1, mostSignificant, leastSignificant, 0, target.mCompensate);
  }
  target.mpSong->InstrumentPitchBend(i, t, -1, mostSignificant, leastSignificant, 0);
}

void TNoteOnOffInputHandler::ProcessProgramChange(int instrument, int track, int program, uint32_t flags,
                                                  int source) {
  if (CurrentThreadRole() != kThreadRoleAudio) {
    // The GUI copy: the instrument's documents follow the program.
    const TPlayerSongEngine* engine = PlayingEngine();
    if (!engine || !LivePassesSetting(engine->Devices().mRecordAndPlayProgramChanges, source)) {
      return;
    }
    TKorvaneSong& document = engine->SongDocument();
    const int index = instrument == -1 ? document.mSelectedInstrumentIndex.Value() : instrument;
    TKorvaneInstrument* changed = index >= 0 ? document.Instruments().At(index) : nullptr;
    if (!changed) {
      return;
    }
    if (changed->PhraseGenerator().Phrases().Count() > 0) {
      changed->PhraseGenerator().SetActivePhraseProgram(program);
    }
    if (changed->MidiGenerator().HasOutputDevice()) {
      changed->MidiGenerator().mProgram.SetValue(program);
    }
    return;
  }
  // Sample instruments ignore program changes here.
  TLiveChannelTarget target;
  if (!Plays(flags, source) ||
      !ResolveChannelTarget(instrument, track, source, &TAudioAndMidiDevicesHook::mRecordAndPlayProgramChanges,
                            target)) {
    return;
  }
  if (target.mMidiOutput) {
    target.mpSong->MidiProgramChange(target.mInstrument, target.mTrack, -1, -1, program, 0, target.mCompensate);
  }
  if (target.mPlugin) {
    target.mpSong->PluginProgramChange(target.mInstrument, target.mTrack, -1, -1, program, 0, target.mCompensate);
  }
}

void TNoteOnOffInputHandler::ProcessColumnNoteOff(int column, uint32_t flags, int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !Plays(flags, source) || column < 0 || column >= kColumnCount) {
    return;
  }
  TPlayerSong& song = engine->PlayerSong();
  if (song.TrackCount() == 0) {
    return;
  }
  song.TriggerNoteOff(ResolveTrack(*engine, -1), column, (flags & kFlagHandOn) == 0, source == kSourceInstrument);
}

void TNoteOnOffInputHandler::ProcessColumnNoteOffRow(uint32_t flags, int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !Plays(flags, source)) {
    return;
  }
  TPlayerSong& song = engine->PlayerSong();
  if (song.TrackCount() == 0) {
    return;
  }
  const int t = ResolveTrack(*engine, -1);
  const int columns = std::min(song.Track(t)->NumberOfVisibleNoteColumns(), static_cast<int>(kColumnCount));
  for (int column = 0; column < columns; ++column) {
    song.TriggerNoteOff(t, column, (flags & kFlagHandOn) == 0, source == kSourceInstrument);
  }
}

int TNoteOnOffInputHandler::ArrivalOrderedOffset(const TPlayerSongEngine& engine, int compensatedOffset) {
  const int64_t now = engine.CommandClock();
  // A compensated event is never due further than a block ahead: a mark beyond that belongs
  // to another clock (a new engine) and is forgotten.
  if (mLastCompensatedDue > now + engine.mBlockSize) {
    mLastCompensatedDue = now;
  }
  const int64_t due = std::max(now + compensatedOffset, mLastCompensatedDue);
  mLastCompensatedDue = due;
  return static_cast<int>(due - now);
}

void TNoteOnOffInputHandler::SetGlideState(int instrumentArgument, int trackArgument, int source, bool active,
                                           int column) {
  if (TLivePedalState* state = FindPedalState(instrumentArgument, trackArgument, source)) {
    state->mGlideActive = active;
    state->mGlideColumn = column;
  } else if (active) {
    mPedalStates.push_back({instrumentArgument, trackArgument, source, false, true, column});
  }
}

void TNoteOnOffInputHandler::ProcessMonophonicGlide(int tick) {
  TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine) {
    return;
  }
  TPlayerSong& song = engine->PlayerSong();
  for (const TLivePedalState& state : mPedalStates) {
    if (!state.mGlideActive) {
      continue;
    }
    const int t = ResolveTrack(*engine, state.mTrackArgument);
    const int i = ResolveInstrument(*engine, state.mInstrumentArgument);
    if (t < 0 || t > song.MasterTrackIndex() || i < 0 || i >= song.InstrumentCount()) {
      continue;
    }
    const TPlayerInstrumentGlobalProperties& properties = song.Instrument(i)->GlobalProperties();
    TPlayerTrack& player = *song.Track(t);
    if (properties.mMonophonic && properties.mMonophonicGlide > 0 && state.mGlideColumn >= 0 &&
        state.mGlideColumn < player.NumberOfColumnPlayers()) {
      player.ColumnPlayer(state.mGlideColumn)->GlidePitch(properties.mMonophonicGlide & 0xFF, tick, 0);
    }
  }
}

void TNoteOnOffInputHandler::Reset() {
  for (std::vector<TActiveLiveNote>& list : mActiveNotes) {
    for (const TActiveLiveNote& record : list) {
      if (record.mSource != kSourceInstrument) {
        PostNoteTrigger(record.mInstrument, record.mNote, record.mVelocity, false);
      }
    }
    list.clear();
  }
  for (const TPtr<TStopRawSampleTriggerCommand>& stop : mRawTriggerStops) {
    stop->mCancelled = true;
  }
  mRawTriggerStops.clear();
  mPedalStates.clear();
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

  const int64_t lo = std::min(player->mSelectionRangeStart.Value(), player->mSelectionRangeEnd.Value());
  const int64_t hi = std::max(player->mSelectionRangeStart.Value(), player->mSelectionRangeEnd.Value());
  const int64_t displayEnd = int64_t{player->mDisplayStart.Value()} + player->mDisplayLength.Value();
  int64_t start = lo;
  int64_t end = hi;
  float channel = 0.5f;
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
  end = std::clamp<int64_t>(end, start, frames);

  song.TriggerRawSample(i, c, t, note, column, LiveVelocity(velocity), channel, static_cast<int>(start), true, true,
                        source == kSourceInstrument);

  double step = 0.0;
  if (player->mBeatSyncIsActive) {
    const double perLine = engine->TickTimeCounter().mNominalUnshuffledSamplesPerLine;
    const double lines = std::max(1, static_cast<int>(player->mBeatSyncLines.Value())) * perLine;
    step = lines > 0.0 ? static_cast<double>(frames) / lines * 4294967296.0 : 0.0;
  } else {
    const TPlayerInstrumentGlobalProperties& properties = instrument.GlobalProperties();
    const double semitones = properties.FractionalRetuning(note, 0.0) + properties.mTranspose + (note - 48) +
                             player->mTranspose + player->mFinetune / 128.0;
    const float rate = (44100.0f / static_cast<float>(engine->SampleRate())) *
                       (static_cast<float>(buffer.SampleRate()) / 44100.0f);
    step = static_cast<double>(static_cast<int64_t>(std::exp2(semitones / 12.0) * 4294967296.0)) * rate;
  }
  const int delay = RawTriggerLength(end - start, step < 9.2e18 ? static_cast<int64_t>(step) : INT64_MAX);
  // No stop for a step that does not advance (the key's note-off ends the sound), nor beyond
  // the list's room.
  if (delay < 0 || mRawTriggerStops.size() >= mRawTriggerStops.capacity()) {
    return;
  }
  TPtr<TStopRawSampleTriggerCommand> stop(
      new TStopRawSampleTriggerCommand(this, source, instrumentArgument, trackArgument, column, key, t, column));
  mRawTriggerStops.push_back(stop);
  // At least one sample on, so that the stop finds the note's record, made after the trigger.
  engine->SubmitCommand(stop.Get(), std::max(delay, 1));
}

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
  if (listed != mRawTriggerStops.end()) {
    mRawTriggerStops.erase(listed);
  }
  TPlayerSongEngine* engine = PlayingEngine();
  if (stop.mCancelled || !engine || stop.mNote < 0 || stop.mNote >= kNoteCount) {
    return;
  }
  const std::vector<TActiveLiveNote>& list = mActiveNotes[static_cast<std::size_t>(stop.mNote)];
  const bool held = std::any_of(list.begin(), list.end(), [&](const TActiveLiveNote& record) {
    return LiveRecordMatches(record, stop.mTrackArgument, stop.mInstrumentArgument, stop.mSource);
  });
  TPlayerSong& song = engine->PlayerSong();
  if (held && song.IsColumnSounding(stop.mTrack, stop.mVoiceColumn)) {
    song.KillRawSample(stop.mTrack, stop.mVoiceColumn);
  }
}

void TStopRawSampleTriggerCommand::Execute() { mpHandler->ProcessRawTriggerStop(*this); }

void TNoteOnOffInputHandler::CancelRawTriggerStops(int trackArgument, int instrumentArgument, int note, int source) {
  for (const TPtr<TStopRawSampleTriggerCommand>& stop : mRawTriggerStops) {
    if (stop->mTrackArgument == trackArgument && stop->mInstrumentArgument == instrumentArgument &&
        stop->mNote == note && stop->mSource == source) {
      stop->mCancelled = true;
    }
  }
}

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

// ---- the editors

void TNoteOnOffInputHandler::PostNoteTrigger(int instrument, int note, int velocity, bool on) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui,
                              new TProcessNoteTriggerNotifiersCommand(this, instrument, note, velocity, on));
  }
}

void TNoteOnOffInputHandler::AddNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) {
  mNoteTriggerNotifiers.push_back({callback, context});
}

void TNoteOnOffInputHandler::RemoveNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) {
  const auto match = std::find_if(mNoteTriggerNotifiers.begin(), mNoteTriggerNotifiers.end(),
                                  [&](const TNoteTriggerNotifier& notifier) {
                                    return notifier.mCallback == callback && notifier.mContext == context;
                                  });
  if (match != mNoteTriggerNotifiers.end()) {
    mNoteTriggerNotifiers.erase(match);
  }
}

void TNoteOnOffInputHandler::NotifyNoteTrigger(int instrument, int note, int velocity, bool on) const {
  for (const TNoteTriggerNotifier& notifier : mNoteTriggerNotifiers) {
    notifier.mCallback(notifier.mContext, instrument, note, velocity, on);
  }
}

// ---- the commands

void TProcessNoteOnCommand::Execute() {
  mpHandler->ProcessNoteOn(mInstrument, mTrack, mSample, mNote, mVelocity, mFlags, mSource);
}

void TProcessNoteOffCommand::Execute() { mpHandler->ProcessNoteOff(mInstrument, mTrack, mNote, mFlags, mSource); }

void TProcessColumnNoteOffCommand::Execute() { mpHandler->ProcessColumnNoteOff(mColumn, mFlags, mSource); }

void TProcessColumnNoteOffRowCommand::Execute() { mpHandler->ProcessColumnNoteOffRow(mFlags, mSource); }

void TProcessAftertouchCommand::Execute() {
  mpHandler->ProcessAftertouch(mInstrument, mTrack, mNote, mValue, mFlags, mSource);
}

void TProcessControllerCommand::Execute() {
  mpHandler->ProcessController(mInstrument, mTrack, mController, mValue, mFlags, mSource);
}

void TProcessChannelPressureCommand::Execute() {
  mpHandler->ProcessChannelPressure(mInstrument, mTrack, mValue, mFlags, mSource);
}

void TProcessPrgChangeCommand::Execute() {
  mpHandler->ProcessProgramChange(mInstrument, mTrack, mProgram, mFlags, mSource);
}

void TProcessPitchBendCommand::Execute() {
  mpHandler->ProcessPitchBend(mInstrument, mTrack, mLeastSignificant, mMostSignificant, mFlags, mSource);
}

TMidiToAudioCommand::TMidiToAudioCommand(TCommand* command, bool isLiveInput)
    : mpCommand(command), mIsLiveInput(isLiveInput) {}

int TMidiToAudioCommand::CompensatedOffset(double sampleRate, int blockSize, float milliseconds) {
  const float elapsed = static_cast<float>(sampleRate / 1000.0) * milliseconds;
  const int offset = blockSize - static_cast<int>(std::lround(elapsed));
  return std::max(offset, 0);
}

void TMidiToAudioCommand::Execute() {
  if (!mpCommand) {
    return;
  }
  TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (mIsLiveInput && engine && !engine->IsSettingUp() &&
      LoadRelaxed(engine->Devices().mCompensateJitterOnPlayback.Value())) {
    // Each wrapper reads its elapsed time when it runs, so a later arrival read later can come
    // out older than the one before it: the handler keeps them in arrival order.
    const int offset =
        CompensatedOffset(engine->SampleRate(), engine->mBlockSize, mArrivalTime.ElapsedMilliseconds());
    TNoteOnOffInputHandler* handler = static_cast<TProcessMidiCommand*>(mpCommand.Get())->Handler();
    engine->SubmitCommand(mpCommand.Get(), handler ? handler->ArrivalOrderedOffset(*engine, offset) : offset);
    return;
  }
  mpCommand->Execute();
}

void TProcessNoteTriggerNotifiersCommand::Execute() {
  if (TNoteOnOffInputHandler::Instance() == mpHandler) {
    mpHandler->NotifyNoteTrigger(mInstrument, mNote, mVelocity, mOn);
  }
}
