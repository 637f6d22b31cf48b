// Song time: beats, positions and samples over patterns with breaks, held lines, tempo and
// speed commands and master automation; signatures; the engine's say; guarded values; cache
// dirtiness; and lookups without allocation.

#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternSequence.h"
#include "model/GlobalSongData.h"
#include "model/song/SongTime.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks song time against values worked out by hand: a test builds a small song through
// BuildTimedSong, writes timing commands with Command, then asks Time() for beats, samples,
// positions, tempo or signatures. mEngine is a fake player engine; tests set its public fields,
// such as the tempo and the host state, to steer the answers without a call on the song. A query
// on dirty caches rebuilds them, so RecalcCaches is called just where the dirty flag or
// allocations are looked at.
class SongTimeTest : public PatternTrackTest {
protected:
  void SetUp() override {
    PatternTrackTest::SetUp();
    mEngine = std::make_unique<TFakePlayerEngine>();
    mSong->GlobalSongData().mLinesPerBeat = 4;
  }
  void TearDown() override {
    mEngine.reset();
    PatternTrackTest::TearDown();
  }

  // `tracks` normal tracks, `patterns` patterns of `lines` lines, the sequence 0..entries-1
  // naming pattern (entry mod patterns).
  void BuildTimedSong(int tracks, int patterns, int lines, int entries) {
    BuildSong(tracks, patterns);
    for (int p = 0; p < patterns; ++p) {
      Pool().SetNumberOfLinesInPattern(p, lines);
    }
    Sequence().SetSongLength(entries);
    for (int i = 0; i < entries; ++i) {
      Sequence().SetPatternAt(i, i % patterns);
    }
  }
  TPatternSequence& Sequence() const { return mSong->PatternSequence(); }
  TSongTime& Time() const { return mSong->SongTime(); }
  int Master() const { return mSong->GetSequencerTrackCount(); }

public:
  // Writes the command into the effect column of the line (the case tables call it).
  void Command(int pattern, int track, int line, const char* number, uint8_t amount, int column = 0) {
    // The stored line is read, changed and written back whole, so commands in its other effect
    // columns stay: writing ZT into column 0 and then ZL into column 1 leaves both. A second
    // command in the same column replaces the first. `number` needs two characters.
    TPatternLine stored = Slot(pattern, track).GetLine(line);
    stored.SetLineIndex(line);
    stored.SetEffectColumn(column, {MakeCharacterPair(number[0], number[1]), amount}, false);
    Slot(pattern, track).SetLine(line, stored, false);
  }

protected:
  double LineSamples(double tempo, double linesPerBeat) const { return 60.0 * mEngine->mSampleRate / tempo / linesPerBeat; }

  std::unique_ptr<TFakePlayerEngine> mEngine;
};

TEST_F(SongTimeTest, BeatsAndSamplesFollowTheTimingOfEveryEntry) {
  struct TTimingCase {
    const char* mName;
    // A plain function pointer, so the lambdas below capture nothing and get the fixture as an
    // argument. They run inside a class derived from SongTimeTest, where a protected member can't
    // be called through a SongTimeTest&, so Command has to be public.
    void (*mSetUp)(SongTimeTest&);
    TSongPosition mFrom;
    TSongPosition mTo;
    double mBeats;
  };
  const TTimingCase cases[] = {
      {"no commands", [](SongTimeTest&) {}, {0, 0, 0}, {2, 0, 0}, 32.0},
      {"a break on line 15", [](SongTimeTest& t) { t.Command(0, 1, 15, "ZB", 0); }, {0, 0, 0}, {2, 0, 0}, 20.0},
      {"the entry after a break starts at its line 0",
       [](SongTimeTest& t) { t.Command(0, 1, 15, "ZB", 0); }, {0, 0, 0}, {1, 4, 0}, 5.0},
      {"a line held for 3 more", [](SongTimeTest& t) { t.Command(1, 0, 2, "ZD", 3); }, {1, 0, 0}, {1, 4, 0}, 1.75},
      {"8 lines per beat from line 32: the first setting applies before it too",
       [](SongTimeTest& t) { t.Command(0, 0, 32, "ZL", 8); }, {0, 0, 0}, {1, 0, 0}, 8.0},
      {"8 lines per beat from line 32 after 2 from the start",
       [](SongTimeTest& t) {
         t.Command(0, 0, 0, "ZL", 2);
         t.Command(0, 0, 32, "ZL", 8);
       },
       {0, 0, 0}, {1, 0, 0}, 20.0},
      {"a fraction at both ends", [](SongTimeTest&) {}, {0, 1, 0.5}, {0, 3, 0.5}, 0.5},
      {"backwards gives nothing", [](SongTimeTest&) {}, {1, 0, 0}, {0, 8, 0}, 0.0},
  };
  for (const TTimingCase& timing : cases) {
    SCOPED_TRACE(timing.mName);
    // A new song per case keeps one case's commands out of the next; the lines per beat from SetUp
    // went with the old song and are set again.
    mSong = NewSong();
    mSong->GlobalSongData().mLinesPerBeat = 4;
    BuildTimedSong(2, 2, 64, 3);
    timing.mSetUp(*this);
    EXPECT_DOUBLE_EQ(Time().BeatsBetween(timing.mFrom, timing.mTo, false), timing.mBeats);
  }
}

