// Solo and mute across the song's tracks. A solo keeps playing what the soloed track's audio
// reaches (the groups it routes into, the sends its active send devices feed) and, for a
// group or a send, what feeds it; everything else gets the mute state. Without real solo the
// other tracks' states change; with it, their effective states only (TSequencerTrack).

#include "model/song/KorvaneSong.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/devices/MultiSendDevice.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>

namespace {

constexpr float kSoloOperationMergeMilliseconds = 2000.0f;

// Linear search by track index. The collectors below use it to keep their lists free of duplicates
// and, by that, to end their recursion.
bool IsListedTrack(const std::vector<int>& list, int index) {
  return std::find(list.begin(), list.end(), index) != list.end();
}

constexpr int kSoloTrackActive = TSequencerTrackTypes::kTrackStateActive;

}  // namespace

// Yields off only when the preference says exactly that. A missing preferences object or another
// stored value gives mute, so the result is never the active state and can be handed on as the
// state for silenced tracks.
int TKorvaneSong::TrackMuteState() const {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs && prefs->mDefaultTrackMuteMode.Value() == TSequencerTrackTypes::kTrackStateOff
             ? TSequencerTrackTypes::kTrackStateOff
             : TSequencerTrackTypes::kTrackStateMute;
}

// Without a preferences object the answer is false, and solo then works by changing the other
// tracks' states.
bool TKorvaneSong::IsRealSoloEnabled() const {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return prefs && prefs->mRealSoloEnabled.Value();
}

// ---- related tracks

bool TKorvaneSong::FeedsTrack(const TSequencerTrack& source, int index) const {
  // The list holds the sequencer tracks, then the master at GetSequencerTrackCount(), then the
  // sends. With 8 sequencer tracks the master is 8 and receiver 0 is track 9.
  const int firstSend = GetSequencerTrackCount() + 1;
  const TDocumentList<TFilterDevice>& devices = source.FilterDevices().Devices();
  // Position 0 is passed over: a new track's mixer is inserted there, and sends come behind it.
  for (int position = 1; position < devices.Count(); ++position) {
    const auto* send = dynamic_cast<const TMultiSendDevice*>(devices.At(position));
    if (!send || send->IsActiveParameter()->mValue.Value() <= 0.5f) {
      continue;
    }
    for (int output = 0; output < send->OutputCount(); ++output) {
      const int receiver = send->Output(output).ReceiverIndex();
      // The sign has to be tested first, because receiver -1 added to the first send's index would
      // give the master's index.
      if (receiver >= 0 && firstSend + receiver == index) {
        return true;
      }
    }
  }
  return false;
}

// Walks depth first along the audio path. The list doubles as the visited set: an index goes in
// before the recursion, so sends that feed each other in a circle end the walk. Entries already in
// the list are kept and not walked again, which lets SoloTrack gather several tracks into one
// list.
void TKorvaneSong::CollectTrackDestinations(int index, std::vector<int>& list) const {
  const TSequencerTrack* track = mpTracks->At(index);
  if (!track) {
    return;
  }
  // A negative routing leads into an enclosing group, as SetTrackGroup writes it with -1; zero or
  // more bypasses the groups.
  if (track->mTrackRouting.Value() < 0) {
    if (const TSequencerTrack* group = track->GetRoutingTargetGroup()) {
      const int groupIndex = group->TrackIndex();
      if (!IsListedTrack(list, groupIndex)) {
        list.push_back(groupIndex);
        CollectTrackDestinations(groupIndex, list);
      }
    }
  }
  const int count = mpTracks->Count();
  for (int k = GetSequencerTrackCount() + 1; k < count; ++k) {
    if (!IsListedTrack(list, k) && FeedsTrack(*track, k)) {
      list.push_back(k);
      CollectTrackDestinations(k, list);
    }
  }
}

// The reverse walk. For a send it takes each track that feeds it and recurses, so a feeding group
// brings its members along. For a group it takes the members that GetGroupMembers(true) returns,
// without recursing. Other kinds add nothing.
void TKorvaneSong::CollectTrackSources(int index, std::vector<int>& list) const {
  const TSequencerTrack* track = mpTracks->At(index);
  if (!track) {
    return;
  }
  if (track->TrackKind() == TSequencerTrack::kTrackKindSend) {
    for (int j = 0; j < mpTracks->Count(); ++j) {
      if (!IsListedTrack(list, j) && FeedsTrack(*mpTracks->At(j), index)) {
        list.push_back(j);
        CollectTrackSources(j, list);
      }
    }
  } else if (track->TrackKind() == TSequencerTrack::kTrackKindGroup) {
    // A member with its own output routing (zero or more) does not sound through the group and is
    // left out.
    for (TSequencerTrack* member : track->GetGroupMembers(true)) {
      if (member->mTrackRouting.Value() < 0 &&
          (member->GetRoutingTargetGroup() == track || member->IsRoutedInto(track)) &&
          !IsListedTrack(list, member->TrackIndex())) {
        list.push_back(member->TrackIndex());
      }
    }
  }
}

