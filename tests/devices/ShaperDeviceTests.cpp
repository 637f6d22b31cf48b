// The old "Shaper": the threshold, the envelope's attack and release, the smoothed start after
// a reset, the divisors of damaged files, its old chunk in both byte orders, its saved members,
// its run through chains, and the generic view it lends to the kinds that borrow it.

#include "devices/dynamics/ShaperDspDevice.h"
#include "devices/native/NativeDeviceTable.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/ShaperDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Tests the old Shaper from its file formats down to single samples. Model parameters feed a DSP
// device that follows the input with an envelope, smooths that envelope, and shapes samples above
// the threshold once the smoothed value is above it too; everything is then multiplied by the
// gain. Envelope state carries over from one Process call to the next, so tests use a fresh DSP
// where earlier samples must not count, and one-frame steps where the state matters. The last test
// collects view registrations through a global hook, which has to be set before registering and
// cleared after it.
constexpr float kShaperGain = 1.2999999523162842f;
// The default threshold, which is also where the envelope of a newly made DSP stands. After Reset
// it starts from kResetEnvelope instead.
constexpr float kShaperThreshold = 8384.0f;

class ShaperDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TShaperDevice> NewShaper() { return CreateAs<TShaperDevice>("ShaperDevice"); }
  static TPtr<TShaperDspDevice> NewShaperDsp(TShaperDevice& shaper) {
    // Lets pending work finish first, so the DSP is built from a model that has settled.
    PumpUntilIdle();
    return CreateDspAs<TShaperDspDevice>(shaper);
  }
  // One frame, the same value on both channels; answers the left output.
  static float Step(TShaperDspDevice& dsp, float value) {
    // A block of a single frame lets a test read the envelope after every sample. Since both
    // channels get the same value, their envelopes stay equal.
    TKitStereo frame(1, value, value);
    Process(dsp, frame);
    return frame.mLeft[0];
  }
  // An old song's settings: threshold 4000, ratio 4, attack 200, release 20000, gain 1.
  TChunkLayout OldSongChunk() const {
    // The fields add up to 22 bytes, 1 + 1 + 5 * 4, the size given to ExpectChunkCases. The second
    // byte is unused; a value other than zero shows that reading skips it.
    return {TChunkField::Byte(1),       TChunkField::Byte(0x5a),     TChunkField::Int32(4000),
            TChunkField::Float(4.0f),   TChunkField::Int32(200),     TChunkField::Int32(20000),
            TChunkField::Float(1.0f)};
  }
};

TEST_F(ShaperDeviceTest, QuietSignalsPassTimesTheGainAndTheThresholdItselfIsNotShaped) {
  const TPtr<TShaperDevice> shaper = NewShaper();
  const TPtr<TShaperDspDevice> dsp = NewShaperDsp(*shaper);
  EXPECT_EQ(dsp->ThresholdInSamples(), 8384);
  TKitStereo block(2048, 0.0f, 0.0f);
  for (int i = 0; i < block.Frames(); ++i) {
    // The peak of 8000 stays below the threshold of 8384, so no sample is shaped and the expected
    // output is a plain product that can be compared exactly.
    block.mLeft[static_cast<std::size_t>(i)] = 8000.0f * std::sin(0.01f * static_cast<float>(i));
    // -0.0 equals 0.0 in a comparison, so only the sign bit, read further down, can show whether
    // the sign survived.
    block.mRight[static_cast<std::size_t>(i)] = -0.0f;
  }
  const TKitStereo input = block;
  Process(*dsp, block);
  for (int i = 0; i < block.Frames(); ++i) {
    ASSERT_EQ(block.mLeft[static_cast<std::size_t>(i)], input.mLeft[static_cast<std::size_t>(i)] * kShaperGain) << i;
  }
  // -0.0 keeps its sign.
  EXPECT_TRUE(std::signbit(block.mRight[0]));

  // Exactly at the threshold, and at most 10: the envelope stays; 11 releases it.
  struct TEnvelopeCase {
    float mValue;
    bool mStays;
  };
  // The envelope has two borders where nothing moves: a level of exactly the threshold does not
  // attack, and levels up to 10 do not release. 11 is the first whole number above that and starts
  // the release.
  for (const TEnvelopeCase c : {TEnvelopeCase{kShaperThreshold, true}, {-kShaperThreshold, true}, {10.0f, true},
                                {-10.0f, true}, {0.0f, true}, {11.0f, false}}) {
    SCOPED_TRACE(c.mValue);
    // A new DSP for each case, as the envelope left by one value would shift the expected result
    // of the next.
    const TPtr<TShaperDspDevice> fresh = NewShaperDsp(*shaper);
    EXPECT_EQ(Step(*fresh, c.mValue), c.mValue * kShaperGain);
    // One release step takes away 1 / release of the envelope: with 100000 samples, 8384 becomes
    // about 8383.916.
    const float expected = c.mStays ? kShaperThreshold : kShaperThreshold * (1.0f - 1.0f / 100000.0f);
    EXPECT_EQ(fresh->Envelope(0), expected);
    EXPECT_EQ(fresh->Envelope(1), expected);
  }
}

