#pragma once

// TSplitterDeviceView: the Splitter's editor: the macro area of the Rodudi's editor
// (SubChainDeviceView.h), a settings column (split type, chain selector with prehear, the two
// chain gains and the split frequency) and one inner chain view per sub-chain, of which edit
// mode shows the selected one. Edit mode off leaves only the knobs inside the frame: the
// settings column lies beyond its width and is hidden, so that nothing draws or clicks it there.
//
// The chain selector takes dragged devices: held over a chain's button for half a second it
// selects that chain, and a drop appends the device at the selected chain's end.
// GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/routing/SubChainDeviceView.h"

#include <vector>

class TButton;
class TColumnRack;
class TDragContent;
class TFilterDeviceParameter;
class TFilterDeviceSlider;
class TPopUpMenu;
class TSplitterDevice;
class TSplitterDeviceView;
template <class T>
class TSwitchButtonField;

class TSplitterDeviceChainView : public TSubChainDeviceChainView {
public:
  TSplitterDeviceChainView(TSplitterDeviceView* owner, TFilterDeviceContainer* chain);
};

class TSplitterDeviceView : public TSubChainDeviceView {
public:
  static constexpr int kSettingsWidth = 248;
  static constexpr int kEditOffPadding = 4;
  static constexpr int kSliderWidth = 120;

  explicit TSplitterDeviceView(TSplitterDevice* device);
  ~TSplitterDeviceView() override;

  void UpdateLayout() override;

  // The dialog's reveal action: shows the sub-chain that holds the parameter's device, then
  // scrolls to the device; nothing for a parameter outside both sub-chains.
  void RevealMappedDevice(TFilterDeviceParameter* parameter);
  void RevealMappedParameter(TFilterDeviceParameter* parameter) override { RevealMappedDevice(parameter); }
  // The chain selector's drop: a device from the device list or from a chain goes to the end
  // of the shown sub-chain; other items are ignored.
  void OnChainSelectorDrop(int x, int y, TDragContent* content, int operation);

  TSplitterDevice* Splitter() const;
  // 248 x 90 around the settings rack, which sizes itself to its rows.
  TView* SettingsColumn() const { return mSettingsColumn.Get(); }
  TPopUpMenu* TypeMenu() const { return mTypeMenu.Get(); }
  TSwitchButtonField<int>* ChainSelector() const { return mChainSelector.Get(); }
  TButton* PrehearSwitch() const { return mPrehearSwitch.Get(); }
  TFilterDeviceSlider* Gain1Slider() const { return mGain1Slider.Get(); }
  TFilterDeviceSlider* Gain2Slider() const { return mGain2Slider.Get(); }
  TFilterDeviceSlider* FrequencySlider() const { return mFrequencySlider.Get(); }
  int ChainViewCount() const { return static_cast<int>(mChainViews.size()); }
  TSplitterDeviceChainView* ChainViewAt(int index) const { return mChainViews[static_cast<std::size_t>(index)].Get(); }

protected:
  void OnEditModeChanged() override;

private:
  int VisibleChainIndex() const;
  void ShowSelectedChain();
  void FollowType();
  void OnVisibleChainChanged();
  void FollowMonitor();
  void OnPrehearClicked();

  TPtr<TView> mSettingsColumn;
  TPtr<TColumnRack> mSettingsRack;
  TPtr<TPopUpMenu> mTypeMenu;
  TPtr<TButton> mPrehearSwitch;
  TPtr<TSwitchButtonField<int>> mChainSelector;
  TPtr<TFilterDeviceSlider> mGain1Slider;
  TPtr<TFilterDeviceSlider> mGain2Slider;
  TPtr<TFilterDeviceSlider> mFrequencySlider;
  std::vector<TPtr<TSplitterDeviceChainView>> mChainViews;
};
