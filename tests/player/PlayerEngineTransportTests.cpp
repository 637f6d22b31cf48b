/*
 * Exercises the transport: following a host's position and tempo, starting, relocating and
 * stopping, and the panic that silences everything. Most tests put a spy device on the master
 * track's chain and read from its counters what the engine announced to devices. Blocks have a
 * fixed length and rate, so the beats that pass in one block are known and positions can be
 * predicted. Calls on the audio side are made under a TScopedThreadRole, while requests from
 * elsewhere wait in queues until a block or a pump runs them. The count of pending stop-all
 * commands and the status handler are global, so tests compare against a baseline or put them
 * back.
 */
#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/GlobalSongData.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineCommands.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Length and rate are fixed together because BlockBeats derives the distance of one block from
// them.
constexpr int kTransportBlock = 512;
constexpr int kTransportRate = 44100;

// Counts the transport events a device hears.
class TTransportSpyDevice : public TSpyDspDevice {
public:
  explicit TTransportSpyDevice(TFilterDevice* document) : TSpyDspDevice(document, kSleepAtOnce) {}
  void OnTempoChanged(double bpm) override {
    ++mTempoChanges;
    mLastTempo = bpm;
  }
  void OnTickTimingChanged(int linesPerBeat, int ticksPerLine) override { ++mTimingChanges; }
  void OnPlaybackStarted(double position) override { ++mStarts; }
  void OnPlaybackStopped() override { ++mStops; }
  void OnPlayPositionChanged(double position) override {
    ++mJumps;
    mLastJump = position;
  }

  int mTempoChanges = 0;
  // Kept beside the count so that a test can tell the corrected tempo from the nominal one.
  double mLastTempo = 0.0;
  int mTimingChanges = 0;
  int mStarts = 0;
  int mStops = 0;
  // Rises with each announced position change, which is how the tests tell a relocation from
  // normal playing.
  int mJumps = 0;
  double mLastJump = 0.0;
};

// Counts the engine's releases of the live input's sounding notes.
class TTransportSpyInput : public TNoteOnOffInputHandler {
public:
  // The base still releases its notes; the count is added on top.
  void Reset() override {
    TNoteOnOffInputHandler::Reset();
    ++mReleases;
  }
  int mReleases = 0;
};

// Globals because the handler is a plain function that the tests register with a null context.
// They keep their values between tests, so a test that counts messages sets the count to 0 first.
int gTransportStatusMessages = 0;
std::string gTransportLastStatus;
void TransportRecordStatus(void*, const TString& text, int severity) {
  ++gTransportStatusMessages;
  gTransportLastStatus = text.ToStdString();
}

}  // namespace

class PlayerEngineTransportTest : public PlayerEngineTest {
protected:
  // The song's timing is set after the base has prepared its song and before any engine is made.
  // The tempo of 120 is the one that HostAt reports, so a host in step gives no reason to change
  // it.
  void SetUp() override {
    PlayerEngineTest::SetUp();
    SetSongTiming(120.0f, 4);
    Devices().mSampleRate = kTransportRate;
  }

  // Gives the engine the rate and block length that BlockBeats assumes, and the single output pair
  // that mOutputs provides.
  TPlayerEngine& MakeTransportEngine() {
    TPlayerEngine& engine = MakeEngine();
    engine.SetSampleRate(kTransportRate);
    SetBlockSize(engine, kTransportBlock);
    SetPairs(engine, 0, 1);
    return engine;
  }

  // A spy device at the end of the master track's chain (a chain is made when it has none).
  TTransportSpyDevice& AddMasterSpy(TPlayerEngine& engine) {
    TPlayerSong& song = engine.PlayerSong();
    TPlayerTrack& master = *song.MasterTrack();
    // The chain belongs to the audio side, so it is built and changed in that role.
    const TScopedThreadRole audio(kThreadRoleAudio);
    // An existing chain is reused, so a second spy would go behind the first.
    if (!master.DeviceChain()) {
      mChain = new TPlayerDspDeviceChain(&song, &master, nullptr, nullptr,
                                         &Song().Tracks().At(master.Index())->FilterDevices());
      mChain->Build();
      master.SetDeviceChain(mChain.Get());
    }
    auto* spy = new TTransportSpyDevice(mSpyDocument.Get());
    // Inserting at the device count appends. The returned reference is good for as long as the
    // device stays alive with its chain.
    master.DeviceChain()->InsertDevice(spy, master.DeviceChain()->DeviceCount());
    return *spy;
  }

