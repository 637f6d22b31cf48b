/*
 * Builds one macro's cell as a column of name field, knob row and value row, and keeps it in step
 * with the device. Three notifiers drive it after construction: the mapping index presses or
 * releases the switch, while the macro's mappings and the device's active state go through
 * UpdateKnobState. That method also picks the one destination whose converter is watched, so that
 * the value field's units stay current. A click only writes the device's mapping index; the dialog
 * and the mapping mode are run by whoever observes that index.
 */
#include "views/devices/routing/SubChainDeviceMacroMappingKnobView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueField.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/MidiMappingFrame.h"

namespace {

TBitmap* LoadMacroKnobIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TSubChainDeviceMacroMappingKnobView, 0>(TString(path));
}

// Stretches in width at a fixed height.
void StretchMacroKnobField(TView& view, int height) {
  view.SetSize(0, height);
  view.SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(height));
}

}  // namespace

// The macro index must be a valid one for the device, as Macro() passes it on unchecked.
TSubChainDeviceMacroMappingKnobView::TSubChainDeviceMacroMappingKnobView(TSubChainDevice* device, int macroIndex,
                                                                         const void* owner)
    : mDevice(device), mMacroIndex(macroIndex), mOwner(owner) {
  TSubChainDeviceMacroParameter* macro = Macro();
  mRoot = new TDynamicColumnLayoutView();
  mRoot->SetBackgroundStyle(8);
  mRoot->SetMargins(2, 2, 2, 2);

  mNameField = new TTextField(&macro->DisplayName(), 2);
  StretchMacroKnobField(*mNameField, kFieldHeight);
  mRoot->InsertChild(mNameField.Get(), mRoot->ChildCount());

  const TPtr<TDynamicRowLayoutView> knobRow = new TDynamicRowLayoutView();
  knobRow->SetMargins(6, 6, 2, 2);
  mKnob = new TFilterDeviceRotary(macro);
  mKnob->SetLengthPolicies(new TFixedLength(TFilterDeviceRotary::kSize), new TFixedLength(TFilterDeviceRotary::kSize));
  knobRow->InsertChild(mKnob.Get(), knobRow->ChildCount());
  knobRow->SetSizePolicy(knobRow->ContentSizePolicy().Get());
  mRoot->InsertChild(knobRow.Get(), mRoot->ChildCount());

  const TPtr<TDynamicRowLayoutView> valueRow = new TDynamicRowLayoutView();
  mValueField = new TValueField<float>(&macro->mValue, macro->ValueRange(), macro->MacroConverter().Get(), 2);
  mValueField->Background()->mCaptionAlignment = 0;
  StretchMacroKnobField(*mValueField, kFieldHeight);
  valueRow->InsertChild(mValueField.Get(), valueRow->ChildCount());
  mMapSwitch = new TButton();
  mMapSwitch->mStyle = 5;
  mMapSwitch->SetSize(kSwitchSize, kSwitchSize);
  mMapSwitch->SetLengthPolicies(new TFixedLength(kSwitchSize), new TFixedLength(kSwitchSize));
  mMapSwitch->SetTooltip(TString(u"Click to map this macro to controls in the rodudi."));
  mMapSwitch->mLeftClickAction = [this] { OnMapSwitchClicked(); };
  valueRow->InsertChild(mMapSwitch.Get(), valueRow->ChildCount());
  valueRow->SetSizePolicy(valueRow->ContentSizePolicy().Get());
  mRoot->InsertChild(valueRow.Get(), mRoot->ChildCount());

  // The cell takes the size its content asks for, and the root is set to match before it becomes a
  // child.
  const TPointT<int> content = mRoot->ContentSize();
  SetSize(content.mX, content.mY);
  mRoot->SetSize(content.mX, content.mY);
  InsertChild(mRoot.Get(), ChildCount());

  // Registered last, because the handlers use the switch, the knob and the value field created
  // above.
  mDevice->mMappingMacroIndex.AddAttachAndDidChangeNotifier<&TSubChainDeviceMacroMappingKnobView::UpdateMapSwitch>(
      this);
  macro->MappingsChangedObservable()
      .AddAttachAndDidChangeNotifier<&TSubChainDeviceMacroMappingKnobView::UpdateKnobState>(this);
  mDevice->IsActiveParameter()->mValue
      .AddAttachAndDidChangeNotifier<&TSubChainDeviceMacroMappingKnobView::UpdateKnobState>(this);
}

