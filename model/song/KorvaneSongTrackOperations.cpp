// The song's operations on its track list: counts, insertion of every kind, groups, deletion,
// moves and swaps, default names and the clamp of output routings. The references that follow
// the list are kept in KorvaneSongTrackReferences.cpp, solo and mute in
// KorvaneSongSoloAndMute.cpp.

#include "model/song/KorvaneSong.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/pattern/PatternPool.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackMixerDevice.h"

#include <algorithm>

namespace {

constexpr float kTrackOperationMergeMilliseconds = 2000.0f;

TString TrackOperationName(const char16_t* name) { return ExpandProductPlaceholders(TString(name)); }

// Pads to at least two digits and cuts nothing: 7 gives 07 and 123 stays 123.
TString TwoDigitTrackNumber(int number) { return IntToString(number, TString(u"%.2d")); }

// A default name is the prefix followed by one or more decimal digits and nothing else.
bool IsDefaultTrackName(const TString& name, const TString& prefix) { return IsPrefixFollowedByDigits(name, prefix); }

// A new track of the kind, named, with its kind's mixer appended to its empty chain.
template <class TTrack, class TMixer>
TPtr<TSequencerTrack> NewTrackOfKind(const TString& name) {
  const TPtr<TSequencerTrack> track(new TTrack());
  track->mName = name;
  TTrackFilterDeviceChain& chain = track->FilterDevices();
  // The chain is empty, so DeviceCount() is 0 and the mixer lands at position 0, the one the solo
  // code passes over when it looks for send devices.
  chain.InsertDevice(new TMixer(), chain.DeviceCount(), true);
  return track;
}

}  // namespace

// ---- counts and new tracks