TEST_F(ShaperDeviceTest, AfterResetShapingWaitsForTheSmoothedEnvelope) {
  const TPtr<TShaperDevice> shaper = NewShaper();
  const TPtr<TShaperDspDevice> dsp = NewShaperDsp(*shaper);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->Reset();
  }
  EXPECT_EQ(dsp->Envelope(0), TShaperDspDevice::kResetEnvelope);
  EXPECT_EQ(dsp->SmoothedEnvelope(0), 0.0f);
  // Negative on purpose: the level is judged by magnitude, and the shaped sample must get its sign
  // back.
  constexpr float kLoud = -20000.0f;
  // Only the part above the threshold is divided by the ratio: (20000 - 8384) / 3 = 3872, plus
  // 8384 is 12256, times the gain of 1.3 about 15932.8.
  const float shaped = -((20000.0f - kShaperThreshold) / 3.0f + kShaperThreshold) * kShaperGain;
  // Stays -1 if no sample is shaped within 5000 frames, and the lower bound after the loop then
  // fails.
  int firstShaped = -1;
  float previousEnvelope = dsp->Envelope(0);
  for (int i = 0; i < 5000 && firstShaped < 0; ++i) {
    const float out = Step(*dsp, kLoud);
    // The envelope grows towards 16384 by 1 / attack of the remaining way.
    const float grown = previousEnvelope * (1.0f + (1.0f - previousEnvelope / 16384.0f) / 1000.0f);
    ASSERT_EQ(dsp->Envelope(0), grown) << i;
    previousEnvelope = grown;
    // The smoothed envelope decides, not the sample's own level. Until it passes the threshold, a
    // sample of 20000 leaves at full height times the gain; from the first frame above it the
    // output is fully shaped, with no blend between the two.
    if (dsp->SmoothedEnvelope(0) > kShaperThreshold) {
      EXPECT_EQ(out, shaped) << i;
      firstShaped = i;
    } else {
      ASSERT_EQ(out, kLoud * kShaperGain) << i;
    }
  }
  // The smoother covers 1/123 of the way per sample towards an envelope that starts at the
  // threshold itself: a few hundred samples pass unshaped.
  EXPECT_GT(firstShaped, 100);
  EXPECT_LT(firstShaped, 600);
  EXPECT_EQ(Step(*dsp, kLoud), shaped);
  // A sample barely above the threshold is shaped at once, as the smoothed envelope is still high
  // from the loud ones: 616 / 3 + 8384 = 8589.33, times 1.3 about 11166.1.
  EXPECT_EQ(Step(*dsp, 9000.0f), ((9000.0f - kShaperThreshold) / 3.0f + kShaperThreshold) * kShaperGain);
}

TEST_F(ShaperDeviceTest, ParametersAreCutToWholeSamplesAndDivisorsStayAwayFromZero) {
  const TPtr<TShaperDevice> shaper = NewShaper();
  const TPtr<TShaperDspDevice> dsp = NewShaperDsp(*shaper);
  struct TParameterCase {
    const char* mName;
    TFilterDeviceParameter* mParameter;
    float mValue;
    int32_t mAttack;
    int32_t mRelease;
    float mRatio;
  };
  // The cases build on each other: one DSP takes them all in order, and each row expects what
  // earlier rows left behind. Attack stays at 1 after the second row, so moving a row changes the
  // numbers expected after it.
  const TParameterCase cases[] = {
      {"attack 1000.7 acts as 1000", &shaper->Attack(), 1000.7f, 1000, 100000, 3.0f},
      {"attack 0", &shaper->Attack(), 0.0f, 1, 100000, 3.0f},
      {"release -5", &shaper->Release(), -5.0f, 1, 1, 3.0f},
      {"release beyond any int", &shaper->Release(), 1e20f, 1, std::numeric_limits<int32_t>::max(), 3.0f},
      {"ratio 0", &shaper->Ratio(), 0.0f, 1, std::numeric_limits<int32_t>::max(), 0.01f},
      {"ratio no number", &shaper->Ratio(), std::numeric_limits<float>::quiet_NaN(), 1,
       std::numeric_limits<int32_t>::max(), 0.01f},
      {"ratio 2.5", &shaper->Ratio(), 2.5f, 1, std::numeric_limits<int32_t>::max(), 2.5f},
  };
  for (const TParameterCase& c : cases) {
    SCOPED_TRACE(c.mName);
    SetAudioValue(*c.mParameter, c.mValue);
    EXPECT_EQ(dsp->AttackInSamples(), c.mAttack);
    EXPECT_EQ(dsp->ReleaseInSamples(), c.mRelease);
    EXPECT_EQ(dsp->Ratio(), c.mRatio);
  }
  // With the shortest times and the smallest ratio loud samples still come out as numbers.
  SetAudioValue(shaper->Release(), 0.0f);
  // A ratio of 0 acts as 0.01, so the part above the threshold is multiplied by 100 rather than
  // divided by zero. Attack is still 1 from the table, which makes this the most extreme setting
  // of all divisors together.
  SetAudioValue(shaper->Ratio(), 0.0f);
  SetAudioValue(shaper->Threshold(), 100.7f);
  EXPECT_EQ(dsp->ThresholdInSamples(), 100);
  TKitStereo block = FixtureBlock(4096);
  Process(*dsp, block);
  for (const float sample : block.mLeft) {
    ASSERT_TRUE(std::isfinite(sample)) << sample;
  }
}