  // A host that plays at `beats` in the signature at 120 BPM.
  static THostTimeInfo HostAt(double beats, int numerator = 4, int denominator = 4) {
    THostTimeInfo host;
    // Four fields are flagged valid; the rest of the record stays as it was made and gives the
    // engine nothing to follow.
    host.mFlags = THostTimeInfo::kPlayingValid | THostTimeInfo::kBeatPositionValid | THostTimeInfo::kTempoValid |
                  THostTimeInfo::kSignatureValid;
    host.mPlaying = true;
    host.mBeatPosition = beats;
    host.mTempo = 120.0f;
    host.mSignatureNumerator = numerator;
    host.mSignatureDenominator = denominator;
    return host;
  }
  // Beats passed in one block at 120 BPM: 512 * 2 / 44100, about 0.0232. At another tempo the
  // result has to be scaled.
  static double BlockBeats() { return kTransportBlock * 120.0 / 60.0 / kTransportRate; }

  void Block(TPlayerEngine& engine, const THostTimeInfo* host) {
    ProcessBlock(engine, mNone, mOutputs, kTransportBlock, host);
  }

  TPtr<TSpyDspDocument> mSpyDocument{new TSpyDspDocument()};
  // Holds the chain that AddMasterSpy makes, since the track is given a raw pointer to it.
  TPtr<TPlayerDspDeviceChain> mChain;
  TEngineTestChannels mNone{0, 0};
  TEngineTestChannels mOutputs{1, kTransportBlock};
};

TEST_F(PlayerEngineTransportTest, TheHostStartsPlaybackAndRelocatesIntoItsBar) {
  TPlayerEngine& engine = MakeTransportEngine();
  // In 4/4 the second bar starts at beat 4, so 6.5 lies 2.5 beats into it.
  const THostTimeInfo host = HostAt(6.5);
  Block(engine, &host);
  EXPECT_TRUE(engine.IsPlaying());
  // Relocated to 2.5 beats into the bar at the block start, then played on by the block.
  EXPECT_NEAR(engine.CurrentBeatPosition(), 2.5 + BlockBeats(), 1e-3);
  // A relocation leaves no distance to make up, so the tempo stays nominal.
  EXPECT_EQ(engine.EffectiveBpm(), 120.0f);
}

