#include "player/phrases/PatternLibrary.h"

#include "base/core/LogEntry.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/SpinLock.h"
#include "base/threads/ThreadManager.h"
#include "model/phrase/MotivixTypes.h"
#include "player/MotivixEntries.h"
#include "player/MotivixLibrary.h"

#include <sched.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::size_t kPatternLibraryTextLimit = 1024;

std::string gPatternLibraryLoadError;

// The emergency log line's texts, made by the load: the callbacks run on the audio thread too,
// where building a text would allocate on every call. Released by the unload.
struct TEmergencyTexts {
  TString mCategory{u"Player"};
  TString mText{u"Running out of preallocated script memory. Doing a forced emergency alloc..."};
};

std::unique_ptr<TEmergencyTexts> gEmergencyTexts;

void LogPatternLibrary(const std::string& text) {
  WriteLogEntry(TString(u"Player"), TString(text.c_str(), TString::kEncodingUtf8));
}

// A library text copied bounded (it is the library's until dropped).
std::string BoundedLibraryText(const char* text) {
  std::string copy;
  if (text) {
    for (std::size_t index = 0; index < kPatternLibraryTextLimit && text[index] != '\0'; ++index) {
      copy.push_back(text[index]);
    }
  }
  return copy;
}

// The script pool's lock for one callback. Scripts run on the audio thread, which must never
// sleep in the kernel: there it is only tried, backing off like a spin lock (the holders on
// other threads keep it for one pool operation); elsewhere it is entered as usual.
class TScriptPoolLock {
public:
  explicit TScriptPoolLock(TCriticalSection& lock) : mLock(lock) {
    if (!IsRealTimeThread()) {
      mLock.Enter();
      return;
    }
    TSpinBackoff backoff(HardwareThreadCount());
    while (!mLock.TryEnter()) {
      if (backoff.YieldBeforeNextTry()) {
        sched_yield();
      }
    }
  }
  ~TScriptPoolLock() { mLock.Leave(); }
  TScriptPoolLock(const TScriptPoolLock&) = delete;
  TScriptPoolLock& operator=(const TScriptPoolLock&) = delete;

private:
  TCriticalSection& mLock;
};

}  // namespace

void* PatternLibraryAlloc(uintptr_t size, uintptr_t alignment) {
  TPreallocatedMemoryPool* pool = MotivixMemoryPool();
  if (!pool) {
    return nullptr;
  }
  const TScriptPoolLock lock(pool->Lock());
  if (!gEmergencyTexts) {
    gEmergencyTexts = std::make_unique<TEmergencyTexts>();
  }
  const TEmergencyTexts& texts = *gEmergencyTexts;
  return pool->AllocateOrGrow(static_cast<std::size_t>(size), static_cast<std::size_t>(alignment),
                              kPatternLibraryGrowthStep, texts.mCategory, texts.mText);
}

void PatternLibraryFree(void* block) {
  TPreallocatedMemoryPool* pool = MotivixMemoryPool();
  if (pool && block) {
    const TScriptPoolLock lock(pool->Lock());
    pool->Free(block);
  }
}

void LoadPatternLibrary() { LoadPatternLibrary(MotivixLibraryCandidates()); }

void LoadPatternLibrary(const std::vector<std::string>& candidates) {
  if (IsMotivixLibraryLoaded()) {
    return;
  }
  bool loaded = false;
  try {
    loaded = LoadMotivixLibrary(candidates);
  } catch (const std::runtime_error& error) {
    // A library without one of the entries: the loader left nothing loaded.
    throw TReadableException(TString(error.what(), TString::kEncodingUtf8));
  }
  if (!loaded) {
    gPatternLibraryLoadError = "Failed to load motivix shared library file. Error: " + MotivixLoadErrorText();
    LogPatternLibrary(gPatternLibraryLoadError);
    return;
  }
  gPatternLibraryLoadError.clear();
  gEmergencyTexts = std::make_unique<TEmergencyTexts>();
  LogPatternLibrary("Initializing motivix...");
  using TInitialize = TMotivixResult (*)(TMotivixAllocFunction, TMotivixFreeFunction);
  const auto initialize = MotivixFunctionAs<TInitialize>(kMotivixInitialize);
  TMotivixResult result{};
  {
    // The library may allocate while it starts: the pool's lock keeps the callbacks in order.
    const TCriticalSection::TScopedLock lock(MotivixMemoryPool()->Lock());
    result = initialize(&PatternLibraryAlloc, &PatternLibraryFree);
  }
  if (!result.mSucceeded) {
    const std::string text = BoundedLibraryText(result.mPayload.mError);
    if (auto drop = MotivixFunctionAs<void (*)(const char*)>(kMotivixDropErrorString)) {
      drop(result.mPayload.mError);
    }
    UnloadMotivixLibrary();
    throw TReadableException(TString(("Gorim rhythm library failed to initialize" + text).c_str(), TString::kEncodingUtf8));
  }
}

void UnloadPatternLibrary() {
  if (TPreallocatedMemoryPool* pool = MotivixMemoryPool(); pool && IsMotivixLibraryLoaded()) {
    const std::size_t used = pool->Used();
    if (used > kPatternLibraryLeakReportBytes) {
      char text[96];
      std::snprintf(text, sizeof text, "Leaked motivix memory: %zu bytes", used);
      LogPatternLibrary(text);
    }
  }
  UnloadMotivixLibrary();
  ReleaseMotivixMemoryPool();
  gEmergencyTexts.reset();
}

bool IsPatternLibraryLoaded() { return IsMotivixLibraryLoaded(); }

const std::string& PatternLibraryLoadError() { return gPatternLibraryLoadError; }
