/*
 * Drives the base class TAudioIOArchitecture through TFakeAudioArchitecture, whose device lists,
 * pair counts and open result the tests set by hand. The fixture makes the fake the manager's
 * current driver and installs a recording player, so one call leaves three traces to judge: the
 * driver's own state and counts, the change codes heard from the manager, and the settings told to
 * the player. Tests that compare codes make the recorder after the set-up steps or clear it,
 * because opening a driver sends codes as well.
 */
#include "audio_io/audio/AudioIOArchitecture.h"

#include "audio_io/audio/AudioIO.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AudioIOArchitectureTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    mDriver = new TFakeAudioArchitecture();
    mDriver->mSystemInputs = AudioIONames({u"Mic", u"Line In"});
    mDriver->mSystemOutputs = AudioIONames({u"Speakers", u"Line Out", u"Phones"});
    // Copies the system lists into the driver's name lists; without it the driver knows no output
    // device and OpenDevices would open nothing.
    mDriver->EnumerateDevices();
    AudioIO().SetCurrentArchitecture(mDriver.Get());
    AudioIO().InstallPlayer(mPlayer.Get());
  }
  void TearDown() override {
    // The recorder and the fake go while the manager still exists, since the base's TearDown
    // destroys it. The manager is told to drop the fake before the fixture releases its reference.
    mBangs = nullptr;
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    AudioIOTest::TearDown();
  }

  void RecordBangs() { mBangs = new TAudioIOBangRecorder(); }

  TPtr<TFakeAudioArchitecture> mDriver;
  TPtr<TRecordingAudioPlayer> mPlayer{new TRecordingAudioPlayer()};
  TPtr<TAudioIOBangRecorder> mBangs;
};

// With no output names the base answers 0 without reaching Open. The fake stores a rate only
// inside Open, so the 48000 found here was stored by OpenDevices itself.
TEST_F(AudioIOArchitectureTest, OpenDevicesWithoutOutputDevicesStoresTheRateAndStaysClosed) {
  mDriver->mSystemOutputs.clear();
  mDriver->EnumerateDevices();
  RecordBangs();

  EXPECT_EQ(mDriver->OpenDevices(48000), 0);

  EXPECT_EQ(mDriver->mSampleRate, 48000);
  EXPECT_FALSE(mDriver->IsInitialised());
  EXPECT_TRUE(mDriver->mOpenedRates.empty());
  EXPECT_EQ(mBangs->State(), (std::vector<int>{2, 3}));
}

// The fake notes the rate before it looks at mOpenResult, so the failing 96000 stands in the list
// next to 44100. The old connection is closed although the new one fails, which leaves the driver
// stopped.
TEST_F(AudioIOArchitectureTest, OpenDevicesClosesAnOpenDriverFirstAndPassesOnTheResult) {
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  RecordBangs();
  mDriver->mOpenResult = 7;

  EXPECT_EQ(mDriver->OpenDevices(96000), 7);

  EXPECT_EQ(mDriver->mCloses, 1);
  EXPECT_EQ(mDriver->mOpenedRates, (std::vector<int>{44100, 96000}));
  EXPECT_FALSE(mDriver->IsRunning());
  // Closing and opening again share one pair of codes; a close that announced itself separately
  // would give 2, 3, 2, 3.
  EXPECT_EQ(mBangs->State(), (std::vector<int>{2, 3}));
}

TEST_F(AudioIOArchitectureTest, CloseDevicesNotifiesAroundTheCloseOfAnOpenDriverOnly) {
  RecordBangs();
  mDriver->CloseDevices();
  EXPECT_TRUE(mBangs->State().empty());
  EXPECT_EQ(mDriver->mCloses, 0);

  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  mBangs->Clear();
  mDriver->CloseDevices();
  EXPECT_EQ(mBangs->State(), (std::vector<int>{2, 3}));
  EXPECT_EQ(mDriver->mCloses, 1);
  EXPECT_FALSE(mDriver->IsInitialised());
  EXPECT_FALSE(mDriver->IsStreaming());
}

// The thread keeps serving the Audio role for the whole test, so the role does not become free.
// CloseDevices has to go on once the set wait time is over and still close the driver.
TEST_F(AudioIOArchitectureTest, CloseDevicesGivesUpWaitingForAnAudioRoleThatStaysServed) {
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  mDriver->SetAudioRoleWaitTime(20.0f);
  TServingRoleThread audioThread(kThreadRoleAudio);

  mDriver->CloseDevices();

  EXPECT_FALSE(mDriver->IsInitialised());
  EXPECT_TRUE(Manager().IsRoleServed(kThreadRoleAudio));
}

