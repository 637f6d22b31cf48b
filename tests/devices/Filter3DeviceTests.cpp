// "Filter 3": its new document, the names and converters over model × type, the saved members,
// the chunked designs while gliding, the glide speeds, the state rules of type and model
// changes, the settled responses, the response set-up and its runs through chains.

#include "devices/filters/Filter3DspDevice.h"
#include "document/Observer.h"
#include "dsp/CurveLookups.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/Filter3ValueConverters.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/LadderFilter.h"
#include "dsp/filters/RbjBiquad.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter3Device.h"
#include "model/hooks/PlayerEngineHook.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Checks the Filter 3 document device, its audio-side device and the conversions between them.
// Tests change the model or a parameter on the document side and call PumpUntilIdle, which
// delivers the change to the labels and to an existing audio device; that device then steps its
// glides and designs the selected filter while it processes. Besides output samples, the tests
// read its design counter, glides and filter histories. The two impulse helpers work as a pair:
// one records a response, the other evaluates it at a single frequency.
class Filter3DeviceTest : public NativeDeviceKitTest {
protected:
  // The curve tables, as the audio engine's start-up fills them.
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }

  static TPtr<TFilter3Device> NewFilter3() { return CreateAs<TFilter3Device>("Filter3Device"); }

  // The kit's tones, the same on both channels.
  static TKitStereo Filter3Signal(int frames) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(0, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(0, 0, i);
    }
    return block;
  }

  // The magnitude at `frequency` of the device's left impulse response.
  static double Filter3ImpulseMagnitude(const std::vector<float>& response, double frequency) {
    // This sums a Fourier transform directly at one frequency, so the probe need not fall on a bin
    // of an FFT. The 44100 is fixed, so the device must run at that rate, and the response must be
    // long enough to have died away.
    std::complex<double> sum;
    for (std::size_t i = 0; i < response.size(); ++i) {
      sum += static_cast<double>(response[i]) *
             std::polar(1.0, -2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 44100.0);
    }
    return std::abs(sum);
  }

  // The impulse is 1.0, so the evaluated response is the gain itself without any scaling. The
  // device keeps whatever state it has, so pass one that hasn't processed anything yet.
  static std::vector<float> Filter3Impulse(TDspDevice& device, int frames) {
    TKitStereo block(frames, 0.0f, 0.0f);
    block.mLeft[0] = 1.0f;
    block.mRight[0] = 1.0f;
    Process(device, block);
    return block.mLeft;
  }
};

TEST_F(Filter3DeviceTest, NewDeviceStartsAsTheOpenBiquadLowPass) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->DeviceName(), TString("Filter 3"));
  EXPECT_EQ(filter->DisplayName(), TString("Filter"));
  EXPECT_EQ(filter->DocumentTypeName(), TString("Filter3Device"));
  TFilterDeviceParameter* parameters[] = {&filter->Type(), &filter->Frequency(), &filter->Q(), &filter->Gain(),
                                          &filter->Inertia()};
  const char* names[] = {"Type", "Cutoff", "Resonance", "(void)", "Inertia"};
  const float values[] = {0.0f, 1.0f, 0.0f, -60.0f, 0.0078125f};
  const char* texts[] = {"LowPass", "22.05 kHz", "1.000", "None", "Instant"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(filter->ParameterAt(i + 1), parameters[i]);
    EXPECT_EQ(parameters[i]->DisplayName().Value(), TString(names[i]));
    EXPECT_EQ(parameters[i]->AudioValue().Value(), values[i]);
    EXPECT_EQ(parameters[i]->AudioValueString(), TString(texts[i]));
  }
  EXPECT_EQ(filter->mModel.EnumValue(), TFilter3Device::kRbj4Pole);
  EXPECT_EQ(filter->mResponseRange.Value(), 18.0f);

  // The audio side designs a biquad low-pass at 22050 Hz with Q 1, which it limits itself.
  const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
  TKitStereo block = Filter3Signal(64);
  // The filter is designed during processing, not at creation, so a block has to run before the
  // biquad's values can be read.
  Process(*dsp, block);
  EXPECT_EQ(dsp->Biquad().mKind, 0u);
  EXPECT_EQ(dsp->Biquad().mFrequency, 22050.0);
  EXPECT_EQ(dsp->Biquad().mQ, 1.0);
  // Only the selected model is designed; the order-4 Butterworth still has its undesigned type of
  // -1.
  EXPECT_EQ(dsp->Butterworth4().mType, -1);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  // The tail is a fifth of a second at either rate: 44100 / 5 = 8820 and 48000 / 5 = 9600.
  EXPECT_EQ(TFilter3DspDevice::TailFrames(44100), 8820);
  EXPECT_EQ(TFilter3DspDevice::TailFrames(48000), 9600);
}

