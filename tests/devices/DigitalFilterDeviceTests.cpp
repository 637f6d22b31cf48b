// "Digital Filter": the new document, the names of Q and Ripple over model × type, model
// switches, the speed rule, settled responses against their designs, the response fill and its
// runs through chains.

#include "devices/filters/DigitalFilterDspDevice.h"
#include "dsp/CurveLookups.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "model/devices/filters/FilterResponseRate.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Sets up a filter document, lets its changes arrive through the message pump, and compares the
// processor, the display names and the drawn curve with reference designs or closed formulas. A
// document change takes effect in the processor after PumpUntilIdle, which is why the tests pump
// between a write and the expectation on it. Cutoff and the other ramped values then still glide,
// so exact comparisons come after enough blocks, or after a playback start.
class DigitalFilterDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
  }

  static TPtr<TDigitalFilterDevice> NewDigitalFilter() {
    return CreateAs<TDigitalFilterDevice>("DigitalFilterDevice");
  }

  static TPtr<TDigitalFilterDspDevice> NewDigitalDsp(TDigitalFilterDevice& document) {
    TPtr<TDigitalFilterDspDevice> dsp = CreateDspAs<TDigitalFilterDspDevice>(document);
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Done before any block is processed. The longest block in these tests, the impulse of 8192
    // frames, is handed over in a single call and has to fit.
    dsp->ChangeMaxBlockSize(8192);
    return dsp;
  }

  // The signal starts at sample 0 on each call and differs between left and right. Tests ask for a
  // new block before each Process, which overwrites the old one with output.
  static TKitStereo DigitalSignal(int frames) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(1, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(1, 1, i);
    }
    return block;
  }

  // Evaluates the Fourier sum of an impulse response at a single frequency, at a rate of 44100 Hz.
  // A lone 1 in the first sample gives magnitude 1 at any frequency. The response must have died
  // away within the vector, otherwise the cut end falsifies the sum.
  static double DigitalImpulseMagnitude(const std::vector<float>& response, double frequency) {
    std::complex<double> sum;
    for (std::size_t i = 0; i < response.size(); ++i) {
      sum += static_cast<double>(response[i]) *
             std::polar(1.0, -2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 44100.0);
    }
    return std::abs(sum);
  }
};

TEST_F(DigitalFilterDeviceTest, NewDeviceIsTheBiquadLowPassAtTwiceTheRate) {
  const TPtr<TDigitalFilterDevice> filter = NewDigitalFilter();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->DeviceName(), TString("Digital Filter"));
  EXPECT_EQ(filter->mModel.EnumValue(), TDigitalFilterDevice::kBiquad);
  EXPECT_EQ(filter->mOversamplingFactor.EnumValue(), TOversampler::TFactor::k2x);
  EXPECT_EQ(filter->Type().AudioValueString(), TString("LowPass"));
  EXPECT_EQ(filter->Cutoff().AudioValueString(), TString("20.00 kHz"));
  EXPECT_EQ(filter->Q().AudioValue().Value(), 0.125f);
  EXPECT_EQ(filter->Q().DisplayName().Value(), TString("Resonance"));
  EXPECT_EQ(filter->Ripple().DisplayName().Value(), TString("(void)"));
  EXPECT_EQ(filter->Ripple().AudioValueString(), TString("0.010 dB"));
  // The chain setup further down reaches Q and Ripple by these indices, so a new parameter placed
  // before them would break it.
  EXPECT_EQ(filter->ParameterAt(3), &filter->Q());
  EXPECT_EQ(filter->ParameterAt(4), &filter->Ripple());
  const TPtr<TDigitalFilterDspDevice> dsp = NewDigitalDsp(*filter);
  EXPECT_EQ(dsp->LatencyInSamples(), 15);
  // Up to 100 blocks of 256 frames for the ramps to arrive. The limit turns a ramp that never
  // settles into failed expectations rather than an endless loop.
  for (int i = 0; i < 100 && dsp->IsRamping(); ++i) {
    TKitStereo block = DigitalSignal(256);
    Process(*dsp, block);
  }
  EXPECT_EQ(dsp->Svf().mFrequency, 20000.0);
  // The parameter's 0.125 and the filter's 0.5 are the same setting on two scales: the first is
  // the control's position, the second the quality the filter works with.
  EXPECT_EQ(dsp->Svf().mQ, 0.5);
  EXPECT_EQ(dsp->Svf().mType, 0);
  // The filter runs inside the 2x oversampling, so it has to be designed for the doubled rate.
  EXPECT_EQ(dsp->Svf().mSampleRate, 2.0 * dsp->SampleRate());
}

