/*
 * Checks the manager's host-driven audio driver: the names of its channel pairs, its fixed answers
 * and the way its settings travel to the player. The fixture makes it the current architecture,
 * installs a recording player and discards what the installation recorded, so a test sees only the
 * settings it causes. A setter that changes a value notifies observers at once, but the player
 * learns of the value only when the devices are next opened.
 */
#include "audio_io/audio/PluginHostSlaveDriver.h"

#include "audio_io/audio/AudioIO.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PluginHostSlaveDriverTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    AudioIO().SetCurrentArchitecture(&Host());
    AudioIO().InstallPlayer(mPlayer.Get());
    mPlayer->TakeSettings();
  }
  static TPluginHostSlaveDriver& Host() { return *AudioIO().HostDriver(); }

  TPtr<TRecordingAudioPlayer> mPlayer{new TRecordingAudioPlayer()};
};

TEST_F(PluginHostSlaveDriverTest, PairsAreNamedAfterTheHostsBuses) {
  // The pair counts to set, and the names expected for the pairs in index order.
  struct THostNameCase {
    int mInputs;
    int mOutputs;
    std::vector<std::string> mInputNames;
    std::vector<std::string> mOutputNames;
  };
  // A lone pair gets a name without a number, while several pairs are numbered from 01 with two
  // digits. Inputs and outputs are decided separately: 1 in and 3 out gives "Input (L/R)" next to
  // "Out 01 (L/R)". The case with 12 outputs covers the step from "Out 09" to "Out 10".
  const THostNameCase cases[] = {
      {1, 3, {"Input (L/R)"}, {"Out 01 (L/R)", "Out 02 (L/R)", "Out 03 (L/R)"}},
      {2, 1, {"In 01 (L/R)", "In 02 (L/R)"}, {"Output (L/R)"}},
      {1, 12, {"Input (L/R)"}, {"Out 01 (L/R)", "Out 02 (L/R)", "Out 03 (L/R)", "Out 04 (L/R)", "Out 05 (L/R)",
                                "Out 06 (L/R)", "Out 07 (L/R)", "Out 08 (L/R)", "Out 09 (L/R)", "Out 10 (L/R)",
                                "Out 11 (L/R)", "Out 12 (L/R)"}},
  };
  for (const THostNameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mInputs << " in, " << c.mOutputs << " out");
    Host().SetNumInputChannelPairs(c.mInputs);
    Host().SetNumOutputChannelPairs(c.mOutputs);
    ASSERT_EQ(Host().SwitchDevices(0, 0), 0);
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    for (int pair = 0; pair < Host().NumInputChannelPairs(); ++pair) {
      inputs.push_back(Utf8(Host().InputChannelDisplayName(pair)));
    }
    for (int pair = 0; pair < Host().NumOutputChannelPairs(); ++pair) {
      outputs.push_back(Utf8(Host().OutputChannelDisplayName(pair)));
    }
    EXPECT_EQ(inputs, c.mInputNames);
    EXPECT_EQ(outputs, c.mOutputNames);
  }
}

TEST_F(PluginHostSlaveDriverTest, AnswersAsAHostDrivenDriver) {
  EXPECT_EQ(Utf8(Host().Name()), "PluginHost Slave");
  EXPECT_EQ(Host().DriverType(), kAudioDriverHostDriven);
  // The six answers are gathered in one vector so that a single comparison requires all of them to
  // be false.
  const std::vector<bool> capabilities{Host().CapabilityA(), Host().CapabilityB(), Host().CapabilityC(),
                                       Host().CapabilityD(), Host().CapabilityE(), Host().CapabilityF()};
  EXPECT_EQ(capabilities, std::vector<bool>(6, false));
  EXPECT_EQ(Host().InputSampleFormat(), kAudioResolution32Bit);
  EXPECT_EQ(Host().OutputSampleFormat(), kAudioResolution32Bit);
  EXPECT_EQ(Host().InputLatency(), 0.0f);
  EXPECT_EQ(Host().InputBufferLatency(), 0.0f);
  EXPECT_EQ(Host().OutputLatency(), 0.0f);
  EXPECT_EQ(Host().OutputBufferLatency(), 0.0f);
  // The two rates lie on either side of the lower limit: 22050 itself is still accepted.
  EXPECT_FALSE(Host().IsSampleRateSupported(22049));
  EXPECT_TRUE(Host().IsSampleRateSupported(22050));
  EXPECT_EQ(Host().mInputDeviceNames, TStringDeque{TString(u"Host Input")});
  EXPECT_EQ(Host().mOutputDeviceNames, TStringDeque{TString(u"Host Output")});
  EXPECT_EQ(Host().mInputDeviceIndex, -1);
  EXPECT_EQ(Host().mOutputDeviceIndex, 0);
  EXPECT_EQ(Host().mSampleRate, 44100);
  EXPECT_EQ(Host().mBlockSize, 256);
  EXPECT_EQ(Host().NumInputChannelPairs(), 1);
  EXPECT_EQ(Host().NumOutputChannelPairs(), 1);
  EXPECT_FALSE(Host().IsInitialised());
  // Enumerating again must not add a second entry to the device list, and neither call may change
  // the output name.
  Host().EnumerateDevices();
  Host().ChangeBufferLength(80.0f);
  EXPECT_EQ(Host().mOutputDeviceNames, TStringDeque{TString(u"Host Output")});
}

