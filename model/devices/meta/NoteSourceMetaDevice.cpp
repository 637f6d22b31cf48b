/*
 * Keeps the index of the followed instrument valid while the song's instruments change, and
 * registers the members its subclasses share. Registration is split in two so that a subclass can
 * put its own members between the source and the link parameters.
 */
#include "model/devices/meta/NoteSourceMetaDevice.h"

#include "document/NamingRules.h"
#include "model/devices/meta/LinkedInstrumentIndex.h"

TNoteSourceMetaDevice::TNoteSourceMetaDevice(const TString& name, const TString& shortName)
    : TMetaDevice(name, name, shortName, 1) {}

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
  // An index chosen in the old chain is dropped, and the device goes back to following every
  // instrument.
  mSrcInstrument.SetValue(-1);
}

void TNoteSourceMetaDevice::OnSampleInserted(const TRange<int>& range, int delta) {
  FollowInstrumentsInserted(mSrcInstrument, range, delta);
}

void TNoteSourceMetaDevice::OnSampleRemoved(int index) { FollowInstrumentRemoved(mSrcInstrument, index); }

void TNoteSourceMetaDevice::OnSamplesSwapped(int first, int second) {
  FollowInstrumentsSwapped(mSrcInstrument, first, second);
}