TEST_F(DigitalFilterDeviceTest, QAndRippleAreNamedAfterModelAndType) {
  struct TDigitalLabelCase {
    TDigitalFilterDevice::TModel mModel;
    float mType;
    const char* mQ;
    const char* mRipple;
  };
  using D = TDigitalFilterDevice;
  // In these rows types 1 and 2 show "Q" with any model; types 0 and 3 show "Resonance" for the
  // biquad and "(void)" for the higher orders. Ripple has a name with the two Chebyshev models and
  // is "(void)" elsewhere. Type 1.5 checks a value between two types: either neighbour gives "Q".
  const TDigitalLabelCase cases[] = {
      {D::kBiquad, 0, "Resonance", "(void)"},       {D::kBiquad, 3, "Resonance", "(void)"},
      {D::kBiquad, 1, "Q", "(void)"},               {D::kButterworth8, 3, "(void)", "(void)"},
      {D::kButterworth8, 2, "Q", "(void)"},         {D::kButterworth4, 0, "(void)", "(void)"},
      {D::kChebyshev4, 0, "(void)", "Ripple"},      {D::kChebyshev8, 1, "Q", "Ripple"},
      {D::kChebyshev8, 1.5f, "Q", "Ripple"},
  };
  // One filter goes through all rows, so names must also change back, for instance from
  // "Resonance" to "Q" and on to "(void)".
  const TPtr<TDigitalFilterDevice> filter = NewDigitalFilter();
  for (const TDigitalLabelCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mModel) + " " + std::to_string(c.mType));
    filter->mModel.SetEnumValue(c.mModel);
    filter->Type().mValue = c.mType;
    // The names are brought up to date by a message, not by the assignments themselves.
    PumpUntilIdle();
    EXPECT_EQ(filter->Q().DisplayName().Value(), TString(c.mQ));
    EXPECT_EQ(filter->Ripple().DisplayName().Value(), TString(c.mRipple));
  }
  EXPECT_EQ(DigitalFilterRippleDb(0.0f), 0.01);
  // The other end of a straight line from 0.01 to 12 dB; halfway along, the settled response test
  // gets 6.005.
  EXPECT_NEAR(DigitalFilterRippleDb(1.0f), 12.0, 1e-12);
}

TEST_F(DigitalFilterDeviceTest, ModelSwitchesClearAndTheBiquadGlidesFaster) {
  const TPtr<TDigitalFilterDevice> filter = NewDigitalFilter();
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kChebyshev8);
  filter->Cutoff().mValue = 0.3f;
  PumpUntilIdle();
  const TPtr<TDigitalFilterDspDevice> dsp = NewDigitalDsp(*filter);
  // The glide speed of a higher-order model, kept for comparison with the biquad's at the end.
  const float others = dsp->CutoffRamp().mCoefficient;
  TKitStereo block = DigitalSignal(512);
  Process(*dsp, block);
  // Makes sure there is something to clear. With an empty history the check after the switch back
  // would pass without proving anything.
  ASSERT_NE(dsp->Chebyshev8().mHistories[0][0].mY1, 0.0);
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kChebyshev4);
  PumpUntilIdle();
  block = DigitalSignal(512);
  Process(*dsp, block);
  ASSERT_NE(dsp->Chebyshev4().mHistories[0][0].mY1, 0.0);
  // Back to the eighth order: cleared before it is first used again.
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kChebyshev8);
  PumpUntilIdle();
  EXPECT_EQ(dsp->Chebyshev8().mHistories[0][0].mY1, 0.0);
  // The history of the model just left stays as it is: a switch clears the filter it goes to, not
  // the one it comes from.
  EXPECT_NE(dsp->Chebyshev4().mHistories[0][0].mY1, 0.0);
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kBiquad);
  PumpUntilIdle();
  EXPECT_EQ(dsp->CutoffRamp().mCoefficient, 4.0f * others);
  // The factors are powers of two, so the product is exactly 1/512 in a float and can be compared
  // for equality.
  EXPECT_EQ(dsp->RampA().mStepSize, 8.0f * 0.00048828125f / 2.0f);
  // The biquad is selected at this point, so this shows that a reset also clears filters that are
  // not in use.
  dsp->Reset();
  EXPECT_EQ(dsp->Chebyshev4().mHistories[0][0].mY1, 0.0);

  filter->mModel.SetEnumValue(TDigitalFilterDevice::kButterworth8);
  filter->mOversamplingFactor.SetEnumValue(TOversampler::TFactor::k8x);
  filter->ResetPropertiesToDefaults();
  EXPECT_EQ(filter->mOversamplingFactor.EnumValue(), TOversampler::TFactor::k2x);
  // The reset touches the oversampling but leaves the model alone, so a user's choice of model
  // survives it.
  EXPECT_EQ(filter->mModel.EnumValue(), TDigitalFilterDevice::kButterworth8);
}

