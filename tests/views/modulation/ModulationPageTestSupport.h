#pragma once

// What the tests of the modulation page's own views share: the pictures its controls load,
// the preferences and device views it needs, the song's first instrument selected with its
// set 0, and the page itself (TSampleModulationView) built on the song.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/SampleModulationView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <string>

class ModulationPageViewTest : public ModulationDeviceViewTest {
protected:
  void SetUp() override {
    ModulationDeviceViewTest::SetUp();
    for (const char* name : {"Clear", "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded", "Node_Star"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    RegisterFilterDeviceViewFactory();
    TSampleModulationDeviceFactory::RegisterDeviceKinds();
    mSong->SetSelectedInstrumentIndex(0);
    Generator().SelectModulationSet(0);
    mPage = new TSampleModulationView(mSong.Get());
  }
  void TearDown() override {
    mPage = nullptr;
    ReleaseFilterDeviceViewFactory();
    TKorvaneSongViewsPrefs::DestroyInstance();
    ModulationDeviceViewTest::TearDown();
  }

  TInstrumentSampleGenerator& Generator() const { return mSong->Instruments().At(0)->SampleGenerator(); }

  TPtr<TSampleModulationView> mPage;
};
