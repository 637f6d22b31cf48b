// The sample recorder's audio side in a running engine: the order of a take's reports and
// blocks, the input latency at both edges, the channel modes, clamping and the sticky clip
// flag, cancelling, the closed recorder's meter, prehearing at the song's headroom, a track
// linked to the recording (dry or through its chain, on the audio thread and on slaves), the
// WAV a take leaves and the FLAC its sample saves as, the buffer pool, and recording without
// allocation.

#include "base/files/Path.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/RecordManager.h"
#include "formats/audio/AudioFile.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerRecordBufferPool.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Frames in every block the tests process, and the size of the fixture's input and output
// channels. The frame counts and latency figures below rest on it: 10 ms at kRate is 480 frames,
// which is 256 + 224.
constexpr int kBlock = 256;
constexpr int kRate = 48000;

// Loads a finished take with the sample's own reader, as the file handler does.
class TTakeLoader : public TFileHandlerHook {
public:
  TTakeLoader() { Register(this); }
  ~TTakeLoader() override { Unregister(this); }
  bool LoadFile(const TDirectory&, const TString&, int, int, bool, bool) override { return false; }
  TStringDeque FileExtensions(int) const override { return {}; }
  // The folder's path and the file name are joined with nothing between them. The result is true
  // whatever the load does, so a take that failed to load shows up only in the tests' checks of
  // the sample's frames and channels.
  bool LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) override {
    sample.LoadFromFile(folder.Path() + fileName, false);
    return true;
  }
};

// What the recorder saw of the take, in order: "started", "finished", and "block n frames".
class TTakeLog : public TObserver {
public:
  // The log keeps a reference to the manager and observes two of its values, so it must be
  // destroyed before the manager is.
  explicit TTakeLog(TRecordManager& manager) : TObserver(kThreadRoleGui), mManager(manager) {
    manager.mRecording.AddNotifier(this, &TTakeLog::OnRecording);
    manager.mRecordedFrames.AddNotifier(this, &TTakeLog::OnFrames);
  }
  // Only notifications with code 3 make an entry. The text comes from the value at the time of the
  // call, so the log shows the state the observer found when it was told.
  void OnRecording(TObservable*, int code) {
    if (code == 3) {
      mEntries.push_back(mManager.mRecording.Value() ? "started" : "finished");
    }
  }
  // The observed value is a running total, so a block's size is its growth since the last
  // notification: totals of 32 and then 288 give "block 0 32" and "block 1 256". The total is
  // remembered for every code, and also when it falls, so that a new take starting again from zero
  // is measured from there.
  void OnFrames(TObservable*, int code) {
    const int frames = mManager.mRecordedFrames.Value();
    if (code == 3 && frames > mFrames) {
      mEntries.push_back("block " + std::to_string(mManager.LastWrittenBlockNumber()) + " " +
                         std::to_string(frames - mFrames));
    }
    mFrames = frames;
  }

  std::vector<std::string> mEntries;

private:
  TRecordManager& mManager;
  int mFrames = 0;
};

class PlayerRecordManagerTest : public PlayerEngineTest {
protected:
  // The log refers to the song's record manager, so it goes before the base class tears down.
  // Tests with several cases also call this themselves, followed by SetUp, so it has to work more
  // than once per test.
  void TearDown() override {
    mpLog.reset();
    PlayerEngineTest::TearDown();
  }

