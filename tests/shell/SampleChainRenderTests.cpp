/*
 * Runs the sample chain render on a small song and compares the sample, the status messages and
 * the touched model values with results computed from the input. The usual path is MakeSample,
 * then BuildEngine, which puts a delaying gain device into the track's or the sample's own chain,
 * then Render, then Data to read the result back. Song changes that add chains or devices come
 * before BuildEngine, so that the engine is built from them. The device's frame count, probe and
 * throw switch show what happens inside the render, while gains and latency differ per test so
 * that expected values can be worked out by hand.
 */
#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioIOArchitecture.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/LineInDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/GlobalSongData.h"
#include "model/tracks/SequencerTrack.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "base/folders/TemporaryFolders.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "shell/startup/SampleChainRender.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The render lengths in the tests are not multiples of this, so an exact frame count needs a
// shorter last block: 1256 frames are nine blocks of 128 and one of 104.
constexpr int kRenderBlock = 128;

// A chain device that delays by its latency and scales each side: what it gives out at frame t
// is what came in at t - latency, times the side's gain. It counts the frames it processed.
class TDelayingGainDevice : public TDspDevice {
public:
  // Each side's line starts with latency zeros, and Process pushes one value for each it pops, so
  // the line holds exactly latency values between blocks.
  TDelayingGainDevice(TFilterDevice* document, int latency, float leftGain, float rightGain)
      : TDspDevice(document, kNeverSleep),
        mLatency(latency),
        mGains{leftGain, rightGain},
        mLines{std::deque<float>(latency, 0.0f), std::deque<float>(latency, 0.0f)} {}
  int LatencyInSamples() const override { return mLatency; }
  void Process(float* left, float* right, int frames) override {
    // The flag is cleared whether or not the device throws, so mThrows has to be set before the
    // first block. A throw leaves before the probe runs and before any frame is counted.
    if (std::exchange(mOnFirstProcess, false) && mThrows) {
      throw TReadableException(TString(u"the chain broke"));
    }
    // Taking the probe out of the member before calling it makes it run once, however many blocks
    // follow.
    if (auto probe = std::exchange(mProbe, nullptr)) {
      probe();
    }
    float* sides[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < frames; ++i) {
        // Pushing before reading makes latency 0 work: the value just pushed is the front and goes
        // straight out. With latency 2 the line {0, 0} takes in 5, gives out 0 and keeps {0, 5},
        // so the 5 comes out two frames later.
        mLines[side].push_back(sides[side][i]);
        sides[side][i] = mLines[side].front() * mGains[side];
        mLines[side].pop_front();
      }
    }
    mProcessed += frames;
  }
  // Frames are counted once for both sides and include those fed to flush the latency, so a render
  // of n frames is expected to give n + latency.
  int64_t mProcessed = 0;
  // Runs at the first block, in the render.
  std::function<void()> mProbe;
  // The first block throws instead.
  bool mThrows = false;

private:
  bool mOnFirstProcess = true;
  int mLatency;
  float mGains[2];
  std::deque<float> mLines[2];
};

using TRenderChannels = std::vector<std::vector<float>>;

// A hardware driver over one output device, running or not, counting its opens and closes.
class TChainRenderTestDriver : public TAudioIOArchitecture {
public:
  TChainRenderTestDriver() { mOutputDeviceNames.push_back(TString(u"Out")); }
  EAudioDriverType DriverType() const override { return kAudioDriverDirectSound; }
  TString Name() const override { return TString(u"Chain Render Test"); }
  int NumInputChannelPairs() const override { return 0; }
  int NumOutputChannelPairs() const override { return 1; }
  void EnumerateDevices() override {}
  int Open(int rate) override {
    // The rates are kept in order, so a restart shows up as a second entry with the rate it used.
    mOpenedRates.push_back(rate);
    mSampleRate = rate;
    ExchangeInitialised(true);
    ExchangeRunning(true);
    return 0;
  }
  bool Close() override {
    ++mCloses;
    ExchangeRunning(false);
    return ExchangeInitialised(false);
  }
  std::vector<int> mOpenedRates;
  int mCloses = 0;
};

