#include "model/devices/utility/NotePadDevice.h"

#include "document/NamingRules.h"

TString TNotePadDevice::DeviceName() { return TString(u"Notepad"); }

TNotePadDevice::TNotePadDevice() : TEffectDevice(DeviceName(), DeviceName(), TString()) {
  AddObservableListMember(mParagraphs, MemberNameToElementName(TString(u"mParagraphs")), kXmlReadWrite | kUndoable);
  InitTypeName();
  WatchForPresetChange(mParagraphs.GetListChangedObservable());
  WatchForPresetChange(mParagraphs.ElementChangedObservable());
}

void TNotePadDevice::ResetPropertiesToDefaults() {
  while (mParagraphs.Count() > 0) {
    mParagraphs.RemoveElementAt(mParagraphs.Count() - 1);
  }
}