  // One sequencer track, one instrument to take the recording, the recorder open on input
  // pair 0 in "L+R" without latency compensation; a 48 kHz engine of one pair each way.
  TPlayerEngine& Start(int threads = 1) {
    // The thread count and the recording preferences are set before the engine is made. Tests that
    // change a preference after Start pump again so that the change arrives before the next block.
    Prefs().mNumberOfConcurrentAudioThreads = threads;
    Prefs().mRecordCompensateLatency = false;
    Prefs().mRecordInputChannel = 0;
    Prefs().mRecordInputChannelMode.SetValue(TAudioTypes::kChannelMixLeftAndRight);
    Prefs().mRecordPrehear = false;
    Prefs().mRecordDry = false;
    Prefs().mRecordExtraInputLatency = 0;
    Devices().mSampleRate = kRate;
    InsertTrack(Song(), 0, u"A");
    AppendInstrument(Song(), u"Takes");
    Song().SetSelectedInstrumentIndex(0);
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    PumpUntilIdle();
    {
      // The sample rate is set under the audio role, and the braces end that role before the
      // GUI-side calls that follow.
      const TScopedThreadRole audio(kThreadRoleAudio);
      engine.SetSampleRate(kRate);
    }
    SetPairs(engine, 1, 1);
    SetBlockSize(engine, kBlock);
    Manager().SetRecorderOpen(true);
    mpLog = std::make_unique<TTakeLog>(Manager());
    PumpUntilIdle();
    return engine;
  }
  TRecordManager& Manager() const { return Song().RecordManager(); }
  static TPlayerRecordManager& Player(TPlayerEngine& engine) { return engine.PlayerSong().RecordManager(); }
  void Fill(float left, float right) {
    std::fill_n(mInputs.LeftChannel(0), kBlock, left);
    std::fill_n(mInputs.RightChannel(0), kBlock, right);
  }
  // Pumping after each block lets the GUI-role log see that block before the next one is
  // processed, and lets a pool refill finish. Tests that need the state before the pump call
  // ProcessBlock or the engine directly.
  void Blocks(TPlayerEngine& engine, int count) {
    for (int block = 0; block < count; ++block) {
      ProcessBlock(engine, mInputs, mOutputs, kBlock, nullptr);
      PumpUntilIdle();
    }
  }
  void StartTake() {
    Manager().StartRecording();
    // The path is copied while the take is running, since the tone test needs it after the stop.
    // It is empty when there is no record file.
    mTakePath = Manager().RecordFile() ? Manager().RecordFile()->Path().ToStdString(TString::kEncodingUtf8) : "";
    PumpUntilIdle();
  }
  void StopTake() {
    Manager().StopRecording();
    PumpUntilIdle();
  }
  // Swapping empties the log, so each call returns only what was reported since the last one. A
  // call whose result is ignored discards what has come so far.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> entries;
    entries.swap(mpLog->mEntries);
    return entries;
  }
  TSample& TakeSample() const { return *Song().GetInstrument(0)->SampleGenerator().Samples().At(0); }

  TEngineTestChannels mInputs{1, kBlock};
  TEngineTestChannels mOutputs{1, kBlock};
  std::unique_ptr<TTakeLog> mpLog;
  TTakeLoader mLoader;
  std::string mTakePath;
};

}  // namespace

TEST_F(PlayerRecordManagerTest, ATakeReportsItsStartThenOneBlockPerSubBlockThenItsEnd) {
  struct TCase {
    int mMode;
    const char* mChannels;
    float mLevel;
  };
  // "R" records the right input once and shows it on both meters.
  for (const TCase& c : {TCase{TAudioTypes::kChannelMixLeftAndRight, "2", 0.0f}, TCase{1, "1", 2000.0f}}) {
    SCOPED_TRACE(c.mMode);
    TPlayerEngine& engine = Start();
    Prefs().mRecordInputChannelMode.SetValue(c.mMode);
    PumpUntilIdle();
    Fill(1000.0f, 2000.0f);
    StartTake();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"started"}));
    Blocks(engine, 3);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"block 0 256", "block 1 256", "block 2 256"}));
    if (c.mLevel > 0.0f) {
      EXPECT_NEAR(Manager().InputLevel(0), c.mLevel, 1.0f);
      EXPECT_NEAR(Manager().InputLevel(1), c.mLevel, 1.0f);
      EXPECT_NEAR(Manager().InputLevel(3), c.mLevel, 2.0f);
    }
    // With latency compensation off the stop takes effect at once: "finished" comes without
    // another block, and the two blocks after it add nothing to the 768 frames.
    StopTake();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"finished"}));
    Blocks(engine, 2);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(TakeSample().FrameCount(), 3 * kBlock);
    EXPECT_EQ(std::to_string(TakeSample().ChannelCount()), c.mChannels);
    EXPECT_NEAR(TakeSample().ChannelData(0)[10], c.mMode == 1 ? 2000.0f : 1000.0f, 0.5f);
    // Each case gets a fresh song and engine. The SetUp after the last case leaves the fixture in
    // the state that the framework's own TearDown expects.
    TearDown();
    SetUp();
  }
}

