// The pattern sequence: a new sequence, its length, growing the pool for its entries, trimming,
// the current pattern, the events of its entries, muted tracks, selections, position texts, and
// the player's position and loop.

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternSequencePos.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the events of five observables of a sequence into short texts, so that a test can compare
// their whole order with one list. Code 2 is sent before a change and carries the old state, code
// 3 after it with the new one: setting entry 0 from pattern 0 to 2 gives "assigned 2 0:0", then
// "assigned 3 0:2". The tests call Detach before the log goes out of scope, because the sequence
// lives on.
class TSequenceEventLog : public TObserver {
public:
  explicit TSequenceEventLog(TPatternSequence& sequence) : TObserver(kThreadRoleGui), mSequence(sequence) {
    for (TObservable* observable : Observables()) {
      observable->AddNotifier(this, &TSequenceEventLog::OnEvent);
    }
    // Whatever was delivered while registering is dropped, so that an expected list starts with
    // the first change after the constructor.
    mEntries.clear();
  }
  void Detach() {
    for (TObservable* observable : Observables()) {
      observable->RemoveNotifier(this, &TSequenceEventLog::OnEvent);
    }
  }
  void OnEvent(TObservable* sender, int code) {
    // Other codes say nothing about a before or an after and would only disturb the compared
    // lists.
    if (code != 2 && code != 3) {
      return;
    }
    const std::string c = std::to_string(code);
    // The payload is found by the sender's type. The plain sequence event has no payload that is
    // read here, so the last branch recognizes it by its address.
    if (const auto* added = dynamic_cast<TPatternSequencePosAddedObservable*>(sender)) {
      mEntries.push_back("added " + c + " at " + std::to_string(added->mPosition));
    } else if (const auto* assigned = dynamic_cast<TPatternSequenceAssignmentChangedObservable*>(sender)) {
      mEntries.push_back("assigned " + c + " " + std::to_string(assigned->mPosition) + ":" +
                         std::to_string(assigned->mPatternIndex));
    } else if (const auto* used = dynamic_cast<TPatternSequenceUsedPatternsChangedObservable*>(sender)) {
      mEntries.push_back("used " + c + " " + Joined(used->mUsedPatterns));
    } else if (const auto* muted = dynamic_cast<TPatternSequenceMutedTracksChangedObservable*>(sender)) {
      mEntries.push_back("muted " + c + " " + std::to_string(muted->mPosition) + ":" + Joined(muted->mMutedTracks));
    } else if (sender == &mSequence.SequenceChanged()) {
      mEntries.push_back("sequence " + c);
    }
  }
  static std::string Joined(const std::vector<int>& values) {
    std::string text;
    for (const int value : values) {
      // The separator is added only once there is text before it: {0, 2, 4} gives "0,2,4", and an
      // empty list gives an empty text.
      text += (text.empty() ? "" : ",") + std::to_string(value);
    }
    return text;
  }

  std::vector<std::string> mEntries;

private:
  // The constructor and Detach both walk this list, so that exactly what was added is removed
  // again. A new observable needs an entry here and a branch in OnEvent.
  std::vector<TObservable*> Observables() {
    return {&mSequence.PosAddedObservable(), &mSequence.AssignmentChangedObservable(),
            &mSequence.UsedPatternsChangedObservable(), &mSequence.MutedTracksChangedObservable(),
            &mSequence.SequenceChanged()};
  }
  // Only a reference: the sequence has to outlive the log.
  TPatternSequence& mSequence;
};

class PatternSequenceTest : public PatternTrackTest {
protected:
  TPatternSequence& Sequence() const { return mSong->PatternSequence(); }
  // Reads the stored pattern numbers in list order, without the fallback and range handling that
  // GetCurrentPatternIndex applies.
  std::vector<int> EntryPatterns() const {
    std::vector<int> patterns;
    for (int i = 0; i < Sequence().EntryCount(); ++i) {
      patterns.push_back(Sequence().EntryAt(i)->mPattern.Value());
    }
    return patterns;
  }
};

