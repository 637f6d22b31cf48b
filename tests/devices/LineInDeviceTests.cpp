/*
 * Tests the line input first as a document, with its defaults, saved form and reaction to driver
 * changes, and then as a DSP device inside a running engine. The fixture plays the driver: a test
 * sets its state, Build puts the device into track 0's chain between optional helpers and a
 * capture, and Run feeds host blocks through the engine. Checks then read the captured samples,
 * the delays and the document's meters. The driver has to be set before a document is created,
 * because the document picks its input from it. Document changes reach the audio side through the
 * pumped queue and, for some, only with the next block.
 */
#include "model/devices/LineInDevice.h"

#include "document/UndoChain.h"
#include "dsp/audio/DelayLineGrowth.h"
#include "model/SequencerTrackTypes.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/RewireInDevice.h"
#include "model/song/KorvaneSong.h"
#include "model/song/RecordManager.h"
#include "model/tracks/SequencerTrack.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/routing/LineInDspDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// The block size of the engine, the host channels and the chain's devices alike; frame numbers in
// the tests are built from it.
constexpr int kLineInFrames = 128;

// A chain source that writes its own signal (the chain's signal ahead of the line input):
// one impulse of 1000 at a frame of the run, silence elsewhere.
class TLineInChainImpulse : public TDspDevice {
public:
  // The device never sleeps, so its frame counter keeps pace with the run through silent blocks
  // too.
  TLineInChainImpulse(TFilterDevice* document, int64_t at) : TDspDevice(document, kNeverSleep), mAt(at) {}
  void Process(float* left, float* right, int frames) override {
    for (int i = 0; i < frames; ++i) {
      // The position is counted over the whole run, not per block: an impulse at 300 falls into
      // the third block, at index 44.
      const float value = mFrame + i == mAt ? 1000.0f : 0.0f;
      left[i] = value;
      right[i] = value;
    }
    mFrame += frames;
  }

private:
  int64_t mAt;
  int64_t mFrame = 0;
};

// A pass-through with a fixed latency, ahead of the line input: the compensation in front of it.
class TLineInLatencyAhead : public TDspDevice {
public:
  TLineInLatencyAhead(TFilterDevice* document, int latency) : TDspDevice(document, kNeverSleep), mLatency(latency) {}
  // Only the reported number matters. The signal itself is not held back, so an impulse ahead of
  // this device reaches the line input at its original frame.
  int LatencyInSamples() const override { return mLatency; }

private:
  int mLatency;
};

// The host's input in a run: (pair, channel, frame of the run) -> sample.
using TLineInInput = std::function<float(int pair, int channel, int64_t frame)>;

}  // namespace

