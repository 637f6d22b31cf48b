/*
 * Builds small songs with devices of known latency, runs the delay compensation over them and
 * checks how long each path is made to wait. The fixtures insert fixed-latency devices straight
 * into the player's chains on the audio role, while track delays and the compensation switch are
 * changed in the song or the preferences and reach the player through PumpUntilIdle(). The
 * compensation is then recomputed, either by Update() or by asking the engine for its latency, and
 * the results are read from the tracks' delay lines, the send slots and the offsets given to
 * devices. All tests work on the one engine instance, so a change has to be pumped and recomputed
 * before its effect is read.
 */
#include "player/engine/PlayerEnginePdc.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/routing/LineInDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/SendDspDeviceTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A device with a fixed latency that records the latency offset the compensation gives it.
class TPdcLatencyDevice : public TSpyDspDevice {
public:
  TPdcLatencyDevice(TFilterDevice* document, int latency) : TSpyDspDevice(document, kSleepAtOnce), mLatency(latency) {}
  int LatencyInSamples() const override { return mLatency; }
  int mLatency;
};

}  // namespace

// Tracks: 0 "A", 1 "B", 2 master, 3 and 4 send tracks; every track routes to the master.
class PlayerEnginePdcTest : public SendDspDeviceTestBase {
protected:
  TPlayerEngine& Engine() const { return *TPlayerEngine::Instance(); }
  TPlayerEnginePdc& Pdc() const { return Engine().Pdc(); }
  TPlayerTrack& Track(int index) const { return *Engine().PlayerSong().Track(index); }

  // The device goes to the end of the track's chain, so the order of calls is the order in which
  // the sound passes the devices. Callers recompute the compensation before they read any result.
  TPdcLatencyDevice& AddLatency(int track, int latency) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    auto* device = new TPdcLatencyDevice(mSpyDocument.Get(), latency);
    mChains[static_cast<std::size_t>(track)]->InsertDevice(device, mChains[static_cast<std::size_t>(track)]->DeviceCount());
    return *device;
  }
  // Latencies come first, then delays. The two steps can also run alone: the group test finds its
  // waiting times set after UpdateLatencies(), and the delay line test applies a changed track
  // delay with UpdateDelays() only.
  void Update() {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Pdc().UpdateLatencies();
    Pdc().UpdateDelays();
  }

  // One document serves all the latency devices of a test; the devices differ only in the latency
  // they are built with.
  TPtr<TSpyDspDocument> mSpyDocument{new TSpyDspDocument()};
};

TEST_F(PlayerEnginePdcTest, ADeviceLatencyDelaysTheOtherTracksInputs) {
  AddLatency(0, 512);
  Update();
  EXPECT_EQ(Pdc().PathLatency(0), 512);
  EXPECT_EQ(Pdc().PathLatency(1), 0);
  EXPECT_EQ(Pdc().MaxPathLatency(), 512);
  EXPECT_EQ(Track(0).mInputDelayLine.Latency(), 0);
  // Each track waits for the longest path less its own: 512 - 0 here, 512 - 512 for track 0.
  EXPECT_EQ(Track(1).mInputDelayLine.Latency(), 512);
  // This is the compensation's share of the input delay alone. It equals the whole line because no
  // track delay is set; with one, the two values differ.
  EXPECT_EQ(Track(1).mInputCompensation, 512);
  // Both reach the master with 512 samples behind them.
  EXPECT_EQ(Track(0).mPostChainDelayLine.Latency(), 0);
  EXPECT_EQ(Track(1).mPostChainDelayLine.Latency(), 0);
  EXPECT_EQ(Pdc().TotalLatency(), 512);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(Engine().Latency(false), 512);
}

