#pragma once

// TFilterDeviceChainView: the editor of one device chain: a horizontally scrolling row
// (TFilterDeviceChainContentView) of one device view per device, in chain order. It keeps no
// chain state of its own; the row follows the chain document's list events, and every change
// goes through the chain's undoable operations.
//
//   TPtr<TFilterDeviceChainView> chainView = new TFilterDeviceChainView(&track->FilterDevices());
//   chainView->SetSize(800, 146);
//
// The wheel scrolls the row by 64 pixels, except over a multi-line text field of a device that
// has the focus or its own scroll bar. Variants (inner chains of splitting devices, the sample
// chains) override the slots. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/FocusRootView.h"

class TFilterDevice;
class TFilterDeviceChainContentView;
class TFilterDeviceContainer;
class TMultilineTextField;
class TScrollerView;

class TFilterDeviceChainView : public TFocusRootView {
public:
  static constexpr int kWheelStep = 64;

  explicit TFilterDeviceChainView(TFilterDeviceContainer* chain);
  ~TFilterDeviceChainView() override;

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnResized() override;

  // ---- slots, in order
  virtual bool IsDeviceVisible(TFilterDevice* device, int index) { return true; }
  // Called by the content after every layout.
  virtual void OnContentResized();

  // The mixer's view (and the view after the devices) go for good.
  void HideMixerDevice();

  TScrollerView* Scroller() const { return mScroller.Get(); }
  TFilterDeviceChainContentView* Content() const { return mContent.Get(); }
  TFilterDeviceContainer* Chain() const { return mChain.Get(); }

private:
  bool OnWheel(int x, int y, int modifiers, bool up);
  // The multi-line text field of a device view under the point (window coordinates), or null.
  TMultilineTextField* FindMultilineTextFieldAt(int x, int y) const;

  TPtr<TScrollerView> mScroller;
  TPtr<TFilterDeviceChainContentView> mContent;
  TPtr<TFilterDeviceContainer> mChain;
};
