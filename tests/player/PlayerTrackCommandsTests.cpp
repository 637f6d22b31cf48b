// The track players' track commands, song commands and pattern automation: routing from 0J,
// the mixer parameters, device parameter commands, 0X stops, the song commands and the
// envelopes' points applied on their ticks.

#include "model/devices/Envelope.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternTrack.h"
#include "model/GlobalSongData.h"
#include "player/common/TickTimeCounter.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kMaster = 3;

// A device of a track chain over the master mixer's document (its parameters).
class TTrackCommandsTestDevice : public TDspDevice {
public:
  explicit TTrackCommandsTestDevice(TFilterDevice* document) : TDspDevice(document, kSleepAtOnce) {}
};

class PlayerTrackCommandsTest : public PlayerPatternTest {
protected:
  // One instrument with sample data; track 0 nested once in the group 1, a plain track 2, the
  // master 3; one pattern.
  TPlayerEngine& Build() {
    Song().GlobalSongData().mTicksPerLine = 4;
    TKorvaneInstrument* samples = AppendInstrument(Song(), u"Samples");
    EXPECT_TRUE(samples->SampleGenerator().Samples().At(0)->CreateSampleBuffer(100, 1, 16, 44100));
    InsertTrack(Song(), 0, u"Nested");
    const TPtr<TSequencerTrack> group(new TSequencerGroupTrack());
    Song().Tracks().InsertNode(group.Get(), 1);
    InsertTrack(Song(), 2, u"Plain");
    Song().Tracks().At(0)->SetGroupNestingLevel(1);
    while (Song().PatternPool().NumberOfPatterns() < 1) {
      Song().PatternPool().AppendPattern();
    }
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, 1, 4);
    PumpUntilIdle();
    return engine;
  }
  // The track's chain built from its document (only the master's holds a mixer device here),
  // with `extra` test devices after it.
  TPlayerDspDeviceChain& Chain(TPlayerEngine& engine, int track, int extra) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerTrack& player = *engine.PlayerSong().Track(track);
    TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(&engine.PlayerSong(), &player, nullptr, nullptr,
                                                                &Song().Tracks().At(track)->FilterDevices()));
    chain->Build();
    for (int device = 0; device < extra; ++device) {
      chain->InsertDevice(new TTrackCommandsTestDevice(
                              Song().Tracks().At(engine.PlayerSong().MasterTrackIndex())->FilterDevices().GetDevice(0)),
                          chain->DeviceCount());
    }
    player.SetDeviceChain(chain.Get());
    mChains.push_back(chain);
    return *chain;
  }
  void Commands(TPlayerEngine& engine, int track, int line, int flags) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().Track(track)->ProcessTrackCommands(0, line, flags);
  }
  void Automation(TPlayerEngine& engine, int track, int line, int tick) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().Track(track)->ApplyPatternAutomation(0, line, tick);
  }
  static int ParameterNamed(const TDspDevice& device, const char16_t* name) {
    for (int index = 0; index < device.ParameterCount(); ++index) {
      if (device.Parameter(index)->KeyName() == TString(name)) {
        return index;
      }
    }
    return -1;
  }
  void TearDown() override {
    mChains.clear();
    PlayerPatternTest::TearDown();
  }

  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
};

}  // namespace

