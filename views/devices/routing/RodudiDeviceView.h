#pragma once

// TRodudiDeviceView: the Rodudi's editor: its macro knobs and, in edit mode, the macro-count
// buttons, the map switches and the inner device chain to the right of the knobs. The view's
// width follows the inner chain: edit mode off gives the macro area + 4, on the macro area +
// the inner chain. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/routing/SubChainDeviceView.h"

class TFilterDeviceParameter;
class TRodudiDevice;
class TRodudiDeviceView;

class TRodudiDeviceChainView : public TSubChainDeviceChainView {
public:
  TRodudiDeviceChainView(TRodudiDeviceView* owner, TFilterDeviceContainer* chain);
};

class TRodudiDeviceView : public TSubChainDeviceView {
public:
  static constexpr int kEditOffPadding = 4;

  explicit TRodudiDeviceView(TRodudiDevice* device);
  ~TRodudiDeviceView() override;

  void UpdateLayout() override;
  void RevealMappedParameter(TFilterDeviceParameter* parameter) override;

  TRodudiDeviceChainView* InnerChainView() const { return mInnerChainView.Get(); }

protected:
  void OnEditModeChanged() override;

private:
  TPtr<TRodudiDeviceChainView> mInnerChainView;
};

// Scrolls the outer device chain so that the device owning the parameter inside the chain
// view becomes visible (maximising it first); nothing when the chain view does not show it.
void RevealSubChainDevice(TFilterDeviceChainView& chainView, TFilterDeviceParameter* parameter);