// A small distance is closed by playing a little faster or slower, which avoids an audible jump; a
// larger one is closed by relocating. The cases lie on both sides of that limit, between 0.1 and
// 0.2 beats, in both directions.
TEST_F(PlayerEngineTransportTest, DriftNudgesTheTempoAndLargeDistancesRelocate) {
  struct DriftCase {
    const char* mName;
    double mAhead;
    bool mRelocates;
  };
  const DriftCase cases[] = {
      {"0.1 ahead", 0.1, false},
      {"0.1 behind", -0.1, false},
      {"0.2 ahead", 0.2, true},
      {"0.2 behind", -0.2, true},
      {"in step", 0.0005, false},
  };
  for (const DriftCase& drift : cases) {
    // Each case starts from a stopped engine without a position of its own. The pump clears out
    // what is still queued from the previous one.
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    TPlayerEngine& engine = MakeTransportEngine();
    TTransportSpyDevice& spy = AddMasterSpy(engine);
    THostTimeInfo host = HostAt(1.0);
    Block(engine, &host);
    // Taken after the first block, because starting can announce a position change as well.
    const int jumps = spy.mJumps;
    const double at = engine.CurrentBeatPosition();
    // The distance is measured from where the engine stands at the start of the next block.
    host.mBeatPosition = at + drift.mAhead;
    Block(engine, &host);
    EXPECT_EQ(spy.mJumps > jumps, drift.mRelocates) << drift.mName;
    if (drift.mRelocates) {
      EXPECT_NEAR(engine.CurrentBeatPosition(), at + drift.mAhead + BlockBeats(), 1e-3) << drift.mName;
      continue;
    }
    // Without a relocation the block covers its usual beats scaled by the corrected tempo: at 132
    // BPM it would cover 1.1 times BlockBeats.
    EXPECT_NEAR(engine.CurrentBeatPosition(), at + BlockBeats() * engine.EffectiveBpm() / 120.0, 1e-3)
        << drift.mName;
    // Distances up to 1/512 beat, about 0.002, count as in step. Without this margin rounding
    // would keep the tempo wavering; 0.0005 lies within it.
    if (std::fabs(drift.mAhead) <= 1.0 / 512.0) {
      EXPECT_EQ(engine.EffectiveBpm(), 120.0f) << drift.mName;
    } else if (drift.mAhead > 0) {
      EXPECT_GT(engine.EffectiveBpm(), 120.0f) << drift.mName;
      // The correction stays between half and twice the nominal tempo.
      EXPECT_LE(engine.EffectiveBpm(), 240.0f) << drift.mName;
    } else {
      EXPECT_LT(engine.EffectiveBpm(), 120.0f) << drift.mName;
      EXPECT_GE(engine.EffectiveBpm(), 60.0f) << drift.mName;
    }
  }
}

TEST_F(PlayerEngineTransportTest, TheDriftCorrectionMakesUpTheDistanceWithinABeatAndStopsAt999) {
  // 0.12 beats ahead: the tempo rises by 12 % so that one beat closes the gap; 900 BPM would
  // rise to 1008 and stops at 999. (Twice the nominal tempo would need a whole beat of
  // distance, which relocates instead.)
  for (const float nominal : {120.0f, 900.0f}) {
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    // The song and the host are given the same tempo, so whatever changes afterwards comes from
    // the drift alone.
    Song().GlobalSongData().mBeatsPerMin = nominal;
    TPlayerEngine& engine = MakeTransportEngine();
    THostTimeInfo host = HostAt(1.0);
    host.mTempo = nominal;
    Block(engine, &host);
    host.mBeatPosition = engine.CurrentBeatPosition() + 0.12;
    Block(engine, &host);
    // The correction touches the effective tempo and leaves the nominal one as set.
    EXPECT_EQ(engine.NominalBpm(), nominal);
    // 120 gives 134.4, checked to within 1.2 BPM.
    EXPECT_NEAR(engine.EffectiveBpm(), std::min(1.12f * nominal, 999.0f), 0.01f * nominal) << nominal;
    EXPECT_LE(engine.EffectiveBpm(), 999.0f) << nominal;
  }
}

// A bar of 6/8 is 6 * 4 / 8 = 3 beats. Wrapping the host's position by 6 or 4 beats instead would
// put it away from the engine at a bar line and show up as a relocation or a corrected tempo.
TEST_F(PlayerEngineTransportTest, AHostPlayingSteadilyInSixEightIsNeverRelocated) {
  TPlayerEngine& engine = MakeTransportEngine();
  TTransportSpyDevice& spy = AddMasterSpy(engine);
  // 8 bars of 3 beats, the host moving on exactly as the engine plays.
  const int blocks = static_cast<int>(8 * 3 / BlockBeats());
  int jumpsAfterStart = -1;
  for (int block = 0; block < blocks; ++block) {
    // The host's position runs on to nearly 24 beats without wrapping; bringing it into the bar is
    // left to the engine.
    const THostTimeInfo host = HostAt(block * BlockBeats(), 6, 8);
    Block(engine, &host);
    if (block == 0) {
      jumpsAfterStart = spy.mJumps;
    }
    // Asserted so that the loop ends at the first drifting block instead of repeating the failure
    // a thousand times.
    ASSERT_EQ(engine.EffectiveBpm(), 120.0f) << block;
  }
  EXPECT_EQ(spy.mJumps, jumpsAfterStart);
  // 3 beats of 4 lines.
  EXPECT_EQ(engine.LinesPerBar(), 12);
}

