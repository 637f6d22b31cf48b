/*
 * Registers an entry's pattern, section flag, section name and mute list with the document so that
 * they are saved and undoable, and joins the two notifications of the mute list, for the list and
 * for its elements, into the one bang MutedTracksChanged. Readers go through PatternIndex and
 * MutedTracks, which hand out a floored index and a fresh copy of the list.
 */
#include "model/pattern/PatternSequenceEntry.h"

#include "base/text/Placeholders.h"
#include "document/NamingRules.h"

#include <algorithm>

TPatternSequenceEntry::TPatternSequenceEntry()
    : mSectionName(ExpandProductPlaceholders(TString(u"Untitled Section"))) {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mPattern, MemberNameToElementName(TString(u"mPattern")), flags);
  AddObservableMember(mIsSectionStart, MemberNameToElementName(TString(u"mIsSectionStart")), flags);
  AddObservableMember(mSectionName, MemberNameToElementName(TString(u"mSectionName")), flags);
  AddObservableListMember(mMutedTracks, MemberNameToElementName(TString(u"mMutedTracks")), flags);
  InitTypeName();
  for (TObservable* list : {static_cast<TObservable*>(&mMutedTracks.GetListChangedObservable()),
                            static_cast<TObservable*>(&mMutedTracks.ElementChangedObservable())}) {
    list->AddNotifier(this, &TPatternSequenceEntry::OnMutedTracksChanged, TObservable::kDeliverInObserverRole);
  }
}

// The stored value stays as it is: with -3 in mPattern this returns 0, while mPattern.Value()
// still gives -3.
int TPatternSequenceEntry::PatternIndex() const { return std::max(mPattern.Value(), 0); }

std::vector<int> TPatternSequenceEntry::MutedTracks() const {
  std::vector<int> tracks;
  for (int i = 0; i < mMutedTracks.Count(); ++i) {
    tracks.push_back(mMutedTracks.At(i)->Value());
  }
  return tracks;
}

// Codes other than the before and after ones stop here, so observers can rely on the pair.
void TPatternSequenceEntry::OnMutedTracksChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mMutedTracksChanged.Notify(code);
  }
}
