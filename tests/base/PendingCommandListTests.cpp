/*
 * Checks the pending command list on a single thread: the order of runs, releasing, exceptions and
 * selective removal. Commands write their label to one global when they run and keep a live count
 * in another, so a test sees both what ran and what was destroyed. The fixture resets both before
 * each test and expects no command alive after it.
 */
#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Global because the list destroys its commands, so the record has to outlive them.
std::vector<std::string> gListRuns;
int gListAlive = 0;

class TListedCommand : public TCommand {
public:
  explicit TListedCommand(std::string label, std::function<void()> action = {})
      : mLabel(std::move(label)), mAction(std::move(action)) {
    ++gListAlive;
  }
  ~TListedCommand() override { --gListAlive; }
  void Execute() override {
    // Recorded before the action, so a command that throws still shows up as run.
    gListRuns.push_back(mLabel);
    if (mAction) {
      mAction();
    }
  }
  const std::string& Label() const { return mLabel; }

private:
  std::string mLabel;
  std::function<void()> mAction;
};

// rfind with position 0 can match only at the start, which makes this a prefix test.
bool IsDropLabelledCommand(TCommand& command) { return static_cast<TListedCommand&>(command).Label().rfind("drop", 0) == 0; }

class PendingCommandListTest : public ::testing::Test {
protected:
  void SetUp() override {
    gListRuns.clear();
    gListAlive = 0;
  }
  void TearDown() override {
    // The list member outlives TearDown, so it is emptied by hand before the count is checked.
    mList.ReleaseAll();
    EXPECT_EQ(gListAlive, 0);
  }
  void Push(const char* label, std::function<void()> action = {}) { mList.Push(new TListedCommand(label, action)); }
  TPendingCommandList mList;
};

}  // namespace

TEST_F(PendingCommandListTest, CommandsRunOnceInArrivalOrderAndThoseAddedMeanwhileWaitForTheNextRun) {
  // The action pushes onto the list that is being run; the new command has to wait for the second
  // RunAll.
  Push("first", [this] { Push("added while running"); });
  Push("second");
  EXPECT_FALSE(mList.IsEmpty());
  mList.RunAll();
  EXPECT_EQ(gListRuns, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(mList.IsEmpty());
  mList.RunAll();
  // A further run finds nothing, which shows that commands do not repeat.
  mList.RunAll();
  EXPECT_EQ(gListRuns, (std::vector<std::string>{"first", "second", "added while running"}));
  EXPECT_TRUE(mList.IsEmpty());
  EXPECT_EQ(gListAlive, 0);
}

TEST_F(PendingCommandListTest, ReleasingRunsNothingAndAThrowingCommandReleasesTheRest) {
  Push("released");
  mList.ReleaseAll();
  EXPECT_TRUE(gListRuns.empty());
  EXPECT_EQ(gListAlive, 0);

  Push("throws", [] { throw std::runtime_error("failed"); });
  Push("after");
  EXPECT_THROW(mList.RunAll(), std::runtime_error);
  EXPECT_EQ(gListRuns, std::vector<std::string>{"throws"});
  // "after" was destroyed without running, and the throwing command is gone too.
  EXPECT_EQ(gListAlive, 0);
  EXPECT_TRUE(mList.IsEmpty());
}

TEST_F(PendingCommandListTest, RemovingKeepsTheRestInOrderAheadOfWhatWasPushedDuringTheRemoval) {
  struct RemovalCase {
    std::vector<const char*> mPushed;
    int mPushedDuringRemoval;
    std::vector<std::string> mRuns;
  };
  const RemovalCase cases[] = {
      {{"keep 1", "drop 1", "keep 2", "drop 2", "keep 3"}, 0, {"keep 1", "keep 2", "keep 3"}},
      {{"drop 1", "keep 1", "keep 2"}, 2, {"keep 1", "keep 2", "during 1", "during 2"}},
      {{"drop 1", "drop 2"}, 1, {"during 1"}},
      {{}, 0, {}},
  };
  for (const RemovalCase& removal : cases) {
    // SetUp runs once per test, not per row, so the record is cleared here.
    gListRuns.clear();
    for (const char* label : removal.mPushed) {
      Push(label);
    }
    int pushedDuring = 0;
    mList.RemoveCommandsIf([&](TCommand& command) {
      // Another thread's pushes, made while the removal has the list in hand.
      if (pushedDuring < removal.mPushedDuringRemoval) {
        // Each predicate call pushes at most one command, so a row cannot ask for more pushes than
        // it has commands to begin with.
        ++pushedDuring;
        Push(("during " + std::to_string(pushedDuring)).c_str());
      }
      return IsDropLabelledCommand(command);
    });
    // Counted before the run: the second row starts with 3, drops 1 and gains 2, leaving 4 alive.
    EXPECT_EQ(gListAlive, static_cast<int>(removal.mRuns.size()));
    mList.RunAll();
    EXPECT_EQ(gListRuns, removal.mRuns);
    EXPECT_EQ(gListAlive, 0);
  }
}
