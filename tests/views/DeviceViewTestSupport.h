#pragma once

// What the device view tests share: the device model's document types, a plug-in song with one
// track whose chain holds its mixer and four panel test devices labelled "A" to "D" by their
// custom names (a kind the device factory knows, so that the chain takes pasted copies), a test
// view over a device (a slider on its "Gain" in the content, its context menus captured instead
// of opened), the frame and header icons and the instance's mapping frame statics.

#include "document/DocumentClassRegistry.h"
#include "model/devices/DeviceDocumentTypes.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "app/application/MenuEntry.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Sliders.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/MidiMappingFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Document classes live outside any anonymous namespace: their class names become element
// names.

// An effect with one ramped parameter "Gain" (0 to 1, default 0.5).
class TPanelTestDevice : public TEffectDevice {
public:
  TPanelTestDevice() : TEffectDevice(TString(u"PanelTestDevice"), TString(u"Panel Test"), TString(u"Panel")) {
    mpGain = new TFilterDeviceParameter(TString(u"Gain"), TRange<float>(0.0f, 1.0f), 0.5f,
                                        TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                        TFilterDeviceParameter::kDeviceOnly);
    AddParameterMember(mpGain.Get(), TString(u"mpGain"));
    InitTypeName();
  }
  bool HasExternalEditor() const override { return mHasExternalEditor; }

  TPtr<TFilterDeviceParameter> mpGain;
  bool mHasExternalEditor = false;
};

inline std::string DeviceViewUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A device view as a device's own view is built: a slider in the content, then the frame.
class TPanelTestView : public TFilterDeviceView {
public:
  static constexpr int kContentWidth = 300;

  explicit TPanelTestView(TFilterDevice* device, TView* leftColumn = nullptr) : TFilterDeviceView(device) {
    if (auto* panel = dynamic_cast<TPanelTestDevice*>(device)) {
      mSlider = new TSlider<float>(&panel->mpGain->mValue, {0.0f, 1.0f}, 0.5f, 0);
      mSlider->SetPosition(20, 60);
      mSlider->SetSize(145, 18);
      AddToContent(mSlider.Get());
    }
    if (leftColumn) {
      SetLeftColumn(leftColumn);
    }
    BuildFrame(kContentWidth);
  }

  // "-" marks an entry that begins a group, "(off)" a disabled one.
  std::vector<std::string> LastMenu() const {
    std::vector<std::string> names;
    if (!mMenus.empty()) {
      for (const TPtr<TMenuEntry>& entry : mMenus.back()) {
        names.push_back((entry->mBeginsGroup ? "-" : "") + DeviceViewUtf8(entry->mName) +
                        (entry->IsEnabled() ? "" : "(off)"));
      }
    }
    return names;
  }
  void RunLastMenuEntry(const char* name) const {
    ASSERT_FALSE(mMenus.empty());
    for (const TPtr<TMenuEntry>& entry : mMenus.back()) {
      if (DeviceViewUtf8(entry->mName) == name) {
        entry->Invoke();
        return;
      }
    }
    FAIL() << "no entry " << name;
  }

  void OpenPresetMenu(TView*, const TPointT<int>&, const TContextMenuEntries& entries) override {
    mPresetMenus.push_back(entries);
  }

  TPtr<TSlider<float>> mSlider;
  std::vector<TContextMenuEntries> mMenus;
  std::vector<TContextMenuEntries> mPresetMenus;

protected:
  void OpenContextMenu(const TPointT<int>&, const TContextMenuEntries& entries) override {
    mMenus.push_back(entries);
  }
};

// The device clipboard, with content or without.
class TTestDeviceClipboard : public TApplicationClipboard, public TApplicationClipboardHook {
public:
  TTestDeviceClipboard() { TApplicationClipboardHook::Register(this); }
  ~TTestDeviceClipboard() override { TApplicationClipboardHook::Unregister(this); }
  bool HasContent() const override { return !mBytes.empty(); }
  std::vector<uint8_t> GetContent() const override { return mBytes; }
  void SetContent(const std::vector<uint8_t>& bytes) override { mBytes = bytes; }
  void RegisterClipboardType(const TString&) override {}
  TApplicationClipboard* FindClipboardOfType(const TString&) override { return this; }
  int SelectedSlot() const override { return 0; }
  std::vector<uint8_t> mBytes;
};

