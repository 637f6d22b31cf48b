/*
 * Keeps a track's saved settings and the values derived from them in step: the effective state
 * from the track's own state and the solo, the group structure from nesting levels and list order,
 * and the output from one signed routing number. Whatever concerns other tracks, the selection or
 * the patterns goes through the parent node as a TTrackSongContext; without one, a track changes
 * just its own members. A group stands after its members, so parents are searched forward and
 * members backward. Use the setters instead of assigning the members, since they update what
 * depends on the value.
 */
#include "model/tracks/SequencerTrack.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "document/DocumentList.h"
#include "document/NamingRules.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/tracks/TrackSongContext.h"

#include <algorithm>

namespace {

TString TrackElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

// Without a preferences instance real solo counts as off.
bool IsRealSoloOn() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs && prefs->mRealSoloEnabled.Value();
}

constexpr int kStateActive = TSequencerTrackTypes::kTrackStateActive;

}  // namespace

TSequencerTrack::TSequencerTrack() : mpFilterDevices(new TTrackFilterDeviceChain()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, TrackElement(u"mName"), kSavedAndUndone);
  AddObservableMember(mColor, TrackElement(u"mColor"), kSavedAndUndone);
  AddObservableMember(mColorBlend, TrackElement(u"mColorBlend"), kSavedAndUndone);
  // State and solo are saved but, unlike the other members here, left out of undo.
  AddObservableMember(mState, TrackElement(u"mState"), kXmlReadWrite);
  AddObservableMember(mSoloed, TrackElement(u"mSoloed"), kXmlReadWrite);
  AddObservableListMember(mNoteColumnStates, TrackElement(u"mNoteColumnStates"), kSavedAndUndone);
  AddObservableListMember(mNoteColumnNames, TrackElement(u"mNoteColumnNames"), kSavedAndUndone);
  AddObservableMember(mNumberOfVisibleNoteColumns, TrackElement(u"mNumberOfVisibleNoteColumns"),
                      kSavedAndUndone);
  AddObservableMember(mNumberOfVisibleEffectColumns, TrackElement(u"mNumberOfVisibleEffectColumns"),
                      kSavedAndUndone);
  AddObservableMember(mVolumeColumnIsVisible, TrackElement(u"mVolumeColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mPanningColumnIsVisible, TrackElement(u"mPanningColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mDelayColumnIsVisible, TrackElement(u"mDelayColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mSampleEffectColumnIsVisible, TrackElement(u"mSampleEffectColumnIsVisible"),
                      kSavedAndUndone);
  AddObservableMember(mTrackRouting, TrackElement(u"mTrackRouting"), kSavedAndUndone);
  AddObservableMember(mGroupNestingLevel, TrackElement(u"mGroupNestingLevel"), kSavedAndUndone);
  AddObservableMember(mTrackDelay, TrackElement(u"mTrackDelay"), kSavedAndUndone);
  AddObservableMember(mCollapsed, TrackElement(u"mCollapsed"), kSavedAndUndone);
  AddObservableMember(mVisible, TrackElement(u"mVisible"), kSavedAndUndone);
  AddNodeMember(mpFilterDevices.Get(), TrackElement(u"mpFilterDevices"), kSavedAndUndone);
  InitTypeName();
  FillNoteColumnLists();
}

// The delegated constructor registers every member first; this one then replaces the defaults for
// a track that takes no notes.
TSequencerTrack::TSequencerTrack(TTrackKind kindWithoutNotes) : TSequencerTrack() {
  mTrackKind = kindWithoutNotes;
  mNumberOfVisibleNoteColumns = 0;
  mNumberOfVisibleEffectColumns = 1;
  mVolumeColumnIsVisible = false;
  mPanningColumnIsVisible = false;
  mDelayColumnIsVisible = false;
  mSampleEffectColumnIsVisible = false;
}

// Brings both lists to exactly kMaxNoteColumns entries. Missing states become active and missing
// names empty; a surplus is cut from the end, so the remaining entries keep their columns.
void TSequencerTrack::FillNoteColumnLists() {
  while (mNoteColumnStates.Count() < kMaxNoteColumns) {
    mNoteColumnStates.Append(TSequencerTrackTypes::kTrackStateActive);
  }
  while (mNoteColumnStates.Count() > kMaxNoteColumns) {
    mNoteColumnStates.RemoveAt(mNoteColumnStates.Count() - 1);
  }
  while (mNoteColumnNames.Count() < kMaxNoteColumns) {
    mNoteColumnNames.Append(TString());
  }
  while (mNoteColumnNames.Count() > kMaxNoteColumns) {
    mNoteColumnNames.RemoveAt(mNoteColumnNames.Count() - 1);
  }
}

void TSequencerTrack::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // A file may give any count; the pattern slots and the views rely on these ranges.
  mNumberOfVisibleNoteColumns.SetValue(std::clamp(mNumberOfVisibleNoteColumns.Value(), 0, kMaxNoteColumns));
  mNumberOfVisibleEffectColumns.SetValue(
      std::clamp(mNumberOfVisibleEffectColumns.Value(), 0, kMaxEffectColumns));
  FillNoteColumnLists();
  // The effective state is not a registered member, so it has to be derived again from the loaded
  // state and solo flag.
  UpdateEffectiveState();
}