// One Build per set-up: a test that needs several engines calls TearDown and SetUp between them.
class LineInDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    InsertTrack(Song(), 0, u"Line");
  }
  void TearDown() override {
    // The capture belongs to mDevices, so the plain pointer is dropped before that list is
    // cleared. Devices and chain go before the engine is destroyed, and the document is let go
    // only after the queue has run.
    mCapture = nullptr;
    mDevices.clear();
    mChain = nullptr;
    mDsp = nullptr;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mDocument = nullptr;
    NativeDeviceKitTest::TearDown();
  }

  // The driver as the device layer reports it.
  void SetDriver(bool running, int inputPairs, float latencyMilliseconds = 0.0f) {
    Devices().mRunning = running;
    Devices().mInputPairs = inputPairs;
    Devices().mDriverLatency = latencyMilliseconds;
  }
  // A driver change as the device layer announces it.
  void ChangeDriver(bool running, int inputPairs, float latencyMilliseconds = 0.0f) {
    // Listeners get the announcement before the state changes and again after it, and the queue
    // then runs so that their reactions are finished when this returns.
    Devices().AudioDeviceChangedObservable().Notify(TObservable::kWillChange);
    SetDriver(running, inputPairs, latencyMilliseconds);
    Devices().AudioDeviceChangedObservable().Notify(TObservable::kDidChange);
    PumpUntilIdle();
  }

  // Track 0's chain: [chain impulse at `impulseAt` (none when negative), optionally a latency of
  // `latencyAhead`, the line input, a capture], in an engine of `inputPairs` host inputs.
  void Build(int rate, int inputPairs, const std::function<void(TLineInDevice&)>& configure = nullptr,
             int64_t impulseAt = -1, int latencyAhead = 0, int blocks = 16) {
    // A document created without a running driver starts with input channel -1 and would stay
    // silent, so a test calls SetDriver with inputs before this.
    mDocument = CreateAs<TLineInDevice>("LineInDevice");
    ASSERT_TRUE(mDocument);
    // The settings are in place before the DSP device is made from the document, so it starts out
    // with them.
    if (configure) {
      configure(*mDocument);
    }
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, inputPairs, 1);
    SetBlockSize(engine, kLineInFrames);
    // The rate is set before the DSP device exists, as its delays are times turned into frames: 5
    // ms are 240 frames at 48 kHz.
    engine.SetSampleRate(rate);
    mDsp = CreateDspAs<TLineInDspDevice>(*mDocument);
    ASSERT_TRUE(mDsp);
    mInputs = std::make_unique<TEngineTestChannels>(inputPairs, kLineInFrames);
    mOutputs = std::make_unique<TEngineTestChannels>(1, kLineInFrames);
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerTrack& player = *engine.PlayerSong().Track(0);
    mChain = new TPlayerDspDeviceChain(&engine.PlayerSong(), &player, nullptr, nullptr,
                                       &player.Document().FilterDevices());
    mChain->Build();
    player.SetDeviceChain(mChain.Get());
    std::vector<TDspDevice*> steps;
    // The order of the steps is the order in the chain. What stands ahead of the line input is the
    // signal it adds to, and the capture comes last to record the sum.
    if (impulseAt >= 0) {
      mDevices.emplace_back(new TLineInChainImpulse(mHelperDocument.Get(), impulseAt));
      steps.push_back(mDevices.back().Get());
    }
    if (latencyAhead > 0) {
      mDevices.emplace_back(new TLineInLatencyAhead(mHelperDocument.Get(), latencyAhead));
      steps.push_back(mDevices.back().Get());
    }
    steps.push_back(mDsp.Get());
    // The capture gets room for `blocks` blocks; a test that runs more than the default 16 passes
    // a larger number.
    mCapture = new TKitCaptureDspDevice(mHelperDocument.Get(), blocks * kLineInFrames);
    mDevices.emplace_back(mCapture);
    steps.push_back(mCapture);
    for (TDspDevice* step : steps) {
      mChain->InsertDevice(step, mChain->DeviceCount());
      step->ChangeMaxBlockSize(kLineInFrames);
      step->WakeUp();
    }
    // The chain was put together by hand, so the mixer is told to plan again and the compensation
    // is worked out here, latencies first and the delays after them.
    engine.Mixer().mNeedsReplan = true;
    engine.Pdc().UpdateLatencies();
    engine.Pdc().UpdateDelays();
  }

  // Blocks of the host's input through the engine; the captured run grows by them.
  void Run(int blocks, const TLineInInput& input) {
    TPlayerEngine& engine = *TPlayerEngine::Instance();
    for (int block = 0; block < blocks; ++block) {
      for (int pair = 0; pair < static_cast<int>(mInputs->mLeft.size()); ++pair) {
        for (int i = 0; i < kLineInFrames; ++i) {
          // The input function gets the frame of the whole run, so a signal continues without a
          // break across blocks and across several calls of Run.
          mInputs->LeftChannel(pair)[i] = input(pair, 0, mRunFrame + i);
          mInputs->RightChannel(pair)[i] = input(pair, 1, mRunFrame + i);
        }
      }
      ProcessBlock(engine, *mInputs, *mOutputs, kLineInFrames, nullptr);
      mRunFrame += kLineInFrames;
    }
  }
  // Blocks through the engine on the audio thread flagged real-time: what they allocated.
  int64_t RunAllocations(int blocks) {
    // The blocks play whatever the last Run left in the input channels, so a test calls Run first.
    // The run's frame count does not move here.
    TPlayerEngine& engine = *TPlayerEngine::Instance();
    return AudioRoleAllocations([&] {
      for (int block = 0; block < blocks; ++block) {
        engine.ProcessWithoutDenormals(mInputs->Left(), mInputs->Right(), mOutputs->Left(), mOutputs->Right(),
                                       kLineInFrames, nullptr);
      }
    });
  }
  float Captured(int channel, int64_t frame) const {
    const std::vector<float>& samples = channel == 0 ? mCapture->mLeft : mCapture->mRight;
    // A frame that has not been captured throws instead of reading past the end.
    return samples.at(static_cast<std::size_t>(frame));
  }
  // The frame of the captured run's largest left sample.
  int64_t LoudestFrame() const {
    // Stays -1 when the left channel is silent. Of several equal peaks the first one counts.
    int64_t where = -1;
    float largest = 0.0f;
    for (std::size_t i = 0; i < mCapture->mLeft.size(); ++i) {
      if (std::fabs(mCapture->mLeft[i]) > largest) {
        largest = std::fabs(mCapture->mLeft[i]);
        where = static_cast<int64_t>(i);
      }
    }
    return where;
  }
  // The gain at which the device adds the host's input to the chain, read from the song so that
  // expectations follow its setting.
  float Headroom() const { return Song().GlobalSongData().mGlobalTrackHeadroom.Value(); }

  static TLineInInput Impulse(int64_t at) {
    return [at](int, int, int64_t frame) { return frame == at ? 1000.0f : 0.0f; };
  }
  // Left 1000, right -2000 on pair 0 (and 3000 on the others).
  static float SteadyInput(int pair, int channel, int64_t) {
    if (pair > 0) {
      return 3000.0f;
    }
    return channel == 0 ? 1000.0f : -2000.0f;
  }

  TPtr<TLineInDevice> mDocument;
  TPtr<TLineInDspDevice> mDsp;
  TPtr<TPlayerDspDeviceChain> mChain;
  // Points into mDevices, which keeps the object alive.
  TKitCaptureDspDevice* mCapture = nullptr;
  std::vector<TPtr<TDspDevice>> mDevices;
  TPtr<TSpyDspDocument> mHelperDocument{new TSpyDspDocument()};
  std::unique_ptr<TEngineTestChannels> mInputs;
  std::unique_ptr<TEngineTestChannels> mOutputs;
  // Goes on counting through a TearDown and SetUp within a test. The tests that rebuild feed
  // SteadyInput, which ignores the frame.
  int64_t mRunFrame = 0;
};

// ---- the document