// The render that keeps a copy of each file it wrote.
class TKeepingChainRender : public TSampleChainRender {
public:
  explicit TKeepingChainRender(std::string copy) : mCopy(std::move(copy)) {}

protected:
  // The copy has to be made in this callback, because the temporary file no longer exists once the
  // render has returned.
  void OnRenderedFile(const TString& path) override {
    std::filesystem::copy_file(path.ToStdString(TString::kEncodingUtf8), mCopy,
                               std::filesystem::copy_options::overwrite_existing);
  }

private:
  std::string mCopy;
};

}  // namespace

class SampleChainRenderTest : public PlayerEngineTest {
protected:
  // Builds the smallest song a render needs: a track, an instrument and an inserted sample, with
  // both track and sample selected. The preferences instance is created here because UseTrackChain
  // writes to it.
  void SetUp() override {
    PlayerEngineTest::SetUp();
    RegisterSampleEditorRestorableStates();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    SetStatusHandler(&RecordStatus, this);
    InsertTrack(Song(), 0, u"Fx");
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->SampleGenerator().InsertSample(0);
    Song().Instruments().AppendNode(instrument.Get());
    Song().SelectSample(0);
    Song().SetSelectedTrackIndex(0);
    // A headroom of 1 leaves the device gain as the sole factor in the expected values; the
    // headroom test sets its own value.
    Song().GlobalSongData().mGlobalTrackHeadroom = 1.0f;
    mDocument = new TSpyDspDocument();
  }
  // The status handler goes first because it holds a pointer to this fixture. The device and chain
  // references are dropped before the engine is destroyed, and mDocument is released after them
  // because the device was constructed with a pointer to it.
  void TearDown() override {
    SetStatusHandler(nullptr, nullptr);
    mRender.reset();
    mDevice = nullptr;
    mChain = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mDocument = nullptr;
    TSampleEditorPrefs::DestroyInstance();
    PlayerEngineTest::TearDown();
  }
  static void RecordStatus(void* context, const TString& text, int severity) {
    auto& test = *static_cast<SampleChainRenderTest*>(context);
    // Severity 0 leaves the text bare; any other value is appended, so an error of severity 2 ends
    // in "/2".
    test.mStatus.push_back(text.ToStdString(TString::kEncodingUtf8) + (severity ? "/" + std::to_string(severity) : ""));
  }