TEST_F(SongTimeTest, APositionInsideAHeldLineCarriesAFractionUpToItsLength) {
  BuildTimedSong(1, 1, 16, 1);
  Command(0, 0, 4, "ZD", 3);
  // Lines 0..3 make one beat; the held line 4 spans one more.
  const TSongPosition inside = Time().PositionAtBeats(1.5, false);
  EXPECT_EQ(inside.mSequenceIndex, 0);
  EXPECT_EQ(inside.mLine, 4);
  EXPECT_GT(inside.mFraction, 0.0);
  EXPECT_LT(inside.mFraction, 4.0);
  EXPECT_DOUBLE_EQ(inside.mFraction, 2.0);
  EXPECT_EQ(Time().PositionAtBeats(1000.0, false), (TSongPosition{0, 16, 0.0})) << "clamped to the song end";
  EXPECT_EQ(Time().PositionAtBeats(-1.0, false), (TSongPosition{0, 0, 0.0}));
  EXPECT_DOUBLE_EQ(Time().BeatsBetween({0, 0, 0}, inside, false), 1.5);
}

TEST_F(SongTimeTest, TheLastSettingBeforeAPositionAppliesElseTheFirstAfterIt) {
  BuildTimedSong(1, 3, 64, 3);
  Command(2, 0, 10, "ZT", 0x90);
  EXPECT_FLOAT_EQ(Time().TempoAt(0, 0), 144.0f) << "only in the last entry";
  Command(0, 0, 8, "ZT", 0x64);
  EXPECT_FLOAT_EQ(Time().TempoAt(0, 0), 100.0f) << "the first after the start";
  EXPECT_FLOAT_EQ(Time().TempoAt(1, 40), 100.0f);
  EXPECT_FLOAT_EQ(Time().TempoAt(2, 9), 100.0f);
  EXPECT_FLOAT_EQ(Time().TempoAt(2, 10), 144.0f);
  // This replaces the 0x64 on the same line. As 0x10 is 16 and 0x14 is 20, the line no longer sets
  // a tempo, and the 0x90 (144) in entry 2 is again the first one found.
  Command(0, 0, 8, "ZT", 0x10);
  EXPECT_FLOAT_EQ(Time().TempoAt(0, 0), 144.0f) << "an amount below 0x14 sets no tempo";

  // A master automation point and a command on one line: the automation's value.
  auto* mixer = dynamic_cast<TMasterTrackMixerDevice*>(Track(Master()).FilterDevices().GetDevice(0));
  ASSERT_NE(mixer, nullptr);
  const float normalized = (150.0f - 20.0f) / (999.0f - 20.0f);
  Slot(2, Master()).Automation().CreateEnvelope(0, mixer->BpmAutomator().IndexInDevice(),
                                                TEnvelope::kUnipolar, 0.0f, 1, {{10 * 256, normalized}});
  Command(2, Master(), 10, "ZT", 0x80);
  EXPECT_NEAR(Time().TempoAt(2, 20), 150.0f, 1e-3f);
}

