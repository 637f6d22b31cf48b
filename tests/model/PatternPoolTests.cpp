// The pattern pool: its defaults, growing and shrinking with aliases released, tracks in every
// pattern, lengths and played lengths, the edit line and relocation, line-change listeners,
// the repeated events, and undo.

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternGroupTrack.h"
#include "model/pattern/PatternMasterTrack.h"
#include "model/GlobalSongData.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records the pool's events as texts.
class TPoolEventLog : public TObserver {
public:
  // One handler is registered for seven pool events, so the log keeps them in the order they
  // arrive across kinds. The entries are cleared last, so a test starts with an empty log whatever
  // registration may have caused.
  explicit TPoolEventLog(TPatternPool& pool) : TObserver(kThreadRoleGui), mPool(pool) {
    pool.PatternAddedObservable().AddNotifier(this, &TPoolEventLog::OnEvent);
    pool.PatternRemovedObservable().AddNotifier(this, &TPoolEventLog::OnEvent);
    pool.PatternsSwappedObservable().AddNotifier(this, &TPoolEventLog::OnEvent);
    pool.AliasChangedObservable().AddNotifier(this, &TPoolEventLog::OnEvent);
    pool.NumberOfLinesChangedObservable().AddNotifier(this, &TPoolEventLog::OnEvent);
    pool.PatternNameBang().AddNotifier(this, &TPoolEventLog::OnEvent);
    pool.PatternTrackAddedObservable().AddNotifier(this, &TPoolEventLog::OnEvent);
    mEntries.clear();
  }
  // Mirrors the constructor pair for pair: an event added there needs its removal here. Tests call
  // it at their end, while the pool that mPool refers to still exists.
  void Detach() {
    mPool.PatternAddedObservable().RemoveNotifier(this, &TPoolEventLog::OnEvent);
    mPool.PatternRemovedObservable().RemoveNotifier(this, &TPoolEventLog::OnEvent);
    mPool.PatternsSwappedObservable().RemoveNotifier(this, &TPoolEventLog::OnEvent);
    mPool.AliasChangedObservable().RemoveNotifier(this, &TPoolEventLog::OnEvent);
    mPool.NumberOfLinesChangedObservable().RemoveNotifier(this, &TPoolEventLog::OnEvent);
    mPool.PatternNameBang().RemoveNotifier(this, &TPoolEventLog::OnEvent);
    mPool.PatternTrackAddedObservable().RemoveNotifier(this, &TPoolEventLog::OnEvent);
  }

  void OnEvent(TObservable* sender, int code) {
    if (code != 2 && code != 3) {
      return;
    }
    const std::string c = std::to_string(code);
    // The sender's dynamic type picks the text. The final else takes whatever matched no cast as a
    // name event, so an event newly registered in the constructor needs its own branch here or it
    // is logged as "name".
    if (const auto* added = dynamic_cast<TPatternWasAddedObservable*>(sender)) {
      std::string aliases;
      for (const int alias : added->mAliasPatternIndices) {
        aliases += (aliases.empty() ? "" : ",") + std::to_string(alias);
      }
      mEntries.push_back("pattern added " + c + " at " + std::to_string(added->Index()) + " aliases " + aliases);
    } else if (const auto* removed = dynamic_cast<TPatternWasRemovedObservable*>(sender)) {
      // Reads the index back from each remaining pattern, which shows that renumbering is finished
      // when the event arrives. The digits are joined without a separator, so "012" means three
      // patterns and the text is clear only for indices below 10.
      std::string indices;
      for (int i = 0; i < mPool.NumberOfPatterns(); ++i) {
        indices += std::to_string(mPool.PatternAt(i)->GetIndex());
      }
      mEntries.push_back("pattern removed " + c + " at " + std::to_string(removed->Index()) + " left " + indices);
    } else if (const auto* swapped = dynamic_cast<TPatternsSwappedObservable*>(sender)) {
      // Logs the swapped positions and then the indices the patterns at those positions report.
      // "0,3 indices 0,3" therefore means that both patterns already carry their new index.
      mEntries.push_back("patterns swapped " + c + " " + std::to_string(swapped->FirstIndex()) + "," +
                         std::to_string(swapped->SecondIndex()) + " indices " +
                         std::to_string(mPool.PatternAt(swapped->FirstIndex())->GetIndex()) + "," +
                         std::to_string(mPool.PatternAt(swapped->SecondIndex())->GetIndex()));
    } else if (const auto* alias = dynamic_cast<TPatternTrackAliasChangedObservable*>(sender)) {
      // The text is pattern/track and then the alias target, where -1 stands for no alias.
      mEntries.push_back("alias " + c + " " + std::to_string(alias->mPatternIndex) + "/" +
                         std::to_string(alias->mTrackIndex) + " " + std::to_string(alias->mAliasPatternIndex));
    } else if (const auto* lines = dynamic_cast<TNumberOfLinesInPatternChangedObservable*>(sender)) {
      mEntries.push_back("lines " + c + " " + std::to_string(lines->mNumberOfLines) + " of " +
                         std::to_string(lines->mPatternIndex));
    } else if (dynamic_cast<TPatternTrackWasAddedObservable*>(sender)) {
      // Carries no position, since the test using it counts the entries and does not compare them.
      mEntries.push_back("slot added " + c);
    } else {
      mEntries.push_back("name " + c);
    }
  }

