// Pattern slots: aliases and their rules, forwarding, copies, kinds and sample commands, and
// the sequencer track's layout operations on real slots.

#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/Pattern.h"
#include "model/tracks/TrackMixerDevice.h"
#include "model/pattern/PatternMasterTrack.h"
#include "model/pattern/PatternSendTrack.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Drives slots through the pool of a real song and checks what they share with each other, their
// pattern and their track. An alias is stored as a pattern index, -1 for none, and stands for the
// slot of the same track in that pattern; reads and writes go to that target until the alias is
// released, reset or made unique. Column layout belongs to the sequencer track and the line count
// to the pattern, so a change through one slot shows in its neighbours. Tests that pass over the
// rules of CreateSlotAlias write the index directly. This helper lists the stored indices of track
// 0 in pattern order.
std::vector<int> AliasIndicesOfTrack0(TPatternPool& pool) {
  std::vector<int> aliases;
  for (int i = 0; i < pool.NumberOfPatterns(); ++i) {
    aliases.push_back(pool.PatternTrackAt(i, 0)->mAliasPatternIndex.Value());
  }
  return aliases;
}

// A line whose first note column holds only what `fill` sets in it.
template <class TFill>
TPatternLine FirstNoteColumnLine(TFill fill) {
  TPatternLineNoteColumn note;
  fill(note);
  TPatternLine line;
  line.SetNoteColumn(0, note, false);
  return line;
}

// Each case runs its steps in order on four patterns and compares the stored index of every slot,
// so side effects on slots that weren't addressed show as well.
TEST_F(PatternTrackTest, AliasesNeverChainAndNeverNameTheirOwnPattern) {
  struct TAliasCase {
    const char* mName;
    std::vector<std::pair<int, int>> mSteps;  // {slot's pattern, alias pattern}
    std::vector<int> mExpected;
  };
  // An alias to an alias is resolved when it is made: with slot 1 showing 2, slot 0 asks for 1 and
  // stores 2. If that resolves to the slot itself, nothing changes. When slot 0, shown by 1 and 2,
  // becomes an alias of 3, both are moved on to 3, since they would otherwise point at an alias.
  const TAliasCase cases[] = {
      {"own pattern", {{0, 0}}, {-1, -1, -1, -1}},
      {"A to B while B shows C gives A to C", {{1, 2}, {0, 1}}, {2, 2, -1, -1}},
      {"A to B while B shows A changes nothing", {{1, 0}, {0, 1}}, {-1, 0, -1, -1}},
      {"B and C follow A to D", {{1, 0}, {2, 0}, {0, 3}}, {3, 3, 3, -1}},
      {"a missing pattern", {{0, 9}}, {-1, -1, -1, -1}},
      {"minus one releases", {{0, 2}, {0, -1}}, {-1, -1, -1, -1}},
  };
  for (const TAliasCase& aliasCase : cases) {
    SCOPED_TRACE(aliasCase.mName);
    // BuildSong adds to the song it finds, and aliases of the case before would still be set, so
    // each case gets a new song.
    mSong = NewSong();
    BuildSong(1, 4);
    for (const auto& [pattern, alias] : aliasCase.mSteps) {
      Slot(pattern, 0).CreateSlotAlias(alias);
    }
    EXPECT_EQ(AliasIndicesOfTrack0(Pool()), aliasCase.mExpected);
  }
}

TEST_F(PatternTrackTest, AliasingTheOwnPatternOnlyNamesTheStep) {
  BuildSong(1, 2);
  // The scope holds the step open, so its name can be read before the step is closed.
  const TManeuverScope step(mSong.Get());
  Slot(0, 0).CreateSlotAlias(0);
  ASSERT_NE(mSong->OpenManeuver(), nullptr);
  EXPECT_EQ(SongUtf8(mSong->OpenManeuver()->Name()), "Create Pattern Slot Alias");
  EXPECT_EQ(Slot(0, 0).mAliasPatternIndex.Value(), -1);
}

