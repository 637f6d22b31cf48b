// The column and effect column commands of the line processor: which receiver call each tick
// of a line makes, with the value memories, delayed notes, retriggers, cuts, the effect
// targets of effect columns, MIDI command lines and the line-start effects.

#include "model/GlobalSongData.h"
#include "player/song/PlayerPatternLineProcessor.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/player/PlayerLineProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the pattern line processor one tick at a time and compares the receiver calls it logs, as
// exact strings, with the expected ones. Text or a directly set note column fills the source line,
// the fixture's helpers run ticks or the line-start effects under the audio thread role, and the
// log comes back as a list. The processor lives for a whole test, so value memories and mute
// switches carry over from one run to the next, and the order of the runs inside a test matters.
// The last test swaps the logging receivers for real column players and counts allocations
// instead.
constexpr int kAllTicks = 12;

// Keeps the steps of a run in one place: clear the log, take the audio role, call the processor,
// hand back what it logged. Setting a text does not reset the processor, which the memory tests
// rely on.
class PlayerPatternLineEffectsTest : public PlayerLineProcessorTestBase {
protected:
  void SetUp() override {
    PlayerLineProcessorTestBase::SetUp();
    // Engine version 4 is the default here because "U0" recalls a remembered digit from that
    // version on; a test that needs other behaviour sets its own version before its runs.
    SetEngineVersion(4);
  }
  // The calls of one tick, each prefixed with the tick ("t3 0: ...").
  std::vector<std::string> Tick(int tick, int flags = TPlayerPatternLineProcessor::kProcessAll) {
    // Without this the result would also hold the calls of earlier ticks, as the processor keeps
    // appending to the same log.
    mpProcessor->mLog.clear();
    {
      // The role ends with the inner block, so the prefixed strings below are built outside it.
      const TScopedThreadRole audio(kThreadRoleAudio);
      mpProcessor->ProcessTick(*mpSource, 0, 0, tick, flags);
    }
    std::vector<std::string> log;
    for (const std::string& entry : mpProcessor->mLog) {
      log.push_back("t" + std::to_string(tick) + " " + entry);
    }
    return log;
  }
  // The calls of the ticks from..to of the line in the text.
  std::vector<std::string> Ticks(const char16_t* text, int from = 0, int to = kAllTicks - 1) {
    // Sets the text once and then plays the ticks in rising order, both ends included. Equal ends
    // play a single tick: 2, 2 runs tick 2 without ticks 0 and 1 before it.
    mpSource->SetText(text);
    std::vector<std::string> log;
    for (int tick = from; tick <= to; ++tick) {
      const std::vector<std::string> calls = Tick(tick);
      log.insert(log.end(), calls.begin(), calls.end());
    }
    return log;
  }
  std::vector<std::string> LineStart(int flags = TPlayerPatternLineProcessor::kProcessAll) {
    mpProcessor->mLog.clear();
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Runs the line-start effects alone, not the notes of the line. The entries come back without
    // a tick prefix, so they read "0: ..." and not "t0 0: ...".
    mpProcessor->ProcessLineStartEffects(*mpSource, 0, 0, flags);
    return mpProcessor->mLog;
  }
  // The entries of the log that start with the text.
  static std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& entry : log) {
      // The text may stand anywhere in an entry. That is what lets ": on " find "t3 0: on 48 ..."
      // behind its tick and column prefix.
      if (entry.find(part) != std::string::npos) {
        found.push_back(entry);
      }
    }
    return found;
  }
};

}  // namespace