// Null while the track has no parent or a parent of another kind; callers have to check.
TTrackSongContext* TSequencerTrack::SongContext() const {
  return dynamic_cast<TTrackSongContext*>(GetParentNode());
}

// The chain's accessor of its track by the track's own type, for the layers above: built beside
// the track, so that the chain does not include it.
TSequencerTrack* TTrackFilterDeviceChain::OwningTrack() const {
  return dynamic_cast<TSequencerTrack*>(GetParentNode());
}

// ---- state and solo

void TSequencerTrack::SetState(int state) {
  mState.SetValue(state);
  UpdateEffectiveState();
}

// Without real solo, both soloing and unsoloing set the track's own state to active, so an earlier
// mute is lost. With real solo that state is kept and only overlaid.
void TSequencerTrack::SetSoloed(bool soloed) {
  mSoloed = soloed;
  if (!IsRealSoloOn()) {
    mState.SetValue(kStateActive);
  }
  UpdateEffectiveState();
}

// With real solo the given state goes into the effective state alone, and mState keeps what the
// user set. Passing active ends the overlay, and a track that was muted before shows its mute
// again. Without real solo the state is overwritten and the track's own solo flag is dropped.
void TSequencerTrack::SetSoloedOutState(int state) {
  const bool active = state == kStateActive;
  if (IsRealSoloOn()) {
    mSoloedOut = !active;
    mEffectiveState.SetValue(active ? mState.Value() : state);
    return;
  }
  mSoloed = false;
  mState.SetValue(state);
  mEffectiveState.SetValue(state);
}

void TSequencerTrack::UpdateEffectiveState() {
  const int state = mState.Value();
  if (!IsRealSoloOn()) {
    mEffectiveState.SetValue(state);
    return;
  }
  if (state == kStateActive) {
    // A soloed-out track keeps the state the solo gave it.
    if (!mSoloedOut) {
      mEffectiveState.SetValue(kStateActive);
    }
    return;
  }
  // A soloed track sounds even when its own state says otherwise; switching the solo off brings
  // that state back.
  mEffectiveState.SetValue(mSoloed.Value() ? kStateActive : state);
}

// ---- visibility and layout

void TSequencerTrack::SetVisible(bool visible) {
  TTrackSongContext* song = SongContext();
  // The selection has to leave the track before it is hidden. It goes to the nearest visible
  // enclosing group, or else to the previous visible track.
  if (!visible && song && song->SelectedTrack() == this) {
    TSequencerTrack* group = GetParentGroup();
    while (group && !group->mVisible.Value()) {
      group = group->GetParentGroup();
    }
    const int index = group ? group->TrackIndex() : song->PreviousVisibleTrackIndex(mTrackIndex);
    // A negative index means that no track was found, and the selection stays.
    if (index >= 0) {
      song->SetSelectedTrackIndex(index);
    }
  }
  mVisible = visible;
}

void TSequencerTrack::SetCollapsed(bool collapsed) {
  TTrackSongContext* song = SongContext();
  // The cursor returns to the first column before the selected track collapses.
  if (collapsed && song && song->SelectedTrack() == this) {
    song->SelectedColumnIndex() = 0;
  }
  mCollapsed = collapsed;
}

void TSequencerTrack::SetNumberOfVisibleNoteColumns(int count) {
  const int old = mNumberOfVisibleNoteColumns.Value();
  if (count == old) {
    return;
  }
  mNumberOfVisibleNoteColumns = count;
  TTrackSongContext* song = SongContext();
  // The move needs a last visible column on both sides, so a count of 0 before or after skips it.
  // Going from 2 to 4 columns passes the indices 1 and 3.
  if (TrackKind() != kTrackKindNormal || old < 1 || count < 1 || !song) {
    return;
  }
  song->MoveTrackMidiCommandColumn(mTrackIndex, old - 1, count - 1);
}

