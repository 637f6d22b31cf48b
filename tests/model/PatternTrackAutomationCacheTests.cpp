// The automation cache of pattern slots: first and last commands per effect number and
// column, lookups from the table or by scanning, valid amounts by engine version, presence
// calls, the switch, envelope values, and the incremental table against fresh rebuilds.

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/GlobalSongData.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using TCacheEvent = TPatternTrackAutomationCache::TEffectEvent;

// Takes the first two characters of the text as an effect number: "ZB" becomes the pair Z, B.
// Anything after them is ignored.
TCharacterPair CachePair(const char* text) { return MakeCharacterPair(text[0], text[1]); }

// Every test works on the single slot of track 0 in pattern 0. The edits run through SetLine,
// which updates the cache step by step, while Rebuild computes it from scratch; many tests compare
// the two. The delegate notes each number whose presence changed.
class PatternTrackAutomationCacheTest : public PatternTrackTest {
protected:
  void SetUp() override {
    PatternTrackTest::SetUp();
    BuildSong(1, 1);
    // The pattern exists only after BuildSong, so the delegate can be set no earlier.
    Pool().PatternAt(0)->SetCommandEnteredDelegate(this, &PatternTrackAutomationCacheTest::OnCommandEntered);
  }
  void TearDown() override {
    // The delegate holds a pointer to this fixture, so it is taken off before the base class tears
    // down. A test may have left no pattern, hence the check.
    if (Pool().PatternAt(0)) {
      Pool().PatternAt(0)->SetCommandEnteredDelegate(nullptr, nullptr);
    }
    PatternTrackTest::TearDown();
  }

  TPatternTrack& Lines() const { return Slot(0, 0); }
  TPatternTrackAutomationCacheImpl& Cache() const { return Lines().AutomationCache(); }

  // Writes the command into the effect column of the row (other columns kept).
  void Write(int row, int column, const char* number, uint8_t amount) {
    // Starts from the line as it is, so the other effect columns and the panning survive. A row
    // that is a MIDI command stays one when it is written to this way.
    TPatternLine line = Lines().GetLine(row);
    TPatternLineEffectColumn effect;
    effect.mNumber = CachePair(number);
    effect.mValue = amount;
    line.SetLineIndex(row);
    line.SetEffectColumn(column, effect, false);
    Lines().SetLine(row, line, false);
  }
  // An empty column is number "00" with amount 0, so clearing is a write like any other and takes
  // the same path through the cache.
  void Clear(int row, int column) { Write(row, column, "00", 0); }

  // Called both when a number appears in the slot and when its last command goes. The list holds
  // only the number, so the tests tell the two apart by their order.
  static void OnCommandEntered(void* test, TPatternTrack* track, TCharacterPair number) {
    static_cast<PatternTrackAutomationCacheTest*>(test)->mPresence.push_back(
        std::string{FirstCharacter(number), SecondCharacter(number)});
  }

  std::vector<std::string> mPresence;
};

// The table as a column-wise update of every base-36 number from the lowest to the highest
// used one computes it, by scanning the slot.
std::vector<TPatternTrackAutomationCache::TEntry> CacheTableByScanning(const TPatternTrack& slot) {
  std::vector<TPatternTrackAutomationCache::TEntry> table;
  const auto [lowest, highest] = slot.EffectNumberRange();
  // An empty number as the lower end means that the slot has no command at all.
  if (lowest == TPatternLineEffectColumn::kEmptyNumber) {
    return table;
  }
  // The digits stand in ascending order, so the nested loops produce the numbers from low to high.
  // The results are compared entry by entry, which makes this order part of the check.
  const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int lines = slot.NumberOfLines();
  for (int first = 0; first < 36; ++first) {
    for (int second = 0; second < 36; ++second) {
      const TCharacterPair number = MakeCharacterPair(digits[first], digits[second]);
      if (number < lowest || number > highest || number == TPatternLineEffectColumn::kEmptyNumber) {
        continue;
      }
      TPatternTrackAutomationCache::TEntry entry;
      entry.mNumber = number;
      for (int column = 0; column < 8; ++column) {
        entry.mFirst[column] = slot.FindEffectEventInColumn(number, column, 0, lines, false);
        // The last event is searched, backwards from the final line, only if there is a first one.
        // Otherwise both stay at their default, as in a column without this number.
        if (entry.mFirst[column].IsEvent()) {
          entry.mLast[column] = slot.FindEffectEventInColumn(number, column, lines - 1, 0, true);
        }
      }
      // A number between the lowest and highest need not occur itself; without an event in some
      // column it gets no entry.
      if (entry.HasEvents()) {
        table.push_back(entry);
      }
    }
  }
  return table;
}