TEST_F(PlayerEnginePdcTest, ASendIntoALatentSendTrackDelaysTheDirectPathToMeetIt) {
  // The second argument picks the send track: 0.0f is track 3, 1.0f is track 4.
  TSendDspDevice& send = AddSend(0, 0.0f, false);
  AddLatency(3, 256);
  Update();
  EXPECT_EQ(Pdc().PathLatency(3), 256);
  // Track 0 has no latent device of its own; its path takes the 256 samples from the send track it
  // feeds.
  EXPECT_EQ(Pdc().PathLatency(0), 256);
  EXPECT_EQ(Pdc().OwnCompensation(0), 0);
  EXPECT_EQ(send.Slot(0).mSendPathDelay.Latency(), 0);
  EXPECT_EQ(send.Slot(0).mSourcePathDelay.Latency(), 256);
  // The wait sits behind the chain, not at the input. An input delay would hold back the sound
  // going to the send as well, and the direct path would still arrive 256 samples early.
  EXPECT_EQ(Track(0).mPostChainDelayLine.Latency(), 256);
  EXPECT_EQ(Track(0).mInputDelayLine.Latency(), 0);
  EXPECT_EQ(Track(3).mInputDelayLine.Latency(), 0);
  EXPECT_EQ(Track(3).mPostChainDelayLine.Latency(), 0);
  // B plays beside them and waits for the longest path.
  EXPECT_EQ(Track(1).mInputDelayLine.Latency(), 256);
  // Parallel paths count once, by the longest, so the waits of 256 samples do not add up.
  EXPECT_EQ(Pdc().TotalLatency(), 256);
}

TEST_F(PlayerEnginePdcTest, ASendOnTheMasterAddsNeitherLatencyNorABranch) {
  AddLatency(3, 300);
  TSendDspDevice& send = AddSend(2, 0.0f, false);
  Update();
  // The send leads from the master to a track with 300 samples, yet the master's path stays at 0,
  // and so do the paths of the tracks routed into it. Following that send would give them 300 and
  // leave them nothing to wait for.
  EXPECT_EQ(Pdc().PathLatency(2), 0);
  EXPECT_EQ(Pdc().PathLatency(0), 0);
  EXPECT_EQ(Pdc().PathLatency(3), 300);
  EXPECT_EQ(Pdc().MaxPathLatency(), 300);
  // The master and the tracks routed into it wait for the send track's path.
  EXPECT_EQ(Track(0).mInputDelayLine.Latency(), 300);
  EXPECT_EQ(Track(2).mInputDelayLine.Latency(), 300);
  EXPECT_EQ(Track(3).mInputDelayLine.Latency(), 0);
  EXPECT_EQ(send.SlotCount(), 1);
}

TEST_F(PlayerEnginePdcTest, SendTracksSendingToEachOtherEndTheWalk) {
  AddSend(3, 1.0f, false);
  AddLatency(4, 100);
  // A loop read from a song: the second send track sends back to the first.
  TSendDspDevice& back = AddSend(4, 0.0f, false);
  // That this call returns is part of the test: a walk that followed the sends round the loop
  // without a stop would never end.
  Update();
  // Only lower bounds are checked for the loop. Track 3 reaches the 100 samples through its send,
  // track 4 has them in its own chain.
  EXPECT_GE(Pdc().PathLatency(3), 100);
  EXPECT_GE(Pdc().PathLatency(4), 100);
  EXPECT_GE(back.Slot(0).mSourcePathDelay.Latency(), 0);
}

TEST_F(PlayerEnginePdcTest, TrackDelaysMoveUpByTheMostNegativeOne) {
  Engine().SetSampleRate(48000);
  struct DelayCase {
    float mA;
    float mB;
    int mSamplesA;
    int mSamplesB;
    int mExtra;
  };
  // At 48 kHz a millisecond is 48 samples. With -10 and 5 ms everything moves up by 10 ms: A gets
  // 0, B gets 15 ms or 720 samples, and 480 are extra. With 0.01 and -0.01 ms, A's sum of 0.02 ms
  // is 0.96 samples and becomes 1, while the shift of 0.48 becomes 0. Rounding A's own 0.48 before
  // adding the shift would lose that sample.
  for (const DelayCase& delay : {DelayCase{-10.0f, 5.0f, 0, 720, 480}, DelayCase{2.0f, 0.0f, 96, 0, 0},
                                 DelayCase{0.01f, -0.01f, 1, 0, 0}, DelayCase{0.0f, 0.0f, 0, 0, 0}}) {
    Song().Tracks().At(0)->mTrackDelay = delay.mA;
    Song().Tracks().At(1)->mTrackDelay = delay.mB;
    PumpUntilIdle();
    // The pumped change only marks the delays as stale. No Update() follows, so the Latency() call
    // below brings the tracks up to date and has to come before they are checked.
    EXPECT_TRUE(Pdc().mNeedsDelayUpdate);
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(Engine().Latency(true), delay.mExtra) << delay.mA << " " << delay.mB;
    // Passing true adds the shift caused by negative track delays; passing false leaves it out.
    EXPECT_EQ(Engine().Latency(false), 0);
    EXPECT_EQ(Track(0).mTrackDelaySamples, delay.mSamplesA);
    EXPECT_EQ(Track(1).mTrackDelaySamples, delay.mSamplesB);
    EXPECT_EQ(Track(0).mInputDelayLine.Latency(), delay.mSamplesA);
    EXPECT_EQ(Track(1).mInputDelayLine.Latency(), delay.mSamplesB);
  }
}