// ---- solo

void TKorvaneSong::SoloTrack(int index, int mode) {
  const TQueueFlushHold hold(kThreadRoleGui);
  const bool real = IsRealSoloEnabled();
  TSequencerTrack& track = *mpTracks->At(index);
  const int masterIndex = GetSequencerTrackCount();
  std::vector<int> destinations;
  CollectTrackDestinations(index, destinations);
  std::vector<int> sources;
  const TSequencerTrack::TTrackKind kind = track.TrackKind();
  if (kind == TSequencerTrack::kTrackKindSend || kind == TSequencerTrack::kTrackKindGroup) {
    CollectTrackSources(index, sources);
  }
  if (kind == TSequencerTrack::kTrackKindGroup) {
    // A soloed group also needs the sends its members feed directly. These walks can add the
    // group's own index, since its members route into it.
    for (const int source : sources) {
      CollectTrackDestinations(source, destinations);
    }
  }

  if (!real) {
    // A track that is the only active sequencer track already sounds soloed, even if its flag was
    // cleared, as MuteTrack does. Flagging it here lets the call undo the solo, provided it was
    // also the last one soloed.
    if (!track.mSoloed.Value() && track.mState.Value() == kSoloTrackActive) {
      bool otherActive = false;
      for (int j = 0; j < masterIndex; ++j) {
        otherActive = otherActive || (j != index && mpTracks->At(j)->mState.Value() == kSoloTrackActive);
      }
      if (index == masterIndex || !otherActive) {
        track.SetSoloed(true);
      }
    }
    // A flag can also come from another track's solo. Soloing track 3 flags its group 5 as well;
    // soloing 5 next must start a solo of its own, so its flag is dropped and the branch below
    // runs instead of the undo.
    if (track.mSoloed.Value() && index != mLastSoloedTrackIndex) {
      track.SetSoloed(false);
    }
  }

  if (!track.mSoloed.Value()) {
    for (int j = 0; j < mpTracks->Count(); ++j) {
      if (j == masterIndex) {
        continue;
      }
      TSequencerTrack& other = *mpTracks->At(j);
      // With real solo, solos add up: tracks flagged by earlier solos stay flagged and active.
      // Without it, only this track and its related tracks remain.
      if (j == index || IsListedTrack(sources, j) || IsListedTrack(destinations, j) ||
          (real && other.mSoloed.Value())) {
        other.SetSoloedOutState(kSoloTrackActive);
        other.SetSoloed(true);
      } else {
        other.SetSoloedOutState(mode);
      }
    }
    mLastSoloedOutMode.SetEnumValue(static_cast<TSequencerTrackTypes::TTrackState>(mode));
    mLastSoloedTrackIndex = index;
    return;
  }

  if (!real) {
    // Without real solo there is one solo at a time, so undoing it clears the flags of the whole
    // list and hands each track the active state.
    for (int j = 0; j < mpTracks->Count(); ++j) {
      mpTracks->At(j)->SetSoloed(false);
      mpTracks->At(j)->SetSoloedOutState(kSoloTrackActive);
    }
  } else {
    // The flag goes first, so that HasSoloedTrack answers for the other tracks only.
    track.SetSoloed(false);
    if (HasSoloedTrack()) {
      track.SetSoloedOutState(mode);
    }
    if (kind == TSequencerTrack::kTrackKindGroup) {
      for (const int source : sources) {
        mpTracks->At(source)->SetSoloed(false);
        mpTracks->At(source)->SetSoloedOutState(mode);
      }
    }
    // A destination stays soloed while another soloed track feeds it. If tracks 1 and 2 both feed
    // send 9, undoing 1 leaves 9 soloed as long as 2 is. Sends do not count as feeders.
    // CollectTrackDestinations follows the group route before the sends, so a group cleared here
    // no longer counts when a send it feeds comes up.
    for (const int destination : destinations) {
      std::vector<int> feeding;
      CollectTrackSources(destination, feeding);
      bool fedBySoloed = false;
      for (const int source : feeding) {
        const TSequencerTrack& feeder = *mpTracks->At(source);
        fedBySoloed = fedBySoloed || (source != destination &&
                                      feeder.TrackKind() != TSequencerTrack::kTrackKindSend && feeder.mSoloed.Value());
      }
      if (!fedBySoloed) {
        mpTracks->At(destination)->SetSoloed(false);
        mpTracks->At(destination)->SetSoloedOutState(mode);
      }
    }
    if (HasSoloedTrack()) {
      mLastSoloedTrackIndex = -1;
      return;
    }
  }
  // With the last solo gone, nothing is silenced any more; this also takes back the mode set on
  // the tracks above.
  if (!HasSoloedTrack()) {
    for (int j = 0; j < mpTracks->Count(); ++j) {
      if (j != masterIndex) {
        mpTracks->At(j)->SetSoloedOutState(kSoloTrackActive);
      }
    }
    mLastSoloedOutMode.SetEnumValue(TSequencerTrackTypes::kTrackStateActive);
  }
  // No track has index -1, so the next solo without real solo starts afresh instead of being taken
  // for a repeat.
  mLastSoloedTrackIndex = -1;
}