TEST_F(PlayerEngineTransportTest, LeavingAPreRollSyncsPhrasePlayback) {
  TPlayerEngine& engine = MakeTransportEngine();
  // Positions below 0 are the host's pre-roll.
  THostTimeInfo host = HostAt(-2.0);
  Block(engine, &host);
  // Started inside the pre-roll: no sync yet.
  EXPECT_EQ(engine.PhrasePlaybackSyncCount(), 0);
  // This block starts before 0 and ends after it. The host's position at the block's start
  // decides, so the sync waits for the next block.
  host.mBeatPosition = -BlockBeats() / 2;
  Block(engine, &host);
  EXPECT_EQ(engine.PhrasePlaybackSyncCount(), 0);
  host.mBeatPosition = 0.0;
  Block(engine, &host);
  EXPECT_EQ(engine.PhrasePlaybackSyncCount(), 1);
  // A plain stop restarts it too.
  const THostTimeInfo stopped = PlayState(false);
  Block(engine, &stopped);
  EXPECT_EQ(engine.PhrasePlaybackSyncCount(), 2);
}

TEST_F(PlayerEngineTransportTest, RestartingWhereItPlaysWithoutLineStartChangesNothingMore) {
  TPlayerEngine& engine = MakeTransportEngine();
  TTransportSpyDevice& spy = AddMasterSpy(engine);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The first start makes the engine play and announces it once; the calls below meet an engine
    // that is already playing.
    engine.StartPlayingAt(0, 0, true, true, false);
  }
  EXPECT_EQ(spy.mStarts, 1);
  Block(engine, nullptr);
  const double at = engine.CurrentBeatPosition();
  const int jumps = spy.mJumps;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // With the fourth argument false, a start at the place being played leaves the position alone
    // and announces nothing.
    engine.StartPlayingAt(0, 0, false, false, false);
  }
  EXPECT_TRUE(engine.IsPlaying());
  EXPECT_EQ(spy.mJumps, jumps);
  EXPECT_EQ(spy.mStarts, 1);
  EXPECT_DOUBLE_EQ(engine.CurrentBeatPosition(), at);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // With it true, the same call goes back to the line's start, which the devices hear as one
    // jump and not as a new start.
    engine.StartPlayingAt(0, 0, false, true, false);
  }
  EXPECT_EQ(spy.mJumps, jumps + 1);
}

TEST_F(PlayerEngineTransportTest, StoppingRemovesPendingStartsAndClearsEveryHeldKey) {
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Keys");
  TPlayerEngine& engine = MakeTransportEngine();
  TTransportSpyDevice& spy = AddMasterSpy(engine);
  // Notes on both sides of 64, so that bits are set in both words of the held mask and clearing
  // just one would be noticed.
  for (const int note : {0, 5, 64, 119}) {
    instrument->mPlayedNotes.SetHeld(note, true);
  }
  // Posted but not yet run when playback is stopped. If it outlived the stop, the next block would
  // start playing.
  engine.SubmitCommand(new TPlaySongRequest(0, 0, true, true), 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StopPlaying();
  }
  // Gives a surviving start request the chance to run.
  Block(engine, nullptr);
  EXPECT_FALSE(engine.IsPlaying());
  // The stop is announced although playback had not started, and the block after it adds no second
  // one.
  EXPECT_EQ(spy.mStops, 1);
  EXPECT_EQ(instrument->mPlayedNotes.mHeld[0].load(), 0u);
  EXPECT_EQ(instrument->mPlayedNotes.mHeld[1].load(), 0u);
}

TEST_F(PlayerEngineTransportTest, StartingWithoutARunningDeviceWarnsAndKeepsTheRequestPosted) {
  TPlayerEngine& engine = MakeTransportEngine();
  SetStatusHandler(&TransportRecordStatus, nullptr);
  // With no device running, no audio callback would pick up the request.
  Devices().mRunning = false;
  {
    const TScopedThreadRole gui(kThreadRoleGui);
    engine.StartPlaying();
  }
  EXPECT_TRUE(engine.IsStartPending());
  EXPECT_TRUE(Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsPending());
  // Takes the audio side's place and runs the waiting request, which starts playback and ends the
  // pending state.
  PumpRole(kThreadRoleAudio);
  EXPECT_TRUE(engine.IsPlaying());
  EXPECT_FALSE(engine.IsStartPending());
  // The handler is global and would otherwise stay registered for later tests.
  SetStatusHandler(nullptr, nullptr);
}