TEST_F(PlayerRecordManagerTest, TheInputLatencyMovesBothEdgesLater) {
  TPlayerEngine& engine = Start();
  // 10 ms at 48 kHz: 480 frames, one block and 224 frames of the next.
  Prefs().mRecordCompensateLatency = true;
  Prefs().mRecordExtraInputLatency = 10;
  PumpUntilIdle();
  Fill(100.0f, 100.0f);
  StartTake();
  EXPECT_TRUE(TakeLog().empty());
  // The first block leaves 224 of the 480 frames to wait. The second uses those up and records its
  // last 32 frames, and the third is recorded whole.
  Blocks(engine, 1);
  EXPECT_TRUE(TakeLog().empty());
  Blocks(engine, 2);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"started", "block 0 32", "block 1 256"}));
  StopTake();
  EXPECT_TRUE(TakeLog().empty());
  // The stop counts the same 480 frames: one whole block, then 224 frames of the next, after which
  // the take ends. The take is 768 frames long, exactly the three blocks between start and stop,
  // so the delay shifts it without changing its length.
  Blocks(engine, 2);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"block 2 256", "block 3 224", "finished"}));
  EXPECT_EQ(TakeSample().FrameCount(), 32 + 256 + 256 + 224);
}

TEST_F(PlayerRecordManagerTest, OutOfRangeInputIsClampedAndTheClipFlagSticks) {
  TPlayerEngine& engine = Start();
  Fill(40000.0f, -40000.0f);
  StartTake();
  Blocks(engine, 1);
  EXPECT_TRUE(Manager().InputClipped());
  Fill(10.0f, 10.0f);
  Blocks(engine, 1);
  StopTake();
  EXPECT_TRUE(Manager().InputClipped());
  ASSERT_EQ(TakeSample().ChannelCount(), 2);
  // The limits are those of signed 16-bit samples and are not symmetric: 40000 becomes 32767 and
  // -40000 becomes -32768.
  EXPECT_FLOAT_EQ(TakeSample().ChannelData(0)[0], 32767.0f);
  EXPECT_FLOAT_EQ(TakeSample().ChannelData(1)[0], -32768.0f);
  // Frame kBlock is the first of the second block, so the in-range input after the clipped block
  // is kept as it was.
  EXPECT_NEAR(TakeSample().ChannelData(0)[kBlock], 10.0f, 0.01f);
}

TEST_F(PlayerRecordManagerTest, ACancelWhileCountingOutEndsEverythingAndALaterStopDoesNothing) {
  TPlayerEngine& engine = Start();
  Prefs().mRecordCompensateLatency = true;
  Prefs().mRecordExtraInputLatency = 10;
  PumpUntilIdle();
  StartTake();
  // Four blocks are 1024 frames, well past the 480-frame wait, so the take is running when it is
  // stopped. One more block leaves 224 frames of the count-out, which is where the cancel has to
  // land.
  Blocks(engine, 4);
  StopTake();
  Blocks(engine, 1);
  TakeLog();
  ASSERT_GT(Player(engine).mCountdown, 0);
  const int blocks = Player(engine).mNextBufferIndex;
  Manager().CancelRecording(true);
  PumpUntilIdle();
  // The recorder's own flags fall with the cancel; nothing more may come from the player.
  TakeLog();
  Blocks(engine, 4);
  EXPECT_EQ(Player(engine).mNextBufferIndex, blocks);
  EXPECT_FALSE(Player(engine).IsCapturing());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // A stop that reaches the player after the cancel must not start another count-out or send a
    // command to the GUI side.
    Player(engine).StopRecording(0);
  }
  EXPECT_FALSE(Player(engine).IsCapturing());
  EXPECT_FALSE(AnyCommandPending());
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(PlayerRecordManagerTest, AClosedRecorderReadsSilenceAndKeepsTheClipFlag) {
  TPlayerEngine& engine = Start();
  Fill(40000.0f, 500.0f);
  Blocks(engine, 1);
  ASSERT_TRUE(Manager().InputClipped());
  ASSERT_GT(Manager().InputLevel(1), 0.0f);
  Manager().SetRecorderOpen(false);
  PumpUntilIdle();
  Blocks(engine, 1);
  for (int index = 0; index < TRecordManager::kInputLevelCount; ++index) {
    EXPECT_EQ(Manager().InputLevel(index), 0.0f) << index;
  }
  EXPECT_TRUE(Manager().InputClipped());
}