std::vector<TPatternTrackAutomationCache::TEntry> CacheTableOf(const TPatternTrackAutomationCache& cache) {
  std::vector<TPatternTrackAutomationCache::TEntry> table;
  for (int i = 0; i < cache.EntryCount(); ++i) {
    table.push_back(cache.EntryAt(i));
  }
  return table;
}

TEST_F(PatternTrackAutomationCacheTest, ATrackWithoutCommandsHasAnEmptyTable) {
  // The row has panning but the empty effect number, so the slot is not empty and still has no
  // command.
  Lines().SetLine(3, LineWith("FF", "00", 0), false);
  Cache().Rebuild();
  EXPECT_EQ(Cache().EntryCount(), 0);
  EXPECT_FALSE(Cache().FindNextEvent(1, CachePair("ZB"), 0).IsEvent());
  EXPECT_FALSE(Cache().FindPreviousEvent(1, CachePair("ZB"), -1).IsEvent());
  EXPECT_FALSE(Cache().ContainsEffectNumber(CachePair("00")));
  EXPECT_TRUE(mPresence.empty());
}

TEST_F(PatternTrackAutomationCacheTest, LookupsComeFromTheTableOrAScan) {
  Write(10, 0, "ZB", 0);
  Write(40, 0, "ZB", 0);
  struct TLookupCase {
    bool mNext;
    int mFrom;
    int mLine;
  };
  // The only commands are at 10 and 40, the first and last events kept in the table. Next from 20
  // and previous from 30 start between them, where the table alone cannot name the nearest one.
  // The start line itself counts, -1 as the start of a backward search means the end of the
  // pattern, and a missing event has line -1.
  const TLookupCase cases[] = {{true, 0, 10}, {true, 20, 40}, {true, -1, 10},  {true, 41, -1}, {true, 10, 10},
                               {false, 50, 40}, {false, 30, 10}, {false, -1, 40}, {false, 5, -1}, {false, 40, 40}};
  for (const TLookupCase& lookup : cases) {
    SCOPED_TRACE(std::string(lookup.mNext ? "next from " : "previous from ") + std::to_string(lookup.mFrom));
    const TCacheEvent event = lookup.mNext ? Cache().FindNextEvent(1, CachePair("ZB"), lookup.mFrom)
                                           : Cache().FindPreviousEvent(1, CachePair("ZB"), lookup.mFrom);
    EXPECT_EQ(event.mLine, lookup.mLine);
  }
  EXPECT_TRUE(Cache().HasEventsInColumns(1, CachePair("ZB")));
  // The first argument is the number of columns to look at, so 0 finds nothing even though column
  // 0 has the command.
  EXPECT_FALSE(Cache().HasEventsInColumns(0, CachePair("ZB")));
  EXPECT_FALSE(Cache().HasEventsInColumns(1, CachePair("ZT")));
}