TEST_F(PatternTrackTest, AnAliasShowsAndEditsItsTargetsLines) {
  BuildSong(2, 3);
  TPatternTrack& own = Slot(0, 1);
  TPatternTrack& target = Slot(1, 1);
  own.SetLine(3, LineWith("40", "0A", 1), false);
  target.SetLine(5, LineWith("20", "0B", 2), false);

  own.CreateSlotAlias(1);
  EXPECT_TRUE(own.IsAlias());
  // The qualified call reads the slot's own container and passes over the forwarding to the
  // target, which would report the target's lines here.
  EXPECT_EQ(own.TPatternLineContainer::Lines().Count(), 0) << "its own lines are gone";
  EXPECT_EQ(own.GetLine(5), target.GetLine(5));
  EXPECT_TRUE(own.IsLineEmpty(3));
  EXPECT_TRUE(own.HasContent());
  EXPECT_TRUE(own.ContentFlag().Value());

  Slot(2, 1).CreateSlotAlias(1);
  own.SetLine(7, LineWith("10", "0C", 3), false);
  EXPECT_FALSE(target.IsLineEmpty(7)) << "writing into an alias writes the target";
  EXPECT_FALSE(Slot(2, 1).IsLineEmpty(7)) << "and every other slot showing it sees it";

  // A reset of an alias only drops the link. Forwarding it like a write would empty the target for
  // all slots that show it.
  own.Reset();
  EXPECT_FALSE(own.IsAlias());
  EXPECT_FALSE(own.HasContent());
  EXPECT_FALSE(target.IsLineEmpty(5)) << "resetting an alias leaves the target";

  own.CreateSlotAlias(1);
  // The own lines were dropped when the alias was made, so there is nothing to come back to.
  own.ReleaseSlotAlias();
  EXPECT_FALSE(own.HasContent()) << "a released alias shows an empty slot";

  own.CreateSlotAlias(1);
  {
    const TManeuverScope step(mSong.Get());
    own.MakeSlotUnique();
    EXPECT_EQ(SongUtf8(mSong->OpenManeuver()->Name()), "Unique Pattern Slot Copy");
  }
  EXPECT_FALSE(own.IsAlias());
  EXPECT_EQ(own.TPatternLineContainer::Lines().Count(), 2);
  EXPECT_EQ(own.GetLine(5), target.GetLine(5));
  EXPECT_EQ(own.GetLine(7), target.GetLine(7));
  {
    const TManeuverScope step(mSong.Get());
    // The slot is already its own, so nothing is copied and its two lines stay.
    own.MakeSlotUnique();
    ASSERT_NE(mSong->OpenManeuver(), nullptr);
    EXPECT_EQ(SongUtf8(mSong->OpenManeuver()->Name()), "Unique Pattern Slot Copy") << "an own slot only names it";
  }
  EXPECT_EQ(own.TPatternLineContainer::Lines().Count(), 2);
}

TEST_F(PatternTrackTest, AnAliasFromAFileThatBreaksTheRulesReadsTheOwnLines) {
  BuildSong(1, 3);
  Slot(1, 0).SetLine(2, LineWith("30", "0A", 1), false);
  struct TBadAlias {
    const char* mName;
    int mSlotPattern;
    int mAlias;
    int mTargetAlias;
  };
  const TBadAlias cases[] = {{"its own pattern", 0, 0, -1},
                             {"no such pattern", 0, 40, -1},
                             {"an alias itself", 0, 1, 2},
                             {"a negative index", 0, -7, -1}};
  for (const TBadAlias& bad : cases) {
    SCOPED_TRACE(bad.mName);
    // Setting the value directly skips CreateSlotAlias, which would refuse or resolve these
    // indices. In the third case slot 1 is made an alias of 2 first, so slot 0 names an alias.
    Slot(1, 0).mAliasPatternIndex.SetValueSilently(bad.mTargetAlias);
    Slot(bad.mSlotPattern, 0).mAliasPatternIndex.SetValueSilently(bad.mAlias);
    EXPECT_EQ(Slot(bad.mSlotPattern, 0).GetAliasTarget(), nullptr);
    EXPECT_TRUE(Slot(bad.mSlotPattern, 0).IsLineEmpty(2));
    // All cases share one song, so both indices go back to -1 before the next one.
    Slot(bad.mSlotPattern, 0).mAliasPatternIndex.SetValueSilently(-1);
    Slot(1, 0).mAliasPatternIndex.SetValueSilently(-1);
  }
}

