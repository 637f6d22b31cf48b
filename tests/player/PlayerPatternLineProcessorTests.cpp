// The line-start work of the pattern line processor: which receiver calls a line makes, in
// which order, with which values, and the maybe rolls of "0Y" and the 'Y' digits.

#include "base/system/RandomSeed.h"
#include "model/GlobalSongData.h"
#include "player/song/PlayerPatternLineProcessor.h"
#include "tests/player/PlayerLineProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class PlayerPatternLineProcessorTest : public PlayerLineProcessorTestBase {
protected:
  // The calls the line makes with all flags.
  std::vector<std::string> Run(const char16_t* text, int flags = TPlayerPatternLineProcessor::kProcessAll) {
    mpSource->SetText(text);
    return RunLine(flags);
  }
  std::vector<std::string> RunLine(int flags = TPlayerPatternLineProcessor::kProcessAll) {
    mpProcessor->mLog.clear();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpProcessor->ProcessLine(*mpSource, 0, 0, flags);
    return mpProcessor->mLog;
  }
  void SetNoteColumn(int column, const TPatternLineNoteColumn& value) { mpSource->mLine.SetNoteColumn(column, value); }
  void SetEffectColumn(int column, const char* number, uint8_t value) {
    mpSource->mLine.SetEffectColumn(column, EffectColumnOf(number, value));
  }
};

