/*
 * Checks a scheduler that runs commands at positions on a 64-bit clock and cuts a caller's step
 * short where the next command falls due. A step first runs what is due at the current position
 * and then moves the clock, so the command a step stops at runs in the next call. Test commands
 * append their label and the clock to a shared record, and a shared count of live commands shows
 * whether references were dropped. The fixture resets both; tests that loop over cases call its
 * SetUp and TearDown themselves for each case.
 */
#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/CommandScheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Label and clock are compared together, so a command that runs in the right order but at the
// wrong position still fails a test.
struct TExecution {
  std::string mLabel;
  int64_t mNow;
  bool operator==(const TExecution&) const = default;
};
std::ostream& operator<<(std::ostream& stream, const TExecution& e) {
  return stream << e.mLabel << "@" << e.mNow;
}

std::vector<TExecution> gExecutions;
// Counts live TTimedCommand objects, not schedulers: the constructor adds one, the destructor
// takes one away.
int gSchedulerAlive = 0;
// Not an owner. It lets a command read the clock during its run; SetUp points it at the fixture's
// scheduler and TearDown clears it.
const TCommandScheduler* gScheduler = nullptr;

class TTimedCommand : public TCommand {
public:
  explicit TTimedCommand(std::string label, bool throws = false) : mLabel(std::move(label)), mThrows(throws) {
    ++gSchedulerAlive;
  }
  ~TTimedCommand() override { --gSchedulerAlive; }
  void Execute() override {
    // Recorded before the throw below, so a failing run shows up in gExecutions too.
    gExecutions.push_back({mLabel, gScheduler ? gScheduler->Now() : -1});
    if (mThrows) {
      throw std::runtime_error("failed");
    }
  }
  const std::string& Label() const { return mLabel; }

private:
  std::string mLabel;
  bool mThrows;
};

class CommandSchedulerTest : public ::testing::Test {
protected:
  void SetUp() override {
    gExecutions.clear();
    gSchedulerAlive = 0;
    mScheduler = new TCommandScheduler();
    gScheduler = mScheduler.Get();
  }
  void TearDown() override {
    // Releasing the scheduler must come before the count is checked, since commands still pending
    // end with it. A test that keeps its own reference to a command has to let go before this
    // runs.
    mScheduler.Reset();
    gScheduler = nullptr;
    EXPECT_EQ(gSchedulerAlive, 0);  // the scheduler released everything it held
  }
  TCommandScheduler& Scheduler() { return *mScheduler; }
  TPtr<TCommandScheduler> mScheduler;
};

// One step of a scenario: schedule a command, advance, or run until a position.
struct TStep {
  enum EKind { kSchedule, kAdvance, kRunUntil } mKind;
  // 64 bits wide because kRunUntil takes positions beyond the 32-bit range; delays and amounts
  // start as int32_t in the helpers below, so casting them back loses nothing.
  int64_t mValue;                      // delay, amount or position
  const char* mLabel;                  // schedule: the command
  int32_t mExpected;                   // advance: the expected return value
  // Cumulative: a step after which nothing new ran repeats the list of the step before.
  std::vector<TExecution> mRunsAfter;  // every execution so far
};

// Leaving out `runs` expects that nothing has run so far in the scenario, not merely that this
// step ran nothing.
TStep Schedule(const char* label, int32_t delay, std::vector<TExecution> runs = {}) {
  return {TStep::kSchedule, delay, label, 0, std::move(runs)};
}
TStep Advance(int32_t amount, int32_t expected, std::vector<TExecution> runs) {
  return {TStep::kAdvance, amount, "", expected, std::move(runs)};
}
TStep RunUntil(int64_t position, std::vector<TExecution> runs) {
  return {TStep::kRunUntil, position, "", 0, std::move(runs)};
}