TEST_F(PlayerEnginePdcTest, SwitchingCompensationOffZeroesItAndKeepsTheTrackDelays) {
  Engine().SetSampleRate(48000);
  TSendDspDevice& send = AddSend(0, 0.0f, false);
  AddLatency(3, 256);
  AddLatency(1, 64);
  Song().Tracks().At(1)->mTrackDelay = 1.0f;
  PumpUntilIdle();
  Update();
  // The longest path is A's 256 through the send; B has 64 of its own and waits 192, plus 1 ms of
  // track delay, 48 samples. Asserting this first shows that there is something for the switch to
  // clear.
  ASSERT_EQ(Track(1).mInputDelayLine.Latency(), 192 + 48);
  Prefs().mPluginDelayCompensationIsOn = false;
  PumpUntilIdle();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Latency() applies the switched preference here without Update(), so it must run before the
  // lines are read. B's positive track delay adds nothing to the result.
  EXPECT_EQ(Engine().Latency(true), 0);
  EXPECT_FALSE(Pdc().IsCompensating());
  EXPECT_EQ(Track(1).mInputCompensation, 0);
  EXPECT_EQ(Track(1).mInputDelayLine.Latency(), 48);
  EXPECT_EQ(Track(0).mPostChainDelayLine.Latency(), 0);
  EXPECT_EQ(send.Slot(0).mSendPathDelay.Latency(), 0);
  EXPECT_EQ(send.Slot(0).mSourcePathDelay.Latency(), 0);
  Prefs().mPluginDelayCompensationIsOn = true;
  PumpUntilIdle();
  // Switching back on restores the longest path, again with no call to Update().
  EXPECT_EQ(Engine().Latency(false), 256);
}

TEST_F(PlayerEnginePdcTest, DevicesGetTheLatencyAheadOfThem) {
  Engine().SetSampleRate(48000);
  TPdcLatencyDevice& first = AddLatency(1, 100);
  TPdcLatencyDevice& second = AddLatency(1, 20);
  TPdcLatencyDevice& third = AddLatency(1, 0);
  AddLatency(0, 500);
  Song().Tracks().At(1)->mTrackDelay = 1.0f;
  PumpUntilIdle();
  Update();
  // Compensation 380, delay 48 samples, no instrument latency.
  EXPECT_EQ(first.LatencyOffset(), 380 + 48);
  EXPECT_EQ(second.LatencyOffset(), 380 + 48 + 100);
  EXPECT_EQ(third.LatencyOffset(), 380 + 48 + 120);
  Prefs().mPluginDelayCompensationIsOn = false;
  PumpUntilIdle();
  Update();
  EXPECT_EQ(first.LatencyOffset(), 48);
  // With compensation off, even the 120 samples of the devices ahead are left out; only the track
  // delay remains.
  EXPECT_EQ(third.LatencyOffset(), 48);
}

