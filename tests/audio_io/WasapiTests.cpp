/*
 * Exercises the TWasapi driver above the device layer: listing endpoints, choosing period and
 * rate, passing blocks to a player, hot-plug rescans and the reconnect question. WasapiTest builds
 * a driver by hand and makes it the current architecture; WasapiInTheManagerTest lets the audio
 * manager create it, since reconnecting goes through the manager. Both run on a fake world whose
 * endpoints must be in place before the driver enumerates them. Samples arrive at a recording
 * player from the device's thread, so tests wait for blocks, while the hot-plug clock and the
 * message loop move just when a test moves them.
 */
#include "audio_io/audio/Wasapi.h"

#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioRunMode.h"
#include "base/desktop/MessageBoxes.h"
#include "tests/audio_io/AudioIOTestSupport.h"
#include "tests/audio_io/FakeWasapiPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char16_t kWasapiSpeakers[] = u"{speakers}";
const char16_t kWasapiHeadphones[] = u"{headphones}";
const char16_t kWasapiMicrophone[] = u"{microphone}";

// Makes an endpoint that opens at 44100 Hz in either share mode, as the mix, the device format and
// the one exclusive format agree. Without an engine period the normal shared path is used.
TFakeWasapiEndpoint FakeWasapiEndpoint(const char16_t* id, const char16_t* name, EWasapiDirection direction) {
  TFakeWasapiEndpoint endpoint;
  endpoint.mId = TString(id);
  endpoint.mName = TString(name);
  endpoint.mDirection = direction;
  endpoint.mMix = FakeWasapiWave(kWasapiFormatInt16, 2, 44100);
  endpoint.mDeviceFormat = FakeWasapiWave(kWasapiFormatInt16, 2, 44100);
  endpoint.mExclusive = {{kWasapiFormatInt16, 44100}};
  endpoint.mHasEnginePeriod = false;
  return endpoint;
}

// Owns a driver over three fake endpoints and a player that records what it is given. Tests that
// change formats call MakeDriver again, because the driver learns them while enumerating.
class WasapiTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    TManualAudioClock::Reset();
    mWorld.mEndpoints = {FakeWasapiEndpoint(kWasapiSpeakers, u"Speakers", kWasapiRender),
                         FakeWasapiEndpoint(kWasapiHeadphones, u"Headphones", kWasapiRender),
                         FakeWasapiEndpoint(kWasapiMicrophone, u"Microphone", kWasapiCapture)};
    mWorld.mDefaultRender = TString(kWasapiSpeakers);
    mWorld.mDefaultCapture = TString(kWasapiMicrophone);
    // Dithering would alter the samples, and a later test compares them exactly.
    AudioIO().mMasterSignalDithering = false;
    // Stands in for the user: it notes the question and picks the first button for Ok or the last
    // for Cancel. With no buttons the result is left as it was. The handler captures this, so
    // TearDown has to remove it.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      mQuestions.push_back(Utf8(caption) + ": " + Utf8(text));
      if (!buttons.empty()) {
        result = mAnswerOk ? buttons.front() : buttons.back();
      }
    });
    MakeDriver();
  }
  void TearDown() override {
    // Devices close first, while the driver and the player still exist; then the driver is
    // detached and finally released.
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    SetMessageBoxHandler(nullptr);
    AudioIOTest::TearDown();
  }

  void MakeDriver() {
    mDriver = new TWasapi(std::make_unique<TFakeWasapiPlatform>(mWorld));
    mDriver->EnumerateDevices();
    // The rescan delay is measured on the manual clock, so tests can pass seconds without waiting.
    mDriver->SetHotPlugClock(&TManualAudioClock::Now);
    AudioIO().SetCurrentArchitecture(mDriver.Get());
    mPlayer = new TRecordingAudioPlayer();
    // The level the player puts out; the 24-in-32 test finds it again in the rendered bytes.
    mPlayer->mOutputValue = 1000.0f;
    AudioIO().InstallPlayer(mPlayer.Get());
  }
  TFakeWasapiEndpoint& Speakers() { return mWorld.mEndpoints[0]; }
  std::shared_ptr<TFakeWasapiStream> SpeakerStream() { return mWorld.Stream(TString(kWasapiSpeakers)); }
  void WaitForBlocks(int count) {
    // The count is taken from the player while the device's thread may be adding to it, hence the
    // wait instead of a single check.
    ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->BlockCount() >= count; })) << count << " blocks";
  }

  TFakeWasapiWorld mWorld;
  TPtr<TWasapi> mDriver;
  TPtr<TRecordingAudioPlayer> mPlayer;
  std::vector<std::string> mQuestions;
  // Cancel is the answer unless a test says otherwise.
  bool mAnswerOk = false;
};