TEST_F(PatternTrackAutomationCacheTest, AmountsCountByTheirNumberAndTheEngineVersion) {
  struct TAmountCase {
    const char* mNumber;
    uint8_t mAmount;
    int mEngineVersion;
    bool mEvent;
  };
  // ZT does not count at 0x10 but does at 0x14. ZK and ZL change places with engine version 3: ZK
  // 0x20 counts under 2 and not under 3, ZL 0x40 the other way round. Neither counts with amount 0
  // under version 3, while 1A and ZB count with 0.
  const TAmountCase cases[] = {
      {"ZT", 0x10, 6, false}, {"ZT", 0x14, 6, true}, {"ZK", 0x20, 2, true},  {"ZL", 0x40, 2, false},
      {"ZK", 0x20, 3, false}, {"ZL", 0x40, 3, true}, {"ZL", 0x1F, 2, true},  {"ZL", 0x00, 3, false},
      {"ZK", 0x10, 3, true},  {"ZK", 0x00, 3, false}, {"1A", 0x00, 6, true}, {"ZB", 0x00, 6, true},
  };
  for (const TAmountCase& amountCase : cases) {
    SCOPED_TRACE(std::string(amountCase.mNumber) + " " + std::to_string(amountCase.mAmount) + " engine " +
                 std::to_string(amountCase.mEngineVersion));
    // Set before the write and the rebuild, because both judge the amount by the version in force
    // at that moment.
    mSong->GlobalSongData().mPlaybackEngineVersion = amountCase.mEngineVersion;
    Write(7, 0, amountCase.mNumber, amountCase.mAmount);
    Cache().Rebuild();
    EXPECT_EQ(Cache().FindNextEvent(1, CachePair(amountCase.mNumber), -1).IsEvent(), amountCase.mEvent);
    Clear(7, 0);
  }
}

TEST_F(PatternTrackAutomationCacheTest, PresenceIsToldOnceOnTheFirstAndOnceOnTheLastCommand) {
  Write(4, 0, "ZT", 0x80);
  Write(8, 0, "ZT", 0x90);
  Write(9, 0, "ZT", 0x90);
  EXPECT_EQ(mPresence, std::vector<std::string>{"ZT"});
  // Rows 8 and 4 go while row 9 still has the number, so nothing is told. Only clearing row 9 adds
  // the second "ZT".
  Clear(8, 0);
  Clear(4, 0);
  EXPECT_EQ(mPresence, std::vector<std::string>{"ZT"});
  Clear(9, 0);
  EXPECT_EQ(mPresence, (std::vector<std::string>{"ZT", "ZT"}));
  EXPECT_FALSE(Cache().ContainsEffectNumber(CachePair("ZT")));
}