// Plays each scenario step by step. In the first, "a" is due at 10 and "b" at 12: Advance(64)
// moves 10 and runs nothing, Advance(54) runs "a" and moves 2, and Advance(52) runs "b" and moves
// the full 52.
TEST_F(CommandSchedulerTest, RunsScheduledCommandsAtTheirPositions) {
  constexpr int64_t k2To32 = int64_t{1} << 32;
  constexpr int64_t k2To31 = int64_t{1} << 31;
  struct TScenario {
    const char* mName;
    std::vector<TStep> mSteps;
  };
  // The two wrap cases set the clock back with RunUntil so that a command lies far ahead. At a
  // distance of 2^32 + 5 the low 32 bits read 5, so Advance(64) stops after 5 with nothing to run;
  // at 2^31 + 100 they read as a negative number, which sets no limit, so Advance(1000) moves the
  // full 1000. In both cases the command still runs at its true position.
  const TScenario scenarios[] = {
      {"a block split at each due command",
       {Schedule("a", 10), Schedule("b", 12), Advance(64, 10, {}), Advance(54, 2, {{"a", 10}}),
        Advance(52, 52, {{"a", 10}, {"b", 12}})}},
      {"equal positions keep their scheduling order",
       {Schedule("first", 5), Schedule("second", 5), Schedule("earlier", 3), Advance(100, 3, {}),
        Advance(97, 2, {{"earlier", 3}}), Advance(95, 95, {{"earlier", 3}, {"first", 5}, {"second", 5}})}},
      {"a delay of 0 or below runs at once",
       {Schedule("now", 0, {{"now", 0}}), Schedule("past", -7, {{"now", 0}, {"past", 0}}),
        Advance(16, 16, {{"now", 0}, {"past", 0}})}},
      {"an empty scheduler moves the whole amount", {Advance(100, 100, {}), Advance(28, 28, {})}},
      {"run until a position runs what lies before it",
       {Schedule("a", 4), Schedule("b", 8), Schedule("c", 9), RunUntil(8, {{"a", 4}}),
        Advance(10, 1, {{"a", 4}, {"b", 8}}), Advance(9, 9, {{"a", 4}, {"b", 8}, {"c", 9}})}},
      {"a distance that wraps past 2^32 splits early but runs on time",
       {Schedule("late", 5), RunUntil(-k2To32, {}),  // the command lies 2^32 + 5 ahead
        Advance(64, 5, {}), Advance(59, 59, {}), RunUntil(6, {{"late", 5}})}},
      {"a distance beyond 2^31 reads negative and does not limit the step",
       {Schedule("far", 100), RunUntil(-k2To31, {}), Advance(1000, 1000, {}), RunUntil(99, {}),
        Advance(10, 1, {}), Advance(9, 9, {{"far", 100}})}},
      {"positions past the 32-bit range",
       {RunUntil(k2To32 - 4, {}), Schedule("across", 10), Advance(64, 10, {}),
        Advance(54, 54, {{"across", k2To32 + 6}})}},
  };
  for (const TScenario& scenario : scenarios) {
    // GoogleTest has already called SetUp once; calling it again swaps in a new scheduler, so each
    // scenario starts at position 0 with an empty record.
    SetUp();
    int index = 0;
    for (const TStep& step : scenario.mSteps) {
      switch (step.mKind) {
        case TStep::kSchedule:
          Scheduler().Schedule(new TTimedCommand(step.mLabel), static_cast<int32_t>(step.mValue));
          break;
        case TStep::kAdvance:
          EXPECT_EQ(Scheduler().Advance(static_cast<int32_t>(step.mValue)), step.mExpected)
              << scenario.mName << ", step " << index;
          break;
        case TStep::kRunUntil:
          Scheduler().RunUntil(step.mValue);
          EXPECT_EQ(Scheduler().Now(), step.mValue);
          break;
      }
      // Compared after every step, scheduling included, so a command that runs too early fails at
      // the step that ran it.
      EXPECT_EQ(gExecutions, step.mRunsAfter) << scenario.mName << ", step " << index;
      ++index;
    }
    TearDown();
  }
}

TEST_F(CommandSchedulerTest, DistanceFollowsTheNextDueCommand) {
  // An empty scheduler reports -1, which keeps it apart from a real distance.
  EXPECT_EQ(Scheduler().Distance(), -1);
  Scheduler().Schedule(new TTimedCommand("a"), 30);
  EXPECT_EQ(Scheduler().Distance(), 30);
  Scheduler().Schedule(new TTimedCommand("b"), 20);
  EXPECT_EQ(Scheduler().Distance(), 20);
  // The step ends at 20, where "b" falls due. The distance then read is 10, the way to "a" at 30,
  // and not 0 for "b".
  EXPECT_EQ(Scheduler().Advance(25), 20);
  EXPECT_EQ(Scheduler().Distance(), 10);
  Scheduler().Clear();
  EXPECT_EQ(Scheduler().Distance(), -1);
  EXPECT_TRUE(Scheduler().IsEmpty());
  EXPECT_EQ(gSchedulerAlive, 0);
  Scheduler().Clear();  // on an empty scheduler
  EXPECT_EQ(Scheduler().Distance(), -1);
}