TEST_F(PlayerTrackCommandsTest, RoutingCommandsClampToTheNestingLevelAndTheOutputPairs) {
  TPlayerEngine& engine = Build();
  struct TCase {
    int mTrack;
    int mValue;
    int mRouting;
  };
  const TCase cases[] = {{0, 0x85, -1}, {0, 0xFF, -1}, {2, 0x85, 0}, {2, 0x20, 4}, {3, 0x20, 3}, {2, 0x02, 2}};
  int line = 0;
  for (const TCase& test : cases) {
    PutEffect(0, test.mTrack, line, "0J", static_cast<uint8_t>(test.mValue));
    PumpUntilIdle();
    Commands(engine, test.mTrack, line, TPlayerPatternLineProcessor::kProcessTrackCommands);
    PumpUntilIdle();
    EXPECT_EQ(Song().Tracks().At(test.mTrack)->mTrackRouting.Value(), test.mRouting)
        << test.mTrack << " " << test.mValue;
    ++line;
  }
  // Song commands only, or the rendering mode: the routing stays.
  PutEffect(0, 2, line, "0J", 0x01);
  PumpUntilIdle();
  Commands(engine, 2, line, TPlayerPatternLineProcessor::kProcessSongCommands);
  engine.mRendering = true;
  Commands(engine, 2, line, TPlayerPatternLineProcessor::kProcessTrackCommands);
  engine.mRendering = false;
  PumpUntilIdle();
  EXPECT_EQ(Song().Tracks().At(2)->mTrackRouting.Value(), 2);
}

TEST_F(PlayerTrackCommandsTest, MixerAndDeviceParameterCommandsSetPatternValues) {
  TPlayerEngine& engine = Build();
  // The test device shares the mixer's parameters: each line sets one of them.
  TPlayerDspDeviceChain& chain = Chain(engine, kMaster, 2);
  TDspDevice& mixer = *chain.Device(0);
  const auto patternValue = [&](const char16_t* name) {
    return mixer.Parameter(ParameterNamed(mixer, name))->AudioValueAsPatternValue();
  };
  Song().Tracks().At(kMaster)->mNumberOfVisibleEffectColumns = 3;
  PutEffect(0, kMaster, 0, "0L", 0x40, 0);
  PutEffect(0, kMaster, 0, "0P", 0x20, 1);
  // "12": parameter 2 ("Volume") of device 1; "C3" names device 12, beyond the chain.
  PutEffect(0, kMaster, 1, "12", 0x30, 0);
  PutEffect(0, kMaster, 1, "C3", 0x50, 1);
  PutEffect(0, kMaster, 2, "0W", 0x10, 0);
  PumpUntilIdle();
  Commands(engine, kMaster, 0, TPlayerPatternLineProcessor::kProcessTrackCommands);
  EXPECT_EQ(patternValue(u"Volume"), 0x40u);
  EXPECT_EQ(patternValue(u"Panning"), 0x20u);
  Commands(engine, kMaster, 1, TPlayerPatternLineProcessor::kProcessTrackCommands);
  EXPECT_EQ(chain.Device(1)->Parameter(2)->AudioValueAsPatternValue(), 0x30u);
  EXPECT_EQ(patternValue(u"Panning"), 0x20u);
  // The parameter commands need flag 2.
  const unsigned width = patternValue(u"Width");
  Commands(engine, kMaster, 2, TPlayerPatternLineProcessor::kProcessSongCommands);
  EXPECT_EQ(patternValue(u"Width"), width);
  Commands(engine, kMaster, 2, TPlayerPatternLineProcessor::kProcessTrackCommands);
  EXPECT_EQ(patternValue(u"Width"), 0x10u);
}

TEST_F(PlayerTrackCommandsTest, AStopCommandStopsOnlyItsDeviceOfEveryTarget) {
  TPlayerEngine& engine = Build();
  // The nested track's chain holds four test devices, 0 to 3.
  TPlayerDspDeviceChain& nested = Chain(engine, 0, 4);
  ASSERT_EQ(nested.DeviceCount(), 4);
  Chain(engine, 1, 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int device = 0; device < nested.DeviceCount(); ++device) {
      nested.Device(device)->WakeUp();
    }
    engine.PlayerSong().TriggerNoteOn(0, 0, 60, 0, -1, 1.0f, 0.5f, 0, false, false);
  }
  // The group's command reaches its nested track.
  PutEffect(0, 1, 0, "0X", 0x02);
  PumpUntilIdle();
  Commands(engine, 1, 0, TPlayerPatternLineProcessor::kProcessTrackCommands);
  EXPECT_TRUE(nested.Device(0)->IsAwake());
  EXPECT_TRUE(nested.Device(1)->IsAwake());
  EXPECT_FALSE(nested.Device(2)->IsAwake());
  EXPECT_TRUE(nested.Device(3)->IsAwake());
  // The notes go on sounding; 0X 00 would fade them.
  EXPECT_TRUE(engine.PlayerSong().IsColumnSounding(0, 0));
}

