/*
 * Filters each channel, distorts the result and removes its offset, at the host rate or at 8x.
 * Process hands the block to the shared oversampling stage, which calls Render back with the
 * samples at the internal rate. Render steps the three ramps, turns their values into one set of
 * constants through Coefficients, and passes it to ProcessChannel for both channels. The channels
 * share constants and ramps, but each has its own filter and blocker state, which must see the
 * frames in order.
 */
#include "devices/filters/FilterDistortionDspDevice.h"

#include "devices/distortion/RampStep.h"
#include "devices/filters/CombRing.h"
#include "dsp/CurveLookups.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/FilterDistortionDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Magnitudes are divided by this before the power and multiplied by it afterwards, so 32767 maps
// to itself whatever the exponent.
constexpr double kScreamFullScale = 32767.0;
constexpr double kScreamTopFrequency = 22050.0;
// At 8x and host rates from about 51 kHz the blocker's R would reach 1, where it no longer
// settles; it stops here (a corner of about 3.5 Hz at 8 x 55.125 kHz).
constexpr double kScreamDcCoefficientLimit = 0.9995;

}  // namespace

TFilterDistortionDspDevice::TFilterDistortionDspDevice(TFilterDistortionDevice* document)
    : TOversampledStageDspDevice(document, kSleepAfterTail), mpFilter(document) {
  RegisterRampable(&mCutoff, kSnapOnPlaybackStart);
  RegisterRampable(&mDrive, kSnapOnPlaybackStart);
  RegisterRampable(&mResonance, kSnapOnPlaybackStart);
  AddParameterNotifier<&TFilterDistortionDspDevice::OnParameterChanged>(document->mOversample);
  for (TFilterDeviceParameter* parameter : {&document->FilterType(), &document->Drive(), &document->Cutoff(),
                                            &document->Resonance(), &document->Inertia()}) {
    AddParameterNotifier<&TFilterDistortionDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  // Bypass delay and block size are set up first, so that Reset clears the stage in its final
  // shape.
  mStage.UpdateBypassDelay();
  SetMaxBlockSize(MaxBlockSize());
  Reset();
}

void TFilterDistortionDspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  TFilterDistortionDevice& document = *mpFilter;
  if (sender == &document.mOversample) {
    // Index 3 stands for 8x and index 0 for the host rate. The factor is selected before the
    // notification, so listeners that ask for the latency get the new one.
    SelectFactor(document.mOversample.Value() ? 3 : 0);
    LatencyChangedObservable().Notify(TObservable::kDidChange);
    return;
  }
  // The cast holds for the five parameters' audio values; the oversample switch has already
  // returned above.
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  // Jumps to the value on attachment and glides to it on later changes.
  const auto intake = [attached, value](TRampable<float>& ramp) {
    if (attached) {
      ramp.SetImmediately(value);
    } else {
      ramp.SetTarget(value);
    }
  };
  if (sender == &document.FilterType().AudioValue()) {
    // Rounds before limiting, so 0.6 selects type 1 and 7 is held at 1.
    mFilterType = std::clamp(RoundToInt(value), 0, 1);
  } else if (sender == &document.Drive().AudioValue()) {
    intake(mDrive);
  } else if (sender == &document.Cutoff().AudioValue()) {
    intake(mCutoff);
  } else if (sender == &document.Resonance().AudioValue()) {
    intake(mResonance);
  } else if (sender == &document.Inertia().AudioValue()) {
    // (64 v)^4 / 64 + 2^-14, at most 2^-6: the comb filters' inertia law.
    const float coefficient = CombInertiaCoefficient(value);
    mCutoff.mCoefficient = coefficient;
    mDrive.mCoefficient = coefficient;
    mResonance.mCoefficient = coefficient;
  }
}

// Pure arithmetic on its arguments, so Render can call it for gliding and for resting values.
// Example: 11025 Hz at a rate of 44100 gives f = 11025 / 22050 = 0.5, and with resonance 0.5 a
// feedback of (1 / 0.5 + 1) x 0.5 = 1.5.
TFilterDistortionDspDevice::TCoefficients TFilterDistortionDspDevice::Coefficients(double cutoff, double resonance,
                                                                                   double drive, double rate) {
  TCoefficients c;
  // The lookup limits the position to 0 .. 1 and reads the last entry at 1.
  c.mFrequency = LookupExponentialCurve(cutoff) * kScreamTopFrequency;
  // The cap keeps 1 - f above zero for the division below; 22050 Hz at a rate of 44100 would
  // otherwise give f = 1.
  c.mF = std::min(0.999, c.mFrequency / (rate * 0.5));
  const double q = std::min(0.98, resonance);
  c.mFeedback = (1.0 / (1.0 - c.mF) + 1.0) * q;
  // Drive 0 leaves the magnitude unbent; drive 1 gives the exponent 0.2, which lifts quiet samples
  // most.
  c.mExponent = 1.0 - 0.8 * drive;
  // R is 0.991 at 44100 and 0.998 at eight times that rate.
  c.mDcCoefficient = std::min(kScreamDcCoefficientLimit, rate / 44100.0 * 0.001 + 0.99);
  return c;
}