TEST_F(LineInDeviceTest, TheDocumentSavesItsMembersAndParametersInOrder) {
  SetDriver(true, 2);
  const TPtr<TLineInDevice> device = CreateAs<TLineInDevice>("LineInDevice");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->mInputChannel.Value(), 0) << "a running driver with inputs gives the first";
  EXPECT_EQ(Utf8(device->ShortName()), "#Line-In");
  ExpectParameterNames(*device, {"Panning", "Volume"});
  // The top of the volume range is +6 dB, a factor of about 1.995.
  EXPECT_FLOAT_EQ(device->Volume().ValueRange().Max(), std::pow(10.0f, 6.0f / 20.0f));
  // None of these values is what a new device starts with, so each has to come from the member
  // itself when it shows up in the file.
  device->mInputChannel = 1;
  device->mInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixRight);
  device->mInputLatencyMode.SetEnumValue(TLineInDevice::kMidiReturnMode);
  device->Panning().AudioValue().SetValue(0.25f);
  device->Volume().AudioValue().SetValue(1.5f);
  ExpectSavedMembers(*device, {"InputChannel", "InputChannelMode", "InputLatencyMode", "Panning", "Volume"});
  const std::string path = WrittenXml(*device, "line-in.xml");
  EXPECT_EQ(XmlValue(path, "string(/*/InputChannel)"), "1");
  EXPECT_EQ(XmlValue(path, "string(/*/InputChannelMode)"), "R");
  EXPECT_EQ(XmlValue(path, "string(/*/InputLatencyMode)"), "MIDI Return Mode");
  EXPECT_EQ(XmlValue(path, "string(/*/Panning/Value)"), "0.25");
  EXPECT_EQ(XmlValue(path, "string(/*/Volume/Value)"), "1.5");

  SetDriver(false, 0);
  const TPtr<TLineInDevice> idle = CreateAs<TLineInDevice>("LineInDevice");
  EXPECT_EQ(idle->mInputChannel.Value(), -1) << "no driver, no input";
}

TEST_F(LineInDeviceTest, ModesThatNameNoValueLoadAsTheirDefaults) {
  const TPtr<TLineInDevice> device = CreateAs<TLineInDevice>("LineInDevice");
  device->mInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixLeft);
  device->mInputLatencyMode.SetEnumValue(TLineInDevice::kMidiReturnMode);
  std::string text = SavedXml(*device);
  // The patterns include the brackets around the text, so only a whole element value is replaced
  // and not a letter inside some other word. One replacement is an unknown name, the other a
  // number where a name belongs.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{">L<", ">Sideways<"},
                                 std::pair<std::string, std::string>{">MIDI Return Mode<", ">7<"}}) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  const TPtr<TLineInDevice> loaded = CreateAs<TLineInDevice>("LineInDevice");
  EXPECT_NO_THROW(LoadText(*loaded, text));
  // An unknown mode is no loading error; the device just has the mode of a new one, both sides and
  // live recording.
  EXPECT_EQ(loaded->mInputChannelMode.Value(), TAudioTypes::kChannelMixLeftAndRight);
  EXPECT_EQ(loaded->mInputLatencyMode.Value(), TLineInDevice::kLiveRecordingMode);
}

TEST_F(LineInDeviceTest, TheInputChannelStaysWithinTheDriversInputs) {
  struct TLoadCase {
    const char* mName;
    bool mRunning;
    int mInputs;
    int mStored;
    int mLoaded;
  };
  // An index beyond the inputs becomes the last one: 7 with two inputs gives 1. With a stopped
  // driver there is nothing to compare with, so the stored index is kept for later.
  for (const TLoadCase& c : {TLoadCase{"beyond the inputs", true, 2, 7, 1}, TLoadCase{"within", true, 2, 1, 1},
                             TLoadCase{"no inputs", true, 0, 3, -1}, TLoadCase{"none chosen", true, 2, -1, -1},
                             TLoadCase{"driver stopped: kept", false, 0, 7, 7}}) {
    SCOPED_TRACE(c.mName);
    // The file is written with the driver stopped and read with the driver of the case, so the
    // limit is tested on loading alone.
    SetDriver(false, 0);
    const TPtr<TLineInDevice> saved = CreateAs<TLineInDevice>("LineInDevice");
    saved->mInputChannel = c.mStored;
    SetDriver(c.mRunning, c.mInputs);
    const TPtr<TLineInDevice> loaded = CreateAs<TLineInDevice>("LineInDevice");
    LoadText(*loaded, SavedXml(*saved));
    EXPECT_EQ(loaded->mInputChannel.Value(), c.mLoaded);
  }

  struct TChangeCase {
    const char* mName;
    int mBefore;
    bool mRunning;
    int mInputs;
    int mAfter;
  };
  // Unlike loading, a change to a stopped driver does drop the choice: the result is -1 even
  // though four inputs are still reported. A device without an input takes the first as soon as
  // there are any.
  for (const TChangeCase& c :
       {TChangeCase{"still there", 1, true, 4, 1}, TChangeCase{"removed: the last", 3, true, 2, 1},
        TChangeCase{"none left", 1, true, 0, -1}, TChangeCase{"none chosen, inputs now", -1, true, 2, 0},
        TChangeCase{"none chosen, none there", -1, true, 0, -1}, TChangeCase{"driver stopped", 1, false, 4, -1}}) {
    SCOPED_TRACE(c.mName);
    SetDriver(true, 4);
    const TPtr<TLineInDevice> device = CreateAs<TLineInDevice>("LineInDevice");
    device->mInputChannel = c.mBefore;
    ChangeDriver(c.mRunning, c.mInputs);
    EXPECT_EQ(device->mInputChannel.Value(), c.mAfter);
  }
}