TEST_F(PatternTrackTest, AliasChangesSendTheOldIndexBeforeAndTheNewAfter) {
  BuildSong(2, 3);
  std::vector<std::vector<int>> events;
  // Logs code, pattern, track and alias index as the event carries them, and lets only codes 2 and
  // 3 through, which come before and after a change.
  struct TAliasListener : public TObserver {
    explicit TAliasListener(std::vector<std::vector<int>>& log) : TObserver(kThreadRoleGui), mLog(log) {}
    void OnAlias(TObservable* sender, int code) {
      const auto* event = dynamic_cast<TPatternTrackAliasChangedObservable*>(sender);
      if (event && (code == 2 || code == 3)) {
        mLog.push_back({code, event->mPatternIndex, event->mTrackIndex, event->mAliasPatternIndex});
      }
    }
    // Refers to the test's local vector, which is declared before the listener and so outlives it.
    std::vector<std::vector<int>>& mLog;
  };
  const TPtr<TAliasListener> listener(new TAliasListener(events));
  Slot(2, 1).AliasChangedObservable().AddNotifier(listener.Get(), &TAliasListener::OnAlias);
  // Leaves only the entries of the two calls below.
  events.clear();
  Slot(2, 1).CreateSlotAlias(0);
  Slot(2, 1).ReleaseSlotAlias();
  // Making the alias gives -1 under code 2 and 0 under code 3; releasing it gives 0 and then -1. A
  // listener can thus undo its view of the old target before it takes up the new one.
  EXPECT_EQ(events, (std::vector<std::vector<int>>{{2, 2, 1, -1}, {3, 2, 1, 0}, {2, 2, 1, 0}, {3, 2, 1, -1}}));
  Slot(2, 1).AliasChangedObservable().RemoveNotifier(listener.Get(), &TAliasListener::OnAlias);
}

TEST_F(PatternTrackTest, KindsHaveTheirColumnLimitsAndSampleCommands) {
  BuildSong(1, 1);
  struct TKindLimits {
    const char* mName;
    TPatternTrack* mSlot;
    int mMinNotes;
    int mMaxNotes;
    int mMinEffects;
  };
  // The song built here has only a normal track and the master, so the send slot is made by hand.
  // The pointer keeps it alive while the table refers to it.
  const TPtr<TPatternTrack> send(new TPatternSendTrack());
  // With one normal track, the master is track 1. Master and send slots have no note columns but
  // need at least one effect column.
  const TKindLimits kinds[] = {{"normal", &Slot(0, 0), 1, 12, 0},
                               {"master", &Slot(0, 1), 0, 0, 1},
                               {"send", send.Get(), 0, 0, 1}};
  for (const TKindLimits& kind : kinds) {
    SCOPED_TRACE(kind.mName);
    EXPECT_EQ(kind.mSlot->MinNoteColumns(), kind.mMinNotes);
    EXPECT_EQ(kind.mSlot->MaxNoteColumns(), kind.mMaxNotes);
    EXPECT_EQ(kind.mSlot->MinEffectColumns(), kind.mMinEffects);
    EXPECT_EQ(kind.mSlot->MaxEffectColumns(), 8);
  }
  EXPECT_NE(dynamic_cast<TPatternMasterTrack*>(&Slot(0, 1)), nullptr) << "the master's slot";
  struct TSampleCommand {
    const char* mNumber;
    bool mValid;
  };
  // Both characters count: 0Z, 0A, 0Y and 0S pass, other commands that start with 0 do not, and
  // neither does 1A.
  const TSampleCommand commands[] = {{"0Z", true},  {"0A", true},  {"0Y", true},  {"0S", true},  {"0L", false},
                                     {"0P", false}, {"0W", false}, {"0J", false}, {"0X", false}, {"ZT", false},
                                     {"ZB", false}, {"ZZ", false}, {"1A", false}};
  for (const TSampleCommand& command : commands) {
    EXPECT_EQ(Slot(0, 0).IsValidSampleEffectCommand(MakeCharacterPair(command.mNumber[0], command.mNumber[1])),
              command.mValid)
        << command.mNumber;
  }
}