TEST_F(PlayerEngineTransportTest, AStopAllCommandCountsUntilItRunsOrDiesUnrun) {
  TPlayerEngine& engine = MakeTransportEngine();
  // The count is global, so the expectations are relative to it.
  const int before = gPendingStopAllCommands.load();
  {
    // A command does not count itself in: the code that makes one adds to the count first, and the
    // command takes it back when it dies, whether or not it ran. Leaving this out would put the
    // count one too low.
    gPendingStopAllCommands.fetch_add(1);
    const TPtr<TCommand> unrun(new TPlayerEngineCommands::TStopAllInstrumentsAndEffects(&engine));
    EXPECT_EQ(gPendingStopAllCommands.load(), before + 1);
  }
  EXPECT_EQ(gPendingStopAllCommands.load(), before);

  TTransportSpyDevice& spy = AddMasterSpy(engine);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StartPlayingAt(0, 0, true, true, false);
    // Playback ends at once, but the stop of all instruments and effects is queued, which the
    // raised count shows.
    engine.ApplyPanic(false);
  }
  EXPECT_FALSE(engine.IsPlaying());
  // The panic remembers that the song was playing before it stopped it.
  EXPECT_TRUE(engine.WasPlayingAtPanic());
  EXPECT_EQ(gPendingStopAllCommands.load(), before + 1);
  const int resets = spy.mResets;
  // The stop runs a block size after the panic, once the compensated audio has left.
  Block(engine, nullptr);
  // One block of 512 samples has been rendered since the panic and the command still waits; the
  // next block runs it.
  EXPECT_EQ(gPendingStopAllCommands.load(), before + 1);
  Block(engine, nullptr);
  EXPECT_EQ(gPendingStopAllCommands.load(), before);
  EXPECT_GT(spy.mResets, resets);
}

TEST_F(PlayerEngineTransportTest, APanicResetsTheInstrumentsControllersAndTheLiveInputsNotes) {
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Keys");
  // The handler is a single instance, so the existing one goes first and the spy is in place
  // before the engine is made.
  TNoteOnOffInputHandler::DestroyInstance();
  auto* input = static_cast<TTransportSpyInput*>(TNoteOnOffInputHandler::CreateInstanceOf<TTransportSpyInput>());
  TPlayerEngine& engine = MakeTransportEngine();
  TInstrumentMacroParameter& bend = *instrument->GlobalProperties().GetMacro(-1);
  // Moved away from the default, so that a reset can be told from a value that was never touched.
  bend.AudioValue().SetValue(bend.DefaultValue() + 10.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StartPlayingAt(0, 0, true, true, false);
    engine.StopAllNotes();
    // Stopping the notes alone already releases the live input once; the panic has to add at least
    // one more.
    EXPECT_EQ(input->mReleases, 1);
    engine.ApplyPanic(false);
  }
  EXPECT_GE(input->mReleases, 2);
  EXPECT_EQ(bend.AudioValue().Value(), bend.DefaultValue());
  // Two blocks let the stop queued by the panic run, as it waits for a block size.
  Block(engine, nullptr);
  Block(engine, nullptr);
}