TEST_F(WasapiTest, ListsTheEndpointsWithTheDefaultOnesTwice) {
  EXPECT_EQ(mDriver->mOutputDeviceNames, AudioIONames({u"Default Playback Device", u"Speakers", u"Headphones"}));
  EXPECT_EQ(mDriver->mInputDeviceNames, AudioIONames({u"Default Capture Device", u"Microphone"}));
  // Entry 0 is the default device and entry 1 the endpoint behind it, and both give the same
  // information. Real endpoints therefore start at index 1, the index the tests below select.
  EXPECT_EQ(mDriver->OutputDeviceInfo(0), mDriver->OutputDeviceInfo(1));
  EXPECT_EQ(Utf8(mDriver->Name()), "WASAPI");
  EXPECT_EQ(mDriver->DriverType(), kAudioDriverWasapi);
  EXPECT_EQ(TWasapi::Instance(), mDriver.Get());
  const std::vector<bool> capabilities{mDriver->CapabilityA(), mDriver->CapabilityB(), mDriver->CapabilityC(),
                                       mDriver->CapabilityD(), mDriver->CapabilityE(), mDriver->CapabilityF()};
  EXPECT_EQ(capabilities, (std::vector<bool>{true, true, true, false, false, false}));

  // An endpoint whose formats cannot be read is left out.
  mWorld.mEndpoints[1].mMixFails = true;
  const TLogRecorder log;
  mDriver->EnumerateDevices();
  EXPECT_EQ(mDriver->mOutputDeviceNames, AudioIONames({u"Default Playback Device", u"Speakers"}));
  const std::vector<std::string> logged = LoggedTexts(log, u"WASAPI");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Failed to query device info for output device: Headphones (Unknown error)"),
            logged.end());
}

TEST_F(WasapiTest, ThirtyFiveMillisecondsAt44100AskForPeriodsOf1552Frames) {
  // 44.1 x 35 = 1543.5 becomes 1544 frames, and the period is then brought to a multiple of 16: 97
  // x 16 = 1552. The 480 frames of the next line are already 30 x 16 and stay.
  EXPECT_EQ(TWasapi::PeriodSizeFor(44100, 35.0f), 1552);
  EXPECT_EQ(TWasapi::PeriodSizeFor(48000, 10.0f), 480);
  // 44.1 x 5 = 220.5 -> 221 frames -> 224.
  EXPECT_EQ(TWasapi::PeriodSizeFor(44100, 5.0f), 224);
  mDriver->mOutputDeviceIndex = 1;
  const TLogRecorder log;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  const std::vector<std::string> logged = LoggedTexts(log, u"WASAPI");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Trying to open playback device: 'Speakers'..."), logged.end());
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Requested device config: Sample Rate: 44100, Buffer Size: 1552'"),
            logged.end());
  ASSERT_NE(mDriver->Config(), nullptr);
  EXPECT_EQ(mDriver->Config()->mPeriodSize, 1552);
  EXPECT_EQ(mDriver->Config()->mPeriods, 2);
  EXPECT_EQ(mDriver->Config()->mDeviceType, TWasapiDevice::kPlayback);
  // OpenDevices also starts the device; there is no separate call for it.
  EXPECT_TRUE(mDriver->IsRunning());
  // The block is the device's whole buffer; the length its period.
  EXPECT_EQ(mDriver->mBlockSize, mDriver->Device()->Playback().mBufferFrames);
  EXPECT_FLOAT_EQ(mDriver->mBufferLength, mDriver->Device()->Playback().mPeriodFrames * 1000.0f / 44100.0f);
  // Two output channels make one pair, and with no input selected there are none to capture.
  EXPECT_EQ(mDriver->NumOutputChannelPairs(), 1);
  EXPECT_EQ(mDriver->NumInputChannelPairs(), 0);
}