TEST_F(PlayerPatternLineEffectsTest, VolumeAndPanningCommandsPassTheirDigitOnEveryTick) {
  struct TCase {
    const char16_t* mLine;
    int mTick;
    const char* mCall;
  };
  const TCase cases[] = {
      {u"0:C-400U3..", 2, "t2 0: colpitchslide 3 2 0 0 0"},
      {u"0:C-400D5..", 1, "t1 0: colpitchslide 5 1 1 0 0"},
      {u"0:C-400G7..", 4, "t4 0: colglide 7 4 0"},
      {u"0:C-400I2..", 3, "t3 0: colvolslide 2 3 0 0 0"},
      {u"0:OFF..O2..", 3, "t3 0: colvolslide 2 3 1 1 0"},
      {u"0:C-400..J4", 5, "t5 0: colpanslide 4 5 1 0 0"},
      {u"0:C-400..K4", 5, "t5 0: colpanslide 4 5 0 0 0"},
      {u"0:C-400..UA", 1, "t1 0: colpitchslide 10 1 0 0 0"},
  };
  for (const TCase& test : cases) {
    mpSource->SetText(test.mLine);
    EXPECT_EQ(Tick(test.mTick), std::vector<std::string>{test.mCall}) << testing::PrintToString(test.mLine);
  }
  // J and K are panning commands only.
  EXPECT_EQ(Ticks(u"0:C-400J4.."), std::vector<std::string>{});
  // The delay column's value goes with every volume and panning command.
  mpSource->SetText(u"0:C-400U3..");
  // Replaces column 0 of the line just set, because the delay is given here as a value and not in
  // the text. 0x20 arrives as 32 in the last field.
  mpSource->mLine.SetNoteColumn(0, NoteColumnOf(48, 0, "U3", "FF", 0x20));
  EXPECT_EQ(Tick(1), std::vector<std::string>{"t1 0: colpitchslide 3 1 0 0 32"});
}

TEST_F(PlayerPatternLineEffectsTest, ZeroValuesRepeatTheRememberedOnes) {
  // From engine version 4 "U0" repeats the column's last U digit.
  Ticks(u"0:C-400U3..", 2, 2);
  // The 3 comes from the run before, which used the same processor. The fourth number turns to 1
  // because this line has no note.
  EXPECT_EQ(Ticks(u"0:---..U0..", 2, 2), std::vector<std::string>{"t2 0: colpitchslide 3 2 0 1 0"});
  Ticks(u"0:C-400..K6", 1, 1);
  EXPECT_EQ(Ticks(u"0:C-400..K0", 1, 1), std::vector<std::string>{"t1 0: colpanslide 6 1 0 0 0"});
  // Effect columns remember per column, whatever the engine version.
  SetEngineVersion(3);
  // In version 3 the same "U0" passes a plain 0, although a 3 was remembered earlier in this test.
  EXPECT_EQ(Ticks(u"0:---..U0..", 2, 2), std::vector<std::string>{"t2 0: colpitchslide 0 2 0 1 0"});
  Ticks(u"0:C-400....,0D20", 1, 1);
  // 0x20 is 32, so "0D00" recalls the value of the run before even though the version is still 3.
  EXPECT_EQ(Ticks(u"0:C-400....,0D00", 1, 1), std::vector<std::string>{"t1 0: pitchslide 32 1 1 0 0"});
  // A command without memory passes its 0.
  EXPECT_EQ(Ticks(u"0:C-400....,0V00", 1, 1), std::vector<std::string>{"t1 0: vibrato 0 1 0"});
  // The sample effect sub-column keeps its own memory per note column.
  mpSource->mSampleEffects = true;
  mpSource->SetText(u"0:C-400....");
  mpSource->mLine.SetNoteColumn(0, NoteColumnOf(48, 0, "FF", "FF", 0, "0G", 0x11));
  Tick(1);
  mpSource->mLine.SetNoteColumn(0, NoteColumnOf(48, 0, "FF", "FF", 0, "0G", 0));
  // 0x11 is 17. The recall happens on tick 3 while the value was given on tick 1, so the memory is
  // not tied to a tick.
  EXPECT_EQ(Tick(3), std::vector<std::string>{"t3 0: glide 17 3 0"});
}