TEST_F(PlayerTrackCommandsTest, SongCommandsSetThePatternDelayAndTheShuffle) {
  TPlayerEngine& engine = Build();
  PutEffect(0, 2, 0, "ZD", 0x03, 0);
  PutEffect(0, 2, 0, "ZG", 0x01, 1);
  Song().Tracks().At(2)->mNumberOfVisibleEffectColumns = 2;
  Song().GlobalSongData().mShuffleIsActive = false;
  PumpUntilIdle();
  Commands(engine, 2, 0, TPlayerPatternLineProcessor::kProcessTrackCommands);
  EXPECT_EQ(engine.mPatternDelayLines, 0);
  Commands(engine, 2, 0, TPlayerPatternLineProcessor::kProcessSongCommands);
  PumpUntilIdle();
  EXPECT_EQ(engine.mPatternDelayLines, 3);
  EXPECT_TRUE(Song().GlobalSongData().mShuffleIsActive.Value());
}

TEST_F(PlayerTrackCommandsTest, EnvelopePointsApplyOnTheTickThatHoldsThem) {
  TPlayerEngine& engine = Build();
  TPlayerDspDeviceChain& chain = Chain(engine, kMaster, 0);
  TDspDevice& mixer = *chain.Device(0);
  const int volume = ParameterNamed(mixer, u"Volume");
  TPatternTrackAutomation& automation = Song().PatternPool().PatternTrackAt(0, kMaster)->Automation();
  // Points mode: 0x1280 lies in tick 2 of line 0x12 at 4 ticks per line.
  automation.CreateEnvelope(0, volume, TEnvelope::kUnipolar, 0.0f, 1, {{0x1280, 0.25f}});
  PumpUntilIdle();
  const auto value = [&] { return mixer.Parameter(volume)->NormalizedAudioValue(); };
  const float before = value();
  ASSERT_NE(before, 0.25f);
  for (const int tick : {0, 1, 3}) {
    Automation(engine, kMaster, 0x12, tick);
    EXPECT_EQ(value(), before) << tick;
  }
  Automation(engine, kMaster, 0x12, 2);
  EXPECT_FLOAT_EQ(value(), 0.25f);
  // Another line holds no point: a Points envelope sets nothing.
  Automation(engine, kMaster, 0x13, 0);
  EXPECT_FLOAT_EQ(value(), 0.25f);
}