class DeviceViewTest : public ValueWidgetTest {
protected:
  static constexpr TPointT<int> kViewOrigin{10, 20};

  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    for (const char* name : {"ExitSmall", "MinimizeSmall", "MaximizeSmall", "SwitchOn", "SwitchOff", "PresetA",
                             "PresetB", "InactivePresetA", "InactivePresetB"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    RegisterDeviceDocumentTypes();
    RegisterDocumentClass<TRodudiDevice>(TString(u"TRodudiDevice"));
    RegisterDocumentClass<TPanelTestDevice>(TString(u"TPanelTestDevice"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    // Track chains take only the effects the factory knows.
    TDeviceDescription kind;
    kind.mDevicePath = TString(u"Audio/Effects/Native");
    kind.mDeviceName = TString(u"PanelTestDevice");
    kind.mTypeName = TString(u"TPanelTestDevice");
    TFilterDeviceFactory::Instance()->RegisterDevices({kind}, kind.mDevicePath);
    RegisterMidiMappingFrameStatics();
    mFrame->SetSize(400, 300);
    mSong = new TKorvaneSong(4);
    mSong->InsertTrack(0);
    for (const char* label : {"A", "B", "C", "D"}) {
      AppendPanel(Chain(), label);
    }
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    if (mView) {
      mFrame->RemoveChild(mView.Get());
    }
    mView = nullptr;
    mSong = nullptr;
    ReleaseMidiMappingFrameStatics();
    TFilterDeviceFactory::DestroyInstance();
    TPresetFileCache::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }

  TTrackFilterDeviceChain& Chain() const { return mSong->Tracks().At(0)->FilterDevices(); }
  TFilterDevice& Device(int index) const { return *Chain().GetDevice(index); }

  static TPanelTestDevice* AppendPanel(TFilterDeviceContainer& chain, const char* label) {
    const TPtr<TPanelTestDevice> device(new TPanelTestDevice());
    device->mCustomDeviceName = TString(label);
    chain.InsertDevice(device.Get(), chain.DeviceCount(), true);
    return device.Get();
  }

  // The view of the device, shown at kViewOrigin.
  TPanelTestView& Show(TFilterDevice& device, TView* parent = nullptr) {
    if (mView) {
      mView->Parent()->RemoveChild(mView.Get());
    }
    mView = new TPanelTestView(&device);
    mView->SetPosition(kViewOrigin.mX, kViewOrigin.mY);
    TView* into = parent ? parent : mFrame.Get();
    into->InsertChild(mView.Get(), into->ChildCount());
    return *mView;
  }

  // Chain edits of the same name within two seconds are one undo step: each user action
  // happens well after the previous one.
  static void LetTimePass() { TFakeStopwatchClock::sMilliseconds += 10000; }

  void ClickCentreOf(const TView& view, bool right = false) {
    const TPointT<int> at = CentreOf(view);
    ClickAt(at.mX, at.mY, right);
  }
  void ClickAt(int x, int y, bool right = false) {
    LetTimePass();
    if (right) {
      RightPress(x, y);
      Release(x, y, kMouseRightUp);
    } else {
      Press(x, y);
      Release(x, y);
    }
  }

  // "A".."D" for the panels, "Mixer" for the mixer, with "_" after a minimised one.
  std::vector<std::string> ChainState() const {
    std::vector<std::string> state;
    for (int i = 0; i < Chain().DeviceCount(); ++i) {
      const TFilterDevice& device = Device(i);
      const std::string name =
          Chain().IsMixerDevice(&device) ? std::string("Mixer") : DeviceViewUtf8(device.mCustomDeviceName.Value());
      state.push_back(name + (device.mIsMaximized.Value() ? "" : "_"));
    }
    return state;
  }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TKorvaneSong> mSong;
  TPtr<TPanelTestView> mView;
};