TEST_F(PatternSequenceTest, ANewSequenceHoldsOneEntryAndTheViewDefaults) {
  TPatternSequence& sequence = Sequence();
  ASSERT_EQ(sequence.EntryCount(), 1);
  const TPatternSequenceEntry& entry = *sequence.EntryAt(0);
  EXPECT_EQ(entry.mPattern.Value(), 0);
  EXPECT_FALSE(entry.mIsSectionStart.Value());
  EXPECT_EQ(SongUtf8(entry.mSectionName.Value()), "Untitled Section");
  EXPECT_TRUE(entry.MutedTracks().empty());
  EXPECT_EQ(sequence.mCurrentPosition.Value(), 0);
  // In both selections, -1 in the two positions stands for nothing selected.
  for (TPatternSequenceSelection* selection : {&sequence.SequenceSelection(), &sequence.LoopSelection()}) {
    EXPECT_EQ(selection->mCursorPos.Value(), -1);
    EXPECT_EQ(selection->mRangePos.Value(), -1);
  }
  // One vector comparison shows all six view values at once when a single one of them differs.
  EXPECT_EQ((std::vector<int>{sequence.mPatternNameWidth.Value(), sequence.mPatternMatrixWidth.Value(),
                              sequence.mPatternSlotHeight.Value(), sequence.mPatternSlotWidth.Value(),
                              sequence.mHighliteStep.Value(), sequence.mHighliteOffset.Value()}),
            (std::vector<int>{0, 248, 30, 24, 2, 0}));
  EXPECT_TRUE(sequence.mKeepSequenceSorted.Value());
  EXPECT_EQ(sequence.UsedPatternIndices(), std::vector<int>{0});
}

TEST_F(PatternSequenceTest, TheLengthChangesAtTheEndWithEveryStepAnnounced) {
  const TPtr<TSequenceEventLog> log(new TSequenceEventLog(Sequence()));
  Sequence().SetSongLength(3);
  EXPECT_EQ(EntryPatterns(), (std::vector<int>{0, 0, 0}));
  // Growing from 1 to 3 is two separate appends. Each one wraps its own "added" pair in a
  // "sequence" pair, and the position is already known before the entry is in. No "used" text
  // appears, since the new entries show pattern 0, which was used before.
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"sequence 2", "added 2 at 1", "added 3 at 1", "sequence 3",
                                                     "sequence 2", "added 2 at 2", "added 3 at 2", "sequence 3"}));
  log->mEntries.clear();
  // Position 2 is the last of three entries. After shrinking to one entry it would point past the
  // list, so it has to come down to 0.
  Sequence().mCurrentPosition = 2;
  Sequence().SetSongLength(1);
  EXPECT_EQ(Sequence().EntryCount(), 1);
  // Two entries leave one at a time, which gives two "sequence" pairs. The log listens to no
  // removal event, so nothing stands between them.
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"sequence 2", "sequence 3", "sequence 2", "sequence 3"}));
  EXPECT_EQ(Sequence().mCurrentPosition.Value(), 0) << "the position followed the removed last entries";
  log->Detach();
}

TEST_F(PatternSequenceTest, ALengthChangeComparesTheUsedPatternsOnceAtItsEnd) {
  BuildSong(1, 4);
  // Each case sets the entries to mBefore and then changes the length. Growing {3} to three
  // entries gives {3, 0, 0}, so the used list becomes 0,3 and is sent once, after both appends.
  // Growing {0, 0} to four adds only pattern 0 again, so no "used" event may come.
  const struct {
    const char* mName;
    std::vector<int> mBefore;
    int mLength;
    std::vector<std::string> mEvents;
  } kCases[] = {
      {"growing",
       {3},
       3,
       {"sequence 2", "added 2 at 1", "added 3 at 1", "sequence 3", "sequence 2", "added 2 at 2", "added 3 at 2",
        "sequence 3", "used 3 0,3"}},
      {"shrinking",
       {0, 1, 2, 3},
       1,
       {"sequence 2", "sequence 3", "sequence 2", "sequence 3", "sequence 2", "sequence 3", "used 3 0"}},
      {"the same patterns", {0, 0}, 4,
       {"sequence 2", "added 2 at 2", "added 3 at 2", "sequence 3", "sequence 2", "added 2 at 3", "added 3 at 3",
        "sequence 3"}},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.mName);
    // The cases share one song, so the length and every pattern are set anew, whatever the case
    // before left behind.
    Sequence().SetSongLength(static_cast<int>(entry.mBefore.size()));
    for (int i = 0; i < static_cast<int>(entry.mBefore.size()); ++i) {
      Sequence().SetPatternAt(i, entry.mBefore[static_cast<std::size_t>(i)]);
    }
    // Created after the preparation, so that the events of setting up the case are not part of the
    // comparison.
    const TPtr<TSequenceEventLog> log(new TSequenceEventLog(Sequence()));
    Sequence().SetSongLength(entry.mLength);
    EXPECT_EQ(log->mEntries, entry.mEvents);
    // The list kept by the sequence has to agree with one computed from the entries, also when no
    // event was sent.
    EXPECT_EQ(Sequence().UsedPatternIndices(), Sequence().ComputeUsedPatternIndices());
    log->Detach();
  }
}

