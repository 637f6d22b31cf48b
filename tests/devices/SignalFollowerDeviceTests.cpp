// The "*Signal Follower": its document, the envelope and the side filters, the look-ahead and
// its latency, and the sends at ticks until the envelope falls silent.

#include "devices/meta/SignalFollowerDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/player/MetaDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks the follower first on its own, fed with blocks through the kit fixture, and then at the
// front of a chain with a spy device after it. The document holds the settings. The tests change
// them through parameters, which take effect directly, or through properties, which are followed
// by a message pump before the DSP device is read. Audio blocks move the envelope, and a tick
// turns the envelope into a value between Min and Max for the linked parameter. Blocks and ticks
// are separate calls here, so a test decides how many frames lie between two sends. Delay
// compensation is a shared preference, and the test that turns it off turns it on again.
std::string FollowerUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Counts the follower's latency-changed notifications.
class TFollowerLatencyCounter : public TObserver {
public:
  TFollowerLatencyCounter() : TObserver(kThreadRoleNone) {}
  // A notification that carries another code leaves the count alone, so one change adds exactly
  // one.
  void OnLatencyChanged(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

class SignalFollowerDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TSignalFollowerDevice> NewFollower() { return CreateAs<TSignalFollowerDevice>("SignalFollowerDevice"); }
  static TPtr<TSignalFollowerDspDevice> NewDsp(TSignalFollowerDevice& document) {
    return CreateDspAs<TSignalFollowerDspDevice>(document);
  }
  // Pumps after the set, so that what the change posts has arrived by the time the caller looks at
  // the DSP device.
  static void SetProperty(TObservableBaseType<float>& property, float value) {
    property.SetValue(value);
    PumpUntilIdle();
  }
  // Silence through the device, so that a delay change's crossfade is over.
  static void Settle(TDspDevice& dsp) {
    TKitStereo silence(64, 0.0f, 0.0f);
    Process(dsp, silence);
  }
  // A block of a sine of the given peak, 1 kHz at 44100 Hz.
  static TKitStereo Sine(int frames, float peak) {
    // Both channels carry the same samples, so the mono sum, the left and the right have the same
    // level. One period is 44.1 frames, which makes a block of 22 frames the first, positive half
    // wave.
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      const auto value = static_cast<float>(peak * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
      block.mLeft[static_cast<std::size_t>(i)] = value;
      block.mRight[static_cast<std::size_t>(i)] = value;
    }
    return block;
  }
};

TEST_F(SignalFollowerDeviceTest, ParametersMembersAndXml) {
  const TPtr<TSignalFollowerDevice> follower = NewFollower();
  ASSERT_TRUE(follower);
  EXPECT_EQ(FollowerUtf8(TSignalFollowerDevice::DisplayName()), "*Signal Follower");
  EXPECT_TRUE(follower->TargetsOnlyFollowingDevices());
  const char* const names[] = {"Dest. Track", "Dest. Effect", "Dest. Parameter", "Dest. Min",
                               "Dest. Max",   "Dest. Offset", "Attack",          "Release",
                               "Sensitivity", "LP Filter",    "HP Filter"};
  // Twelve is the eleven names above plus the parameter at index 0, which the loop leaves out;
  // hence names[index - 1].
  ASSERT_EQ(follower->ParameterCount(), 12);
  for (int index = 1; index <= 11; ++index) {
    EXPECT_EQ(FollowerUtf8(follower->ParameterAt(index)->DisplayName().Value()), names[index - 1]) << index;
  }
  follower->UpdateDisplayName();
  EXPECT_EQ(FollowerUtf8(follower->ShortName()), "*SFW>None");
  // The stored offset runs from 0 to 1 and shows as -100 % to 100 %: 0.75 x 2 - 1 = 0.5, so 50 %.
  EXPECT_EQ(ParameterText(follower->DestOffset(), 0.75f), "50.000 %");
  EXPECT_EQ(ParameterText(follower->Attack(), 0.01f), "0.010 sec");

  const std::string path = WrittenXml(*follower, "follower.xml");
  // Saved order, which differs from the parameter order: DestScaling is a property of the link,
  // yet it sits between Sensitivity and LpFreq.
  const char* const order[] = {"DestTrack",   "DestEffect", "DestParameter", "DestMin",   "DestMax",
                               "DestOffset",  "Attack",     "Release",       "Sensitivity", "DestScaling",
                               "LpFreq",      "HpFreq",     "InputMode",     "LookAhead", "ListenToInput"};
  for (int index = 0; index < 15; ++index) {
    // XPath counts siblings from 1, hence index + 1. An element that moves, goes missing or is
    // added in between shifts the names after it and fails here.
    EXPECT_EQ(XmlValue(path, "name(/*/IsActive/following-sibling::*[" + std::to_string(index + 1) + "])"),
              order[index]);
  }
  EXPECT_EQ(XmlValue(path, "string(/*/InputMode)"), "L+R");

  // Values away from the defaults, so that a member lost on the way through the file shows up as a
  // difference in the saved text.
  follower->mInputMode.SetEnumValue(TSignalFollowerDevice::kRight);
  follower->mLookAhead.SetValue(12.5f);
  follower->mListenToInput.SetValue(true);
  follower->Link(0).mScaling.SetEnumValue(TAudioTypes::kSignalScalingLogSlow);
  follower->Link(0).Effect().mValue = 3.0f;
  follower->Attack().mValue = 0.05f;
  const TPtr<TFilterDevice> copy = RoundTrip(*follower);
  ASSERT_TRUE(copy);
  // Comparing the saved text covers whatever the document writes, without a check for each member.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*follower));

  copy->StripForPresetData(TFilterDevice::kStripForPresetFile);
  const std::string preset = WrittenXml(*copy, "followerPreset.xml");
  // A preset drops the destination but keeps how the signal is scaled, so the two checks look at
  // both sides of the stripping.
  EXPECT_EQ(XmlValue(preset, "count(/*/DestEffect)"), "0");
  EXPECT_EQ(XmlValue(preset, "string(/*/DestScaling)"), "Log Slow");

  // Works on the original, which still holds the edited values; the copy has been stripped by now.
  follower->ResetPropertiesToDefaults();
  EXPECT_EQ(follower->mInputMode.Value(), TSignalFollowerDevice::kLeftAndRight);
  EXPECT_EQ(follower->mLookAhead.Value(), 0.0f);
  EXPECT_FALSE(follower->mListenToInput.Value());
  EXPECT_EQ(follower->Link(0).mScaling.Value(), TAudioTypes::kSignalScalingLinear);
}

TEST_F(SignalFollowerDeviceTest, TheEnvelopeFollowsTheLevelTimesTheSensitivity) {
  const TPtr<TSignalFollowerDevice> follower = NewFollower();
  const TPtr<TSignalFollowerDspDevice> dsp = NewDsp(*follower);
  // The default sensitivity 0.75: 10^(3 x 0.25 - 5).
  EXPECT_NEAR(dsp->SensitivityFactor(), 0.0000562f, 0.0000001f);
  // A full-scale sine saturates the follower's input: the first half wave, a few attack times
  // (0.1 ms) above saturation, brings the envelope close to 1, and a held full-scale level
  // all the way.
  TKitStereo sine = Sine(22, 32768.0f);
  Process(*dsp, sine);
  EXPECT_GT(dsp->Envelope(), 0.95f);
  EXPECT_TRUE(dsp->IsMoving());
  // 256 frames are about 5.8 ms at 44100 Hz, some 58 attack times, so nothing of the distance to 1
  // is left.
  TKitStereo full(256, 32768.0f, 32768.0f);
  Process(*dsp, full);
  EXPECT_NEAR(dsp->Envelope(), 1.0f, 1e-6f);
  // The link shows the very value of the envelope, so the comparison is exact.
  EXPECT_EQ(follower->Link(0).mCurrentInputValue.load(), dsp->Envelope());

  // Full sensitivity on a full-scale level: 32768 x 0.00001.
  SetAudioValue(follower->Sensitivity(), 1.0f);
  // The envelope stands at 1 from the block before. A release this short lets it come down within
  // the 2000 frames below.
  SetAudioValue(follower->Release(), 0.0001f);
  // Opposite channels: their mono sum is 0, while each channel alone is at full level.
  TKitStereo level(2000, 32768.0f, -32768.0f);
  Process(*dsp, level);
  EXPECT_NEAR(dsp->Envelope(), 0.0f, 1e-6f) << "L+R follows the mono sum";
  for (const TSignalFollowerDevice::TInputMode mode : {TSignalFollowerDevice::kLeft, TSignalFollowerDevice::kRight}) {
    follower->mInputMode.SetEnumValue(mode);
    PumpUntilIdle();
    TKitStereo block(2000, 32768.0f, -32768.0f);
    Process(*dsp, block);
    // 32768 x 0.00001 = 0.32768 for both modes. The right channel is negative, so this also shows
    // that the size of the level counts and not its sign.
    EXPECT_NEAR(dsp->Envelope(), 0.32768f, 1e-4f) << mode;
  }
}

TEST_F(SignalFollowerDeviceTest, CutoffsAwayFromTheirEndStopsSwitchTheSideFiltersOn) {
  const TPtr<TSignalFollowerDevice> follower = NewFollower();
  const TPtr<TSignalFollowerDspDevice> dsp = NewDsp(*follower);
  EXPECT_FALSE(dsp->FiltersOn());
  SetAudioValue(follower->HighPass(), 10.0f);
  EXPECT_TRUE(dsp->FiltersOn());
  // The low-pass leaves its end stop before the high-pass goes back to its own, so the next check
  // sees the low-pass alone keep the filters on.
  SetAudioValue(follower->LowPass(), 100.0f);
  SetAudioValue(follower->HighPass(), 0.0f);
  EXPECT_TRUE(dsp->FiltersOn());
  SetAudioValue(follower->LowPass(), 127.0f);
  EXPECT_FALSE(dsp->FiltersOn());

  // A high-pass at its top keeps a DC level from the follower; listening puts the filtered side
  // signal out in place of the input.
  SetAudioValue(follower->HighPass(), 127.0f);
  // The jump from 0 to 20000 at the first frame passes a high-pass for a moment. The short release
  // lets the envelope drop again before the block ends.
  SetAudioValue(follower->Release(), 0.0001f);
  follower->mListenToInput.SetValue(true);
  PumpUntilIdle();
  TKitStereo dc(4096, 20000.0f, 20000.0f);
  Process(*dsp, dc);
  EXPECT_LT(dsp->Envelope(), 0.05f);
  // The block is processed in place, so its last frame is the output once the filter has settled.
  EXPECT_LT(std::fabs(dc.mLeft.back()), 1.0f);
  EXPECT_LT(std::fabs(dc.mRight.back()), 1.0f);
  // Back at the end stops the filters are off and cleared: listening passes the input as it is.
  SetAudioValue(follower->HighPass(), 0.0f);
  TKitStereo again(64, 20000.0f, 20000.0f);
  Process(*dsp, again);
  // An exact match at the very first frame leaves no room for a remainder of the old filter state.
  EXPECT_EQ(again.mLeft[0], 20000.0f);
  EXPECT_EQ(again.mRight[63], 20000.0f);
}

TEST_F(SignalFollowerDeviceTest, TheLookAheadDelaysTheOutputAndIsReportedWithDelayCompensation) {
  const TPtr<TSignalFollowerDevice> follower = NewFollower();
  const TPtr<TSignalFollowerDspDevice> dsp = NewDsp(*follower);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // At 48 kHz a millisecond is 48 frames, so the 10 ms below have to come out as 480.
    dsp->ChangeSampleRate(48000);
  }
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  const TPtr<TFollowerLatencyCounter> latency(new TFollowerLatencyCounter());
  dsp->LatencyChangedObservable().AddNotifier(latency.Get(), &TFollowerLatencyCounter::OnLatencyChanged);
  SetProperty(follower->mLookAhead, 10.0f);
  EXPECT_EQ(latency->mCount, 1);
  SetProperty(follower->mLookAhead, 10.0f);
  EXPECT_EQ(latency->mCount, 1) << "the same look-ahead";
  // The new delay is taken up while blocks run. An impulse sent during the crossfade would come
  // out at two places, so silence goes through first.
  Settle(*dsp);
  EXPECT_EQ(dsp->LatencyInSamples(), 480);
  // One frame more than the delay: to read 480 frames back, the line must hold the current frame
  // as well.
  EXPECT_EQ(dsp->DelayLineLength(), 481);
  EXPECT_EQ(dsp->TailLength(), 480);
  // A bypassed follower has to keep delaying, or its track would run 480 frames ahead of what it
  // reported.
  EXPECT_TRUE(dsp->RunsWhileBypassed());
  EXPECT_EQ(ImpulseDelay(*dsp, false), 480);
  EXPECT_EQ(ImpulseDelay(*dsp, true), 480) << "bypassed, the delay stays";