TEST_F(PlayerEngineTransportTest, TempoAndLineTimingChangesResyncEveryNoteColumnsPhraseTiming) {
  TPlayerEngine& engine = MakeTransportEngine();
  const TPlayerTrack& master = *engine.PlayerSong().MasterTrack();
  // Without this the loop below would pass on a track that has no columns.
  ASSERT_GT(master.NumberOfColumnPlayers(), 0);
  Song().GlobalSongData().mLinesPerBeat = 8;
  // The change is made in the song, so it takes the pump and then a block to reach the note
  // columns.
  PumpUntilIdle();
  Block(engine, nullptr);
  for (int column = 0; column < master.NumberOfColumnPlayers(); ++column) {
    EXPECT_EQ(master.ColumnPlayer(column)->PhraseLinesPerBeat(), 8) << column;
  }
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The direct way, called on the audio side without going through the song.
    engine.SetLinesPerBeat(3, false);
  }
  Block(engine, nullptr);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // A tempo change resyncs the phrase timing too and must keep the 3 lines set just before
    // instead of bringing back the song's 8.
    engine.PlayerSong().OnBeatsPerMinuteChanged(100.0);
  }
  EXPECT_EQ(master.ColumnPlayer(0)->PhraseLinesPerBeat(), 3);
}

TEST_F(PlayerEngineTransportTest, APanicWithWaitReturnsOnceTheStopOfAllSoundRan) {
  // Without an audio thread the caller runs the panic in the Audio role's place and the stop
  // at once (nothing renders the compensated audio it would wait for); with one, that thread
  // runs both, the stop after the blocks it waits for.
  for (const bool audioThread : {false, true}) {
    SCOPED_TRACE(audioThread ? "audio thread" : "no audio thread");
    TPlayerEngine& engine = MakeTransportEngine();
    TTransportSpyDevice& spy = AddMasterSpy(engine);
    PumpUntilIdle();
    const int before = gPendingStopAllCommands.load();
    const int resets = spy.mResets;
    std::atomic<bool> serving{false};
    std::atomic<bool> done{false};
    // Not atomic: the audio thread writes it, and it is read here only after join, which orders
    // the two.
    std::thread::id stoppedOn;
    std::thread audio;
    if (audioThread) {
      audio = std::thread([&] {
        const TScopedThreadRole role(kThreadRoleAudio);
        serving = true;
        while (!done) {
          // The loop does both parts of the work: running commands executes the panic, and
          // rendering blocks lets the delayed stop fall due.
          TThreadCommunicator::Instance()->ProcessCommands();
          Block(engine, nullptr);
          // A default id means nothing is recorded yet, so only the first time the reset is
          // noticed gets stored.
          if (spy.mResets > resets && stoppedOn == std::thread::id()) {
            stoppedOn = std::this_thread::get_id();
          }
        }
      });
      // The Audio role has to be taken before the panic is requested; otherwise the GUI thread
      // could find no audio thread and run the panic itself.
      while (!serving) {
        std::this_thread::yield();
      }
    }
    {
      const TScopedThreadRole gui(kThreadRoleGui);
      // The second argument asks to wait, so on return the stop has already run.
      engine.Panic(false, true);
    }
    // Checked while the audio thread may still be running: the return of Panic has to be enough.
    EXPECT_EQ(gPendingStopAllCommands.load(), before);
    if (audio.joinable()) {
      // Read before join, after which get_id would give the id of no thread.
      const std::thread::id audioId = audio.get_id();
      done = true;
      audio.join();
      EXPECT_EQ(stoppedOn, audioId);
    }
    EXPECT_GT(spy.mResets, resets);
    // Drops the chain made for this pass, so that the member does not carry it over to the next
    // engine.
    mChain = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerEngineTransportTest, AnOverloadPastTheThresholdsPanicsOnceAndWarnsOnce) {
  Prefs().mAutoPanicIsOn = true;
  Prefs().mAutoPanicCpuThreshold = 90;
  Prefs().mAutoPanicTimeThreshold = 500;
  TPlayerEngine& engine = MakeTransportEngine();
  // Takes the panic preferences to the audio side before any load is measured.
  PumpUntilIdle();
  SetStatusHandler(&TransportRecordStatus, nullptr);
  gTransportStatusMessages = 0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StartPlayingAt(0, 0, true, true, false);
  }
  // 256 blocks of 44 frames (1 ms) that each took longer than their time.
  for (int block = 0; block < TDspLoadMeter::kHistorySize; ++block) {
    engine.DspLoadMeter().Start();
    // 1100 microseconds of work for 44 / 44100 s, about 998 microseconds of audio, is a load of
    // about 110 %, well over the 90 set above.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1100);
    while (std::chrono::steady_clock::now() < until) {
    }
    engine.DspLoadMeter().Stop(44, kTransportRate, 0.0f);
  }
  // The precondition of everything below: without a measured overload the panic would have no
  // cause.
  ASSERT_GT(engine.DspLoadMeter().GetLoadPercent(0.1f), 90.0f);
  Block(engine, nullptr);
  EXPECT_FALSE(engine.IsPlaying());
  EXPECT_EQ(engine.PendingAutoPanics(), 1);
  // The accumulated overload starts again from 0 once it has led to a panic.
  EXPECT_EQ(engine.AutoPanicOverload(), 0.0f);
  // Further overloads wait for the GUI.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StartPlayingAt(0, 0, true, true, false);
  }
  // The load history is still high, but with one panic waiting for the GUI the engine keeps
  // playing and queues no second one.
  Block(engine, nullptr);
  EXPECT_TRUE(engine.IsPlaying());
  EXPECT_EQ(engine.PendingAutoPanics(), 1);

  // The GUI side takes the waiting panic and shows its message, which allows the next one.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(engine.PendingAutoPanics(), 0);
  EXPECT_EQ(gTransportStatusMessages, 1);
  EXPECT_NE(gTransportLastStatus.find("too much CPU"), std::string::npos);
  SetStatusHandler(nullptr, nullptr);
}