// Nothing in this program runs the engine's start-up: the curve is there from the start.
TEST_F(DigitalFilterDeviceTest, ACutoffReadsItsCurveWithoutAnyEngineStartUp) {
  const TPtr<TDigitalFilterDevice> filter = NewDigitalFilter();
  filter->Cutoff().mValue = 0.5f;
  // (10^1 - 1) / 99 of the 20 Hz .. 20 kHz curve, nowhere near its minimum.
  EXPECT_NEAR(DigitalFilterCutoffHz(0.5f), 20.0 + 19980.0 * 9.0 / 99.0, 2.0);
  // The curve gives about 1836 Hz at 0.5, shown in kHz with two decimals.
  EXPECT_EQ(filter->Cutoff().AudioValueString(), TString("1.84 kHz"));
}

TEST_F(DigitalFilterDeviceTest, SettledResponsesEqualTheirDesigns) {
  const TPtr<TDigitalFilterDevice> filter = NewDigitalFilter();
  // Without oversampling the filter works at 44100 Hz, the rate of the reference, and no
  // resampling filter adds its own response to the measured one.
  filter->mOversamplingFactor.SetEnumValue(TOversampler::TFactor::kOff);
  filter->Cutoff().mValue = 0.5f;
  filter->Ripple().mValue = 0.5f;
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kChebyshev4);
  PumpUntilIdle();
  const double cutoff = DigitalFilterCutoffHz(0.5f);
  const double ripple = DigitalFilterRippleDb(0.5f);
  EXPECT_NEAR(ripple, 6.005, 1e-12);
  TChebyshevFilter<4> design;
  // The same type, cutoff and ripple as the device, with 0.5 as the quality that belongs to the
  // default Q.
  design.SetParameters(0, cutoff, 44100.0, 0.5, ripple);
  // The settled device's left impulse response.
  const auto impulseResponse = [&filter] {
    const TPtr<TDigitalFilterDspDevice> dsp = NewDigitalDsp(*filter);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // Puts the ramps on their targets. Otherwise the cutoff would still be gliding while the
      // impulse passes, and the output would not be the response of one fixed filter.
      dsp->NotifyPlaybackStarted(0.0);
    }
    TKitStereo impulse(8192, 0.0f, 0.0f);
    // The impulse goes to the left channel alone, the one that is measured.
    impulse.mLeft[0] = 1.0f;
    Process(*dsp, impulse);
    return impulse;
  };
  const TKitStereo chebyshev = impulseResponse();
  // Probes on both sides of the cutoff near 1836 Hz, so passband ripple and falling slope are both
  // compared.
  for (const double probe : {30.0, 500.0, 1000.0, 1800.0, 2500.0, 6000.0}) {
    EXPECT_NEAR(DigitalImpulseMagnitude(chebyshev.mLeft, probe),
                std::abs(design.Response(2.0 * std::numbers::pi * probe / 44100.0)), 1e-4)
        << probe;
  }
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kButterworth4);
  PumpUntilIdle();
  const TKitStereo impulse = impulseResponse();
  // A digital filter made with the bilinear transform bends frequencies by a tangent, so the ratio
  // to the cutoff is taken between tangents and not between plain frequencies.
  const double edge = std::tan(std::numbers::pi * cutoff / 44100.0);
  for (const double probe : {30.0, 500.0, 1800.0, 3000.0, 10000.0}) {
    const double ratio = std::tan(std::numbers::pi * probe / 44100.0) / edge;
    // The magnitude of a fourth-order Butterworth low-pass, with the exponent at twice the order.
    // At the cutoff the ratio is 1 and the result 0.707; at 3000 Hz the ratio is about 1.65 and
    // the result about 0.134.
    EXPECT_NEAR(DigitalImpulseMagnitude(impulse.mLeft, probe), 1.0 / std::sqrt(1.0 + std::pow(ratio, 8.0)), 1e-4)
        << probe;
  }
}

TEST_F(DigitalFilterDeviceTest, TheResponseFillsFromAFilterOfItsOwn) {
  const TPtr<TDigitalFilterDevice> filter = NewDigitalFilter();
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kButterworth4);
  PumpUntilIdle();
  std::vector<float> drawn(48), expected(48);
  // No processor exists in this test, so the curve has to come from the document alone.
  filter->FillResponse(drawn);
  TButterworthFilter<4> reference;
  // Twice the drawing rate, because the document starts with 2x oversampling and its curve takes
  // that into account.
  reference.SetParameters(0, 20000.0, static_cast<float>(2.0 * FilterResponseSampleRate()), 0.5, 0.0);
  reference.FillMagnitudeResponse(expected);
  // Compared bit by bit, which works as long as both curves come out of the same calculation with
  // the same single-precision rate.
  EXPECT_EQ(drawn, expected);
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kChebyshev8);
  filter->Type().mValue = 2.0f;
  PumpUntilIdle();
  filter->FillResponse(drawn);
  TChebyshevFilter<8> chebyshev;
  const float rate = static_cast<float>(2.0 * FilterResponseSampleRate());
  // Type 2 of the document is type 3 for the design class: the two count their types in a
  // different order, so a number must not be passed straight on. The ripple of 0.01 dB belongs to
  // the parameter's default.
  chebyshev.SetParameters(3, 20000.0, rate, 0.5, 0.01);
  chebyshev.FillMagnitudeResponse(expected, rate);
  EXPECT_EQ(drawn, expected);
}

