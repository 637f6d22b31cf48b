/*
 * Shapes each stereo sample with one of four distortion curves, runs it through a high shelf and
 * mixes it with the untouched input. Parameter notifications set ramp targets, the curve and the
 * filter coefficients. Process hands a callback to the oversampling stage, which calls Render, and
 * Render takes both channels through ProcessChannel with one shared set of curve constants but
 * separate histories. The filter coefficients depend on the stage's factor, so they are formed
 * again after each change of factor, rate or tone.
 */
#include "devices/distortion/Distortion2DspDevice.h"

#include "devices/distortion/RampStep.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Distortion2Device.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDistortionFullScale = 32767.0;
constexpr float kDistortionMinimumDrive = 0.0001f;

}  // namespace

TDistortion2DspDevice::TDistortion2DspDevice(TDistortion2Device* document)
    : TDspDevice(document, kSleepAfterTail), mpDistortion(document) {
  mDrive.mCoefficient = 0.03125f;
  mDrive.SetImmediately(1.0f);
  mWet.mCoefficient = 0.00390625f;
  mWet.SetImmediately(1.0f);
  mDry.mCoefficient = 0.00390625f;
  mDry.SetImmediately(0.0f);
  RegisterRampable(&mDrive, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mWet, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mDry, kSnapOnPlaybackStart | kSnapOnWakeUp);
  AddParameterNotifier<&TDistortion2DspDevice::OnParameterChanged>(document->mOversample);
  for (TFilterDeviceParameter* parameter : {&document->Type(), &document->Drive(), &document->Tone(),
                                            &document->WetOut(), &document->DryOut()}) {
    AddParameterNotifier<&TDistortion2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  // mDcCoefficient is 0 until this first call, so the filters get coefficients here before a block
  // can run.
  UpdateFilters();
  mStage.UpdateBypassDelay();
  // One millisecond of frames: 44 at 44100 Hz, 48 at 48000 Hz.
  SetTailLength(RoundToInt(SampleRate() / 1000.0));
  SetMaxBlockSize(MaxBlockSize());
}

void TDistortion2DspDevice::OnParameterChanged(TObservable* sender) {
  TDistortion2Device& document = *mpDistortion;
  // Must be tested first: this sender is not a parameter's float observable, so the cast further
  // down does not hold for it.
  if (sender == &document.mOversample) {
    const int32_t factor = document.mOversample.Value() ? 3 : 0;
    if (factor != mStage.FactorIndex()) {
      mStage.SelectFactor(factor);
    }
    // The order matters. The bypass delay and the filter coefficients follow the factor just
    // selected, and listeners are told last, so that they read the new latency.
    mStage.UpdateBypassDelay();
    UpdateFilters();
    LatencyChangedObservable().Notify(TObservable::kDidChange);
    return;
  }
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.Type().AudioValue()) {
    mCurve = RoundToInt(value);
    // The histories hold samples in the old curve's scale. Shape and Fold work around 1.0, Razor
    // and Shift around 32767, so history carried from one kind to the other would enter the shelf
    // about 32767 times too large or too small.
    Reset();
  } else if (sender == &document.Drive().AudioValue()) {
    mDrive.SetTarget(value);
  } else if (sender == &document.Tone().AudioValue()) {
    mTone = value;
    UpdateFilters();
  } else if (sender == &document.WetOut().AudioValue()) {
    mWet.SetTarget(value);
  } else if (sender == &document.DryOut().AudioValue()) {
    mDry.SetTarget(value);
  }
}

void TDistortion2DspDevice::UpdateFilters() {
  const double rate = static_cast<double>(SampleRate()) * Factor();
  // 125.66 is 2 pi times 20 Hz. At 44100 Hz the coefficient is about 0.99715, at eight times that
  // rate about 0.99964, which keeps the corner at 20 Hz whatever the factor.
  mDcCoefficient = 1.0 - 125.66370614359172 / rate;
  // Tone 0 gives -8 dB, 0.5 gives 0 dB and 1 gives +8 dB.
  mToneFilter.SetParameters(8, 1200.0, rate, 1.5, static_cast<double>(mTone) * 16.0 - 8.0);
}

