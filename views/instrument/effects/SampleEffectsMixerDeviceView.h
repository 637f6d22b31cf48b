#pragma once

// TSampleEffectsMixerDeviceView: one 80 × 20 slot in the device strip of a sample effects mixer
// row, showing one effect device of a sample FX chain by name. The name is dimmed while its
// chain is not the selected one and struck through while the device is bypassed; the slot is
// outlined while its device is the selected one of the selected chain, and marked while another
// selected device modulates it or is modulated by it.
//
//   click          selects the device and its chain, then tells the mixer
//   Alt+click      bypasses or activates the device (one undo step)
//   double click   opens or closes a hosted plug-in's own editor (native devices have none)
//   drag           carries the device ("ExistingFilterDevice") to other rows and chain views
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/core/View.h"
#include "views/instrument/effects/SampleEffectsMixerRowOwner.h"

class TFilterDevice;
class TInstrumentSampleGenerator;
class TObservable;
class TSampleEffectsMixerRowOwner;
class TSampleFilterDeviceChain;

class TSampleEffectsMixerDeviceView : public TView {
public:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 20;
  // No name in slots this narrow or narrower.
  static constexpr int kNameMinimumWidth = 20;

  // row: the mixer row that holds the slot; mixer: the mixer that hears of the slot's
  // selections.
  TSampleEffectsMixerDeviceView(TView* row, TSampleEffectsMixerRowOwner* mixer, TFilterDevice* device);
  ~TSampleEffectsMixerDeviceView() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  TString TooltipText() const override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;

  TFilterDevice* Device() const { return mDevice.Get(); }
  bool IsHighlighted() const { return mHighlighted; }
  bool IsChainSelected() const { return mChainSelected; }
  int LinkType() const { return mLinkType; }
  bool IsBypassed() const;
  // The custom name or the short name, without a plug-in type prefix; meta and routing names
  // ("*", "#") show each ">" as an arrowhead.
  TString ShownName() const;
  TColor TextColor() const;

  // The name as drawn: cut with trailing dots to the slot's width less 4.
  TString ShortenedName() const;

private:
  TSampleFilterDeviceChain* Chain() const;
  TInstrumentSampleGenerator* Generator() const;
  void Watch(bool watch);
  void OnSelectionChanged(TObservable* sender, int code);
  void OnLinkTypeChanged(TObservable* sender, int code);
  // Recomputes the two selection flags; true when one of them changed.
  bool UpdateSelectionState();
  void SelectDeviceAndChain();

  TPtr<TFilterDevice> mDevice;
  TWeakPtr<TView> mRow;
  TSampleEffectsMixerRowOwnerRef mMixer;
  // The generator whose selected-chain notification this slot watches.
  TWeakPtr<TInstrumentSampleGenerator> mWatchedGenerator;
  bool mHighlighted = false;
  bool mChainSelected = false;
  int mLinkType = 0;
};
