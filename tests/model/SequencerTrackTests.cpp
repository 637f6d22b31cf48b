// Sequencer tracks: defaults of the four kinds, loading, the devices a kind hosts, the
// effective state with and without real solo, groups, routing and routing names.

#include "model/devices/EffectDevice.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SequencerTrackTest : public SongTest {
protected:
  // A normal or group track at the end of the sequencer tracks, with its name and level.
  template <class TTrack>
  static TTrack* AddTrack(TKorvaneSong& song, const char16_t* name, int level) {
    // The local reference ends with this function, so the returned raw pointer is good only as
    // long as the song keeps the track.
    const TPtr<TTrack> track(new TTrack());
    track->mName = TString(name);
    track->mGroupNestingLevel = level;
    // The master is found at the index GetSequencerTrackCount(), so inserting there puts the new
    // track behind the last sequencer track and just in front of the master. Calls in sequence
    // therefore give the list order from left to right.
    song.Tracks().InsertNode(track.Get(), song.GetSequencerTrackCount());
    return track.Get();
  }
};

// A device of any kind name.
class TKindOnlyDevice : public TEffectDevice {
public:
  // Only the first name is filled, so whatever CanHostDevice answers for this device can't come
  // from its other two names.
  explicit TKindOnlyDevice(const char16_t* kind) : TEffectDevice(TString(kind), TString(), TString()) {}
};

std::vector<std::string> TrackRoutingNameTexts(const TSequencerTrack& track) {
  std::vector<std::string> texts;
  for (const TString& name : track.GetTrackRoutingNames()) {
    texts.push_back(SongUtf8(name));
  }
  return texts;
}

// Tracks are checked as built, outside a song, so these are the values of the constructors alone.
// The kinds differ in the note columns, the volume column and the sub-columns; the rest is the
// same for all four.
TEST_F(SequencerTrackTest, EveryKindStartsWithItsColumnLayout) {
  struct TKindDefaults {
    const char* mKind;
    TPtr<TSequencerTrack> mTrack;
    TSequencerTrack::TTrackKind mExpectedKind;
    int mNoteColumns;
    bool mVolumeShown;
  };
  TKindDefaults cases[] = {
      {"normal", TPtr<TSequencerTrack>(new TSequencerTrack()), TSequencerTrack::kTrackKindNormal, 1, true},
      {"master", TPtr<TSequencerTrack>(new TSequencerMasterTrack()), TSequencerTrack::kTrackKindMaster, 0, false},
      {"send", TPtr<TSequencerTrack>(new TSequencerSendTrack()), TSequencerTrack::kTrackKindSend, 0, false},
      {"group", TPtr<TSequencerTrack>(new TSequencerGroupTrack()), TSequencerTrack::kTrackKindGroup, 0, false},
  };
  for (TKindDefaults& kind : cases) {
    SCOPED_TRACE(kind.mKind);
    TSequencerTrack& track = *kind.mTrack;
    EXPECT_EQ(track.TrackKind(), kind.mExpectedKind);
    EXPECT_EQ(track.mNumberOfVisibleNoteColumns.Value(), kind.mNoteColumns);
    EXPECT_EQ(track.mNumberOfVisibleEffectColumns.Value(), 1);
    EXPECT_EQ(track.mVolumeColumnIsVisible.Value(), kind.mVolumeShown);
    EXPECT_FALSE(track.mPanningColumnIsVisible.Value());
    EXPECT_FALSE(track.mDelayColumnIsVisible.Value());
    EXPECT_FALSE(track.mSampleEffectColumnIsVisible.Value());
    EXPECT_EQ(track.mColor.Value(), TColor(220, 220, 220));
    EXPECT_EQ(track.mTrackRouting.Value(), 0);
    EXPECT_TRUE(track.mVisible.Value());
    // The counts are asserted, not just expected, because the loop below indexes twelve entries in
    // both lists.
    ASSERT_EQ(track.mNoteColumnStates.Count(), 12);
    ASSERT_EQ(track.mNoteColumnNames.Count(), 12);
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(track.mNoteColumnStates.At(i)->Value(), TSequencerTrackTypes::kTrackStateActive);
      EXPECT_TRUE(track.mNoteColumnNames.At(i)->Value().IsEmpty());
    }
    EXPECT_EQ(track.EffectiveState().Value(), TSequencerTrackTypes::kTrackStateActive);
    // A track that is in no song has no position, which reads as -1.
    EXPECT_EQ(track.TrackIndex(), -1);
    // Kinds without note columns report no sub-columns at all, although their twelve column states
    // and names exist.
    EXPECT_EQ(track.GetNoteColumnSubColumnCount(), kind.mExpectedKind == TSequencerTrack::kTrackKindNormal ? 5 : 0);
  }
}

