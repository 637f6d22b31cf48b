#pragma once

// TXYPadDeviceView: the panel of "*XY Pad". Left, a setup area that the arrows collapse and
// expand (saved with the device): a switch between the X and the Y output's destination setup
// ("X-Axis Setup", "Y-Axis Setup"), that output's destination choosers, "Dest. Min",
// "Dest. Max" and "Scaling", and on its last line "Auto Reset" with the two snap-back values.
// Right, the pad of "X-Axis" and "Y-Axis" with one input level bar per output: 110 pixels high
// expanded, 90 collapsed.
//
// With "Auto Reset" on the pad acts like a joystick: it snaps back to the snap-back values on
// every release, and at once when Auto Reset is switched on, when a snap-back value changes and
// when the view is built for a device that has it on. A change of an output's destination
// rewrites its Min and Max texts in the destination's units. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/meta/MetaDeviceView.h"

class TAudioMeterView;
class TButton;
class TColumnRack;
class TFilterDeviceXYPadView;
class TObservable;
class TRowRack;
class TXYPadDevice;
template <class T>
class TSwitchButton;
template <class T>
class TSwitchButtonViewPair;
template <class T>
class TValueBox;

class TXYPadDeviceView : public TMetaDeviceView {
public:
  static constexpr int kExpandedPadSize = 110;
  static constexpr int kCollapsedPadSize = 90;

  explicit TXYPadDeviceView(TXYPadDevice* device);
  ~TXYPadDeviceView() override;

  // Shows the X output's setup while XAxisSetupShown is true, else the Y output's.
  void UpdateAxisSetup();
  // Shows or hides the setup area and sizes and places the pad.
  void UpdateLayout();
  void OnShowSetupClick();
  void OnHideSetupClick();

  TXYPadDevice* PadDevice() const;
  TFilterDeviceXYPadView* Pad() const { return mPad.Get(); }
  TColumnRack* SetupColumn() const { return mSetupColumn.Get(); }
  TView* XSetupView() const { return mXSetupView.Get(); }
  TView* YSetupView() const { return mYSetupView.Get(); }
  TSwitchButton<bool>* AxisSwitch() const { return mAxisSwitch.Get(); }
  TRowRack* PadRow() const { return mPadRow.Get(); }
  TButton* ShowButton() const { return mShowButton.Get(); }
  TButton* HideButton() const { return mHideButton.Get(); }
  TSwitchButtonViewPair<bool>* AutoResetPair() const { return mAutoResetPair.Get(); }
  TValueBox<float>* SnapXBox() const { return mSnapXBox.Get(); }
  TValueBox<float>* SnapYBox() const { return mSnapYBox.Get(); }
  TAudioMeterView* XLevelBar() const { return mXLevelBar.Get(); }
  TAudioMeterView* YLevelBar() const { return mYLevelBar.Get(); }

private:
  void OnXLinkChanged();
  void OnYLinkChanged();
  void FollowAutoReset();
  void OnSnapBackValueChanged(TObservable* sender, int code);
  void RefreshDestinationTexts(int link);
  // The pad and both parameters to the snap-back point.
  void MovePadToSnapBack();

  TPtr<TFilterDeviceXYPadView> mPad;
  TPtr<TView> mXSetupView;
  TPtr<TView> mYSetupView;
  TPtr<TSwitchButton<bool>> mAxisSwitch;
  TPtr<TButton> mShowButton;
  TPtr<TButton> mHideButton;
  TPtr<TColumnRack> mSetupColumn;
  TPtr<TRowRack> mPadRow;
  TPtr<TSwitchButtonViewPair<bool>> mAutoResetPair;
  TPtr<TValueBox<float>> mSnapXBox;
  TPtr<TValueBox<float>> mSnapYBox;
  TPtr<TAudioMeterView> mXLevelBar;
  TPtr<TAudioMeterView> mYLevelBar;
};