bool LogHas(const std::vector<std::string>& log, const std::string& prefix) {
  for (const std::string& entry : log) {
    if (entry.rfind(prefix, 0) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

TEST_F(PlayerPatternLineProcessorTest, NoteDelaysAndCutsKeepTheNoteFromTheLineStart) {
  SetEngineVersion(6);
  struct TDelayCase {
    const char16_t* mLine;
    bool mTriggered;
  };
  const TDelayCase cases[] = {
      {u"0:C-400Q2..", false}, {u"0:C-400..Q1", false}, {u"0:C-400....,0Q02", false},
      {u"0:C-400Q0..", true},  {u"0:C-400....,0Q00", true}, {u"0:C-400C0..", false},
      {u"0:C-400..C0", false}, {u"0:C-400C3..", true},
  };
  for (const TDelayCase& delayCase : cases) {
    const std::vector<std::string> log = Run(delayCase.mLine);
    SCOPED_TRACE(testing::PrintToString(log));
    EXPECT_EQ(LogHas(log, "0: on 48"), delayCase.mTriggered);
    EXPECT_EQ(LogHas(log, "0: stopout"), delayCase.mTriggered);
  }
  // "C0" suppresses the note-off at the line start too; "Q1" as well.
  EXPECT_EQ(Run(u"0:OFF..C0.."), std::vector<std::string>{});
  EXPECT_EQ(Run(u"0:OFF..Q1.."), std::vector<std::string>{});
  EXPECT_EQ(Run(u"0:OFF......"), std::vector<std::string>{"0: off d0"});
}

TEST_F(PlayerPatternLineProcessorTest, ANoteLineMakesItsCallsInOrder) {
  SetEngineVersion(4);
  // Version 4: the level beside the note is set again through the column volume and panning.
  EXPECT_EQ(Run(u"0:C-40240..,0S10"),
            (std::vector<std::string>{"0: stopout d0", "0: on 48 i2 v0.504 40 p0.500 FF s16 z-1 g0 b0 d0 r0",
                                      "0: volume 0.5039 d0"}));
  SetEngineVersion(5);
  EXPECT_EQ(Run(u"0:C-4024020"),
            (std::vector<std::string>{"0: stopout d0", "0: on 48 i2 v0.504 40 p0.250 20 s-1 z-1 g0 b0 d0 r0"}));
  // A glide note: no release of the external notes.
  EXPECT_EQ(Run(u"0:D-401G4.."),
            (std::vector<std::string>{"0: on 50 i1 v1.000 G4 p0.500 FF s-1 z-1 g1 b0 d0 r0"}));
  EXPECT_EQ(Run(u"0:D-401....,0G00"),
            (std::vector<std::string>{"0: on 50 i1 v1.000 FF p0.500 FF s-1 z-1 g1 b0 d0 r0"}));
  // The delay column gives the delay; hidden, it reads 0.
  mpSource->SetText(u"0:C-400....");
  mpSource->mLine.SetNoteColumn(0, NoteColumnOf(48, 0, "FF", "FF", 0x40));
  EXPECT_EQ(RunLine(), (std::vector<std::string>{"0: stopout d64", "0: on 48 i0 v1.000 FF p0.500 FF s-1 z-1 g0 b0 d64 r0"}));
  mpSource->mDelay = false;
  EXPECT_EQ(RunLine(), (std::vector<std::string>{"0: stopout d0", "0: on 48 i0 v1.000 FF p0.500 FF s-1 z-1 g0 b0 d0 r0"}));
}

TEST_F(PlayerPatternLineProcessorTest, EmptyNotesCarryAftertouchVolumeRestartsAndDirection) {
  SetEngineVersion(5);
  mpProcessor->mReceivers[0]->mBaseNote = 60;
  EXPECT_EQ(Run(u"0:---0330.."),
            (std::vector<std::string>{"0: aftertouch 3 60 48 0", "0: restartvolume d0", "0: volume 0.3780 d0"}));
  // Without the MIDI flag no aftertouch; an empty instrument restarts nothing.
  EXPECT_EQ(Run(u"0:---..30..", TPlayerPatternLineProcessor::kProcessNotes),
            (std::vector<std::string>{"0: volume 0.3780 d0"}));
  // Version 3 sends no aftertouch.
  SetEngineVersion(3);
  EXPECT_EQ(Run(u"0:---..30.."), (std::vector<std::string>{"0: volume 0.3780 d0"}));
  // 'B' in the panning column: direction, backwards for "B0".
  EXPECT_EQ(Run(u"0:---....B0,0S40"), (std::vector<std::string>{"0: direction 1 191 0"}));
  EXPECT_EQ(Run(u"0:---....B1"), (std::vector<std::string>{"0: direction 0 -1 0"}));
}

TEST_F(PlayerPatternLineProcessorTest, ABackwardsOffsetOnAnUnslicedSampleCountsFromTheEnd) {
  SetEngineVersion(6);
  // A hidden effect column holds no "0B".
  EXPECT_EQ(Run(u"0:C-400....,0S40,0B00"),
            (std::vector<std::string>{"0: stopout d0", "0: on 48 i0 v1.000 FF p0.500 FF s64 z-1 g0 b0 d0 r0"}));
  mpSource->mEffectColumns = 2;
  EXPECT_EQ(Run(u"0:C-400....,0S40,0B00"),
            (std::vector<std::string>{"0: stopout d0", "0: on 48 i0 v1.000 FF p0.500 FF s191 z-1 g0 b1 d0 r0"}));
  EXPECT_EQ(Run(u"0:C-400....,0S40,0B01"),
            (std::vector<std::string>{"0: stopout d0", "0: on 48 i0 v1.000 FF p0.500 FF s64 z-1 g0 b0 d0 r0"}));
}

TEST_F(PlayerPatternLineProcessorTest, MidiCommandLinesSendTheirMessageOnTheLastVisibleColumn) {
  mpSource->mNoteColumns = 2;
  struct TMidiCase {
    const char16_t* mLine;
    const char* mExpected;
  };
  const TMidiCase cases[] = {
      {u"0:---......,---00..M1,4000", "1: bend 0 64 0 0"},
      {u"0:---......,---02..M0,07FF", "1: cc 2 7 127 0"},
      {u"0:---......,---02..M2,0013", "1: program 2 19 0"},
      {u"0:---......,---02..M3,0050", "1: pressure 2 80 0"},
      // Letters above F read as F: "ZZ" is 255, capped at 127.
      {u"0:---......,---02..M0,ZZ10", "1: cc 2 127 16 0"},
  };
  for (const TMidiCase& midiCase : cases) {
    const std::vector<std::string> log = Run(midiCase.mLine);
    EXPECT_TRUE(LogHas(log, midiCase.mExpected)) << testing::PrintToString(log);
  }
  EXPECT_FALSE(LogHas(Run(u"0:---......,---00..M1,4000", TPlayerPatternLineProcessor::kProcessNotes), "1: bend"));
}

TEST_F(PlayerPatternLineProcessorTest, MutedTracksColumnsAndFlagsWithoutNotesPlayNothing) {
  EXPECT_EQ(Run(u"0:C-400....", TPlayerPatternLineProcessor::kProcessTrackCommands |
                                    TPlayerPatternLineProcessor::kProcessSongCommands),
            std::vector<std::string>{});
  mpProcessor->mMutedColumn = 0;
  EXPECT_EQ(Run(u"0:C-400...."), std::vector<std::string>{});
  mpProcessor->mMutedColumn = -1;
  mpProcessor->mMuted = true;
  EXPECT_EQ(Run(u"0:C-400...."), std::vector<std::string>{});
}

TEST_F(PlayerPatternLineProcessorTest, AnEmptyLineOnlyAdvancesTheMaybeDraw) {
  SetRandomSeed(4711);
  const uint32_t next = NextRandomSeed(4711);
  EXPECT_EQ(Run(u""), std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(mpProcessor->MaybeRandom(), next / 2147483647.0);
  EXPECT_EQ(RandomSeed(), next);
  for (int column = 0; column < TPlayerPatternLineProcessor::kColumns; ++column) {
    EXPECT_FALSE(mpProcessor->IsMaybeSuppressed(column));
  }
}

TEST_F(PlayerPatternLineProcessorTest, MaybeRollsFollowTheLineAndColumnProbabilities) {
  mpSource->mNoteColumns = 2;
  // "0Y" 00 without weights: every column stays silent, whatever the draw.
  for (uint32_t seed : {1u, 99u, 123456u, 2000000000u}) {
    SetRandomSeed(seed);
    EXPECT_EQ(Run(u"0:C-400....,D-400....,0Y00"), std::vector<std::string>{}) << seed;
  }
  // "0Y" FF never drops the line as a whole.
  for (uint32_t seed : {1u, 99u, 123456u, 2000000000u}) {
    SetRandomSeed(seed);
    EXPECT_TRUE(LogHas(Run(u"0:C-400....,D-400....,0YFF"), "0: on 48")) << seed;
  }
  // Weights read the panning before the volume: column 0 weighs 0, column 1 weighs 240.
  for (uint32_t seed : {1u, 99u, 123456u, 2000000000u}) {
    SetRandomSeed(seed);
    const std::vector<std::string> log = Run(u"0:C-400YFY0,D-400Y0YF,0Y00");
    EXPECT_FALSE(LogHas(log, "0: on")) << seed;
    EXPECT_TRUE(LogHas(log, "1: on 50")) << seed;
  }
  // Probabilities read the volume before the panning: "Y0" drops the note although the
  // panning's "YF" would keep it; "YF" in the volume keeps it.
  for (uint32_t seed : {1u, 99u, 123456u, 2000000000u}) {
    SetRandomSeed(seed);
    const std::vector<std::string> log = Run(u"0:C-400Y0YF,D-400YFY0");
    EXPECT_FALSE(LogHas(log, "0: on")) << seed;
    EXPECT_TRUE(LogHas(log, "1: on 50")) << seed;
  }
}

TEST_F(PlayerPatternLineProcessorTest, MaybeRollsRepeatWithTheSeed) {
  mpSource->mNoteColumns = 4;
  mpSource->mSampleEffects = true;
  mpSource->SetText(u"0:C-400Y8..,D-400..Y4,E-400....,F-400....,0Y80");
  mpSource->mLine.SetNoteColumn(2, NoteColumnOf(52, 0, "FF", "FF", 0, "0Y", 0x60));
  const auto flagsOfRuns = [&] {
    SetRandomSeed(31337);
    std::vector<int> flags;
    for (int run = 0; run < 40; ++run) {
      RunLine();
      int word = 0;
      for (int column = 0; column < 4; ++column) {
        word |= mpProcessor->IsMaybeSuppressed(column) ? 1 << column : 0;
      }
      flags.push_back(word);
    }
    return flags;
  };
  const std::vector<int> first = flagsOfRuns();
  EXPECT_EQ(flagsOfRuns(), first);
  // Over 40 lines the rolls do not all agree: something was kept and something dropped.
  EXPECT_NE(std::count(first.begin(), first.end(), 0), 40);
  EXPECT_NE(std::count(first.begin(), first.end(), 15), 40);
}
