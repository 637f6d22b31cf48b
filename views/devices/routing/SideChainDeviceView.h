#pragma once

// TSideChainDeviceView: the view of "#Sidechain": whether the source is muted or kept, the send
// amount and panning, the receiving track (or sample FX chain) and the receiving device, and
// the device's status text beside a warning icon.
//
// The receivers list every track (or FX chain) of the owner; the ones at or before the
// device's own are labelled " (N/A)" but stay choosable, so that the device's status text can
// say why they do not work. Choosing a receiver writes "Dest. Effect" = -1 before
// "Dest. Track", so no device index of the old receiver survives; both writes are one undo
// step of the user's gesture. The view follows the owner's track or chain changes, both
// parameters and the name of the observed target device; while the device is outside any
// chain (being moved) it ignores them. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TColumnRack;
class TFilterDeviceSlider;
class TPopUpMenu;
class TRecolorableBitmapView;
class TSideChainDevice;
class TTextView;
template <class T>
class TSwitchButton;

class TSideChainDeviceView : public TFilterDeviceView {
public:
  static constexpr int kLabelWidth = 60;
  static constexpr int kRowHeight = 18;
  static constexpr int kModeSwitchWidth = 241;
  static constexpr int kReceiverWidth = 72;
  static constexpr int kDeviceChooserWidth = 92;
  static constexpr int kIndicatorSize = 14;

  explicit TSideChainDeviceView(TSideChainDevice* device);
  ~TSideChainDeviceView() override;

  TSideChainDevice* SideChainDevice() const;
  TSwitchButton<bool>* ModeSwitch() const { return mModeSwitch.Get(); }
  TFilterDeviceSlider* AmountSlider() const { return mAmountSlider.Get(); }
  TFilterDeviceSlider* PanningSlider() const { return mPanningSlider.Get(); }
  TPopUpMenu* ReceiverPopUp() const { return mReceiverPopUp.Get(); }
  TPopUpMenu* DevicePopUp() const { return mDevicePopUp.Get(); }
  TRecolorableBitmapView* WarningIcon() const { return mWarningIcon.Get(); }
  TTextView* StatusTextView() const { return mStatusText.Get(); }
  // The device whose name-changed event the view watches (the device's current target).
  TFilterDevice* ObservedTargetDevice() const { return mObservedTarget.Get(); }

  void RebuildReceiverItems();
  void RebuildDeviceItems();

private:
  enum class TOwnerKind { kNone, kTracks, kSampleChains };

  TOwnerKind OwnerKind() const;
  bool IsInChain() const;
  int ReceiverEntry() const;
  void ChooseReceiverEntry(int entry);
  int DeviceEntry() const;
  void ChooseDeviceEntry(int entry);
  void ReselectObservedTarget();
  void UpdateWarningIcon();
  void AttachOwnerNotifiers();

  void OnStatusTextChanged(TObservable* sender, int code);
  void OnOwnerChanged(TObservable* sender, int code);
  void OnOwnerNamesChanged(TObservable* sender, int code);
  void OnDestTrackChanged(TObservable* sender, int code);
  void OnDestEffectChanged(TObservable* sender, int code);
  void OnTargetNameChanged(TObservable* sender, int code);

  TPtr<TSideChainDevice> mSideChain;
  TPtr<TColumnRack> mColumn;
  TPtr<TSwitchButton<bool>> mModeSwitch;
  TPtr<TFilterDeviceSlider> mAmountSlider;
  TPtr<TFilterDeviceSlider> mPanningSlider;
  TPtr<TPopUpMenu> mReceiverPopUp;
  TPtr<TPopUpMenu> mDevicePopUp;
  TPtr<TRecolorableBitmapView> mWarningIcon;
  TPtr<TTextView> mStatusText;
  TPtr<TFilterDevice> mObservedTarget;
  // The observables of the owner the view watches, so that it can let go of them.
  std::vector<TObservable*> mOwnerObservables;
};

// Registers the view with the device view factory for "#Sidechain".
void BindSideChainDeviceView();