TEST_F(WasapiTest, ARateTheDeviceLacksOpensAtTheNearestOneOfTheShareMode) {
  Speakers().mDeviceFormat = FakeWasapiWave(kWasapiFormatInt16, 2, 48000);
  Speakers().mExclusive = {{kWasapiFormatInt16, 44100}, {kWasapiFormatInt16, 48000}, {kWasapiFormatInt16, 96000}};
  // The formats were changed after SetUp had enumerated, so a new driver is made to read them.
  MakeDriver();
  mDriver->mOutputDeviceIndex = 1;
  AudioIO().mOpenInExclusiveMode = true;
  EXPECT_FALSE(mDriver->IsSampleRateSupported(50000));
  EXPECT_TRUE(mDriver->IsSampleRateSupported(96000));
  // 48000 is 2000 Hz away from the request, 44100 is 5900 Hz away. The open succeeds, and the rate
  // in use is found in mSampleRate.
  ASSERT_EQ(mDriver->OpenDevices(50000), 0);
  EXPECT_EQ(mDriver->mSampleRate, 48000);
  EXPECT_EQ(mDriver->Device()->Playback().mShareMode, TWasapiDevice::kExclusive);
  // The share mode is applied when a device opens, so the exclusive one is closed before the
  // option changes.
  mDriver->CloseDevices();
  // In shared mode only the mix format's rate is native.
  AudioIO().mOpenInExclusiveMode = false;
  EXPECT_FALSE(mDriver->IsSampleRateSupported(96000));
  // The same 96000 that exclusive mode accepted now ends at 44100, the rate of the mix.
  ASSERT_EQ(mDriver->OpenDevices(96000), 0);
  EXPECT_EQ(mDriver->mSampleRate, 44100);
}

TEST_F(WasapiTest, TwentyFourBitsInThirtyTwoReportThirtyTwoBitOutputAndGetTheConvertedSamples) {
  Speakers().mDeviceFormat = FakeWasapiWave(kWasapiFormatInt24In32, 2, 44100);
  Speakers().mExclusive = {{kWasapiFormatInt24In32, 44100}};
  MakeDriver();
  mDriver->mOutputDeviceIndex = 1;
  // Before a device is open the driver reports 16 bit; the real format is known after OpenDevices.
  EXPECT_EQ(mDriver->OutputSampleFormat(), kAudioResolution16Bit);
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  EXPECT_EQ(mDriver->Config()->mPlayback.mFormat, kWasapiFormatInt24In32);
  EXPECT_EQ(mDriver->OutputSampleFormat(), kAudioResolution32Bit);
  EXPECT_EQ(mDriver->InputSampleFormat(), kAudioResolution16Bit);
  WaitForBlocks(1);
  EXPECT_EQ(mPlayer->Block(0).mRole, kThreadRoleAudio);
  // Closing ends the device's thread, so the rendered bytes no longer grow while they are
  // examined.
  mDriver->CloseDevices();
  const std::shared_ptr<TFakeWasapiStream> stream = SpeakerStream();
  const std::vector<uint8_t> rendered = mWorld.Read([&](TFakeWasapiWorld&) { return stream->mRendered; });
  // One stereo frame in 32-bit containers takes eight bytes.
  ASSERT_GE(rendered.size(), 8u);
  int32_t samples[2];
  std::memcpy(samples, rendered.data(), sizeof(samples));
  // The 16-bit level moves to the top of the 32-bit container: 1000 x 65536 = 65536000. The
  // player's right channel is the negated left.
  EXPECT_EQ(samples[0], 1000 * 65536);
  EXPECT_EQ(samples[1], -1000 * 65536);
}

TEST_F(WasapiTest, ADuplexDeviceHandsTheCapturedFramesToThePlayer) {
  mDriver->mOutputDeviceIndex = 1;
  mDriver->mInputDeviceIndex = 1;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  EXPECT_EQ(mDriver->Config()->mDeviceType, TWasapiDevice::kDuplex);
  EXPECT_EQ(mDriver->NumInputChannelPairs(), 1);
  EXPECT_EQ(mDriver->InputSampleFormat(), kAudioResolution16Bit);
  // With an input open, the block size follows the capture buffer and not the playback one.
  EXPECT_EQ(mDriver->mBlockSize, mDriver->Device()->Capture().mBufferFrames);
  // At least a capture period (half the buffer) comes in one packet.
  mWorld.Deliver(TString(kWasapiMicrophone), 2000, 700);
  WaitForBlocks(1);
  // The packet reaches the player as one block of 2000 frames, and its first frame carries the
  // value given to Deliver on both channels.
  EXPECT_EQ(mPlayer->Block(0).mFrames, 2000);
  EXPECT_EQ(mPlayer->Block(0).mFirstInputLeft, 700.0f);
  EXPECT_EQ(mPlayer->Block(0).mFirstInputRight, 700.0f);
}