  // Listening: the filtered side signal comes out as late as the input would.
  follower->mListenToInput.SetValue(true);
  PumpUntilIdle();
  EXPECT_EQ(ImpulseDelay(*dsp, false), 480);

  // Without compensation nothing would make up for the delay on other tracks, so the look-ahead
  // has to vanish from the output and from the reported latency, with one more notification.
  TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn = false;
  PumpUntilIdle();
  Settle(*dsp);
  EXPECT_EQ(latency->mCount, 2);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_EQ(dsp->DelayLineLength(), 0);
  EXPECT_EQ(ImpulseDelay(*dsp, false), 0);
  // The preferences are a single shared instance. Left off, they would take the look-ahead away
  // from tests that run later.
  TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn = true;
  PumpUntilIdle();
  EXPECT_EQ(dsp->LatencyInSamples(), 480);
  EXPECT_EQ(latency->mCount, 3);
  // Removed while both are still there: the counter is declared after the device, so its pointer
  // is released first.
  dsp->LatencyChangedObservable().RemoveNotifier(latency.Get(), &TFollowerLatencyCounter::OnLatencyChanged);
}

TEST_F(SignalFollowerDeviceTest, ProcessingAllocatesNothing) {
  const TPtr<TSignalFollowerDevice> follower = NewFollower();
  const TPtr<TSignalFollowerDspDevice> dsp = NewDsp(*follower);
  // Both filters, the look-ahead and listening are on, so the measured block takes the longer way
  // through the device.
  SetAudioValue(follower->HighPass(), 30.0f);
  SetAudioValue(follower->LowPass(), 90.0f);
  SetProperty(follower->mLookAhead, 5.0f);
  follower->mListenToInput.SetValue(true);
  PumpUntilIdle();
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
}