TEST_F(PlayerRecordManagerTest, PrehearAddsTheInputToTheMastersPairAtTheHeadroom) {
  struct TCase {
    float mHeadroom;
    bool mPrehear;
    float mExpected;
  };
  for (const TCase& c : {TCase{1.0f, true, 1000.0f}, TCase{0.5f, true, 500.0f}, TCase{0.5f, false, 0.0f}}) {
    SCOPED_TRACE(c.mHeadroom);
    TPlayerEngine& engine = Start();
    Song().GlobalSongData().mGlobalTrackHeadroom = c.mHeadroom;
    Prefs().mRecordPrehear = c.mPrehear;
    PumpUntilIdle();
    Fill(1000.0f, 1000.0f);
    Blocks(engine, 4);
    // Only the last frame of the fourth block is compared, so the way the output gets to its
    // steady level is not tested. An input of 1000 at a headroom of 0.5 must come out as 500.
    EXPECT_NEAR(mOutputs.LeftChannel(0)[kBlock - 1], c.mExpected, 1.0f);
    EXPECT_NEAR(mOutputs.RightChannel(0)[kBlock - 1], c.mExpected, 1.0f);
    TearDown();
    SetUp();
  }
}

// A host may leave an output pair without buffers: the prehear then has nowhere to go and the
// input is still metered and taken.
TEST_F(PlayerRecordManagerTest, PrehearSkipsAMastersPairWithoutBuffers) {
  TPlayerEngine& engine = Start();
  Song().GlobalSongData().mGlobalTrackHeadroom = 1.0f;
  Prefs().mRecordPrehear = true;
  PumpUntilIdle();
  Fill(1000.0f, 1000.0f);
  Blocks(engine, 4);
  // This shows that the prehear does reach the output here; without it the zero expected at the
  // end would prove nothing. The buffer and the meters are then cleared, so that what is read
  // later comes from the two direct calls alone.
  ASSERT_NEAR(mOutputs.RightChannel(0)[kBlock - 1], 1000.0f, 1.0f);
  std::fill_n(mOutputs.RightChannel(0), kBlock, 0.0f);
  Manager().ClearInputLevels();
  float* inputsLeft[] = {mInputs.LeftChannel(0)};
  float* inputsRight[] = {mInputs.RightChannel(0)};
  float* missing[] = {nullptr};
  float* outputsRight[] = {mOutputs.RightChannel(0)};
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(Player(engine).ProcessInput(inputsLeft, inputsRight, 1, missing, missing, 1, kBlock), -1);
  // Here only the left buffer is missing. The right one must stay untouched too, because the
  // prehear treats the pair as a whole.
  EXPECT_EQ(Player(engine).ProcessInput(inputsLeft, inputsRight, 1, missing, outputsRight, 1, kBlock), -1);
  EXPECT_EQ(mOutputs.RightChannel(0)[0], 0.0f);
  EXPECT_GT(Manager().InputLevel(0), 0.0f);
}