TEST_F(WasapiTest, DeviceEventsBecomeOneRescanASecondAfterTheLastOnlyWithTheOption) {
  struct THotPlugCase {
    bool mOption;
    int mRescans;
  };
  // With the option off the same events and the same passing of time must lead to no rescan.
  for (const THotPlugCase& c : {THotPlugCase{true, 1}, THotPlugCase{false, 0}}) {
    SCOPED_TRACE(c.mOption);
    AudioIO().mAutoRescanHotPluggedDevices = c.mOption;
    mDriver->OnAudioIOStarted();
    const TLogRecorder log;
    mWorld.NotifyChange();
    TManualAudioClock::Advance(300.0);
    mDriver->OnIdle();
    // The second event restarts the wait. At 300 + 999 = 1299 ms the first event is more than a
    // second old but the second is not, so nothing happens yet. Two milliseconds later 1001 ms
    // have passed and the rescan runs.
    mWorld.NotifyChange();
    TManualAudioClock::Advance(999.0);
    mDriver->OnIdle();
    EXPECT_TRUE(LoggedTexts(log, u"Audio").empty());
    TManualAudioClock::Advance(2.0);
    mDriver->OnIdle();
    // Further idle calls, at once and five seconds later, must not repeat the rescan: it used up
    // the pending events.
    mDriver->OnIdle();
    TManualAudioClock::Advance(5000.0);
    mDriver->OnIdle();
    const std::vector<std::string> logged = LoggedTexts(log, u"Audio");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Rescanning Audio devices..."), c.mRescans);
    mDriver->OnAudioIOStopped();
    // Without the listener events are not heard.
    mWorld.NotifyChange();
    TManualAudioClock::Advance(2000.0);
    mDriver->OnIdle();
    EXPECT_EQ(LoggedTexts(log, u"Audio").size(), logged.size());
  }
}

// The driver as the manager's own, so that a reconnection switches to it.
TFakeWasapiWorld* gWasapiManagerWorld = nullptr;

// The manager takes a creator without arguments, so the world reaches it through the global. That
// pointer has to be set before the manager makes its drivers.
TAudioIOArchitecture* MakeWasapiOverTheTestWorld() { return new TWasapi(std::make_unique<TFakeWasapiPlatform>(*gWasapiManagerWorld)); }

// Runs the driver as the manager's registered architecture. The world, the run mode and the
// creator are prepared in BeforeTheManagerIsMade and undone after the base class is torn down.
class WasapiInTheManagerTest : public AudioIOTest {
protected:
  void BeforeTheManagerIsMade() override {
    mWorld.mEndpoints = {FakeWasapiEndpoint(kWasapiSpeakers, u"Speakers", kWasapiRender)};
    mWorld.mDefaultRender = TString(kWasapiSpeakers);
    gWasapiManagerWorld = &mWorld;
    SetAudioRunMode(kAudioRunModeHardwareDrivers);
    TAudioIO::AddHardwareArchitectureCreator(&MakeWasapiOverTheTestWorld);
  }
  void SetUp() override {
    AudioIOTest::SetUp();
    AudioIO().mMasterSignalDithering = false;
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      mQuestions.push_back(Utf8(caption) + ": " + Utf8(text));
      if (!buttons.empty()) {
        result = mAnswerOk ? buttons.front() : buttons.back();
      }
    });
    AudioIO().InstallPlayer(mPlayer.Get());
  }
  void TearDown() override {
    // The device closes while the manager and mWorld are still there; the global pointer to the
    // world is cleared last, once the creator is gone.
    Driver().CloseDevices();
    SetMessageBoxHandler(nullptr);
    AudioIOTest::TearDown();
    SetAudioRunMode(0);
    TAudioIO::RemoveHardwareArchitectureCreators();
    gWasapiManagerWorld = nullptr;
  }
  // The cast is unchecked. It holds because the creator registered by this fixture makes a TWasapi
  // and index 0 is where the tests find it.
  static TWasapi& Driver() { return static_cast<TWasapi&>(*AudioIO().Architecture(0)); }
  // Opens the driver and waits for its first block.
  void OpenAndPlay() {
    // The player counts across openings, so a new block is recognised by a count above the one
    // noted here.
    const int blocks = mPlayer->BlockCount();
    ASSERT_TRUE(AudioIO().SwitchDeviceType(kAudioDriverWasapi));
    ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->BlockCount() > blocks; }));
  }

  TFakeWasapiWorld mWorld;
  TPtr<TRecordingAudioPlayer> mPlayer{new TRecordingAudioPlayer()};
  std::vector<std::string> mQuestions;
  bool mAnswerOk = false;
};