int TKorvaneSong::SetNumberOfTracks(int sequencerCount, int masterAndSendCount) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(TrackOperationName(u"Change Number of Tracks"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  sequencerCount = std::max(sequencerCount, 0);
  // The master is never deleted: a song always has one.
  masterAndSendCount = std::max(masterAndSendCount, 1);
  // Tracks go one by one and come as one insertion of each kind, each new one named for its
  // place as InsertTrack and InsertSendTrack name it; the default names are renumbered once.
  const bool batchBefore = mBatchCountingTracks;
  // While this is set, DeleteTrack and InsertTracksAt leave the default names alone. The earlier
  // value is put back at the end, so inside an outer batch the renumbering is left to that batch.
  mBatchCountingTracks = true;
  while (GetSequencerTrackCount() > sequencerCount) {
    // Taking the last sequencer track each time means no remaining sequencer track changes its
    // index. The count is read again on every pass.
    DeleteTrack(GetSequencerTrackCount() - 1);
  }
  if (const int first = GetSequencerTrackCount(); first < sequencerCount) {
    std::vector<TPtr<TSequencerTrack>> added;
    // Numbers count from 1: with 4 tracks and 6 wanted, the new ones are numbered 05 and 06.
    for (int number = first + 1; number <= sequencerCount; ++number) {
      added.push_back(NewTrackOfKind<TSequencerTrack, TTrackMixerDevice>(
          ExpandProductPlaceholders(TString(u"Track ")) + TwoDigitTrackNumber(number)));
    }
    // The old sequencer count is also the master's index, so the new tracks go in right before the
    // master.
    InsertTracksAt(added, first);
  }
  // The count includes the master, so while it is above the minimum of 1 the last track in the
  // list is a send.
  while (GetMasterAndSendTrackCount() > masterAndSendCount) {
    DeleteTrack(mpTracks->Count() - 1);
  }
  if (const int first = GetMasterAndSendTrackCount(); first < masterAndSendCount) {
    std::vector<TPtr<TSequencerTrack>> added;
    // The count includes the master, so it is itself the next send number: a lone master gives 1
    // and the first send becomes S01.
    for (int number = first; number < masterAndSendCount; ++number) {
      added.push_back(
          NewTrackOfKind<TSequencerSendTrack, TSendTrackMixerDevice>(TString(u"S") + TwoDigitTrackNumber(number)));
    }
    InsertTracksAt(added, mpTracks->Count());
  }
  mBatchCountingTracks = batchBefore;
  if (!mBatchCountingTracks) {
    RenumberDefaultTrackNames();
  }
  // Reports the master and the sends as they are now, at least 1 since the request was raised to
  // that, and not the sequencer tracks.
  return GetMasterAndSendTrackCount();
}

void TKorvaneSong::InsertTrack(int index) {
  SetManeuverName(TrackOperationName(u"Insert Track"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  // The number is the new sequencer count, whatever the index. Outside a batch the renumbering at
  // the end of the insertion fits it to the place: inserted at index 2 among 8 tracks, number 09
  // becomes 03.
  const TString name = ExpandProductPlaceholders(TString(u"Track ")) + TwoDigitTrackNumber(GetSequencerTrackCount() + 1);
  InsertTrackAt(NewTrackOfKind<TSequencerTrack, TTrackMixerDevice>(name).Get(), index);
}

void TKorvaneSong::InsertSendTrack(int index) {
  SetManeuverName(TrackOperationName(u"Insert Send"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  // The master is in this count, so a song with two sends names the third one S03.
  const TString name = TString(u"S") + TwoDigitTrackNumber(GetMasterAndSendTrackCount());
  InsertTrackAt(NewTrackOfKind<TSequencerSendTrack, TSendTrackMixerDevice>(name).Get(), index);
}

void TKorvaneSong::InsertGroupTrack(int index, bool takeSelected) {
  // Groups stand before the master.
  if (index > GetSequencerTrackCount()) {
    return;
  }
  SetManeuverName(TrackOperationName(u"Insert Group"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const TString name = ExpandProductPlaceholders(TString(u"Group ")) + TwoDigitTrackNumber(GetSequencerTrackCount() + 1);
  const TPtr<TSequencerTrack> group = NewTrackOfKind<TSequencerGroupTrack, TGroupTrackMixerDevice>(name);
  InsertTrackAt(group.Get(), index);
  if (takeSelected) {
    // The selection is read after the insertion, when it can be the new group itself, which must
    // not be added to itself.
    if (TSequencerTrack* selected = SelectedTrack(); selected && selected != group.Get()) {
      AddTrackToGroup(selected, group.Get());
    }
  }
}

void TKorvaneSong::InsertTrackAt(TSequencerTrack* track, int index) {
  InsertTracksAt({TPtr<TSequencerTrack>(track)}, index);
}

// Inserts the tracks as one block starting at index, in the order given. The list and the groups
// come first, then the pattern slots, which are told the same tracks and place, then the
// references, the selection and the names. An empty vector changes nothing.
void TKorvaneSong::InsertTracksAt(const std::vector<TPtr<TSequencerTrack>>& tracks, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (tracks.empty()) {
    return;
  }
  SetManeuverName(TrackOperationName(u"Insert Track"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const int count = static_cast<int>(tracks.size());
  const int selected = mSelectedTrackIndex.Value();
  const int countBefore = mpTracks->Count();
  int sequencerCount = GetSequencerTrackCount();
  TSequencerTrack* group = nullptr;
  bool groupCollapsed = false;
  // The new tracks join the parent group of the track before the insertion place. Behind a group's
  // member that is the group; right behind a group track it is that group's own parent. At index 0
  // there is no track before and so no group.
  if (index >= 1) {
    group = mpTracks->At(index - 1)->GetParentGroup();
    groupCollapsed = group && group->IsGroupCollapsed();
  }
  // One at a time, the references would move once for each track that went in while the song
  // had sequencer tracks (not for those before its first one): here they move once, by that
  // many tracks, from the first such track's place on.
  int unshifted = count;
  std::vector<TSequencerTrack*> added;
  added.reserve(tracks.size());
  for (int i = 0; i < count; ++i) {
    TSequencerTrack* track = tracks[static_cast<std::size_t>(i)].Get();
    // The value count stands for "not found yet". Three tracks inserted into a song without
    // sequencer tracks give 1 here, because only the second meets an existing one; the references
    // then move by 2 from index + 1 on. With sequencer tracks present it is 0 and they move by the
    // full count.
    if (unshifted == count && sequencerCount > 0) {
      unshifted = i;
    }
    const TSequencerTrack::TTrackKind kind = track->TrackKind();
    if (kind != TSequencerTrack::kTrackKindMaster && kind != TSequencerTrack::kTrackKindSend) {
      ++sequencerCount;
    }
    mpTracks->InsertNode(track, index + i);
    SetTrackGroup(track, group, false);
    added.push_back(track);
  }
  // The collapsed state was read before the insertion; collapsing once more brings the newly
  // joined members into it.
  if (groupCollapsed) {
    group->CollapseGroup();
  }
  mpPatternPool->InsertTracks(added, index);
  for (TSequencerTrack* track : added) {
    track->mColorBlend = mpTracks->At(0)->mColorBlend.Value();
  }
  // Tracks appended at the end have nothing behind them whose references could move.
  if (index != countBefore && unshifted < count) {
    ShiftTrackReferences(index + unshifted, mpTracks->Count() - 1, count - unshifted);
  }
  // The selected index now names one of the inserted tracks, so the selection is set again to the
  // same number for a different track.
  if (selected >= index && selected < index + count) {
    SetSelectedTrackIndex(selected);
  }
  if (!mBatchCountingTracks) {
    RenumberDefaultTrackNames();
  }
}

// ---- groups

void TKorvaneSong::SetTrackGroup(TSequencerTrack* track, TSequencerTrack* target, bool recursive) {
  const TQueueFlushHold hold(kThreadRoleGui);
  // Without a target the track leaves its group, and its routing returns to 0, the master, since
  // no group is left for it to feed.
  if (!target) {
    track->SetGroupParent(nullptr, recursive);
    track->mTrackRouting = 0;
    return;
  }
  if (target->TrackKind() != TSequencerTrack::kTrackKindGroup) {
    // Grouping with a plain track: a new group right after it takes both.
    InsertGroupTrack(target->TrackIndex() + 1, false);
    // The new group went in behind the target, so the target's index still holds. InsertTracksAt
    // has already given the group the target's former parent, which makes it nest where the target
    // stood.
    TSequencerTrack* group = mpTracks->At(target->TrackIndex() + 1);
    target->SetGroupParent(group, recursive);
    target->mTrackRouting = -1;
    target = group;
  }
  track->SetGroupParent(target, recursive);
  // -1 routes into the direct parent and replaces an output routing the track had; MoveTrack saves
  // such routings beforehand and restores them.
  track->mTrackRouting = -1;
}

void TKorvaneSong::AddTrackToGroup(TSequencerTrack* track, TSequencerTrack* target) {
  // A track cannot join itself, and one already directly in the target has nothing to change.
  if (target == track || target == track->GetParentGroup()) {
    return;
  }
  SetManeuverName(TrackOperationName(u"Add Track to Group"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const TPtr<TSequencerTrack> held(track);
  const bool collapsed = target->TrackKind() == TSequencerTrack::kTrackKindGroup && target->IsGroupCollapsed();
  // Members stand before their group. A track right before the target is in place already;
  // otherwise MoveTrack brings it there, so that track 2 added to group 6 ends at 5. A result of
  // 0, as for a group moved among its own members, leaves the grouping alone.
  if (target->TrackIndex() == track->TrackIndex() + 1 ||
      MoveTrack(track->TrackIndex(), target->TrackIndex(), 0) != 0) {
    SetTrackGroup(track, target, true);
    // The track has just joined, so the group is collapsed again to cover it.
    if (collapsed) {
      if (TSequencerTrack* parent = track->GetParentGroup()) {
        parent->CollapseGroup();
      }
    }
  }
}

// ---- deletion, moves and swaps

void TKorvaneSong::DeleteTrack(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(TrackOperationName(u"Delete Track"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const int count = mpTracks->Count();
  // Held until the removal's notifications are done.
  const TPtr<TSequencerTrack> track(mpTracks->At(index));

  int next = index == mSelectedTrackIndex.Value() ? index - 1 : index;
  // Keeps the selection within the list as it will be after the removal: with 9 tracks the highest
  // index left is 7. The lower bound of 0 also covers a list of one track.
  const auto clampSelection = [count](int value) { return std::max(std::min(value, count - 2), 0); };
  next = clampSelection(next);
  // A hidden candidate, such as a member of a collapsed group, gives way to a visible track before
  // it, or behind it when the candidate is the first. The found index is clamped again because the
  // search runs on the list before the removal.
  if (const TSequencerTrack* candidate = mpTracks->At(next); candidate && !candidate->mVisible.Value()) {
    next = clampSelection(next == 0 ? NextVisibleTrackIndex(0) : PreviousVisibleTrackIndex(next));
  }
  SetSelectedTrackIndex(next);

  // References and pattern slots are looked up by index, so both are dealt with while the index
  // still names this track.
  ClearTrackReferences(index);
  mpPatternPool->DeleteTrack(index);
  if (track->TrackKind() == TSequencerTrack::kTrackKindGroup) {
    TSequencerTrack* parent = track->GetParentGroup();
    // Only the direct members are handed to the group's parent, or to none at the top level;
    // deeper ones stay in their own groups. Members hidden by a collapsed group are shown, as the
    // group that could expand them is going away.
    for (TSequencerTrack* member : track->GetGroupMembers(false)) {
      member->SetGroupParent(parent, true);
      if (!member->mVisible.Value()) {
        member->mVisible = true;
      }
    }
  }
  // The toggle needs the track still in the list: SoloTrack finds it by index and reads its
  // routing and sends to update the related tracks.
  if (track->mSoloed.Value()) {
    ToggleSoloTrack(index);
  }
  mpTracks->RemoveAt(index);
  // Behind the last track there is nothing to move; otherwise each later reference goes down by
  // one.
  if (index != count - 1) {
    ShiftTrackReferences(index + 1, count, -1);
  }
  if (!mBatchCountingTracks) {
    RenumberDefaultTrackNames();
  }
}

// Exchanges the list entries, their pattern slots and the references together, so that an index
// means the same track in all three. It sets no group or routing itself, which is why MoveTrack
// settles those around its swaps.
void TKorvaneSong::SwapTracks(int first, int second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(TrackOperationName(u"Swap Tracks"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  mpTracks->SwapElements(first, second);
  mpPatternPool->SwapTracks(first, second);
  SwapTrackReferencesOfTracks(first, second);
  if (!mBatchMovingTracks) {
    RenumberDefaultTrackNames();
  }
}

// Moves a track, or a group with all its members, to the place before the track now at to; to may
// equal the count for the end of the list. Mode decides which neighbour gives the group to join.
// Returns the distance asked for after clamping, or 0 if the order stayed the same, even where the
// grouping changed.
int TKorvaneSong::MoveTrack(int from, int to, int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int count = mpTracks->Count();
  if (count == 0) {
    return 0;
  }
  const int first = std::clamp(from, 0, count - 1);
  const int target = std::clamp(to, 0, count);
  const int delta = target - first;
  const TPtr<TSequencerTrack> moved(mpTracks->At(first));
  const bool isGroup = moved->TrackKind() == TSequencerTrack::kTrackKindGroup;
  // The group first, then its members nearest first; they stand before it and keep that order.
  std::vector<TPtr<TSequencerTrack>> block{moved};
  if (isGroup) {
    for (TSequencerTrack* member : moved->GetGroupMembers(true)) {
      block.emplace_back(member);
    }
  }
  const int blockSize = static_cast<int>(block.size());
  // The place right behind a track is also its own. For a group at 6 with members 3 to 5 the block
  // size is 4: target 3 (delta -3) and target 7 (delta 1) leave the order as it is, while targets
  // 4 to 6 lie inside the block and are refused below. An unchanged order still goes on to the
  // choice of the group.
  const bool unchanged = isGroup ? (delta == -(blockSize - 1) || delta == 1) : (delta == 0 || delta == 1);
  if (!unchanged && delta < 1 && delta > 1 - blockSize) {
    return 0;  // a group into itself
  }

  SetManeuverName(TrackOperationName(u"Move Track"), kTrackOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const bool batchBefore = mBatchMovingTracks;
  mBatchMovingTracks = true;
  std::vector<int> routings;
  for (const TPtr<TSequencerTrack>& track : block) {
    // Saved because both the flattening and SetTrackGroup overwrite the routings.
    routings.push_back(track->mTrackRouting.Value());
  }
  if (!unchanged) {
    std::vector<int> levelOffsets;
    for (const TPtr<TSequencerTrack>& track : block) {
      // Levels relative to the moved track, so the nesting inside the block can be rebuilt at
      // whatever depth the block ends up.
      levelOffsets.push_back(track->mGroupNestingLevel.Value() - moved->mGroupNestingLevel.Value());
    }
    for (const TPtr<TSequencerTrack>& track : block) {
      track->mTrackRouting = 0;
      track->SetGroupNestingLevel(0);
    }
    for (int pass = 0; pass < blockSize; ++pass) {
      // Towards the end, the group goes first and each member follows from one place earlier. With
      // a group at 3, members 1 and 2 and target 6, the passes move 3 to 5, 2 to 4 and 1 to 3, and
      // the block's order holds.
      if (first < target) {
        for (int j = first - pass; j <= first - pass + delta - 2; ++j) {
          SwapTracks(j, j + 1);
        }
      } else {
        // Towards the start, each pass takes the track at first. Once the group has left, its
        // nearest member has slid into that place; landing at target, it pushes the earlier ones
        // up by one, so the members again stand before the group.
        for (int j = first; j >= target + 1; --j) {
          SwapTracks(j - 1, j);
        }
      }
    }
    // As members stand before their group, the track behind the block tells which group the place
    // belongs to: itself if it is a group, otherwise its parent. At the end of the list there is
    // none.
    TSequencerTrack* after = mpTracks->At(moved->TrackIndex() + 1);
    TSequencerTrack* newParent = nullptr;
    if (after) {
      newParent = after->TrackKind() == TSequencerTrack::kTrackKindGroup ? after : after->GetParentGroup();
    }
    SetTrackGroup(moved.Get(), newParent, false);
    for (int p = 1; p < blockSize; ++p) {
      block[static_cast<std::size_t>(p)]->SetGroupNestingLevel(moved->mGroupNestingLevel.Value() +
                                                               levelOffsets[static_cast<std::size_t>(p)]);
    }
  }

  // The group the track joins, by mode.
  const int movedIndex = moved->TrackIndex();
  // Mode 0 looks at the track right before the block: for a group at 5 with two members that is 2.
  // Other modes look right behind it after a move, or at the target place if nothing moved. A
  // neighbour outside the list means no group.
  const int neighbour = mode == 0 ? movedIndex - blockSize : !unchanged ? movedIndex + 1 : target;
  if (neighbour < 0 || neighbour > count - 1) {
    SetTrackGroup(moved.Get(), nullptr, true);
  } else {
    TSequencerTrack* at = mpTracks->At(neighbour);
    TSequencerTrack* joined =
        mode == 1 && at->TrackKind() == TSequencerTrack::kTrackKindGroup ? at : at->GetParentGroup();
    TSequencerTrack* parent = moved->GetParentGroup();
    // Nothing changes if the track is already in that group, if the group is the track itself, or
    // if the neighbour is the group it is in.
    if (joined != parent && joined != moved.Get() && parent != at) {
      if (!joined) {
        SetTrackGroup(moved.Get(), nullptr, true);
      } else {
        bool movedEnclosesJoined = false;
        // Walks up from the chosen group. If the moved group encloses it, joining would make a
        // circle of parents, so the grouping stays as it is.
        for (TSequencerTrack* up = joined->GetParentGroup(); up; up = up->GetParentGroup()) {
          movedEnclosesJoined = movedEnclosesJoined || up == moved.Get();
        }
        if (!movedEnclosesJoined) {
          SetTrackGroup(moved.Get(), joined, true);
        }
      }
    }
  }

  // An output routing survives the move; members keep routing into their groups.
  for (int p = 0; p < blockSize; ++p) {
    TSequencerTrack& track = *block[static_cast<std::size_t>(p)];
    // A negative routing may not reach further out than the track is nested: -2 at level 1 becomes
    // -1, and at level 0 it becomes 0. Positive routings pass unchanged.
    const int routing = std::max(routings[static_cast<std::size_t>(p)], -track.mGroupNestingLevel.Value());
    // The moved track takes back only an output routing, otherwise it keeps what SetTrackGroup
    // gave it. The members take back theirs in any case, since the flattening set them to 0.
    if (routing > 0 || p > 0) {
      track.mTrackRouting = routing;
    }
  }
  RenumberDefaultTrackNames();
  mBatchMovingTracks = batchBefore;
  return unchanged ? 0 : delta;
}

// ---- names and routings

void TKorvaneSong::RenumberDefaultTrackNames() {
  const TString trackPrefix = ExpandProductPlaceholders(TString(u"Track "));
  const TString groupPrefix = ExpandProductPlaceholders(TString(u"Group "));
  const int masterIndex = GetSequencerTrackCount();
  for (int k = 0; k < masterIndex; ++k) {
    TObservableBaseType<TString>& name = mpTracks->At(k)->mName;
    for (const TString* prefix : {&trackPrefix, &groupPrefix}) {
      if (IsDefaultTrackName(name.Value(), *prefix)) {
        const TString renumbered = *prefix + TwoDigitTrackNumber(k + 1);
        if (!(renumbered == name.Value())) {
          name = renumbered;
        }
        break;
      }
    }
  }
  const TString sendPrefix(u"S");
  for (int k = masterIndex; k < mpTracks->Count(); ++k) {
    TObservableBaseType<TString>& name = mpTracks->At(k)->mName;
    if (IsDefaultTrackName(name.Value(), sendPrefix)) {
      // Counting from the master's index makes the first send number 1, in step with
      // InsertSendTrack.
      const TString renumbered = sendPrefix + TwoDigitTrackNumber(k - masterIndex);
      if (!(renumbered == name.Value())) {
        name = renumbered;
      }
    }
  }
}

// Asks the engine first unless it is being set up, then an audio device that is open and running.
// 0 means the number is unknown, and ClampTrackOutputRoutings then changes nothing.
int TKorvaneSong::CurrentOutputPairCount() const {
  if (const TPlayerEngineHook* engine = TPlayerEngineHook::Instance(); engine && !engine->IsSettingUp()) {
    return engine->OutputPairCount();
  }
  if (const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
      devices && devices->IsAudioDeviceOpen() && devices->IsAudioDeviceRunning()) {
    return static_cast<int>(devices->OutputPairNames().size());
  }
  return 0;
}

void TKorvaneSong::ClampTrackOutputRoutings() { ClampTrackOutputRoutings(CurrentOutputPairCount()); }

void TKorvaneSong::ClampTrackOutputRoutings(int pairCount) {
  // Without pairs nothing is known about the outputs (no engine, no running device, as in a
  // song loaded before the device opens): clamping would send every routed track to the master
  // and unroute every sample chain on each load.
  if (pairCount <= 0) {
    return;
  }
  const TQueueFlushHold hold(kThreadRoleGui);
  for (int index = 0; index < mpTracks->Count(); ++index) {
    TSequencerTrack& track = *mpTracks->At(index);
    const int routing = track.mTrackRouting.Value();
    // The master's routing counts pairs from 0, the other tracks' from 1 because their 0 is the
    // master. With 2 pairs the highest values are 1 and 2. Negative routings into groups lie below
    // either limit and stay.
    if (track.TrackKind() == TSequencerTrack::kTrackKindMaster) {
      if (routing >= pairCount) {
        track.mTrackRouting.SetValue(pairCount - 1);
      }
    } else if (routing > pairCount) {
      track.mTrackRouting.SetValue(pairCount);
    }
  }
  // Songs with this flag keep their sample chain routings, even those beyond the available pairs.
  if ((mSongFlags & kSongFlagNoSampleChainOutputCheck) != 0) {
    return;
  }
  for (int index = 0; index < mpInstruments->Count(); ++index) {
    TDocumentList<TSampleFilterDeviceChain>& chains = mpInstruments->At(index)->SampleGenerator().DeviceChains();
    for (int chain = 0; chain < chains.Count(); ++chain) {
      // Chain routings count pairs from 0. One that is out of range is set to -1, unrouted, and
      // not to the last pair as for tracks.
      if (chains.At(chain)->mRoutingIndex.Value() >= pairCount) {
        chains.At(chain)->mRoutingIndex.SetValue(-1);
      }
    }
  }
}