  TPatternPool& mPool;
  std::vector<std::string> mEntries;
};

// The static functions below are line-change listeners. The pool hands each one the pointer it was
// registered with, which here is the test itself, and removal names the same pointer and function
// again.
class PatternPoolTest : public PatternTrackTest {
protected:
  static void LogLine(void* test, TPattern*, TPatternTrack*, int row, const TPatternLine&, const TPatternLine&) {
    static_cast<PatternPoolTest*>(test)->mCalls.push_back("log " + std::to_string(row));
  }
  static void RemoveItself(void* test, TPattern*, TPatternTrack*, int, const TPatternLine&, const TPatternLine&) {
    auto* self = static_cast<PatternPoolTest*>(test);
    self->mCalls.push_back("remover");
    // Removes the running listener from the list being walked. The listener behind it must still
    // get its turn in the same pass.
    self->Pool().RemoveLineChangeListener(test, &PatternPoolTest::RemoveItself);
  }
  static void AddLogger(void* test, TPattern*, TPatternTrack*, int, const TPatternLine&, const TPatternLine&) {
    auto* self = static_cast<PatternPoolTest*>(test);
    self->mCalls.push_back("adder");
    // Replaces itself with LogLine during the pass: one removal at the current place and one
    // addition at the end, which the running pass must still reach.
    self->Pool().RemoveLineChangeListener(test, &PatternPoolTest::AddLogger);
    self->Pool().AddLineChangeListener(test, &PatternPoolTest::LogLine);
  }
  static void Nest(void* test, TPattern*, TPatternTrack*, int row, const TPatternLine&, const TPatternLine&) {
    auto* self = static_cast<PatternPoolTest*>(test);
    self->mCalls.push_back("nest " + std::to_string(row));
    // Writing row 2 from inside the call for row 1 starts a second pass within the first. The row
    // check ends the nesting, because the inner call sees row 2 and writes nothing.
    if (row == 1) {
      self->Slot(0, 0).SetLine(2, LineWith("40", "0A", 2), false);
    }
  }
  static void Throw(void*, TPattern*, TPatternTrack*, int, const TPatternLine&, const TPatternLine&) {
    throw std::runtime_error("listener failed");
  }

  // Shared by the listeners, so its order is the order in which the pool called them.
  std::vector<std::string> mCalls;
};

TEST_F(PatternPoolTest, ANewPoolHoldsNoPatternAndItsDefaults) {
  TPatternPool& pool = Pool();
  EXPECT_EQ(pool.NumberOfPatterns(), 0);
  EXPECT_EQ(pool.Clipboards().Count(), 4);
  EXPECT_EQ(pool.mHighliteStep.Value(), 0);
  EXPECT_EQ(pool.mDefaultPatternLength.Value(), 64);
  EXPECT_EQ(pool.NumberOfTracks(), 0);
  // There is no pattern 0 yet, so both length queries answer with the default length.
  EXPECT_EQ(pool.NumberOfLinesInPattern(0), 64);
  EXPECT_EQ(pool.PlayedNumberOfLinesInPattern(0), 64);
}