  TSample& Sample() const { return *Song().GetSelectedSample(); }
  // Frame f of channel c holds (f + 1) * (c ? -3 : 2): integers, distinct per channel.
  void MakeSample(int frames, int channels) const {
    // The 16 bits matter to the tests: a finished render leaves the sample at 32 bits, a failed
    // one at 16.
    ASSERT_TRUE(Sample().CreateSampleBuffer(unsigned(frames), unsigned(channels), 16, 44100));
    for (int channel = 0; channel < channels; ++channel) {
      for (int frame = 0; frame < frames; ++frame) {
        Sample().ChannelData(channel)[frame] = Input(channel, frame);
      }
    }
  }
  // Counting from frame + 1 keeps the first frame from being zero, so latency silence left at the
  // start would be noticed. Channel 0 begins 2, 4, 6 and channel 1 begins -3, -6, -9; these values
  // times the gains used are exact in float, which allows comparison with EXPECT_EQ.
  static float Input(int channel, int frame) { return float(frame + 1) * (channel ? -3.0f : 2.0f); }
  // Returns a copy, so data taken before a render can still be compared after it.
  TRenderChannels Data() const {
    TRenderChannels data;
    for (int channel = 0; channel < Sample().ChannelCount(); ++channel) {
      const float* values = Sample().ChannelData(channel);
      data.emplace_back(values, values + Sample().FrameCount());
    }
    return data;
  }
  // The engine with the track's chain (or the sample's chain 0) holding the delaying device.
  void BuildEngine(int latency, float leftGain, float rightGain, bool sampleChain = false) {
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, 1, 1);
    SetBlockSize(engine, kRenderBlock);
    PumpUntilIdle();
    // The chain is changed under the audio thread role, which this thread holds until the function
    // returns.
    const TScopedThreadRole audio(kThreadRoleAudio);
    if (sampleChain) {
      // Chain 0 has to be in the song already, so AssignSampleChain runs before BuildEngine in the
      // tests that take this branch.
      TPlayerSampleDspDeviceChain* chain = engine.PlayerSong().Instrument(0)->SampleGenerator().DeviceChain(0);
      ASSERT_NE(chain, nullptr);
      mDevice = new TDelayingGainDevice(mDocument.Get(), latency, leftGain, rightGain);
      chain->InsertDevice(mDevice.Get(), chain->DeviceCount());
      mDevice->WakeUp();
      return;
    }
    mDevice = new TDelayingGainDevice(mDocument.Get(), latency, leftGain, rightGain);
    AppendToTrackChain(engine.PlayerSong(), *engine.PlayerSong().Track(0), mDevice.Get(), mChain);
  }
  // The sample's own chain 0, which the sample is assigned to.
  void AssignSampleChain() const {
    Song().Instruments().At(0)->SampleGenerator().InsertDeviceChain(0);
    Sample().mDeviceChainIndex = 0;
  }
  // Tests that never call this put their device into the track chain, so they depend on the
  // preference choosing the track by default.
  static void UseTrackChain(bool track) { TSampleEditorPrefs::Instance()->mRenderSampleFxUseTrackDsps = track; }
  TFilterDeviceContainer& TrackDevices() const { return Song().Tracks().At(0)->FilterDevices(); }
  void Render() {
    // A renderer the test has already set is kept, which is how the FLAC test gets its own
    // subclass used. The render is then reached through the hook instance and not through mRender.
    if (!mRender) {
      mRender = std::make_unique<TSampleChainRender>();
    }
    mStatus.clear();
    TSampleChainRenderHook::Instance()->RenderDeviceChain(Song(), Sample(), 0);
  }

  TPtr<TSpyDspDocument> mDocument;
  TPtr<TDelayingGainDevice> mDevice;
  TPtr<TPlayerDspDeviceChain> mChain;
  std::unique_ptr<TSampleChainRender> mRender;
  std::vector<std::string> mStatus;
};

TEST_F(SampleChainRenderTest, TheLatencyIsFedAsSilencePastTheEndAndDroppedFromTheStartOfTheOutput) {
  MakeSample(1000, 1);
  ASSERT_NO_FATAL_FAILURE(BuildEngine(256, 0.5f, 7.0f));
  Render();

  // The 1000 frames of the sample plus 256 of latency.
  EXPECT_EQ(mDevice->mProcessed, 1256);
  ASSERT_EQ(Sample().FrameCount(), 1000);
  EXPECT_EQ(Sample().BitsPerSample(), 32);
  const TRenderChannels data = Data();
  // Aligned with the input, and the last frames (fed from past the end) not cut.
  for (int frame : {0, 1, 255, 256, 743, 999}) {
    EXPECT_EQ(data[0][frame], Input(0, frame) * 0.5f) << frame;
  }
  EXPECT_EQ((std::vector<std::string>{"Processing DSP FX on Sample...", "Done."}), mStatus);
  // The temporary file is gone.
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryDirectory().Path().ToStdString(TString::kEncodingUtf8))) {
    EXPECT_NE(entry.path().extension(), ".flac") << entry.path();
  }
}

