#include "player/MotivixLibrary.h"

#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "player/MotivixEntries.h"
#include "tests/support/RoleAssertionChecks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using TEntries = std::vector<std::pair<std::u16string, std::u16string>>;

// The observer is a plain function without a context argument, so the entries live in a static
// that both it and the tests can reach.
TEntries& Recorded() {
  static TEntries entries;
  return entries;
}
void Record(const TString& category, const TString& text) { Recorded().emplace_back(category.Chars(), text.Chars()); }

// Records the log entries of the test.
class MotivixLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Recorded().clear();
    SetLogEntryObserver(&Record);
    // The first test takes the mere presence of this variable as the sign that finalizing ran; one
    // left over in the process would satisfy it too early.
    unsetenv("LUMBO_MOTIVIX_STAND_IN_FINALIZED");
  }
  void TearDown() override {
    // Also runs after a failed ASSERT, so the next test starts unloaded. The observer goes last,
    // so entries from this unload still have somewhere to go; SetUp clears them.
    UnloadMotivixLibrary();
    SetLogEntryObserver(nullptr);
  }
  // Counts the non-null entries, so kMotivixEntryCount means that every entry resolved and 0 that
  // none is left.
  static int ResolvedEntries() {
    int resolved = 0;
    for (int entry = 0; entry < kMotivixEntryCount; ++entry) {
      resolved += MotivixFunction(entry) != nullptr ? 1 : 0;
    }
    return resolved;
  }
  static std::u16string Utf16(const std::string& text) {
    return TString(text.c_str(), TString::kEncodingUtf8).Chars();
  }
};

TEST_F(MotivixLibraryTest, TheLibraryBesideThisOneIsLoadedResolvedFinalizedAndUnloaded) {
  const std::vector<std::string> candidates = MotivixLibraryCandidates();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], LUMBO_MOTIVIX_STAND_IN);
  EXPECT_EQ(candidates[1], "libmotivix.so");

  ASSERT_TRUE(LoadMotivixLibrary());
  EXPECT_TRUE(IsMotivixLibraryLoaded());
  EXPECT_EQ(ResolvedEntries(), kMotivixEntryCount);
  EXPECT_NE(MotivixFunction(kMotivixInitialize), nullptr);
  // Loading again while loaded succeeds without a new attempt: the expected log below holds a
  // single loading entry.
  EXPECT_TRUE(LoadMotivixLibrary());

  UnloadMotivixLibrary();
  EXPECT_FALSE(IsMotivixLibraryLoaded());
  EXPECT_EQ(ResolvedEntries(), 0);
  EXPECT_NE(std::getenv("LUMBO_MOTIVIX_STAND_IN_FINALIZED"), nullptr);
  // The whole list is compared, so an extra entry fails as well as a wrong order, such as
  // unloading before finalizing.
  const TEntries expected = {
      {u"Player", u"Loading motivix library from: '" + Utf16(LUMBO_MOTIVIX_STAND_IN) + u"'"},
      {u"Player", u"Finalizing motivix..."},
      {u"Player", u"Unloading motivix library..."}};
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(MotivixLibraryTest, AMissingLibraryIsNoErrorAndResolvesNothing) {
  EXPECT_FALSE(LoadMotivixLibrary({"/nonexistent/libmotivix.so"}));
  EXPECT_FALSE(IsMotivixLibraryLoaded());
  EXPECT_EQ(ResolvedEntries(), 0);
  // Unloading with nothing loaded logs nothing: only the load attempt is in the list below.
  UnloadMotivixLibrary();
  const TEntries expected = {{u"Player", u"Loading motivix library from: '/nonexistent/libmotivix.so'"}};
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(MotivixLibraryTest, ALibraryWithoutAnEntryFailsWithItsNameAndStaysUnloaded) {
  try {
    LoadMotivixLibrary({LUMBO_INCOMPLETE_MOTIVIX_STAND_IN});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "failed to resolve motivix function: 'advance_pattern_until_time'.");
  }
  EXPECT_FALSE(IsMotivixLibraryLoaded());
  // Entries found before the missing one must be cleared too, otherwise they would point into a
  // library that is not loaded.
  EXPECT_EQ(ResolvedEntries(), 0);
}

// Loading and unloading belong to the GUI thread: from a FILE thread they stop.
class MotivixLibraryRoleTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    SetThreadSystemRunning(false);
    TThreadManager::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }
};

TEST_F(MotivixLibraryRoleTest, LoadingAndUnloadingStopOnAnotherRolesThread) {
  ExpectEachStopsOutsideItsRole({{"LoadMotivixLibrary", [] { LoadMotivixLibrary(); }},
                                 {"UnloadMotivixLibrary", [] { UnloadMotivixLibrary(); }}},
                                kThreadRoleGui, kThreadRoleFile);
  EXPECT_FALSE(IsMotivixLibraryLoaded());
}

}  // namespace