TEST_F(Filter3DeviceTest, ControlsAreNamedAndShownAfterModelAndType) {
  struct TLabelCase {
    TFilter3Device::TFilterModel mModel;
    float mType;
    const char* mFrequency;
    const char* mQ;
    const char* mGain;
    // The texts of Q at 0 and of Gain at -60 dB.
    const char* mQText;
    const char* mGainText;
  };
  using D = TFilter3Device;
  // In these rows gain has a name and a text only for types 1 and 4, and the Butterworth models
  // show Q only for types 2 and 3. The same Q value of 0 reads 14.000 for type 2 and 0.001 for
  // type 3 in the biquad model, since the converter changes with the type as well as with the
  // model.
  const TLabelCase cases[] = {
      {D::kRbj4Pole, 0, "Cutoff", "Resonance", "(void)", "1.000", "None"},
      {D::kRbj4Pole, 1, "Cutoff", "Q", "Gain", "1.000", "-60.00 dB"},
      {D::kRbj4Pole, 2, "Freq.", "Q", "(void)", "14.000", "None"},
      {D::kRbj4Pole, 3, "Freq.", "Q", "(void)", "0.001", "None"},
      {D::kRbj4Pole, 4, "Cutoff", "Q", "Gain", "1.000", "-60.00 dB"},
      {D::kRbj4Pole, 5, "Cutoff", "Resonance", "(void)", "1.000", "None"},
      {D::kMoog, 0, "Cutoff", "Resonance", "(void)", "0.000 %", "None"},
      {D::kMoog, 1, "Cutoff", "Resonance", "Gain", "0.000 %", "-60.00 dB"},
      {D::kMoog, 3, "Freq.", "Resonance", "(void)", "0.000 %", "None"},
      {D::kButterworth4, 0, "Cutoff", "(void)", "(void)", "None", "None"},
      {D::kButterworth4, 4, "Cutoff", "(void)", "Gain", "None", "-60.00 dB"},
      {D::kButterworth4, 2, "Freq.", "Q", "(void)", "14.000", "None"},
      {D::kButterworth8, 3, "Freq.", "Q", "(void)", "0.001", "None"},
      {D::kButterworth8, 5, "Cutoff", "(void)", "(void)", "None", "None"},
      // Halves away from zero, then limited to 0 .. 5.
      {D::kButterworth8, 2.5f, "Freq.", "Q", "(void)", "0.001", "None"},
      {D::kRbj4Pole, -0.4f, "Cutoff", "Resonance", "(void)", "1.000", "None"},
  };
  const TPtr<TFilter3Device> filter = NewFilter3();
  for (const TLabelCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mModel) + " " + std::to_string(c.mType));
    filter->mModel.SetEnumValue(c.mModel);
    filter->Type().mValue = c.mType;
    PumpUntilIdle();
    EXPECT_EQ(filter->Frequency().DisplayName().Value(), TString(c.mFrequency));
    EXPECT_EQ(filter->Q().DisplayName().Value(), TString(c.mQ));
    EXPECT_EQ(filter->Gain().DisplayName().Value(), TString(c.mGain));
    EXPECT_EQ(filter->Q().AudioValueString(), TString(c.mQText));
    EXPECT_EQ(filter->Gain().AudioValueString(), TString(c.mGainText));
  }
  // Q typed into the notch's converter; the shelf's gain with two decimals.
  filter->mModel.SetEnumValue(TFilter3Device::kRbj4Pole);
  filter->Type().mValue = 3.0f;
  // Gain has no text for type 3, but its value is kept: after the switch to type 4 it reads -6.00
  // dB.
  filter->Gain().mValue = -6.0f;
  PumpUntilIdle();
  float typed = 0.0f;
  ASSERT_TRUE(filter->Q().ValueConverter()->StringToValue(typed, TString("0.875"), TRange<float>(0.0f, 14.0f)));
  // The converter works backwards from a typed Q of 0.875 to the parameter value 7.
  // ResponseSetUpsDesignFromTheDocumentsValues goes the other way, from the value 7 to a Q of
  // 0.875.
  EXPECT_NEAR(typed, 7.0f, 1e-5f);
  filter->Type().mValue = 4.0f;
  PumpUntilIdle();
  EXPECT_EQ(filter->Gain().AudioValueString(), TString("-6.00 dB"));
  EXPECT_EQ(Filter3TypeOfValue(7.0f), 5);
  EXPECT_EQ(Filter3TypeOfValue(5.4f), 5);
  EXPECT_EQ(Filter3TypeOfValue(5.6f), 5);
  EXPECT_EQ(Filter3TypeOfValue(-3.0f), 0);
}