TEST_F(WasapiInTheManagerTest, AnUnpluggedDeviceAsksOnceWhetherToReconnectAndAClosedOneNever) {
  const std::string question =
      "Audio device stopped. Reconnect?: The WASAPI audio device unexpectedly stopped. Would you like to try to "
      "reconnect?\n\n'Okay' will try to reinitialize the device, 'Cancel' will leave audio offline.";
  OpenAndPlay();
  // A close that was asked for also stops the device, but even after the message loop has run it
  // raises no question.
  Driver().CloseDevices();
  PumpUntilIdle();
  EXPECT_TRUE(mQuestions.empty());

  for (const bool answerOk : {false, true}) {
    SCOPED_TRACE(answerOk);
    mAnswerOk = answerOk;
    mQuestions.clear();
    // The Cancel round leaves a stopped device in the driver, so each round starts by closing what
    // is there.
    Driver().CloseDevices();
    OpenAndPlay();
    TWasapiDevice::TDevice* device = Driver().Device();
    // Holding the old stream keeps it alive, so a new stream cannot have the same address and the
    // comparison below is reliable.
    const std::shared_ptr<TFakeWasapiStream> unplugged = mWorld.Stream(TString(kWasapiSpeakers));
    mWorld.Unplug(TString(kWasapiSpeakers));
    ASSERT_TRUE(AudioIOWaitUntil([&] { return device->State() == TWasapiDevice::kStopped; }));
    // The flags stay until the user answered.
    EXPECT_TRUE(Driver().IsRunning());
    // The question is put from the message loop, not from the device's thread, so it appears once
    // the loop is pumped.
    PumpUntilIdle();
    EXPECT_EQ(mQuestions, std::vector<std::string>{question});
    // Ok switches to the driver again, which opens a new stream; Cancel leaves the stopped one.
    ASSERT_NE(Driver().Device(), nullptr);
    // Both answers are checked by one comparison: with Ok the stream must differ and the device
    // run, with Cancel neither may be true.
    EXPECT_EQ(mWorld.Stream(TString(kWasapiSpeakers)) != unplugged, answerOk);
    EXPECT_EQ(Driver().Device()->State() == TWasapiDevice::kStarted, answerOk);
  }
}

TEST_F(WasapiTest, AFailedOpenLeavesTheDriverClosedWithItsMessage) {
  struct TOpenCase {
    bool mExclusive;
    int mAnswer;
    const char* mMessage;
  };
  // The hint about exclusive mode is added when that option is on, and also when the format is
  // reported as unsupported with the option off.
  const TOpenCase cases[] = {
      {false, kWasapiPlatformFailed, "Failed to initialize WASAPI device: Unknown error"},
      {true, kWasapiPlatformFailed,
       "Failed to initialize WASAPI device: Unknown error\n\nIt may work when disabling 'Open in exclusive mode' "
       "option..."},
      {false, kWasapiPlatformExclusiveModeOnly,
       "Failed to initialize WASAPI device: Device's native sample rate or format is not supported\n\nIt may work "
       "when disabling 'Open in exclusive mode' option..."},
  };
  for (const TOpenCase& c : cases) {
    SCOPED_TRACE(c.mMessage);
    AudioIO().mOpenInExclusiveMode = c.mExclusive;
    Speakers().mAnswer = [answer = c.mAnswer](const TFakeWasapiInitialize&) { return answer; };
    mDriver->mOutputDeviceIndex = 1;
    // Empties the list of status messages, so the comparison below sees those of this open alone.
    TakeStatusMessages();
    EXPECT_EQ(mDriver->OpenDevices(44100), 1);
    // A failed open leaves no half-open device behind, which lets the next case open again without
    // closing first.
    EXPECT_FALSE(mDriver->IsInitialised());
    EXPECT_EQ(mDriver->Device(), nullptr);
    EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{c.mMessage, 2}}));
  }
  // With no output selected the open fails with its own message and without the prefix of a device
  // error.
  mDriver->mOutputDeviceIndex = -1;
  EXPECT_EQ(mDriver->OpenDevices(44100), 1);
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{"No playback device selected", 2}}));
}

TEST_F(WasapiTest, WithoutAContextNothingIsListed) {
  // Has to be set before MakeDriver, as the context is made along with the new driver. The driver
  // from SetUp had a working one and is replaced.
  mWorld.mInitializeAnswer = kWasapiPlatformFailed;
  const TLogRecorder log;
  MakeDriver();
  EXPECT_FALSE(mDriver->HasContext());
  // Enumerating without a context does no harm: the list stays empty, and the last of the three
  // log lines says why.
  EXPECT_TRUE(mDriver->mOutputDeviceNames.empty());
  EXPECT_EQ(LoggedTexts(log, u"WASAPI"),
            (std::vector<std::string>{"FAILED to initialize context: Unknown error", "No WASAPI devices will be available",
                                      "Failed to enumerate device (no context present)"}));
}

}  // namespace