TEST_F(PatternSequenceTest, AssigningManyEntriesAnnouncesEachAndComparesOnce) {
  BuildSong(1, 1);
  Sequence().SetSongLength(4);
  const TPtr<TSequenceEventLog> log(new TSequenceEventLog(Sequence()));
  // The value past the last entry is not used, nor grows the pool.
  Sequence().SetPatternsAt({2, 0, 3, 1, 9});
  // All four entries held pattern 0 before. Entry 1 is given 0 again and therefore has no
  // "assigned" pair below. The highest number used is 3, which grows the pool from 1 to 4
  // patterns; the surplus 9 would have made it 10.
  EXPECT_EQ(EntryPatterns(), (std::vector<int>{2, 0, 3, 1}));
  EXPECT_EQ(Pool().NumberOfPatterns(), 4);
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"assigned 2 0:0", "assigned 3 0:2", "assigned 2 2:0",
                                                     "assigned 3 2:3", "assigned 2 3:0", "assigned 3 3:1",
                                                     "used 3 0,1,2,3"}));
  EXPECT_EQ(Sequence().UsedPatternIndices(), (std::vector<int>{0, 1, 2, 3}));
  log->mEntries.clear();
  // A list shorter than the sequence touches only the entries it reaches. Entry 0 goes from 2 to
  // 1, which was the last use of pattern 2, so the used list shrinks to 0,1,3.
  Sequence().SetPatternsAt({1});
  EXPECT_EQ(EntryPatterns(), (std::vector<int>{1, 0, 3, 1}));
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"assigned 2 0:2", "assigned 3 0:1", "used 3 0,1,3"}));
  log->Detach();
}