TEST_F(ShaperDeviceTest, OldChunksInBothByteOrders) {
  // A chunk cut short leaves the defaults.
  const std::vector<float> defaults = {8384.0f, 3.0f, 1000.0f, 100000.0f, kShaperGain};
  // The first byte becomes the flag in the fourth column: 1 gives true and 0 gives false. Values
  // beyond the ranges are kept as read, such as an attack of -3, because the DSP does the
  // limiting. A chunk that ends too early must change nothing: the one cut in the gain has four
  // complete fields before the cut, and still none of them may stick.
  const std::vector<TKitChunkCase> cases = {
      {"an old song", OldSongChunk(), 0, true, {4000.0f, 4.0f, 200.0f, 20000.0f, 1.0f}, ""},
      {"beyond the ranges, the second byte set",
       {TChunkField::Byte(0), TChunkField::Byte(0xff), TChunkField::Int32(0), TChunkField::Float(0.0f),
        TChunkField::Int32(-3), TChunkField::Int32(0), TChunkField::Float(9.0f)},
       0,
       false,
       {0.0f, 0.0f, -3.0f, 0.0f, 9.0f},
       ""},
      {"cut in the gain", OldSongChunk(), 1, true, defaults,
       "Unexpected end of file!"},
      {"cut after the unused byte", OldSongChunk(), 16, true,
       defaults, "Unexpected end of file!"},
  };
  // The getter's order must match the order of the expected values in each case: threshold, ratio,
  // attack, release, gain.
  ExpectChunkCases<TShaperDevice>(&NewShaper, 22, cases, [](TShaperDevice& device) {
    return std::vector<TFilterDeviceParameter*>{&device.Threshold(), &device.Ratio(), &device.Attack(), &device.Release(), &device.Gain()};
  });
}

TEST_F(ShaperDeviceTest, TheDocumentSavesItsParametersAndProcessingAllocatesNothing) {
  const TPtr<TShaperDevice> shaper = NewShaper();
  EXPECT_EQ(Utf8(shaper->DocumentTypeName()), "ShaperDevice");
  EXPECT_EQ(Utf8(shaper->DeviceName()), "Shaper");
  ExpectParameterNames(*shaper, {"Threshold", "Ratio", "Attack", "Release", "Gain"});
  EXPECT_EQ(shaper->Gain().DefaultValue(), kShaperGain);
  EXPECT_EQ(ParameterText(shaper->Attack(), 1000.0f), "1000 ms");
  EXPECT_EQ(ParameterText(shaper->Release(), 1323.0f), "1323 ms");
  EXPECT_EQ(ParameterText(shaper->Ratio(), 3.0f), "3.000");
  // Differs from the default of 100000, so the value read back from the file can only come from
  // this write.
  shaper->Release().mValue = 4410.0f;
  ExpectSavedMembers(*shaper, {"Threshold", "Ratio", "Attack", "Release", "Gain"});
  EXPECT_EQ(XmlValue(WrittenXml(*shaper, "shaper.xml"), "string(/*/Release/Value)"), "4410");

  const TPtr<TShaperDspDevice> dsp = NewShaperDsp(*shaper);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_FALSE(dsp->RunsWhileBypassed());
  // The Shaper may sleep as soon as its input ends, while both ring modulators wait for a tail.
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
}

TEST_F(ShaperDeviceTest, AnOldSongsShaperRendersAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "ShaperDevice";
  setup.mConfigure = [this](TFilterDevice& device) {
    // An ASSERT needs a function returning void and leaves only this lambda when it fails; the
    // render that follows would still run.
    ASSERT_EQ(ReadChunk(device, OldSongChunk(), kChunkReversed).mError, "");
  };
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TShaperDevice&>(device).Ratio().mValue = 8.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "Shaper-OldSong");
  ASSERT_FALSE(rendered.empty());
}