TEST_F(Filter3DeviceTest, EachLabelUpdateFiresTheBang) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  struct TFilter3BangCounter : TObserver {
    TFilter3BangCounter() : TObserver(kThreadRoleGui) {}
    void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
    int mCount = 0;
  } counter;
  filter->mLabelsChanged.AddNotifier(&counter, &TFilter3BangCounter::OnBang);
  filter->mModel.SetEnumValue(TFilter3Device::kMoog);
  filter->Type().mValue = 2.0f;
  PumpUntilIdle();
  // Both changes were made before a single pump and still give two bangs: the updates aren't
  // merged.
  EXPECT_EQ(counter.mCount, 2);
  // Other parameters leave the labels alone.
  filter->Frequency().mValue = 0.3f;
  PumpUntilIdle();
  EXPECT_EQ(counter.mCount, 2);
}

TEST_F(Filter3DeviceTest, SavedMembersAndResetToDefaults) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  filter->mModel.SetEnumValue(TFilter3Device::kButterworth4);
  filter->Type().mValue = 2.0f;
  filter->Frequency().mValue = 0.25f;
  filter->Q().mValue = 3.0f;
  filter->mResponseRange = 6.0f;
  PumpUntilIdle();
  const std::string path = WrittenXml(*filter, "filter3.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "Filter3Device");
  EXPECT_EQ(XmlValue(path, "string(/*/Model)"), "Butterworth 4n");
  for (const char* member : {"Type", "Frequency", "Q", "Gain", "Inertia"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + member + ")"), "1") << member;
  }
  // The element names are fixed. The shown names change with type and model, and saving under them
  // would make the document's layout depend on the state of the controls.
  EXPECT_EQ(XmlValue(path, "count(/*/Cutoff)"), "0");
  EXPECT_EQ(XmlValue(path, "count(/*/Freq.)"), "0");
  const TPtr<TFilterDevice> copy = RoundTrip(*filter);
  ASSERT_TRUE(copy);
  PumpUntilIdle();
  EXPECT_EQ(SavedXml(*copy), SavedXml(*filter));
  auto& loaded = static_cast<TFilter3Device&>(*copy);
  EXPECT_EQ(loaded.mModel.EnumValue(), TFilter3Device::kButterworth4);
  EXPECT_EQ(loaded.Frequency().DisplayName().Value(), TString("Freq."));
  EXPECT_EQ(loaded.Q().AudioValueString(), filter->Q().AudioValueString());

  // The reset returns the model and the response range to their defaults but leaves the parameters
  // checked below at the values set above. It changes the filter, so it comes after the comparison
  // with the copy.
  filter->ResetPropertiesToDefaults();
  EXPECT_EQ(filter->mModel.EnumValue(), TFilter3Device::kRbj4Pole);
  EXPECT_EQ(filter->mResponseRange.Value(), 18.0f);
  EXPECT_EQ(filter->Type().AudioValue().Value(), 2.0f);
  EXPECT_EQ(filter->Frequency().AudioValue().Value(), 0.25f);
  EXPECT_EQ(filter->Q().AudioValue().Value(), 3.0f);
}