TEST_F(PlayerPatternLineEffectsTest, DelayedNotesPlayOnTheirTickOnly) {
  // Plays all 12 ticks and keeps the note-ons, so a single expected entry also proves that the
  // note is not played again on a later tick. The trailing space keeps other call names that begin
  // with "on" out.
  const auto onTicks = [&](const char16_t* line) { return Only(Ticks(line), ": on "); };
  // The last field, r0, marks a delayed note as a first trigger; retriggers log r1.
  EXPECT_EQ(onTicks(u"0:C-400Q3.."), std::vector<std::string>{"t3 0: on 48 i0 v1.000 Q3 p0.500 FF s-1 z-1 g0 b0 d0 r0"});
  // The panning column's Q wins.
  EXPECT_EQ(onTicks(u"0:C-400Q3Q2"), std::vector<std::string>{"t2 0: on 48 i0 v1.000 Q3 p0.500 Q2 s-1 z-1 g0 b0 d0 r0"});
  EXPECT_EQ(onTicks(u"0:C-400....,0Q05"),
            std::vector<std::string>{"t5 0: on 48 i0 v1.000 FF p0.500 FF s-1 z-1 g0 b0 d0 r0"});
  // Tick 0 belongs to the line start.
  EXPECT_EQ(onTicks(u"0:C-400....,0Q00"), std::vector<std::string>{});
  // Tick 0 is among the ticks played, so an empty result shows that a delay of 0 triggers nothing
  // in the tick processing.
  EXPECT_EQ(onTicks(u"0:C-400..Q0"), std::vector<std::string>{});
  // A delayed note-off; nothing for an empty note, a muted column or a rolled-away column.
  EXPECT_EQ(Only(Ticks(u"0:OFF..Q4.."), "off"), std::vector<std::string>{"t4 0: off d0"});
  // An instrument number alone does not count as a note to delay.
  EXPECT_EQ(onTicks(u"0:---00Q4.."), std::vector<std::string>{});
  mpProcessor->mMutedColumn = 0;
  EXPECT_EQ(onTicks(u"0:C-400Q3.."), std::vector<std::string>{});
  // -1 mutes no column. It has to be restored before the track mute is set, or the next check
  // would pass because of the column mute alone.
  mpProcessor->mMutedColumn = -1;
  mpProcessor->mMuted = true;
  EXPECT_EQ(onTicks(u"0:C-400Q3.."), std::vector<std::string>{});
  // A muted track drops the cut as well as the notes; the same line logs it on tick 3 once the
  // mute is lifted.
  EXPECT_EQ(Only(Ticks(u"0:C-400C3.."), "cut"), std::vector<std::string>{});
  mpProcessor->mMuted = false;
  EXPECT_EQ(Only(Ticks(u"0:C-400C3.."), "cut"), std::vector<std::string>{"t3 0: cut d0"});
  EXPECT_EQ(Only(Ticks(u"0:C-400..C5"), "cut"), std::vector<std::string>{"t5 0: cut d0"});
}

TEST_F(PlayerPatternLineEffectsTest, RetriggersFireOnTheirIntervalWithTheVolumeChange) {
  struct TCase {
    const char16_t* mLine;
    std::vector<std::string> mCalls;
  };
  // The low digit is the interval and the high digit the volume change, applied again at each
  // retrigger. Column volume 40 is 64 / 127 = 0.504. Digit 1 takes off 1/32 each time (0.473,
  // 0.441, 0.410), 7 halves, F doubles until the cap of 4.000 replaces 4.031, and 0 and 8 leave
  // the volume alone. With interval 3 the hits fall on ticks 3, 6 and 9, as tick 12 is not played.
  const TCase cases[] = {
      {u"0:C-40040..,0R03",
       {"t3 0: on 48 i0 v0.504 40 p0.500 FF s-1 z-1 g0 b0 d0 r1", "t6 0: on 48 i0 v0.504 40 p0.500 FF s-1 z-1 g0 b0 d0 r1",
        "t9 0: on 48 i0 v0.504 40 p0.500 FF s-1 z-1 g0 b0 d0 r1"}},
      {u"0:C-40040..,0R83",
       {"t3 0: on 48 i0 v0.504 40 p0.500 FF s-1 z-1 g0 b0 d0 r1", "t6 0: on 48 i0 v0.504 40 p0.500 FF s-1 z-1 g0 b0 d0 r1",
        "t9 0: on 48 i0 v0.504 40 p0.500 FF s-1 z-1 g0 b0 d0 r1"}},
      {u"0:C-40040..,0R13",
       {"t3 0: on 48 i0 v0.473 40 p0.500 FF s-1 z-1 g0 b0 d0 r1", "t6 0: on 48 i0 v0.441 40 p0.500 FF s-1 z-1 g0 b0 d0 r1",
        "t9 0: on 48 i0 v0.410 40 p0.500 FF s-1 z-1 g0 b0 d0 r1"}},
      {u"0:C-40040..,0RF3",
       {"t3 0: on 48 i0 v1.008 40 p0.500 FF s-1 z-1 g0 b0 d0 r1", "t6 0: on 48 i0 v2.016 40 p0.500 FF s-1 z-1 g0 b0 d0 r1",
        "t9 0: on 48 i0 v4.000 40 p0.500 FF s-1 z-1 g0 b0 d0 r1"}},
      {u"0:C-40040..,0R73",
       {"t3 0: on 48 i0 v0.252 40 p0.500 FF s-1 z-1 g0 b0 d0 r1", "t6 0: on 48 i0 v0.126 40 p0.500 FF s-1 z-1 g0 b0 d0 r1",
        "t9 0: on 48 i0 v0.063 40 p0.500 FF s-1 z-1 g0 b0 d0 r1"}},
      // R in the volume column keeps the column volume; a cut ends the retriggers.
      {u"0:C-400R4..",
       {"t4 0: on 48 i0 v1.000 R4 p0.500 FF s-1 z-1 g0 b0 d0 r1", "t8 0: on 48 i0 v1.000 R4 p0.500 FF s-1 z-1 g0 b0 d0 r1"}},
      {u"0:C-400R2C5",
       {"t2 0: on 48 i0 v1.000 R2 p0.500 C5 s-1 z-1 g0 b0 d0 r1", "t4 0: on 48 i0 v1.000 R2 p0.500 C5 s-1 z-1 g0 b0 d0 r1"}},
  };
  for (const TCase& test : cases) {
    // The volume change does not leak between cases: "0R73" starts at 0.252, half of 0.504,
    // although the case before it ended at 4.000.
    EXPECT_EQ(Only(Ticks(test.mLine), ": on "), test.mCalls) << testing::PrintToString(test.mLine);
  }
}