TEST_F(SongTimeTest, TickBasedLinesCountByTheTicksTable) {
  mSong->GlobalSongData().mPlaybackEngineVersion = 2;
  mSong->GlobalSongData().mAdjustVstTempoWithTPL = true;
  mSong->GlobalSongData().mTicksPerLine = 6;
  BuildTimedSong(1, 1, 16, 1);
  Time().MarkDirty();
  EXPECT_DOUBLE_EQ(Time().BeatsBetween({0, 0, 0}, {0, 1, 0}, false), 0.25);
  // 125 / 6000 * 44100 is 918.75 samples for a tick; 6 ticks are 5512.5, rounded up to 5513.
  const double line = 125.0 / (120.0 * 50.0) * 44100.0 * 6.0;
  EXPECT_EQ(Time().SamplesBetween({0, 0, 0}, {0, 1, 0}), static_cast<int64_t>(std::ceil(line)));
}

// At 4 lines per beat 48, 64 and 20 lines are 12, 16 and 5 beats, read as 3/4, 4/4 and 5/4. 30
// lines are 7.5 beats, not a whole number, so that entry takes over the signature of the one
// before it.
TEST_F(SongTimeTest, SignaturesComeFromThePatternLengthInBeats) {
  BuildTimedSong(1, 3, 64, 3);
  Pool().SetNumberOfLinesInPattern(0, 48);
  Pool().SetNumberOfLinesInPattern(1, 64);
  Pool().SetNumberOfLinesInPattern(2, 30);
  EXPECT_EQ(Time().SignatureAt({0, 0, 0}), (TTimeSignature{3, 4}));
  EXPECT_EQ(Time().SignatureAt({1, 0, 0}), (TTimeSignature{4, 4}));
  EXPECT_EQ(Time().SignatureAt({2, 0, 0}), (TTimeSignature{4, 4})) << "30 lines: the entry before decides";
  Pool().SetNumberOfLinesInPattern(0, 20);
  EXPECT_EQ(Time().SignatureAt({0, 0, 0}), (TTimeSignature{5, 4}));
}

TEST_F(SongTimeTest, SamplesBetweenPositionsRoundUp) {
  BuildTimedSong(1, 1, 64, 2);
  const double line = LineSamples(120.0, 4.0);
  struct TSamplesCase {
    TSongPosition mFrom;
    TSongPosition mTo;
    double mLines;
  };
  const TSamplesCase cases[] = {{{0, 3, 0}, {0, 3, 0}, 0.0},
                                {{0, 3, 0.5}, {0, 3, 0.5}, 0.0},
                                {{0, 3, 0.5}, {0, 4, 0}, 0.5},
                                {{0, 0, 0}, {1, 0, 0}, 64.0},
                                {{0, 62, 0.25}, {1, 1, 0.75}, 3.5}};
  // Rounding happens once, on the whole distance. At 5512.5 samples a line, 64 lines are exactly
  // 352800, while rounding each line up first would give 352832. In the last case the way from
  // 62.25 to 65.75, counted over the entry border, is 3.5 lines.
  for (const TSamplesCase& samplesCase : cases) {
    EXPECT_EQ(Time().SamplesBetween(samplesCase.mFrom, samplesCase.mTo),
              static_cast<int64_t>(std::ceil(samplesCase.mLines * line)))
        << samplesCase.mLines;
  }
  EXPECT_NEAR(Time().BeatsAtSamples(line * 10.0), 2.5, 1e-9);
  EXPECT_NEAR(Time().BeatsAtSamples(line * 200.0), 50.0, 1e-9) << "past the end at the last tempo";
}

TEST_F(SongTimeTest, ValuesWithoutLinesPerBeatOrTempoStayFinite) {
  struct TGuardCase {
    const char* mName;
    const char* mCommand;
    uint8_t mAmount;
    int mEngineVersion;
  };
  const TGuardCase cases[] = {{"lines per beat 0", "ZL", 0, 6},
                              {"ticks 0", "ZL", 0, 2},
                              {"a speed past the tick table", "ZL", 0x40, 2},
                              {"tempo 0", "ZT", 0, 6}};
  for (const TGuardCase& guard : cases) {
    SCOPED_TRACE(guard.mName);
    mSong = NewSong();
    mSong->GlobalSongData().mPlaybackEngineVersion = guard.mEngineVersion;
    // The song's own settings and the engine's tempo are zero as well, so a command that gives no
    // usable value finds no good one to fall back on.
    mSong->GlobalSongData().mLinesPerBeat = 0;
    mSong->GlobalSongData().mTicksPerLine = 0;
    mEngine->mTempo = 0.0f;
    BuildTimedSong(1, 1, 16, 2);
    Command(0, 0, 0, guard.mCommand, guard.mAmount);
    const double beats = Time().BeatsBetween({0, 0, 0}, {1, 8, 0.5}, true);
    const double atSamples = Time().BeatsAtSamples(1.0e7);
    const int64_t samples = Time().SamplesBetween({0, 0, 0}, {1, 8, 0.5});
    const TSongPosition position = Time().PositionAtBeats(3.0, true);
    EXPECT_TRUE(std::isfinite(beats));
    EXPECT_TRUE(std::isfinite(atSamples));
    EXPECT_GE(samples, 0);
    EXPECT_TRUE(std::isfinite(position.mFraction));
    EXPECT_EQ(Time().SignatureAt({1, 0, 0}), (TTimeSignature{4, 4}));
    mEngine->mTempo = 120.0f;
  }
}