TEST_F(LineInDeviceTest, DriverChangesMoveTheInputChannelOutsideTheUndoHistory) {
  SetDriver(true, 4);
  const TPtr<TLineInDevice> device = CreateAs<TLineInDevice>("LineInDevice");
  device->mInputChannel = 3;
  // The device has to be part of the song, since only then could its changes end up in the song's
  // undo history.
  TFilterDeviceContainer& chain = Song().Tracks().At(0)->FilterDevices();
  chain.InsertDevice(device.Get(), chain.DeviceCount(), false);
  // Inserting the device may have left a step of its own, so the history is emptied to let the
  // counts below start at 0.
  Song().ClearUndoHistory();
  // The hardware took inputs away and gave them back, with and without an edit of the user's
  // under way: nothing of it is the user's to undo.
  ChangeDriver(true, 2);
  EXPECT_EQ(device->mInputChannel.Value(), 1);
  // The driver stops while an edit is open, when a change of the song's data would normally be
  // collected into that edit.
  Song().BeginManeuver(&Song());
  ChangeDriver(false, 0);
  Song().EndManeuver();
  EXPECT_EQ(device->mInputChannel.Value(), -1);
  ChangeDriver(true, 4);
  EXPECT_EQ(device->mInputChannel.Value(), 0);
  EXPECT_EQ(Song().UndoChain().Count(), 0);
  // The user's own choice is one step, which undo takes back to what the driver left.
  Song().BeginManeuver(&Song());
  device->mInputChannel = 2;
  Song().EndManeuver();
  ASSERT_EQ(Song().UndoChain().Count(), 1);
  Song().Undo();
  // Undo leads back to 0, the input the driver change chose, and not to the 3 set at the start.
  EXPECT_EQ(device->mInputChannel.Value(), 0);
}

// ---- processing

TEST_F(LineInDeviceTest, ChannelModesTakeTheirSidesAtTheHeadroomGain) {
  struct TModeCase {
    TAudioTypes::TChannelMixMode mMode;
    float mLeft;
    float mRight;
  };
  for (const TModeCase& c : {TModeCase{TAudioTypes::kChannelMixLeft, 1000.0f, 1000.0f},
                             TModeCase{TAudioTypes::kChannelMixRight, -2000.0f, -2000.0f},
                             TModeCase{TAudioTypes::kChannelMixLeftAndRight, 1000.0f, -2000.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.mMode));
    SetDriver(true, 1);
    // A gain of 0.5 makes the expected samples plain halves: left 500, right -1000.
    Song().GlobalSongData().mGlobalTrackHeadroom = 0.5f;
    Build(48000, 1, [&](TLineInDevice& document) { document.mInputChannelMode.SetEnumValue(c.mMode); });
    Run(2, &SteadyInput);
    // Frame 0 shows that the gain is there from the first sample on, with no fade-in; the other
    // frame lies in the second block, at index 77.
    for (const int64_t frame : {int64_t{0}, int64_t{kLineInFrames + 77}}) {
      EXPECT_FLOAT_EQ(Captured(0, frame), c.mLeft * 0.5f) << frame;
      EXPECT_FLOAT_EQ(Captured(1, frame), c.mRight * 0.5f) << frame;
    }
    // Takes the engine and the chain apart before the next mode builds its own.
    TearDown();
    SetUp();
  }
}

TEST_F(LineInDeviceTest, VolumeAndPanningAreClampedBeforeTheyBecomeRampTargets) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct TClampCase {
    float mIn;
    float mVolume;
    float mPanning;
  };
  // A value that is not a number falls back to neutral, volume 1 and centre panning. The others
  // are limited to their range, 0 to the maximum volume and 0 to 1.
  for (const TClampCase& c : {TClampCase{nan, 1.0f, 0.5f}, TClampCase{-3.0f, 0.0f, 0.0f},
                              TClampCase{50.0f, TLineInDevice::kMaximumVolume, 1.0f},
                              TClampCase{0.75f, 0.75f, 0.75f}}) {
    SCOPED_TRACE(c.mIn);
    EXPECT_EQ(TLineInDspDevice::ClampedVolume(c.mIn), c.mVolume);
    EXPECT_EQ(TLineInDspDevice::ClampedPanning(c.mIn), c.mPanning);
  }
  SetDriver(true, 1);
  Build(44100, 1, nullptr, -1, 0, 48);
  SetAudioValue(mDocument->Volume(), nan);
  SetAudioValue(mDocument->Panning(), 7.0f);
  // The ramps must get the limited values as targets. A target that is not a number would spread
  // into each later sample of the ramp.
  EXPECT_EQ(mDsp->VolumeRamp().mTarget, 1.0f);
  EXPECT_EQ(mDsp->PanRamp().mLeftGain.mTarget, 0.0f) << "hard right";
  // Forty blocks are 5120 frames, about 116 ms at 44.1 kHz, which gives the gains time to settle
  // before the last sample is looked at.
  Run(40, &SteadyInput);
  EXPECT_TRUE(std::isfinite(Captured(1, 40 * kLineInFrames - 1)));
  // Hard right raises the right gain to the square root of 2, relative to 1 at the centre.
  EXPECT_NEAR(Captured(1, 40 * kLineInFrames - 1), -2000.0f * Headroom() * std::sqrt(2.0f), 5.0f);
}