TEST_F(PatternTrackAutomationCacheTest, AnAmountTurningInvalidMovesTheFirstAndLastEvents) {
  Write(5, 0, "ZT", 0x20);
  Write(9, 0, "ZT", 0x30);
  Write(12, 0, "ZT", 0x40);
  // An amount of 0x10 stops counting although the command is still written there, so the last
  // event falls back from 12 to 9. The next write does the same to row 5, and the first event
  // moves forward to 9.
  Write(12, 0, "ZT", 0x10);
  Write(5, 0, "ZT", 0x11);
  const TPatternTrackAutomationCache::TEntry* entry = Cache().FindEntry(CachePair("ZT"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mFirst[0], (TCacheEvent{9, 0x30}));
  EXPECT_EQ(entry->mLast[0], (TCacheEvent{9, 0x30}));
}

TEST_F(PatternTrackAutomationCacheTest, MidiCommandDataIsNoCommand) {
  Track(0).SetPanningColumnVisible(true);
  // With "M0" in the panning column the row is a MIDI command, and its effect column holds data
  // for it. The incremental update, the rebuild and the scan of the slot all have to leave it out.
  TPatternLine line = LineWith("M0", "ZT", 0x80);
  line.SetNoteColumnInstrument(0, 2);
  Lines().SetLine(6, line, false);
  EXPECT_FALSE(Cache().ContainsEffectNumber(CachePair("ZT")));
  Cache().Rebuild();
  EXPECT_FALSE(Cache().ContainsEffectNumber(CachePair("ZT")));
  EXPECT_FALSE(Lines().FindEffectEvent(CachePair("ZT"), 0, 64, false).IsEvent());
  // The same row with a plain panning value turns the same ZT back into a command.
  Lines().SetLine(6, LineWith("40", "ZT", 0x80), false);
  EXPECT_TRUE(Cache().ContainsEffectNumber(CachePair("ZT")));
}

TEST_F(PatternTrackAutomationCacheTest, ASwitchedOffCacheIgnoresChangesAndRebuilds) {
  Write(2, 0, "ZB", 0);
  Cache().SetEnabled(false);
  Write(3, 0, "ZD", 1);
  Clear(2, 0);
  // While switched off, even an explicit rebuild does nothing: the table still shows ZB, which is
  // gone, and lacks ZD, which was written.
  Cache().Rebuild();
  EXPECT_TRUE(Cache().ContainsEffectNumber(CachePair("ZB")));
  EXPECT_FALSE(Cache().ContainsEffectNumber(CachePair("ZD")));
  Cache().SetEnabled(true);
  Cache().Rebuild();
  EXPECT_FALSE(Cache().ContainsEffectNumber(CachePair("ZB")));
  EXPECT_TRUE(Cache().ContainsEffectNumber(CachePair("ZD")));
}

TEST_F(PatternTrackAutomationCacheTest, OnlyANewLineCountRebuildsTheTable) {
  // The write is made while the cache is off, so the table lacks ZB. ZB then shows up only if
  // something rebuilds the table, and switching the cache on does not.
  Cache().SetEnabled(false);
  Write(2, 0, "ZB", 0);
  Cache().SetEnabled(true);
  Lines().SetNumberOfLines(64);
  EXPECT_FALSE(Cache().ContainsEffectNumber(CachePair("ZB"))) << "the same count rebuilds nothing";
  Lines().SetNumberOfLines(32);
  EXPECT_TRUE(Cache().ContainsEffectNumber(CachePair("ZB")));
}

TEST_F(PatternTrackAutomationCacheTest, WritingThroughAnAliasUpdatesEverySlotShowingTheLines) {
  Pool().SetNumberOfPatterns(3);
  Pool().PatternAt(1)->SetCommandEnteredDelegate(nullptr, nullptr);
  // The slots of patterns 1 and 2 now show the lines of pattern 0, yet each slot has a cache of
  // its own. A write through one of them has to reach all three caches.
  Slot(1, 0).CreateSlotAlias(0);
  Slot(2, 0).CreateSlotAlias(0);
  TPatternLine line;
  line.SetLineIndex(9);
  line.SetEffectColumn(0, {CachePair("ZT"), 0x80}, false);
  Slot(1, 0).SetLine(9, line, false);
  for (int pattern = 0; pattern < 3; ++pattern) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(Slot(pattern, 0).AutomationCache().FindNextEvent(1, CachePair("ZT"), -1).mLine, 9);
  }
}

TEST_F(PatternTrackAutomationCacheTest, APointEnvelopeAnswersByLine) {
  Track(0).FilterDevices().Devices().AppendNode(TPtr<TFilterDevice>(new TNamedTestDevice(u"Delay", u"Delay")).Get());
  TFilterDeviceParameter* parameter = Track(0).FilterDevices().GetDevice(0)->ParameterAt(1);
  Lines().Automation().CreateEnvelope(0, 1, TEnvelope::kUnipolar, 0.0f, 1, {{4 * 256 + 10, 0.75f}});
  EXPECT_TRUE(Cache().HasEnvelopeData(parameter));
  struct TEnvelopeLineCase {
    int mLine;
    bool mValueAtLine;
    bool mEventAtLine;
  };
  const TEnvelopeLineCase cases[] = {{3, false, true}, {4, true, true}, {5, true, false}};
  for (const TEnvelopeLineCase& lineCase : cases) {
    SCOPED_TRACE(lineCase.mLine);
    const auto value = Cache().EnvelopeValueAtLine(parameter, lineCase.mLine);
    const auto event = Cache().EnvelopeEventAtLine(parameter, lineCase.mLine);
    EXPECT_EQ(value.IsValue(), lineCase.mValueAtLine);
    EXPECT_EQ(event.IsValue(), lineCase.mEventAtLine);
    if (value.IsValue()) {
      EXPECT_EQ(value.mValue, 0.75f);
      EXPECT_EQ(value.mLine, 4);
    }
  }
  EXPECT_FALSE(Cache().EnvelopeValueAtLine(Track(0).FilterDevices().GetDevice(0)->ParameterAt(2), 4).IsValue());
}