TEST_F(PatternPoolTest, NewPatternsHoldASlotOfTheRightKindForEveryTrack) {
  // Gives three tracks and the master but no pattern. The group inserted at 3 pushes the master to
  // 4, which makes the five slots expected below.
  BuildSong(3, 0);
  const TPtr<TSequencerTrack> group(new TSequencerGroupTrack());
  mSong->Tracks().InsertNode(group.Get(), 3);
  // Has to be set before the patterns are made, because they take their length from it on
  // creation.
  Pool().mDefaultPatternLength = 48;
  Pool().SetNumberOfPatterns(3);
  ASSERT_EQ(Pool().NumberOfPatterns(), 3);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const TPattern& pattern = *Pool().PatternAt(p);
    EXPECT_EQ(pattern.GetIndex(), p);
    EXPECT_EQ(pattern.NumberOfLines(), 48);
    ASSERT_EQ(pattern.TrackCount(), 5);
    EXPECT_NE(dynamic_cast<TPatternGroupTrack*>(pattern.Track(3)), nullptr);
    EXPECT_NE(dynamic_cast<TPatternMasterTrack*>(pattern.Track(4)), nullptr);
    EXPECT_EQ(pattern.Track(4)->GetPatternIndex(), p);
  }
  EXPECT_EQ(Pool().NumberOfTracks(), 5);
  EXPECT_EQ(Pool().NumberOfLinesInPattern(3), 48) << "past the end: the default";
}

TEST_F(PatternPoolTest, ADefaultLengthFromAFileIsKeptInRange) {
  // The pool is empty, so asking for pattern 7 returns the default after limiting it to 1..512: 0
  // and -8 give 1, and 4000 gives 512. The stored value itself is not checked.
  for (const int stored : {0, -8, 4000}) {
    Pool().mDefaultPatternLength = stored;
    EXPECT_EQ(Pool().NumberOfLinesInPattern(7), stored < 1 ? 1 : 512);
  }
}

// Going from 4 patterns to 2 removes the last one first, so pattern 3 goes and then pattern 2.
// Before each removal the aliases pointing at that pattern are released, and so are the aliases
// its own slots hold. For pattern 3 these are 1/1, which pointed at 3, and its own 3/0, which
// pointed at 2.
TEST_F(PatternPoolTest, ShrinkingReleasesEveryAliasToAPatternBeforeItGoes) {
  BuildSong(1, 4);
  Slot(0, 0).CreateSlotAlias(1);
  Slot(1, 1).CreateSlotAlias(3);
  Slot(3, 0).CreateSlotAlias(2);
  Slot(2, 1).CreateSlotAlias(0);
  // Created after the aliases, so that the log holds nothing but what shrinking causes.
  const TPtr<TPoolEventLog> log(new TPoolEventLog(Pool()));
  Pool().SetNumberOfPatterns(2);
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"alias 2 1/1 3", "alias 3 1/1 -1", "alias 2 3/0 2",
                                                     "alias 3 3/0 -1", "pattern removed 3 at 3 left 012",
                                                     "alias 2 2/1 0", "alias 3 2/1 -1",
                                                     "pattern removed 3 at 2 left 01"}));
  EXPECT_EQ(Slot(0, 0).mAliasPatternIndex.Value(), 1) << "an alias to a pattern that stays";
  log->Detach();
}

TEST_F(PatternPoolTest, TheEditLineStaysInsideTheCurrentPattern) {
  BuildSong(1, 2);
  struct TEditLineCase {
    int mPattern;
    int mLine;
    int mExpected;
  };
  const TEditLineCase cases[] = {{0, 100, 63}, {0, -5, 0}, {0, 20, 20}, {1, 100, 100}};
  for (const TEditLineCase& editLine : cases) {
    SCOPED_TRACE(editLine.mLine);
    // Puts the edit line out of range beforehand. The patterns already have 64 lines, so the
    // correction must happen even when the length does not change.
    Pool().CurrentLine().SetValueSilently(editLine.mLine);
    Pool().SetNumberOfLinesInPattern(editLine.mPattern, 64);
    EXPECT_EQ(Pool().CurrentLine().Value(), editLine.mExpected);
  }
  // A length set through the pool has to show up in the pattern's slots as well.
  Pool().SetNumberOfLinesInPattern(1, 16);
  EXPECT_EQ(Pool().NumberOfLinesInPattern(1), 16);
  EXPECT_EQ(Slot(1, 0).NumberOfLines(), 16);
}

TEST_F(PatternPoolTest, PatternBreaksShortenThePlayedLines) {
  BuildSong(3, 1);
  EXPECT_EQ(Pool().PlayedNumberOfLinesInPattern(0), 64);
  // Writes a break into pattern 0. A break on row r still plays that row, so r + 1 lines are
  // played.
  auto writeBreak = [&](int track, int row, int column) {
    TPatternLine line;
    line.SetLineIndex(row);
    line.SetEffectColumn(column, {MakeCharacterPair('Z', 'B'), 0}, false);
    Slot(0, track).SetLine(row, line, false);
  };
  // The earliest visible break decides: rows 15 and 40 give 16 lines. The one on row 5 sits in the
  // second effect column of track 1, which is hidden at this point.
  writeBreak(2, 15, 0);
  writeBreak(0, 40, 0);
  writeBreak(1, 5, 1);
  EXPECT_EQ(Pool().PlayedNumberOfLinesInPattern(0), 16) << "the hidden second column does not count";
  // No line is written here. Showing the column is enough to make the break on row 5 count, and
  // the played length drops to 6.
  Track(1).mNumberOfVisibleEffectColumns = 2;
  EXPECT_EQ(Pool().PlayedNumberOfLinesInPattern(0), 6);
}