// Each case is saved from one track and loaded into a fresh one, so the repairs seen here are
// those made while loading. The lists must come out with twelve entries whatever the file held,
// and the visible counts must lie within 0 to 12 note columns and 0 to 8 effect columns.
TEST_F(SequencerTrackTest, LoadingFillsTheNoteColumnListsAndBringsCountsIntoRange) {
  struct TLoadCase {
    const char* mName;
    int mStoredStates;
    int mNoteColumns;
    int mEffectColumns;
    int mExpectedNoteColumns;
    int mExpectedEffectColumns;
  };
  const TLoadCase cases[] = {
      {"four states", 4, 2, 3, 2, 3},
      {"fourteen states", 14, 12, 8, 12, 8},
      {"counts too high", 12, 40, 9, 12, 8},
      {"counts negative", 0, -3, -1, 0, 0},
  };
  for (const TLoadCase& loadCase : cases) {
    SCOPED_TRACE(loadCase.mName);
    TModelTestRoot<TSequencerTrack> source;
    TSequencerTrack& stored = source.Node();
    // A new track starts with twelve states, so the list is cut or extended until it has the
    // length the case wants in the file.
    while (stored.mNoteColumnStates.Count() > loadCase.mStoredStates) {
      stored.mNoteColumnStates.RemoveAt(stored.mNoteColumnStates.Count() - 1);
    }
    while (stored.mNoteColumnStates.Count() < loadCase.mStoredStates) {
      stored.mNoteColumnStates.Append(TSequencerTrackTypes::kTrackStateMute);
    }
    if (loadCase.mStoredStates > 0) {
      // Off differs from the active state a new track starts with, so finding it after loading
      // proves that the first state came from the file.
      stored.mNoteColumnStates.At(0)->SetValue(TSequencerTrackTypes::kTrackStateOff);
    }
    // The counts are written straight into the members, and the source track may hold values out
    // of range such as 40 or -3 until they are loaded.
    stored.mNumberOfVisibleNoteColumns = loadCase.mNoteColumns;
    stored.mNumberOfVisibleEffectColumns = loadCase.mEffectColumns;
    const std::string text = SavedText(source, 0);

    TModelTestRoot<TSequencerTrack> loaded;
    LoadText(loaded, text);
    const TSequencerTrack& track = loaded.Node();
    ASSERT_EQ(track.mNoteColumnStates.Count(), 12);
    EXPECT_EQ(track.mNoteColumnNames.Count(), 12);
    if (loadCase.mStoredStates > 0) {
      EXPECT_EQ(track.mNoteColumnStates.At(0)->Value(), TSequencerTrackTypes::kTrackStateOff);
    }
    // The loop begins behind the stored states. With four stored, columns 4 to 11 must have been
    // filled in as active; with twelve or fourteen stored there is nothing left to fill.
    for (int i = std::max(loadCase.mStoredStates, 1); i < 12; ++i) {
      EXPECT_EQ(track.mNoteColumnStates.At(i)->Value(), i < loadCase.mStoredStates
                                                           ? TSequencerTrackTypes::kTrackStateMute
                                                           : TSequencerTrackTypes::kTrackStateActive)
          << "column " << i;
    }
    // Values within the range pass unchanged, 40 note columns come down to 12 and 9 effect columns
    // to 8, and negative counts rise to 0.
    EXPECT_EQ(track.mNumberOfVisibleNoteColumns.Value(), loadCase.mExpectedNoteColumns);
    EXPECT_EQ(track.mNumberOfVisibleEffectColumns.Value(), loadCase.mExpectedEffectColumns);
  }
}

