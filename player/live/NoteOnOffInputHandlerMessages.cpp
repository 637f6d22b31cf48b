// The live input's messages on their way to the audio thread (filtered by the MIDI settings where
// they are posted), and those other than notes as the audio thread processes them: aftertouch,
// controllers, channel pressure, pitch bend, program changes, the editors' column note-offs, the
// monophonic glide and the reset.

#include "player/live/NoteOnOffInputHandler.h"
#include "player/live/NoteOnOffInputMatching.h"

#include "base/core/RelaxedAccess.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/live/NoteOnOffInputCommands.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"

#include <algorithm>

namespace {

// Only external input is gated by the MIDI settings.
bool LivePassesSetting(const TObservableBaseType<bool>& setting, int source) {
  // The source is tested first, so the setting is loaded for source 0 alone. With aftertouch
  // switched off, an event of source 1 or 2 still passes.
  return source != TNoteOnOffInputHandler::kSourceExternal || LoadRelaxed(setting.Value());
}

// The same on the posting thread, with the device layer's settings (all on while none exists).
bool LivePostingPasses(TObservableBaseType<bool> TAudioAndMidiDevicesHook::*setting, int source) {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return !devices || LivePassesSetting(devices->*setting, source);
}

// Takes no source, unlike the setting check above, so an ignored controller is dropped whoever
// sends it. Without a device layer no controller counts as ignored.
bool LivePostingIgnores(int controller) {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return devices && devices->IsControllerIgnored(controller);
}

// The phrase editor's flag word and source for its note-offs.
constexpr uint32_t kLiveColumnNoteOffFlags = 0x7FB;

}  // namespace

// ---- posting

void TNoteOnOffInputHandler::PostNoteOn(int instrument, int track, int sample, int note, int velocity,
                                        uint32_t flags, int source, int sampleOffset) {
  // The note commands take the track before the instrument, the reverse of this method's
  // parameters, while the other channel messages' commands take the instrument first. Both are
  // plain ints, so a swap would still compile.
  PostToAudio(new TProcessNoteOnCommand(this, track, instrument, sample, note, velocity, flags, source),
              sampleOffset);
}

void TNoteOnOffInputHandler::PostNoteOff(int instrument, int track, int note, uint32_t flags, int source,
                                         int sampleOffset) {
  PostToAudio(new TProcessNoteOffCommand(this, track, instrument, note, flags, source), sampleOffset);
}

void TNoteOnOffInputHandler::PostAftertouch(int instrument, int track, int note, int value, uint32_t flags,
                                            int source, int sampleOffset) {
  // Testing the setting here spares the allocation and the trip to the audio thread.
  // ProcessAftertouch tests it again, because it can change while the command is on its way.
  if (!LivePostingPasses(&TAudioAndMidiDevicesHook::mRecordAndPlayAftertouch, source)) {
    return;
  }
  PostToAudio(new TProcessAftertouchCommand(this, instrument, track, note, value, flags, source), sampleOffset);
}

void TNoteOnOffInputHandler::PostController(int instrument, int track, int controller, int value, uint32_t flags,
                                            int source, int sampleOffset) {
  // Two independent filters: the setting holds back external input only, the ignored list applies
  // to every source. ProcessController repeats both on the audio thread.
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
  // The second copy has to be a command object of its own, because the first now belongs to the
  // audio side. ProcessProgramChange runs for both and tells them apart by the thread it finds
  // itself on. The GUI copy carries no sample offset.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui,
                              new TProcessPrgChangeCommand(this, instrument, track, program, flags, source));
  }
}

void TNoteOnOffInputHandler::PostPitchBend(int instrument, int track, int leastSignificant, int mostSignificant,
                                           uint32_t flags, int source, int sampleOffset) {
  // Pitch bend shares the controllers' setting but has no controller number, so the ignored list
  // doesn't apply to it.
  if (!LivePostingPasses(&TAudioAndMidiDevicesHook::mRecordAndPlayControllers, source)) {
    return;
  }
  PostToAudio(
      new TProcessPitchBendCommand(this, instrument, track, leastSignificant, mostSignificant, flags, source),
      sampleOffset);
}

void TNoteOnOffInputHandler::PostColumnNoteOff(int column) {
  // The flag word 0x7FB contains kFlagHandOn (0x010), so ProcessColumnNoteOff passes false as the
  // release argument of TriggerNoteOff. Offset 0 places the note-off at the start of the block
  // when posted from the audio thread.
  PostToAudio(new TProcessColumnNoteOffCommand(this, column, kLiveColumnNoteOffFlags, kSourceEditor), 0);
}

void TNoteOnOffInputHandler::PostColumnNoteOffRow() {
  PostToAudio(new TProcessColumnNoteOffRowCommand(this, kLiveColumnNoteOffFlags, kSourceEditor), 0);
}

int TNoteOnOffInputHandler::PlayedNote(int note, uint32_t flags, int octave) {
  // Octave 4 is the neutral one: key 48 stays 48 there, becomes 60 at octave 5 and 36 at octave 3.
  // The result isn't limited to 0..119, so key 5 at octave 3 gives -7 and a caller has to check
  // the range before using it as a note.
  return flags & kFlagOctave ? note + 12 * (octave - 4) : note;
}