TEST_F(SignalFollowerDeviceTest, ChainRunsGiveTheSameOutput) {
  TKitChainSetup setup{"SignalFollowerDevice", [](TFilterDevice& document) {
                         auto& follower = static_cast<TSignalFollowerDevice&>(document);
                         follower.HighPass().mValue = 40.0f;
                         follower.LowPass().mValue = 100.0f;
                         follower.mLookAhead.SetValue(2.0f);
                         follower.mListenToInput.SetValue(true);
                       }};
  setup.mEdits = {{3, [](TFilterDevice& document) {
                     // 10 is still away from the end stop at 0, so this edit moves the cutoff of a
                     // running filter and does not switch it off.
                     static_cast<TSignalFollowerDevice&>(document).HighPass().mValue = 10.0f;
                   }}};
  ExpectChainRunsAlike(setup, "SignalFollower");
}

// A follower at the front of track 1's chain, aimed at the spy after it.
class SignalFollowerChainTest : public MetaDspDeviceTestBase {
protected:
  // Builds the document first, as the device is made on its bare pointer, and inserts the device
  // at index 0. That moves the spy to index 1, the place the link's effect value names and Tick
  // reads from. The short release lets a few hundred silent frames bring the envelope to 0.
  TSignalFollowerDspDevice& AddFollower() {
    mpDocument = TPtr<TSignalFollowerDevice>(new TSignalFollowerDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    auto* device = new TSignalFollowerDspDevice(mpDocument.Get());
    Chain(1).InsertDevice(device, 0);
    TMetaDeviceLink& link = mpDocument->Link(0);
    link.Track().AudioValue().SetValue(-1.0f);
    link.Effect().AudioValue().SetValue(1.0f);
    link.Parameter().AudioValue().SetValue(static_cast<float>(TSpyDspDocument::kAmountIndex));
    mpDocument->Release().AudioValue().SetValue(0.0001f);
    device->WakeUp();
    return *device;
  }
  void TearDown() override {
    // The base goes first: the device was built on the document's bare pointer, so the document
    // has to outlast it.
    MetaDspDeviceTestBase::TearDown();
    mpDocument = nullptr;
  }
  // The value one tick sends; -1 when it sends none.
  float Tick(TSignalFollowerDspDevice& dsp) {
    TMetaDeviceLink& link = mpDocument->Link(0);
    // A marker outside the 0 to 1 the tests send: if it is still there after the tick, nothing was
    // sent. A send of 0 stays distinguishable from no send.
    link.mCurrentOutputValue.store(-1.0f);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      dsp.OnTick();
    }
    const float sent = link.mCurrentOutputValue.load();
    if (sent >= 0.0f) {
      // A value in the link is not enough: it also has to have arrived at the spy's parameter.
      EXPECT_FLOAT_EQ(Amount(Spy(Chain(1), 1)), sent);
    }
    return sent;
  }
  // Runs one block with the same level on both channels, so L+R sees that level. It makes no tick,
  // so the envelope moves without a send.
  static void Feed(TSignalFollowerDspDevice& dsp, int frames, float level) {
    std::vector<float> left(static_cast<std::size_t>(frames), level);
    std::vector<float> right(static_cast<std::size_t>(frames), level);
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp.BeginBlock();
    dsp.Process(left.data(), right.data(), frames);
    dsp.EndBlock();
  }
  TPtr<TSignalFollowerDevice> mpDocument;
};

