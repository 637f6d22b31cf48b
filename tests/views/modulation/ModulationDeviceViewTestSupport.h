#pragma once

// What the modulation device view tests share: the song of the device view tests with one
// instrument whose only modulation set is headed by its Mixer, devices put into it at a
// target (so that their edits are undo steps of the song), the frame icons and the pictures
// the modulation views load.

#include "base/threads/ThreadCommunicator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include <string>

class ModulationDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    for (const char* name : {"Modulation_Bipolar", "Modulation_Sync", "LFO_Sin", "LFO_Saw", "LFO_Pulse", "LFO_Rand",
                             "Vel_LogFast", "Vel_LogSlow", "Vel_Linear", "Vel_ExpSlow", "Vel_ExpFast"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [](int x, int y) { return (x + y) % 3 == 0 ? 255 : 0; });
    }
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->SampleGenerator().InsertSample(0);
    mSong->Instruments().AppendNode(instrument.Get());
    instrument->SampleGenerator().ModulationSets().Clear();
    mSet = new TSampleModulationSet();
    instrument->SampleGenerator().ModulationSets().AppendNode(mSet.Get());
    mSet->InsertDevice(new TSampleMixerModulationDevice(), 0, true);
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    for (const TPtr<TView>& view : mPlaced) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    // The hides that views posted as they went run while the toolkit is still up.
    TThreadCommunicator::Instance()->ProcessAllCommands();
    mSet = nullptr;
    EffectDeviceViewTest::TearDown();
  }

  // A new device of the class at the target of the set, with no undo history.
  template <class TDevice>
  TDevice& NewModulation(int target = TInstrumentTypes::kModulationTargetVolume) {
    const TPtr<TDevice> device(new TDevice());
    mSet->InsertDeviceAtTarget(device.Get(), target);
    mSong->ClearUndoHistory();
    return *device;
  }

  // A click on the switch or button as one user gesture.
  void ClickAndExpectOneUndoStep(const TView& view, const std::function<bool()>& changed) {
    mSong->ClearUndoHistory();
    UserClick(view);
    EXPECT_TRUE(changed());
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_FALSE(changed());
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }

  TPtr<TSampleModulationSet> mSet;
};