TEST_F(PlayerTrackCommandsTest, TheChaseTakesTheNearerOfEnvelopeAndCommandInEachSlot) {
  TPlayerEngine& engine = Build();
  TPlayerDspDeviceChain& chain = Chain(engine, kMaster, 1);
  // Device 1 shares the mixer's parameters: "12" drives its "Volume" (parameter 2).
  TDspDevice& device = *chain.Device(1);
  TFilterDeviceParameter& volume = *device.Parameter(2);
  ASSERT_NE(volume.Flags() & TFilterDeviceParameter::kFlagAutomatable, 0);
  Song().Tracks().At(kMaster)->mNumberOfVisibleEffectColumns = 2;
  PutEffect(0, kMaster, 4, "12", 0x30, 0);
  PutEffect(0, kMaster, 8, "12", 0x50, 1);
  TPatternTrackAutomation& automation = Song().PatternPool().PatternTrackAt(0, kMaster)->Automation();
  TPatternTrackEnvelope* envelope = automation.CreateEnvelope(1, 2, TEnvelope::kUnipolar, 0.0f, 1, {{0x800, 0.25f}});
  PumpUntilIdle();
  // The pool keeps the flags from the document, where these commands address another device
  // than the mixer whose parameters the test device shares: they are set after the edits.
  volume.SetAutomatedByPattern(true);
  volume.SetAutomatedByEnvelope(true);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().PatternPool().Pattern(0)->Track(kMaster)->RebuildAutomationCache();
  }
  struct TCase {
    int mLine;
    bool mBackward;
    // -1: the envelope's 0.25; else the command's pattern value.
    int mPatternValue;
  };
  const TCase cases[] = {
      // Backward from 10: the envelope and the command at line 8 tie, the envelope wins.
      {10, true, -1},
      // From 6 the envelope's point lies ahead: the command of line 4.
      {6, true, 0x30},
      // Forward from 2 the command of line 4 is nearer than the envelope's line 8.
      {2, false, 0x30},
      // Forward from 5: the command and the envelope at line 8 tie.
      {5, false, -1},
  };
  for (const TCase& test : cases) {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      device.ApplyParameterPatternValue(2, 0x7F);
      const TPlayerTrack::TChaseSlot slot{0, test.mBackward};
      engine.PlayerSong().Track(kMaster)->ChaseAutomation(0, test.mLine, &slot, 1);
    }
    if (test.mPatternValue == -1) {
      EXPECT_FLOAT_EQ(volume.NormalizedAudioValue(), 0.25f) << test.mLine;
    } else {
      EXPECT_EQ(volume.AudioValueAsPatternValue(), static_cast<unsigned>(test.mPatternValue)) << test.mLine;
    }
  }
  // A Lines envelope applies at once, wherever the command lies.
  envelope->Envelope().mPlayMode.SetEnumValue(TEnvelope::kLines);
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.ApplyParameterPatternValue(2, 0x7F);
    const TPlayerTrack::TChaseSlot slot{0, false};
    engine.PlayerSong().Track(kMaster)->ChaseAutomation(0, 2, &slot, 1);
  }
  EXPECT_FLOAT_EQ(volume.NormalizedAudioValue(), 0.25f);
}

TEST_F(PlayerTrackCommandsTest, TheRoutingChaseTakesTheFirstSlotHoldingARoutingCommand) {
  TPlayerEngine& engine = Build();
  PutEffect(0, 2, 3, "0J", 0x02);
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().PatternPool().Pattern(0)->Track(2)->RebuildAutomationCache();
    // Backward from the current line 0 finds nothing; the forward slot after it does.
    const TPlayerTrack::TChaseSlot slots[] = {{0, true}, {0, false}};
    engine.PlayerSong().Track(2)->ChaseAutomation(0, 0, slots, 2);
  }
  PumpUntilIdle();
  EXPECT_EQ(Song().Tracks().At(2)->mTrackRouting.Value(), 2);
  // A slot outside the sequence yields nothing.
  Song().Tracks().At(2)->mTrackRouting = 0;
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TPlayerTrack::TChaseSlot slots[] = {{5, false}};
    engine.PlayerSong().Track(2)->ChaseAutomation(0, 0, slots, 1);
  }
  PumpUntilIdle();
  EXPECT_EQ(Song().Tracks().At(2)->mTrackRouting.Value(), 0);
}

TEST_F(PlayerTrackCommandsTest, ALineOfCommandsAndAutomationOnSixteenTracksAllocatesNothing) {
  for (int track = 0; track < 16; ++track) {
    InsertTrack(Song(), track, u"T");
  }
  TPlayerEngine& engine = Build();
  const int master = engine.PlayerSong().MasterTrackIndex();
  TPlayerDspDeviceChain& chain = Chain(engine, master, 2);
  const int volume = ParameterNamed(*chain.Device(0), u"Volume");
  Song().PatternPool().PatternTrackAt(0, master)->Automation().CreateEnvelope(
      0, volume, TEnvelope::kUnipolar, 0.0f, 1, {{0x000, 0.25f}, {0x040, 0.5f}, {0x100, 0.75f}});
  for (int track = 0; track <= master; ++track) {
    Song().Tracks().At(track)->mNumberOfVisibleEffectColumns = 8;
    const char* numbers[] = {"0L", "0P", "0W", "12", "0V", "0D", "ZD", "ZG"};
    for (int column = 0; column < 8; ++column) {
      PutEffect(0, track, 0, numbers[column], 0x21, column);
    }
  }
  PumpUntilIdle();
  TPlayerSong& song = engine.PlayerSong();
  const int64_t allocations = AudioRoleAllocations([&] { song.ProcessTrackLines(); });
  const int64_t tickAllocations = AudioRoleAllocations([&] {
    for (int tick = 0; tick < 4; ++tick) {
      engine.TickTimeCounter().mTick = tick;
      song.ProcessTrackTicks();
    }
  });
  EXPECT_EQ(tickAllocations, 0);
  engine.TickTimeCounter().mTick = 0;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(chain.Device(0)->Parameter(ParameterNamed(*chain.Device(0), u"Panning"))->AudioValueAsPatternValue(),
            0x21u);
  EXPECT_EQ(engine.mPatternDelayLines, 0x21);
}

