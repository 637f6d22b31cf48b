// The hooks through which the layers above fill in the song model's services, and the
// process-wide switches of the action scripts.

#include "base/globals/GlobalStorage.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ModelHooksTest : public ModelTest {};

}  // namespace

TEST_F(ModelHooksTest, EverySlotIsEmptyUntilItsOwnerRegisters) {
  EXPECT_EQ(TPlayerEngineHook::Instance(), nullptr);
  EXPECT_EQ(TAudioAndMidiDevicesHook::Instance(), nullptr);
  {
    // The fakes register themselves when constructed and unregister when destroyed, so the end of
    // this block empties both slots again.
    TFakePlayerEngine engine;
    TFakeAudioAndMidiDevices devices;
    EXPECT_EQ(TPlayerEngineHook::Instance(), &engine);
    EXPECT_EQ(TAudioAndMidiDevicesHook::Instance(), &devices);
  }
  EXPECT_EQ(TPlayerEngineHook::Instance(), nullptr);
  EXPECT_EQ(TAudioAndMidiDevicesHook::Instance(), nullptr);
}

TEST_F(ModelHooksTest, AnEngineBeingSetUpIsNoEngineYet) {
  TFakePlayerEngine engine;
  // The engine stays registered while the flag is set; Instance() merely hides it, so clearing the
  // flag brings it back without registering again.
  engine.mSettingUp = true;
  EXPECT_EQ(TPlayerEngineHook::Instance(), nullptr);
  engine.mSettingUp = false;
  EXPECT_EQ(TPlayerEngineHook::Instance(), &engine);
}

// A late unregistration of a replaced hook leaves the newer one in place.
TEST_F(ModelHooksTest, UnregisteringAnotherHookLeavesTheSlot) {
  TFakePlayerEngine first;
  TFakePlayerEngine second;
  // The second engine has already taken the slot. Unregister clears it only if it still holds the
  // given hook, so this call changes nothing.
  TPlayerEngineHook::Unregister(&first);
  EXPECT_EQ(TPlayerEngineHook::Instance(), &second);
  TFakeAudioAndMidiDevices oldDevices;
  TFakeAudioAndMidiDevices newDevices;
  TAudioAndMidiDevicesHook::Unregister(&oldDevices);
  EXPECT_EQ(TAudioAndMidiDevicesHook::Instance(), &newDevices);
}

// Each plug-in instance has its own slots.
TEST_F(ModelHooksTest, HooksBelongToTheirInstance) {
  TFakePlayerEngine defaultEngine;
  const int32_t other = CreateGlobalStorage();
  {
    // Makes the other storage current until the block ends. The engine below is declared after it
    // and so destroyed first, which lets it unregister from the storage it registered in.
    const TGlobalStorageScope inOther(other);
    EXPECT_EQ(TPlayerEngineHook::Instance(), nullptr);
    TFakePlayerEngine otherEngine;
    EXPECT_EQ(TPlayerEngineHook::Instance(), &otherEngine);
  }
  EXPECT_EQ(TPlayerEngineHook::Instance(), &defaultEngine);
  // Destroyed only after the scope has made the default storage current again.
  DestroyGlobalStorage(other);
}

TEST_F(ModelHooksTest, TheDeviceEventsReachTheModelsObservers) {
  TFakeAudioAndMidiDevices devices;
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  // Two handlers tell the sources apart: codes that arrive through OnOther are recorded with 100
  // added.
  devices.AudioDeviceChangedObservable().AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  devices.MidiDeviceListObservable().AddNotifier(observer.Get(), &TRecordingObserver::OnOther);
  devices.AudioDeviceChangedObservable().Bang();
  devices.MidiDeviceListObservable().Notify(TObservable::kDidChange);
  // Adding each notifier reports 0 at once, giving 0 and 100. Bang then sends 2 and 3, and the
  // single Notify arrives as 103.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 100, 2, 3, 103}));
  // The observer is released before the devices, so it must be detached first.
  devices.AudioDeviceChangedObservable().RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  devices.MidiDeviceListObservable().RemoveNotifier(observer.Get(), &TRecordingObserver::OnOther);
}

// Both switches are on when the library is loaded; the API start-up turns them off.
TEST(ActionScriptSwitchTest, BothSwitchesAreOnUntilTurnedOff) {
  EXPECT_TRUE(IsMidiActionScriptSwitchOn());
  EXPECT_TRUE(IsOscSwitchOn());
  // Each switch is turned off in turn to show that the other does not follow it.
  SetMidiActionScriptSwitch(false);
  EXPECT_FALSE(IsMidiActionScriptSwitchOn());
  EXPECT_TRUE(IsOscSwitchOn());
  SetOscSwitch(false);
  EXPECT_FALSE(IsOscSwitchOn());
  // The switches outlive this test, so they are put back for tests that run later in the same
  // process.
  SetMidiActionScriptSwitch(true);
  SetOscSwitch(true);
  EXPECT_TRUE(IsMidiActionScriptSwitchOn());
  EXPECT_TRUE(IsOscSwitchOn());
}