// The answer depends on the device's kind name and on the track's kind. The names are compared
// with their case: the master refuses "#Send" but takes "#send", which is treated like any name
// without a rule of its own.
TEST_F(SequencerTrackTest, EachKindHostsTheDevicesItCan) {
  struct THostCase {
    const char16_t* mDevice;
    bool mNormal;
    bool mMaster;
    bool mSend;
    bool mGroup;
  };
  const THostCase cases[] = {
      {u"#Send", true, false, true, true},
      {u"#Sidechain", true, false, true, true},
      {u"#Multiband Send", true, false, true, true},
      {u"*Velocity Tracker", true, false, false, false},
      {u"*Key Tracker", true, false, false, false},
      {u"#Line Input", true, true, true, true},
      {u"#send", true, true, true, true},
  };
  const TPtr<TSequencerTrack> normal(new TSequencerTrack());
  const TPtr<TSequencerTrack> master(new TSequencerMasterTrack());
  const TPtr<TSequencerTrack> send(new TSequencerSendTrack());
  const TPtr<TSequencerTrack> group(new TSequencerGroupTrack());
  for (const THostCase& hostCase : cases) {
    const TPtr<TKindOnlyDevice> device(new TKindOnlyDevice(hostCase.mDevice));
    SCOPED_TRACE(SongUtf8(device->DeviceName()));
    EXPECT_EQ(normal->CanHostDevice(*device), hostCase.mNormal);
    EXPECT_EQ(master->CanHostDevice(*device), hostCase.mMaster);
    EXPECT_EQ(send->CanHostDevice(*device), hostCase.mSend);
    EXPECT_EQ(group->CanHostDevice(*device), hostCase.mGroup);
  }
}

// The saved state and the effective state are checked side by side. With real solo they may part:
// soloing a track that is off leaves off saved and makes it play. Without real solo, both soloing
// and being soloed out write into the saved state, and the effective state is simply equal to it.
TEST_F(SequencerTrackTest, TheEffectiveStateFollowsRealSoloOrTheSavedState) {
  using S = TSequencerTrackTypes;
  // The one call a case makes after its initial state is set.
  enum TStep { kSetState, kSetSoloed, kSoloedOut };
  struct TStateCase {
    const char* mName;
    bool mRealSolo;
    int mInitialState;
    TStep mStep;
    // A track state for kSetState and kSoloedOut; for kSetSoloed a flag, where any value but 0
    // means soloed.
    int mArgument;
    int mState;
    bool mSoloed;
    int mEffective;
  };
  const TStateCase cases[] = {
      {"real solo: a soloed track that is off plays", true, S::kTrackStateOff, kSetSoloed, 1, S::kTrackStateOff,
       true, S::kTrackStateActive},
      {"real solo: soloed out keeps the saved state", true, S::kTrackStateActive, kSoloedOut, S::kTrackStateMute,
       S::kTrackStateActive, false, S::kTrackStateMute},
      {"real solo: a muted track that is not soloed stays muted", true, S::kTrackStateMute, kSetState,
       S::kTrackStateMute, S::kTrackStateMute, false, S::kTrackStateMute},
      {"solo off: soloing a muted track activates it", false, S::kTrackStateMute, kSetSoloed, 1,
       S::kTrackStateActive, true, S::kTrackStateActive},
      {"solo off: soloed out writes the state", false, S::kTrackStateActive, kSoloedOut, S::kTrackStateOff,
       S::kTrackStateOff, false, S::kTrackStateOff},
      {"solo off: the state is the effective state", false, S::kTrackStateActive, kSetState, S::kTrackStateMute,
       S::kTrackStateMute, false, S::kTrackStateMute},
  };
  for (const TStateCase& stateCase : cases) {
    SCOPED_TRACE(stateCase.mName);
    // The preference is set before the track exists, and again for every case, so no case depends
    // on the one before it.
    Prefs().mRealSoloEnabled = stateCase.mRealSolo;
    const TPtr<TSequencerTrack> track(new TSequencerTrack());
    track->SetState(stateCase.mInitialState);
    switch (stateCase.mStep) {
      case kSetState:
        track->SetState(stateCase.mArgument);
        break;
      case kSetSoloed:
        track->SetSoloed(stateCase.mArgument != 0);
        break;
      case kSoloedOut:
        track->SetSoloedOutState(stateCase.mArgument);
        break;
    }
    // The saved state is read from the member itself, since EffectiveState() would hide a wrong
    // value whenever real solo overrides it.
    EXPECT_EQ(track->mState.Value(), stateCase.mState);
    EXPECT_EQ(track->mSoloed.Value(), stateCase.mSoloed);
    EXPECT_EQ(track->EffectiveState().Value(), stateCase.mEffective);
  }
}

