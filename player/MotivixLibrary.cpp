/*
 * Opens the pattern library, has the entry lists resolve its exports and hands the model a typed
 * table of them. gLibrary is set only after the registered entries have resolved, so a failed
 * attempt can be repeated. Registration must come before loading: with empty lists a load would
 * succeed and leave the pointers null. The memory pool outlives an unload until it is released
 * separately.
 */
#include "player/MotivixLibrary.h"

#include "base/core/LogEntry.h"
#include "base/folders/KnownFolders.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/platform/NativePath.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "model/phrase/MotivixTypes.h"
#include "player/MotivixEntries.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kLibraryFileName = "libmotivix.so";

void* gLibrary = nullptr;
std::string gLoadErrorText;
// Longer system texts are cut: the text is shown, never used as a format.
constexpr std::size_t kLoadErrorTextLimit = 1024;
std::unique_ptr<TPreallocatedMemoryPool> gMemoryPool;

// stat follows links, so a link to a regular file counts and a directory does not.
bool FileExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void LogPlayer(const TString& text) { WriteLogEntry(TString("Player"), text); }

// The typed table the model's phrase script render calls, filled from the resolved entries.
TMotivixFunctions gMotivixTypedFunctions{};

// Copies thirteen of the seventeen entries, casting each to the type of the field it fills.
// Nothing checks that type against the export, so a field paired with the wrong constant would
// still compile.
void PublishMotivixFunctions() {
  gMotivixTypedFunctions.mDropErrorString = MotivixFunctionAs<decltype(gMotivixTypedFunctions.mDropErrorString)>(kMotivixDropErrorString);
  gMotivixTypedFunctions.mDropParameterSet = MotivixFunctionAs<decltype(gMotivixTypedFunctions.mDropParameterSet)>(kMotivixDropParameterSet);
  gMotivixTypedFunctions.mNewPatternFromString =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mNewPatternFromString)>(kMotivixNewPatternFromString);
  gMotivixTypedFunctions.mDropPattern = MotivixFunctionAs<decltype(gMotivixTypedFunctions.mDropPattern)>(kMotivixDropPattern);
  gMotivixTypedFunctions.mPatternParameters = MotivixFunctionAs<decltype(gMotivixTypedFunctions.mPatternParameters)>(kMotivixPatternParameters);
  gMotivixTypedFunctions.mSetPatternParameterValue =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mSetPatternParameterValue)>(kMotivixSetPatternParameterValue);
  gMotivixTypedFunctions.mPatternSamplesPerStep =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mPatternSamplesPerStep)>(kMotivixPatternSamplesPerStep);
  gMotivixTypedFunctions.mPatternStepCount = MotivixFunctionAs<decltype(gMotivixTypedFunctions.mPatternStepCount)>(kMotivixPatternStepCount);
  gMotivixTypedFunctions.mSetPatternTriggerEvent =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mSetPatternTriggerEvent)>(kMotivixSetPatternTriggerEvent);
  gMotivixTypedFunctions.mRunPatternUntilTime =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mRunPatternUntilTime)>(kMotivixRunPatternUntilTime);
  gMotivixTypedFunctions.mNewPatternInstance =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mNewPatternInstance)>(kMotivixNewPatternInstance);
  gMotivixTypedFunctions.mSetPatternTimeBase =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mSetPatternTimeBase)>(kMotivixSetPatternTimeBase);
  gMotivixTypedFunctions.mAdvancePatternUntilTime =
      MotivixFunctionAs<decltype(gMotivixTypedFunctions.mAdvancePatternUntilTime)>(kMotivixAdvancePatternUntilTime);
  SetMotivixFunctions(&gMotivixTypedFunctions);
}

}  // namespace

std::vector<std::string> MotivixLibraryCandidates() {
  return {NativePath(ModuleDirectory().Path()) + kLibraryFileName, kLibraryFileName};
}

bool LoadMotivixLibrary() { return LoadMotivixLibrary(MotivixLibraryCandidates()); }

bool LoadMotivixLibrary(const std::vector<std::string>& candidates) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (gLibrary) {
    return true;
  }
  // Made before the library is opened and reused by later attempts, even after a failed one.
  if (!gMemoryPool) {
    gMemoryPool = std::make_unique<TPreallocatedMemoryPool>(TPreallocatedMemoryPool::kPhraseScriptPoolName,
                                                            TPreallocatedMemoryPool::kPhraseScriptInitialSize);
  }
  if (candidates.empty()) {
    return false;
  }
  // A bare name (no '/') is for the system's search, which finds what it finds.
  std::string path = candidates.back();
  // Picks one path, and only that one is opened: a file that exists but does not load does not
  // lead on to the next candidate. When a full path is missing and the bare name follows, the bare
  // name is taken untested. When nothing matches, the last candidate still goes to dlopen, which
  // supplies the error text.
  for (const std::string& candidate : candidates) {
    if (candidate.find('/') == std::string::npos || FileExists(candidate)) {
      path = candidate;
      break;
    }
  }
  LogPlayer(TString("Loading motivix library from: '") + TString(path.c_str(), TString::kEncodingUtf8) +
            TString("'"));
  gLoadErrorText.clear();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols from serving later loads.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror may answer null, which a std::string cannot be assigned from.
    const char* error = dlerror();
    gLoadErrorText = error ? error : "";
    // The minimum makes this shorten only; a plain resize to the limit would pad short texts with
    // null characters.
    gLoadErrorText.resize(std::min(gLoadErrorText.size(), kLoadErrorTextLimit));
    return false;
  }
  try {
    RunMotivixResolvers(library);
  } catch (...) {
    // Some pointers may already lead into the library, so they are reset before it is closed.
    RunMotivixUnloaders();
    dlclose(library);
    throw;
  }
  gLibrary = library;
  PublishMotivixFunctions();
  return true;
}

void UnloadMotivixLibrary() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!gLibrary) {
    return;
  }
  LogPlayer(TString("Finalizing motivix..."));
  // The entry's code is in the library, so it has to run before dlclose.
  if (auto finalize = MotivixFunctionAs<void (*)()>(kMotivixFinalize)) {
    finalize();
  }
  LogPlayer(TString("Unloading motivix library..."));
  // The table still holds addresses in the library and is withdrawn before they go stale.
  SetMotivixFunctions(nullptr);
  dlclose(gLibrary);
  gLibrary = nullptr;
  RunMotivixUnloaders();
}

bool IsMotivixLibraryLoaded() { return gLibrary != nullptr; }

const std::string& MotivixLoadErrorText() { return gLoadErrorText; }

TPreallocatedMemoryPool* MotivixMemoryPool() { return gMemoryPool.get(); }

// MotivixMemoryPool answers null from here until a load attempt makes a new pool.
void ReleaseMotivixMemoryPool() { gMemoryPool.reset(); }