TEST_F(PlayerRecordManagerTest, ALinkedTrackRecordsTheRawInputDryOrItsChainsOutput) {
  struct TCase {
    int mThreads;
    bool mDry;
    float mHeadroom;
  };
  // The tracks here have no device chain: nothing applied the headroom, so nothing takes it
  // back out of what is recorded.
  for (const TCase& c : {TCase{1, true, 0.5f}, TCase{1, false, 0.5f}, TCase{2, false, 1.0f}, TCase{4, false, 0.5f},
                         TCase{4, true, 0.5f}}) {
    SCOPED_TRACE(std::to_string(c.mThreads) + (c.mDry ? " dry" : " through the chain"));
    TPlayerEngine& engine = Start(c.mThreads);
    Song().GlobalSongData().mGlobalTrackHeadroom = c.mHeadroom;
    Prefs().mRecordDry = c.mDry;
    // A muted linked track still sounds: the input must be heard while it is recorded.
    Song().Tracks().At(0)->SetState(TSequencerTrackTypes::kTrackStateMute);
    Prefs().mRecordPrehear = true;
    Manager().SetLinkedTrackIndex(0);
    PumpUntilIdle();
    Fill(1000.0f, 1000.0f);
    StartTake();
    Blocks(engine, 3);
    StopTake();
    const std::vector<std::string> log = TakeLog();
    // Five entries are the start, three blocks and the end. A block reported twice, as it would be
    // if both the input stage and the linked track recorded it, would make the log longer.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log.front(), "started");
    EXPECT_EQ(log.back(), "finished");
    EXPECT_NEAR(Manager().InputLevel(0), 1000.0f, 20.0f);
    EXPECT_EQ(TakeSample().FrameCount(), 3 * kBlock);
    // The chain of a fresh track passes the input as it is; what differs is who recorded it.
    EXPECT_NEAR(TakeSample().ChannelData(0)[kBlock + 10], 1000.0f, 20.0f);
    // The bound only tells sound from silence, since the exact level depends on the headroom of
    // the case.
    EXPECT_GT(std::abs(mOutputs.LeftChannel(0)[kBlock - 1]), 100.0f);
    TearDown();
    SetUp();
  }
}

TEST_F(PlayerRecordManagerTest, ATwoSecondToneLeavesAFloatWaveOfItsPeakAndLength) {
  TPlayerEngine& engine = Start();
  StartTake();
  ASSERT_FALSE(mTakePath.empty());
  // 96000 / 256 is exactly 375 blocks, so no partial block is lost and the file must last 2.0 s.
  const int blocks = 2 * kRate / kBlock;
  int frame = 0;
  for (int block = 0; block < blocks; ++block) {
    for (int i = 0; i < kBlock; ++i, ++frame) {
      // The frame counter runs on across blocks, which keeps the tone continuous. A period is 48
      // frames, so frame 12 falls on the crest and the peak is really 16384, half of full scale:
      // 20 * log10(0.5) = -6.02 dB.
      const float value = 16384.0f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(frame) / kRate);
      mInputs.LeftChannel(0)[i] = value;
      mInputs.RightChannel(0)[i] = value;
    }
    Blocks(engine, 1);
  }
  StopTake();
  ASSERT_EQ(TakeSample().FrameCount(), blocks * kBlock);
  EXPECT_EQ(CommandOutput("sox --i -e '" + mTakePath + "' 2>/dev/null"), "Floating Point PCM");
  EXPECT_EQ(CommandOutput("sox --i -b '" + mTakePath + "' 2>/dev/null"), "32");
  EXPECT_EQ(CommandOutput("sox --i -r '" + mTakePath + "' 2>/dev/null"), std::to_string(kRate));
  EXPECT_EQ(CommandOutput("sox --i -c '" + mTakePath + "' 2>/dev/null"), "2");
  const std::string stats = CommandOutput("sox '" + mTakePath + "' -n stats 2>&1");
  // Returns the text after a field's name, from which std::stod reads the first number. A missing
  // field gives an empty string, on which std::stod throws and so fails the test.
  const auto field = [&](const std::string& name) {
    const std::size_t at = stats.find(name);
    return at == std::string::npos ? std::string() : stats.substr(at + name.size(), 40);
  };
  EXPECT_NEAR(std::stod(field("Pk lev dB")), -6.02, 0.05) << stats;
  EXPECT_NEAR(std::stod(field("Length s")), 2.0, 0.001) << stats;
  // The loaded take as an instrument file keeps it: FLAC that the reference decoder accepts.
  ASSERT_TRUE(TakeSample().IsFlacEligible());
  const std::string flac = mTakePath + ".flac";
  TakeSample().SaveToFile(TString(flac.c_str()), true, false);
  EXPECT_EQ(std::system(("flac -t -s '" + flac + "' > /dev/null 2>&1").c_str()), 0);
  std::remove(flac.c_str());
}

