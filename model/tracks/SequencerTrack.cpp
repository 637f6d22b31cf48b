#include "model/tracks/SequencerTrack.h"

#include "document/NamingRules.h"
#include "model/prefs/PlayerPrefs.h"

namespace {

TString TrackElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

bool IsRealSoloOn() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs && prefs->mRealSoloEnabled.Value();
}

}  // namespace

TSequencerTrack::TSequencerTrack() : mpFilterDevices(new TTrackFilterDeviceChain()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, TrackElement(u"mName"), kSavedAndUndone);
  AddObservableMember(mState, TrackElement(u"mState"), kXmlReadWrite);
  AddObservableMember(mSoloed, TrackElement(u"mSoloed"), kXmlReadWrite);
  AddObservableMember(mNumberOfVisibleNoteColumns, TrackElement(u"mNumberOfVisibleNoteColumns"),
                      kSavedAndUndone);
  AddObservableMember(mNumberOfVisibleEffectColumns, TrackElement(u"mNumberOfVisibleEffectColumns"),
                      kSavedAndUndone);
  AddObservableMember(mVolumeColumnIsVisible, TrackElement(u"mVolumeColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mPanningColumnIsVisible, TrackElement(u"mPanningColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mDelayColumnIsVisible, TrackElement(u"mDelayColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mSampleEffectColumnIsVisible, TrackElement(u"mSampleEffectColumnIsVisible"),
                      kSavedAndUndone);
  AddObservableMember(mGroupNestingLevel, TrackElement(u"mGroupNestingLevel"), kSavedAndUndone);
  AddObservableMember(mVisible, TrackElement(u"mVisible"), kSavedAndUndone);
  AddNodeMember(mpFilterDevices.Get(), TrackElement(u"mpFilterDevices"), kSavedAndUndone);
  InitTypeName();
}

TSequencerTrack::~TSequencerTrack() = default;

void TSequencerTrack::SetDefaultsOfTracksWithoutNotes() {
  mNumberOfVisibleNoteColumns = 0;
  mNumberOfVisibleEffectColumns = 1;
  mVolumeColumnIsVisible = false;
  mPanningColumnIsVisible = false;
  mDelayColumnIsVisible = false;
  mSampleEffectColumnIsVisible = false;
}

int TSequencerTrack::GetNoteColumnSubColumnCount() const {
  if (TrackKind() != kTrackKindNormal) {
    return 0;
  }
  int count = 3;
  count += mVolumeColumnIsVisible.Value() ? 2 : 0;
  count += mPanningColumnIsVisible.Value() ? 2 : 0;
  count += mDelayColumnIsVisible.Value() ? 2 : 0;
  count += mSampleEffectColumnIsVisible.Value() ? 4 : 0;
  return count;
}

void TSequencerTrack::SetTrackIndex(int index) {
  if (index == mTrackIndex) {
    return;
  }
  mTrackIndexChanged.Notify(TObservable::kWillChange);
  mTrackIndex = index;
  mTrackIndexChanged.Notify(TObservable::kDidChange);
}

void TSequencerTrack::SetSoloedOutState(int state) {
  const bool active = state == TSequencerTrackTypes::kTrackStateActive;
  if (IsRealSoloOn()) {
    mSoloedOut = !active;
    mEffectiveState.SetValue(active ? mState.Value() : state);
    return;
  }
  mSoloed = false;
  mState.SetValue(state);
  mEffectiveState.SetValue(state);
}