TEST_F(SampleChainRenderTest, ASelectionInsideTheSampleIsReplacedAndTheRestKept) {
  MakeSample(1000, 1);
  ASSERT_NO_FATAL_FAILURE(BuildEngine(100, 2.0f, 2.0f));
  // The selection's end is exclusive: 800 - 300 gives 500 frames, and 100 of latency make the 600
  // processed. Frame 799 is therefore the last one changed and frame 800 keeps its input.
  Sample().mSelectionRangeStart = 300;
  Sample().mSelectionRangeEnd = 800;
  Render();

  EXPECT_EQ(mDevice->mProcessed, 600);
  const TRenderChannels data = Data();
  EXPECT_EQ(data[0][299], Input(0, 299));
  EXPECT_EQ(data[0][300], Input(0, 300) * 2.0f);
  // The frames after the selection were fed to the chain for its latency, not silence.
  EXPECT_EQ(data[0][799], Input(0, 799) * 2.0f);
  EXPECT_EQ(data[0][800], Input(0, 800));
}

// Different gains for left and right show which side of the chain a result was taken from. In
// "stereo right", for example, channel 0 keeps its input while channel 1 becomes its own input
// times 5.
TEST_F(SampleChainRenderTest, TheSelectedChannelIsFedToBothSidesAndOnlyItsSideIsWritten) {
  struct TCase {
    const char* mName;
    int mChannels;
    TAudioTypes::TChannelMixMode mSelected;
    // Per sample channel: the input channel its result comes from and the gain, or -1 kept.
    int mSource[2];
    float mGain[2];
  };
  const TCase cases[] = {
      {"mono", 1, TAudioTypes::kChannelMixLeftAndRight, {0, -1}, {3.0f, 0.0f}},
      {"stereo left", 2, TAudioTypes::kChannelMixLeft, {0, -1}, {3.0f, 0.0f}},
      {"stereo right", 2, TAudioTypes::kChannelMixRight, {-1, 1}, {0.0f, 5.0f}},
      {"stereo both", 2, TAudioTypes::kChannelMixLeftAndRight, {0, 1}, {3.0f, 5.0f}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    MakeSample(300, test.mChannels);
    Sample().mSelectedChannel.SetValue(test.mSelected);
    ASSERT_NO_FATAL_FAILURE(BuildEngine(10, 3.0f, 5.0f));
    Render();
    const TRenderChannels data = Data();
    ASSERT_EQ(int(data.size()), test.mChannels);
    for (int channel = 0; channel < test.mChannels; ++channel) {
      for (int frame : {0, 150, 299}) {
        const float expected =
            test.mSource[channel] < 0 ? Input(channel, frame) : Input(test.mSource[channel], frame) * test.mGain[channel];
        EXPECT_EQ(data[channel][frame], expected) << channel << " " << frame;
      }
    }
    // Each case builds a new engine, so the references into the old one are dropped and the old
    // one is destroyed and pumped out first.
    mDevice = nullptr;
    mChain = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

// The device has gain 1 and no latency, so the factor of 2 comes from the headroom alone: 1 / 0.5.
// Frame 100 goes in as 202 and comes out as 404.
TEST_F(SampleChainRenderTest, ANonMasterTrackChainIsRenderedWithoutTheTrackHeadroom) {
  MakeSample(200, 1);
  Song().GlobalSongData().mGlobalTrackHeadroom = 0.5f;
  ASSERT_NO_FATAL_FAILURE(BuildEngine(0, 1.0f, 1.0f));
  Render();
  EXPECT_EQ(Data()[0][100], Input(0, 100) * 2.0f);
}

TEST_F(SampleChainRenderTest, TheRenderIsOneUndoStepThatGivesTheDataBackExactly) {
  MakeSample(1000, 2);
  ASSERT_NO_FATAL_FAILURE(BuildEngine(64, 0.25f, 4.0f));
  // Created by hand because this test starts the render through TSampleProcessor, the path that
  // makes the undo step, and so bypasses Render.
  mRender = std::make_unique<TSampleChainRender>();
  const TRenderChannels before = Data();
  const TPtr<TSampleProcessor> processor(new TSampleProcessor(nullptr, &Song()));
  processor->ProcessSample(TSampleProcessor::kProcessDeviceChain);
  EXPECT_EQ(Data()[1][10], Input(1, 10) * 4.0f);
  EXPECT_EQ(Song().UndoChain().UndoName().ToStdString(TString::kEncodingUtf8), "Process DSP chain on Sample");

  Song().Undo();
  // Compares both channels in full, so one value off by rounding would fail the test.
  EXPECT_EQ(Data(), before);
}

// Looks at the model from inside the render, through the device's probe, and again after it.
// Output 1 is switched off beforehand to tell restoring the earlier states from switching every
// output on.
TEST_F(SampleChainRenderTest, LineInputsAndEnabledSendOutputsAreOffDuringTheRenderAndRestoredAfter) {
  MakeSample(300, 1);
  const TPtr<TLineInDevice> lineIn(new TLineInDevice());
  lineIn->mInputChannel = 1;
  const TPtr<TCrossoverDevice> sends(new TCrossoverDevice());
  ASSERT_EQ(sends->OutputCount(), 3);
  sends->Output(1).mEnabled = false;
  TrackDevices().InsertDevice(lineIn.Get(), TrackDevices().DeviceCount(), false);
  TrackDevices().InsertDevice(sends.Get(), TrackDevices().DeviceCount(), false);
  Song().GlobalSongData().GetEditMode() = true;
  ASSERT_NO_FATAL_FAILURE(BuildEngine(0, 1.0f, 1.0f));
  // The starting values differ from the expected ones, so the test also fails if the probe never
  // runs.
  int channelDuring = 0;
  std::vector<bool> sendsDuring;
  bool editModeDuring = true;
  mDevice->mProbe = [&] {
    channelDuring = lineIn->mInputChannel.Value();
    for (int output = 0; output < sends->OutputCount(); ++output) {
      sendsDuring.push_back(sends->Output(output).mEnabled.Value());
    }
    editModeDuring = Song().GlobalSongData().GetEditMode().Value();
  };
  Render();

  // An input channel of -1 is the off state here, and the 1 set above has to be back after the
  // render.
  EXPECT_EQ(channelDuring, -1);
  EXPECT_EQ(sendsDuring, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(editModeDuring);
  EXPECT_EQ(lineIn->mInputChannel.Value(), 1);
  // The output that was off stays off.
  EXPECT_TRUE(sends->Output(0).mEnabled.Value());
  EXPECT_FALSE(sends->Output(1).mEnabled.Value());
  EXPECT_TRUE(sends->Output(2).mEnabled.Value());
  EXPECT_TRUE(Song().GlobalSongData().GetEditMode().Value());
}

// The sample has chain 0 assigned in both passes, and the preference decides which chain is
// rendered. The device goes into that same chain, so the factor of 3 and the 216 frames (200 + 16)
// prove the right one was used.
TEST_F(SampleChainRenderTest, RenderingTheSamplesOwnChainUnassignsItAndATrackRenderLeavesIt) {
  for (const bool track : {false, true}) {
    SCOPED_TRACE(track ? "track chain" : "sample chain");
    MakeSample(200, 1);
    AssignSampleChain();
    UseTrackChain(track);
    ASSERT_NO_FATAL_FAILURE(BuildEngine(16, 3.0f, 3.0f, !track));
    Render();
    EXPECT_EQ(mDevice->mProcessed, 216);
    EXPECT_EQ(Data()[0][100], Input(0, 100) * 3.0f);
    EXPECT_EQ(Sample().mDeviceChainIndex.Value(), track ? 0 : -1);
    mDevice = nullptr;
    mChain = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

// The device throws on its first block, after the render has begun changing state. Both passes
// expect the same sample data and settings as before and differ in the driver alone.
TEST_F(SampleChainRenderTest, AFailedRenderRestoresEverythingAndRestartsOnlyADriverThatWasRunning) {
  CreateAudioDeviceManager()->OnCreated();
  TAudioIO& audio = *TAudioIO::Instance();
  // Kept so that it can be put back at the end of each pass, before the test driver's pointer goes
  // out of scope.
  TAudioIOArchitecture* previous = audio.CurrentArchitecture();
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "driver running" : "driver stopped");
    const TPtr<TChainRenderTestDriver> driver(new TChainRenderTestDriver());
    if (running) {
      driver->Open(48000);
    }
    audio.SetCurrentArchitecture(driver.Get());
    MakeSample(300, 1);
    AssignSampleChain();
    UseTrackChain(false);
    const TPtr<TLineInDevice> lineIn(new TLineInDevice());
    lineIn->mInputChannel = 2;
    Sample().GetDeviceChain()->InsertDevice(lineIn.Get(), Sample().GetDeviceChain()->DeviceCount(), false);
    ASSERT_NO_FATAL_FAILURE(BuildEngine(0, 2.0f, 2.0f, true));
    mDevice->mThrows = true;
    const TRenderChannels before = Data();
    Render();

    // "Done." is still reported after the failure, and the exception's text is part of the error
    // message.
    EXPECT_EQ((std::vector<std::string>{"Processing DSP FX on Sample...",
                                         "Sample FX processing failed: the chain broke/2", "Done."}),
              mStatus);
    EXPECT_EQ(Data(), before);
    EXPECT_EQ(Sample().BitsPerSample(), 16);
    EXPECT_EQ(Sample().mDeviceChainIndex.Value(), 0);
    EXPECT_EQ(lineIn->mInputChannel.Value(), 2);
    EXPECT_EQ(driver->IsRunning(), running);
    // A driver that was running is opened a second time at its own 48000, not at the sample's
    // 44100. One that was stopped is never opened.
    EXPECT_EQ(driver->mOpenedRates, running ? (std::vector<int>{48000, 48000}) : std::vector<int>{});
    for (const auto& entry :
         std::filesystem::directory_iterator(TemporaryDirectory().Path().ToStdString(TString::kEncodingUtf8))) {
      EXPECT_NE(entry.path().extension(), ".flac") << entry.path();
    }
    audio.SetCurrentArchitecture(previous);
    mDevice = nullptr;
    mChain = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
  // This test created the audio device manager itself, so it also destroys it; the fixture's
  // TearDown does not.
  TAudioIO::DestroyInstance();
  PumpUntilIdle();
}

TEST_F(SampleChainRenderTest, TheRenderedFlacHoldsExactlyTheRendersLength) {
  SKIP_WITHOUT_TOOL("metaflac");
  MakeSample(1000, 2);
  Sample().mSelectionRangeStart = 100;
  Sample().mSelectionRangeEnd = 877;
  ASSERT_NO_FATAL_FAILURE(BuildEngine(256, 1.0f, 1.0f));
  const std::string copy = TemporaryDirectory().Path().ToStdString(TString::kEncodingUtf8) + "/kept.flac";
  // Set before Render, which would otherwise create the plain renderer and leave no file to
  // inspect.
  mRender = std::make_unique<TKeepingChainRender>(copy);
  Render();

  std::string output;
  ASSERT_EQ(RunCommand("metaflac --show-total-samples --show-channels --show-bps '" + copy + "'", &output), 0)
      << output;
  // One line per option, in the order asked: 877 - 100 = 777 frames, two channels, 32 bits. The
  // 256 latency frames went through the device, as the count below shows, but are not in the file.
  EXPECT_EQ(output, "777\n2\n32\n");
  EXPECT_EQ(mDevice->mProcessed, 777 + 256);
}