// With real solo, a track remembers its own state apart from the one imposed by another track's
// solo. The steps impose mute, change the saved state under it, and then lift the solo.
TEST_F(SequencerTrackTest, LiftingASoloWithRealSoloRestoresTheSavedState) {
  Prefs().mRealSoloEnabled = true;
  const TPtr<TSequencerTrack> track(new TSequencerTrack());
  track->SetState(TSequencerTrackTypes::kTrackStateOff);
  track->SetSoloedOutState(TSequencerTrackTypes::kTrackStateMute);
  EXPECT_TRUE(track->IsSoloedOut());
  EXPECT_EQ(track->EffectiveState().Value(), TSequencerTrackTypes::kTrackStateMute);
  // This reaches only the saved state. The imposed mute goes on deciding what is heard, so the
  // change shows up only after the solo is lifted.
  track->SetState(TSequencerTrackTypes::kTrackStateActive);
  EXPECT_EQ(track->EffectiveState().Value(), TSequencerTrackTypes::kTrackStateMute) << "still soloed out";
  // Passing the active state is what lifts the solo. The effective state then comes from the
  // latest saved state, active, and not from the off that was saved when the solo began.
  track->SetSoloedOutState(TSequencerTrackTypes::kTrackStateActive);
  EXPECT_FALSE(track->IsSoloedOut());
  EXPECT_EQ(track->EffectiveState().Value(), TSequencerTrackTypes::kTrackStateActive);
}

// A negative routing counts groups outwards, -1 being the nearest, so a track can't point further
// out than its nesting level. Routing -3 becomes -1 at level 1 and -2 at level 2, and -2 becomes 0
// at level 0. Routings of 0 and above are not groups and stay as they are.
TEST_F(SequencerTrackTest, TheNestingLevelBoundsGroupRoutings) {
  struct TRoutingCase {
    int mRouting;
    int mLevel;
    int mExpected;
  };
  const TRoutingCase cases[] = {{-3, 1, -1}, {-1, 1, -1}, {-2, 0, 0}, {0, 1, 0}, {2, 1, 2}, {-3, 2, -2}};
  for (const TRoutingCase& routingCase : cases) {
    SCOPED_TRACE(routingCase.mRouting);
    const TPtr<TSequencerTrack> track(new TSequencerTrack());
    // The routing has to be in place first, because it is SetGroupNestingLevel that brings it into
    // range.
    track->mTrackRouting = routingCase.mRouting;
    track->SetGroupNestingLevel(routingCase.mLevel);
    EXPECT_EQ(track->mGroupNestingLevel.Value(), routingCase.mLevel);
    EXPECT_EQ(track->mTrackRouting.Value(), routingCase.mExpected);
  }
}

