/*
 * Checks the smoothing coefficients of the MIDI sync agent against the sync-in setting, the
 * initial state of its interval ring, and its default when no device layer is registered.
 */
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using MidiSyncAgentTest = PlayerEngineTest;

namespace {

// Fetches the instance on every call, since one test destroys the agent and makes a new one.
TMidiSyncAgent& Agent() { return *TMidiSyncAgent::Instance(); }

}  // namespace

TEST_F(MidiSyncAgentTest, TheSmoothingFollowsTheSyncInSettingFromTheStart) {
  ASSERT_EQ(Devices().mSyncInSmoothing.Value(), 40);
  // With a setting s the coefficients are exp(-10/s) and, for the slow one, exp(-1/s): 40 gives
  // -0.25 and -0.025, 80 halves both exponents.
  EXPECT_DOUBLE_EQ(Agent().Smoother().Coefficient(), std::exp(-0.25));
  EXPECT_DOUBLE_EQ(Agent().Smoother().SlowCoefficient(), std::exp(-0.025));
  EXPECT_DOUBLE_EQ(Agent().Smoother().ThirdCoefficient(), std::exp(-0.25));
  EXPECT_EQ(Agent().Smoother().Value(), 20.0);
  EXPECT_EQ(Agent().Smoother().State(), 20.0);

  // The device layer copies the preference on the GUI role; the agent follows on its own.
  Devices().mSyncInSmoothing = 80;
  PumpUntilIdle();

  EXPECT_DOUBLE_EQ(Agent().Smoother().Coefficient(), std::exp(-0.125));
  EXPECT_DOUBLE_EQ(Agent().Smoother().SlowCoefficient(), std::exp(-0.0125));
  EXPECT_DOUBLE_EQ(Agent().Smoother().ThirdCoefficient(), std::exp(-0.125));
  // Only the coefficients follow the setting.
  EXPECT_EQ(Agent().Smoother().Value(), 20.0);
}

TEST_F(MidiSyncAgentTest, TheIntervalRingStartsEmptyWithTwelveEntries) {
  const TRingBuffer& ring = Agent().Intervals();
  EXPECT_EQ(ring.WritePosition(), 0);
  EXPECT_FALSE(ring.IsFull());
  EXPECT_EQ(ring.Entries(), std::vector<int32_t>(12, 0));
}

TEST_F(MidiSyncAgentTest, WithoutADeviceLayerTheDefaultSmoothingHolds) {
  // The old agent goes first, then the device layer is unregistered, so the new agent finds none
  // when it is created.
  TMidiSyncAgent::DestroyInstance();
  PumpUntilIdle();
  TAudioAndMidiDevicesHook::Unregister(&Devices());
  CreateMidiSyncAgent();

  EXPECT_DOUBLE_EQ(Agent().Smoother().Coefficient(), std::exp(-0.25));
  EXPECT_DOUBLE_EQ(Agent().Smoother().SlowCoefficient(), std::exp(-0.025));
  Devices().mSyncInSmoothing = 80;
  PumpUntilIdle();
  EXPECT_DOUBLE_EQ(Agent().Smoother().Coefficient(), std::exp(-0.25));
  // Restores the registration that held when the test began.
  TAudioAndMidiDevicesHook::Register(&Devices());
}
