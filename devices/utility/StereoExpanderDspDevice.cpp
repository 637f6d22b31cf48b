/*
 * Runs each frame through the width stage and then the surround stage, which works on the widened
 * signal. Notifications only store ramp targets and the mix mode; Process picks up the mode once
 * per block and steps the moving ramps frame by frame. The filter's state carries over from block
 * to block.
 */
#include "devices/utility/StereoExpanderDspDevice.h"

#include "dsp/CurveLookups.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/StereoExpanderDevice.h"

#include <algorithm>

namespace {

constexpr double kStereoExpanderTopCutoff = 22050.0;

// The width stage of one frame.
inline void StereoExpanderWiden(float width, int monoMixMode, float& left, float& right) {
  // Copies, since both outputs need both inputs and the first write would spoil the second.
  const float l = left;
  const float r = right;
  // At width 0.25, modes 0 and 1 replace half of one channel with the other, while other modes mix
  // 0.75 of each channel with 0.25 of its opposite. At width 0 the result is mono.
  if (width < 0.5f) {
    if (monoMixMode == 0) {
      right = (1.0f - 2.0f * width) * l + 2.0f * width * r;
    } else if (monoMixMode == 1) {
      left = (1.0f - 2.0f * width) * r + 2.0f * width * l;
    } else {
      const float o = width + 0.5f;
      left = (1.0f - o) * r + o * l;
      right = (1.0f - o) * l + o * r;
    }
  } else {
    // At width 1, l = 1 and r = 0 give 2 and -1: the sum stays 1 while the difference grows from 1
    // to 3. At 0.5 the input comes back unchanged, so the branches meet without a step.
    left = width * (l - (r - l)) + (1.0f - width) * r;
    right = width * (r + (r - l)) + (1.0f - width) * l;
  }
}

}  // namespace

TStereoExpanderDspDevice::TStereoExpanderDspDevice(TStereoExpanderDevice* document)
    : TDspDevice(document, kSleepAtOnce), mpExpander(document) {
  mWidth.mCoefficient = 1.0f / 256.0f;
  mWidth.SetImmediately(0.5f);
  mSurround.mCoefficient = 1.0f / 256.0f;
  mSurround.SetImmediately(0.0f);
  RegisterRampable(&mSurround, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mWidth, kSnapOnPlaybackStart | kSnapOnWakeUp);
  AddParameterNotifiers<&TStereoExpanderDspDevice::OnParameterChanged>(
      {&document->StereoWidth().AudioValue(), &document->SurroundWidth().AudioValue(),
       &document->mMonoMixMode});
}

void TStereoExpanderDspDevice::OnParameterChanged(TObservable* sender) {
  TStereoExpanderDevice& document = *mpExpander;
  if (sender == &document.StereoWidth().AudioValue()) {
    mWidth.SetTarget(document.StereoWidth().AudioValue().Value());
  } else if (sender == &document.SurroundWidth().AudioValue()) {
    mSurround.SetTarget(document.SurroundWidth().AudioValue().Value());
  } else if (sender == &document.mMonoMixMode) {
    mMonoMixMode = document.mMonoMixMode.Value();
  }
}

void TStereoExpanderDspDevice::Reset() { mFilter.Reset(); }

void TStereoExpanderDspDevice::Process(float* left, float* right, int frames) {
  const bool widthMoves = mWidth.IsRamping();
  const bool surroundMoves = mSurround.IsRamping();
  if (surroundMoves && mSurround.mTarget > 0.0f && mSurround.mCurrent == 0.0f) {
    mFilter.Reset();
  }
  const float factor = RampRateFactor();
  const double rate = static_cast<double>(SampleRate());
  const int mode = mMonoMixMode;
  for (int i = 0; i < frames; ++i) {
    float width = mWidth.mTarget;
    if (widthMoves) {
      // The value is taken before the step, so a ramp's first frame still uses the old one.
      width = mWidth.mCurrent;
      mWidth.AdvanceWithFactor(factor);
    }
    float surround = mSurround.mTarget;
    if (surroundMoves) {
      surround = mSurround.mCurrent;
      mSurround.AdvanceWithFactor(factor);
    }
    float l = left[i];
    float r = right[i];
    StereoExpanderWiden(width, mode, l, r);
    // Automation and files may send surround values outside 0 .. 1; the curve is defined
    // within it only.
    const double position = std::clamp(1.0 - static_cast<double>(surround), 0.0, 1.0);
    if (surround > 0.0f) {
      mFilter.SetParameters(0, LookupExponentialCurve(position) * kStereoExpanderTopCutoff, rate, 0.0, 0.0);
      const double lowLeft = mFilter.ProcessChannelSample(0, l);
      const double lowRight = mFilter.ProcessChannelSample(1, r);
      // With x = low + high this is low - high: the lows pass and the highs change sign.
      l = static_cast<float>(2.0 * lowLeft - l);
      r = static_cast<float>((r - lowRight) + lowRight);
    } else {
      // Surround is 0 or less here, so the clamped position is 1 and the cutoff 22050 Hz; the
      // filter's outputs are dropped.
      mFilter.SetParameters(0, position * kStereoExpanderTopCutoff, rate, 0.0, 0.0);
      mFilter.ProcessChannelSample(0, l);
      mFilter.ProcessChannelSample(1, r);
    }
    left[i] = l;
    right[i] = r;
  }
}