void TSequencerTrack::SetVolumeColumnVisible(bool visible) { SetSubColumnVisible(mVolumeColumnIsVisible, visible); }

void TSequencerTrack::SetPanningColumnVisible(bool visible) {
  SetSubColumnVisible(mPanningColumnIsVisible, visible);
}

void TSequencerTrack::SetDelayColumnVisible(bool visible) { SetSubColumnVisible(mDelayColumnIsVisible, visible); }

void TSequencerTrack::SetSampleEffectColumnVisible(bool visible) {
  SetSubColumnVisible(mSampleEffectColumnIsVisible, visible);
}

void TSequencerTrack::SetSubColumnVisible(TObservableBaseType<bool>& flag, bool visible) {
  if (flag.Value() == visible) {
    return;
  }
  // The song keeps the pattern cursor on its part.
  if (TTrackSongContext* song = SongContext()) {
    // The flag is handed to the song and not set here.
    song->SetTrackSubColumnVisible(*this, flag, visible);
  } else {
    flag = visible;
  }
}

// Three sub-columns are fixed and the visible parts add to them: volume and delay give 3 + 2 + 2 =
// 7, and all four parts give 13.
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

// This hides as well as shows: each part's flag becomes whether the visible note columns use it.
// Without a pattern pool the flags stay as they are.
void TSequencerTrack::ShowUsedColumns() {
  const TTrackSongContext* song = SongContext();
  if (TrackKind() != kTrackKindNormal || !song || !song->FindPatternPool()) {
    return;
  }
  const TTrackNoteColumnPartsInUse used =
      song->NoteColumnPartsInUse(mTrackIndex, mNumberOfVisibleNoteColumns.Value());
  SetVolumeColumnVisible(used.mVolume);
  SetPanningColumnVisible(used.mPanning);
  SetDelayColumnVisible(used.mDelay);
  SetSampleEffectColumnVisible(used.mSampleEffect);
}

void TSequencerTrack::SetTrackIndex(int index) {
  if (index == mTrackIndex) {
    return;
  }
  // Observers hear of the change while the old index still stands, and again once the new one is
  // set.
  mTrackIndexChanged.Notify(TObservable::kWillChange);
  mTrackIndex = index;
  mTrackIndexChanged.Notify(TObservable::kDidChange);
}

// ---- groups

void TSequencerTrack::ClampRoutingToNesting() {
  // A routing of -n means the nth enclosing group, so it cannot reach further than the nesting
  // level. At level 1, -3 becomes -1; at level 0 it becomes 0, the master. Positive values do not
  // depend on the nesting and stay.
  if (mTrackRouting.Value() < 0) {
    mTrackRouting = std::max(mTrackRouting.Value(), -mGroupNestingLevel.Value());
  }
}

void TSequencerTrack::SetGroupParent(TSequencerTrack* parent, bool recursive) {
  const int level = parent ? parent->mGroupNestingLevel.Value() + 1 : 0;
  if (TrackKind() == kTrackKindGroup) {
    // The members must be collected before the level changes, because the search compares against
    // it. If a group moves from level 0 to 1 first, its members at level 1 no longer count as
    // deeper and the search ends at once.
    const std::vector<TSequencerTrack*> members = GetGroupMembers(false);
    mGroupNestingLevel = level;
    if (recursive) {
      for (TSequencerTrack* member : members) {
        member->SetGroupParent(this, true);
      }
    }
  } else {
    mGroupNestingLevel = level;
  }
  ClampRoutingToNesting();
}

// Changes this track alone; the members of a group keep their levels.
void TSequencerTrack::SetGroupNestingLevel(int level) {
  mGroupNestingLevel = level;
  ClampRoutingToNesting();
}

TSequencerTrack* TSequencerTrack::GetParentGroup() const {
  const TTrackSongContext* song = SongContext();
  if (mGroupNestingLevel.Value() == 0 || !song) {
    return nullptr;
  }
  const TDocumentList<TSequencerTrack>& tracks = song->Tracks();
  // The first group further on with a lower level is the parent: from a track at level 2, a group
  // at level 1 is found before one at level 0. A track that is not in the list starts at 0, and
  // the loop does not run.
  for (int i = tracks.IndexOf(this) + 1; i > 0 && i < tracks.Count(); ++i) {
    TSequencerTrack* track = tracks.At(i);
    if (track->TrackKind() == kTrackKindGroup && track->mGroupNestingLevel.Value() < mGroupNestingLevel.Value()) {
      return track;
    }
  }
  return nullptr;
}