void TDistortion2DspDevice::SetMaxBlockSize(int frames) { mStage.SetMaxBlockSize(frames); }

// UpdateFilters reads SampleRate(), not the argument, so the device's stored rate has to be the
// new one by the time this runs.
void TDistortion2DspDevice::SetSampleRate(int rate) {
  UpdateFilters();
  SetTailLength(RoundToInt(rate / 1000.0));
}

void TDistortion2DspDevice::Reset() {
  for (TChannelState& state : mChannels) {
    state = TChannelState();
  }
  mStage.Clear();
}

TDistortion2DspDevice::TCurveConstants TDistortion2DspDevice::CurveConstants(double d) {
  TCurveConstants c;
  const double razor = 100.0 * d + 7.0;
  // d = 0.0001 gives trunc(7.01^2) = 49 and q = 197; d = 1 gives 107^2 = 11449 and q = 45797. q is
  // never below 1, so ShapeSample can divide by it.
  c.mRazorQ = static_cast<int64_t>(std::trunc(razor * razor)) * 4 + 1;
  c.mRazorGain = 1.0 + 100.0 * d * d;
  c.mShapeK = std::pow(10.0 * d, 2.5);
  c.mShapeGain = 1.0 - std::pow(0.25 * d, 0.2);
  c.mFoldBoost = 1.0 + d * d;
  // Falls from about 0.85 at d = 0.0001 to 0.01 at d = 1. The extra 0.01 keeps it above zero
  // there, as both the fold gain and the fmod in ShapeSample divide by it.
  c.mFoldThreshold = 1.01 - std::pow(d, 0.2);
  c.mFoldGain = 1.0 / (2.75 * c.mFoldThreshold) + 0.6;
  c.mShiftExponent = 1.0 - 0.9 * d;
  c.mShiftGain = 1.5 - std::pow(0.5 * d, 0.95);
  return c;
}

double TDistortion2DspDevice::ShapeSample(int32_t curve, const TCurveConstants& constants, double x) {
  switch (curve) {
    case TDistortion2Device::kRazor: {
      const int64_t n = RoundToInt(x);
      const int64_t q = constants.mRazorQ;
      // Amplifies by q / 128, clips, then divides the gain out again, so drive lowers the clipping
      // point and coarsens nothing but the rounding. With q = 197 an input of 1000 becomes 1539
      // and returns as 999, and the output tops out at 21290; with q = 45797 it tops out at 91,
      // which mRazorGain makes up for.
      const int64_t c = std::clamp<int64_t>((n * q) >> 7, -32767, 32767);
      return static_cast<double>(c * 128 / q);
    }
    case TDistortion2Device::kShape: {
      const double u = x / kDistortionFullScale;
      const double k = constants.mShapeK;
      // Full scale maps to full scale for every k, and k = 0 is a straight line. At d = 0.1, k is
      // 1 and u = 0.5 gives 1.0 / 1.5 = 0.667.
      return (k + 1.0) * u / (k * std::fabs(u) + 1.0);
    }
    case TDistortion2Device::kFold: {
      const double u = x / kDistortionFullScale * constants.mFoldBoost;
      const double t = constants.mFoldThreshold;
      if (u > t || u < -t) {
        // Reflects the signal at +-t as a triangle of period 4t, without a jump at the threshold.
        // With t = 0.5, u = 0.75 gives m = 0.25 and |0.25 - 1| - 0.5 = 0.25: the overshoot is
        // turned back.
        const double m = std::fmod(u - t, 4.0 * t);
        return std::fabs(std::fabs(m) - 2.0 * t) - t;
      }
      return u;
    }
    case TDistortion2Device::kShift: {
      const double n = static_cast<double>(RoundToInt(x));
      return std::pow(std::fabs(n) / kDistortionFullScale, constants.mShiftExponent) * kDistortionFullScale;
    }
    default:
      return x;
  }
}