TEST_F(SongTimeTest, TheEngineDecidesWhileTheHostLeads) {
  BuildTimedSong(1, 1, 64, 1);
  Command(0, 0, 0, "ZT", 0x90);
  Command(0, 0, 0, "ZL", 8, 1);
  Track(0).mNumberOfVisibleEffectColumns = 2;
  EXPECT_FLOAT_EQ(Time().TempoAt(0, 0), 144.0f);
  EXPECT_EQ(Time().SpeedAt(0, 0), 8);
  mEngine->mTempoControlledExternally = true;
  mEngine->mTempo = 97.0f;
  EXPECT_FLOAT_EQ(Time().TempoAt(0, 0), 97.0f);
  // The ZT command is still in the pattern, but a tempo led from outside hides it from both
  // queries.
  EXPECT_FALSE(Time().HasTempoChanges(0));
  mEngine->mSyncedToHost = true;
  mEngine->mLinesPerBeat = 6;
  mEngine->mHostNumerator = 7;
  mEngine->mHostDenominator = 8;
  EXPECT_EQ(Time().SpeedAt(0, 0), 6);
  EXPECT_EQ(Time().SignatureAt({0, 0, 0}), (TTimeSignature{7, 8}));
}

TEST_F(SongTimeTest, OnlyLinesWithTimingCommandsMakeTheCachesDirty) {
  BuildTimedSong(1, 1, 64, 1);
  Time().RecalcCaches();
  Slot(0, 0).SetLine(3, LineWith("40", "0A", 1), false);
  EXPECT_FALSE(Time().IsDirty());
  Command(0, 0, 5, "ZT", 0x80);
  EXPECT_TRUE(Time().IsDirty());
  Time().RecalcCaches();
  // Overwriting the tempo command with a plain effect changes the timing too, so the line that
  // goes counts as much as the one that comes.
  Slot(0, 0).SetLine(5, LineWith("40", "0A", 1), false);
  EXPECT_TRUE(Time().IsDirty()) << "the old line held one";
}

TEST_F(SongTimeTest, CleanCachesAnswerWithoutAllocating) {
  BuildTimedSong(2, 2, 64, 4);
  Command(0, 0, 8, "ZT", 0x90);
  Command(1, 1, 16, "ZL", 6);
  Command(1, 0, 20, "ZD", 1);
  // What may allocate comes before the count: the rebuild of the caches, which a query on dirty
  // caches would do itself, and the search for the automator.
  Time().RecalcCaches();
  const TFilterDeviceParameter* bpm =
      &dynamic_cast<TMasterTrackMixerDevice*>(Track(Master()).FilterDevices().GetDevice(0))->BpmAutomator();
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  double sum = 0.0;
  for (int entry = 0; entry < 4; ++entry) {
    sum += Time().GlobalValueAt(entry, 30, bpm, TSongTimeAlgorithm::kTempoCommand, TSongTimeAlgorithm::kTempoTracks);
    sum += Time().TempoAt(entry, 10) + Time().SpeedAt(entry, 40);
    sum += Time().BeatsBetween({0, 0, 0}, {entry, 32, 0.5}, false);
    sum += static_cast<double>(Time().SamplesBetween({0, 0, 0}, {entry, 32, 0.5}));
    sum += Time().BeatsAtSamples(1.0e5 * entry);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_GT(sum, 0.0);
}

}  // namespace
