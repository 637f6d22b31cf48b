#include "model/pattern/Pattern.h"

#include "document/NamingRules.h"
#include "model/pattern/PatternGroupTrack.h"
#include "model/pattern/PatternMasterTrack.h"
#include "model/pattern/PatternSendTrack.h"
#include "model/tracks/SequencerTrack.h"

TPattern::TPattern() : mpTracks(new TDocumentList<TPatternTrack>()) {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), flags);
  AddObservableMember(mNumberOfLines, MemberNameToElementName(TString(u"mNumberOfLines")), flags);
  AddNodeMember(mpTracks.Get(), MemberNameToElementName(TString(u"mpTracks")), flags);
  InitTypeName();
  mpTracks->AddAllowedClass(StoredClassNameOf<TPatternMasterTrack>());
  mpTracks->AddAllowedClass(StoredClassNameOf<TPatternSendTrack>());
  mpTracks->AddAllowedClass(StoredClassNameOf<TPatternGroupTrack>());
  mpTracks->GetAddedRemovedOrSwappedObservable().AddNotifier(this, &TPattern::OnTracksChanged,
                                                             TObservable::kDeliverInObserverRole);
}

TPattern::~TPattern() = default;

int TPattern::GetIndex() const {
  const auto* list = dynamic_cast<const TDocumentListBase*>(Parent());
  return list ? list->IndexOf(this) : -1;
}

void TPattern::SetNumberOfLines(int count) {
  mNumberOfLines = count;
  for (int i = 0; i < mpTracks->Count(); ++i) {
    mpTracks->At(i)->SetNumberOfLines(count);
  }
}

TPatternTrack* TPattern::InsertTrackFor(const TSequencerTrack& track, int index) {
  TPtr<TPatternTrack> slot;
  switch (track.TrackKind()) {
    case TSequencerTrack::kTrackKindMaster:
      slot = new TPatternMasterTrack();
      break;
    case TSequencerTrack::kTrackKindSend:
      slot = new TPatternSendTrack();
      break;
    case TSequencerTrack::kTrackKindGroup:
      slot = new TPatternGroupTrack();
      break;
    default:
      slot = new TPatternTrack();
      break;
  }
  mpTracks->InsertNode(slot.Get(), index);
  slot->SetNumberOfLines(mNumberOfLines.Value());
  return slot.Get();
}

void TPattern::UpdateTrackIndices() {
  for (int i = 0; i < mpTracks->Count(); ++i) {
    mpTracks->At(i)->SetTrackIndex(i, false);
  }
}

void TPattern::OnTracksChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    UpdateTrackIndices();
  }
}
