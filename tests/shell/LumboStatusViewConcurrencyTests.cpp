// The status bar dies while other threads keep posting status messages: nothing crashes or
// leaks, commands still queued for the dead view drop their messages, and later messages go
// to the default handler.

#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "tests/app/AppTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/shell/StatusViewTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

class LumboStatusViewConcurrencyTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mGuiRole.emplace(kThreadRoleGui);
    mBoxes.emplace();
    SetStatusHandler(nullptr, nullptr);
    mApplication = new TStatusViewTestApplication();
    ASSERT_TRUE(mApplication->Start(TStringDeque{}));
  }
  void TearDown() override {
    mBar.reset();
    ForgetGuiInputState();
    PumpUntilIdle();
    mApplication = nullptr;
    mBoxes.reset();
    mGuiRole.reset();
    AppFrameworkTest::TearDown();
  }

  // Runs the GUI role's queued commands until the condition holds (or a generous bound).
  template <class TCondition>
  static bool PumpGuiUntil(const TCondition& condition) {
    for (int round = 0; round < 200000; ++round) {
      if (condition()) {
        return true;
      }
      Communicator().ProcessCommands();
      std::this_thread::yield();
    }
    return condition();
  }

  std::optional<TScopedThreadRole> mGuiRole;
  std::optional<TStatusViewBoxRecorder> mBoxes;
  std::optional<TStatusViewTestBar> mBar;
  TPtr<TStatusViewTestApplication> mApplication;
};

}  // namespace

TEST_F(LumboStatusViewConcurrencyTest, TheViewDiesWhileWorkersPostMessagesInALoop) {
  mBar.emplace(320, 22);
  ASSERT_TRUE(mBar->mView->IsHandlerRegistered());
  ::testing::internal::CaptureStdout();
  std::atomic<bool> stop{false};
  std::atomic<int> posted{0};
  std::vector<std::thread> workers;
  for (const EThreadRole role : {kThreadRoleFile, kThreadRoleNone, kThreadRoleNone}) {
    workers.emplace_back([&stop, &posted, role] {
      std::optional<TScopedThreadRole> scope;
      if (role != kThreadRoleNone) {
        scope.emplace(role);
      }
      for (int i = 0; !stop.load(); ++i) {
        ShowStatusMessage(TString(i % 4 == 0 ? u"warning" : u"progress\nof a worker"), i % 4 == 0 ? 1 : 0);
        posted.fetch_add(1);
      }
    });
  }
  // While the view lives, the messages reach it on this (the GUI) thread.
  EXPECT_TRUE(PumpGuiUntil([&] { return posted.load() >= 400 && !mBar->mView->Message().IsEmpty(); }));
  EXPECT_EQ(mBar->mView->Message(), TString(u"progress of a worker"));
  EXPECT_FALSE(mBoxes->Take().empty());

  TLogRecorder log;
  mBar.reset();
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandler, &DefaultStatusHandler);
  const int postedAtDeath = posted.load();
  // Queued commands of the dead view, the sink's release and later messages meet here.
  EXPECT_TRUE(PumpGuiUntil([&] { return posted.load() >= postedAtDeath + 4000; }));
  stop.store(true);
  for (std::thread& worker : workers) {
    worker.join();
  }
  PumpUntilIdle();
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(mBoxes->Take().empty()) << "a message reached the dead view";
  EXPECT_GT(CountLogged(log, u"System", u"Warning: warning"), 0) << "later warnings go to the default handler";
}
