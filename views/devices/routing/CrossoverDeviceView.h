#pragma once

// TCrossoverDeviceView: the view of "#Multiband Send": one row per band (amount, Mute/Keep,
// receiver chooser, its automation indicator and warning icon), the two crossover sliders, the
// crossover graph (CrossoverResponseView.h) right of them, the post-mixer option and the
// crossover type. Two arrows below the controls hide and show the graph ("mGraphVisible",
// saved with the device); the frame is the controls' width + 12, plus the graph's while shown.
//
// Receivers follow the send view's rules (SendDeviceView.h) per band, with unnamed send tracks
// named "S 01"; the three choosers share one list. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

#include <array>

class TButton;
class TColumnRack;
class TCrossoverDevice;
class TCrossoverResponseView;
class TFilterDeviceSlider;
class TPopUpMenu;
class TRecolorableBitmapView;
class TRowRack;
template <class T>
class TSwitchButton;

class TCrossoverDeviceView : public TFilterDeviceView {
public:
  static constexpr int kBands = 3;
  static constexpr int kRowHeight = 18;
  static constexpr int kMuteSwitchWidth = 40;
  static constexpr int kReceiverWidth = 142;
  static constexpr int kIndicatorSize = 14;
  static constexpr int kGraphWidth = 180;
  static constexpr int kGraphHeight = 90;
  static constexpr int kArrowWidth = 14;
  static constexpr int kArrowHeight = 18;
  static constexpr int kArrowY = 98;
  static constexpr int kFrameExtra = 12;
  static constexpr int kOptionX = 304;
  static constexpr int kPostVolumeY = 80;
  static constexpr int kTypeY = 98;

  explicit TCrossoverDeviceView(TCrossoverDevice* device);
  ~TCrossoverDeviceView() override;

  void OnSkinChanged() override;

  TCrossoverDevice* CrossoverDevice() const { return mCrossover.Get(); }
  TColumnRack* ContentRack() const { return mContentRack.Get(); }
  TRowRack* ControlsRack() const { return mControlsRack.Get(); }
  TCrossoverResponseView* Graph() const { return mGraph.Get(); }
  TButton* ShowGraphButton() const { return mShowGraphButton; }
  TButton* HideGraphButton() const { return mHideGraphButton; }
  TPopUpMenu* ReceiverPopUp(int band) const { return mReceiverPopUps[size_t(band)].Get(); }
  TRecolorableBitmapView* WarningIcon(int band) const { return mWarningIcons[size_t(band)].Get(); }
  TSwitchButton<bool>* MuteSwitch(int band) const { return mMuteSwitches[size_t(band)].Get(); }
  TPopUpMenu* TypePopUp() const { return mTypePopUp.Get(); }
  TSwitchButton<bool>* PostVolumeSwitch() const { return mPostVolumeSwitch.Get(); }

  void SetReceiverIndex(int band, int index);
  void ShowReceiverWarning(int band);
  void UpdateReceiverLists();
  void UpdateWarningIcons();
  void UpdateGraphVisibility();
  void ShowGraph();
  void HideGraph();

private:
  template <int kBand>
  int BandReceiverIndex() const;
  template <int kBand>
  void SetBandReceiverIndex(int index) {
    SetReceiverIndex(kBand, index);
  }

  TPtr<TCrossoverDevice> mCrossover;
  TButton* mShowGraphButton = nullptr;
  TButton* mHideGraphButton = nullptr;
  TPtr<TColumnRack> mContentRack;
  TPtr<TRowRack> mControlsRack;
  TPtr<TCrossoverResponseView> mGraph;
  std::array<TPtr<TPopUpMenu>, kBands> mReceiverPopUps;
  std::array<TPtr<TRecolorableBitmapView>, kBands> mWarningIcons;
  std::array<TPtr<TSwitchButton<bool>>, kBands> mMuteSwitches;
  TPtr<TPopUpMenu> mTypePopUp;
  TPtr<TSwitchButton<bool>> mPostVolumeSwitch;
};