void TNoteOnOffInputHandler::PostViewNoteOn(int note) {
  // The -1 values stand for the selected instrument, track and sample and for no given velocity.
  // kViewKeyboardFlags lacks kFlagOctave, so PlayedNote leaves this key where it is.
  PostNoteOn(-1, -1, -1, note, -1, kViewKeyboardFlags, kSourceEditor, 0);
}

void TNoteOnOffInputHandler::PostViewNoteOff(int note) {
  // Uses the same instrument and track arguments and the same source as PostViewNoteOn, since a
  // sounding note is looked up by these.
  PostNoteOff(-1, -1, note, kViewKeyboardFlags, kSourceEditor, 0);
}

void TNoteOnOffInputHandler::PostToAudio(TCommand* command, int sampleOffset) {
  if (!command) {
    return;
  }
  // Owns the command from here on, so that the paths which hand it to nobody, such as a missing
  // communicator, still let go of it at return.
  const TPtr<TCommand> held(command);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // The road depends on the thread that calls, not on the event's source: an instrument's routed
  // note and an external one take the same road when posted from the same thread.
  switch (CurrentThreadRole()) {
    case kThreadRoleMidi:
      if (communicator) {
        // The offset isn't used on this road; the wrapper's arrival memory takes its place. The
        // cast yields null for a command that isn't a TProcessMidiCommand, and the wrapper is then
        // given null as its second argument.
        communicator->PostCommand(kThreadRoleAudio,
                                  new TMidiToAudioCommand(command, dynamic_cast<TProcessMidiCommand*>(command)));
      }
      return;
    case kThreadRoleAudio: {
      TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
      // Without a running engine there is no timed intake to wait in, so the command runs inside
      // this call and its offset has no effect.
      if (!engine || engine->IsSettingUp()) {
        command->Execute();
      } else {
        engine->SubmitCommand(command, sampleOffset);
      }
      return;
    }
    default:
      if (communicator) {
        // A caller on any other thread has no position within the current block, so the sample
        // offset is left out here.
        communicator->PostCommand(kThreadRoleAudio, command);
      }
      return;
  }
}

// ---- the other channel messages and the editors' note-offs

void TNoteOnOffInputHandler::ProcessAftertouch(int instrument, int track, int note, int value, uint32_t flags,
                                               int source) {
  TPlayerSongEngine* engine = PlayingEngine();
  // The range check on the note has to come before the lookup below, which uses it as an index
  // into mActiveNotes without a check of its own.
  if (!engine || !LivePassesSetting(engine->Devices().mRecordAndPlayAftertouch, source) ||
      !IsValidTarget(track, instrument, -1) || note < 0 || note >= kNoteCount) {
    return;
  }
  // The lists are indexed by the key as played, not by the sounding note. If key 48 sounds as 60,
  // its aftertouch arrives with 48, finds the record in list 48 and goes out below with the
  // record's mNote, 60.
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
  // The record's indices were settled when the note started. The song may have fewer instruments
  // or tracks by now, so they are checked again before they are used.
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
  // Not an alternative to the MIDI output above: an instrument with both gets the aftertouch on
  // both.
  if (player.PluginGenerator().PlaysHostedPlugin()) {
    song.PluginPolyAftertouch(record.mInstrument, record.mTrack, record.mColumn, -1, -1, record.mNote, value, 0,
                              compensate);
  }
  TPlayerTrack& target = *song.Track(record.mTrack);
  // The column volume is set whatever the instrument sounds through. The value maps linearly, so
  // 127 gives 1.0 and 64 about 0.504, and anything outside 0..127 is clamped.
  if (record.mColumn < target.NumberOfColumnPlayers()) {
    target.ColumnPlayer(record.mColumn)
        ->SetColumnVolume(std::clamp(static_cast<float>(value) / 127.0f, 0.0f, 1.0f), 0);
  }
}

// The setting comes as a member pointer, so that one method serves controllers, pressure, pitch
// bend and program changes. The target may be partly filled when this returns false and must not
// be used then.
bool TNoteOnOffInputHandler::ResolveChannelTarget(int instrument, int track, int source,
                                                  TObservableBaseType<bool> TAudioAndMidiDevicesHook::*setting,
                                                  TLiveChannelTarget& target) const {
  TPlayerSongEngine* engine = PlayingEngine();
  if (!engine || !LivePassesSetting(engine->Devices().*setting, source) || !IsValidTarget(track, instrument, -1)) {
    return false;
  }
  target.mInstrument = ResolveInstrument(*engine, instrument);
  // Must precede the Instrument() lookup below: a valid target of -1 still resolves to -1 in a
  // song without instruments.
  if (target.mInstrument < 0) {
    return false;
  }
  target.mTrack = ResolveTrack(*engine, track);
  target.mpEngine = engine;
  target.mpSong = &engine->PlayerSong();
  const TPlayerInstrument& player = *target.mpSong->Instrument(target.mInstrument);
  target.mMidiOutput = player.MidiGenerator().IsActive();
  target.mPlugin = player.PluginGenerator().PlaysHostedPlugin();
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
  // The pedal is offered controller 64 before the play condition is tested, so it also hears
  // events that lack kFlagPlay. When ProcessPedal returns false, controller 64 goes on like any
  // other controller. An ignored 64 has already been dropped above.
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
  // Called for every instrument that gets this far, in addition to the MIDI output and the
  // plug-in.
  target.mpSong->InstrumentController(i, t, -1, controller, value, 0, target.mCompensate);
}