TEST_F(PatternSequenceTest, EntriesGrowThePoolAndTrimmingKeepsWhatIsUsed) {
  BuildSong(1, 2);
  // Pattern 7 does not exist in a pool of two, so the pool grows to 8 to make the index valid.
  Sequence().SetPatternAt(0, 7);
  EXPECT_EQ(Pool().NumberOfPatterns(), 8);
  EXPECT_EQ(EntryPatterns(), std::vector<int>{7});
  Sequence().SetSongLength(3);
  Sequence().SetPatternAt(5, 1);
  EXPECT_EQ(EntryPatterns(), (std::vector<int>{7, 0, 0})) << "a position outside the list";

  Sequence().SetPatternAt(0, 0);
  Sequence().SetPatternAt(1, 1);
  Sequence().SetPatternAt(2, 2);
  // Patterns 4 to 9 are now neither in the sequence nor filled, which makes them what trimming may
  // remove.
  Pool().SetNumberOfPatterns(10);
  Slot(3, 0).SetLine(2, LineWith("40", "0A", 1), false);
  // The same call that moves entry 0 to pattern 1 trims the pool from 10 to 4. The sequence needs
  // nothing above pattern 2, but pattern 3 holds the line written above, so the cut comes after
  // it.
  Sequence().ChangePatternAt(0, 1, true);
  EXPECT_EQ(EntryPatterns(), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(Pool().NumberOfPatterns(), 4);

  // Shrinking the pool leaves entry 2 at pattern 2, which is gone. The clamp pulls it to the last
  // pattern left, 1.
  Pool().SetNumberOfPatterns(2);
  Sequence().ClampPatternIndexes();
  EXPECT_EQ(EntryPatterns(), (std::vector<int>{1, 1, 1}));
}

TEST_F(PatternSequenceTest, TheCurrentPatternFallsBackToTheLastEntry) {
  BuildSong(2, 5);
  Sequence().SetSongLength(4);
  for (int i = 0; i < 4; ++i) {
    Sequence().SetPatternAt(i, i + 1);
  }
  struct TPositionCase {
    int mPosition;
    int mPattern;
  };
  // The entries hold patterns 1 to 4. Position 2 gives pattern 3, position 9 lies past the end and
  // gives the last entry's 4, and position -3 gives the first entry's 1.
  for (const TPositionCase& position : {TPositionCase{2, 3}, TPositionCase{9, 4}, TPositionCase{-3, 1}}) {
    SCOPED_TRACE(position.mPosition);
    Sequence().mCurrentPosition = position.mPosition;
    EXPECT_EQ(Sequence().GetCurrentPatternIndex(), position.mPattern);
    EXPECT_EQ(Sequence().GetCurrentPattern(), Pool().PatternAt(position.mPattern));
  }
  mSong->SetSelectedTrackIndex(1);
  // The position is still -3 from the last case, so the current pattern is 1, and the selected
  // track picks the slot in it.
  EXPECT_EQ(Sequence().GetCurrentPatternTrack(), Pool().PatternAt(1)->Track(1));
  Sequence().SetSongLength(0);
  // With length 0 there is no entry to fall back to: the answer is 0, not the 1 of the former
  // first entry.
  EXPECT_EQ(Sequence().GetCurrentPatternIndex(), 0);
}

TEST_F(PatternSequenceTest, ANegativePatternFromAFileReadsAsPatternZero) {
  BuildSong(1, 3);
  // Setting the value silently puts the number into the entry without the pool growth that
  // SetPatternAt brings, as happens with a number that comes from a file.
  Sequence().EntryAt(0)->mPattern.SetValueSilently(-6);
  EXPECT_EQ(Sequence().GetCurrentPatternIndex(), 0);
  EXPECT_EQ(Sequence().ComputeUsedPatternIndices(), std::vector<int>{0});
  Sequence().EntryAt(0)->mPattern.SetValueSilently(2000000000);
  EXPECT_EQ(Sequence().ComputeUsedPatternIndices(), std::vector<int>{2000000000}) << "kept, and sizes nothing";
  // The pool has three patterns, so an index this high has no pattern. Callers of
  // GetCurrentPattern have to expect null.
  EXPECT_EQ(Sequence().GetCurrentPattern(), nullptr);
}

TEST_F(PatternSequenceTest, ReassigningAnEntryTellsTheOldAndNewPatternAndTheUsedList) {
  BuildSong(1, 5);
  Sequence().SetSongLength(3);
  Sequence().SetPatternAt(1, 1);
  Sequence().SetPatternAt(2, 2);
  const TPtr<TSequenceEventLog> log(new TSequenceEventLog(Sequence()));
  Sequence().SetPatternAt(1, 4);
  // The entries go from {0, 1, 2} to {0, 4, 2}. Pattern 1 is no longer used and 4 is new; the list
  // is sorted and not in entry order.
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"assigned 2 1:1", "assigned 3 1:4", "used 3 0,2,4"}));
  log->mEntries.clear();
  Sequence().SetPatternAt(2, 4);
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"assigned 2 2:2", "assigned 3 2:4", "used 3 0,4"}));
  log->mEntries.clear();
  // The entries become {4, 4, 4} and then {0, 4, 4} again. Pattern 0 leaves the used list and
  // comes back, so each call sends two "assigned" events and one "used" event.
  Sequence().SetPatternAt(0, 4);
  Sequence().SetPatternAt(0, 0);
  EXPECT_EQ(log->mEntries.size(), 6u) << "each reassignment that changes the used list sends it";
  log->Detach();
}

TEST_F(PatternSequenceTest, ShiftingMutedTracksTellsTheEntrysListBeforeAndAfter) {
  TPatternSequenceEntry& entry = *Sequence().EntryAt(0);
  entry.mMutedTracks.Append(2);
  entry.mMutedTracks.Append(5);
  const TPtr<TSequenceEventLog> log(new TSequenceEventLog(Sequence()));
  // Moves the muted track numbers from 3 up to 100 by one. Track 5 lies in that range and becomes
  // 6, while track 2 lies below it and stays.
  Sequence().ShiftMutedTracks(3, 100, +1);
  EXPECT_EQ(entry.MutedTracks(), (std::vector<int>{2, 6}));
  EXPECT_EQ(Sequence().MutedTracksAt(0), (std::vector<int>{2, 6}));
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"muted 2 0:2,5", "muted 3 0:2,6"}));
  log->Detach();
}