TEST_F(PlayerRecordManagerTest, RecordingWithAStockedPoolAllocatesNothing) {
  TPlayerEngine& engine = Start();
  Fill(1000.0f, -1000.0f);
  StartTake();
  Blocks(engine, 2);
  // The eight measured blocks run without a pump, so no refill can help them and the pool must
  // already hold a buffer for each.
  ASSERT_GE(Player(engine).BufferPool().FreeBuffers(), 8);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int block = 0; block < 8; ++block) {
      // The engine is called directly because pumping inside the measurement would bring the GUI
      // side's work into it. The finished blocks wait until the pump below, and the take then
      // holds 2 + 8 blocks.
      engine.ProcessWithoutDenormals(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(), kBlock,
                                     nullptr);
    }
  });
  EXPECT_EQ(allocations, 0);
  PumpUntilIdle();
  StopTake();
  EXPECT_EQ(TakeSample().FrameCount(), 10 * kBlock);
}

TEST_F(PlayerRecordManagerTest, ThePoolIsRefilledThroughTheGuiRoleAndAnEmptyOneStillRecords) {
  using TPool = TPlayerRecordBufferPool;
  TPlayerEngine& engine = Start();
  TPool& pool = Player(engine).BufferPool();
  std::vector<void*> buffers;
  std::vector<float*> arrays;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // A request longer than an array must be refused without using one up: the loop below still
    // has to get all kArraySlots arrays.
    EXPECT_EQ(pool.TakeArray(TPool::kArrayFrames + 1), nullptr);
    while (void* memory = pool.TakeBufferMemory()) {
      buffers.push_back(memory);
    }
    while (float* array = pool.TakeArray(kBlock)) {
      arrays.push_back(array);
    }
  }
  EXPECT_EQ(buffers.size(), static_cast<std::size_t>(TPool::kBufferSlots));
  EXPECT_EQ(arrays.size(), static_cast<std::size_t>(TPool::kArraySlots));

  // Dry, the take's blocks are made by the framework allocation; the first asks for a refill.
  Fill(300.0f, 300.0f);
  StartTake();
  // ProcessBlock is used instead of Blocks so that the refill request can be seen before the pump
  // carries it out.
  ProcessBlock(engine, mInputs, mOutputs, kBlock, nullptr);
  EXPECT_TRUE(pool.IsRefillPending());
  PumpUntilIdle();
  EXPECT_FALSE(pool.IsRefillPending());
  // The refill brings the pool back to its full count although the test still holds everything it
  // took, so the test has to free those itself.
  EXPECT_EQ(pool.FreeBuffers(), TPool::kBufferSlots);
  EXPECT_EQ(pool.FreeArrays(), TPool::kArraySlots);
  Blocks(engine, 1);
  StopTake();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"started", "block 0 256", "block 1 256", "finished"}));
  for (void* memory : buffers) {
    // This is raw memory in which no buffer was constructed, so it goes straight to the class's
    // operator delete and no destructor runs.
    TRecordManager::TRecordAudioBuffer::operator delete(memory);
  }
  for (float* array : arrays) {
    delete[] array;
  }
}