TEST_F(PlayerEnginePdcTest, InstrumentsAreCompensatedUpToTheLargestInstrumentLatency) {
  TKorvaneInstrument* latent = AppendInstrument(Song(), u"Latent");
  AppendInstrument(Song(), u"Dry");
  latent->SampleGenerator().DeviceChains().AppendNode(new TSampleFilterDeviceChain());
  // The pump has to run first, because it gives the player's instrument the chain that is fetched
  // below.
  PumpUntilIdle();
  TPlayerSong& song = Engine().PlayerSong();
  TPdcLatencyDevice* device = nullptr;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerSampleDspDeviceChain* chain = song.Instrument(0)->SampleGenerator().DeviceChain(0);
    ASSERT_NE(chain, nullptr);
    device = new TPdcLatencyDevice(mSpyDocument.Get(), 300);
    chain->InsertDevice(device, 0);
  }
  // A device without latency serves as a probe: it adds nothing to the path and shows the offset
  // at which the track's chain starts.
  TPdcLatencyDevice& trackDevice = AddLatency(0, 0);
  Update();
  EXPECT_EQ(Pdc().MaxInstrumentLatency(), 300);
  EXPECT_EQ(song.Instrument(0)->SampleGenerator().LatencyCompensation(), 0);
  // The dry instrument waits for the slowest one, 300 - 0, so notes of both enter the tracks
  // together.
  EXPECT_EQ(song.Instrument(1)->SampleGenerator().LatencyCompensation(), 300);
  EXPECT_EQ(Pdc().TotalLatency(), 300);
  // The track's devices see the instruments' latency as their base.
  EXPECT_EQ(trackDevice.LatencyOffset(), 300);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(Engine().Latency(false), 300);
  }
  Prefs().mPluginDelayCompensationIsOn = false;
  PumpUntilIdle();
  Update();
  EXPECT_EQ(song.Instrument(1)->SampleGenerator().LatencyCompensation(), 0);
  EXPECT_EQ(trackDevice.LatencyOffset(), 0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The device was put into the player's chain directly, not through the song, so the test also
  // takes it out by hand.
  song.Instrument(0)->SampleGenerator().DeviceChain(0)->RemoveDevice(0);
}

TEST_F(PlayerEnginePdcTest, UpdatesAtUnchangedLengthsAllocateNothing) {
  AddSend(0, 0.0f, false);
  AddLatency(3, 256);
  AddLatency(1, 64);
  // This first run brings the lines to their lengths outside the count; only the repeat at the
  // same lengths is measured.
  Update();
  const int64_t allocations = AudioRoleAllocations([&] {
    // Raising both flags makes the Latency() call below redo the whole computation instead of
    // returning what it already has.
    Pdc().mNeedsLatencyUpdate = true;
    Pdc().mNeedsDelayUpdate = true;
    EXPECT_EQ(Pdc().Latency(true), 256);
    EXPECT_EQ(Pdc().PathLatency(0), 256);
  });
  EXPECT_EQ(allocations, 0);
}

// Tracks: 0 "A" in group 1, the group, 2 "B", then the master (3); all route to the master
// but A, which routes into the group.
class PlayerEnginePdcGroupTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    InsertTrack(Song(), 0, u"A");
    const TPtr<TSequencerTrack> group(new TSequencerGroupTrack());
    Song().Tracks().InsertNode(group.Get(), 1);
    InsertTrack(Song(), 2, u"B");
    // These two settings make A play into the group; the test asserts that target before it relies
    // on it. They are pumped before the engine is made.
    Song().Tracks().At(0)->SetGroupNestingLevel(1);
    Song().Tracks().At(0)->mTrackRouting = -1;
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mContainer = new TSendTestContainer();
    mChain = new TPlayerDspDeviceChain(&engine.PlayerSong(), engine.PlayerSong().Track(0), nullptr, nullptr,
                                       mContainer.Get());
    mChain->Build();
    engine.PlayerSong().Track(0)->SetDeviceChain(mChain.Get());
    mChain->InsertDevice(new TPdcLatencyDevice(mSpyDocument.Get(), 200), 0);
  }
  // Undoes SetUp in reverse: the device leaves the chain, then the fixture drops the chain on the
  // audio role, and only then the container the chain was built with. The base class comes last.
  void TearDown() override {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      mChain->RemoveDevice(0);
      mChain = nullptr;
    }
    mContainer = nullptr;
    PlayerEngineTest::TearDown();
  }

  TPtr<TSpyDspDocument> mSpyDocument{new TSpyDspDocument()};
  TPtr<TSendTestContainer> mContainer;
  TPtr<TPlayerDspDeviceChain> mChain;
};

