#pragma once

// Loading and unloading the outside pattern library "motivix" (libmotivix.so), which compiles
// and runs phrase scripts. Its entry points live in the system base's motivix lists
// (player/MotivixEntries.h): loading resolves them, unloading clears them.
//
// The library is looked for beside this library first, then wherever the system's library
// search finds it. A library that is not there is no error: loading answers false and every
// entry stays null, so phrase scripts do not run. A library that lacks an entry is: loading
// throws std::runtime_error "failed to resolve motivix function: '<name>'." and leaves the
// library unloaded again, with every entry null.
//
// Threads: loaded and unloaded on the GUI thread, while no audio reads the entries.

#include <string>
#include <vector>

// "libmotivix.so" beside this library, then the bare name for the system's search.
std::vector<std::string> MotivixLibraryCandidates();

// Logs "Loading motivix library from: '<path>'" under "Player" (the first candidate that
// exists, else the last), loads it and runs every resolver in registration order. True when
// the library is loaded (also when it was already).
bool LoadMotivixLibrary();
bool LoadMotivixLibrary(const std::vector<std::string>& candidates);

// When loaded: logs "Finalizing motivix..." and calls its finalize entry, logs "Unloading
// motivix library...", frees the library and runs every unloader.
void UnloadMotivixLibrary();

bool IsMotivixLibraryLoaded();

// The system's text for the last failed load (dlerror), copied bounded; empty after a load
// that succeeded or found nothing to try.
const std::string& MotivixLoadErrorText();

class TPreallocatedMemoryPool;

// The memory the library's allocation callbacks take from: the "#PhraseScriptProcessor" pool
// of 2 MiB, made by the first load attempt and kept until ReleaseMotivixMemoryPool, so that
// what the library still holds at its finalisation can be told. Null before and after.
TPreallocatedMemoryPool* MotivixMemoryPool();
void ReleaseMotivixMemoryPool();
