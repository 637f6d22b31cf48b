#pragma once

// TSubChainDeviceMacroMappingKnobView: one macro of a sub-chain device (a Rodudi's, a
// Splitter's) in the device's editor: its name (typed in place, one undo step), its knob, its
// value (shown and typed in its destination's units) and the switch that puts the macro into
// mapping mode. The switch is on exactly when the owning device view runs the instance's
// parameter mapping mode and the device's mapping macro index is this macro's; clicking it
// selects this macro for mapping or ends the mapping. The knob is enabled only while the macro
// has mappings and the device is active, and the switch shows an open connection while the
// macro maps nothing; the value field follows the knob. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TButton;
class TDynamicColumnLayoutView;
class TFilterDeviceParameter;
class TFilterDeviceRotary;
class TObservable;
class TSubChainDevice;
class TSubChainDeviceMacroParameter;
class TTextField;
template <class T>
class TValueField;

class TSubChainDeviceMacroMappingKnobView : public TView {
public:
  static constexpr int kSwitchSize = 18;
  static constexpr int kFieldHeight = 18;

  // The owner is the mapping mode's owner (TMidiMappingFrameStatics::mModeContext).
  TSubChainDeviceMacroMappingKnobView(TSubChainDevice* device, int macroIndex, const void* owner);
  ~TSubChainDeviceMacroMappingKnobView() override;

  void OnResized() override;

  void SetMapSwitchVisible(bool visible);
  bool IsMapSwitchOn() const;
  // Presses or releases the switch after a change of the mapping index or of the mode.
  void UpdateMapSwitch();
  // Enables the knob and picks the switch's pictures for the mappings and the bypass state.
  void UpdateKnobState();

  int MacroIndex() const { return mMacroIndex; }
  TSubChainDeviceMacroParameter* Macro() const;
  TFilterDeviceRotary* Knob() const { return mKnob.Get(); }
  TTextField* NameField() const { return mNameField.Get(); }
  TValueField<float>* ValueField() const { return mValueField.Get(); }
  TButton* MapSwitch() const { return mMapSwitch.Get(); }

private:
  void OnMapSwitchClicked();
  // The value's text is the destination's while the macro maps one parameter: it follows that
  // parameter's converter.
  void WatchDisplayedDestination();
  void OnDestinationConverterChanged();

  TPtr<TSubChainDevice> mDevice;
  int mMacroIndex;
  const void* mOwner;
  TPtr<TDynamicColumnLayoutView> mRoot;
  TPtr<TTextField> mNameField;
  TPtr<TFilterDeviceRotary> mKnob;
  TPtr<TValueField<float>> mValueField;
  TPtr<TButton> mMapSwitch;
  TWeakPtr<TFilterDeviceParameter> mDisplayedDestination;
};
