/*
 * Builds one macro's column of name, knob and map switch, and keeps the knob and switch in step
 * with the device. Two notifier paths feed it: the device's mMappingMacroIndex drives the switch,
 * while the macro's mappings and the device's active parameter drive the knob and the switch's
 * picture. A click only writes the index, which lives in the device, so views of its other macros
 * can react to it too.
 */
#include "views/devices/SubChainDeviceMacroMappingKnobView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/core/ReadableException.h"
#include "base/text/String.h"
#include "gui/widgets/buttons/Button.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/MidiMappingFrame.h"

namespace {

constexpr int kMacroKnobNameHeight = 16;

// Gives null both without a cache and when loading throws a TReadableException, so a missing icon
// never stops the view from working.
TBitmap* LoadMacroKnobIcon(const char16_t* path) {
  TBitmapCache* cache = TBitmapCache::Instance();
  if (!cache) {
    return nullptr;
  }
  try {
    return cache->GetRecolorableBitmap<TSubChainDeviceMacroMappingKnobView, 0>(TString(path));
  } catch (const TReadableException&) {
    return nullptr;
  }
}

}  // namespace

// The device must not be null and the index must name one of its macros, as both are used at once.
// The owner is only ever compared by address.
TSubChainDeviceMacroMappingKnobView::TSubChainDeviceMacroMappingKnobView(TSubChainDevice* device, int macroIndex,
                                                                         const void* owner)
    : mDevice(device), mMacroIndex(macroIndex), mOwner(owner) {
  SetSize(kWidth, kHeight);
  TSubChainDeviceMacroParameter* macro = Macro();
  AddTextView({0, 0}, {kWidth, kMacroKnobNameHeight}, macro->DisplayName().Value(), 1, 1, 0);
  mKnob = new TFilterDeviceRotary(macro);
  mKnob->SetSize(TFilterDeviceRotary::kSize, TFilterDeviceRotary::kSize);
  mKnob->SetPosition((kWidth - TFilterDeviceRotary::kSize) / 2, kMacroKnobNameHeight);
  InsertChild(mKnob.Get(), ChildCount());

  mMapSwitch = new TButton();
  mMapSwitch->mStyle = 5;
  mMapSwitch->SetSize(kSwitchSize, kSwitchSize);
  mMapSwitch->SetPosition((kWidth - kSwitchSize) / 2, kHeight - kSwitchSize);
  mMapSwitch->SetTooltip(TString(u"Click to map this macro to controls in the rodudi."));
  mMapSwitch->mLeftClickAction = [this] { OnMapSwitchClicked(); };
  InsertChild(mMapSwitch.Get(), ChildCount());

  mDevice->mMappingMacroIndex.AddNotifier(this, &TSubChainDeviceMacroMappingKnobView::OnMappingIndexChanged);
  macro->MappingsChangedObservable().AddNotifier(this, &TSubChainDeviceMacroMappingKnobView::OnKnobStateChanged);
  mDevice->IsActiveParameter()->mValue.AddNotifier(this, &TSubChainDeviceMacroMappingKnobView::OnKnobStateChanged);
}

// Mirrors the three registrations of the constructor. The macro is looked up again by index, so
// that index must still give the same macro as at construction.
TSubChainDeviceMacroMappingKnobView::~TSubChainDeviceMacroMappingKnobView() {
  mDevice->mMappingMacroIndex.RemoveNotifier(this, &TSubChainDeviceMacroMappingKnobView::OnMappingIndexChanged);
  Macro()->MappingsChangedObservable().RemoveNotifier(this, &TSubChainDeviceMacroMappingKnobView::OnKnobStateChanged);
  mDevice->IsActiveParameter()->mValue.RemoveNotifier(this, &TSubChainDeviceMacroMappingKnobView::OnKnobStateChanged);
}

TSubChainDeviceMacroParameter* TSubChainDeviceMacroMappingKnobView::Macro() const {
  return &mDevice->Macro(mMacroIndex);
}

void TSubChainDeviceMacroMappingKnobView::SetMapSwitchVisible(bool visible) { mMapSwitch->SetVisible(visible); }

// The index alone is not enough: the running mode must also belong to this view's owner. With
// index 2 and another owner's context, the switch of macro 2 stays off.
bool TSubChainDeviceMacroMappingKnobView::IsMapSwitchOn() const {
  const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  const bool owned = statics && statics->mModeContext == mOwner;
  return owned && mDevice->mMappingMacroIndex.Value() == mMacroIndex;
}

void TSubChainDeviceMacroMappingKnobView::UpdateMapSwitch() { mMapSwitch->SetBaseState(IsMapSwitchOn() ? 0 : 1); }

// The knob can be turned only when the macro has a mapping and the device is active; a value of
// exactly 0.5 counts as inactive.
void TSubChainDeviceMacroMappingKnobView::UpdateKnobState() {
  const bool mapped = Macro()->MappingCount() > 0;
  mKnob->SetEnabled(mapped && mDevice->IsActiveParameter()->mValue.Value() > 0.5f);
  TBitmap* picture = LoadMacroKnobIcon(mapped ? u"Icons/ConnectionClosed.bmp" : u"Icons/ConnectionOpen.bmp");
  // Without a picture the switch keeps the one it had.
  if (picture) {
    mMapSwitch->SetBitmaps(picture, picture, true);
  }
}

void TSubChainDeviceMacroMappingKnobView::OnKnobStateChanged(TObservable*, int code) {
  if (code == 0 || code == TObservable::kDidChange) {
    UpdateKnobState();
  }
}

// For macro 3, a click writes 3 when the switch is off and -1 when it is on. The direct update
// sets the button without relying on the notifier.
void TSubChainDeviceMacroMappingKnobView::OnMapSwitchClicked() {
  mDevice->mMappingMacroIndex = IsMapSwitchOn() ? -1 : mMacroIndex;
  UpdateMapSwitch();
}

// Also turns this switch off when another macro takes over, as when the index goes from 1 to 3 and
// this is macro 1.
void TSubChainDeviceMacroMappingKnobView::OnMappingIndexChanged(TObservable*, int code) {
  if (code == 0 || code == TObservable::kDidChange) {
    UpdateMapSwitch();
  }
}
