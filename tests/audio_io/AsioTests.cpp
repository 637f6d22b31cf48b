/*
 * Runs the ASIO driver class against a fake platform, so no real driver or sound hardware takes
 * part. A fixture owns a fake world that the tests edit, and the driver reads it through the
 * platform it was built with. Changes to the driver list show up after the next EnumerateDevices,
 * while changed rate answers count from the next question. Results are checked through the
 * driver's return values and fields, and through recorded logs, status messages, bangs and
 * platform calls. The sample type table at the end needs no fixture.
 */
#include "audio_io/audio/Asio.h"

#include "audio_io/audio/AudioIO.h"
#include "tests/audio_io/AudioIOTestSupport.h"
#include "tests/audio_io/FakeAsioPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kAsioFailureText =
    "Failed to initialize the ASIO driver. Please make sure that the device is properly connected and that the "
    "driver is not used by another application.";

class AsioTest : public AudioIOTest {
protected:
  // The base fixture is set up first because MakeDriver already uses AudioIO(). Of the three
  // names, only the middle one is expected in the device lists.
  void SetUp() override {
    AudioIOTest::SetUp();
    mWorld.mDrivers = {TString(u"ASIO Multimedia Driver"), TString(u"X Audio ASIO"),
                       TString(u"ASIO DirectX Full Duplex Driver")};
    MakeDriver();
  }
  // The order is the reverse of SetUp. AudioIO() was given this driver's pointer, so the selection
  // is cleared before the fixture lets go of the driver, and the base fixture goes last.
  void TearDown() override {
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    AudioIOTest::TearDown();
  }
  void MakeDriver() {
    mDriver = new TAsio(std::make_unique<TFakeAsioPlatform>(mWorld));
    mDriver->EnumerateDevices();
    AudioIO().SetCurrentArchitecture(mDriver.Get());
  }

  // Declared before mDriver, so it is destroyed after the driver whose platform uses it.
  TFakeAsioWorld mWorld;
  TPtr<TAsio> mDriver;
};

TEST_F(AsioTest, ListsTheInstalledDriversButTheTwoSystemOnesInBothLists) {
  EXPECT_EQ(mDriver->mOutputDeviceNames, AudioIONames({u"X Audio ASIO"}));
  EXPECT_EQ(mDriver->mInputDeviceNames, AudioIONames({u"X Audio ASIO"}));
  EXPECT_EQ(Utf8(mDriver->Name()), "ASIO");
  EXPECT_EQ(mDriver->DriverType(), kAudioDriverAsio);
  EXPECT_EQ(TAsio::Instance(), mDriver.Get());
  const std::vector<bool> capabilities{mDriver->CapabilityA(), mDriver->CapabilityB(), mDriver->CapabilityC(),
                                       mDriver->CapabilityD(), mDriver->CapabilityE(), mDriver->CapabilityF()};
  EXPECT_EQ(capabilities, (std::vector<bool>{true, false, false, false, true, false}));

  // The comparison is exact, and an unreadable name is skipped.
  mWorld.mDrivers = {TString(u"asio multimedia driver"), TString(u"Broken"), TString(u"Y Interface")};
  // The entry is a zero-based index into mDrivers, so 1 marks "Broken". The lower-case name stays
  // listed because it differs from the hidden one in case.
  mWorld.mUnreadable = {1};
  mDriver->EnumerateDevices();
  EXPECT_EQ(mDriver->mOutputDeviceNames, AudioIONames({u"asio multimedia driver", u"Y Interface"}));
}

TEST_F(AsioTest, ANameLongerThanItsFieldEndsInThreeDots) {
  const std::u16string fitting(TAsio::kDriverNameBytes - 1, u'a');
  const std::u16string longer(TAsio::kDriverNameBytes + 40, u'b');
  mWorld.mDrivers = {TString(fitting.c_str()), TString(longer.c_str())};
  mDriver->EnumerateDevices();
  ASSERT_EQ(mDriver->mOutputDeviceNames.size(), 2u);
  EXPECT_EQ(mDriver->OutputDeviceName(0).Length(), TAsio::kDriverNameBytes - 1);
  const TString shortened = mDriver->OutputDeviceName(1);
  // The limit includes the dots, so at most kDriverNameBytes - 4 characters of the long name
  // remain. The fitting name above has exactly this length and keeps it.
  EXPECT_EQ(shortened.Length(), TAsio::kDriverNameBytes - 1);
  EXPECT_TRUE(shortened.EndsWith(TString(u"...")));
  EXPECT_EQ(shortened.SubString(0, 3), TString(u"bbb"));
}

TEST_F(AsioTest, SwitchingDevicesSelectsTheOutputsDriverForBothAndFailsToOpen) {
  mWorld.mDrivers = {TString(u"A"), TString(u"B"), TString(u"C")};
  mDriver->EnumerateDevices();
  const TAudioIOBangRecorder bangs;
  const TLogRecorder log;
  // The result is dropped on purpose: messages left from the setup would otherwise appear in the
  // comparison below.
  TakeStatusMessages();
  // Input 0 and output 2 are requested, and both indices end up as 2. They keep that value
  // although the open fails, which the return value 1 reports.
  EXPECT_EQ(mDriver->SwitchDevices(0, 2), 1);
  EXPECT_EQ(mDriver->mInputDeviceIndex, 2);
  EXPECT_EQ(mDriver->mOutputDeviceIndex, 2);
  EXPECT_FALSE(mDriver->IsInitialised());
  EXPECT_FALSE(mDriver->IsStreaming());
  EXPECT_EQ(bangs.State(), (std::vector<int>{2, 3}));
  EXPECT_EQ(LoggedTexts(log, u"ASIO"), (std::vector<std::string>{"Initializing", "Init FAILED! DriverError : ",
                                                                 "Init FAILED in SwitchDevice! Reason : "}));
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{kAsioFailureText, 2}}));
  // Nothing was loaded, so nothing is unloaded either.
  EXPECT_TRUE(mWorld.mCalls.empty());
}

