#pragma once

// The instrument editor frame's fixture: the frame of a plug-in song in the test window, with
// the model's classes and factories it needs and a temporary folder of its own.

#include "base/instance/SystemGlobals.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/frame/LumboGlobalPropertiesView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

// A frame for a plug-in song (one instrument) at the window's origin, 1080 x 600, with the
// product preferences as plain observables.
class LumboEditorFrameViewTest : public ValueWidgetTest {
protected:
  static constexpr int kFrameWidth = 1080;
  static constexpr int kFrameHeight = 600;

  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    std::string pattern = ::testing::TempDir() + "lumbo-frame-XXXXXX";
    mTemporaryFolder = ::mkdtemp(pattern.data());
    TSystemGlobals::Instance()->mTemporaryFolderPath = TString((mTemporaryFolder + "/").c_str());
    // The last four for the modulation page's device list.
    for (const char* name : {"ArrowUp", "ArrowDown", "Clear", "SwitchOn", "SwitchOff", "KeyAlt_Pc", "Node_Collapsed",
                             "Node_Expanded", "Node_Star"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    // As the API start-up makes them: one modulation set and one effect chain.
    TInstrumentSampleGenerator::SetDefaultCounts(1, 1);
    mSong = new TKorvaneSong(4);
    // The plug-in's song always holds its one instrument.
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->SetSelectedInstrumentIndex(0);
    mFrame->SetSize(kFrameWidth, kFrameHeight);
    mEditor = MakeFrame();
    Place(mEditor.Get(), 0, 0);
    mEditor->SetSize(kFrameWidth, kFrameHeight);
    Update();
  }
  void TearDown() override {
    if (mEditor) {
      mFrame->RemoveChild(mEditor.Get());
    }
    mEditor = nullptr;
    mSong = nullptr;
    TInstrumentSampleGenerator::SetDefaultCounts(0, 0);
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
    std::filesystem::remove_all(mTemporaryFolder);
  }

  TPtr<TLumboEditorFrameView> MakeFrame() {
    return TPtr<TLumboEditorFrameView>(
        new TLumboEditorFrameView(mSong.Get(), {&mEditorIsVisible, &mNavigatorWidth}, nullptr));
  }
  // The window's update pass.
  void Update() { mFrame->RefreshLinkedValues(); }
  TKorvaneInstrument& Instrument() const { return *mSong->SelectedInstrument(); }

  void ClickCentreOf(const TView& view) {
    const TPointT<int> at = CentreOf(view);
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
    Update();
  }
  void ClickTab(int tab) { ClickCentreOf(*mEditor->TabSwitch().ButtonAt(tab)); }
  void ClickEditorToggle() { ClickCentreOf(mEditor->GlobalPropertiesView().EditorToggle()); }

  std::string mTemporaryFolder;
  std::unique_ptr<TScopedThreadRole> mRole;
  TObservableBaseType<bool> mEditorIsVisible{true};
  TObservableBaseType<int> mNavigatorWidth{200};
  TPtr<TKorvaneSong> mSong;
  TPtr<TLumboEditorFrameView> mEditor;
};