TEST_F(PlayerPatternLineEffectsTest, ARetriggerOnAnEmptyNoteMemorisesTheOffsetAndRetriggersTheCurrentNote) {
  // The empty note and instrument are passed on as 121 and 255, so the receiver has to fall back
  // to what it is playing. Unlike beside a note, tick 0 fires too, giving hits on 0, 2 and 4.
  EXPECT_EQ(Ticks(u"0:---..R2..", 0, 4),
            (std::vector<std::string>{"t0 0: memorize d0", "t0 0: on 121 i255 v1.000 R2 p0.500 FF s-1 z-1 g0 b0 d0 r1",
                                      "t2 0: on 121 i255 v1.000 R2 p0.500 FF s-1 z-1 g0 b0 d0 r1",
                                      "t4 0: on 121 i255 v1.000 R2 p0.500 FF s-1 z-1 g0 b0 d0 r1"}));
  // 0R resets the offset; without an instrument it sets the column volume first.
  EXPECT_EQ(Ticks(u"0:---......,0R12", 0, 2),
            (std::vector<std::string>{"t0 0: resetretrigger d0", "t0 0: volume 1.0000 d0",
                                      "t0 0: on 121 i255 v1.000 FF p0.500 FF s-1 z-1 g0 b0 d0 r1",
                                      "t2 0: volume 0.9688 d0",
                                      "t2 0: on 121 i255 v0.969 FF p0.500 FF s-1 z-1 g0 b0 d0 r1"}));
  // Beside a note, tick 0 retriggers only while a pattern delay repeats the line.
  EXPECT_EQ(Only(Ticks(u"0:C-400R2..", 0, 0), ": on "), std::vector<std::string>{});
  // The same line is run before and after this switch, so the extra hit on tick 0 comes from the
  // pattern delay alone.
  mpProcessor->mPatternDelay = true;
  EXPECT_EQ(Only(Ticks(u"0:C-400R2..", 0, 0), ": on "),
            std::vector<std::string>{"t0 0: on 48 i0 v1.000 R2 p0.500 FF s-1 z-1 g0 b0 d0 r1"});
}

TEST_F(PlayerPatternLineEffectsTest, EffectCommandsReachEveryColumnOfEveryTarget) {
  // A second processor as the line's other target (a group's nested track), with two columns.
  const TPtr<TOneLineSource> nested(new TOneLineSource(&mpEngine->PlayerSong()));
  const TPtr<TTestLineProcessor> other(new TTestLineProcessor(&mpEngine->PlayerSong()));
  nested->mNoteColumns = 2;
  nested->SetText(u"0:C-401....,---......");
  // Pairs the second processor with its own source. The effect column is still read from the main
  // line, while the notes and column count come from the target's side.
  mpProcessor->mExtraTargets.emplace_back(other.Get(), nested.Get());
  mpSource->mNoteColumns = 2;
  EXPECT_EQ(Ticks(u"0:---......,---......,0V44", 1, 1),
            (std::vector<std::string>{"t1 0: vibrato 68 1 0", "t1 1: vibrato 68 1 0"}));
  // The second processor's log is read directly, without the tick prefix that the fixture adds.
  // 0x44 is 68, and both of its columns get it.
  EXPECT_EQ(other->mLog, (std::vector<std::string>{"0: vibrato 68 1 0", "1: vibrato 68 1 0"}));
  // The targets' own lines decide: a delayed note plays where the target has one.
  other->mLog.clear();
  EXPECT_EQ(Only(Ticks(u"0:---......,---......,0Q02", 2, 2), ": on"), std::vector<std::string>{});
  // Column 0 of the nested line holds C-401, so it plays note 48 with instrument 1 on tick 2; its
  // empty column 1 and both empty columns of the main line stay silent.
  EXPECT_EQ(other->mLog, std::vector<std::string>{"0: on 48 i1 v1.000 FF p0.500 FF s-1 z-1 g0 b0 d0 r0"});
}

