/*
 * Checks that work posted from two foreign threads is carried out by the GUI thread's frames. Two
 * posters queue new documents, menu rebuilds and one dropped file apiece while the test thread
 * calls ProcessFrame. The journal then shows how often each kind of work ran, and a hook inside
 * loading records the thread role. New documents and drops must arrive in full, while menu
 * rebuilds may be merged.
 */
#include "app/application/Application.h"

#include "app/application/ApplicationCommands.h"
#include "base/threads/ThreadManager.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class ApplicationConcurrencyTest : public ApplicationTest {
protected:
  TFakeStopwatchClock mClock;
  TFakeWindowSystem mWindowSystem{mJournal};
};

// Threads of other roles, and threads without one, reach the application only through its
// commands; the GUI thread's frames run them, and every one of them runs there.
TEST_F(ApplicationConcurrencyTest, CommandsPostedFromOtherThreadsRunInTheGuiFrames) {
  TTestApplication& application = StartApplication();
  WriteTestAppDocument(Path("Dropped.xml"), "dropped");
  constexpr int kRequestsPerThread = 20;
  std::atomic<int> postersDone{0};
  const auto post = [&](EThreadRole role) {
    const TScopedThreadRole as(role);
    for (int i = 0; i < kRequestsPerThread; ++i) {
      application.PostNewEmptyDocument();
      application.PostRebuildMenu();
    }
    application.ProcessDroppedFiles(TStringDeque{PathText("Dropped.xml")});
    ++postersDone;
  };
  std::thread fileThread(post, kThreadRoleFile);
  std::thread rolelessThread(post, kThreadRoleNone);

  std::vector<int> rolesOfCreation;
  // The vector has no lock, so the hook must run on the thread that calls ProcessFrame.
  application.mDuringLoad = [&] { rolesOfCreation.push_back(CurrentThreadRole()); };
  // Frames run until both posters are done and two frames in a row found nothing to do.
  int quietFrames = 0;
  // The frame limit ends the loop if work never stops arriving.
  for (int frame = 0; frame < 100000 && quietFrames < 2; ++frame) {
    const std::size_t before = mJournal.size();
    ASSERT_TRUE(application.ProcessFrame());
    const bool didWork = std::any_of(mJournal.begin() + static_cast<std::ptrdiff_t>(before), mJournal.end(),
                                     [](const std::string& entry) { return entry != "sleep 5"; });
    // A quiet frame counts only after both posters have finished, since an idle frame before that
    // may just have outrun them.
    quietFrames = postersDone.load() == 2 && !didWork ? quietFrames + 1 : 0;
  }
  fileThread.join();
  rolelessThread.join();

  const TApplicationJournal journal = TakeJournal();
  EXPECT_EQ(EntriesOf(journal, "create").size(), static_cast<std::size_t>(2 * kRequestsPerThread));
  EXPECT_EQ(EntriesOf(journal, "open files").size(), 2u);
  EXPECT_EQ(EntriesOf(journal, "load Dropped.xml").size(), 2u);
  EXPECT_EQ(rolesOfCreation, (std::vector<int>{kThreadRoleGui, kThreadRoleGui}));
  EXPECT_GE(application.mMenuBuilds, 1);
  // Forty rebuilds are posted, so 42 is the ceiling, with two to spare for the two loads.
  EXPECT_LE(application.mMenuBuilds, 2 * kRequestsPerThread + 2);
  EXPECT_EQ((TInvokeApplicationFunctionCommand<&TApplication::RebuildMenu>::PendingCount()), 0);
}

}  // namespace
