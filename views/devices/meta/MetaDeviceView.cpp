/*
 * Gives the meta device views their link view creators, one per link of the device, and passes the
 * menu rebuilds on to them. The constructor fixes the list, so a creator's index stays equal to
 * its link's index for the life of the view. Derived views pull rows and meters from the creators.
 */
#include "views/devices/meta/MetaDeviceView.h"

#include "gui/widgets/racks/Racks.h"
#include "model/devices/MetaDevice.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"

TMetaDeviceView::TMetaDeviceView(TMetaDevice* device) : TFilterDeviceView(device) {
  // A null device leaves the list empty; the rebuild loops then do nothing.
  const int count = device ? device->LinkCount() : 0;
  mLinkViewCreators.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    mLinkViewCreators.emplace_back(new TMetaDeviceLinkViewCreator(this, &device->Link(i), i));
  }
}

TMetaDeviceView::~TMetaDeviceView() { mLinkViewCreators.clear(); }

// The plain cast holds because the constructor takes nothing but a TMetaDevice.
TMetaDevice* TMetaDeviceView::MetaDevice() const { return static_cast<TMetaDevice*>(Device()); }

TPtr<TRowRack> TMetaDeviceView::CreateLinkMeterRow() {
  TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(kMeterRowMargin);
  row->SetSpacing(kMeterRowGap, 0);
  // Without links the row comes back empty instead of reading the front of an empty list.
  if (!mLinkViewCreators.empty()) {
    TMetaDeviceLinkViewCreator& creator = *mLinkViewCreators.front();
    row->InsertChild(creator.CreateInputMeter().Get(), row->ChildCount());
    row->InsertChild(creator.CreateOutputMeter().Get(), row->ChildCount());
  }
  return row;
}

void TMetaDeviceView::RebuildAllTrackMenus() {
  for (const TPtr<TMetaDeviceLinkViewCreator>& creator : mLinkViewCreators) {
    creator->RebuildTrackMenu();
  }
}

void TMetaDeviceView::RebuildAllEffectMenus() {
  for (const TPtr<TMetaDeviceLinkViewCreator>& creator : mLinkViewCreators) {
    creator->RebuildEffectMenu();
  }
}

void TMetaDeviceView::RebuildAllParameterMenus() {
  for (const TPtr<TMetaDeviceLinkViewCreator>& creator : mLinkViewCreators) {
    creator->RebuildParameterMenu();
  }
}

void TMetaDeviceView::RebuildAllMenus() {
  RebuildAllTrackMenus();
  RebuildAllEffectMenus();
  RebuildAllParameterMenus();
}