void TNoteOnOffInputHandler::ProcessChannelPressure(int instrument, int track, int value, uint32_t flags,
                                                    int source) {
  TLiveChannelTarget target;
  // With no pedal to serve, the play condition can come first and spare the lookup of the target.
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
    // The song takes the most significant part first, this method the least significant. MIDI's
    // centre position, 8192, arrives as least 0 and most 64 and is passed on as 64, 0.
    target.mpSong->MidiPitchBend(i, t, -1, -1, mostSignificant, leastSignificant, 0, target.mCompensate);
  }
  if (target.mPlugin) {
    target.mpSong->PluginPitchBend(i, t, -1, -1, mostSignificant, leastSignificant, 0, target.mCompensate);
  }
  target.mpSong->InstrumentPitchBend(i, t, -1, mostSignificant, leastSignificant, 0);
}

void TNoteOnOffInputHandler::ProcessProgramChange(int instrument, int track, int program, uint32_t flags,
                                                  int source) {
  // Documents are changed off the audio thread only, while the outputs are reached on the audio
  // thread only, so each of the two posted copies does one half of the work.
  if (CurrentThreadRole() != kThreadRoleAudio) {
    // The GUI copy: the instrument's documents follow the program.
    const TPlayerSongEngine* engine = PlayingEngine();
    if (!engine || !LivePassesSetting(engine->Devices().mRecordAndPlayProgramChanges, source)) {
      return;
    }
    TKorvaneSong& document = engine->SongDocument();
    const int index = instrument == -1 ? document.mSelectedInstrumentIndex.Value() : instrument;
    // The selected index can be negative when nothing is selected, so it is tested before the
    // lookup.
    TKorvaneInstrument* changed = index >= 0 ? document.Instruments().At(index) : nullptr;
    if (!changed) {
      return;
    }
    // The phrase program and the MIDI program are independent: an instrument with phrases and an
    // output device takes the new program in both places.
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
  // ResolveTrack needs at least one track to settle on, so an empty song is left alone first.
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
  // Hidden columns are not released. With 3 visible columns the loop covers columns 0, 1 and 2,
  // and it never goes past column 11.
  const int columns = std::min(song.Track(t)->NumberOfVisibleNoteColumns(), static_cast<int>(kColumnCount));
  for (int column = 0; column < columns; ++column) {
    song.TriggerNoteOff(t, column, (flags & kFlagHandOn) == 0, source == kSourceInstrument);
  }
}

// Each call moves the mark on, so it must be made once per event and in order of arrival. With the
// clock at 1000, a note-on at offset 200 is due at 1200; a note-off that follows with offset 150
// would be due at 1150, is moved to 1200 and also gets offset 200.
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
  // An existing state keeps its mPedalHeld, because pedal and glide share one entry. Ending a
  // glide that has no entry creates none.
  if (TLivePedalState* state = FindPedalState(instrumentArgument, trackArgument, source)) {
    state->mGlideActive = active;
    state->mGlideColumn = column;
  } else if (active) {
    // Adding an entry can move the list in memory, so a pointer from FindPedalState must not be
    // kept across this call.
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
    // The arguments are resolved anew at every tick, so a state with -1 applies to the track and
    // instrument selected at that moment.
    const int t = ResolveTrack(*engine, state.mTrackArgument);
    const int i = ResolveInstrument(*engine, state.mInstrumentArgument);
    // The master track's index is itself allowed, hence the comparison with > for the track and >=
    // for the instrument count.
    if (t < 0 || t > song.MasterTrackIndex() || i < 0 || i >= song.InstrumentCount()) {
      continue;
    }
    const TPlayerInstrumentGlobalProperties& properties = song.Instrument(i)->GlobalProperties();
    TPlayerTrack& player = *song.Track(t);
    // The instrument's properties are read at each tick. Turning off monophony or setting the
    // glide amount to 0 stops the pitch movement at once, although the state stays marked active.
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
        // Has to happen before the list is cleared, since the record holds the sounding note the
        // editors must see go off, which can differ from the key that indexes the list.
        PostNoteTrigger(record.mInstrument, record.mNote, record.mVelocity, false);
      }
    }
    list.clear();
  }
  for (const TPtr<TStopRawSampleTriggerCommand>& stop : mRawTriggerStops) {
    // Clearing the list only drops this handler's references. A stop still waiting elsewhere can
    // run later, and the mark tells ProcessRawTriggerStop to leave the voice alone, which by then
    // may belong to a new note.
    stop->mCancelled = true;
  }
  mRawTriggerStops.clear();
  mPedalStates.clear();
}