TEST_F(LineInDeviceTest, LiveRecordingModeDelaysTheInputByTheTrackDelayWithoutLatency) {
  // The driver's 5 ms are set on purpose: live recording mode has to ignore them.
  SetDriver(true, 1, 5.0f);
  // 0.625 ms at 48 kHz: 30 frames.
  Song().Tracks().At(0)->mTrackDelay = 0.625f;
  PumpUntilIdle();
  Build(48000, 1);
  EXPECT_EQ(mDsp->TrackDelay(), 30);
  EXPECT_EQ(mDsp->InputDelay(), 30);
  // Only the input is delayed, not the chain's own signal, so there is nothing for the engine to
  // compensate.
  EXPECT_EQ(mDsp->LatencyInSamples(), 0);
  Run(4, Impulse(300));
  // The impulse goes in at 300 and comes out 30 frames later, at the headroom gain.
  EXPECT_EQ(LoudestFrame(), 330);
  EXPECT_FLOAT_EQ(Captured(0, 330), 1000.0f * Headroom());
}

TEST_F(LineInDeviceTest, MidiReturnModeHoldsTheChainBackByTheDriversRoundTrip) {
  SetDriver(true, 1, 5.0f);
  Song().Tracks().At(0)->mTrackDelay = 0.625f;
  PumpUntilIdle();
  // The chain's own impulse at 300; 100 frames of latency ahead of the device.
  Build(48000, 1, [](TLineInDevice& document) { document.mInputLatencyMode.SetEnumValue(TLineInDevice::kMidiReturnMode); },
        300, 100);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Runs the compensation once more before the device's figures are read, in the audio role as
    // Build does.
    TPlayerEngine::Instance()->Pdc().UpdateLatencies();
    TPlayerEngine::Instance()->Pdc().UpdateDelays();
  }
  // 5 ms at 48 kHz are 240 frames, and the device reports them as latency because the chain's own
  // signal really is held back by that much.
  EXPECT_EQ(mDsp->ReturnDelay(), 240);
  EXPECT_EQ(mDsp->LatencyInSamples(), 240);
  EXPECT_EQ(mDsp->ReturnDelayLine(0).Delay(), 241) << "a line of r + 1 delays by r";
  // The input waits for the track delay and for the latency ahead of the device: 30 + 100 = 130
  // frames.
  EXPECT_EQ(mDsp->InputDelay(), 30 + mDsp->ChainCompensation());
  EXPECT_EQ(mDsp->ChainCompensation(), 100);
  // The host is silent, so the loudest captured sample is the chain's own impulse. The helper only
  // reports its 100 frames, hence 540 and not 640.
  Run(6, [](int, int, int64_t) { return 0.0f; });
  EXPECT_EQ(LoudestFrame(), 300 + 240);

  // Back to live recording: no latency, announced.
  TModelBangRecorder latency(mDsp->LatencyChangedObservable());
  mDocument->mInputLatencyMode.SetEnumValue(TLineInDevice::kLiveRecordingMode);
  // The new mode takes hold with the next block, and the announcement arrives through the queue
  // after that.
  Run(1, [](int, int, int64_t) { return 0.0f; });
  PumpUntilIdle();
  EXPECT_EQ(mDsp->LatencyInSamples(), 0);
  // From 130 back to 30: in live recording mode the latency ahead of the device no longer counts.
  EXPECT_EQ(mDsp->InputDelay(), 30);
  EXPECT_EQ(latency.TakeCodes(), std::vector<int>{TObservable::kDidChange});
}

TEST_F(LineInDeviceTest, ADriverChangeMovesTheReturnDelayAndAnnouncesIt) {
  SetDriver(true, 1, 0.0f);
  Build(48000, 1, [](TLineInDevice& document) { document.mInputLatencyMode.SetEnumValue(TLineInDevice::kMidiReturnMode); });
  EXPECT_EQ(mDsp->LatencyInSamples(), 0);
  TModelBangRecorder latency(mDsp->LatencyChangedObservable());
  ChangeDriver(true, 1, 5.0f);
  // The new driver latency is taken over in a block, so one has to run before the figures can be
  // checked.
  Run(1, &SteadyInput);
  EXPECT_EQ(mDsp->DriverLatencyMilliseconds(), 5.0f);
  EXPECT_EQ(mDsp->LatencyInSamples(), 240);
  PumpUntilIdle();
  EXPECT_EQ(latency.TakeCodes(), std::vector<int>{TObservable::kDidChange});
  // The round trip is a time: at twice the rate, twice the frames.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // No block and no driver change is needed here: the change of rate alone turns the 5 ms into
    // 480 frames, in a line of 481.
    mDsp->ChangeSampleRate(96000);
  }
  EXPECT_EQ(mDsp->LatencyInSamples(), 480);
  EXPECT_EQ(mDsp->ReturnDelayLine(1).Delay(), 481);
  // A stopped driver has no round trip.
  ChangeDriver(false, 0, 5.0f);
  Run(1, &SteadyInput);
  EXPECT_EQ(mDsp->LatencyInSamples(), 0);
}

