#include "model/devices/meta/NoteSourceMetaDevice.h"

#include "document/NamingRules.h"

TNoteSourceMetaDevice::TNoteSourceMetaDevice(const TString& name, const TString& shortName)
    : TMetaDevice(name, name, shortName, 1) {}

TNoteSourceMetaDevice::~TNoteSourceMetaDevice() = default;

void TNoteSourceMetaDevice::RegisterSourceAndScaling() {
  AddObservableMember(mSrcInstrument, MemberNameToElementName(TString(u"mSrcInstrument")), kXmlReadWrite | kUndoable);
  RegisterLinkScaling();
}

void TNoteSourceMetaDevice::RegisterLinkParameters() {
  RegisterLinkTrack();
  RegisterLinkEffect();
  RegisterLinkParameter();
  RegisterLinkMin();
  RegisterLinkMax();
}

void TNoteSourceMetaDevice::OnMovedToOtherChain() {
  TMetaDevice::OnMovedToOtherChain();
  mSrcInstrument.SetValue(-1);
}

void TNoteSourceMetaDevice::OnSampleInserted(const TRange<int>& range, int delta) {
  const int source = mSrcInstrument.Value();
  if (source != -1 && source >= range.Min() && source <= range.Max()) {
    mSrcInstrument.SetValue(source + delta);
  }
}

void TNoteSourceMetaDevice::OnSampleRemoved(int index) {
  if (mSrcInstrument.Value() == index) {
    mSrcInstrument.SetValue(-1);
  }
}

void TNoteSourceMetaDevice::OnSamplesSwapped(int first, int second) {
  const int source = mSrcInstrument.Value();
  if (source == first) {
    mSrcInstrument.SetValue(second);
  } else if (source == second) {
    mSrcInstrument.SetValue(first);
  }
}
