/*
 * Checks the order in which power state listeners run and how listeners and exit callbacks are
 * removed. The fixture gives each of its tests a new TSystemGlobals and destroys it afterwards,
 * while the last test runs with no instance at all. Listeners append their letter and the state
 * number to gCalls, which the tests compare with an expected sequence.
 */
#include "base/instance/SystemCallbacks.h"
#include "base/instance/SystemGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

void ListenerA(int state) { gCalls.push_back("A" + std::to_string(state)); }
void ListenerB(int state) { gCalls.push_back("B" + std::to_string(state)); }
void SelfRemovingListener(int state) {
  gCalls.push_back("S" + std::to_string(state));
  // Removes itself while the notification is still running; B0 after S0 shows that the next
  // listener is not skipped.
  RemovePowerStateListener(&SelfRemovingListener);
}
void ExitA() {}
void ExitB() {}

class SystemCallbacksTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSystemGlobals::CreateInstance()->OnCreated();
    gCalls.clear();
  }
  // Instance() must be null again afterwards, as the test without the fixture asserts.
  void TearDown() override {
    TSystemGlobals::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }
  static TSystemGlobals& Globals() { return *TSystemGlobals::Instance(); }
};

}  // namespace

TEST_F(SystemCallbacksTest, PowerStateListenersAreCalledInRegistrationOrder) {
  AddPowerStateListener(&ListenerA);
  AddPowerStateListener(&SelfRemovingListener);
  AddPowerStateListener(&ListenerB);
  NotifyPowerStateListeners(kPowerStateSuspending);
  NotifyPowerStateListeners(kPowerStateResumed);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"A0", "S0", "B0", "A1", "B1"}));

  gCalls.clear();
  RemovePowerStateListener(&ListenerA);
  RemovePowerStateListener(&ListenerA);  // not in the list any more: nothing changes
  NotifyPowerStateListeners(kPowerStateResumed);
  EXPECT_EQ(gCalls, std::vector<std::string>{"B1"});
}

TEST_F(SystemCallbacksTest, RemovalTakesTheFirstMatchingExitCallback) {
  AddExitCallback(&ExitA);
  AddExitCallback(&ExitB);
  AddExitCallback(&ExitA);
  RemoveExitCallback(&ExitA);
  // From {A, B, A} the first A goes, leaving {B, A}; dropping the last would leave {A, B}.
  EXPECT_EQ(Globals().mExitCallbacks, (std::vector<TExitCallback>{&ExitB, &ExitA}));
  RemoveExitCallback(&ExitB);
  EXPECT_EQ(Globals().mExitCallbacks, std::vector<TExitCallback>{&ExitA});
}

TEST(SystemCallbacksWithoutInstanceTest, NothingIsRegisteredWithoutSystemGlobals) {
  ASSERT_EQ(TSystemGlobals::Instance(), nullptr);
  AddPowerStateListener(&ListenerA);
  AddExitCallback(&ExitA);
  gCalls.clear();
  NotifyPowerStateListeners(kPowerStateResumed);
  EXPECT_TRUE(gCalls.empty());
}