// Takes off what the constructor and WatchDisplayedDestination put on. The device is held by a
// counted pointer and so still exists here; the destination is held weakly and may be gone
// already, in which case nothing is left to remove.
TSubChainDeviceMacroMappingKnobView::~TSubChainDeviceMacroMappingKnobView() {
  mDevice->mMappingMacroIndex.RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TSubChainDeviceMacroMappingKnobView::UpdateMapSwitch>(this));
  Macro()->MappingsChangedObservable().RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TSubChainDeviceMacroMappingKnobView::UpdateKnobState>(this));
  mDevice->IsActiveParameter()->mValue.RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TSubChainDeviceMacroMappingKnobView::UpdateKnobState>(this));
  if (TFilterDeviceParameter* destination = mDisplayedDestination.Get()) {
    destination->ConverterChangedObservable()
        .RemoveDidChangeNotifier<&TSubChainDeviceMacroMappingKnobView::OnDestinationConverterChanged>(this);
  }
}

TSubChainDeviceMacroParameter* TSubChainDeviceMacroMappingKnobView::Macro() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return &mDevice->Macro(mMacroIndex);
}

void TSubChainDeviceMacroMappingKnobView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A resize can arrive before the root has been created.
  if (mRoot) {
    mRoot->SetSize(Width(), Height());
  }
}

void TSubChainDeviceMacroMappingKnobView::SetMapSwitchVisible(bool visible) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mMapSwitch->SetVisible(visible);
}

bool TSubChainDeviceMacroMappingKnobView::IsMapSwitchOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The index alone is not enough, since the device may be mapped from another view. With index 2,
  // the cell of macro 2 reads as on only in the view that is the current mode context.
  const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  const bool owned = statics && statics->mModeContext == mOwner;
  return owned && mDevice->mMappingMacroIndex.Value() == mMacroIndex;
}

void TSubChainDeviceMacroMappingKnobView::UpdateMapSwitch() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Base state 0 stands for on and 1 for off.
  mMapSwitch->SetBaseState(IsMapSwitchOn() ? 0 : 1);
}

void TSubChainDeviceMacroMappingKnobView::UpdateKnobState() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool mapped = Macro()->MappingCount() > 0;
  // The active parameter holds a float and counts as on above 0.5. Two mappings with a value of
  // 1.0 enable the knob; no mappings, or a value of 0.0, disable it.
  const bool enabled = mapped && mDevice->IsActiveParameter()->mValue.Value() > 0.5f;
  mKnob->SetEnabled(enabled);
  mValueField->SetEnabled(enabled);
  // The macro's converter shows the destination's units, which depend on the mappings.
  mValueField->SetValueConverter(Macro()->MacroConverter().Get());
  // Called from here because a change of the mappings can change which destination is displayed.
  WatchDisplayedDestination();
  TBitmap* picture = LoadMacroKnobIcon(mapped ? u"Icons/ConnectionClosed.bmp" : u"Icons/ConnectionOpen.bmp");
  if (picture) {
    mMapSwitch->SetBitmaps(picture, picture, true);
  }
}

void TSubChainDeviceMacroMappingKnobView::WatchDisplayedDestination() {
  TSubChainDeviceMacroParameter* macro = Macro();
  // Exactly one mapping gives a destination to follow. When a second is added the result becomes
  // null, so the notifier on the first destination is removed below and none is added.
  TFilterDeviceParameter* destination =
      macro->MappingCount() == 1 ? macro->GetMappings().front()->GetDestinationParameter() : nullptr;
  // UpdateKnobState also runs when just the active state changes. Returning here for the same
  // destination keeps the notifier from being added twice.
  if (destination == mDisplayedDestination.Get()) {
    return;
  }
  if (TFilterDeviceParameter* old = mDisplayedDestination.Get()) {
    old->ConverterChangedObservable()
        .RemoveDidChangeNotifier<&TSubChainDeviceMacroMappingKnobView::OnDestinationConverterChanged>(this);
  }
  mDisplayedDestination = destination;
  if (destination) {
    destination->ConverterChangedObservable()
        .AddDidChangeNotifier<&TSubChainDeviceMacroMappingKnobView::OnDestinationConverterChanged>(this);
  }
}

void TSubChainDeviceMacroMappingKnobView::OnDestinationConverterChanged() {
  // Asks the macro for its converter again rather than keeping the one the field had, as the
  // destination's units have changed.
  mValueField->SetValueConverter(Macro()->MacroConverter().Get());
}

void TSubChainDeviceMacroMappingKnobView::OnMapSwitchClicked() {
  // The switch state is read before the write. With macro 3, a click while on writes -1 and a
  // click while off writes 3, which also takes the mapping over from another macro of the device.
  mDevice->mMappingMacroIndex = IsMapSwitchOn() ? -1 : mMacroIndex;
  // Updated directly as well, so that the switch is right after the click without relying on a
  // notification.
  UpdateMapSwitch();
}