TEST_F(AudioIOArchitectureTest, CloseDevicesOnTheAudioRoleDoesNotWaitForItself) {
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  // Were it to wait for the role it plays itself, this close would not come back.
  mDriver->SetAudioRoleWaitTime(1.0e9f);
  const TScopedThreadRole audio(kThreadRoleAudio);
  mDriver->CloseDevices();
  EXPECT_FALSE(mDriver->IsInitialised());
}

// The rows build on each other: mOpens is the running total of Open calls. Row three, with both
// indices -1, closes the driver and leaves the total at 2; row four has no input but output 1, and
// makes it 3.
TEST_F(AudioIOArchitectureTest, SwitchDevicesStoresTheIndicesAndOpensUnlessBothAreNone) {
  struct TSwitchCase {
    int mInput;
    int mOutput;
    bool mRunningAfter;
    int mOpens;
  };
  const TSwitchCase cases[] = {
      {0, 2, true, 1},
      {1, 0, true, 2},
      {-1, -1, false, 2},
      {-1, 1, true, 3},
  };
  // SwitchDevices takes no rate, so each opening has to use the one stored in the driver.
  mDriver->mSampleRate = 88200;
  for (const TSwitchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mInput << ", " << c.mOutput);
    EXPECT_EQ(mDriver->SwitchDevices(c.mInput, c.mOutput), 0);
    EXPECT_EQ(mDriver->mInputDeviceIndex, c.mInput);
    EXPECT_EQ(mDriver->mOutputDeviceIndex, c.mOutput);
    EXPECT_EQ(mDriver->IsRunning(), c.mRunningAfter);
    EXPECT_EQ(static_cast<int>(mDriver->mOpenedRates.size()), c.mOpens);
    EXPECT_EQ(mDriver->mOpenedRates.back(), 88200);
  }
}

// Devices are followed by name, not by index: in the row that loses its input, output 2 is Phones
// and becomes 0 in the new list, while Line In has gone and its index turns to -1. A lost output
// becomes 0 as long as there is an output, otherwise -1. A driver that is not current gets the new
// lists but keeps its indices and runs on without a reopening.
TEST_F(AudioIOArchitectureTest, RescanKeepsTheDevicesByNameAndFallsBackWhenTheyAreGone) {
  struct TRescanCase {
    const char* mName;
    bool mCurrent;
    bool mRunning;
    int mInput;
    int mOutput;
    TStringDeque mInputsAfter;
    TStringDeque mOutputsAfter;
    int mExpectedInput;
    int mExpectedOutput;
    bool mExpectedRunning;
    std::vector<int> mExpectedState;
  };
  const TRescanCase cases[] = {
      {"output moved", true, true, 0, 1, AudioIONames({u"Mic"}), AudioIONames({u"Phones", u"Line Out"}), 0, 1,
       true, {2, 3}},
      {"output lost: the first one", true, true, 0, 1, AudioIONames({u"Mic"}),
       AudioIONames({u"Speakers", u"Phones"}), 0, 0, true, {2, 3}},
      {"no output left", true, true, 0, 1, AudioIONames({u"Mic"}), AudioIONames({}), 0, -1, false, {2, 3}},
      {"input lost", true, true, 1, 2, AudioIONames({u"Mic"}), AudioIONames({u"Phones"}), -1, 0, true,
       {2, 3}},
      {"no input stays none", true, true, -1, 0, AudioIONames({u"Mic"}), AudioIONames({u"Speakers"}), -1, 0,
       true, {2, 3}},
      {"closed stays closed", true, false, 0, 1, AudioIONames({u"Mic"}), AudioIONames({u"Phones"}), 0, 0,
       false, {2, 3}},
      {"not the current driver", false, true, 0, 1, AudioIONames({}), AudioIONames({u"Phones"}), 0, 1, true,
       {}},
  };
  for (const TRescanCase& c : cases) {
    SCOPED_TRACE(c.mName);
    mDriver->mSystemInputs = AudioIONames({u"Mic", u"Line In"});
    mDriver->mSystemOutputs = AudioIONames({u"Speakers", u"Line Out", u"Phones"});
    mDriver->EnumerateDevices();
    // Closes what the row before left running. The indices are then set directly, because
    // SwitchDevices would open the driver, and rows that start closed need it shut.
    mDriver->SwitchDevices(-1, -1);
    mDriver->mInputDeviceIndex = c.mInput;
    mDriver->mOutputDeviceIndex = c.mOutput;
    if (c.mRunning) {
      ASSERT_EQ(mDriver->OpenDevices(44100), 0);
    }
    AudioIO().SetCurrentArchitecture(c.mCurrent ? mDriver.Get() : nullptr);
    const std::size_t opensBefore = mDriver->mOpenedRates.size();
    RecordBangs();
    mDriver->mSystemInputs = c.mInputsAfter;
    mDriver->mSystemOutputs = c.mOutputsAfter;

    mDriver->RescanDevices();

    EXPECT_EQ(mDriver->mInputDeviceNames, c.mInputsAfter);
    EXPECT_EQ(mDriver->mOutputDeviceNames, c.mOutputsAfter);
    EXPECT_EQ(mDriver->mInputDeviceIndex, c.mExpectedInput);
    EXPECT_EQ(mDriver->mOutputDeviceIndex, c.mExpectedOutput);
    EXPECT_EQ(mDriver->IsRunning(), c.mExpectedRunning);
    // The row for a driver that is not current expects it to run, yet without another Open, so
    // running alone does not mean reopened.
    const bool reopened = c.mCurrent && c.mExpectedRunning;
    EXPECT_EQ(mDriver->mOpenedRates.size(), opensBefore + (reopened ? 1 : 0));
    EXPECT_EQ(mBangs->State(), c.mExpectedState);
    EXPECT_EQ(mBangs->List(), (std::vector<int>{2, 3}));
    mBangs = nullptr;
  }
}

