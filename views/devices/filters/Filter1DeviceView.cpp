/*
 * Lets the user pick one of the filter types through a page and a button on that page. The page is
 * stored in the device and the type in the parameter's audio value; the chooser keeps no copy of
 * either and works out the lit button from both. Arrow clicks go through SetTypePage, which stores
 * the page, relabels the chooser and refreshes the linked value, while page changes made elsewhere
 * arrive through FollowTypePage and end in the same method. A change of the type's audio value
 * refreshes just the lit button. The device view adds this chooser to the slider panel set up by
 * its base class.
 */
#include "views/devices/filters/Filter1DeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter1Device.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/filters/FilterTypePages.h"

#include <cmath>

namespace {

constexpr TPointT<int> kFilter1BoxPosition{310, 9};
constexpr TPointT<int> kFilter1BoxSize{100, 107};
constexpr TPointT<int> kArrowSize{16, 18};
constexpr TPointT<int> kLeftArrowPosition{0, 0};
constexpr TPointT<int> kRightArrowPosition{74, 0};
constexpr TPointT<int> kCaptionPosition{16, 0};
constexpr TPointT<int> kCaptionSize{60, 18};
constexpr const char16_t* kPageCaptions[kFilterTypePageCount] = {u"Low Pass", u"High Pass", u"EQ", u"Comp/Mod"};

// Gives null when there is no bitmap cache; the arrow buttons are then created with a null
// picture.
TBitmap* ArrowBitmap(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TFilter1DeviceSwitchBox, 0>(TString(file)) : nullptr;
}

}  // namespace

// ---- TFilter1DeviceSwitchBox

TFilter1DeviceSwitchBox::TFilter1DeviceSwitchBox(TFilter1Device* device) : mDevice(device) {
  TBitmap* left = ArrowBitmap(u"Icons/ArrowLeft.bmp");
  mLeftArrow = AddBitmapButton(kLeftArrowPosition, kArrowSize, left, left, [this] { ShowPreviousTypePage(); }, nullptr);
  mPageCaption = AddTextView(kCaptionPosition, kCaptionSize, TString(), 1, 2, 0);
  TBitmap* right = ArrowBitmap(u"Icons/ArrowRight.bmp");
  mRightArrow = AddBitmapButton(kRightArrowPosition, kArrowSize, right, right, [this] { ShowNextTypePage(); }, nullptr);
  // Has to exist before the type field, which is built on it, and before the first SetTypePage,
  // which refreshes it.
  mTypeButtonIndex = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TFilter1DeviceSwitchBox::GetTypeButtonIndex),
                                               TDelegate<void(int)>(this, &TFilter1DeviceSwitchBox::SetTypeButtonIndex));
  mTypeField = NewFilterTypeField(mTypeButtonIndex);
  InsertChild(mTypeField.Get(), ChildCount());
  // Storing the page the device already has changes nothing there; the call is made for its other
  // effects, the caption, the button labels and the lit button.
  SetTypePage(CurrentPage());
  mDevice->mTypePage.AddAttachAndDidChangeNotifier<&TFilter1DeviceSwitchBox::FollowTypePage>(this);
  // Automation of the Type moves the lit button without waiting for the next update pass.
  mDevice->Type().AudioValue().AddDidChangeNotifier<&TFilter1DeviceSwitchBox::OnTypeAudioValueChanged>(this);
}

TFilter1DeviceSwitchBox::~TFilter1DeviceSwitchBox() {
  // The device is held by a counted pointer, so it is still alive here and needs no null check.
  mDevice->Type().AudioValue().RemoveDidChangeNotifier<&TFilter1DeviceSwitchBox::OnTypeAudioValueChanged>(
      this);
  // The page notifier was added in its attach-and-change form, so it has to be removed through the
  // matching binding.
  mDevice->mTypePage.RemoveNotifier(
      TObservable::BindAttachAndDidChange<&TFilter1DeviceSwitchBox::FollowTypePage>(this));
}

int TFilter1DeviceSwitchBox::CurrentPage() const { return int(mDevice->mTypePage.Value()); }

void TFilter1DeviceSwitchBox::SetTypePage(int page) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The type names end at the twentieth type.
  if (page < 0 || page >= kFilterTypePageCount) {
    return;
  }
  // The page must be stored before the refresh below, because GetTypeButtonIndex reads it back
  // from the device. With type 7, page 1 gives button 2, while page 2 gives -3 and lights none.
  mDevice->mTypePage.SetValue(char(page));
  mPageCaption->SetText(ExpandProductPlaceholders(TString(kPageCaptions[page])));
  ShowFilterTypePage(*mTypeField, page);
  mTypeButtonIndex->Refresh();
}

void TFilter1DeviceSwitchBox::ShowPreviousTypePage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int page = CurrentPage();
  // From page 0 this goes to the last page, 3.
  SetTypePage(page > 0 ? page - 1 : kFilterTypePageCount - 1);
}

void TFilter1DeviceSwitchBox::ShowNextTypePage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int page = CurrentPage();
  // From page 3 this goes back to page 0.
  SetTypePage(page < kFilterTypePageCount - 1 ? page + 1 : 0);
}

int TFilter1DeviceSwitchBox::GetTypeButtonIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Rounded half up: 7.5 lights "Band Reject" (8).
  return int(std::trunc(mDevice->Type().AudioValue().Value() + 0.5f)) - kFilterTypesPerPage * CurrentPage();
}

void TFilter1DeviceSwitchBox::SetTypeButtonIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The reverse of GetTypeButtonIndex: button 3 on page 2 stores type 13. The result depends on
  // the page shown at the moment of the click.
  mDevice->Type().AudioValue().SetValue(float(index + kFilterTypesPerPage * CurrentPage()));
}

void TFilter1DeviceSwitchBox::FollowTypePage() {
  SetTypePage(CurrentPage());
}

void TFilter1DeviceSwitchBox::OnTypeAudioValueChanged() {
  // The page is left alone on purpose of the paging rule: the index is simply worked out again for
  // the page on show.
  mTypeButtonIndex->Refresh();
}

// ---- TFilter1DeviceView

TFilter1DeviceView::TFilter1DeviceView(TFilter1Device* device)
    : TTypePageFilterDeviceView(device, kWidth, kHeaderWidth, device->Cutoff(), device->Resonance(), device->Inertia()) {
  mSwitchBox = new TFilter1DeviceSwitchBox(device);
  PlaceTypeChooser(*mSwitchBox, kFilter1BoxPosition, kFilter1BoxSize);
}