// A command that schedules itself again every `period` samples while it runs.
class TPeriodicCommand : public TTimedCommand {
public:
  TPeriodicCommand(TCommandScheduler& scheduler, int32_t period) : TTimedCommand("tick"), mScheduler(scheduler), mPeriod(period) {}
  void Execute() override {
    TTimedCommand::Execute();
    // The clock still stands at this command's own due position here, so the next run is counted
    // from there and the period does not drift with block sizes: 2, 5, 8, 11.
    mScheduler.Schedule(this, mPeriod);
  }

private:
  TCommandScheduler& mScheduler;
  int32_t mPeriod;
};

TEST_F(CommandSchedulerTest, ACommandSchedulingItselfAgainSplitsTheNextBlocks) {
  // Periods shorter than the block, with and without another command pending behind it.
  for (const bool withOther : {false, true}) {
    SetUp();
    Scheduler().Schedule(new TPeriodicCommand(Scheduler(), 3), 2);
    if (withOther) {
      Scheduler().Schedule(new TTimedCommand("other"), 7);
    }
    std::vector<int32_t> steps;
    int32_t done = 0;
    // Plays one block of 12 by asking each time for what is left. With "other" at 7, the step from
    // 5 stops at 7 after 2 and the next at 8 after 1, giving 2, 3, 2, 1, 3, 1.
    while (done < 12) {
      steps.push_back(Scheduler().Advance(12 - done));
      done += steps.back();
    }
    const std::vector<int32_t> expectedSteps =
        withOther ? std::vector<int32_t>{2, 3, 2, 1, 3, 1} : std::vector<int32_t>{2, 3, 3, 3, 1};
    EXPECT_EQ(steps, expectedSteps) << withOther;
    std::vector<TExecution> expectedRuns = {{"tick", 2}, {"tick", 5}, {"tick", 8}, {"tick", 11}};
    if (withOther) {
      // "other" at 7 belongs between the ticks at 5 and 8, hence index 2.
      expectedRuns.insert(expectedRuns.begin() + 2, {"other", 7});
    }
    EXPECT_EQ(gExecutions, expectedRuns) << withOther;
    Scheduler().Clear();
    TearDown();
  }
}

TEST_F(CommandSchedulerTest, RemoveCommandsIfKeepsTheOrderOfTheRest) {
  for (const char* label : {"keep 1", "drop 1", "keep 2", "drop 2"}) {
    Scheduler().Schedule(new TTimedCommand(label), 10);
  }
  Scheduler().Schedule(new TTimedCommand("drop 3"), 5);
  // The cast holds because this test schedules nothing but TTimedCommand objects. The predicate
  // matches labels that begin with "drop".
  Scheduler().RemoveCommandsIf(
      [](const TCommand& c) { return static_cast<const TTimedCommand&>(c).Label().rfind("drop", 0) == 0; });
  EXPECT_EQ(gSchedulerAlive, 2);
  // "drop 3" at 5 was the next due command; with it gone, the distance must come from the
  // survivors at 10.
  EXPECT_EQ(Scheduler().Distance(), 10);
  // The first call only moves the clock to 10; the second runs both commands there.
  Scheduler().Advance(10);
  Scheduler().Advance(10);
  EXPECT_EQ(gExecutions, (std::vector<TExecution>{{"keep 1", 10}, {"keep 2", 10}}));
}

