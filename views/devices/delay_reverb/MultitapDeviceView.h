#pragma once

// TMultitapDeviceView: the view of "Multitap". A column of four tap buttons picks the tap whose
// sliders (delays or, with "Line Sync", offsets; feedbacks; amount) and side panel (sync, input
// routing, filter, pans, ping pong) are shown; the others stay built but hidden, so a tap change
// rebuilds nothing. The side panel folds away with the arrow beside the panic button (410 wide
// folded, 710 unfolded). The tap shown and the fold are document values of the device, shared
// by its views and undone like its parameters. Four meters show the taps' output levels.
//
// "Set" turns a tap's sync time into its delay at the engine's current tempo, clamped to
// 1 .. 5000 ms; the panic button's left and right clicks both trigger the device's panic.
// GUI thread only.

#include "gui/widgets/racks/Racks.h"
#include "model/hooks/Door.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceView.h"

#include <array>

class TAudioMeterView;
class TButton;
class TEngineTiming;
class TFilterDeviceParameter;
class TMultitapDevice;
template <class T>
class TSwitchButtonField;

// A mini slider whose tool tip names it by the caption above it: "caption - value".
class TMultitapMiniSlider : public TFilterDeviceMiniSlider {
public:
  explicit TMultitapMiniSlider(TFilterDeviceParameter* parameter);

  TString TooltipText() const override;
  const TString& Caption() const { return mCaption; }
  void SetCaption(const TString& caption) { mCaption = caption; }

private:
  TString mCaption;
};

// A caption over a mini slider with the parameter's automation indicator.
class TMultitapMiniSliderRack : public TColumnRack {
public:
  explicit TMultitapMiniSliderRack(TFilterDeviceParameter* parameter);

  void SetCaption(const TString& text);
  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }
  TFilterDeviceSliderAutoLabel* CaptionLabel() const { return mCaptionLabel.Get(); }
  TMultitapMiniSlider* Slider() const { return mSlider.Get(); }

private:
  TPtr<TFilterDeviceParameter> mParameter;
  TPtr<TFilterDeviceSliderAutoLabel> mCaptionLabel;
  TPtr<TMultitapMiniSlider> mSlider;
};

class TMultitapDeviceView : public TFilterDeviceView {
public:
  static constexpr int kTapCount = 4;
  static constexpr int kBuildWidth = 718;
  static constexpr int kFoldedWidth = 410;
  static constexpr int kUnfoldedWidth = 710;
  static constexpr int kHeaderWidth = 222;
  static constexpr double kMaximumDelayMs = 5000.0;

  explicit TMultitapDeviceView(TMultitapDevice* device);
  ~TMultitapDeviceView() override;

  void ApplyPanelVisibility();
  void ApplyLineSyncMode(int tap, bool free);
  void SetLeftDelayFromSyncTime(int tap);
  void SetRightDelayFromSyncTime(int tap);
  // Keeps the timing door.
  void HandDoors(const TEditorDoors& doors) override;
  void OnPanicClicked();
  void OnPanicRightClicked();
  void HidePanel();
  void ShowPanel();
  // The level source of tap `tap`'s meter: its level on both sides, no holds, no clip.
  void TapLevel(int tap, float& levelL, float& levelR, float& holdL, float& holdR, bool& clip) const;

  // ---- the controls, tap 0 .. 3
  TColumnRack* PanelColumn() const { return mPanelColumn.Get(); }
  TRowRack* MeterRow() const { return mMeterRow.Get(); }
  TAudioMeterView* Meter(int tap) const;
  TColumnRack* TapSliderColumn(int tap) const { return mTapSliderColumns[size_t(tap)].Get(); }
  TColumnRack* TapPanel(int tap) const { return mTapPanels[size_t(tap)].Get(); }
  TButton* LeftSetButton(int tap) const { return mLeftSetButtons[size_t(tap)].Get(); }
  TButton* RightSetButton(int tap) const { return mRightSetButtons[size_t(tap)].Get(); }
  TView* LeftSyncIndicatorRack(int tap) const { return mLeftSyncIndicatorRacks[size_t(tap)].Get(); }
  TView* RightSyncIndicatorRack(int tap) const { return mRightSyncIndicatorRacks[size_t(tap)].Get(); }
  TFilterDeviceSlider* LeftDelaySlider(int tap) const { return mLeftDelaySliders[size_t(tap)].Get(); }
  TFilterDeviceSlider* RightDelaySlider(int tap) const { return mRightDelaySliders[size_t(tap)].Get(); }
  TFilterDeviceSlider* LeftOffsetSlider(int tap) const { return mLeftOffsetSliders[size_t(tap)].Get(); }
  TFilterDeviceSlider* RightOffsetSlider(int tap) const { return mRightOffsetSliders[size_t(tap)].Get(); }
  TMultitapMiniSliderRack* FilterQRack(int tap) const { return mFilterQRacks[size_t(tap)].Get(); }
  TButton* PanicButton() const { return mPanicButton.Get(); }
  TButton* PanelHideButton() const { return mPanelHideButton.Get(); }
  TButton* PanelShowButton() const { return mPanelShowButton.Get(); }
  TSwitchButtonField<int>* TapSelector() const { return mTapSelector.Get(); }

private:
  TMultitapDevice* Multitap() const;
  void BuildTap(int tap);
  TPtr<TColumnRack> BuildTapPanel(int tap);
  void BuildHeaderControls();
  void OnLineSyncChanged(TObservable* sender, int code);
  void FollowFilterConverters();
  void ApplyVisibleTap();

  TPtr<TColumnRack> mPanelColumn;
  TPtr<TRowRack> mMeterRow;
  std::array<TPtr<TColumnRack>, kTapCount> mTapSliderColumns;
  std::array<TPtr<TColumnRack>, kTapCount> mTapPanels;
  std::array<TPtr<TButton>, kTapCount> mLeftSetButtons;
  std::array<TPtr<TButton>, kTapCount> mRightSetButtons;
  std::array<TPtr<TView>, kTapCount> mLeftSyncIndicatorRacks;
  std::array<TPtr<TView>, kTapCount> mRightSyncIndicatorRacks;
  std::array<TPtr<TFilterDeviceSlider>, kTapCount> mLeftDelaySliders;
  std::array<TPtr<TFilterDeviceSlider>, kTapCount> mRightDelaySliders;
  std::array<TPtr<TMultitapMiniSliderRack>, kTapCount> mFilterQRacks;
  std::array<TPtr<TFilterDeviceSlider>, kTapCount> mLeftOffsetSliders;
  std::array<TPtr<TFilterDeviceSlider>, kTapCount> mRightOffsetSliders;
  TPtr<TButton> mPanicButton;
  TPtr<TButton> mPanelHideButton;
  TPtr<TButton> mPanelShowButton;
  TPtr<TSwitchButtonField<int>> mTapSelector;
  std::array<TPtr<TAudioMeterView>, kTapCount> mMeters;
  TDoor<TEngineTiming> mTiming;
};