TEST_F(PlayerTrackCommandsTest, AStopCommandWithValueZeroEndsTheNotesAndStopsEveryDevice) {
  TPlayerEngine& engine = Build();
  TPlayerDspDeviceChain& chain = Chain(engine, 2, 2);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    chain.Device(0)->WakeUp();
    chain.Device(1)->WakeUp();
    engine.PlayerSong().TriggerNoteOn(2, 0, 60, 0, -1, 1.0f, 0.5f, 0, false, false);
  }
  ASSERT_TRUE(engine.PlayerSong().IsColumnSounding(2, 0));
  PutEffect(0, 2, 0, "0X", 0x00);
  PumpUntilIdle();
  Commands(engine, 2, 0, TPlayerPatternLineProcessor::kProcessTrackCommands);
  // The notes end (their voices fade out from here).
  EXPECT_FALSE(engine.PlayerSong().Track(2)->ColumnPlayer(0)->MainVoiceSet().IsNoteHeld());
  EXPECT_FALSE(chain.Device(0)->IsAwake());
  EXPECT_FALSE(chain.Device(1)->IsAwake());
}

TEST_F(PlayerTrackCommandsTest, TempoParametersFollowTheirEnvelopeAtTheMastersFirstTickOnly) {
  TPlayerEngine& engine = Build();
  TPlayerDspDeviceChain& chain = Chain(engine, kMaster, 0);
  TDspDevice& mixer = *chain.Device(0);
  const int bpm = ParameterNamed(mixer, u"BPM");
  ASSERT_GE(bpm, 0);
  // Two points inside line 3: the last one counts, at tick 0 only.
  Song().PatternPool().PatternTrackAt(0, kMaster)->Automation().CreateEnvelope(
      0, bpm, TEnvelope::kUnipolar, 0.0f, 1, {{0x300, 0.25f}, {0x380, 0.75f}});
  PumpUntilIdle();
  const float before = mixer.Parameter(bpm)->NormalizedAudioValue();
  ASSERT_NE(before, 0.75f);
  Automation(engine, kMaster, 3, 2);
  EXPECT_EQ(mixer.Parameter(bpm)->NormalizedAudioValue(), before);
  Automation(engine, kMaster, 3, 0);
  EXPECT_FLOAT_EQ(mixer.Parameter(bpm)->NormalizedAudioValue(), 0.75f);
}

// ---- the engine's use of the song commands and of the chase

