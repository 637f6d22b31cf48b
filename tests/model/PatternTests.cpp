// Patterns: their defaults and index, the length that reaches every slot, slot indices and
// kinds, the delegates of the pool, clearing, and the slot events.

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternGroupTrack.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Supplies a line change delegate that notes only the row. The delegate is a plain function, so
// the test object travels along as a void pointer and is cast back here. Rows of all tracks land
// in one list, in the order of the writes.
class PatternTest : public PatternTrackTest {
protected:
  static void CountLineChange(void* test, TPattern*, TPatternTrack* track, int row, const TPatternLine&,
                              const TPatternLine&) {
    static_cast<PatternTest*>(test)->mLineChanges.push_back(row);
  }
  std::vector<int> mLineChanges;
};

TEST_F(PatternTest, ANewPatternHasItsDefaultsAndNoIndexUntilListedOrGiven) {
  const TPtr<TPattern> pattern(new TPattern());
  EXPECT_EQ(pattern->NumberOfLines(), 64);
  EXPECT_TRUE(pattern->mName.Value().IsEmpty());
  // A pattern outside a pool has no place to derive an index from, hence -1 until SetIndex gives
  // one. A pattern in a pool reports its place there without being told.
  EXPECT_EQ(pattern->GetIndex(), -1);
  EXPECT_EQ(pattern->TrackCount(), 0);
  pattern->SetIndex(5);
  EXPECT_EQ(pattern->GetIndex(), 5);
  BuildSong(1, 2);
  EXPECT_EQ(Pool().PatternAt(1)->GetIndex(), 1) << "its place in the pool";
}

TEST_F(PatternTest, TheLengthReachesEverySlotAtOnceAndStaysInRange) {
  BuildSong(3, 1);
  TPattern& pattern = *Pool().PatternAt(0);
  struct TLengthCase {
    int mSet;
    int mExpected;
  };
  // The allowed lengths are 1 to 512. Values outside are brought to the nearer end: 900 becomes
  // 512, and both 0 and -4 become 1.
  for (const TLengthCase& length : {TLengthCase{32, 32}, TLengthCase{512, 512}, TLengthCase{900, 512},
                                    TLengthCase{0, 1}, TLengthCase{-4, 1}}) {
    SCOPED_TRACE(length.mSet);
    pattern.SetNumberOfLines(length.mSet);
    EXPECT_EQ(pattern.NumberOfLines(), length.mExpected);
    for (int i = 0; i < pattern.TrackCount(); ++i) {
      EXPECT_EQ(pattern.Track(i)->NumberOfLines(), length.mExpected);
    }
  }
}

