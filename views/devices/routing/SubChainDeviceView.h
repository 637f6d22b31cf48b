#pragma once

// TSubChainDeviceView: what the Rodudi and Splitter editors share: the macro area (a row of
// macro knobs and a column with the macro-count buttons and the edit switch), the macro
// mapping mode and the inner chain views (TSubChainDeviceChainView), whose size changes
// re-widen the device frame in the same update pass.
//
// Mapping mode: a knob's map switch sets the device's mapping macro index; the view then owns
// the instance's parameter mapping mode (MidiMappingFrame.h), so that clicking a highlighted
// parameter frame maps the macro to it, and opens the mapping dialog, which it closes again
// when the mode ends (the dialog never closes itself). A second view entering the mode ends the first one's;
// closing edit mode, dropping the macro through the count and destroying the view end it too.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/chain/FilterDeviceChainView.h"

#include <deque>

class TBitmap;
class TButton;
class TFilterDevice;
class TFilterDeviceParameter;
class TObservable;
class TRowRack;
class TSubChainDevice;
class TSubChainDeviceMacroMappingDialog;
class TSubChainDeviceMacroMappingKnobView;
class TSubChainDeviceView;
template <class T>
class TSwitchButton;

// An inner chain of a sub-chain device: titled "DSP Chain", without a mixer view, with the
// drop hint while empty, sized to its devices with overlapping device frames; a click never
// takes the keyboard focus. Its size changes lay out the owner again.
class TSubChainDeviceChainView : public TFilterDeviceChainView {
public:
  static constexpr int kDeviceGap = -4;

  TSubChainDeviceChainView(TSubChainDeviceView* owner, TFilterDeviceContainer* chain);

  void OnResized() override;

private:
  TWeakPtr<TSubChainDeviceView> mOwner;
};

class TSubChainDeviceView : public TFilterDeviceView {
public:
  static constexpr int kMacroAreaMinimumWidth = 242;
  static constexpr int kMacroAreaHeight = 90;
  static constexpr int kContentTop = 26;
  static constexpr int kCountButtonSize = 18;
  static constexpr int kKnobSpacing = 4;

  ~TSubChainDeviceView() override;

  // Lays out the macro area and the inner chains and resizes the frame; nothing while the
  // view has no area.
  virtual void UpdateLayout() = 0;

  // The macro-count buttons' actions, within 1 .. the device's macro count.
  void DecreaseMacroCount();
  void IncreaseMacroCount();
  // Enters the parameter mapping mode with this view as owner and opens the mapping dialog.
  void OpenMacroMappingDialog();
  // Ends the mode when this view owns it and closes the dialog this view opened.
  void CloseMacroMappingDialog();
  // The dialog's link: shows the device that holds the parameter inside the view.
  virtual void RevealMappedParameter(TFilterDeviceParameter* parameter) = 0;
  // The dialog this view opened, while it is open.
  TSubChainDeviceMacroMappingDialog* MappingDialog() const;
  // The remove action of the mode: the selected frame's target loses its mapping from the
  // macro being mapped.
  void RemoveSelectedMacroMapping();
  // Maps the macro being mapped to the selected frame's target (one undo step); a macro's
  // first mapping first moves the macro to the target's normalised value.
  void MapSelectedFrame();

  TSubChainDevice* SubChainDevice() const { return mSubChainDevice.Get(); }
  TView* MacroArea() const { return mMacroArea.Get(); }
  TRowRack* MacroRack() const { return mMacroRack.Get(); }
  TRowRack* KnobRow() const { return mKnobRow.Get(); }
  int KnobCount() const { return static_cast<int>(mKnobViews.size()); }
  TSubChainDeviceMacroMappingKnobView* KnobAt(int index) const { return mKnobViews[static_cast<std::size_t>(index)].Get(); }
  TButton* MinusButton() const { return mMinusButton.Get(); }
  TButton* PlusButton() const { return mPlusButton.Get(); }
  TSwitchButton<bool>* EditSwitch() const { return mEditSwitch.Get(); }
  bool OwnsMappingMode() const;

protected:
  // Builds the frame base and the macro area at (0, 26), sized (content width, 90).
  TSubChainDeviceView(TSubChainDevice* device, const char16_t* editTooltip);
  // Attaches the shared notifiers; the derived constructor calls it last.
  void AttachSubChainNotifiers();
  // The clamped active macro count ("mNumActiveMacros" of a loaded document may be anything).
  int ActiveMacroCount() const;
  bool IsEditing() const;
  // Sizes the macro area: at least 242 wide.
  int LayoutMacroArea();
  // Shows or hides the count buttons and the map switches; ends the mapping when editing
  // stops.
  void ApplyEditModeToMacros();

  virtual void OnEditModeChanged() = 0;

private:
  void SyncKnobCount();
  void AppendKnob(int index);
  void OnShowDevicesChanged();
  void OnNumActiveMacrosChanged();
  void OnMappingMacroIndexChanged();
  void OnMacroMappingsChanged(TObservable* sender, int code);
  void OnMappingFrameSelectionChanged(TObservable* sender, int code);
  void OnMappingFrameModeChanged(TObservable* sender, int code);
  void UpdateMapSwitches();

  TPtr<TSubChainDevice> mSubChainDevice;
  // A plain view around the knob rack, so that it can be wider than what it holds.
  TPtr<TView> mMacroArea;
  TPtr<TRowRack> mMacroRack;
  TPtr<TRowRack> mKnobRow;
  std::deque<TPtr<TSubChainDeviceMacroMappingKnobView>> mKnobViews;
  TPtr<TButton> mMinusButton;
  TPtr<TButton> mPlusButton;
  TPtr<TSwitchButton<bool>> mEditSwitch;
  TPtr<TSubChainDeviceMacroMappingDialog> mMappingDialog;
  bool mOpeningDialog = false;
  bool mNotifiersAttached = false;
};

// A skin icon of the routing views from the shared bitmap cache; null when it is missing.
TBitmap* LoadSubChainViewIcon(const char16_t* path);
// The device a parameter belongs to, past the parameter lists between them; null for none.
TFilterDevice* SubChainParameterOwnerDevice(TFilterDeviceParameter* parameter);