TEST_F(PatternTrackTest, SlotsReadTheirLayoutFromTheSequencerTrack) {
  BuildSong(1, 2);
  Track(0).SetPanningColumnVisible(true);
  Track(0).mNumberOfVisibleEffectColumns = 3;
  for (int pattern = 0; pattern < 2; ++pattern) {
    EXPECT_TRUE(Slot(pattern, 0).PanningColumnIsVisible());
    EXPECT_EQ(Slot(pattern, 0).VisibleEffectColumns(), 3);
  }
  // Set through the slot of pattern 1, the flag lands on the track and is seen by the slot of
  // pattern 0.
  Slot(1, 0).SetDelayColumnIsVisible(true);
  EXPECT_TRUE(Track(0).mDelayColumnIsVisible.Value());
  EXPECT_TRUE(Slot(0, 0).DelayColumnIsVisible());
  EXPECT_EQ(Slot(0, 0).NumberOfLines(), 64);
  // The line count goes the other way: it belongs to the pattern, so the master's slot in pattern
  // 0 follows, while pattern 1 keeps its 64 lines.
  Slot(0, 0).SetNumberOfLines(32);
  EXPECT_EQ(Pool().PatternAt(0)->NumberOfLines(), 32) << "the pattern follows";
  EXPECT_EQ(Slot(0, 1).NumberOfLines(), 32) << "and so does every slot of it";
  EXPECT_EQ(Slot(1, 0).NumberOfLines(), 64);
}

TEST_F(PatternTrackTest, MoreNoteColumnsMoveTheMidiCommandsOfOwnSlotsOnly) {
  BuildSong(1, 3);
  Track(0).SetNumberOfVisibleNoteColumns(2);
  // The MIDI command sits in the panning of note column 1, the last of the two visible ones, with
  // its data in the first effect column.
  auto midiLine = [] {
    TPatternLine line;
    TPatternLineNoteColumn note;
    note.mInstrument = 3;
    note.mPanning = MakeCharacterPair('M', '1');
    line.SetNoteColumn(1, note, false);
    TPatternLineEffectColumn data;
    data.mNumber = MakeCharacterPair('4', '0');
    data.mValue = 0x20;
    line.SetEffectColumn(0, data, false);
    return line;
  };
  Slot(0, 0).SetLine(4, midiLine(), false);
  Slot(1, 0).SetLine(4, midiLine(), false);
  // Slot 2 shows the lines of slot 1. Rewriting them through the alias as well would work on the
  // same lines twice.
  Slot(2, 0).CreateSlotAlias(1);
  // Going from 2 to 4 columns moves the command from the old last column, 1, to the new last
  // column, 3.
  Track(0).SetNumberOfVisibleNoteColumns(4);
  for (int pattern = 0; pattern < 2; ++pattern) {
    SCOPED_TRACE(pattern);
    const TPatternLine& line = Slot(pattern, 0).GetLine(4);
    // Column 3 is read next, so the line must have grown to four columns.
    ASSERT_GE(line.NoteColumnCount(), 4);
    EXPECT_EQ(line.NoteColumn(3).mPanning, MakeCharacterPair('M', '1'));
    EXPECT_NE(line.NoteColumn(1).mPanning, MakeCharacterPair('M', '1'));
  }

  // From or to no note column nothing is rewritten.
  const TPatternLine before = Slot(0, 0).GetLine(4);
  // The steps are 4 to 0 and 0 to 1. The command stays in column 3 although only one column is
  // visible at the end.
  for (const int count : {0, 1}) {
    Track(0).SetNumberOfVisibleNoteColumns(count);
  }
  EXPECT_EQ(Slot(0, 0).GetLine(4), before);
}

