/*
 * Builds the player module's singletons one at a time and tears them down together. Each creation
 * function has the class make its instance, then calls OnCreated on it before handing it out. The
 * device factory comes from a local function that fills in its device creators first. At the end
 * the pattern library goes before its memory pool, and the singletons follow.
 */
#include "player/engine/PlayerModule.h"

#include "base/core/LogEntry.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/text/String.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/MotivixLibrary.h"
#include "player/chains/MixerDspDeviceCreators.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/plugins/AudioPluginDspDeviceCreator.h"
#include "player/sync/JackTransport.h"
#include "player/sync/MidiSyncAgent.h"

#include <cstdio>

TPlayerPrefs* CreatePlayerPrefs() {
  TPlayerPrefs* prefs = TPlayerPrefs::CreateInstance();
  prefs->OnCreated();
  return prefs;
}

namespace {

// Every instance's factory knows the mixers and the plug-in devices (also for a document
// without an open plug-in, through the fallback), so later instances are made the same way.
TPlayerDspDeviceFactory* MakePlayerDspDeviceFactory() {
  auto* factory = new TPlayerDspDeviceFactory();
  RegisterMixerDspDeviceCreators(*factory);
  RegisterAudioPluginDspDeviceCreator(*factory);
  factory->RegisterFallbackCreator(&CreateAudioPluginDspDevice);
  return factory;
}

}  // namespace

TPlayerDspDeviceFactory* CreatePlayerDspDeviceFactory() {
  TPlayerDspDeviceFactory* factory = TPlayerDspDeviceFactory::CreateInstanceFrom(&MakePlayerDspDeviceFactory);
  factory->OnCreated();
  return factory;
}

TNoteOnOffInputHandler* CreateNoteOnOffInputHandler() {
  TNoteOnOffInputHandler* handler = TNoteOnOffInputHandler::CreateInstance();
  handler->OnCreated();
  return handler;
}

TMidiSyncAgent* CreateMidiSyncAgent() {
  TMidiSyncAgent* agent = TMidiSyncAgent::CreateInstance();
  agent->OnCreated();
  return agent;
}

TJackTransport* CreateJackTransport() {
  TJackTransport* transport = TJackTransport::CreateInstance();
  transport->OnCreated();
  return transport;
}

void ReportMotivixLeak(std::size_t heldBytes) {
  // Exactly 65536 bytes stays silent, 65537 is logged.
  if (heldBytes <= kMotivixLeakThreshold) {
    return;
  }
  // The fixed text takes 29 characters and a 64-bit count at most 20, so with the terminator 50
  // bytes are enough.
  char text[64];
  std::snprintf(text, sizeof(text), "Leaked motivix memory: %zu bytes", heldBytes);
  WriteLogEntry(TString(u"Player"), TString(text));
}

void FinalizePlayerModule() {
  if (IsMotivixLibraryLoaded()) {
    // Measured before the unload, while the library still holds its memory. Without a pool the
    // report is skipped, but the unload still runs.
    if (const TPreallocatedMemoryPool* pool = MotivixMemoryPool()) {
      ReportMotivixLeak(pool->Used());
    }
    UnloadMotivixLibrary();
  }
  // Runs even when the library was not loaded, and after the unload because the library's memory
  // lies in this pool.
  ReleaseMotivixMemoryPool();
  TJackTransport::DestroyInstance();
  TMidiSyncAgent::DestroyInstance();
  TNoteOnOffInputHandler::DestroyInstance();
  TPlayerDspDeviceFactory::DestroyInstance();
  TPlayerPrefs::DestroyInstance();
}