TEST_F(Filter3DeviceTest, DesignsOncePerBlockAtRestAndPerEightFramesWhileGliding) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
  TKitStereo block = Filter3Signal(512);
  Process(*dsp, block);
  EXPECT_EQ(dsp->DesignCount(), 1);
  TKitStereo none(0, 0.0f, 0.0f);
  Process(*dsp, none);
  EXPECT_EQ(dsp->DesignCount(), 1);

  filter->Frequency().mValue = 0.5f;
  PumpUntilIdle();
  ASSERT_TRUE(dsp->IsRamping());
  // NextValue looks ahead without moving the glide: after the block, mCurrent equals this value.
  // The frequency check then shows that the glide steps first and that the design uses the new
  // value, not the old one.
  const float first = dsp->FrequencyGlide().NextValue();
  TKitStereo eight = Filter3Signal(8);
  Process(*dsp, eight);
  EXPECT_EQ(dsp->DesignCount(), 2);
  EXPECT_EQ(dsp->FrequencyGlide().mCurrent, first);
  EXPECT_EQ(dsp->Biquad().mFrequency, 22050.0 * LookupExponentialCurve(first));
  block = Filter3Signal(512);
  Process(*dsp, block);
  // 512 frames at eight per step are 64 designs on top of the two so far.
  EXPECT_EQ(dsp->DesignCount(), 2 + 64);
  // The glide comes to rest; then the whole block is one design at the target.
  for (int i = 0; i < 40 && dsp->IsRamping(); ++i) {
    block = Filter3Signal(512);
    Process(*dsp, block);
  }
  // The loop above gives up after 40 blocks, which are 20480 frames or 2560 steps, so a glide that
  // never rests fails here instead of running endlessly.
  ASSERT_FALSE(dsp->IsRamping());
  const int64_t settled = dsp->DesignCount();
  block = Filter3Signal(512);
  Process(*dsp, block);
  EXPECT_EQ(dsp->DesignCount(), settled + 1);
  EXPECT_EQ(dsp->Biquad().mFrequency, 22050.0 * LookupExponentialCurve(0.5));
}

TEST_F(Filter3DeviceTest, GlideSpeedsFollowInertiaAndTheRate) {
  struct TSpeedCase {
    float mRampRateFactor;
    int mSteps;
  };
  for (const TSpeedCase& c : {TSpeedCase{1.0f, 448}, TSpeedCase{0.5f, 896}}) {
    SCOPED_TRACE(c.mSteps);
    SetRampRateFactor(c.mRampRateFactor);
    const TPtr<TFilter3Device> filter = NewFilter3();
    const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
    EXPECT_EQ(dsp->FrequencyGlide().mCoefficient, 0.0625f);
    EXPECT_EQ(dsp->QGlide().mStepSize, 0.03125f);
    filter->Q().mValue = 14.0f;
    PumpUntilIdle();
    // From 0 to 14 in steps of 0.03125 takes 14 / 0.03125 = 448 steps. Halving the ramp rate
    // factor leaves mStepSize as it is and doubles the count to 896.
    EXPECT_EQ(dsp->QGlide().mRemainingSteps, c.mSteps);
    // These are all steps but the last: 8 * 448 - 8 = 3576 frames make 447 steps. The next eight
    // frames must end the glide exactly on 14.
    TKitStereo block = Filter3Signal(8 * c.mSteps - 8);
    Process(*dsp, block);
    EXPECT_TRUE(dsp->IsRamping());
    TKitStereo last = Filter3Signal(8);
    Process(*dsp, last);
    EXPECT_FALSE(dsp->IsRamping());
    EXPECT_EQ(dsp->QGlide().mCurrent, 14.0f);
  }
  // The factor is shared state outside the devices, so it is put back before another device is
  // created.
  SetRampRateFactor(1.0f);
  // The slowest inertia: k = 2^-14 for coefficient and step alike.
  const TPtr<TFilter3Device> filter = NewFilter3();
  const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
  filter->Inertia().mValue = 0.00006103515625f;
  PumpUntilIdle();
  // With the inertia at 2^-14 the first term is only 2^-35, so k is almost exactly 2^-14. Both
  // speeds are 8 * k, about 0.000488, because one glide step stands for eight frames.
  const float k = std::pow(128.0f * 0.00006103515625f, 4.0f) * 0.0078125f + 0.00006103515625f;
  EXPECT_FLOAT_EQ(dsp->FrequencyGlide().mCoefficient, 8.0f * k);
  EXPECT_FLOAT_EQ(dsp->QGlide().mStepSize, 8.0f * k);
}