TEST_F(PatternPoolTest, ResettingLeavesOneClearedPatternOfTheDefaultLength) {
  BuildSong(1, 3);
  Pool().PatternAt(0)->mName = TString(u"Verse");
  Pool().SetNumberOfLinesInPattern(0, 12);
  Slot(0, 0).SetLine(4, LineWith("40", "0A", 1), false);
  Pool().CurrentLine().SetValueSilently(9);
  Pool().Reset();
  ASSERT_EQ(Pool().NumberOfPatterns(), 1);
  EXPECT_EQ(Pool().PatternAt(0)->NumberOfLines(), 64);
  EXPECT_TRUE(Pool().PatternAt(0)->mName.Value().IsEmpty());
  EXPECT_FALSE(Pool().PatternAt(0)->HasContent());
  EXPECT_EQ(Pool().CurrentLine().Value(), 0);
}

TEST_F(PatternPoolTest, TheEditLineMovesOnlyAStoppedEngineTheSongFollows) {
  BuildSong(1, 1);
  TFakePlayerEngine engine;
  struct TRelocationCase {
    const char* mName;
    bool mFollow;
    bool mPlaying;
    bool mStartPending;
    bool mMoves;
  };
  // A relocation needs three things at once: the follow preference on, the engine not playing and
  // no start pending. Each of the other rows breaks exactly one of them.
  const TRelocationCase cases[] = {{"following and stopped", true, false, false, true},
                                   {"not following", false, false, false, false},
                                   {"playing", true, true, false, false},
                                   {"about to start", true, false, true, false}};
  int line = 10;
  for (const TRelocationCase& relocation : cases) {
    SCOPED_TRACE(relocation.mName);
    Prefs().mFollowPlayer = relocation.mFollow;
    engine.mPlaying = relocation.mPlaying;
    engine.mStartPending = relocation.mStartPending;
    engine.mRelocations.clear();
    // The line rises with each case, from 11 to 14, so each assignment is a real change. An
    // expected empty list then comes from the case's flags and not from an unchanged value.
    Pool().CurrentLine() = ++line;
    EXPECT_EQ(engine.mRelocations, relocation.mMoves ? std::vector<int>{line} : std::vector<int>{});
  }
  // The engine is a local object, so it is set back to stopped and the waiting work is run before
  // it goes out of scope.
  engine.mPlaying = false;
  engine.mStartPending = false;
  PumpUntilIdle();
}

TEST_F(PatternPoolTest, ListenersMayComeAndGoDuringAPass) {
  BuildSong(1, 1);
  Pool().AddLineChangeListener(this, &PatternPoolTest::RemoveItself);
  Pool().AddLineChangeListener(this, &PatternPoolTest::AddLogger);
  Pool().RemoveLineChangeListener(this, &PatternPoolTest::Throw);  // unknown: nothing
  Slot(0, 0).SetLine(3, LineWith("40", "0A", 1), false);
  // "adder" appears although the listener before it has just removed itself, and "log 3" comes
  // from a listener added during this very pass.
  EXPECT_EQ(mCalls, (std::vector<std::string>{"remover", "adder", "log 3"}));
  mCalls.clear();
  Slot(0, 0).SetLine(4, LineWith("40", "0A", 1), false);
  // Both earlier listeners are gone now, so LogLine alone answers.
  EXPECT_EQ(mCalls, std::vector<std::string>{"log 4"});
  Pool().RemoveLineChangeListener(this, &PatternPoolTest::LogLine);

  mCalls.clear();
  Pool().AddLineChangeListener(this, &PatternPoolTest::Nest);
  Pool().AddLineChangeListener(this, &PatternPoolTest::LogLine);
  Slot(0, 0).SetLine(1, LineWith("40", "0A", 1), false);
  // The write to row 2 runs its own complete pass, calling both listeners, before the outer pass
  // goes on to LogLine for row 1. That is why "log 2" comes before "log 1".
  EXPECT_EQ(mCalls, (std::vector<std::string>{"nest 1", "nest 2", "log 2", "log 1"})) << "a nested pass";

  mCalls.clear();
  // Added last, so the exception leaves the pass after Nest and LogLine have run. The next write
  // must still start from the first listener.
  Pool().AddLineChangeListener(this, &PatternPoolTest::Throw);
  EXPECT_THROW(Slot(0, 0).SetLine(5, LineWith("40", "0A", 1), false), std::runtime_error);
  Pool().RemoveLineChangeListener(this, &PatternPoolTest::Throw);
  mCalls.clear();
  Slot(0, 0).SetLine(6, LineWith("40", "0A", 1), false);
  EXPECT_EQ(mCalls, (std::vector<std::string>{"nest 6", "log 6"})) << "the index was restored";
  Pool().RemoveLineChangeListener(this, &PatternPoolTest::Nest);
  Pool().RemoveLineChangeListener(this, &PatternPoolTest::LogLine);
}

