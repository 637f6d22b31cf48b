// The pattern library binding over the stand-in library: loading logs and initialises it with
// the script pool's callbacks, a full pool grows by the emergency step, unloading reports what
// the library still holds above 64 KiB, and the failures (no library, a missing entry, a
// failing initialize) end as the texts the user sees.

#include "player/phrases/PatternLibrary.h"

#include "base/core/LogEntry.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "player/MotivixEntries.h"
#include "player/MotivixLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using TLogLines = std::vector<std::u16string>;

TLogLines& Logged() {
  static TLogLines lines;
  return lines;
}
void RecordLog(const TString& category, const TString& text) {
  if (std::u16string(category.Chars()) == u"Player") {
    Logged().emplace_back(text.Chars());
  }
}

template <class TFunction>
TFunction StandInFunction(const char* name) {
  void* library = dlopen(LUMBO_MOTIVIX_STAND_IN, RTLD_NOW | RTLD_NOLOAD);
  TFunction function = library ? reinterpret_cast<TFunction>(dlsym(library, name)) : nullptr;
  if (library) {
    dlclose(library);
  }
  return function;
}

class PatternLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Logged().clear();
    SetLogEntryObserver(&RecordLog);
  }
  void TearDown() override {
    UnloadPatternLibrary();
    SetLogEntryObserver(nullptr);
  }
  static bool WasLogged(const std::u16string& line) {
    for (const std::u16string& logged : Logged()) {
      if (logged == line) {
        return true;
      }
    }
    return false;
  }
  static std::u16string Utf16(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8).Chars(); }
};

TEST_F(PatternLibraryTest, TheStandInExportsTheSeventeenEntries) {
  const std::string command = std::string("nm -D --defined-only '") + LUMBO_MOTIVIX_STAND_IN + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    listing += line;
  }
  ASSERT_EQ(pclose(pipe), 0);
  for (int entry = 0; entry < kMotivixEntryCount; ++entry) {
    const std::string name = MotivixEntryName(entry);
    EXPECT_NE(listing.find(" T " + name + "\n"), std::string::npos) << name;
  }
}

TEST_F(PatternLibraryTest, LoadingInitialisesTheLibraryWithThePoolsCallbacks) {
  LoadPatternLibrary();
  ASSERT_TRUE(IsPatternLibraryLoaded());
  EXPECT_TRUE(PatternLibraryLoadError().empty());
  EXPECT_TRUE(WasLogged(u"Initializing motivix..."));
  ASSERT_EQ(StandInFunction<int (*)()>("stand_in_motivix_has_callbacks")(), 1);
  const auto allocate = StandInFunction<void* (*)(uintptr_t, uintptr_t)>("stand_in_motivix_allocate");
  const auto release = StandInFunction<void (*)(void*)>("stand_in_motivix_free");
  TPreallocatedMemoryPool& pool = *MotivixMemoryPool();
  EXPECT_EQ(pool.Total(), TPreallocatedMemoryPool::kPhraseScriptInitialSize);
  const std::size_t before = pool.Used();
  void* block = allocate(1000, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  EXPECT_GE(pool.Used(), before + 1000);
  release(block);
  EXPECT_EQ(pool.Used(), before);
  // A small hold at the unload is no leak worth a line.
  void* small = allocate(4096, 8);
  ASSERT_NE(small, nullptr);
  UnloadPatternLibrary();
  EXPECT_FALSE(IsPatternLibraryLoaded());
  EXPECT_EQ(MotivixMemoryPool(), nullptr);
  for (const std::u16string& line : Logged()) {
    EXPECT_EQ(line.find(u"Leaked motivix memory"), std::u16string::npos);
  }
}

TEST_F(PatternLibraryTest, AFullPoolGrowsByTheEmergencyStepAndALeakIsReported) {
  LoadPatternLibrary();
  ASSERT_TRUE(IsPatternLibraryLoaded());
  const auto allocate = StandInFunction<void* (*)(uintptr_t, uintptr_t)>("stand_in_motivix_allocate");
  TPreallocatedMemoryPool& pool = *MotivixMemoryPool();
  // Two blocks of 1.5 MiB cannot both come from the first 2 MiB.
  const std::size_t size = 1536 * 1024;
  ASSERT_NE(allocate(size, 8), nullptr);
  EXPECT_FALSE(WasLogged(u"Running out of preallocated script memory. Doing a forced emergency alloc..."));
  const std::size_t total = pool.Total();
  ASSERT_NE(allocate(size, 8), nullptr);
  EXPECT_TRUE(WasLogged(u"Running out of preallocated script memory. Doing a forced emergency alloc..."));
  EXPECT_EQ(pool.Total(), total + std::max<std::size_t>(size + size / 2 + 48, kPatternLibraryGrowthStep));
  // A small block that does not fit grows the pool by the least step.
  const std::size_t grown = pool.Total();
  for (int block = 0; block < 64 && pool.Total() == grown; ++block) {
    ASSERT_NE(allocate(64 * 1024, 8), nullptr);
  }
  EXPECT_EQ(pool.Total(), grown + kPatternLibraryGrowthStep);
  const std::size_t used = pool.Used();
  UnloadPatternLibrary();
  EXPECT_TRUE(WasLogged(u"Leaked motivix memory: " + Utf16(std::to_string(used)) + u" bytes"));
}

TEST_F(PatternLibraryTest, AFailingInitializeThrowsTheLibrarysTextAndLeavesNothingLoaded) {
  // The stand-in is loaded once to script its next initialize.
  LoadPatternLibrary();
  ASSERT_TRUE(IsPatternLibraryLoaded());
  void* library = dlopen(LUMBO_MOTIVIX_STAND_IN, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  // Kept open so that the scripted failure survives the unload in between.
  UnloadPatternLibrary();
  reinterpret_cast<void (*)(const char*)>(dlsym(library, "stand_in_motivix_fail_initialize"))(": no voices left");
  try {
    LoadPatternLibrary();
    FAIL() << "no error";
  } catch (const TReadableException& error) {
    EXPECT_EQ(std::u16string(error.Message().Chars()), u"Gorim rhythm library failed to initialize: no voices left");
  }
  dlclose(library);
  EXPECT_FALSE(IsPatternLibraryLoaded());
  EXPECT_EQ(MotivixFunction(kMotivixInitialize), nullptr);
}

TEST_F(PatternLibraryTest, AMissingEntryThrowsAndAnAbsentLibraryBecomesTheCompileError) {
  try {
    LoadPatternLibrary({LUMBO_INCOMPLETE_MOTIVIX_STAND_IN});
    FAIL() << "no error";
  } catch (const TReadableException& error) {
    EXPECT_EQ(std::u16string(error.Message().Chars()),
              u"failed to resolve motivix function: 'advance_pattern_until_time'.");
  }
  EXPECT_FALSE(IsPatternLibraryLoaded());

  LoadPatternLibrary({"/nonexistent/folder/libmotivix.so"});
  EXPECT_FALSE(IsPatternLibraryLoaded());
  const std::string& error = PatternLibraryLoadError();
  const std::string prefix = "Failed to load motivix shared library file. Error: ";
  ASSERT_EQ(error.compare(0, prefix.size(), prefix), 0) << error;
  // The system's reason names the file it could not open.
  EXPECT_NE(error.find("/nonexistent/folder/libmotivix.so"), std::string::npos) << error;
  EXPECT_TRUE(WasLogged(Utf16(error)));
}

}  // namespace
