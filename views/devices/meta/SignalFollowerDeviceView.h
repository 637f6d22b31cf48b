#pragma once

// TSignalFollowerDeviceView ("*Signal Follower"): the destination with Dest. Min, Dest. Max and
// Dest. Off on the left; in the side panel the envelope (Attack, Release, Sensitivity, the input
// scaling), the filters (LowPass with the listen switch, HighPass), the input channels ("L",
// "R", "L+R"), the lookahead in milliseconds and the link meters. The lookahead only works with
// plug-in delay compensation: its box follows that preference in every open view. Chains and
// devices processed before the follower are offered as " (N/A)" and cannot be chosen. GUI
// thread only.

#include "base/core/Ptr.h"
#include "views/devices/meta/MetaDeviceView.h"

class TFilterDeviceSlider;
class TObservable;
class TSignalFollowerDevice;
template <class T>
class TSwitchButton;
template <class T>
class TSwitchButtonField;
template <class T>
class TValueBox;

class TSignalFollowerDeviceView : public TMetaDeviceView {
public:
  explicit TSignalFollowerDeviceView(TSignalFollowerDevice* device);

  TFilterDeviceSlider* DestMinSlider() const { return mDestMinSlider.Get(); }
  TFilterDeviceSlider* DestMaxSlider() const { return mDestMaxSlider.Get(); }
  TFilterDeviceSlider* DestOffSlider() const { return mDestOffSlider.Get(); }
  TValueBox<float>* LookaheadBox() const { return mLookaheadBox.Get(); }
  TSwitchButtonField<int>* InputModeField() const { return mInputModeField.Get(); }
  TSwitchButton<bool>* ListenSwitch() const { return mListenSwitch.Get(); }

private:
  void OnDestinationChanged();
  void FollowDelayCompensation();

  TPtr<TFilterDeviceSlider> mDestMinSlider;
  TPtr<TFilterDeviceSlider> mDestMaxSlider;
  TPtr<TFilterDeviceSlider> mDestOffSlider;
  TPtr<TValueBox<float>> mLookaheadBox;
  TPtr<TSwitchButtonField<int>> mInputModeField;
  TPtr<TSwitchButton<bool>> mListenSwitch;
};