TEST_F(PatternPoolTest, EventsAreRepeatedOnlyWhileObserved) {
  BuildSong(3, 4);
  const auto allocationsOfARename = [&] {
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    // Switching between 64 and 63 makes each call a real change: 64 to 63 without an observer,
    // then 63 back to 64 with the log attached.
    Pool().PatternAt(1)->mNumberOfLines = Pool().PatternAt(1)->NumberOfLines() == 64 ? 63 : 64;
    return AllocationTrap::ThreadAllocationCount() - before;
  };
  // Must be measured before the log exists, since it is the baseline without any observer.
  const int64_t unobserved = allocationsOfARename();
  const TPtr<TPoolEventLog> log(new TPoolEventLog(Pool()));
  EXPECT_GT(allocationsOfARename(), unobserved);
  Pool().PatternAt(1)->SetNumberOfLines(64);
  log->mEntries.clear();

  Pool().PatternAt(2)->SetNumberOfLines(32);
  Pool().PatternAt(2)->mName = TString(u"Bridge");
  Pool().Patterns().SwapElements(0, 3);
  Pool().Patterns().RemoveAt(2);
  EXPECT_EQ(log->mEntries,
            (std::vector<std::string>{"lines 2 64 of 2", "lines 3 32 of 2", "name 2", "name 3",
                                      "patterns swapped 3 0,3 indices 0,3", "pattern removed 3 at 2 left 012"}));

  log->mEntries.clear();
  const TPtr<TPattern> added(new TPattern());
  // A pattern built by hand starts without slots, so it gets one for each track, the master
  // included, before it joins the pool.
  for (int t = 0; t < mSong->Tracks().Count(); ++t) {
    added->InsertTrackFor(Track(t), t);
  }
  // Set before the pattern is appended, so the alias is reported in the added event's list, which
  // has one entry per slot and -1 for a slot without alias.
  added->Track(2)->mAliasPatternIndex.SetValueSilently(0);
  Pool().Patterns().AppendNode(added.Get());
  EXPECT_EQ(log->mEntries, std::vector<std::string>{"pattern added 3 at 3 aliases -1,-1,0,-1"});
  log->mEntries.clear();
  // Four patterns are left to receive the slot: four at the start, one removed and one appended.
  Pool().InsertTrack(&Track(0), 0);
  EXPECT_EQ(log->mEntries.size(), 4u) << "one slot event per pattern";
  log->Detach();
}

TEST_F(PatternPoolTest, UndoingAChangeOfThePatternCountRestoresTheSong) {
  BuildSong(2, 2);
  Slot(1, 0).SetLine(3, LineWith("40", "1A", 0x20), false);
  Slot(0, 1).CreateSlotAlias(1);
  // Taken after the content and the alias are in place. The history is cleared next, so two undo
  // calls lead back to exactly this state.
  const std::string before = SavedText(*mSong, TDocumentNode::kSaveAllMembers);
  mSong->ClearUndoHistory();
  {
    // Each scope makes one undo step. The first drops pattern 1, with its line and as the target
    // of an alias; the second adds empty patterns, which undo has to take away again first.
    const TManeuverScope step(mSong.Get());
    Pool().SetNumberOfPatterns(1);
  }
  {
    const TManeuverScope step(mSong.Get());
    Pool().SetNumberOfPatterns(5);
  }
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Change Number of Patterns");
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(SavedText(*mSong, TDocumentNode::kSaveAllMembers), before);
  // The saved text cannot show which object the alias resolves to, so the pointer is compared: it
  // must lead to the slot now in pattern 1.
  EXPECT_EQ(Slot(0, 1).GetAliasTarget(), &Slot(1, 1));
}

}  // namespace