TEST_F(Filter3DeviceTest, AdvanceIdleStepsOncePerEightFramesOrPart) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
  filter->Q().mValue = 14.0f;
  PumpUntilIdle();
  TKitStereo block(32, 0.0f, 0.0f);
  const auto idle = [&](int frames) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->AdvanceIdle(block.mLeft.data(), block.mRight.data(), frames);
  };
  idle(0);
  EXPECT_EQ(dsp->QGlide().mRemainingSteps, 448);
  // Frames are rounded up to whole groups of eight: 3 frames are 1 step, and 17 frames are two
  // full groups and a part, so 3 steps, from 447 to 444.
  idle(3);
  EXPECT_EQ(dsp->QGlide().mRemainingSteps, 447);
  idle(17);
  EXPECT_EQ(dsp->QGlide().mRemainingSteps, 444);
  EXPECT_EQ(dsp->DesignCount(), 0);
  // It stops once the glides rest.
  idle(448 * 8 + 800);
  EXPECT_FALSE(dsp->IsRamping());
  EXPECT_EQ(dsp->QGlide().mCurrent, 14.0f);
}

TEST_F(Filter3DeviceTest, TypeChangesClearTheButterworthCascadesOnly) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  filter->Frequency().mValue = 0.4f;
  PumpUntilIdle();
  const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
  struct TStateCase {
    TFilter3Device::TFilterModel mModel;
    bool mCleared;
  };
  const TStateCase cases[] = {{TFilter3Device::kRbj4Pole, false},
                              {TFilter3Device::kMoog, false},
                              {TFilter3Device::kButterworth4, true},
                              {TFilter3Device::kButterworth8, true}};
  float type = 0.0f;
  for (const TStateCase& c : cases) {
    SCOPED_TRACE(c.mModel);
    filter->mModel.SetEnumValue(c.mModel);
    PumpUntilIdle();
    TKitStereo block = Filter3Signal(256);
    Process(*dsp, block);
    // Reads one history value of the model under test. All branches must return the same type,
    // since the lambda's return type is deduced from them.
    const auto state = [&] {
      switch (c.mModel) {
        case TFilter3Device::kRbj4Pole:
          return dsp->Biquad().mState[0].mZ1;
        case TFilter3Device::kMoog:
          return dsp->Ladder().mState[0].mY1;
        case TFilter3Device::kButterworth4:
          return dsp->Butterworth4().mLeft.mX1[0];
        default:
          return dsp->Butterworth8().mLeft.mX1[0];
      }
    };
    const double before = state();
    // With a zero here, a cleared history could not be told from an untouched one.
    ASSERT_NE(before, 0.0);
    // The type carries over from model to model and goes 5, 0, 5, 0, so each pass makes a real
    // change.
    type = type == 0.0f ? 5.0f : 0.0f;
    filter->Type().mValue = type;
    PumpUntilIdle();
    // No block runs after the change, so the clearing has to happen when the new type is
    // delivered.
    EXPECT_EQ(state() == 0.0, c.mCleared);
    EXPECT_EQ(dsp->Type(), static_cast<int32_t>(type));
  }
  // A model switch keeps the newly selected filter's state: the order-4 cascade resumes with
  // what it held when it was left.
  filter->mModel.SetEnumValue(TFilter3Device::kButterworth4);
  PumpUntilIdle();
  TKitStereo block = Filter3Signal(256);
  Process(*dsp, block);
  const TButterworthFilter<4>::THistories held = dsp->Butterworth4().mLeft;
  filter->mModel.SetEnumValue(TFilter3Device::kButterworth8);
  PumpUntilIdle();
  block = Filter3Signal(256);
  Process(*dsp, block);
  filter->mModel.SetEnumValue(TFilter3Device::kButterworth4);
  PumpUntilIdle();
  EXPECT_EQ(dsp->Model(), TFilter3Device::kButterworth4);
  // Compared before another block runs: neither the two model switches nor the order-8 filter's
  // processing may have touched these histories.
  EXPECT_EQ(std::memcmp(&dsp->Butterworth4().mLeft, &held, sizeof held), 0);
  // A reset clears all four and keeps the designs.
  dsp->Reset();
  EXPECT_EQ(dsp->Butterworth8().mLeft.mX1[0], 0.0);
  EXPECT_EQ(dsp->Butterworth4().mLeft.mX1[0], 0.0);
  EXPECT_EQ(dsp->Butterworth4().mType, Filter3TypeToButterworthType(dsp->Type()));
}

