#pragma once

// TLineInDeviceView: the view of the "#Line Input": the channel menu with the input pairs that
// the current audio driver offers (or, when it offers none, why: "Recording device is
// disabled", "Select a recording device in the prefs", "No recording input channels
// available"), the "L" / "R" / "L+R" field with the input meter, the latency mode (hidden
// inside a plug-in host, which has no latency handling of its own) and the "Panning" and
// "Volume" sliders. The view follows the device-state bang of the audio device manager behind the
// door it is handed (until then it shows no driver); the device corrects its own input choice
// before the view refills the list, since it observes the driver first.
//
// TRewireInDeviceView: the view of the "#ReWire Input", which is no longer supported: it only
// says so.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "model/hooks/Door.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TAudioIOArchitecture;
class TAudioMeterView;
class TCurrentAudioDevice;
class TLineInDevice;
class TPopUpMenu;
class TRewireInDevice;
class TString;
class TViewPair;
template <class T>
class TSwitchButtonField;

class TLineInDeviceView : public TFilterDeviceView {
public:
  static constexpr int kLabelWidth = 60;
  static constexpr int kMenuWidth = 242;
  static constexpr int kModeFieldWidth = 80;
  static constexpr int kMeterWidth = 160;

  explicit TLineInDeviceView(TLineInDevice* device);
  ~TLineInDeviceView() override;

  // The placeholder and the entries of the current driver's state.
  void UpdateChannelList();
  // Shown unless the driver is the plug-in host's.
  void UpdateLatencyRow();
  // Follows the audio device behind the door and shows its driver's state.
  void HandDoors(const TEditorDoors& doors) override;

  TPopUpMenu* ChannelMenu() const { return mChannelMenu.Get(); }
  TSwitchButtonField<int>* ModeField() const { return mModeField.Get(); }
  TAudioMeterView* Meter() const { return mMeter.Get(); }
  TViewPair* LatencyRow() const { return mLatencyRow.Get(); }
  TPopUpMenu* LatencyMenu() const { return mLatencyMenu.Get(); }

private:
  TLineInDevice* LineIn() const;
  // The current driver of the audio device behind the door; null without one.
  const TAudioIOArchitecture* Driver() const;
  void OnAudioDeviceChanged();
  void UpdateMeterState();
  void UpdateMeterChannels();

  TPtr<TPopUpMenu> mChannelMenu;
  TPtr<TSwitchButtonField<int>> mModeField;
  TPtr<TAudioMeterView> mMeter;
  TPtr<TViewPair> mLatencyRow;
  TPtr<TPopUpMenu> mLatencyMenu;
  TDoor<TCurrentAudioDevice> mAudioDevice;
};

class TRewireInDeviceView : public TFilterDeviceView {
public:
  static constexpr int kMessageWidth = 302;

  explicit TRewireInDeviceView(TRewireInDevice* device);
};
