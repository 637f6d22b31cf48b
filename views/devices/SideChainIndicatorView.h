#pragma once

// TSideChainIndicatorView: the small side-chain icon that the views of devices with a
// side-chain input place on their header row. It lights up (the skin's selected-button colours)
// while the device's side-chain input is fed and otherwise explains in its tooltip how to feed
// it. Whether the input is fed is asked through the device's side-chain query on every update
// pass of the view; a device without an installed query counts as not fed.
//
//   TPtr<TSideChainIndicatorView> indicator = new TSideChainIndicatorView(device);
//
// The icon ("Icons/SideChain.bmp") stands with a margin of 4 on every side; without the skin
// picture the view keeps the margins only. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/View.h"

class TEffectDevice;
class TObservable;
class TRecolorableBitmapView;
template <class T>
class TConstLinkedViewValue;

class TSideChainIndicatorView : public TView {
public:
  static constexpr int kIconMargin = 4;

  explicit TSideChainIndicatorView(TEffectDevice* device);
  ~TSideChainIndicatorView() override;

  void OnSkinChanged() override;

  bool IsConnected() const;
  TRecolorableBitmapView* Icon() const { return mIcon.Get(); }
  TEffectDevice* Device() const { return mDevice.Get(); }

private:
  bool AskConnected() const;
  void OnConnectedChanged(TObservable* sender, int code);
  void UpdateLook();

  TPtr<TEffectDevice> mDevice;
  TPtr<TRecolorableBitmapView> mIcon;
  // Owned by the view (linked values die with their view).
  TConstLinkedViewValue<bool>* mConnected = nullptr;
};