TEST_F(PluginHostSlaveDriverTest, ANewSettingNotifiesAndReachesThePlayerAtTheNextOpen) {
  // One setter call with what should follow from it: the notifications recorded straight after the
  // call, and the settings the player receives at the next open.
  struct THostSetterCase {
    const char* mName;
    void (TPluginHostSlaveDriver::*mSetter)(int);
    int mValue;
    std::vector<int> mBangs;
    std::vector<std::string> mSettingsAtOpen;
  };
  // The cases share one driver and one player, so their order matters. The "same" values match the
  // driver's defaults of 44100 and 256, and an open passes on only what has changed since the
  // previous one: after rate 48000 has been delivered, the open for block 512 reports "block 512"
  // alone.
  const THostSetterCase cases[] = {
      {"the same rate", &TPluginHostSlaveDriver::SetSampleRate, 44100, {}, {}},
      {"a new rate", &TPluginHostSlaveDriver::SetSampleRate, 48000, {2, 3}, {"rate 48000"}},
      {"the same block", &TPluginHostSlaveDriver::SetBlockSize, 256, {}, {}},
      {"a new block", &TPluginHostSlaveDriver::SetBlockSize, 512, {2, 3}, {"block 512"}},
      {"new inputs", &TPluginHostSlaveDriver::SetNumInputChannelPairs, 2, {2, 3}, {"inputs 2"}},
      {"new outputs", &TPluginHostSlaveDriver::SetNumOutputChannelPairs, 12, {2, 3}, {"outputs 12"}},
  };
  ASSERT_EQ(Host().SwitchDevices(0, 0), 0);
  // The first open reports the pair counts. Taking them here keeps them out of the first case.
  EXPECT_EQ(mPlayer->TakeSettings(), (std::vector<std::string>{"inputs 1", "outputs 1"}));
  const TPtr<TAudioIOBangRecorder> bangs(new TAudioIOBangRecorder());
  for (const THostSetterCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Drops whatever the previous case's open may have recorded, so the state below comes from
    // this setter alone.
    bangs->Clear();
    (Host().*c.mSetter)(c.mValue);
    EXPECT_EQ(bangs->State(), c.mBangs);
    // Nothing may reach the player before the devices are opened, even when the notification has
    // already gone out.
    EXPECT_TRUE(mPlayer->TakeSettings().empty());
    ASSERT_EQ(Host().OpenDevices(Host().mSampleRate), 0);
    EXPECT_EQ(mPlayer->TakeSettings(), c.mSettingsAtOpen);
    EXPECT_TRUE(Host().IsRunning());
  }
}

TEST_F(PluginHostSlaveDriverTest, CloseClearsRunningFirstAndAnswersWhetherItRan) {
  // Closing a driver that has not been opened answers false. The later Close follows a successful
  // open, so it answers true.
  EXPECT_FALSE(Host().Close());
  ASSERT_EQ(Host().OpenDevices(44100), 0);
  EXPECT_TRUE(Host().IsRunning());
  EXPECT_TRUE(Host().Close());
  EXPECT_FALSE(Host().IsInitialised());
  EXPECT_FALSE(Host().IsStreaming());
}

}  // namespace