TEST_F(LineInDeviceTest, AMutedTrackMetersButAddsNothing) {
  SetDriver(true, 1);
  Song().Tracks().At(0)->SetState(TSequencerTrackTypes::kTrackStateMute);
  PumpUntilIdle();
  Build(44100, 1);
  Run(3, &SteadyInput);
  for (int64_t frame = 0; frame < 3 * kLineInFrames; ++frame) {
    ASSERT_EQ(Captured(0, frame), 0.0f) << frame;
    ASSERT_EQ(Captured(1, frame), 0.0f) << frame;
  }
  // The meters read the input ahead of the mute, so a player can see a signal on a muted track.
  EXPECT_GT(mDocument->MeterValue(TLineInDevice::kMeterRmsLeft), 100.0f);
  EXPECT_GT(mDocument->MeterValue(TLineInDevice::kMeterPeakRight), 100.0f);
}

TEST_F(LineInDeviceTest, ARecorderLinkedToTheTrackTakesTheInputAndLeavesTheMeters) {
  SetDriver(true, 1);
  Build(44100, 1);
  Run(2, &SteadyInput);
  const float rms = mDocument->MeterValue(TLineInDevice::kMeterRmsLeft);
  ASSERT_GT(rms, 0.0f);
  Song().RecordManager().SetRecorderOpen(true);
  Song().RecordManager().SetLinkedTrackIndex(0);
  PumpUntilIdle();
  // The recorder's state reaches the engine with the next block.
  Run(1, &SteadyInput);
  const float settled = mDocument->MeterValue(TLineInDevice::kMeterRmsLeft);
  ASSERT_GT(settled, 0.0f);
  // A louder input would move the meters. The recorder brings the input into its linked
  // track's chain itself, as it is: the device adds nothing to that.
  Run(2, [](int, int, int64_t) { return 3000.0f; });
  // Three blocks came before the louder input, so these two are blocks 3 and 4 of the capture.
  for (int64_t frame = 3 * kLineInFrames; frame < 5 * kLineInFrames; ++frame) {
    const float captured = Captured(0, frame);
    // The input is either missing or at its plain 3000, without the headroom gain. A share added
    // by the device would show as some other sum.
    ASSERT_TRUE(captured == 0.0f || captured == 3000.0f) << frame << ": " << captured;
  }
  // The meter is compared for equality: it neither rises with the louder input nor falls, since
  // the device leaves it alone.
  EXPECT_EQ(mDocument->MeterValue(TLineInDevice::kMeterRmsLeft), settled);
  // Linked elsewhere: the input is this track's again.
  Song().RecordManager().SetLinkedTrackIndex(1);
  PumpUntilIdle();
  Run(2, &SteadyInput);
  // Seven blocks have run by now; the last frame is far enough behind the change of link to show
  // the settled state.
  EXPECT_FLOAT_EQ(Captured(0, 7 * kLineInFrames - 1), 1000.0f * Headroom());
}

