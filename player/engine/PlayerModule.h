#pragma once

// The player module's per-instance singletons besides the engine: the player preferences, the
// audio device factory (with the creators of the mixers and plug-in devices), the live input handler and the two transport sync agents. The API
// start-up creates them in this order (each Create* registers the slot's creator and
// destroyer, so that every later instance gets its own, builds the object for the current
// instance and returns it); the API finalisation releases them in reverse order and finalises
// and unloads the outside pattern library.
//
// Threads: the thread that sets up and finalises the instance (GUI), with the instance's
// global storage current and no audio running.

#include <cstddef>

class TJackTransport;
class TMidiSyncAgent;
class TNoteOnOffInputHandler;
class TPlayerDspDeviceFactory;
class TPlayerPrefs;

// More than this still held by the pattern library at finalisation is reported as a leak.
inline constexpr std::size_t kMotivixLeakThreshold = 65536;

TPlayerPrefs* CreatePlayerPrefs();
TPlayerDspDeviceFactory* CreatePlayerDspDeviceFactory();
TNoteOnOffInputHandler* CreateNoteOnOffInputHandler();
TMidiSyncAgent* CreateMidiSyncAgent();
TJackTransport* CreateJackTransport();

// With the pattern library loaded: reports its leak (ReportMotivixLeak with what its memory
// pool still has in use), finalises and unloads it; then releases its memory pool and the
// five singletons, the last created first, each only when its slot holds one.
void FinalizePlayerModule();

// Logs "Leaked motivix memory: <n> bytes" under "Player" when more than the threshold is held.
void ReportMotivixLeak(std::size_t heldBytes);