TEST_F(AsioTest, WithoutALoadedDriverNoRateIsSupportedAndNoChannelExists) {
  // The fake's rate answers are left at their defaults here. The next test sets them, also without
  // opening a device, and then gets rates accepted.
  for (const int rate : {22050, 44100, 48000, 96000}) {
    EXPECT_FALSE(mDriver->IsSampleRateSupported(rate)) << rate;
  }
  EXPECT_EQ(mDriver->NumInputChannelPairs(), 0);
  EXPECT_EQ(mDriver->NumOutputChannelPairs(), 0);
  EXPECT_EQ(mDriver->InputSampleFormat(), kAudioResolution32Bit);
  EXPECT_EQ(mDriver->OutputSampleFormat(), kAudioResolution32Bit);
  EXPECT_EQ(mDriver->OutputLatency(), 0.0f);
  EXPECT_EQ(mDriver->InputBufferLatency(), 0.0f);
  // The manager's open fails the same way and leaves the driver closed.
  mDriver->mOutputDeviceIndex = 0;
  // OpenDevices takes only a rate, so the output index has to be set beforehand.
  EXPECT_EQ(mDriver->OpenDevices(44100), 1);
  EXPECT_FALSE(mDriver->IsInitialised());
  mDriver->OpenControlPanel();
  EXPECT_EQ(std::count(mWorld.mCalls.begin(), mWorld.mCalls.end(), "ControlPanel"), 0);
}

// The driver's direct answer decides unless it is "no clock" or "not present". Then the current
// rate must be readable and match after its fraction is cut off: 48000.7 counts as 48000, where
// rounding would give 48001 and refuse it. In the last row the rate matches, but reading it fails,
// so it is refused.
TEST_F(AsioTest, ASampleRateQuestionFollowsTheDriversAnswers) {
  struct TRateCase {
    int mCanAnswer;
    int mGetAnswer;
    double mCurrent;
    int mRate;
    bool mSupported;
  };
  const TRateCase cases[] = {
      {kAsioOk, kAsioOk, 0.0, 48000, true},
      // Other errors than "no clock" and "not present" do not refuse the rate.
      {-997, kAsioOk, 0.0, 48000, true},
      {kAsioErrorNoClock, kAsioOk, 48000.7, 48000, true},
      {kAsioErrorNoClock, kAsioOk, 44100.0, 48000, false},
      {kAsioErrorNotPresent, kAsioErrorNotPresent, 48000.0, 48000, false},
  };
  for (const TRateCase& c : cases) {
    mWorld.mCanSampleRateAnswer = c.mCanAnswer;
    mWorld.mGetSampleRateAnswer = c.mGetAnswer;
    mWorld.mCurrentRate = c.mCurrent;
    EXPECT_EQ(mDriver->IsSampleRateSupported(c.mRate), c.mSupported) << c.mCanAnswer << " " << c.mCurrent;
  }
  mWorld.mThrowInCanSampleRate = true;
  // Created after the loop, so the log holds only the line from the throwing call.
  const TLogRecorder log;
  EXPECT_FALSE(mDriver->IsSampleRateSupported(44100));
  EXPECT_EQ(LoggedTexts(log, u"ASIO"),
            (std::vector<std::string>{"Caught SystemException while calling OnSupportsSampleRate"}));
}

TEST(AsioSampleTypes, EachSampleTypeHasItsResolution) {
  struct TTypeCase {
    EAsioSampleType mType;
    EAudioSampleResolution mResolution;
  };
  // The number ending a type's name does not give its resolution: Int32Lsb20 maps to 24 bits, but
  // Int32Msb16 to 32.
  const TTypeCase cases[] = {
      {kAsioSampleInt16Msb, kAudioResolution16Bit},    {kAsioSampleInt16Lsb, kAudioResolution16Bit},
      {kAsioSampleInt24Msb, kAudioResolution24Bit},    {kAsioSampleInt24Lsb, kAudioResolution24Bit},
      {kAsioSampleInt32Msb18, kAudioResolution24Bit},  {kAsioSampleInt32Lsb20, kAudioResolution24Bit},
      {kAsioSampleInt32Lsb24, kAudioResolution24Bit},  {kAsioSampleFloat64Msb, kAudioResolution64Bit},
      {kAsioSampleFloat64Lsb, kAudioResolution64Bit},  {kAsioSampleDsdInt8Lsb1, kAudioResolution8Bit},
      {kAsioSampleDsdInt8Msb1, kAudioResolution8Bit},  {kAsioSampleDsdInt8Ner8, kAudioResolution8Bit},
      {kAsioSampleInt32Lsb, kAudioResolution32Bit},    {kAsioSampleInt32Msb16, kAudioResolution32Bit},
      {kAsioSampleFloat32Lsb, kAudioResolution32Bit},  {kAsioSampleFloat32Msb, kAudioResolution32Bit},
  };
  for (const TTypeCase& c : cases) {
    EXPECT_EQ(TAsio::ResolutionOfSampleType(c.mType), c.mResolution) << c.mType;
  }
}

}  // namespace