namespace {

// The lines the engine stands in, walked in 64-frame blocks while the host plays: one entry
// per block, so that a line held longer shows in more entries.
class PlayerEngineSongCommandsTest : public PlayerTrackCommandsTest {
protected:
  struct TWalked {
    int mLine;
    int mSequencePosition;
    bool mDelayActive;
    double mLineStartBeats;
  };
  // 64-frame blocks of one line.
  static double BlocksPerLine(const TPlayerEngine& engine) { return engine.TickTimeCounter().mSamplesPerLine / 64.0; }
  std::vector<TWalked> Walk(TPlayerEngine& engine, double lines) {
    const int blocks = static_cast<int>(lines * BlocksPerLine(engine));
    SetBlockSize(engine, 64);
    const THostTimeInfo playing = PlayState(true);
    std::vector<TWalked> walked;
    for (int block = 0; block < blocks; ++block) {
      ProcessBlock(engine, mNone, mOutputs, 64, &playing);
      walked.push_back({engine.CurrentLine(), engine.CurrentSequencePosition(), engine.IsPatternDelayActive(),
                        engine.LineStartBeats()});
    }
    return walked;
  }
  // The lines in the order they were entered (a repeat of one line counts once).
  static std::vector<int> Lines(const std::vector<TWalked>& walked) {
    std::vector<int> lines;
    double lastStart = -1.0;
    for (const TWalked& each : walked) {
      if (each.mLineStartBeats != lastStart) {
        lines.push_back(each.mLine);
        lastStart = each.mLineStartBeats;
      }
    }
    return lines;
  }

  TEngineTestChannels mNone{0, 0};
  TEngineTestChannels mOutputs{4, 64};
};

}  // namespace

TEST_F(PlayerEngineSongCommandsTest, ABreakContinuesAtLineZeroOfTheNextPatternWhateverItsValue) {
  // Two sequence slots; the plug-in loops its pattern, so the next pattern is the same one.
  Song().PatternSequence().SetSongLength(2);
  TPlayerEngine& engine = Build();
  PutEffect(0, 2, 3, "ZB", 0x20);
  PumpUntilIdle();
  const std::vector<TWalked> walked = Walk(engine, 6.5);
  const std::vector<int> lines = Lines(walked);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + 7), (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
  for (const TWalked& each : walked) {
    EXPECT_EQ(each.mSequencePosition, 0);
  }
  // The beat positions start again at the pattern start.
  EXPECT_DOUBLE_EQ(walked.back().mLineStartBeats, engine.PatternStartBeats() + 0.25 * walked.back().mLine);
  EXPECT_FALSE(engine.IsPatternBreakPending());
  // A break still pending when playback stops is dropped.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.BreakPattern();
    engine.StopPlaying();
  }
  EXPECT_FALSE(engine.IsPatternBreakPending());
}

TEST_F(PlayerEngineSongCommandsTest, APatternDelayRepeatsTheTicksOfItsLineWithoutItsLineStart) {
  TPlayerEngine& engine = Build();
  PutEffect(0, 2, 1, "ZD", 0x02);
  PumpUntilIdle();
  const std::vector<TWalked> walked = Walk(engine, 5.5);
  const double perLine = BlocksPerLine(engine);
  // Line 1 lasts three lines (itself and two repeats), then line 2 follows. Had the line
  // start run again, its "ZD" would have started the repeats anew.
  int blocksInLineOne = 0;
  int delayedBlocks = 0;
  for (const TWalked& each : walked) {
    blocksInLineOne += each.mLine == 1 ? 1 : 0;
    delayedBlocks += each.mDelayActive ? 1 : 0;
    if (each.mDelayActive) {
      EXPECT_EQ(each.mLine, 1);
    }
  }
  EXPECT_NEAR(blocksInLineOne, 3 * perLine, 2);
  EXPECT_NEAR(delayedBlocks, 2 * perLine, 2);
  const std::vector<int> lines = Lines(walked);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + 5), (std::vector<int>{0, 1, 1, 1, 2}));
  // The repeats take their time in beats: line 2 starts 0.75 beats after line 1.
  EXPECT_EQ(walked.back().mLine, 3);
  EXPECT_DOUBLE_EQ(walked.back().mLineStartBeats, 5 * 0.25);
  EXPECT_FALSE(engine.IsPatternDelayActive());
}