void TKorvaneSong::ToggleSoloTrack(int index) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Solo Track")), kSoloOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  // The master has no solo of its own. Toggling it acts on the whole list, and SoloAllTracks or
  // MuteAllTracks then sets its own operation name.
  if (IsMasterTrack(index)) {
    if (IsRealSoloEnabled()) {
      SoloAllTracks();
    } else {
      MuteAllTracks();
    }
    return;
  }
  SoloTrack(index, TrackMuteState());
}

void TKorvaneSong::SetTrackSoloed(int index, bool soloed) {
  const TSequencerTrack* track = mpTracks->At(index);
  if (track && track->mSoloed.Value() != soloed) {
    ToggleSoloTrack(index);
  }
}

void TKorvaneSong::SoloAllTracks() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Solo All Tracks")), kSoloOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  // Read before the loop, which changes the flags it depends on: a single soloed track makes the
  // call clear all flags, otherwise every track but the master is flagged.
  const bool any = HasSoloedTrack();
  const int masterIndex = GetSequencerTrackCount();
  for (int j = 0; j < mpTracks->Count(); ++j) {
    if (j != masterIndex) {
      mpTracks->At(j)->SetSoloedOutState(kSoloTrackActive);
      mpTracks->At(j)->SetSoloed(!any);
    }
  }
}

void TKorvaneSong::UnsoloAllTracks() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Unsolo All Tracks")), kSoloOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  for (int j = 0; j < mpTracks->Count(); ++j) {
    SetTrackSoloed(j, false);
  }
}

// ---- mute

void TKorvaneSong::MuteTrack(int index, int state) {
  if (index < 0 || index >= mpTracks->Count() || IsMasterTrack(index)) {
    return;
  }
  const TQueueFlushHold hold(kThreadRoleGui);
  const bool real = IsRealSoloEnabled();
  TSequencerTrack& track = *mpTracks->At(index);
  if (track.mState.Value() == kSoloTrackActive) {
    // Without real solo a silenced track cannot stay flagged as soloed; with real solo the flag
    // and the state are independent.
    if (!real) {
      track.SetSoloed(false);
    }
    track.SetState(state);
    return;
  }
  // Bringing back another track ends the exclusive solo, so all flags go, while the other tracks
  // keep their present states.
  if (!real && HasSoloedTrack()) {
    for (int j = 0; j < mpTracks->Count(); ++j) {
      if (mpTracks->At(j)->mSoloed.Value()) {
        mpTracks->At(j)->SetSoloed(false);
      }
    }
  }
  track.SetState(kSoloTrackActive);
  std::vector<int> destinations;
  CollectTrackDestinations(index, destinations);
  // The sends reached by the track, also through its groups, are activated with it, or its send
  // signal would stay silent. Groups on the way keep their state.
  for (const int destination : destinations) {
    if (mpTracks->At(destination)->TrackKind() == TSequencerTrack::kTrackKindSend) {
      mpTracks->At(destination)->SetState(kSoloTrackActive);
    }
  }
}

void TKorvaneSong::ToggleMuteTrack(int index) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Mute/Unmute Track")), kSoloOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  if (IsMasterTrack(index)) {
    MuteAllTracks();
    return;
  }
  MuteTrack(index, TrackMuteState());
}

void TKorvaneSong::MuteAllTracks() {
  if (mpTracks->Count() == 0) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Mute All Tracks")), kSoloOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  // Acts as a toggle: one track that is not active, the master included, is enough to turn the
  // call into unmuting everything.
  for (int j = 0; j < mpTracks->Count(); ++j) {
    if (mpTracks->At(j)->mState.Value() != kSoloTrackActive) {
      UnmuteAllTracks();
      return;
    }
  }
  const int state = TrackMuteState();
  const int masterIndex = GetSequencerTrackCount();
  for (int j = 0; j < mpTracks->Count(); ++j) {
    if (j != masterIndex) {
      mpTracks->At(j)->SetState(state);
    }
  }
}

void TKorvaneSong::UnmuteAllTracks() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Unmute All Tracks")), kSoloOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const bool real = IsRealSoloEnabled();
  for (int j = 0; j < mpTracks->Count(); ++j) {
    mpTracks->At(j)->SetState(kSoloTrackActive);
    // With every track active again, a solo made by changing states has nothing left to hold, so
    // its flags go too.
    if (!real) {
      mpTracks->At(j)->SetSoloed(false);
    }
  }
}
