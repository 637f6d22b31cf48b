#pragma once

// TSideChainIndicatorView: the small icon that the views of devices with a side-chain input
// place in their frame. It is lit (the skin's highlight colours) while the device's side-chain
// input is fed, and its tool tip explains the feature. The connection is asked through the
// device's audio-side query on the GUI's linked-value updates, so the icon follows the audio
// side without an event; a device without a query counts as not connected.
//
//   TPtr<TSideChainIndicatorView> indicator = new TSideChainIndicatorView(device);
//   header->InsertChild(indicator.Get(), header->ChildCount());
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/core/View.h"

class TEffectDevice;
class TObservable;
class TRecolorableBitmapView;
template <class T>
class TConstLinkedViewValue;

class TSideChainIndicatorView : public TView {
public:
  static constexpr int kIconMargin = 4;
  static constexpr int kIconSize = 12;

  explicit TSideChainIndicatorView(TEffectDevice* device);
  ~TSideChainIndicatorView() override;

  void OnSkinChanged() override;

  bool IsConnected() const;
  TRecolorableBitmapView* Icon() const { return mIcon.Get(); }
  // The texts of the tool tip for both states.
  static TString ConnectedTooltip();
  static TString NotConnectedTooltip();

private:
  bool AskConnected() const;
  void UpdateLook();

  TPtr<TEffectDevice> mDevice;
  TPtr<TView> mWrapper;
  TPtr<TRecolorableBitmapView> mIcon;
  // Owned by the view (linked values die with their view).
  TConstLinkedViewValue<bool>* mConnected = nullptr;
};