TEST_F(Filter3DeviceTest, SettledResponsesEqualTheirDesigns) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  filter->mModel.SetEnumValue(TFilter3Device::kButterworth4);
  filter->Frequency().mValue = 0.5f;
  PumpUntilIdle();
  const double cutoff = 22050.0 * LookupExponentialCurve(0.5);
  EXPECT_NEAR(cutoff, 2004.5, 0.1);
  // Created after the cutoff is set, so it starts at the target. A glide would change the filter
  // during the impulse, and the response would fit no single design.
  const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
  const std::vector<float> response = Filter3Impulse(*dsp, 8192);
  // The bilinear Butterworth magnitude: 1 / sqrt(1 + (tan(w/2) / tan(wc/2))^8).
  const double edge = std::tan(std::numbers::pi * cutoff / 44100.0);
  for (const double probe : {30.0, 500.0, 1500.0, 2004.5, 3000.0, 6000.0, 15000.0}) {
    const double ratio = std::tan(std::numbers::pi * probe / 44100.0) / edge;
    EXPECT_NEAR(Filter3ImpulseMagnitude(response, probe), 1.0 / std::sqrt(1.0 + std::pow(ratio, 8.0)), 1e-4)
        << probe;
  }

  // "24dB 4Pole" with Q 0 is the cookbook low-pass with Q 1.
  const TPtr<TFilter3Device> biquad = NewFilter3();
  biquad->Frequency().mValue = 0.5f;
  PumpUntilIdle();
  const TPtr<TFilter3DspDevice> biquadDsp = CreateDspAs<TFilter3DspDevice>(*biquad);
  TKitStereo block = Filter3Signal(512);
  TKitStereo expected = block;
  Process(*biquadDsp, block);
  TRbjBiquad cookbook;
  cookbook.SetParameters(0, cutoff, 44100.0, 1.0, -60.0);
  cookbook.ProcessStereo(expected.mLeft.data(), expected.mRight.data(), 512);
  EXPECT_EQ(block.mLeft, expected.mLeft);
  EXPECT_EQ(block.mRight, expected.mRight);
}

TEST_F(Filter3DeviceTest, ResponseSetUpsDesignFromTheDocumentsValues) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  filter->Type().mValue = 3.0f;
  filter->Frequency().mValue = 0.5f;
  filter->Q().mValue = 7.0f;
  filter->Gain().mValue = -12.0f;
  PumpUntilIdle();
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  const double rate = engine && engine->SampleRate() > 0 ? engine->SampleRate() : 44100.0;
  const double hz = 22050.0 * LookupExponentialCurve(0.5);
  TRbjBiquad biquad;
  // Each set-up fills its filter from the parameters whichever model is selected; the default
  // biquad model stays selected throughout this test.
  filter->SetupRbjResponse(biquad);
  // Type 3 is kind 4 to the biquad, but mode 3 to the ladder and type 3 to the Butterworth
  // filters, so the biquad needs its own translation of the number.
  EXPECT_EQ(biquad.mKind, 4u);
  EXPECT_EQ(biquad.mFrequency, hz);
  EXPECT_EQ(biquad.mSampleRate, rate);
  EXPECT_NEAR(biquad.mQ, 0.875, 1e-12);
  TLadderFilter ladder;
  filter->SetupMoogResponse(ladder);
  EXPECT_EQ(ladder.mMode, 3);
  // The ladder takes Q as a share of its range: 7 / 14 = 0.5.
  EXPECT_EQ(ladder.mResonance, static_cast<double>(7.0f / 14.0f));
  TButterworthFilter<4> four;
  TButterworthFilter<8> eight;
  filter->SetupButterworth4Response(four);
  filter->SetupButterworth8Response(eight);
  EXPECT_EQ(four.mType, 3);
  EXPECT_EQ(eight.mType, 3);
  EXPECT_NEAR(eight.mQ, 0.875, 1e-12);
  EXPECT_EQ(eight.mGainDb, -12.0);
  // Type 3 is the notch, so its magnitude at its own frequency is zero.
  EXPECT_NEAR(four.MagnitudeAt(hz), 0.0, 1e-9);
}