TEST_F(AudioIOArchitectureTest, RescanTellsWhatItDoesAndWhatItFound) {
  const TLogRecorder log;
  mDriver->mSystemInputs = AudioIONames({u"Mic", u"Line In"});
  mDriver->mSystemOutputs = AudioIONames({u"Speakers", u"Line Out", u"Phones"});
  TakeStatusMessages();

  mDriver->RescanDevices();

  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{
                                      {"Rescanning Audio devices...", 0},
                                      {"Found 2 audio input and 3 audio output devices...", 0},
                                  }));
  EXPECT_EQ(LoggedTexts(log, u"Audio"), (std::vector<std::string>{"Rescanning Audio devices..."}));
}

TEST_F(AudioIOArchitectureTest, ChangeBufferLengthNotifiesTheBufferLengthBang) {
  RecordBangs();
  mDriver->ChangeBufferLength(20.0f);
  EXPECT_EQ(mBangs->BufferLength(), (std::vector<int>{2, 3}));
  EXPECT_TRUE(mBangs->State().empty());
}

// Pair p, counted from 0, covers channels 2p + 1 and 2p + 2, so pair 7 of 8 reads 15 + 16. With a
// single pair the device name stands alone.
TEST_F(AudioIOArchitectureTest, ChannelNamesCarryTheDeviceNameAndThePairsChannels) {
  struct TChannelNameCase {
    int mPairs;
    int mPair;
    const char* mOutputName;
    const char* mInputName;
  };
  const TChannelNameCase cases[] = {
      {2, 0, "Line Out 1 + 2", "Line In 1 + 2"},
      {2, 1, "Line Out 3 + 4", "Line In 3 + 4"},
      {8, 7, "Line Out 15 + 16", "Line In 15 + 16"},
      {1, 0, "Line Out", "Line In"},
  };
  mDriver->mOutputDeviceIndex = 1;
  mDriver->mInputDeviceIndex = 1;
  for (const TChannelNameCase& c : cases) {
    SCOPED_TRACE(c.mOutputName);
    mDriver->mOutputPairs = c.mPairs;
    mDriver->mInputPairs = c.mPairs;
    EXPECT_EQ(Utf8(mDriver->OutputChannelName(c.mPair)), c.mOutputName);
    EXPECT_EQ(Utf8(mDriver->InputChannelName(c.mPair)), c.mInputName);
  }
}

// On a closed driver even the valid pair 0 reads Not Initialized. Once open, a pair must lie
// between 0 and the pair count minus 1, so pair 2 of two is refused. Input -1 makes the fake
// report no input pairs, which puts pair 0 out of range too.
TEST_F(AudioIOArchitectureTest, DisplayNamesTellAClosedDriverAndMissingPairs) {
  struct TDisplayNameCase {
    const char* mName;
    bool mOpen;
    int mInputIndex;
    int mPair;
    const char* mInput;
    const char* mOutput;
  };
  const TDisplayNameCase cases[] = {
      {"closed", false, 0, 0, "Not Initialized", "Not Initialized"},
      {"open with input", true, 0, 0, "Mic 1 + 2", "Speakers 1 + 2"},
      {"open without input", true, -1, 0, "N/A", "Speakers 1 + 2"},
      {"beyond the pairs", true, 0, 2, "N/A", "N/A"},
      {"negative pair", true, 0, -1, "N/A", "N/A"},
  };
  mDriver->mInputPairs = 2;
  mDriver->mOutputPairs = 2;
  for (const TDisplayNameCase& c : cases) {
    SCOPED_TRACE(c.mName);
    mDriver->SwitchDevices(-1, -1);
    mDriver->mInputDeviceIndex = c.mInputIndex;
    mDriver->mOutputDeviceIndex = 0;
    if (c.mOpen) {
      ASSERT_EQ(mDriver->OpenDevices(44100), 0);
    }
    EXPECT_EQ(Utf8(mDriver->InputChannelDisplayName(c.mPair)), c.mInput);
    EXPECT_EQ(Utf8(mDriver->OutputChannelDisplayName(c.mPair)), c.mOutput);
  }
}