// Track list: Lead(2) Bass(2) B(1) Pad(1) A(0) Drums(0) | Mst
TEST_F(SequencerTrackTest, GroupsAreFoundFromTheListOrderAndLevels) {
  const TPtr<TKorvaneSong> song = NewSong();
  TSequencerTrack* lead = AddTrack<TSequencerTrack>(*song, u"Lead", 2);
  TSequencerTrack* bass = AddTrack<TSequencerTrack>(*song, u"Bass", 2);
  TSequencerTrack* inner = AddTrack<TSequencerGroupTrack>(*song, u"B", 1);
  TSequencerTrack* pad = AddTrack<TSequencerTrack>(*song, u"Pad", 1);
  TSequencerTrack* outer = AddTrack<TSequencerGroupTrack>(*song, u"A", 0);
  TSequencerTrack* drums = AddTrack<TSequencerTrack>(*song, u"Drums", 0);
  // The master follows the last sequencer track, so the sequencer track count is its index.
  TSequencerTrack* master = song->Tracks().At(song->GetSequencerTrackCount());

  // A group stands behind its members, so the parent is looked for to the right: from Lead at
  // level 2, past Bass, to B, the group at level 1.
  EXPECT_EQ(lead->GetParentGroup(), inner);
  EXPECT_EQ(inner->GetParentGroup(), outer);
  EXPECT_EQ(pad->GetParentGroup(), outer);
  EXPECT_EQ(outer->GetParentGroup(), nullptr);
  EXPECT_EQ(drums->GetParentGroup(), nullptr);
  // Members come back in reverse list order, walking left from the group. The flag decides whether
  // members of inner groups are included: false gives Pad and B, true goes on to Bass and Lead.
  EXPECT_EQ(outer->GetGroupMembers(false), (std::vector<TSequencerTrack*>{pad, inner}));
  EXPECT_EQ(outer->GetGroupMembers(true), (std::vector<TSequencerTrack*>{pad, inner, bass, lead}));
  EXPECT_EQ(inner->GetGroupMembers(true), (std::vector<TSequencerTrack*>{bass, lead}));

  struct TTargetCase {
    int mRouting;
    // For routing 0 this is the master, although it is no group; for a positive routing it is
    // null.
    TSequencerTrack* mTarget;
    bool mIntoInner;
    bool mIntoOuter;
  };
  const TTargetCase cases[] = {
      {0, master, false, false}, {1, nullptr, false, false}, {-1, inner, true, false}, {-2, outer, false, true}};
  for (const TTargetCase& targetCase : cases) {
    SCOPED_TRACE(targetCase.mRouting);
    lead->mTrackRouting = targetCase.mRouting;
    EXPECT_EQ(lead->GetRoutingTargetGroup(), targetCase.mTarget);
    EXPECT_EQ(lead->IsRoutedInto(inner), targetCase.mIntoInner);
    // Lead routed to B does not count as routed into A here, because B itself still has its
    // default routing 0, which goes to the master.
    EXPECT_EQ(lead->IsRoutedInto(outer), targetCase.mIntoOuter);
  }
  // The inner group plays into the outer one, so a track routed to the inner group reaches it.
  inner->mTrackRouting = -1;
  lead->mTrackRouting = -1;
  EXPECT_TRUE(lead->IsRoutedInto(outer));

  // A level that names more groups than the list holds stops at the first missing one.
  drums->mGroupNestingLevel = 3;
  // Drums is the last sequencer track, so no group follows it and none of the three steps outwards
  // can be taken. The null target must also make IsRoutedInto answer false.
  drums->mTrackRouting = -3;
  EXPECT_EQ(drums->GetRoutingTargetGroup(), nullptr);
  EXPECT_FALSE(drums->IsRoutedInto(outer));

  // Members follow their group one level deeper.
  outer->SetGroupParent(nullptr, true);
  EXPECT_EQ(outer->mGroupNestingLevel.Value(), 0);
  // Back to 0, so that the next step has a known parent level to count from: B under Drums gets
  // level 1, and its member Lead gets level 2.
  drums->mGroupNestingLevel = 0;
  inner->SetGroupParent(drums, true);
  EXPECT_EQ(inner->mGroupNestingLevel.Value(), 1);
  EXPECT_EQ(lead->mGroupNestingLevel.Value(), 2);
}

// For a group with members, collapsed is an answer worked out from whether any member shows; only
// an empty group has to fall back on its own flag.
TEST_F(SequencerTrackTest, CollapsingAGroupHidesAllItsMembers) {
  const TPtr<TKorvaneSong> song = NewSong();
  TSequencerTrack* lead = AddTrack<TSequencerTrack>(*song, u"Lead", 2);
  TSequencerTrack* inner = AddTrack<TSequencerGroupTrack>(*song, u"B", 1);
  TSequencerTrack* outer = AddTrack<TSequencerGroupTrack>(*song, u"A", 0);
  TSequencerTrack* empty = AddTrack<TSequencerGroupTrack>(*song, u"E", 0);
  EXPECT_FALSE(outer->IsGroupCollapsed());
  outer->CollapseGroup();
  // Lead sits in the inner group, so the collapse of the outer one has to reach members at every
  // depth.
  EXPECT_FALSE(lead->mVisible.Value());
  EXPECT_FALSE(inner->mVisible.Value());
  EXPECT_TRUE(outer->mCollapsed.Value());
  EXPECT_TRUE(outer->IsGroupCollapsed());
  // Showing a single nested member is enough to make the outer group count as open again.
  lead->SetVisible(true);
  EXPECT_FALSE(outer->IsGroupCollapsed()) << "one member shows";
  EXPECT_FALSE(empty->IsGroupCollapsed());
  empty->SetCollapsed(true);
  EXPECT_TRUE(empty->IsGroupCollapsed()) << "a group without members answers its flag";
}