TEST_F(CommandSchedulerTest, AThrowingCommandPropagatesAndIsReleased) {
  Scheduler().Schedule(new TTimedCommand("throws", true), 4);
  Scheduler().Schedule(new TTimedCommand("after"), 6);
  Scheduler().Advance(4);
  EXPECT_THROW(Scheduler().Advance(4), std::runtime_error);
  // Only "after" is left: the command that threw was released although its run did not finish.
  EXPECT_EQ(gSchedulerAlive, 1);
  // The exception leaves before the clock moves, so the next step starts from 4 again and stops at
  // 6 after 2.
  EXPECT_EQ(Scheduler().Now(), 4);
  EXPECT_EQ(Scheduler().Advance(4), 2);
  EXPECT_EQ(Scheduler().Advance(2), 2);
  EXPECT_EQ(gExecutions.back(), (TExecution{"after", 6}));
  // With a delay of 0 the command runs inside Schedule, so its exception comes out of that call.
  EXPECT_THROW(Scheduler().Schedule(new TTimedCommand("at once", true), 0), std::runtime_error);
  EXPECT_EQ(gSchedulerAlive, 0);
}

// The locked owner's step: the taken commands run with the clock at their own position, and the
// clock moves on afterwards, stopping at the next due command.
TEST_F(CommandSchedulerTest, TakingWhatIsDueLeavesTheClockWhereTheCommandsFallDue) {
  Scheduler().Schedule(new TTimedCommand("a"), 10);
  Scheduler().Schedule(new TTimedCommand("b"), 10);
  Scheduler().Schedule(new TTimedCommand("c"), 12);
  // Unlike the scenario steps above, mRuns lists just this step's executions, because the loop
  // clears the record each time. The advances 10 + 2 + 52 + 30 add up to the 94 checked below.
  struct TStep {
    int32_t mAmount;
    int32_t mAdvanced;
    std::vector<TExecution> mRuns;
  };
  const TStep steps[] = {
      {64, 10, {}}, {54, 2, {{"a", 10}, {"b", 10}}}, {52, 52, {{"c", 12}}}, {30, 30, {}},
  };
  for (const TStep& step : steps) {
    TCommandScheduler::RunTakenCommands(Scheduler().TakeDue());
    EXPECT_EQ(gExecutions, step.mRuns);
    gExecutions.clear();
    EXPECT_EQ(Scheduler().AdvanceClock(step.mAmount), step.mAdvanced);
  }
  EXPECT_EQ(Scheduler().Now(), 94);
  // A command scheduled while the taken ones run counts from their position and bounds the
  // next step.
  Scheduler().Schedule(new TTimedCommand("d"), 6);
  Scheduler().AdvanceClock(6);
  TCommand* chain = Scheduler().TakeDue();
  // "e" is scheduled after the chain was taken, so it is not part of it and waits for the next
  // TakeDue at 103.
  Scheduler().Schedule(new TTimedCommand("e"), 3);
  TCommandScheduler::RunTakenCommands(chain);
  EXPECT_EQ(Scheduler().AdvanceClock(50), 3);
  TCommandScheduler::RunTakenCommands(Scheduler().TakeDue());
  EXPECT_EQ(gExecutions, (std::vector<TExecution>{{"d", 100}, {"e", 103}}));
  EXPECT_EQ(Scheduler().TakeDue(), nullptr);
  EXPECT_EQ(gSchedulerAlive, 0);
}

TEST_F(CommandSchedulerTest, AThrowingTakenCommandReleasesTheRestOfItsChain) {
  Scheduler().Schedule(new TTimedCommand("throws", true), 1);
  Scheduler().Schedule(new TTimedCommand("never", false), 1);
  EXPECT_EQ(Scheduler().AdvanceClock(4), 1);
  // Taking the chain hands over its references: the count reaches 0 below while the scheduler
  // still exists, and "never" is released without having run.
  TCommand* chain = Scheduler().TakeDue();
  EXPECT_THROW(TCommandScheduler::RunTakenCommands(chain), std::runtime_error);
  EXPECT_EQ(gExecutions, (std::vector<TExecution>{{"throws", 1}}));
  EXPECT_EQ(gSchedulerAlive, 0);
}

TEST_F(CommandSchedulerTest, TheSchedulerHoldsOneReferencePerCommand) {
  TPtr<TCommand> command(new TTimedCommand("held"));
  Scheduler().Schedule(command.Get(), 3);
  // One reference is the test's own and one the scheduler's; the latter goes once the command has
  // run, in the second Advance.
  EXPECT_EQ(command->ReferenceCount(), 2);
  Scheduler().Advance(3);
  Scheduler().Advance(1);
  EXPECT_EQ(command->ReferenceCount(), 1);
  EXPECT_EQ(command->mNext, nullptr);
}