TEST_F(SignalFollowerChainTest, AFallToSilenceSendsEachTickAndEndsWithOneSendOfTheLowValue) {
  TSignalFollowerDspDevice& dsp = AddFollower();
  SetValue(mpDocument->Link(0).Min(), 0.25f);
  SetValue(mpDocument->Link(0).Max(), 0.75f);
  EXPECT_EQ(Tick(dsp), 0.25f) << "the link change leaves once";
  EXPECT_EQ(Tick(dsp), -1.0f);
  Feed(dsp, 256, 32768.0f);
  // The envelope at 1 maps to the top of the range: 0.25 + 1 x (0.75 - 0.25) = 0.75.
  EXPECT_NEAR(Tick(dsp), 0.75f, 1e-6f);
  EXPECT_NEAR(Tick(dsp), 0.75f, 1e-6f) << "a moving envelope sends every tick";
  // The release of 0.1 ms is 4.41 frames at 44100 Hz, so four silent frames leave the envelope
  // part of the way down.
  Feed(dsp, 4, 0.0f);
  const float falling = Tick(dsp);
  EXPECT_GT(falling, 0.25f);
  EXPECT_LT(falling, 0.75f);
  Feed(dsp, 400, 0.0f);
  EXPECT_EQ(dsp.Envelope(), 0.0f);
  EXPECT_FALSE(dsp.IsMoving());
  // The tick after the fall still has to send, or the target would stay at the last value it got
  // on the way down.
  EXPECT_EQ(Tick(dsp), 0.25f) << "one last send of Min";
  EXPECT_EQ(Tick(dsp), -1.0f);
  EXPECT_EQ(Tick(dsp), -1.0f);

  // "Dest. Offset" at -100 % holds everything at 0.
  SetValue(mpDocument->DestOffset(), 0.0f);
  SetValue(mpDocument->Link(0).Min(), 0.0f);
  SetValue(mpDocument->Link(0).Max(), 1.0f);
  Feed(dsp, 64, 32768.0f);
  // The offset takes the whole range away: 1 - 1 = 0. This is a real send of 0, unlike the -1 of a
  // silent tick.
  EXPECT_EQ(Tick(dsp), 0.0f);
  // Min = Max sends nothing, however the envelope moves.
  SetValue(mpDocument->Link(0).Max(), 0.0f);
  Feed(dsp, 64, 32768.0f);
  EXPECT_EQ(Tick(dsp), -1.0f);
}