TEST_F(Filter3DeviceTest, ProcessingAllocatesNothingSettledOrGliding) {
  const TPtr<TFilter3Device> filter = NewFilter3();
  const TPtr<TFilter3DspDevice> dsp = CreateDspAs<TFilter3DspDevice>(*filter);
  for (const auto model : {TFilter3Device::kRbj4Pole, TFilter3Device::kMoog, TFilter3Device::kButterworth4,
                           TFilter3Device::kButterworth8}) {
    SCOPED_TRACE(model);
    filter->mModel.SetEnumValue(model);
    PumpUntilIdle();
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    // Each pass must pick a target away from the present value, or there would be no glide to
    // measure. Frequency goes 1.0, 0.2, 0.9, 0.2, 0.9 and Q goes 0, 9, 1, 9, 1.
    filter->Frequency().mValue = filter->Frequency().mValue.Value() > 0.5f ? 0.2f : 0.9f;
    filter->Q().mValue = filter->Q().mValue.Value() > 5.0f ? 1.0f : 9.0f;
    filter->Gain().mValue = -30.0f;
    PumpUntilIdle();
    ASSERT_TRUE(dsp->IsRamping());
    EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  }
}

// A swept frequency and Q over the kit's noise with a type change half-way, per model.
TKitChainSetup Filter3SweepSetup(TFilter3Device::TFilterModel model) {
  TKitChainSetup setup;
  setup.mTypeName = "Filter3Device";
  setup.mSignal = kKitNoise;
  // Parameter indices: 1 Type, 2 Frequency, 3 Q, 4 Gain, 5 Inertia.
  setup.mConfigure = [model](TFilterDevice& device) {
    static_cast<TFilter3Device&>(device).mModel.SetEnumValue(model);
    device.ParameterAt(2)->mValue = 0.6f;
    device.ParameterAt(3)->mValue = 4.0f;
  };
  const auto set = [](int index, float value) {
    // The returned functions run after this helper has gone, so they hold copies of index and
    // value.
    return [index, value](TFilterDevice& device) { device.ParameterAt(index)->mValue = value; };
  };
  // Two edits share the number 7 and two share 10, so a type change meets a gain change and an
  // inertia change meets a cutoff change. The smaller inertia of 0.0002 makes the last glide to
  // 0.3 a slower one.
  setup.mEdits = {{1, set(2, 0.2f)}, {2, set(3, 10.0f)}, {4, set(1, 2.0f)}, {7, set(1, 1.0f)},
                 {7, set(4, -20.0f)}, {8, set(2, 0.8f)}, {10, set(5, 0.0002f)}, {10, set(2, 0.3f)}};
  return setup;
}

TEST_F(Filter3DeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  const std::pair<TFilter3Device::TFilterModel, const char*> models[] = {
      {TFilter3Device::kRbj4Pole, "Filter3-Biquad"},
      {TFilter3Device::kMoog, "Filter3-Moog"},
      {TFilter3Device::kButterworth4, "Filter3-Butterworth4"},
      {TFilter3Device::kButterworth8, "Filter3-Butterworth8"},
  };
  for (const auto& [model, golden] : models) {
    SCOPED_TRACE(golden);
    const std::vector<float> rendered = ExpectChainRunsAlike(Filter3SweepSetup(model), golden);
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