TEST_F(PatternTrackAutomationCacheTest, IncrementalUpdatesMatchAFreshRebuildAndTheColumnWiseScan) {
  Track(0).mNumberOfVisibleEffectColumns = 8;
  Track(0).SetPanningColumnVisible(true);
  // A fixed seed, so that a failing sequence of edits can be run again.
  std::mt19937 random(20261217);
  const char* numbers[] = {"ZT", "ZL", "ZK", "ZB", "ZD", "1A", "2B", "0L", "A0", "00"};
  // Rows 0 to 63 are written directly. 64 to 66 become whole new lines on rows 0 to 2, and 67 to
  // 70 become rows 167 to 170, past the end.
  std::uniform_int_distribution<int> row(0, 70);
  std::uniform_int_distribution<int> column(0, 7);
  std::uniform_int_distribution<int> number(0, 9);
  // Amounts from 0 to 40 fall on both sides of the ZT limit, so overwriting makes events valid and
  // invalid in turn.
  std::uniform_int_distribution<int> amount(0, 40);
  for (int edit = 0; edit < 200; ++edit) {
    const int at = row(random);
    const char* written = numbers[number(random)];
    const auto value = static_cast<uint8_t>(amount(random));
    if (at >= 67) {
      // Rows past the pattern's end hold no command of it.
      Write(at + 100, column(random), written, value);
    } else if (at >= 64) {
      // MIDI command rows (or plain panning rows) over the first rows.
      TPatternLine line = LineWith(edit % 2 == 0 ? "M1" : "40", written, value);
      line.SetNoteColumnInstrument(0, 1);
      Lines().SetLine(at - 64, line, false);
    } else {
      Write(at, column(random), written, value);
    }
  }
  const std::vector<TPatternTrackAutomationCache::TEntry> incremental = CacheTableOf(Cache());
  // Two empty tables would be equal as well, so there has to be something to compare.
  ASSERT_FALSE(incremental.empty());
  mPresence.clear();
  Cache().Rebuild();
  EXPECT_EQ(CacheTableOf(Cache()), incremental);
  EXPECT_TRUE(mPresence.empty()) << "a rebuild of a current table tells nothing";
  EXPECT_EQ(CacheTableByScanning(Lines()), incremental);
}

TEST_F(PatternTrackAutomationCacheTest, ARebuildTellsWhatEnteredAndWhatLeft) {
  Write(1, 0, "ZB", 0);
  Write(2, 1, "ZT", 0x80);
  Cache().SetEnabled(false);
  Clear(1, 0);
  Write(3, 2, "ZD", 2);
  Cache().SetEnabled(true);
  // Forgets the "ZB" and "ZT" told by the first two writes.
  mPresence.clear();
  Cache().Rebuild();
  // The rebuild compares with the outdated table: ZB has gone and ZD has come, and both are told
  // by the same call. ZT is in both tables and is not mentioned.
  EXPECT_EQ(mPresence, (std::vector<std::string>{"ZB", "ZD"}));
  EXPECT_EQ(CacheTableOf(Cache()), CacheTableByScanning(Lines()));
}

TEST_F(PatternTrackAutomationCacheTest, LookupsAllocateNothing) {
  Track(0).mNumberOfVisibleEffectColumns = 4;
  // Rows 0, 3, 6 and so on to 63, spread over four columns: even rows get ZB, odd rows ZT. The
  // writes may allocate, so they come before the count is taken.
  for (int line = 0; line < 64; line += 3) {
    Write(line, line % 4, line % 2 == 0 ? "ZB" : "ZT", 0x40);
  }
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // Counts the hits to show that the lookups really found something. The column check alone gives
  // at most 65, one for each start line from -1 to 63, so more than 100 needs the searches to
  // succeed too.
  int found = 0;
  for (int line = -1; line < 64; ++line) {
    found += Cache().FindNextEvent(4, CachePair("ZB"), line).IsEvent() ? 1 : 0;
    found += Cache().FindPreviousEvent(4, CachePair("ZT"), line).IsEvent() ? 1 : 0;
    found += Cache().HasEventsInColumns(4, CachePair("ZB")) ? 1 : 0;
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_GT(found, 100);
}

}  // namespace