TEST_F(PlayerEngineSongCommandsTest, TheChaseFindsTheGrooveBackwardThenForwardOverTheSequence) {
  Song().PatternSequence().SetSongLength(2);
  TPlayerEngine& engine = Build();
  Song().PatternSequence().SetPatternAt(1, 1);
  PumpUntilIdle();
  ASSERT_NE(Song().PatternPool().PatternTrackAt(1, 2), nullptr);
  // Pattern 0: "ZG" 01 at line 4 (track 2) and 00 at line 12 (the master); pattern 1: 01 at 6.
  PutEffect(0, 2, 4, "ZG", 0x01);
  PutEffect(0, kMaster, 12, "ZG", 0x00);
  PutEffect(1, 2, 6, "ZG", 0x01);
  PumpUntilIdle();
  struct TCase {
    int mPosition;
    int mLine;
    bool mActive;
  };
  const TCase cases[] = {
      // At or before the line in the slot itself.
      {0, 6, true}, {0, 12, false}, {0, 20, false}, {0, 4, true},
      // Before line 4 nothing lies backward: the first one forward from the line.
      {0, 2, true},
      // Slot 1 before its own 01: the last of slot 0 (00 at line 12).
      {1, 3, false}, {1, 7, true}};
  for (const TCase& test : cases) {
    Song().GlobalSongData().mShuffleIsActive = !test.mActive;
    PumpUntilIdle();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      engine.ChaseSongParameters(false, test.mPosition, test.mLine);
    }
    PumpUntilIdle();
    EXPECT_EQ(Song().GlobalSongData().mShuffleIsActive.Value(), test.mActive) << test.mPosition << ":" << test.mLine;
  }
}

TEST_F(PlayerEngineSongCommandsTest, TheChaseHandsTheTracksTheirAutomationWhenTheSongFollowsIt) {
  TPlayerEngine& engine = Build();
  TPlayerDspDeviceChain& chain = Chain(engine, kMaster, 1);
  TDspDevice& device = *chain.Device(1);
  TFilterDeviceParameter& volume = *device.Parameter(2);
  volume.SetAutomatedByPattern(true);
  // "12" drives parameter 2 of device 1; the routing comes from the chase too.
  PutEffect(0, kMaster, 4, "12", 0x30);
  PutEffect(0, 2, 2, "0J", 0x02);
  PumpUntilIdle();
  const auto chaseAt = [&](int line) {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      device.ApplyParameterPatternValue(2, 0x7F);
      engine.SetLine(line);
      engine.ChaseSongParameters(true, -2, -2);
    }
    PumpUntilIdle();
  };
  chaseAt(6);
  EXPECT_EQ(volume.AudioValueAsPatternValue(), 0x30u);
  EXPECT_EQ(Song().Tracks().At(2)->mTrackRouting.Value(), 2);
  // Without following the automation the tracks are left alone.
  Song().GlobalSongData().mFollowAutomations = false;
  Song().Tracks().At(2)->mTrackRouting = 0;
  PumpUntilIdle();
  chaseAt(8);
  EXPECT_NE(volume.AudioValueAsPatternValue(), 0x30u);
  EXPECT_EQ(Song().Tracks().At(2)->mTrackRouting.Value(), 0);
}

TEST_F(PlayerEngineSongCommandsTest, AFlaggedAutomationStateIsAppliedAtTheNextLineStart) {
  TPlayerEngine& engine = Build();
  PutEffect(0, 2, 0, "ZG", 0x01);
  Song().GlobalSongData().mShuffleIsActive = false;
  PumpUntilIdle();
  // Stopped: the line starts go on, the flag is honoured at the next one and cleared.
  SetBlockSize(engine, 64);
  ProcessBlock(engine, mNone, mOutputs, 64, nullptr);
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.RequestAutomationStateRefresh();
  }
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int block = 0; block < 200; ++block) {
      engine.ProcessWithoutDenormals(mNone.Left(), mNone.Right(), mOutputs.Left(), mOutputs.Right(), 64, nullptr);
    }
  });
  // Read before pumping: the applied groove's own change notices may flag a later refresh.
  EXPECT_FALSE(engine.IsAutomationStateUpdateRequested());
  PumpUntilIdle();
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(Song().GlobalSongData().mShuffleIsActive.Value());
}
