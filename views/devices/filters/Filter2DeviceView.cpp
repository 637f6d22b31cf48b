/*
 * Offers the filter types through a page menu and a field of type buttons, and keeps the slider
 * converters up to date. The menu works straight on the device's page value, so a page picked by
 * the user and one set by the device both reach the chooser through FollowTypePage, which relabels
 * the buttons. The lit button is computed from the type's audio value and the page, and is
 * refreshed when either changes. The device view listens separately for converter changes and
 * hands the new converters to two of the sliders.
 */
#include "views/devices/filters/Filter2DeviceView.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter2Device.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/filters/FilterTypePages.h"

#include <cmath>

namespace {

constexpr TPointT<int> kFilter2BoxPosition{310, 4};
constexpr TPointT<int> kFilter2BoxSize{100, 108};
constexpr TPointT<int> kFilter2PageMenuSize{74, 18};
constexpr TPointT<int> kFilter2IndicatorPosition{74, 0};
// "Dist/Mod", where the "Filter" view says "Comp/Mod".
constexpr const char16_t* kPageNames[kFilterTypePageCount] = {u"Low Pass", u"High Pass", u"EQ", u"Dist/Mod"};

}  // namespace

// ---- TFilter2DeviceSwitchBox

TFilter2DeviceSwitchBox::TFilter2DeviceSwitchBox(TFilter2Device* device) : mDevice(device) {
  // Bound to the device's own page value, so this class needs no code to store a picked page. The
  // items added below must stay in page order, as their position is the page number.
  mPageMenu = new TPopUpMenu(&device->mTypePage);
  std::vector<TString> pages;
  for (const char16_t* name : kPageNames) {
    pages.push_back(ExpandProductPlaceholders(TString(name)));
  }
  mPageMenu->SetItems(pages);
  mPageMenu->SetPosition(0, 0);
  mPageMenu->SetSize(kFilter2PageMenuSize.mX, kFilter2PageMenuSize.mY);
  InsertChild(mPageMenu.Get(), ChildCount());

  mAutomationIndicator = NewEffectAutomationIndicator(&device->Type());
  mAutomationIndicator->SetPosition(kFilter2IndicatorPosition.mX, kFilter2IndicatorPosition.mY);
  InsertChild(mAutomationIndicator.Get(), ChildCount());

  // Must come before the field, which reads and writes the type through this value.
  mTypeButtonIndex = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TFilter2DeviceSwitchBox::GetTypeButtonIndex),
                                               TDelegate<void(int)>(this, &TFilter2DeviceSwitchBox::SetTypeButtonIndex));
  mTypeField = NewFilterTypeField(mTypeButtonIndex);
  mTypeField->SetMappingFrame(new TMidiMappingFrame(&device->Type()));
  mTypeField->mChangeNotification = TDelegate<void(int)>(this, &TFilter2DeviceSwitchBox::OnTypeButtonSelected);
  InsertChild(mTypeField.Get(), ChildCount());

  // Registered after the type field and the linked value exist, since FollowTypePage uses both.
  mDevice->mTypePage.AddAttachAndDidChangeNotifier<&TFilter2DeviceSwitchBox::FollowTypePage>(this);
  // Automation of the Type moves the lit button without waiting for the next update pass.
  mDevice->Type().AudioValue().AddDidChangeNotifier<&TFilter2DeviceSwitchBox::OnTypeAudioValueChanged>(this);
}

TFilter2DeviceSwitchBox::~TFilter2DeviceSwitchBox() {
  // Both registrations are bound to this box and must end with it. The counted mDevice keeps the
  // device alive until the destructor is done.
  mDevice->Type().AudioValue().RemoveDidChangeNotifier<&TFilter2DeviceSwitchBox::OnTypeAudioValueChanged>(
      this);
  mDevice->mTypePage.RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TFilter2DeviceSwitchBox::FollowTypePage>(this));
}

int TFilter2DeviceSwitchBox::GetTypeButtonIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Truncated, unlike "Filter": 7.9 lights "HP Moog" (7). The device rounds the Type to find
  // the page, so a Type of 4.6 shows page 1 with no button lit; kept so, as songs expect.
  return int(std::trunc(mDevice->Type().AudioValue().Value())) - kFilterTypesPerPage * mDevice->mTypePage.Value();
}

void TFilter2DeviceSwitchBox::SetTypeButtonIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Adds the page offset back, so button 2 on page 1 stores exactly 7. A click always stores a
  // whole number, for which truncating and rounding agree.
  mDevice->Type().AudioValue().SetValue(float(index + kFilterTypesPerPage * mDevice->mTypePage.Value()));
}

void TFilter2DeviceSwitchBox::FollowTypePage() {
  const int page = mDevice->mTypePage.Value();
  // The device and the four-entry menu keep the page in range.
  if (page >= 0 && page < kFilterTypePageCount) {
    ShowFilterTypePage(*mTypeField, page);
  }
  // Runs whatever the page is: the same type has a different index on each page, so the lit button
  // has to be worked out again even though the type did not change.
  mTypeButtonIndex->Refresh();
}

void TFilter2DeviceSwitchBox::OnTypeAudioValueChanged() {
  // Changes no labels; if the device also moves its page, that arrives separately through
  // FollowTypePage.
  mTypeButtonIndex->Refresh();
}

void TFilter2DeviceSwitchBox::OnTypeButtonSelected(int flag) {
  // Reports the Type parameter to the edit hook, with true for a right click and false for any
  // other flag.
  NotifyParameterEditHook({&mDevice->Type()}, flag == TSwitchButtonField<int>::kRightClick);
}

// ---- TFilter2DeviceView

TFilter2DeviceView::TFilter2DeviceView(TFilter2Device* device)
    : TTypePageFilterDeviceView(device, kWidth, kHeaderWidth, device->Cutoff(), device->Resonance(), device->Inertia()) {
  mSwitchBox = new TFilter2DeviceSwitchBox(device);
  PlaceTypeChooser(*mSwitchBox, kFilter2BoxPosition, kFilter2BoxSize);
  device->mConvertersChanged.AddDidChangeNotifier<&TFilter2DeviceView::OnConvertersChanged>(this);
}

TFilter2DeviceView::~TFilter2DeviceView() {
  // The cast fits the device type the constructor demands; the check skips the removal when the
  // view has no device any more.
  if (auto* device = static_cast<TFilter2Device*>(Device())) {
    device->mConvertersChanged.RemoveDidChangeNotifier<&TFilter2DeviceView::OnConvertersChanged>(this);
  }
}

// Fetches the converters from the parameters again, because the sliders were given theirs earlier
// and would go on using them. Inertia is not touched here.
void TFilter2DeviceView::OnConvertersChanged() {
  auto* device = static_cast<TFilter2Device*>(Device());
  CutoffSlider()->SetValueConverter(device->Cutoff().ValueConverter().Get());
  ResonanceSlider()->SetValueConverter(device->Resonance().ValueConverter().Get());
}
