#include "model/devices/FilterDeviceContainer.h"

#include "document/NamingRules.h"

TFilterDeviceContainer::TFilterDeviceContainer() : mpDevices(new TDocumentList<TFilterDevice>()) {
  AddNodeMember(mpDevices.Get(), MemberNameToElementName(TString(u"mpDevices")), kXmlReadWrite | kUndoable);
  InitTypeName();
}

TFilterDeviceContainer::~TFilterDeviceContainer() = default;

TFilterDevice* TFilterDeviceContainer::GetSelectedDevice() const {
  for (int i = 0; i < mpDevices->Count(); ++i) {
    if (TFilterDevice* device = mpDevices->At(i); device->mIsSelected.Value()) {
      return device;
    }
  }
  return nullptr;
}

void TFilterDeviceContainer::SelectDevice(TFilterDevice* device) {
  mSelectionChanged.Notify(TObservable::kWillChange);
  for (int i = 0; i < mpDevices->Count(); ++i) {
    mpDevices->At(i)->mIsSelected = false;
  }
  if (device) {
    device->mIsSelected = true;
  }
  mSelectionChanged.Notify(TObservable::kDidChange);
}