TEST_F(PlayerEnginePdcGroupTest, AGroupPassesItsMembersSoundOnWithoutDelayingItAgain) {
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  TPlayerSong& song = engine.PlayerSong();
  ASSERT_TRUE(song.Track(1)->IsGroupTrack());
  ASSERT_EQ(song.Track(0)->OutputTarget(), song.Track(1));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.Pdc().UpdateLatencies();
  }
  TPlayerEnginePdc& pdc = engine.Pdc();
  EXPECT_EQ(pdc.PathLatency(0), 200);
  // A's 200 samples are counted in A's path only. The group has no latent device, so it reports 0
  // and adds no second wait.
  EXPECT_EQ(pdc.PathLatency(1), 0);
  EXPECT_EQ(pdc.PathLatency(2), 0);
  // A's sound leaves its chain after 200 samples and passes the group as it comes; B waits.
  EXPECT_EQ(song.Track(0)->mInputDelayLine.Latency() + 200 + song.Track(0)->mPostChainDelayLine.Latency(), 200);
  EXPECT_EQ(song.Track(1)->mInputDelayLine.Latency() + song.Track(1)->mPostChainDelayLine.Latency(), 0);
  // Input and post-chain delays are summed, so the check holds wherever along the track the wait
  // is placed.
  EXPECT_EQ(song.Track(2)->mInputDelayLine.Latency() + song.Track(2)->mPostChainDelayLine.Latency(), 200);
  EXPECT_EQ(pdc.TotalLatency(), 200);
}

TEST_F(PlayerEnginePdcTest, ALineInputLinesItsInputUpWithTheCompensationAheadOfItAndItsTrackDelay) {
  Engine().SetSampleRate(48000);
  // Track 1: 100 samples of latency ahead of the line input; track 0 has 500 of its own.
  AddLatency(1, 100);
  TLineInDspDevice* input = nullptr;
  const TPtr<TLineInDevice> document(new TLineInDevice());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    input = new TLineInDspDevice(document.Get());
    // The line input goes in after the device with 100 samples, so that latency lies ahead of it.
    mChains[1]->InsertDevice(input, mChains[1]->DeviceCount());
  }
  AddLatency(0, 500);
  Song().Tracks().At(1)->mTrackDelay = 1.0f;
  PumpUntilIdle();
  Update();
  // Compensation 400 at the track's input, 100 ahead of the device; the track's delay 48.
  EXPECT_EQ(input->ChainCompensation(), 400 + 100);
  EXPECT_EQ(input->TrackDelay(), 48);
  struct TModeCase {
    int mMode;
    int mInputDelay;
  };
  // MIDI return mode waits for the track delay and the chain compensation, 48 + 500; live
  // recording mode takes the track delay alone.
  for (const TModeCase& mode : {TModeCase{TLineInDspDevice::kMidiReturnMode, 48 + 500},
                                TModeCase{TLineInDspDevice::kLiveRecordingMode, 48}}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    input->SetLatencyMode(mode.mMode);
    EXPECT_EQ(input->InputDelay(), mode.mInputDelay) << mode.mMode;
    // A line of length d + 1 delays by d.
    EXPECT_EQ(input->InputDelayLine(0).Delay(), mode.mInputDelay + 1);
    EXPECT_EQ(input->InputDelayLine(1).Delay(), mode.mInputDelay + 1);
    // The delay on the incoming signal is not reported as latency of the device, otherwise the
    // compensation would make the other tracks wait for it too.
    EXPECT_EQ(input->LatencyInSamples(), 0);
  }
  // Compensation off: no chain compensation, the track delay stays.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Back to the mode that uses the chain compensation. In live recording mode the input delay
    // would be 48 with compensation on or off, and the check below would prove nothing.
    input->SetLatencyMode(TLineInDspDevice::kMidiReturnMode);
  }
  Prefs().mPluginDelayCompensationIsOn = false;
  PumpUntilIdle();
  Update();
  EXPECT_EQ(input->ChainCompensation(), 0);
  EXPECT_EQ(input->InputDelay(), 48);
  // No delay at all releases the lines.
  Song().Tracks().At(1)->mTrackDelay = 0.0f;
  PumpUntilIdle();
  Update();
  EXPECT_EQ(input->InputDelay(), 0);
  // A released line has length 0, not the 0 + 1 that the rule for a running line would give.
  EXPECT_EQ(input->InputDelayLine(0).Delay(), 0);
}