TEST_F(PlayerPatternLineEffectsTest, AMidiCommandLineRunsNoCommandOfEffectColumnZero) {
  mpSource->mNoteColumns = 2;
  mpSource->mEffectColumns = 2;
  // "M1" in the last visible note column turns effect column 0 into message data, so "0D20" makes
  // no pitch slide. Effect column 1 keeps working: 0x11 is 17, sent to both note columns.
  EXPECT_EQ(Ticks(u"0:---......,---00..M1,0D20,0V11", 1, 1),
            (std::vector<std::string>{"t1 0: vibrato 17 1 0", "t1 1: vibrato 17 1 0"}));
  // Without the M column effect column 0 is a command again.
  EXPECT_EQ(Only(Ticks(u"0:---......,---00....,0D20", 1, 1), "pitchslide"),
            (std::vector<std::string>{"t1 0: pitchslide 32 1 1 1 0", "t1 1: pitchslide 32 1 1 1 0"}));
}

TEST_F(PlayerPatternLineEffectsTest, EffectColumnCommandsPassTheirValueEveryTick) {
  struct TCase {
    const char16_t* mNumber;
    const char* mCall;
  };
  // The two value digits are read as one hexadecimal byte: 37 is 55, 22 is 34 and 12 is 18. D and
  // U, like O and I, share one call and differ in the flag after the tick.
  const TCase cases[] = {
      {u"0A37", "t2 0: arpeggio 55 2 0"},     {u"0C22", "t2 0: slice 34 2 1000 0"},
      {u"0D12", "t2 0: pitchslide 18 2 1 0 0"}, {u"0U12", "t2 0: pitchslide 18 2 0 0 0"},
      {u"0G12", "t2 0: glide 18 2 0"},         {u"0I12", "t2 0: volslide 18 2 0 0 0"},
      {u"0O12", "t2 0: volslide 18 2 1 0 0"},  {u"0N12", "t2 0: autopan 18 2 0"},
      {u"0T12", "t2 0: tremolo 18 2 0"},       {u"0V12", "t2 0: vibrato 18 2 0"},
  };
  for (const TCase& test : cases) {
    const std::u16string line = std::u16string(u"0:C-400....,") + test.mNumber;
    EXPECT_EQ(Ticks(line.c_str(), 2, 2), std::vector<std::string>{test.mCall}) << test.mCall;
  }
  // No arpeggio for 0; numbers not starting with "0" are no column commands; flags without
  // notes run nothing.
  EXPECT_EQ(Ticks(u"0:C-400....,0A00"), std::vector<std::string>{});
  EXPECT_EQ(Ticks(u"0:C-400....,1D12"), std::vector<std::string>{});
  mpSource->SetText(u"0:C-400U3..,0V12");
  // Neither the volume column's "U3" nor the effect column's "0V12" runs, so column and effect
  // commands both depend on the notes flag.
  EXPECT_EQ(Tick(1, TPlayerPatternLineProcessor::kProcessTrackCommands), std::vector<std::string>{});
}

TEST_F(PlayerPatternLineEffectsTest, PendingModulationResetsRunOnEveryTick) {
  mpProcessor->mReceivers[3]->mNeedsModulationReset = true;
  mpSource->SetText(u"");
  // The reset needs neither a flag nor anything on the line: flags are 0 and the text is empty.
  // The mark on receiver 3 is set once and still gives a call on tick 5.
  EXPECT_EQ(Tick(0, 0), std::vector<std::string>{"t0 3: resetmodulation d0"});
  EXPECT_EQ(Tick(5), std::vector<std::string>{"t5 3: resetmodulation d0"});
}