TEST_F(PatternTrackTest, UsedColumnsAreFoundInEveryLinePosition) {
  BuildSong(1, 1);
  const TPatternLine panning =
      FirstNoteColumnLine([](TPatternLineNoteColumn& note) { note.mPanning = MakeCharacterPair('4', '0'); });
  Slot(0, 0).SetLine(300, panning, false);
  Track(0).ShowUsedColumns();
  EXPECT_TRUE(Track(0).mPanningColumnIsVisible.Value()) << "line 300 of a 64-line pattern";
  // The volume column is visible by default, so ShowUsedColumns also hides what no line uses.
  EXPECT_FALSE(Track(0).mVolumeColumnIsVisible.Value());
  EXPECT_FALSE(Track(0).mDelayColumnIsVisible.Value());
  EXPECT_FALSE(Track(0).mSampleEffectColumnIsVisible.Value());
}

// An alias slot's lines are its target's, which count with the target's pattern; a slot whose
// alias index names its own pattern is no alias and counts its own lines.
TEST_F(PatternTrackTest, UsedColumnsCountAliasTargetsOnceAndBrokenAliasesAsOwnSlots) {
  BuildSong(1, 3);
  const TPatternLine volume =
      FirstNoteColumnLine([](TPatternLineNoteColumn& note) { note.mVolume = MakeCharacterPair('4', '0'); });
  const TPatternLine delay = FirstNoteColumnLine([](TPatternLineNoteColumn& note) { note.mDelay = 0x20; });
  Slot(0, 0).SetLine(2, volume, false);
  // Pattern 1 has no lines of its own to offer; the volume is found in pattern 0.
  Slot(1, 0).CreateSlotAlias(0);
  Slot(2, 0).SetLine(7, delay, false);
  // Written directly because CreateSlotAlias ignores a slot's own pattern and would leave the
  // index at -1.
  Slot(2, 0).mAliasPatternIndex = 2;
  ASSERT_FALSE(Slot(2, 0).IsAlias());
  Track(0).ShowUsedColumns();
  EXPECT_TRUE(Track(0).mVolumeColumnIsVisible.Value());
  EXPECT_TRUE(Track(0).mDelayColumnIsVisible.Value()) << "the own lines of a slot whose alias names itself";
  EXPECT_FALSE(Track(0).mPanningColumnIsVisible.Value());
}