double TDistortion2DspDevice::ProcessChannel(TChannelState& state, const TCurveConstants& constants, double x) const {
  double v = ShapeSample(mCurve, constants, x);
  if (mCurve == TDistortion2Device::kShift) {
    const double a = v;
    v = mDcCoefficient * state.mDcOutput + a - state.mDcInput;
    state.mDcInput = a;
    // The feedback keeps the 64-bit value; only what goes on to the shelf is cut to single
    // precision.
    state.mDcOutput = v;
    v = static_cast<float>(v);
  }
  const TRbjBiquad& f = mToneFilter;
  const double y = f.mB0 * v + f.mB1 * state.mX1 + f.mB2 * state.mX2 - f.mA1 * state.mY1 - f.mA2 * state.mY2;
  state.mX2 = state.mX1;
  state.mX1 = v;
  state.mY2 = state.mY1;
  state.mY1 = y;
  return static_cast<float>(y);
}

void TDistortion2DspDevice::Render(float* left, float* right, int count) {
  // An unknown curve leaves the block as it came: no dry or wet gain is applied and the ramps
  // stand still.
  if (mCurve < TDistortion2Device::kRazor || mCurve > TDistortion2Device::kShift) {
    return;
  }
  const float factor = RampRateFactor();
  // Decided once for the whole block. A resting ramp is read from its target, so the costly powers
  // in CurveConstants are formed per sample only while the drive moves.
  const bool driveMoving = RampMovesOneStep(mDrive, factor);
  const bool mixMoving = RampMovesOneStep(mWet, factor) || RampMovesOneStep(mDry, factor);
  TCurveConstants constants = CurveConstants(std::max(driveMoving ? mDrive.mCurrent : mDrive.mTarget,
                                                      kDistortionMinimumDrive));
  const bool unitScale = mCurve == TDistortion2Device::kShape || mCurve == TDistortion2Device::kFold;
  const double scale = unitScale ? kDistortionFullScale : 1.0;
  const auto gainOf = [this](const TCurveConstants& c) {
    switch (mCurve) {
      case TDistortion2Device::kRazor:
        return c.mRazorGain;
      case TDistortion2Device::kShape:
        return c.mShapeGain;
      case TDistortion2Device::kFold:
        return c.mFoldGain;
      default:
        return c.mShiftGain;
    }
  };
  double gain = gainOf(constants);
  double wet = mWet.mTarget;
  double dry = mDry.mTarget;
  for (int i = 0; i < count; ++i) {
    if (driveMoving) {
      mDrive.AdvanceWithFactor(factor);
      constants = CurveConstants(std::max(mDrive.mCurrent, kDistortionMinimumDrive));
      gain = gainOf(constants);
    }
    if (mixMoving) {
      mWet.AdvanceWithFactor(factor);
      mDry.AdvanceWithFactor(factor);
      wet = mWet.mCurrent;
      dry = mDry.mCurrent;
    }
    const double inLeft = left[i];
    const double inRight = right[i];
    const double outLeft = ProcessChannel(mChannels[0], constants, inLeft);
    const double outRight = ProcessChannel(mChannels[1], constants, inRight);
    // The scale brings Shape and Fold back to the engine's range. The dry part uses the sample as
    // it was before shaping, without the curve's gain.
    left[i] = static_cast<float>(outLeft * scale * wet * gain + dry * inLeft);
    right[i] = static_cast<float>(outRight * scale * wet * gain + dry * inRight);
  }
}

void TDistortion2DspDevice::Process(float* left, float* right, int frames) {
  mStage.ProcessOversampled(left, right, frames, [this](float* l, float* r, int n) { Render(l, r, n); });
}

void TDistortion2DspDevice::ProcessBypassed(float* left, float* right, int frames) {
  mStage.ProcessBypassed(left, right, frames);
}