TEST_F(SequencerTrackTest, HidingTheSelectedTrackSelectsItsVisibleGroupOrAnEarlierTrack) {
  const TPtr<TKorvaneSong> song = NewSong();
  AddTrack<TSequencerTrack>(*song, u"Kick", 0);
  TSequencerTrack* lead = AddTrack<TSequencerTrack>(*song, u"Lead", 2);
  TSequencerTrack* inner = AddTrack<TSequencerGroupTrack>(*song, u"B", 1);
  AddTrack<TSequencerGroupTrack>(*song, u"A", 0);
  TSequencerTrack* snare = AddTrack<TSequencerTrack>(*song, u"Snare", 0);

  // The list is Kick 0, Lead 1, B 2, A 3, Snare 4.
  song->SetSelectedTrackIndex(lead->TrackIndex());
  // The member is written directly, without SetVisible, because B only has to be found hidden when
  // Lead looks for a track to hand the selection to.
  inner->mVisible = false;
  lead->SetVisible(false);
  EXPECT_EQ(song->mSelectedTrackIndex.Value(), 3) << "the outer group, the inner one is hidden";

  song->SetSelectedTrackIndex(snare->TrackIndex());
  // A column other than the first is selected, so that the reset to 0 on collapsing can be seen.
  song->SelectedColumnIndex() = 2;
  snare->SetCollapsed(true);
  EXPECT_EQ(song->SelectedColumnIndex().Value(), 0);
  snare->SetVisible(false);
  // Snare is in no group, so the selection goes to the nearest visible track before it, A at index
  // 3.
  EXPECT_EQ(song->mSelectedTrackIndex.Value(), 3);
}

TEST_F(SequencerTrackTest, RoutingNamesListTheGroupsTheMasterAndTheOutputPairs) {
  const TPtr<TKorvaneSong> song = NewSong();
  TSequencerTrack* lead = AddTrack<TSequencerTrack>(*song, u"Lead", 2);
  AddTrack<TSequencerGroupTrack>(*song, u"B", 1);
  AddTrack<TSequencerGroupTrack>(*song, u"A", 0);
  TSequencerTrack* master = song->Tracks().At(song->GetSequencerTrackCount());

  // The groups are listed from the outermost inwards, so A comes before B although it stands later
  // in the track list. The master gets no entry for itself, and its list is empty while there are
  // no output pairs.
  EXPECT_EQ(TrackRoutingNameTexts(*lead), (std::vector<std::string>{"A", "B", "Master"})) << "no engine";
  EXPECT_TRUE(TrackRoutingNameTexts(*master).empty());

  // The engine is not handed to the tracks: its existence alone makes the output pairs appear, so
  // the order in which these fakes are created is part of the test.
  TFakePlayerEngine engine;
  // Each pair covers two channels counted from 1, so two pairs read "1 + 2" and "3 + 4".
  engine.mOutputPairCount = 2;
  EXPECT_EQ(TrackRoutingNameTexts(*lead),
            (std::vector<std::string>{"A", "B", "Master", "Output 1 + 2", "Output 3 + 4"}));
  EXPECT_EQ(TrackRoutingNameTexts(*master), (std::vector<std::string>{"Output 1 + 2", "Output 3 + 4"}));
  engine.mSettingUp = true;
  EXPECT_EQ(TrackRoutingNameTexts(*master), std::vector<std::string>{}) << "an engine being set up counts as none";
  engine.mSettingUp = false;

  // As with the engine, creating this object is enough for it to be found. Its names may replace
  // the numbered ones only while the audio device is open.
  TFakeAudioAndMidiDevices devices;
  devices.mOutputPairNames = {TString(u"Main L/R"), TString(u"Aux")};
  EXPECT_EQ(TrackRoutingNameTexts(*master), (std::vector<std::string>{"Output 1 + 2", "Output 3 + 4"}))
      << "a closed device names nothing";
  devices.mAudioDeviceOpen = true;
  // The device's names take the place of the numbered ones pair by pair, behind the groups and the
  // master.
  EXPECT_EQ(TrackRoutingNameTexts(*lead), (std::vector<std::string>{"A", "B", "Master", "Main L/R", "Aux"}));
}

}  // namespace
