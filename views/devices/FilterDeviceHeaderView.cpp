#include "views/devices/FilterDeviceHeaderView.h"

#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDevice.h"
#include "views/devices/FilterDeviceView.h"

namespace {

constexpr int kHeaderTitleFontRole = 2;

}  // namespace

TFilterDeviceHeaderView::TFilterDeviceHeaderView(TFilterDevice* device, TFilterDeviceView* owner)
    : mOwner(owner), mDevice(device) {
  mTitle = AddTextView({0, 0}, {0, 18}, owner ? owner->HeaderTitle() : TString(), 1, 2,
                       kHeaderTitleFontRole);
  mTitle->SetAutoSize(false);
}

TFilterDeviceHeaderView::~TFilterDeviceHeaderView() = default;

void TFilterDeviceHeaderView::OnResized() { Layout(); }

void TFilterDeviceHeaderView::RefreshTitle() {
  if (const TFilterDeviceView* owner = mOwner.Get()) {
    mTitle->SetText(owner->HeaderTitle());
  }
  Layout();
}

int TFilterDeviceHeaderView::TitleWidth() const {
  const TFilterDeviceView* owner = mOwner.Get();
  return owner && !owner->ShowsHeaderTitle() ? 0 : Width();
}

bool TFilterDeviceHeaderView::IsFreeAreaHit(const TPointT<int>& point) const {
  return IsVisibleInTree() && AbsoluteRect().ContainsPoint(point);
}

void TFilterDeviceHeaderView::Layout() {
  mTitle->SetPosition(0, 0);
  mTitle->SetSize(TitleWidth(), Height());
}