// A command that runs the scenario's action (with the scheduler and itself) when it runs.
class TActionCommand : public TTimedCommand {
public:
  using TAction = void (*)(TCommandScheduler&, TCommand&);
  TActionCommand(TCommandScheduler& scheduler, TAction action)
      : TTimedCommand("action"), mScheduler(scheduler), mAction(action) {}
  void Execute() override {
    TTimedCommand::Execute();
    mAction(mScheduler, *this);
  }

private:
  TCommandScheduler& mScheduler;
  TAction mAction;
};

// A command that schedules itself again while it runs is held once by the list afterwards, also
// when it throws afterwards or leaves the list and comes back meanwhile.
TEST_F(CommandSchedulerTest, ACommandSchedulingItselfAgainKeepsOneReference) {
  // In order: schedule again; schedule again and throw; schedule, leave and come back; schedule
  // another command as well. Each ends with the command due 4 later.
  const TActionCommand::TAction actions[] = {
      [](TCommandScheduler& scheduler, TCommand& self) { scheduler.Schedule(&self, 4); },
      [](TCommandScheduler& scheduler, TCommand& self) {
        scheduler.Schedule(&self, 4);
        throw std::runtime_error("failed");
      },
      [](TCommandScheduler& scheduler, TCommand& self) {
        scheduler.Schedule(&self, 2);
        scheduler.RemoveCommandsIf([&self](TCommand& command) { return &command == &self; });
        scheduler.Schedule(&self, 4);
      },
      [](TCommandScheduler& scheduler, TCommand& self) {
        // Another command scheduled while this one runs takes a reference of its own.
        TPtr<TCommand> other(new TTimedCommand("other"));
        scheduler.Schedule(other.Get(), 1);
        scheduler.Schedule(&self, 4);
      },
  };
  for (const TActionCommand::TAction action : actions) {
    SetUp();
    TPtr<TCommand> command(new TActionCommand(Scheduler(), action));
    Scheduler().Schedule(command.Get(), 3);
    // Runs at 3, 7, 11, 15 and 19; the other commands go before they run.
    // A throwing run leaves the clock where it was.
    for (int call = 0; call < 40 && Scheduler().Now() < 20; ++call) {
      try {
        EXPECT_EQ(Scheduler().Advance(1), 1);
      } catch (const std::runtime_error&) {
        EXPECT_EQ(action, actions[1]);
      }
      Scheduler().RemoveCommandsIf([&command](const TCommand& c) { return &c != command.Get(); });
      // The test's reference plus one for the list. A run that left its own reference behind would
      // make it 3, one that dropped too many 1.
      EXPECT_EQ(command->ReferenceCount(), 2) << Scheduler().Now();
    }
    EXPECT_EQ(gExecutions,
              (std::vector<TExecution>{
                  {"action", 3}, {"action", 7}, {"action", 11}, {"action", 15}, {"action", 19}}));
    Scheduler().Clear();
    EXPECT_EQ(command->ReferenceCount(), 1);
    // Must go before TearDown, which expects no live commands.
    command.Reset();
    TearDown();
  }
}

// A command that only the scheduler holds, scheduling itself again and then leaving the list
// while it runs: its run keeps it alive to the end of its Execute (which still writes to it).
class TLeavingCommand : public TCommand {
public:
  // The flag belongs to the test, so it can be read after the command itself is gone.
  TLeavingCommand(TCommandScheduler& scheduler, bool& finished) : mScheduler(scheduler), mFinished(finished) {}
  void Execute() override {
    mScheduler.Schedule(this, 4);
    mScheduler.RemoveCommandsIf([this](TCommand& command) { return &command == this; });
    // The list has already let go of the command here, so this write relies on the reference that
    // the run holds.
    mRuns += 1;
    mFinished = mRuns == 1;
  }

private:
  TCommandScheduler& mScheduler;
  bool& mFinished;
  int mRuns = 0;
};

TEST_F(CommandSchedulerTest, ACommandLeavingTheListWhileItRunsLivesToTheEndOfItsRun) {
  bool finished = false;
  Scheduler().Schedule(new TLeavingCommand(Scheduler(), finished), 1);
  // A step ends where the command falls due; the next one runs it.
  for (int step = 0; step < 4 && !finished; ++step) {
    Scheduler().Advance(4);
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(Scheduler().IsEmpty());
}

}  // namespace
