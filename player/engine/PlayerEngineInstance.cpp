// The instance's engine: its slot, its creation in place of a previous engine, its removal,
// and the installation of an engine as the instance's audio player, the MIDI sync agent's
// engine and the owner of the Audio role's command hooks.

#include "player/engine/PlayerEngine.h"
#include "player/PlayerGlobalStorageSlots.h"

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/PlayerGlobalStorageSlots.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/song/PlayerSong.h"
#include "player/sync/MidiSyncAgent.h"

#include <algorithm>
#include <utility>

// The slot holds the engine as the song side sees it (TPlayerSongEngine::Instance reads it).
TPlayerEngine* TPlayerEngine::Instance() { return static_cast<TPlayerEngine*>(TPlayerSongEngine::Instance()); }

void TPlayerEngine::SetInstance(TPlayerEngine* engine) {
  SetGlobalStorageSlot(kGlobalStorageSlotPlayerEngine, static_cast<TPlayerSongEngine*>(engine));
}

void TPlayerEngine::BeforeAudioCommands(void* engine) {
  TPlayerEngine& self = *static_cast<TPlayerEngine*>(engine);
  ++self.mAudioDrainDepth;
  self.mCommandStopwatch.Restart();
}

void TPlayerEngine::AfterAudioCommands(void* engine) {
  TPlayerEngine& self = *static_cast<TPlayerEngine*>(engine);
  self.mAudioDrainDepth = std::max(self.mAudioDrainDepth - 1, 0);
  // Once per drain, however many chains its commands changed.
  if (self.mAudioDrainDepth == 0 && std::exchange(self.mChainUpdatesDeferred, false) && self.mpPlayerSong) {
    self.mpPlayerSong->RunDeferredChainUpdates();
  }
  self.mCommandMilliseconds += self.mCommandStopwatch.ElapsedMilliseconds();
}

bool TPlayerEngine::DeferChainUpdate() {
  if (mAudioDrainDepth <= 0 || CurrentThreadRole() != kThreadRoleAudio) {
    return false;
  }
  mChainUpdatesDeferred = true;
  return true;
}

void TPlayerEngine::Detach() {
  if (TPlayerEngineHook* engine = TPlayerEngineHook::Instance()) {
    TPlayerEngineHook::Unregister(engine);
  }
  if (TMidiSyncAgent* agent = TMidiSyncAgent::Instance()) {
    agent->SetEngine(nullptr);
  }
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    devices->SetAudioPlayer(nullptr);
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->SetRoleHooks(kThreadRoleAudio, nullptr, nullptr, nullptr);
  }
}

void TPlayerEngine::Attach(TPlayerEngine* engine) {
  TPlayerEngineHook::Register(engine);
  if (TMidiSyncAgent* agent = TMidiSyncAgent::Instance()) {
    agent->SetEngine(engine);
  }
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    devices->SetAudioPlayer(engine);
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->SetRoleHooks(kThreadRoleAudio, &BeforeAudioCommands, &AfterAudioCommands, engine);
  }
}

TPlayerEngine* TPlayerEngine::CreateInstance(TKorvaneSong* song) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The previous engine stays referenced here until the new one is installed, so that a
  // failure can put it back even when the slot's reference was its last.
  const TPtr<TPlayerEngine> previous(Instance());
  Detach();
  if (previous) {
    previous->mpMixer->StopSlaveThreads();
  }
  TPlayerEngine* engine = nullptr;
  try {
    engine = new TPlayerEngine(song);
    engine->AddReference();  // the slot's
    if (previous) {
      previous->Release();  // the slot's former reference
    }
    Attach(engine);
  } catch (...) {
    if (engine) {
      // Installed already: the slot's reference goes back to the previous engine.
      if (previous) {
        previous->AddReference();
      }
      Detach();
      engine->Release();
    }
    SetInstance(previous.Get());
    if (previous) {
      previous->mpMixer->StartSlaveThreads();
      Attach(previous.Get());
    }
    throw;
  }
  return engine;
}

void TPlayerEngine::DestroyInstance() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPlayerEngine* engine = Instance();
  if (!engine) {
    return;
  }
  if (TMidiSyncAgent* agent = TMidiSyncAgent::Instance(); agent && agent->Engine() == engine) {
    agent->SetEngine(nullptr);
  }
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
      devices && devices->AudioPlayer() == engine) {
    devices->SetAudioPlayer(nullptr);
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->SetRoleHooks(kThreadRoleAudio, nullptr, nullptr, nullptr);
  }
  TPlayerEngineHook::Unregister(engine);
  SetInstance(nullptr);
  engine->Release();
}