TEST_F(LineInDeviceTest, OfflineRenderingAndTheSampleEditorsRenderingAddNothing) {
  for (const bool sampleEditor : {false, true}) {
    SCOPED_TRACE(sampleEditor ? "the sample editor" : "a render to disk");
    SetDriver(true, 1);
    Build(44100, 1);
    Run(1, &SteadyInput);
    // The input has to be audible before the flag is set, otherwise the silence below would prove
    // nothing.
    ASSERT_NE(Captured(0, 10), 0.0f);
    TPlayerEngine& engine = *TPlayerEngine::Instance();
    (sampleEditor ? engine.mOfflineProcessing : engine.mRendering) = true;
    Run(1, &SteadyInput);
    (sampleEditor ? engine.mOfflineProcessing : engine.mRendering) = false;
    for (int64_t frame = kLineInFrames; frame < 2 * kLineInFrames; ++frame) {
      ASSERT_EQ(Captured(0, frame), 0.0f) << frame;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(LineInDeviceTest, AnInputOutsideTheHostsInputsGivesSilenceAndZeroMeters) {
  // With two host pairs the valid indices are 0 and 1, so 2 is the first one beyond them and -1
  // means no input.
  for (const int channel : {-1, 2, 5}) {
    SCOPED_TRACE(channel);
    SetDriver(true, 2);
    Build(44100, 2);
    Run(2, &SteadyInput);
    // The meters have to stand above 0 first, so that the zeros below show them being cleared and
    // not merely never moved.
    ASSERT_GT(mDocument->MeterValue(TLineInDevice::kMeterRmsLeft), 0.0f);
    mDocument->mInputChannel = channel;
    PumpUntilIdle();
    Run(2, &SteadyInput);
    for (int64_t frame = 2 * kLineInFrames; frame < 4 * kLineInFrames; ++frame) {
      ASSERT_EQ(Captured(0, frame), 0.0f) << frame;
      ASSERT_EQ(Captured(1, frame), 0.0f) << frame;
    }
    // Goes through each kind of meter value, peaks and second peaks and RMS of both sides, as none
    // may keep an old reading.
    for (int value = 0; value < TLineInDevice::kMeterValueCount; ++value) {
      EXPECT_EQ(mDocument->MeterValue(static_cast<TLineInDevice::TMeterValue>(value)), 0.0f) << value;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(LineInDeviceTest, OneSidedMetersFollowTheSourceAtTheVolumesTarget) {
  SetDriver(true, 1);
  Song().GlobalSongData().mGlobalTrackHeadroom = 0.5f;
  Build(44100, 1, [](TLineInDevice& document) {
    document.mInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixLeft);
    // Panning leaves the meters alone.
    document.Panning().AudioValue().SetValue(1.0f);
    document.Volume().AudioValue().SetValue(1.5f);
  }, -1, 0, 24);
  Run(20, &SteadyInput);
  // A steady 1000 x 0.5 x 1.5; the right side is left as it was.
  EXPECT_NEAR(mDocument->MeterValue(TLineInDevice::kMeterPeakLeft), 750.0f, 1.0f);
  EXPECT_NEAR(mDocument->MeterValue(TLineInDevice::kMeterSecondPeakLeft), 750.0f, 1.0f);
  EXPECT_NEAR(mDocument->MeterValue(TLineInDevice::kMeterRmsLeft), 750.0f, 10.0f);
  EXPECT_EQ(mDocument->MeterValue(TLineInDevice::kMeterPeakRight), 0.0f);
  // Volume 0: the followed side reads 0.
  SetAudioValue(mDocument->Volume(), 0.0f);
  // One block is enough for the peak to read 0. The meter works with the volume's target and does
  // not follow the ramp towards it.
  Run(1, &SteadyInput);
  EXPECT_EQ(mDocument->MeterValue(TLineInDevice::kMeterPeakLeft), 0.0f);
}

TEST_F(LineInDeviceTest, ClipStaysSetUntilTheViewResetsTheMeter) {
  SetDriver(true, 1);
  Build(44100, 1, nullptr, -1, 0, 48);
  // A single loud sample on the left at frame 10 sets the flag; the rest of the input stays far
  // below the limit.
  Run(2, [](int, int channel, int64_t frame) { return channel == 0 && frame == 10 ? 80000.0f : 100.0f; });
  EXPECT_TRUE(mDocument->IsClipped());
  Run(40, [](int, int, int64_t) { return 100.0f; });
  EXPECT_TRUE(mDocument->IsClipped()) << "quiet input leaves the flag";
  // The reset clears the flag and the second peaks. The RMS goes on, and with quiet input the flag
  // does not come back.
  mDocument->ResetMeterPeaks();
  EXPECT_FALSE(mDocument->IsClipped());
  EXPECT_EQ(mDocument->MeterValue(TLineInDevice::kMeterSecondPeakLeft), 0.0f);
  EXPECT_EQ(mDocument->MeterValue(TLineInDevice::kMeterSecondPeakRight), 0.0f);
  EXPECT_GT(mDocument->MeterValue(TLineInDevice::kMeterRmsLeft), 0.0f) << "the rest stays";
  Run(1, [](int, int, int64_t) { return 100.0f; });
  EXPECT_FALSE(mDocument->IsClipped());
}

TEST_F(LineInDeviceTest, BypassKeepsTheReportedLatencyAndTheInputRingsMoving) {
  SetDriver(true, 1, 5.0f);
  Song().Tracks().At(0)->mTrackDelay = 0.625f;
  PumpUntilIdle();
  Build(48000, 1, [](TLineInDevice& document) { document.mInputLatencyMode.SetEnumValue(TLineInDevice::kMidiReturnMode); });
  ASSERT_EQ(mDsp->LatencyInSamples(), 240);
  ASSERT_GT(mDsp->InputDelay(), 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Empties the device of what the build left behind before its delay is measured outside the
    // engine.
    mDsp->Reset();
  }
  // Bypassed, the device still holds the chain back by its 240 frames. If it did not, the
  // compensation the engine worked out for that latency would be wrong as soon as someone bypassed
  // it.
  EXPECT_EQ(ImpulseDelay(*mDsp, true, 1024), 240);
  // A new track delay fades the input rings over to it; bypassed blocks carry the fade through.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mDsp->SetTrackDelay(40);
    mDsp->OnTrackDelayChanged();
  }
  // Nothing ahead of the device has latency here, so the input delay is the track delay alone.
  EXPECT_EQ(mDsp->InputDelay(), 40);
  ASSERT_GT(mDsp->InputDelayLine(0).FadeRemaining(), 0);
  // Called for its blocks and not for its result: they have to finish the fade although the device
  // is bypassed.
  ImpulseDelay(*mDsp, true, 64);
  EXPECT_EQ(mDsp->InputDelayLine(0).FadeRemaining(), 0);
  EXPECT_EQ(mDsp->InputDelayLine(1).FadeRemaining(), 0);
  EXPECT_EQ(ProcessingAllocations(*mDsp, kLineInFrames), 0);
}

TEST_F(LineInDeviceTest, ThroughTheEngineProcessingAllocatesNothing) {
  // Counted for the whole process.
  const int64_t growths = TDelayLineGrowth::LastResortGrowths();
  SetDriver(true, 1, 5.0f);
  Song().Tracks().At(0)->mTrackDelay = 0.625f;
  PumpUntilIdle();
  Build(48000, 1, [](TLineInDevice& document) { document.mInputLatencyMode.SetEnumValue(TLineInDevice::kMidiReturnMode); });
  // Two ordinary blocks run before counting starts, so the counted ones are those of a device
  // already at work.
  Run(2, &SteadyInput);
  // New targets are set right before the count, so the blocks include the moving gains.
  SetAudioValue(mDocument->Volume(), 0.3f);
  SetAudioValue(mDocument->Panning(), 0.9f);
  EXPECT_EQ(RunAllocations(4), 0);
  // Bypassed, the same.
  SetAudioValue(*mDocument->IsActiveParameter(), 0.0f);
  Run(1, &SteadyInput);
  EXPECT_EQ(RunAllocations(4), 0);
  // The count of growths covers the whole process, so only its difference from the start of the
  // test says something about this device.
  EXPECT_EQ(TDelayLineGrowth::LastResortGrowths(), growths);
}

// The kit's chain run: the line input of each track adds the host's input to the track's
// tones at the headroom gain, the left side on both channels; then softer, then bypassed.
TEST_F(LineInDeviceTest, ChainRunsAgreeAcrossSlaveCountsAndWithTheGoldenFile) {
  SetDriver(true, 1);
  TKitChainSetup setup;
  setup.mTypeName = "LineInDevice";
  // The noise depends on channel and frame alone, so the expected sample can be worked out again
  // below by calling the same function.
  setup.mHostInput = [](int channel, int64_t frame) { return KitNoiseSample(4, channel, frame) * 0.5f; };
  setup.mConfigure = [](TFilterDevice& document) {
    auto& lineIn = static_cast<TLineInDevice&>(document);
    lineIn.mInputChannel = 0;
    lineIn.mInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixLeft);
  };
  // The first number says when an edit is made. The checks keep clear of both: frame 100 comes
  // before the volume changes, frame 9 x 128 + 5 after the bypass.
  setup.mEdits = {{3, [](TFilterDevice& document) { SetAudioValue(static_cast<TLineInDevice&>(document).Volume(), 0.2f); }},
                  {8, [](TFilterDevice& document) { SetAudioValue(*document.IsActiveParameter(), 0.0f); }}};
  const float headroom = Headroom();
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "line_in");
  ASSERT_FALSE(rendered.empty());
  for (const int channel : {0, 1}) {
    // The host's left channel is expected on both sides, as the mode asks. The samples have to
    // match exactly, which fixes the calculation: tone plus headroom times input.
    EXPECT_EQ(RenderedSample(rendered, setup, 1, channel, 100),
              KitFixtureSample(1, channel, 100) + headroom * setup.mHostInput(0, 100))
        << channel;
    // Bypassed: the tones alone.
    EXPECT_EQ(RenderedSample(rendered, setup, 2, channel, 9 * 128 + 5), KitFixtureSample(2, channel, 9 * 128 + 5))
        << channel;
  }
}

// Songs hold both inputs in their track chains; a song's text reads back into one that writes
// the same text, with every setting in place.
TEST_F(LineInDeviceTest, ASongHoldingBothInputsLoadsAndSavesThem) {
  // Two inputs must be there while loading, otherwise the saved channel 1 would be limited to what
  // the driver offers.
  SetDriver(true, 2);
  const TPtr<TLineInDevice> lineIn = CreateAs<TLineInDevice>("LineInDevice");
  lineIn->mInputChannel = 1;
  lineIn->mInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixRight);
  lineIn->mInputLatencyMode.SetEnumValue(TLineInDevice::kMidiReturnMode);
  lineIn->Volume().AudioValue().SetValue(0.5f);
  const TPtr<TRewireInDevice> rewire = CreateAs<TRewireInDevice>("RewireInDevice");
  rewire->mDeviceName = TString(u"Synth");
  rewire->mChannelIndex = 2;
  TFilterDeviceContainer& chain = Song().Tracks().At(0)->FilterDevices();
  // The track's chain already holds devices of its own, so positions are counted from its length
  // before the two inputs go in.
  const int first = chain.DeviceCount();
  chain.InsertDevice(lineIn.Get(), first, false);
  chain.InsertDevice(rewire.Get(), first + 1, false);
  const std::string text = SavedText(Song(), 0);

  const TPtr<TKorvaneSong> copy = NewSong();
  LoadText(*copy, text);
  TFilterDeviceContainer& loadedChain = copy->Tracks().At(0)->FilterDevices();
  ASSERT_EQ(loadedChain.DeviceCount(), first + 2);
  // The cast also checks the type: a device that was loaded as something else gives null and stops
  // the test at the assertions below.
  auto* loadedLineIn = dynamic_cast<TLineInDevice*>(loadedChain.GetDevice(first));
  auto* loadedRewire = dynamic_cast<TRewireInDevice*>(loadedChain.GetDevice(first + 1));
  ASSERT_NE(loadedLineIn, nullptr);
  ASSERT_NE(loadedRewire, nullptr);
  EXPECT_EQ(loadedLineIn->mInputChannel.Value(), 1);
  EXPECT_EQ(loadedLineIn->mInputChannelMode.Value(), TAudioTypes::kChannelMixRight);
  EXPECT_EQ(loadedLineIn->mInputLatencyMode.Value(), TLineInDevice::kMidiReturnMode);
  EXPECT_FLOAT_EQ(loadedLineIn->Volume().AudioValue().Value(), 0.5f);
  EXPECT_EQ(loadedRewire->mDeviceName.Value(), TString(u"Synth"));
  EXPECT_EQ(loadedRewire->mChannelIndex.Value(), 2);
  // Equal texts cover the settings that have no check of their own above.
  EXPECT_EQ(SavedText(*copy, 0), text);
}