std::vector<TSequencerTrack*> TSequencerTrack::GetGroupMembers(bool all) const {
  std::vector<TSequencerTrack*> members;
  const TTrackSongContext* song = SongContext();
  if (!song) {
    return members;
  }
  const TDocumentList<TSequencerTrack>& tracks = song->Tracks();
  const int level = mGroupNestingLevel.Value();
  // Walks back from the group, so the members come out in reverse list order. The first track that
  // is not nested deeper than this one ends the run.
  for (int i = tracks.IndexOf(this) - 1; i >= 0; --i) {
    TSequencerTrack* track = tracks.At(i);
    const int memberLevel = track->mGroupNestingLevel.Value();
    if (memberLevel <= level) {
      break;
    }
    // Without the all flag deeper tracks are passed over, but the walk goes on to the direct
    // members before them.
    if (all || memberLevel == level + 1) {
      members.push_back(track);
    }
  }
  return members;
}

// For a group with members the answer comes from their visibility, and one visible member at any
// depth makes it not collapsed. The stored flag counts only for an empty group.
bool TSequencerTrack::IsGroupCollapsed() const {
  const std::vector<TSequencerTrack*> members = GetGroupMembers(true);
  if (members.empty()) {
    return mCollapsed.Value();
  }
  return std::none_of(members.begin(), members.end(),
                      [](const TSequencerTrack* member) { return member->mVisible.Value(); });
}

void TSequencerTrack::CollapseGroup() {
  // Nested groups are hidden before their own members, as they stand behind them. A selection
  // inside therefore finds those groups already hidden and moves out to this one if it is visible.
  for (TSequencerTrack* member : GetGroupMembers(true)) {
    member->SetVisible(false);
  }
  SetCollapsed(true);
}

// ---- routing

TSequencerTrack* TSequencerTrack::GetRoutingTargetGroup() const {
  const int routing = mTrackRouting.Value();
  if (routing > 0) {
    // Positive routings name output pairs, not tracks.
    return nullptr;
  }
  if (routing == 0) {
    const TTrackSongContext* song = SongContext();
    // The master stands right after the sequencer tracks, so their count is its index.
    return song ? song->Tracks().At(song->GetSequencerTrackCount()) : nullptr;
  }
  const TSequencerTrack* group = this;
  // Climbs one group per step, so -2 gives the parent's parent; running out of groups gives null.
  for (int step = 0; step < -routing && group; ++step) {
    group = group->GetParentGroup();
  }
  return const_cast<TSequencerTrack*>(group);
}

// Follows the routing from group to group until it reaches the master or an output pair. Only
// groups where a step ends are compared, so a track routed with -2 is not reported as going into
// the group it skips.
bool TSequencerTrack::IsRoutedInto(const TSequencerTrack* group) const {
  const TSequencerTrack* track = this;
  // Every step goes to a group later in the list, so the walk ends.
  while (track && track->mTrackRouting.Value() < 0) {
    track = track->GetRoutingTargetGroup();
    if (track && track == group) {
      return true;
    }
  }
  return false;
}

// The order mirrors the routing numbers: a name's position less the number of enclosing groups is
// its routing. With two groups the outer one at 0 means -2, the inner one -1, "Master" 0 and the
// first output pair 1. The master track's list holds output pairs alone.
std::vector<TString> TSequencerTrack::GetTrackRoutingNames() const {
  std::vector<TString> names;
  if (TrackKind() != kTrackKindMaster) {
    for (const TSequencerTrack* group = GetParentGroup(); group; group = group->GetParentGroup()) {
      names.insert(names.begin(), group->mName.Value());
    }
    names.push_back(ExpandProductPlaceholders(TString(u"Master")));
  }
  // The names come from the audio device while it is open. Otherwise the engine's pair count
  // supplies generic ones, and with no engine either, no pairs are listed.
  if (const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
      devices && devices->IsAudioDeviceOpen()) {
    for (const TString& pair : devices->OutputPairNames()) {
      names.push_back(pair);
    }
  } else if (const TPlayerEngineHook* engine = TPlayerEngineHook::Instance()) {
    for (int pair = 0; pair < engine->OutputPairCount(); ++pair) {
      names.push_back(EngineOutputPairName(pair));
    }
  }
  return names;
}