TEST_F(PatternTrackTest, ShowingOrHidingSubColumnsKeepsTheCursorsPart) {
  BuildSong(1, 1);
  // The cursor is a column index of the selected track, so only a change to that track's layout
  // has to move it.
  mSong->SetSelectedTrackIndex(0);
  TSequencerTrack& track = Track(0);
  track.SetPanningColumnVisible(true);
  track.SetDelayColumnVisible(true);
  // Layout: note 0, instrument 1-2, volume 3-4, panning 5-6, delay 7-8.
  struct TCursorCase {
    const char* mName;
    int mColumn;
    // A pointer to the setter lets each row name the sub-column it shows or hides.
    void (TSequencerTrack::*mSetter)(bool);
    bool mVisible;
    int mExpected;
    void (TSequencerTrack::*mUndo)(bool);
  };
  // The cursor goes to the first position of the part it was on. With volume hidden, delay starts
  // at 5, so 8 becomes 5, and the effect value moves from 11 to 9. With panning itself hidden, 6
  // falls back to 3, where volume starts. The sample effect column comes after delay, so 7 stays.
  const TCursorCase cases[] = {
      {"on delay, volume hidden", 8, &TSequencerTrack::SetVolumeColumnVisible, false, 5,
       &TSequencerTrack::SetVolumeColumnVisible},
      {"on panning, panning hidden", 6, &TSequencerTrack::SetPanningColumnVisible, false, 3,
       &TSequencerTrack::SetPanningColumnVisible},
      {"on delay, sample effect shown", 7, &TSequencerTrack::SetSampleEffectColumnVisible, true, 7,
       &TSequencerTrack::SetSampleEffectColumnVisible},
      {"in the effect value, volume hidden", 9 + 2, &TSequencerTrack::SetVolumeColumnVisible, false, 7 + 2,
       &TSequencerTrack::SetVolumeColumnVisible},
  };
  for (const TCursorCase& cursorCase : cases) {
    SCOPED_TRACE(cursorCase.mName);
    // Set in every round, since undoing the layout of the previous case may have moved the cursor.
    mSong->SelectedColumnIndex() = cursorCase.mColumn;
    (track.*cursorCase.mSetter)(cursorCase.mVisible);
    EXPECT_EQ(mSong->SelectedColumnIndex().Value(), cursorCase.mExpected);
    (track.*cursorCase.mUndo)(!cursorCase.mVisible);
  }
}

TEST_F(PatternTrackTest, SlotsWithAliasesAndEnvelopesSurviveSavingAndLoading) {
  BuildSong(1, 2);
  // The envelope below is bound to parameter 2 of this device, whose key name is "Volume".
  Track(0).FilterDevices().Devices().AppendNode(TPtr<TFilterDevice>(new TTrackMixerDevice()).Get());
  Slot(0, 0).SetLine(9, LineWith("20", "1A", 0x30), false);
  Slot(0, 0).mColorEnabled = true;
  Slot(0, 0).mColor = TColor(10, 20, 30);
  Slot(1, 0).CreateSlotAlias(0);
  Slot(0, 0).Automation().CreateEnvelope(0, 2, TEnvelope::kBipolar, 0.0f, 1, {{256, 0.5f}, {768, 0.25f}});
  const std::string saved = SavedText(*mSong, TDocumentNode::kSaveAllMembers);

  const TPtr<TKorvaneSong> loaded = NewSong();
  LoadText(*loaded, saved);
  // Equal text shows that nothing saved was lost or added. It can't show that indices resolve, so
  // the checks below follow the alias and the parameter.
  EXPECT_EQ(SavedText(*loaded, TDocumentNode::kSaveAllMembers), saved);
  TPatternTrack* alias = loaded->PatternPool().PatternTrackAt(1, 0);
  ASSERT_NE(alias, nullptr);
  // The target must be the slot in the loaded song's own pool, found again from the stored pattern
  // index.
  EXPECT_EQ(alias->GetAliasTarget(), loaded->PatternPool().PatternTrackAt(0, 0));
  EXPECT_EQ(alias->GetLine(9), Slot(0, 0).GetLine(9));
  const TPatternTrackAutomation& automation = loaded->PatternPool().PatternTrackAt(0, 0)->Automation();
  ASSERT_EQ(automation.EnvelopeCount(), 1);
  EXPECT_EQ(automation.EnvelopeAt(0)->Envelope().Points(), Slot(0, 0).Automation().EnvelopeAt(0)->Envelope().Points());
  EXPECT_EQ(automation.EnvelopeAt(0)->Envelope().mPolarity.Value(), TEnvelope::kBipolar);
  // The parameter is found through the device chain of the loaded song, so this fails if the
  // device or either index did not come back.
  ASSERT_NE(automation.EnvelopeAt(0)->GetParameter(), nullptr);
  EXPECT_EQ(SongUtf8(automation.EnvelopeAt(0)->GetParameter()->KeyName()), "Volume");
}

}  // namespace