TEST_F(PlayerEngineTransportTest, ALoadAtTheThresholdResetsTheAccumulator) {
  Prefs().mAutoPanicIsOn = true;
  TPlayerEngine& engine = MakeTransportEngine();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StartPlayingAt(0, 0, true, true, false);
  }
  Block(engine, nullptr);
  EXPECT_TRUE(engine.IsPlaying());
  EXPECT_EQ(engine.AutoPanicOverload(), 0.0f);
}

TEST_F(PlayerEngineTransportTest, BeatsPerBarOfTheScriptsAndSignatureChanges) {
  struct BarCase {
    int mNumerator;
    int mDenominator;
    int mBeats;
  };
  // With a denominator of 4 or 8 the result is the numerator itself, so 6/8 gives 6 and not the 3
  // quarter beats that the playback position uses. A denominator of 2 counts quarters: 3/2 gives 3
  // * 4 / 2 = 6.
  for (const BarCase& bar : {BarCase{4, 4, 4}, BarCase{8, 8, 8}, BarCase{6, 8, 6}, BarCase{3, 2, 6}, BarCase{7, 4, 7},
                             BarCase{4, 8, 4}}) {
    EXPECT_EQ(TPlayerSong::ScriptBeatsPerBar(bar.mNumerator, bar.mDenominator), bar.mBeats)
        << bar.mNumerator << "/" << bar.mDenominator;
  }
}

TEST_F(PlayerEngineTransportTest, AnAliasedPluginHearsEveryEventOnce) {
  AppendInstrument(Song(), u"Owner");
  TKorvaneInstrument* alias = AppendInstrument(Song(), u"Alias");
  // Points the second instrument's plugin at that of instrument 0.
  alias->PluginGenerator().mAliasInstrumentIndex = 0;
  TPlayerEngine& engine = MakeTransportEngine();
  TPlayerSong& song = engine.PlayerSong();
  // Held by the test as well, so the device can still be read after the song lets go of it.
  const TPtr<TTransportSpyDevice> device(new TTransportSpyDevice(mSpyDocument.Get()));
  TTransportSpyDevice& plugin = *device;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.Instrument(0)->PluginGenerator().AttachDevice(&plugin);
  }
  EXPECT_FALSE(song.Instrument(0)->PluginGenerator().IsAliased());
  EXPECT_TRUE(song.Instrument(1)->PluginGenerator().IsAliased());
  // The alias plays the owner's device.
  EXPECT_EQ(song.Instrument(1)->PluginGenerator().EffectiveDevice(), &plugin);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The song passes every event on to both instruments, which share one device. Unless the alias
    // stays silent, the device would hear each of them twice.
    song.OnBeatsPerMinuteChanged(133.0);
    song.OnLinesPerBeatOrTicksPerLineChanged(8, 6);
    song.OnPlaybackStarted(1.0);
    song.OnPlaybackPositionJump(2.0);
    song.OnPlaybackStopped();
  }
  EXPECT_EQ(plugin.mTempoChanges, 1);
  EXPECT_EQ(plugin.mLastTempo, 133.0);
  EXPECT_EQ(plugin.mTimingChanges, 1);
  EXPECT_EQ(plugin.mStarts, 1);
  EXPECT_EQ(plugin.mJumps, 1);
  EXPECT_EQ(plugin.mStops, 1);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The device is a local of this test, so it is detached before the pointer to it goes away.
  song.Instrument(0)->PluginGenerator().AttachDevice(nullptr);
}