TEST_F(PlayerPatternLineEffectsTest, TheLineStartSetsDirectionEnvelopeAndColumnVolume) {
  mpSource->mSampleEffects = true;
  mpSource->mEffectColumns = 3;
  mpSource->SetText(u"0:C-400....,0B00,0E10,0M80");
  mpSource->mLine.SetNoteColumn(0, NoteColumnOf(48, 0, "FF", "FF", 0, "0M", 0xFF));
  // The sub-column's "0M" comes first, then the effect columns from left to right, so the later
  // "0M80" has the last word on the volume. "0B00" gives direction 1 (backwards), and -1 stands
  // for no sample offset. FF maps to 1.0000 and 80 to 0.5000, not to 128 / 255, which would print
  // as 0.5020.
  EXPECT_EQ(LineStart(), (std::vector<std::string>{"0: volume 1.0000 d0", "0: direction 1 -1 0", "0: envelope 16 0",
                                                   "0: volume 0.5000 d0"}));
  mpSource->mLine.SetNoteColumn(0, NoteColumnOf(48, 0, "FF", "FF", 0, "0E", 0x07));
  // Index 0 is enough because the sub-column's call precedes those of the effect columns, which
  // still hold their commands.
  EXPECT_EQ(LineStart()[0], "0: envelope 7 0");
  mpSource->mLine.SetNoteColumn(0, NoteColumnOf(48, 0, "FF", "FF", 0, "0B", 0x01));
  EXPECT_EQ(LineStart()[0], "0: direction 0 -1 0");
  EXPECT_EQ(LineStart(TPlayerPatternLineProcessor::kProcessTrackCommands), std::vector<std::string>{});
}

TEST_F(PlayerPatternLineEffectsTest, ALineOfCommandsRunsWithoutAllocating) {
  // The column players of a track as the receivers.
  class TColumnPlayerLineProcessor : public TTestLineProcessor {
  public:
    // The players are created up front, one per possible column, so that building them is not part
    // of the measured run. The logging receivers would not do here, since recording calls as
    // strings allocates by itself.
    explicit TColumnPlayerLineProcessor(TPlayerSong* song) : TTestLineProcessor(song) {
      for (int column = 0; column < kColumns; ++column) {
        mPlayers.emplace_back(new TPlayerTrackNoteColumnPlayer(song, nullptr, column));
      }
    }
    // Redirects the processor's column calls to the real players; the vector owns them for as long
    // as the processor lives.
    TPlayerPatternLineFxProcessor* ColumnFx(int column) const override { return mPlayers[column].Get(); }
    std::vector<TPtr<TPlayerTrackNoteColumnPlayer>> mPlayers;
  };
  const TPtr<TColumnPlayerLineProcessor> processor(new TColumnPlayerLineProcessor(&mpEngine->PlayerSong()));
  mpSource->mNoteColumns = 12;
  mpSource->mEffectColumns = 8;
  mpSource->mSampleEffects = true;
  mpSource->SetText(u"0:C-400U3Q2,C-400R2J4,OFF..Q3..,0R13,0V44,0D20,0Q03,0A37,0M40,0B00,0E10");
  // The text fills columns 0 to 2, this loop the other nine, so that volume, panning, delay and
  // sample effect commands run in all 12 columns at once.
  for (int column = 3; column < 12; ++column) {
    mpSource->mLine.SetNoteColumn(column, NoteColumnOf(50, 1, "I2", "K3", 0x10, "0G", 0x22));
  }
  // The text and columns are set before this point, so the count covers just the line-start
  // effects and the 12 ticks that follow them.
  const int64_t allocations = AudioRoleAllocations([&] {
    processor->ProcessLineStartEffects(*mpSource, 0, 0, TPlayerPatternLineProcessor::kProcessAll);
    for (int tick = 0; tick < kAllTicks; ++tick) {
      processor->ProcessTick(*mpSource, 0, 0, tick, TPlayerPatternLineProcessor::kProcessAll);
    }
  });
  EXPECT_EQ(allocations, 0);
  // The retriggers of column 1 reached its player.
  EXPECT_EQ(processor->mPlayers[1]->CurrentNote(), 48);
  // Guards against a zero count from a run that did nothing. The line's notes are never started
  // here, so note 48 and instrument 0 must have reached the player through the calls of the
  // measured run.
  EXPECT_EQ(processor->mPlayers[1]->CurrentInstrument(), 0);
}