TEST_F(DigitalFilterDeviceTest, SavedMembersAndAllocationFreeProcessing) {
  const TPtr<TDigitalFilterDevice> filter = NewDigitalFilter();
  filter->mModel.SetEnumValue(TDigitalFilterDevice::kChebyshev8);
  PumpUntilIdle();
  const std::string path = WrittenXml(*filter, "digital-filter.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "DigitalFilterDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/Model)"), "Chebyshev 8n");
  EXPECT_EQ(XmlValue(path, "string(/*/OversamplingFactor)"), "2x");
  const TPtr<TFilterDevice> copy = RoundTrip(*filter);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*filter));

  const TPtr<TDigitalFilterDspDevice> dsp = NewDigitalDsp(*filter);
  // Runs five models at three factors on one processor, so memory for any combination must be
  // ready before it is selected.
  for (const auto factor : {TOversampler::TFactor::kOff, TOversampler::TFactor::k2x, TOversampler::TFactor::k8x}) {
    filter->mOversamplingFactor.SetEnumValue(factor);
    for (int model = 0; model < 5; ++model) {
      SCOPED_TRACE(std::to_string(static_cast<int>(factor)) + " " + std::to_string(model));
      filter->mModel.SetEnumValue(static_cast<TDigitalFilterDevice::TModel>(model));
      PumpUntilIdle();
      EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
      // Jumps to the other half of the range each time, so the value changes in each round and
      // starts a new glide.
      filter->Cutoff().mValue = filter->Cutoff().mValue.Value() > 0.5f ? 0.2f : 0.9f;
      filter->Ripple().mValue = filter->Ripple().mValue.Value() > 0.5f ? 0.1f : 0.8f;
      PumpUntilIdle();
      // The second measurement is meant for the gliding path; without a running ramp it would just
      // repeat the first.
      ASSERT_TRUE(dsp->IsRamping());
      EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
    }
  }
}

TKitChainSetup DigitalFilterSweepSetup(TDigitalFilterDevice::TModel model) {
  TKitChainSetup setup;
  setup.mTypeName = "DigitalFilterDevice";
  setup.mSignal = kKitNoise;
  // Parameter indices: 1 Type, 2 Cutoff, 3 Q, 4 Ripple, 5 Inertia.
  setup.mConfigure = [model](TFilterDevice& device) {
    static_cast<TDigitalFilterDevice&>(device).mModel.SetEnumValue(model);
    device.ParameterAt(2)->mValue = 0.5f;
    device.ParameterAt(4)->mValue = 0.2f;
  };
  // Builds one edit that writes a parameter by index, with copies of both arguments inside.
  const auto set = [](int index, float value) {
    return [index, value](TFilterDevice& device) { device.ParameterAt(index)->mValue = value; };
  };
  // Together with the starting type 0 the edits pass through types 1, 2 and 3, and move cutoff, Q
  // and ripple in between, so type changes happen on a running filter.
  setup.mEdits = {{1, set(2, 0.2f)}, {2, set(3, 0.6f)}, {4, set(1, 1.0f)},
                 {7, set(1, 2.0f)}, {8, set(4, 0.7f)}, {10, set(1, 3.0f)}};
  return setup;
}

TEST_F(DigitalFilterDeviceTest, ChainsRenderAlikeWithAnySlaveCount) {
  // One name for each model, so each rendering is kept apart from the others under its own name.
  const std::pair<TDigitalFilterDevice::TModel, const char*> models[] = {
      {TDigitalFilterDevice::kBiquad, "DigitalFilter-Biquad"},
      {TDigitalFilterDevice::kButterworth4, "DigitalFilter-Butterworth4"},
      {TDigitalFilterDevice::kButterworth8, "DigitalFilter-Butterworth8"},
      {TDigitalFilterDevice::kChebyshev4, "DigitalFilter-Chebyshev4"},
      {TDigitalFilterDevice::kChebyshev8, "DigitalFilter-Chebyshev8"},
  };
  for (const auto& [model, golden] : models) {
    SCOPED_TRACE(golden);
    const std::vector<float> rendered = ExpectChainRunsAlike(DigitalFilterSweepSetup(model), golden);
    ASSERT_FALSE(rendered.empty());
  }
}

}  // namespace