// Asks for answers that the fake does not override. The accepted rates begin at 22050, and each
// latency is mBufferLength unchanged, so 12.5 can be compared exactly.
TEST_F(AudioIOArchitectureTest, TheBaseAnswersItsDefaults) {
  const struct {
    int mRate;
    bool mSupported;
  } rates[] = {{22049, false}, {22050, true}, {0, false}, {192000, true}};
  for (const auto& rate : rates) {
    EXPECT_EQ(mDriver->IsSampleRateSupported(rate.mRate), rate.mSupported) << rate.mRate;
  }
  const std::vector<bool> capabilities{mDriver->CapabilityA(), mDriver->CapabilityB(), mDriver->CapabilityC(),
                                       mDriver->CapabilityD(), mDriver->CapabilityE(), mDriver->CapabilityF()};
  EXPECT_EQ(capabilities, (std::vector<bool>{true, true, false, false, false, false}));
  EXPECT_EQ(mDriver->InputSampleFormat(), kAudioResolution16Bit);
  EXPECT_EQ(mDriver->OutputSampleFormat(), kAudioResolution16Bit);
  mDriver->mBufferLength = 12.5f;
  EXPECT_EQ(mDriver->OutputBufferLatency(), 12.5f);
  EXPECT_EQ(mDriver->OutputLatency(), 12.5f);
  EXPECT_EQ(mDriver->InputBufferLatency(), 12.5f);
  EXPECT_EQ(mDriver->InputLatency(), 12.5f);
  EXPECT_EQ(mDriver->CurrentInputLatency(), 12.5f);
  EXPECT_TRUE(mDriver->InputChannelSetup().empty());
  mDriver->SetOutputChannelSetup({{TString(u"Main"), {0, 1}}});
  EXPECT_TRUE(mDriver->OutputChannelSetup().empty());
  EXPECT_EQ(mDriver->PlayerHandle(), nullptr);
  EXPECT_EQ(mDriver->ReservedQuery(), 0);
}

// A second fake is needed, as the fixture's has already enumerated its devices. The defaults
// differ by direction: no input (-1), but the first output (0).
TEST_F(AudioIOArchitectureTest, ANewDriverHasTheBaseSettings) {
  const TPtr<TFakeAudioArchitecture> fresh(new TFakeAudioArchitecture());
  EXPECT_TRUE(fresh->mInputDeviceNames.empty());
  EXPECT_TRUE(fresh->mOutputDeviceNames.empty());
  EXPECT_EQ(fresh->mInputDeviceIndex, -1);
  EXPECT_EQ(fresh->mOutputDeviceIndex, 0);
  EXPECT_EQ(fresh->mSampleRate, 44100);
  EXPECT_EQ(fresh->mBlockSize, 256);
  EXPECT_EQ(fresh->mBufferLength, 35.0f);
  EXPECT_EQ(fresh->mNumberOfBuffers, 1);
  EXPECT_EQ(fresh->mSyncOffset, 0.0f);
  EXPECT_FALSE(fresh->IsInitialised());
  EXPECT_FALSE(fresh->IsStreaming());
}

// Opening passes on the values in which driver and player differ. The player's setters only
// record, so the values found in its members were stored apart from them; that is why the second,
// equal opening tells nothing and the third tells just the outputs, gone from 3 to 1.
TEST_F(AudioIOArchitectureTest, OpeningTellsThePlayerOnlyWhatChanged) {
  // Without a selected input the fake reports 0 input pairs, whatever mInputPairs holds.
  mDriver->mInputDeviceIndex = 0;
  mDriver->mInputPairs = 2;
  mDriver->mOutputPairs = 3;
  mDriver->mBlockSize = 512;
  mPlayer->TakeSettings();

  ASSERT_EQ(mDriver->OpenDevices(48000), 0);
  EXPECT_EQ(mPlayer->TakeSettings(), (std::vector<std::string>{"inputs 2", "outputs 3", "rate 48000", "block 512"}));
  EXPECT_EQ(mPlayer->mNumInputs, 2);
  EXPECT_EQ(mPlayer->mNumOutputs, 3);
  EXPECT_EQ(mPlayer->mSampleRate, 48000);
  EXPECT_EQ(mPlayer->mBlockSize, 512);

  ASSERT_EQ(mDriver->OpenDevices(48000), 0);
  EXPECT_TRUE(mPlayer->TakeSettings().empty());

  mDriver->mOutputPairs = 1;
  ASSERT_EQ(mDriver->OpenDevices(48000), 0);
  EXPECT_EQ(mPlayer->TakeSettings(), (std::vector<std::string>{"outputs 1"}));
}

}  // namespace