// A track delay that changes on the audio thread: the track's input line grows into the room
// made for it ahead on the GUI role, so the Audio role allocates nothing, and it sounds as a
// line that allocates whenever it is set; a jump past that room grows at once, counted.
TEST_F(PlayerEnginePdcTest, TrackDelayChangesOnTheAudioRoleAllocateNothingAndSoundAsALineThatAllocates) {
  Engine().SetSampleRate(48000);
  PumpUntilIdle();
  Update();
  TStereoSampleDelayLine reference;
  TStereoSampleDelayLine& line = Track(1).mInputDelayLine;
  constexpr int kFrames = 512;
  std::vector<float> left(kFrames), right(kFrames), refLeft(kFrames), refRight(kFrames);
  uint32_t noise = 12345u;
  // Feeds the same noise to the track's line and the reference and expects bit-identical output.
  // Every fourth block is passed as having no signal, to cover that path in both lines.
  auto playBlocks = [&](int blocks) {
    for (int block = 0; block < blocks; ++block) {
      for (int i = 0; i < kFrames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so the samples run from -0.5 to
        // just below 0.5. The right channel is a scaled, inverted copy, so swapped channels would
        // show.
        left[static_cast<std::size_t>(i)] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)] * 0.25f;
      }
      refLeft = left;
      refRight = right;
      const bool hasSignal = block % 4 != 3;
      bool sounds = false;
      // Only the track's line runs inside the count; the reference may allocate freely.
      EXPECT_EQ(AudioRoleAllocations([&] { sounds = line.Process(hasSignal, left.data(), right.data(), kFrames); }), 0);
      EXPECT_EQ(sounds, reference.Process(hasSignal, refLeft.data(), refRight.data(), kFrames));
      ASSERT_EQ(left, refLeft) << "block " << block << " at latency " << line.Latency();
      ASSERT_EQ(right, refRight);
    }
  };
  struct TDelayStep {
    float mMilliseconds;
    int mSamples;
    bool mGrowsAtOnce;
  };
  // The counter is shared by all delay lines, so the test compares its growth, not its value.
  const int64_t lastResortsBefore = TStereoSampleDelayLine::LastResortGrowths();
  int64_t lastResorts = 0;
  // 40 ms fits the first storage; each later step at most doubles the ring; 600 ms jumps past.
  for (const TDelayStep& step : {TDelayStep{5.0f, 240, false}, TDelayStep{40.0f, 1920, false},
                                 TDelayStep{80.0f, 3840, false}, TDelayStep{2.0f, 96, false},
                                 TDelayStep{160.0f, 7680, false}, TDelayStep{600.0f, 28800, true},
                                 TDelayStep{0.0f, 0, false}, TDelayStep{300.0f, 14400, false}}) {
    Song().Tracks().At(1)->mTrackDelay = step.mMilliseconds;
    PumpUntilIdle();
    const int64_t allocations = AudioRoleAllocations([&] { Pdc().UpdateDelays(); });
    ASSERT_EQ(line.Latency(), step.mSamples);
    EXPECT_EQ(allocations > 0, step.mGrowsAtOnce) << step.mMilliseconds << " ms";
    lastResorts += step.mGrowsAtOnce ? 1 : 0;
    // The reference changes before either line plays another block, so both start their fades at
    // the same sample.
    reference.SetLatency(step.mSamples, true);
    playBlocks(3);
    // The room for the next ring arrives: samples, positions and fades stay as they were.
    PumpUntilIdle();
    EXPECT_FALSE(line.IsGrowing());
    // Storage of twice the ring is what lets the next step double the delay without allocating.
    EXPECT_GE(line.StorageSize(), 2 * line.LeftLine().RingSize());
    playBlocks(2);
  }
  // Exactly one growth at once is expected over the whole run, from the 600 ms step.
  EXPECT_EQ(TStereoSampleDelayLine::LastResortGrowths() - lastResortsBefore, lastResorts);
}
