/*
 * Resolves the targets of live input, keeps the list of note trigger callbacks and runs the
 * commands that bring live events between threads. An event from the MIDI thread travels inside
 * TMidiToAudioCommand, which either runs it at once or submits it to the engine at an offset in
 * the block; its Execute then calls the handler's matching processing. Note triggers go the other
 * way, through PostNoteTrigger to the GUI role, where NotifyNoteTrigger calls the registered
 * callbacks. The handler has to be registered as the current instance for those notifications to
 * arrive.
 */
#include "player/live/NoteOnOffInputHandler.h"

#include "base/core/RelaxedAccess.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/live/NoteOnOffInputCommands.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <cmath>

// Reserves room first, so that adding entries up to these counts does not reallocate. Registering
// comes last because calls may arrive through the hooks from then on and must find the lists
// ready.
TNoteOnOffInputHandler::TNoteOnOffInputHandler() {
  for (std::vector<TActiveLiveNote>& list : mActiveNotes) {
    list.reserve(kRecordsPerKey);
  }
  mPedalStates.reserve(kReservedPedalStates);
  mRawTriggerStops.reserve(kReservedRawTriggerStops);
  TLiveNoteInputHook::Register(this);
  TPlayerNoteInput::Register(this);
}

// Unregisters in reverse order, before the members are destroyed, so that no new call through the
// hooks finds lists that are already gone.
TNoteOnOffInputHandler::~TNoteOnOffInputHandler() {
  TPlayerNoteInput::Unregister(this);
  TLiveNoteInputHook::Unregister(this);
}

// ---- resolving

TPlayerSongEngine* TNoteOnOffInputHandler::PlayingEngine() {
  // Null means that live input has nothing to play on: no engine, one still setting up, or MIDI
  // input not running. The devices are asked only after the first two tests.
  TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  if (!engine || engine->IsSettingUp() || !engine->Devices().IsMidiInputRunning()) {
    return nullptr;
  }
  return engine;
}

// -1 as the argument stands for the selected instrument, while -1 as the result means that the
// song has none. An explicit index is returned unchecked; IsValidTarget is the method that tests
// the range.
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

// A selected track behind the master falls back to the master: with the master at 8, a selection
// of 10 gives 8. An explicit track is returned as it is, without this limit.
int TNoteOnOffInputHandler::ResolveTrack(const TPlayerSongEngine& engine, int track) {
  const TPlayerSong& song = engine.PlayerSong();
  if (track != -1) {
    return track;
  }
  const int selected = std::clamp(song.SelectedTrackIndex(), 0, std::max(song.TrackCount() - 1, 0));
  const int master = song.MasterTrackIndex();
  return master >= 0 ? std::min(selected, master) : selected;
}

// -1 passes for each of the three arguments. The master is the last track accepted, and a sample
// is checked against the selected instrument when no instrument is given.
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

// The key is the arguments as given, so -1 and the explicit index of the selected instrument are
// two different states. The pointer leads into the vector and must not be kept across adding or
// removing a state.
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

// ---- the editors

void TNoteOnOffInputHandler::PostNoteTrigger(int instrument, int note, int velocity, bool on) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui,
                              new TProcessNoteTriggerNotifiersCommand(this, instrument, note, velocity, on));
  }
}

// Duplicates are kept, and such a callback is called once per entry.
void TNoteOnOffInputHandler::AddNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) {
  mNoteTriggerNotifiers.push_back({callback, context});
}

// Erases the first match only, so a pair added twice has to be removed twice; an unknown pair is
// ignored.
void TNoteOnOffInputHandler::RemoveNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) {
  const auto match = std::find_if(mNoteTriggerNotifiers.begin(), mNoteTriggerNotifiers.end(),
                                  [&](const TNoteTriggerNotifier& notifier) {
                                    return notifier.mCallback == callback && notifier.mContext == context;
                                  });
  if (match != mNoteTriggerNotifiers.end()) {
    mNoteTriggerNotifiers.erase(match);
  }
}

// Walks the list itself and not a copy, so a callback must not add or remove notifiers.
void TNoteOnOffInputHandler::NotifyNoteTrigger(int instrument, int note, int velocity, bool on) const {
  for (const TNoteTriggerNotifier& notifier : mNoteTriggerNotifiers) {
    notifier.mCallback(notifier.mContext, instrument, note, velocity, on);
  }
}

// ---- the commands

void TProcessNoteOnCommand::Execute() {
  // The handler takes the instrument before the track, while this command's constructor takes the
  // track first. Both are plain integers, so the compiler would not notice a swap.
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

// isLiveInput may be true only for a command derived from TProcessMidiCommand, because Execute
// casts it to that type without a check.
TMidiToAudioCommand::TMidiToAudioCommand(TCommand* command, bool isLiveInput)
    : mpCommand(command), mIsLiveInput(isLiveInput) {}

// At 48000 Hz and a block of 512, an event 4 ms old is 192 samples old and gets the offset 320.
// One that is 20 ms old would get 512 - 960, which is raised to 0, so it plays at the start of the
// block.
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
  // The engine is needed for the sample rate, the block size and the submission, so without one,
  // or while it is setting up, even live input takes the direct call at the end.
  if (mIsLiveInput && engine && !engine->IsSettingUp() &&
      LoadRelaxed(engine->Devices().mCompensateJitterOnPlayback.Value())) {
    // Each wrapper reads its elapsed time when it runs, so a later arrival read later can come
    // out older than the one before it: the handler keeps them in arrival order.
    const int offset =
        CompensatedOffset(engine->SampleRate(), engine->mBlockSize, mArrivalTime.ElapsedMilliseconds());
    TNoteOnOffInputHandler* handler = static_cast<TProcessMidiCommand*>(mpCommand.Get())->Handler();
    // The handler may move the offset to keep the arrival order; a command without a handler uses
    // the computed offset unchanged.
    engine->SubmitCommand(mpCommand.Get(), handler ? handler->ArrivalOrderedOffset(*engine, offset) : offset);
    return;
  }
  mpCommand->Execute();
}

void TProcessNoteTriggerNotifiersCommand::Execute() {
  // Only compares the pointers, so a command that outlived its handler is recognised without
  // touching the destroyed object.
  if (TNoteOnOffInputHandler::Instance() == mpHandler) {
    mpHandler->NotifyNoteTrigger(mInstrument, mNote, mVelocity, mOn);
  }
}