TEST_F(PatternSequenceTest, SelectionsKeepTheirOrderAndClampIntoTheList) {
  TPatternSequenceSelection& selection = Sequence().SequenceSelection();
  struct TSelectionStep {
    const char* mName;
    int mFirst;
    int mSecond;
    int mClamp;
    int mCursor;
    int mRange;
  };
  // The steps build on each other, so their order matters. Setting 7, 2 stores the lower end as
  // the cursor, 2, and the higher as the range, 7. Clamping to 4 shortens it to 2, 4. Clamping to
  // 1 leaves no part of it, so it is cleared instead of squeezed onto 1.
  const TSelectionStep steps[] = {{"set 7, 2", 7, 2, -1, 2, 7},
                                  {"clamp to 4", 0, 0, 4, 2, 4},
                                  {"clamp to 1", 0, 0, 1, -1, -1}};
  for (const TSelectionStep& step : steps) {
    SCOPED_TRACE(step.mName);
    // A negative mClamp marks a step that sets the range; the other steps clamp and leave mFirst
    // and mSecond unread.
    if (step.mClamp < 0) {
      selection.SetRange(step.mFirst, step.mSecond);
    } else {
      selection.ClampTo(step.mClamp);
    }
    EXPECT_EQ(selection.mCursorPos.Value(), step.mCursor);
    EXPECT_EQ(selection.mRangePos.Value(), step.mRange);
  }
}

TEST_F(PatternSequenceTest, SequencePositionTextsAreTwoInts) {
  struct TPosText {
    const char* mText;
    int mSequence;
    int mTrack;
  };
  // A text needs exactly two integers. A rejected one leaves the target as it was, which shows as
  // the starting 8, 9. "3,x" must not store its valid first half either, or mSequence would read
  // 3.
  const TPosText cases[] = {{"3,-1", 3, -1}, {"3", 8, 9}, {"3,x", 8, 9}, {"1,2,3", 8, 9}, {"-4,12", -4, 12}};
  for (const TPosText& posText : cases) {
    SCOPED_TRACE(posText.mText);
    TPatternSequencePos pos{8, 9};
    TValueText<TPatternSequencePos>::FromString(pos, TString(posText.mText, TString::kEncodingUtf8));
    EXPECT_EQ(pos.mSequence, posText.mSequence);
    EXPECT_EQ(pos.mTrack, posText.mTrack);
  }
  EXPECT_EQ(SongUtf8(TValueText<TPatternSequencePos>::ToString(TPatternSequencePos{3, -1})), "3,-1");
  EXPECT_EQ(TPatternSequencePos().mSequence, -1);
}

TEST_F(PatternSequenceTest, APositionChangeKeepsTheEditLineAndMovesAFollowingEngine) {
  BuildSong(1, 2);
  Sequence().SetSongLength(2);
  Sequence().SetPatternAt(1, 1);
  Pool().SetNumberOfLinesInPattern(1, 16);
  TFakePlayerEngine engine;
  engine.mPlaying = true;
  Prefs().mFollowPlayer = false;
  Pool().CurrentLine().SetValueSilently(40);
  Sequence().mCurrentPosition = 1;
  EXPECT_EQ(Pool().CurrentLine().Value(), 15);
  Prefs().mFollowPlayer = true;
  Sequence().mCurrentPosition = 0;
  // Only the second move is recorded. The move to position 1 was made with following switched off
  // and must not reach the engine.
  EXPECT_EQ(engine.mSequencePositions, std::vector<int>{0});

  engine.mLoopFirst = 1;
  engine.mLoopLast = 3;
  // Called for its effect and not for the text: saving takes the engine's loop, 1 to 3, over into
  // the loop selection.
  SavedText(*mSong, 0);
  EXPECT_EQ(Sequence().LoopSelection().mCursorPos.Value(), 1);
  EXPECT_EQ(Sequence().LoopSelection().mRangePos.Value(), 3);
}

}  // namespace
