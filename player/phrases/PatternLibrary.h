#pragma once

// The pattern library binding: the outside library "motivix" that compiles and runs phrase
// scripts, loaded once for the process with its memory in the program's script pool.
//
// LoadPatternLibrary loads it through the motivix loader (beside this library, then by the
// system's search; never from a folder the user writes to), resolves its 17 entries, logs
// "Initializing motivix..." and hands it the two memory callbacks through its initialize entry.
// A library that is not there is no error: the load failure's text (with the system's reason)
// goes to the log and becomes the compile error of every phrase script. A missing entry or a
// failing initialize throws TReadableException and leaves nothing loaded.
//
// The callbacks take from and give back to the "#PhraseScriptProcessor" pool (2 MiB at first)
// under the pool's lock: from any thread, the audio thread included, which only tries the lock
// (backing off like a spin lock) so that it never sleeps in the kernel. A full pool logs "Running
// out of preallocated script memory. Doing a forced emergency alloc...", grows by
// max(size + size / 2 + 48, 131072) bytes and serves the block from the new region.
//
// UnloadPatternLibrary logs "Leaked motivix memory: <n> bytes" when the library still holds
// more than 65536 bytes, finalises and unloads it and releases the pool.
//
// Load and unload on the GUI thread (start-up and shut-down), while no script runs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The loader's candidates (MotivixLibraryCandidates) when none are given.
void LoadPatternLibrary();
void LoadPatternLibrary(const std::vector<std::string>& candidates);
void UnloadPatternLibrary();
bool IsPatternLibraryLoaded();

// "Failed to load motivix shared library file. Error: <reason>" after a load that found no
// library; empty while one is loaded or before any load.
const std::string& PatternLibraryLoadError();

// The two callbacks the library allocates through.
void* PatternLibraryAlloc(uintptr_t size, uintptr_t alignment);
void PatternLibraryFree(void* block);

// Unloading reports a leak above this many bytes still held.
inline constexpr std::size_t kPatternLibraryLeakReportBytes = 65536;
// The least growth of a full script pool.
inline constexpr std::size_t kPatternLibraryGrowthStep = 131072;