TEST_F(PlayerEngineTransportTest, TempoChangesReachTheDevicesAsTheEffectiveTempo) {
  TPlayerEngine& engine = MakeTransportEngine();
  TTransportSpyDevice& spy = AddMasterSpy(engine);
  THostTimeInfo host = HostAt(1.0);
  Block(engine, &host);
  // 0.05 beats are small enough to be made up by tempo, so the engine plays faster than the host's
  // 120.
  host.mBeatPosition = engine.CurrentBeatPosition() + 0.05;
  Block(engine, &host);
  EXPECT_GT(spy.mTempoChanges, 0);
  // Equal to the corrected tempo; a device told the nominal 120 would run its synced effects out
  // of step with the song.
  EXPECT_EQ(spy.mLastTempo, engine.EffectiveBpm());
}

TEST_F(PlayerEngineTransportTest, TheHostsTempoMakesTheSongsTempoKnown) {
  TPlayerEngine& engine = MakeTransportEngine();
  TGlobalSongData& data = Song().GlobalSongData();
  data.SetTempoKnown(false);
  // No tempo from the host: the song's own stays unknown.
  THostTimeInfo host = HostAt(1.0);
  // Clears the tempo bit alone; mTempo still holds 120, which must not be used without its flag.
  host.mFlags = host.mFlags.Load() & ~static_cast<uint32_t>(THostTimeInfo::kTempoValid);
  Block(engine, &host);
  EXPECT_FALSE(data.IsTempoKnown());
  // The host's tempo, equal to the song's (nothing to change), still makes it known.
  host.mFlags = host.mFlags.Load() | THostTimeInfo::kTempoValid;
  Block(engine, &host);
  EXPECT_TRUE(data.IsTempoKnown());
  EXPECT_EQ(data.mBeatsPerMin.Value(), 120.0f);
}

TEST_F(PlayerEngineTransportTest, FollowingStartingRelocatingAndStoppingAllocateNothing) {
  TPlayerEngine& engine = MakeTransportEngine();
  AddMasterSpy(engine);
  // A first start and stop before the counting, so that whatever is set up on first use is not
  // charged to the measured part.
  const THostTimeInfo warm = HostAt(0.0);
  Block(engine, &warm);
  const THostTimeInfo stoppedHost = PlayState(false);
  Block(engine, &stoppedHost);
  const THostTimeInfo start = HostAt(6.5);
  const THostTimeInfo stop = PlayState(false);
  // The blocks go through the paths in turn: a start that relocates into the bar, a drift of 0.05
  // beats corrected by tempo, a jump of a whole beat and a stop. A direct start and stop follow.
  // An allocation on the audio thread could block it past its deadline, so the count has to be 0.
  const int64_t allocations = AudioRoleAllocations([&] {
    Block(engine, &start);
    THostTimeInfo follow = HostAt(engine.CurrentBeatPosition() + 0.05);
    Block(engine, &follow);
    THostTimeInfo jump = HostAt(engine.CurrentBeatPosition() + 1.0);
    Block(engine, &jump);
    Block(engine, &stop);
    engine.StartPlayingAt(0, 0, true, true, false);
    engine.StopPlaying();
  });
  EXPECT_EQ(allocations, 0);
}
