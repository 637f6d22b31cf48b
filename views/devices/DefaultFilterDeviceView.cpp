#include "views/devices/DefaultFilterDeviceView.h"

#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDevice.h"

namespace {

// Below the header line, across the content.
constexpr TPointT<int> kNamePosition{8, 30};
constexpr int kNameHeight = 18;

}  // namespace

TDefaultFilterDeviceView::TDefaultFilterDeviceView(TFilterDevice* device) : TFilterDeviceView(device) {
  mNameView = new TTextView(DeviceName(), 1, 2, 0);
  mNameView->SetAutoSize(false);
  mNameView->SetPosition(kNamePosition.mX, kNamePosition.mY);
  mNameView->SetSize(kContentWidth - 2 * kNamePosition.mX, kNameHeight);
  AddToContent(mNameView.Get());
  BuildFrame(kContentWidth);
  device->NameChangedObservable().AddNotifier(this, &TDefaultFilterDeviceView::OnNameChanged);
}

TDefaultFilterDeviceView::~TDefaultFilterDeviceView() = default;

void TDefaultFilterDeviceView::OnNameChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mNameView->SetText(DeviceName());
  }
}