// The sign is dropped, so both half-waves come out positive, which is the offset the blocker must
// remove. With exponent 0.2, -3276.7 rounds to -3277 and becomes about 20675. Anything that rounds
// to 0 stays 0 for a positive exponent. The 64-bit integer lets even the lowest 32-bit value be
// negated.
double TFilterDistortionDspDevice::ScreamSample(float y, double exponent) {
  const int64_t n = RoundToInt(y);
  const double a = static_cast<double>(n < 0 ? -n : n);
  return std::pow(a / kScreamFullScale, exponent) * kScreamFullScale;
}

float TFilterDistortionDspDevice::ProcessChannel(TChannelState& state, const TCoefficients& c, float input) const {
  const double x = input;
  const double f = c.mF;
  // The first stage reads the second stage's previous value for its feedback, and the second then
  // reads the first's new one. Swapping the two lines would change the filter's response.
  state.mStage0 = ((state.mStage0 - state.mStage1) * c.mFeedback + x) * f + state.mStage0 * (1.0 - f);
  state.mStage1 = state.mStage1 * (1.0 - f) + state.mStage0 * f;
  const float y = static_cast<float>(mFilterType == TFilterDistortionDevice::kLowPass ? state.mStage1
                                                                                      : x - state.mStage1);
  const double w = ScreamSample(y, c.mExponent);
  // Passes changes and lets a constant die away: with R = 0.991 a steady 1000 comes out as 1000,
  // 991, 982.08 and so on. Both histories are replaced only after this line has used them.
  const double z = (w - state.mDcInput) + c.mDcCoefficient * state.mDcOutput;
  state.mDcInput = w;
  state.mDcOutput = z;
  return static_cast<float>(z);
}

// One moving ramp is enough, since the coefficients depend on all three values.
bool TFilterDistortionDspDevice::AnyRampMoves(float rampRateFactor) const {
  return RampMovesOneStep(mDrive, rampRateFactor) || RampMovesOneStep(mCutoff, rampRateFactor) ||
         RampMovesOneStep(mResonance, rampRateFactor);
}

void TFilterDistortionDspDevice::Render(float* left, float* right, int count) {
  const float factor = RampRateFactor();
  const double rate = static_cast<double>(SampleRate()) * Factor();
  int i = 0;
  // The index carries over into the second loop, so a ramp that settles in mid-block leaves the
  // remaining frames to the cheaper path with fixed coefficients.
  for (; i < count && AnyRampMoves(factor); ++i) {
    mDrive.AdvanceWithFactor(factor);
    mCutoff.AdvanceWithFactor(factor);
    mResonance.AdvanceWithFactor(factor);
    const TCoefficients c = Coefficients(mCutoff.mCurrent, mResonance.mCurrent, mDrive.mCurrent, rate);
    left[i] = ProcessChannel(mChannels[0], c, left[i]);
    right[i] = ProcessChannel(mChannels[1], c, right[i]);
  }
  if (i == count) {
    return;
  }
  // Uses the targets, so the settled sound does not depend on where the last step ended.
  const TCoefficients c = Coefficients(mCutoff.mTarget, mResonance.mTarget, mDrive.mTarget, rate);
  for (; i < count; ++i) {
    left[i] = ProcessChannel(mChannels[0], c, left[i]);
    right[i] = ProcessChannel(mChannels[1], c, right[i]);
  }
}

void TFilterDistortionDspDevice::Process(float* left, float* right, int frames) {
  mStage.ProcessOversampled(left, right, frames, [this](float* l, float* r, int n) { Render(l, r, n); });
}

void TFilterDistortionDspDevice::AdvanceIdle(float* /*left*/, float* /*right*/, int frames) {
  const float factor = RampRateFactor();
  for (int i = 0; i < frames && AnyRampMoves(factor); ++i) {
    mDrive.AdvanceWithFactor(factor);
    mCutoff.AdvanceWithFactor(factor);
    mResonance.AdvanceWithFactor(factor);
  }
}

bool TFilterDistortionDspDevice::IsRamping() const {
  return mDrive.IsRamping() || mCutoff.IsRamping() || mResonance.IsRamping();
}

void TFilterDistortionDspDevice::Reset() {
  for (TChannelState& state : mChannels) {
    state = TChannelState();
  }
  mStage.Clear();
}