// Old songs create the three old kinds by name; the browser does not list them.
TEST_F(ShaperDeviceTest, TheOldKindsAreCreatedByNameAndListedAtLevelZero) {
  struct TKindCase {
    const char* mDeviceName;
    const char* mTypeName;
  };
  // The third row shows why both names are listed: LofiMat belongs to LofiDevice, so a type name
  // cannot be built from a device name.
  for (const TKindCase c : {TKindCase{"Shaper", "ShaperDevice"}, {"Distortion", "DistortionDevice"},
                            {"LofiMat", "LofiDevice"}}) {
    SCOPED_TRACE(c.mDeviceName);
    const TPtr<TFilterDevice> byName = CreateByDeviceName(c.mDeviceName);
    ASSERT_TRUE(byName);
    EXPECT_EQ(Utf8(byName->DocumentTypeName()), c.mTypeName);
    const TPtr<TFilterDevice> byType = CreateByTypeName(c.mTypeName);
    ASSERT_TRUE(byType);
    EXPECT_EQ(Utf8(byType->DeviceName()), c.mDeviceName);
    EXPECT_TRUE(CreateDsp(*byType));
    const std::vector<TDeviceDescription> descriptions =
        TFilterDeviceFactory::Instance()->GetDevices(TString(u"Audio/Effects/Native"));
    const auto description =
        std::find_if(descriptions.begin(), descriptions.end(),
                     [&](const TDeviceDescription& d) { return Utf8(d.mDeviceName) == c.mDeviceName; });
    // Has to stop the test here, since the next line reads through the iterator and an end
    // iterator must not be dereferenced.
    ASSERT_NE(description, descriptions.end());
    // Level 0 does not remove a kind from the factory's list; its description is still found
    // there.
    EXPECT_EQ(description->mVisibility, 0);
  }
}

// The kinds without a view of their own borrow the Shaper's: once a view is bound to the
// Shaper, the registry hands that creator for them too.
TReferenceCountable* CreateStubShaperView(TFilterDevice* device) {
  // The new object belongs to the caller. The test itself only compares this function's address to
  // recognise the entries bound to it.
  auto* view = new TReferenceCountable();
  (void)device;
  return view;
}

// The hook below is a lambda without captures, so it cannot reach a local variable of the test;
// this static list is where it leaves the entries.
std::vector<TNativeDeviceViewCreatorEntry>& ShaperViewEntries() {
  static std::vector<TNativeDeviceViewCreatorEntry> entries;
  return entries;
}

TEST_F(ShaperDeviceTest, AViewBoundToTheShaperServesTheKindsThatBorrowIt) {
  // Static storage outlives a test, so entries from an earlier run in the same process must not be
  // counted again.
  ShaperViewEntries().clear();
  SetNativeDeviceViewCreatorsHook([](const std::vector<TNativeDeviceViewCreatorEntry>& entries) {
    ShaperViewEntries().insert(ShaperViewEntries().end(), entries.begin(), entries.end());
  });
  // The binding takes the row's index plus one. It has to come before the registration, which
  // hands out the creators bound by then.
  ASSERT_TRUE(BindNativeDeviceView(ShaperNativeDeviceRowIndex() + 1, &CreateStubShaperView));
  TKorvaneTrackDspsFactory::Instance()->RegisterNativeDevices();
  // Without this, a registration in a later test would go on adding entries to the static list.
  SetNativeDeviceViewCreatorsHook(nullptr);

  std::vector<std::string> borrowers;
  for (const TNativeDeviceViewCreatorEntry& entry : ShaperViewEntries()) {
    if (entry.mCreator == &CreateStubShaperView) {
      // Copies the name into a string of its own, as the entries are released before the
      // comparison.
      borrowers.push_back(Utf8(entry.mClassName));
    }
  }
  // The hook's list lives in static storage: it gives its names back before the leak check.
  std::vector<TNativeDeviceViewCreatorEntry>().swap(ShaperViewEntries());
  // Sorted so that the check does not depend on the order of registration.
  std::sort(borrowers.begin(), borrowers.end());
  // The Shaper itself is in the list, next to the five kinds that borrow its view. These are class
  // names with their leading T, unlike the document type names used elsewhere in the tests.
  EXPECT_EQ(borrowers, (std::vector<std::string>{"TComb2Device", "TCombDevice", "TGateDevice",
                                                 "TPdcTestDelayDevice", "TReverb3Device", "TShaperDevice"}));
}

}  // namespace