TEST_F(PatternTest, ALengthFromAFileIsBroughtIntoRangeBeforeItReachesTheSlots) {
  BuildSong(1, 1);
  Pool().PatternAt(0)->SetNumberOfLines(16);
  // The envelope created next belongs to device 0, parameter 1, so the track needs a device first.
  Track(0).FilterDevices().Devices().AppendNode(TPtr<TFilterDevice>(new TTrackMixerDevice()).Get());
  Slot(0, 0).Automation().CreateEnvelope(0, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  std::string saved = SavedText(*mSong, TDocumentNode::kSaveAllMembers);
  const std::string stored = "<NumberOfLines>16</NumberOfLines>";
  const std::size_t at = saved.find(stored);
  // Without the stored text there is nothing to replace, and std::string::replace would throw on
  // npos, so the test stops here.
  ASSERT_NE(at, std::string::npos);
  saved.replace(at, stored.size(), "<NumberOfLines>4000</NumberOfLines>");
  const TPtr<TKorvaneSong> loaded = NewSong();
  LoadText(*loaded, saved);
  TPattern& pattern = *loaded->PatternPool().PatternAt(0);
  EXPECT_EQ(pattern.NumberOfLines(), 512);
  EXPECT_EQ(pattern.Track(0)->NumberOfLines(), 512);
  // An envelope counts 256 units a line, so 512 lines give 131072. The unlimited 4000 would give
  // 1024000, which shows that the length was limited before the envelope got it.
  EXPECT_EQ(pattern.Track(0)->Automation().EnvelopeAt(0)->Envelope().mLength.Value(), 512 * 256);
}

TEST_F(PatternTest, SlotsKnowTheirPlaceAfterInsertionsSwapsAndRemovals) {
  BuildSong(3, 2);
  // The second pattern is used on purpose: its expected index 1 cannot be confused with a zero
  // that was never set.
  TPattern& pattern = *Pool().PatternAt(1);
  // Run after each change of the list. A slot and its automation both have to report the current
  // place, not the one they were created at.
  const auto expectPlaces = [&] {
    for (int i = 0; i < pattern.TrackCount(); ++i) {
      EXPECT_EQ(pattern.Track(i)->GetTrackIndex(), i);
      EXPECT_EQ(pattern.Track(i)->GetPatternIndex(), 1);
      EXPECT_EQ(pattern.Track(i)->Automation().GetTrackIndex(), i);
    }
  };
  expectPlaces();
  pattern.Tracks().SwapElements(0, 2);
  expectPlaces();
  const TPtr<TSequencerTrack> group(new TSequencerGroupTrack());
  // The kind of slot follows the kind of sequencer track: a group track gets a group slot. The new
  // slot also takes over the pattern's 64 lines.
  TPatternTrack* inserted = pattern.InsertTrackFor(*group, 1);
  EXPECT_NE(dynamic_cast<TPatternGroupTrack*>(inserted), nullptr);
  EXPECT_EQ(inserted->NumberOfLines(), 64);
  expectPlaces();
  pattern.Tracks().RemoveAt(0);
  expectPlaces();
  EXPECT_EQ(pattern.CountMasterAndSendTracks(), 1) << "the master";
}

TEST_F(PatternTest, LineChangesReachTheDelegateUntilTheSlotLeaves) {
  BuildSong(2, 1);
  TPattern& pattern = *Pool().PatternAt(0);
  pattern.SetLineChangeDelegate(this, &PatternTest::CountLineChange);
  Slot(0, 0).SetLine(3, LineWith("40", "0A", 1), false);
  Slot(0, 1).SetLine(4, LineWith("40", "0A", 1), false);
  EXPECT_EQ(mLineChanges, (std::vector<int>{3, 4}));
  // Keeps the slot alive after the pattern lets go of it, so that it can still be written to
  // below.
  const TPtr<TPatternTrack> removed(&Slot(0, 0));
  pattern.Tracks().RemoveAt(0);
  removed->SetLine(5, LineWith("40", "0A", 1), false);
  EXPECT_EQ(mLineChanges, (std::vector<int>{3, 4})) << "a removed slot reaches no delegate";
  // Two null arguments switch the delegate off. The write to row 6 then goes to a slot that is
  // still in the pattern and yet adds nothing to the two noted rows.
  pattern.SetLineChangeDelegate(nullptr, nullptr);
  Slot(0, 0).SetLine(6, LineWith("40", "0A", 1), false);
  EXPECT_EQ(mLineChanges.size(), 2u);
}

TEST_F(PatternTest, ClearingKeepsSlotsAndLength) {
  BuildSong(2, 1);
  TPattern& pattern = *Pool().PatternAt(0);
  pattern.mName = TString(u"Intro");
  pattern.SetNumberOfLines(48);
  Slot(0, 0).SetLine(3, LineWith("40", "0A", 1), false);
  Slot(0, 1).mColorEnabled = true;
  // Checked before clearing as well, since the later "no content" would prove nothing if the
  // pattern had been empty from the start.
  EXPECT_TRUE(pattern.HasContent());
  pattern.Clear();
  EXPECT_TRUE(pattern.mName.Value().IsEmpty());
  EXPECT_EQ(pattern.NumberOfLines(), 48);
  // Two tracks and the master. Clearing empties the slots and resets their colour switch but
  // removes none of them.
  EXPECT_EQ(pattern.TrackCount(), 3);
  EXPECT_FALSE(pattern.HasContent());
  EXPECT_FALSE(Slot(0, 1).mColorEnabled.Value());
  EXPECT_FALSE(pattern.HasAutomation());
}

TEST_F(PatternTest, SlotEventsAreMadeOnlyWhenObserved) {
  BuildSong(2, 1);
  TPattern& pattern = *Pool().PatternAt(0);
  // Counts the allocations this thread makes during one swap. The same swap is measured once
  // without and once with observers, so any difference comes from the events.
  const auto allocationsOfASwap = [&] {
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    pattern.Tracks().SwapElements(0, 1);
    return AllocationTrap::ThreadAllocationCount() - before;
  };
  // Has to be measured before the notifiers are added, as it is the baseline for the observed
  // swap.
  const int64_t unobserved = allocationsOfASwap();

  struct TSlotEventLog : public TObserver {
    TSlotEventLog() : TObserver(kThreadRoleGui) {}
    // Every code is logged here, without a filter. The expected list therefore also shows that
    // these three events come with code 3 only.
    void OnEvent(TObservable* sender, int code) {
      if (const auto* added = dynamic_cast<TPatternTrackWasAddedObservable*>(sender)) {
        mEntries.push_back("added " + std::to_string(code) + " at " + std::to_string(added->Index()) + " alias " +
                           std::to_string(added->mAliasPatternIndex));
      } else if (const auto* removed = dynamic_cast<TPatternTrackWasRemovedObservable*>(sender)) {
        mEntries.push_back("removed " + std::to_string(code) + " at " + std::to_string(removed->Index()));
      } else if (const auto* swapped = dynamic_cast<TPatternTracksSwappedObservable*>(sender)) {
        mEntries.push_back("swapped " + std::to_string(code) + " " + std::to_string(swapped->FirstIndex()) + "," +
                           std::to_string(swapped->SecondIndex()) +
                           (swapped->mpFirst && swapped->mPattern.Get() ? " with slots" : ""));
      }
    }
    std::vector<std::string> mEntries;
  };
  const TPtr<TSlotEventLog> log(new TSlotEventLog());
  pattern.TrackAddedObservable().AddNotifier(log.Get(), &TSlotEventLog::OnEvent);
  pattern.TrackRemovedObservable().AddNotifier(log.Get(), &TSlotEventLog::OnEvent);
  pattern.TracksSwappedObservable().AddNotifier(log.Get(), &TSlotEventLog::OnEvent);
  // Drops anything that came with the registration. The swap in the next check is then the first
  // entry.
  log->mEntries.clear();
  EXPECT_GT(allocationsOfASwap(), unobserved);
  const TPtr<TSequencerTrack> normal(new TSequencerTrack());
  pattern.InsertTrackFor(*normal, 1);
  pattern.Tracks().RemoveAt(2);
  // The new slot shows its own lines, so its alias index is -1. The removal names index 2, the
  // place the slot had when it was taken out.
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"swapped 3 0,1 with slots", "added 3 at 1 alias -1",
                                                     "removed 3 at 2"}));
  pattern.TrackAddedObservable().RemoveNotifier(log.Get(), &TSlotEventLog::OnEvent);
  pattern.TrackRemovedObservable().RemoveNotifier(log.Get(), &TSlotEventLog::OnEvent);
  pattern.TracksSwappedObservable().RemoveNotifier(log.Get(), &TSlotEventLog::OnEvent);
}

}  // namespace
