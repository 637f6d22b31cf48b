// The frame every native device stands on, shown with the program's own kinds: binding and
// creation by name, the parameter flow from document to audio device, and the ramps' snaps.

#include "devices/utility/GainerDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/GainerDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NativeDeviceFrameTest : public NativeDeviceKitTest {};

// Goes round in a circle: the device name gives an object whose type name is checked, then that
// type name gives a second object whose device name must be the one started with.
TEST_F(NativeDeviceFrameTest, EveryBuiltKindIsCreatableByNameWithItsAudioDevice) {
  struct TKindCase {
    const char* mDeviceName;
    const char* mTypeName;
  };
  const TKindCase cases[] = {
      {"Gainer", "GainerDevice"},        {"Rodudi", "RodudiDevice"},
      {"Splitter", "SplitterDevice"},    {"#Send", "SendDevice"},
      {"#Multiband Send", "CrossoverDevice"}, {"#Sidechain", "SideChainDevice"},
  };
  for (const TKindCase& c : cases) {
    SCOPED_TRACE(c.mDeviceName);
    const TPtr<TFilterDevice> byName = CreateByDeviceName(c.mDeviceName);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->DocumentTypeName().ToStdString(TString::kEncodingUtf8), c.mTypeName);
    const TPtr<TFilterDevice> byType = CreateByTypeName(c.mTypeName);
    ASSERT_TRUE(byType);
    EXPECT_EQ(byType->DeviceName().ToStdString(TString::kEncodingUtf8), c.mDeviceName);
    const TPtr<TDspDevice> dsp = CreateDsp(*byType);
    ASSERT_TRUE(dsp);
    EXPECT_EQ(dsp->Document(), byType.Get());
  }
}

TEST_F(NativeDeviceFrameTest, AnEqualValueNotifiesNobody) {
  const TPtr<TGainerDevice> gainer = CreateAs<TGainerDevice>("GainerDevice");
  gainer->Volume().mValue = 0.5f;
  // The change to 0.5 is worked off before the DSP device and the recorders exist, so the
  // recorders see nothing of this setup.
  PumpUntilIdle();
  const TPtr<TGainerDspDevice> dsp = CreateDspAs<TGainerDspDevice>(*gainer);
  TModelBangRecorder audio(gainer->Volume().AudioValue());
  TModelBangRecorder document(gainer->Volume().mValue);
  gainer->Volume().mValue = 0.5f;
  {
    // The audio side value is set under the audio thread role. The scope ends before
    // PumpUntilIdle, which runs in the test's ordinary role again.
    const TScopedThreadRole role(kThreadRoleAudio);
    gainer->Volume().AudioValue().SetValue(0.5f);
  }
  PumpUntilIdle();
  EXPECT_TRUE(audio.TakeCodes().empty());
  EXPECT_TRUE(document.TakeCodes().empty());
  // A different value reaches both sides.
  gainer->Volume().mValue = 0.75f;
  PumpUntilIdle();
  EXPECT_EQ(audio.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(dsp->GainRamp().mTarget, 0.75f);
}

// Each case starts ramps, lets them run for a few frames, triggers the occasion and then renders a
// single frame, which must already carry the target gains.
TEST_F(NativeDeviceFrameTest, PlaybackStartAndWakingPutGlidingRampsOnTheirTargets) {
  struct TSnapCase {
    const char* mName;
    std::function<void(TDspDevice&)> mOccasion;
  };
  const TSnapCase cases[] = {
      {"playback start", [](TDspDevice& device) { device.NotifyPlaybackStarted(0.0); }},
      {"waking", [](TDspDevice& device) { device.WakeUp(); }},
  };
  for (const TSnapCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TGainerDevice> gainer = CreateAs<TGainerDevice>("GainerDevice");
    const TPtr<TGainerDspDevice> dsp = CreateDspAs<TGainerDspDevice>(*gainer);
    const TScopedThreadRole audio(kThreadRoleAudio);
    gainer->Volume().AudioValue().SetValue(2.0f);
    gainer->Panning().AudioValue().SetValue(0.0f);
    TKitStereo gliding(8, 10.0f, 10.0f);
    dsp->Process(gliding.mLeft.data(), gliding.mRight.data(), 8);
    // Guards the setup: input 10 times volume 2 is 20, and the eighth sample must still lie below
    // it. If the ramp had arrived by itself, the checks after the occasion would prove nothing.
    ASSERT_LT(gliding.mLeft[7], 20.0f);
    c.mOccasion(*dsp);
    TKitStereo first(1, 10.0f, 10.0f);
    dsp->Process(first.mLeft.data(), first.mRight.data(), 1);
    // Compared exactly, without tolerance, so the grouping matters: volume times pan gain first,
    // then the input. Float products can differ in the last bit when grouped otherwise.
    EXPECT_EQ(first.mLeft[0], 10.0f * (2.0f * dsp->PanRamp().mLeftGain.mTarget));
    EXPECT_EQ(first.mRight[0], 0.0f);
  }
}

// Covers a ramp that could not end by stepping. The gap above 1 is 2^-23, and 1/256 of it is
// 2^-31, which added to 1.0f rounds back to 1.0f, so the current value would stay where it is.
TEST_F(NativeDeviceFrameTest, ARampWithinOneStepOfItsTargetIsSettledAtOnce) {
  const TPtr<TGainerDevice> gainer = CreateAs<TGainerDevice>("GainerDevice");
  const TPtr<TGainerDspDevice> dsp = CreateDspAs<TGainerDspDevice>(*gainer);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The next float above 1: one step of 1/256 of that distance changes nothing.
  const float nearlyOne = std::nextafter(1.0f, 2.0f);
  gainer->Volume().AudioValue().SetValue(nearlyOne);
  // No Process call comes in between, so the ramp has to settle while the new value is being set.
  EXPECT_EQ(dsp->GainRamp().mCurrent, nearlyOne);
  EXPECT_FALSE(dsp->GainRamp().IsRamping());
}

}  // namespace
