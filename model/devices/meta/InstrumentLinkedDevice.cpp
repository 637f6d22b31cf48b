/*
 * Holds the link index for the instrument devices and keeps it on the same instrument while the
 * song's list changes. The insert, remove and swap hooks pass the index to shared helpers that
 * write it in place, so notifiers a subclass puts on mLinkedInstrument see the result.
 */
#include "model/devices/meta/InstrumentLinkedDevice.h"

#include "document/NamingRules.h"
#include "model/devices/meta/LinkedInstrumentIndex.h"
#include "model/song/KorvaneSong.h"

TInstrumentLinkedDevice::TInstrumentLinkedDevice(const TString& deviceName, const TString& displayName,
                                                 const TString& shortName, int linkedInstrument)
    : TEffectDevice(deviceName, displayName, shortName), mLinkedInstrument(linkedInstrument) {}

void TInstrumentLinkedDevice::RegisterLinkedInstrument() {
  AddObservableMember(mLinkedInstrument, MemberNameToElementName(TString(u"mLinkedInstrument")),
                      kXmlReadWrite | kUndoable);
}

// Without a song the index given to the constructor stands.
void TInstrumentLinkedDevice::LinkSelectedInstrument() {
  if (const TKorvaneSong* song = TKorvaneSong::Instance()) {
    mLinkedInstrument.SetValue(song->mSelectedInstrumentIndex.Value());
  }
}

void TInstrumentLinkedDevice::OnMovedToOtherChain() { mLinkedInstrument.SetValue(-1); }

void TInstrumentLinkedDevice::OnSampleInserted(const TRange<int>& range, int delta) {
  FollowInstrumentsInserted(mLinkedInstrument, range, delta);
}

void TInstrumentLinkedDevice::OnSampleRemoved(int index) { FollowInstrumentRemoved(mLinkedInstrument, index); }

void TInstrumentLinkedDevice::OnSamplesSwapped(int first, int second) {
  FollowInstrumentsSwapped(mLinkedInstrument, first, second);
}

void TInstrumentLinkedDevice::PrepareForPresetData(int mode) {
  TEffectDevice::PrepareForPresetData(mode);
  // Registration is left to the subclass, so the member may be absent; it is removed only where it
  // is registered.
  if (mode == kStripForPresetFile && HasObservableMember(mLinkedInstrument)) {
    RemoveObservableMember(mLinkedInstrument);
  }
}