TEST_F(SignalFollowerChainTest, ABypassedFollowerSendsNothingAtItsTicks) {
  TSignalFollowerDspDevice& dsp = AddFollower();
  // Min and Max were not touched after AddFollower, so no link change is waiting, unlike in the
  // test above.
  EXPECT_EQ(Tick(dsp), -1.0f);
  // Brings the envelope to full level before the bypass, so that there is something a tick could
  // send.
  Feed(dsp, 256, 32768.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDocument->SetActiveAudioValue(false);
  }
  PumpUntilIdle();
  EXPECT_EQ(Tick(dsp), -1.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDocument->SetActiveAudioValue(true);
  }
  PumpUntilIdle();
  // No frames were fed since the bypass, so this value comes from the envelope as it stood before
  // it.
  EXPECT_NEAR(Tick(dsp), 1.0f, 1e-6f);
}

TEST_F(SignalFollowerChainTest, TicksAndSendsAllocateNothing) {
  TSignalFollowerDspDevice& dsp = AddFollower();
  // The first block and the first tick run before the count is taken, and the vectors are made
  // before it too, so the difference covers the loop alone.
  Feed(dsp, 64, 32768.0f);
  Tick(dsp);
  std::vector<float> left(64, 0.0f);
  std::vector<float> right(64, 0.0f);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    // 16 x 64 = 1024 silent frames take the envelope from full level down to 0, so ticks during
    // the fall and after it are both counted.
    for (int step = 0; step < 16; ++step) {
      dsp.BeginBlock();
      dsp.Process(left.data(), right.data(), 64);
      dsp.OnTick();
      dsp.EndBlock();
    }
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
