/*
 * Turns the document's values into three glides and filters each block in place with the selected
 * model. OnParameterChanged stores model and type and sets the glides' targets; Process then steps
 * the glides, hands their values to Render chunk by chunk and finishes the block at the targets.
 * AdvanceIdle moves the same glides without touching audio. Both paths go through StepGlides, so a
 * glide takes the same number of steps in either.
 */
#include "devices/filters/Filter3DspDevice.h"

#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/Filter3ValueConverters.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter3Device.h"

#include <algorithm>
#include <bit>
#include <cmath>

TFilter3DspDevice::TFilter3DspDevice(TFilter3Device* document)
    : TDspDevice(document, kSleepAfterTail), mpFilter(document) {
  mFrequency.mCoefficient = 1.0f / 256.0f;
  mQ.mStepSize = 0.01f;
  mGain.mCoefficient = 1.0f / 256.0f;
  mGain.SetImmediately(-60.0f);
  RegisterRampable(&mFrequency, kSnapOnPlaybackStart);
  RegisterRampable(&mQ, kSnapOnPlaybackStart);
  RegisterRampable(&mGain, kSnapOnPlaybackStart);
  SetTailLength(TailFrames(SampleRate()));
  AddParameterNotifiers<&TFilter3DspDevice::OnParameterChanged>(
      {&document->mModel, &document->Type().AudioValue(), &document->Frequency().AudioValue(),
       &document->Q().AudioValue(), &document->Gain().AudioValue(), &document->Inertia().AudioValue()});
}

int TFilter3DspDevice::TailFrames(int rate) {
  // Widened to double, 0.2f lies slightly above 0.2, so whole fifths survive the truncation: 44100
  // gives about 8820.0001 and thus 8820 frames.
  return TruncateToInt(static_cast<double>(rate) * static_cast<double>(0.2f));
}

void TFilter3DspDevice::SetSampleRate(int rate) { SetTailLength(TailFrames(rate)); }

void TFilter3DspDevice::OnParameterChanged(TObservable* sender, bool attached) {
  TFilter3Device& document = *mpFilter;
  if (sender == &document.mModel) {
    // The limit keeps a stray document value inside the four models; Render's default branch takes
    // whatever its three named cases do not.
    mModel = std::clamp(document.mModel.Value(), 0, 3);
  } else if (sender == &document.Type().AudioValue()) {
    mType = Filter3TypeOfValue(document.Type().AudioValue().Value());
    if (mModel == TFilter3Device::kButterworth4) {
      mButterworth4.ResetState();
    } else if (mModel == TFilter3Device::kButterworth8) {
      mButterworth8.ResetState();
    }
  } else if (sender == &document.Frequency().AudioValue()) {
    const float value = document.Frequency().AudioValue().Value();
    // On attachment the value is taken at once, as there is no earlier one to glide from; later
    // changes glide. Q and gain follow the same rule.
    attached ? mFrequency.SetImmediately(value) : mFrequency.SetTarget(value);
  } else if (sender == &document.Q().AudioValue()) {
    const float value = document.Q().AudioValue().Value();
    attached ? mQ.SetImmediately(value) : mQ.SetTarget(value, 0);
  } else if (sender == &document.Gain().AudioValue()) {
    const float value = document.Gain().AudioValue().Value();
    attached ? mGain.SetImmediately(value) : mGain.SetTarget(value);
  } else if (sender == &document.Inertia().AudioValue()) {
    SetInertia(document.Inertia().AudioValue().Value());
  }
}

// The fourth power makes small values very slow, and the 2^-14 added keeps the glides moving at
// zero. For v = 0, k is 2^-14 and the coefficient 1/2048; for v = 1/256, k is 2^-11 + 2^-14, about
// 0.00055; from v = 1/128 on the cap gives a coefficient of 1/16 and a Q step of 1/32. The factor
// 8 makes up for stepping once per 8 frames.
void TFilter3DspDevice::SetInertia(float value) {
  const float scaled = 128.0f * value;
  const float squared = scaled * scaled;
  const float k = std::min(0.0078125f, squared * squared * 0.0078125f + 0.00006103515625f);
  mFrequency.mCoefficient = 8.0f * k;
  mGain.mCoefficient = 8.0f * k;
  mQ.SetStepSize(8.0f * std::min(0.00390625f, k));
  mInertia = value;
}

bool TFilter3DspDevice::GlidesMove() const { return mFrequency.IsRamping() || mQ.IsRamping() || mGain.IsRamping(); }

bool TFilter3DspDevice::IsRamping() const { return GlidesMove(); }

void TFilter3DspDevice::StepGlides(float rampRateFactor) {
  mFrequency.AdvanceWithFactor(rampRateFactor);
  mQ.Advance();
  mGain.AdvanceWithFactor(rampRateFactor);
}

// Sets the selected filter's parameters before it runs, so the frames given all use one design.
// Type and Q are converted separately for each model, because the filters number their types and
// scale their Q differently.
void TFilter3DspDevice::Render(float frequency, float q, float gain, float* left, float* right, int frames) {
  ++mDesignCount;
  const double hz = Filter3FrequencyHz(frequency);
  const double rate = SampleRate();
  switch (mModel) {
    case TFilter3Device::kRbj4Pole: {
      const int32_t type = Filter3TypeToRbjType(mType);
      mBiquad.SetParameters(static_cast<uint32_t>(type), hz, rate, RbjQFromParameter(type, q), gain);
      mBiquad.ProcessStereo(left, right, frames);
      break;
    }
    case TFilter3Device::kMoog:
      mLadder.SetParameters(Filter3TypeToLadderMode(mType), hz, rate, q / 14.0f, gain);
      mLadder.ProcessStereo(left, right, frames);
      break;
    case TFilter3Device::kButterworth4: {
      const int32_t type = Filter3TypeToButterworthType(mType);
      mButterworth4.SetParameters(type, hz, rate, ButterworthQFromParameter(type, q), gain);
      mButterworth4.Process(left, right, frames);
      break;
    }
    default: {
      const int32_t type = Filter3TypeToButterworthType(mType);
      mButterworth8.SetParameters(type, hz, rate, ButterworthQFromParameter(type, q), gain);
      mButterworth8.Process(left, right, frames);
      break;
    }
  }
}

void TFilter3DspDevice::Process(float* left, float* right, int frames) {
  float factor = RampRateFactor();
  while (frames > 0 && GlidesMove()) {
    // A glide may still count as ramping although its next step no longer alters the stored float.
    // Comparing the bits ends the loop then, once Q and gain rest too; otherwise such a glide
    // would force a new design every 8 frames.
    const float next = mFrequency.NextValueWithFactor(factor);
    if (std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(mFrequency.mCurrent) && !mQ.IsRamping() &&
        !mGain.IsRamping()) {
      break;
    }
    // The step comes before the chunk, so the first frames already use a moved value. A block of
    // 20 frames with a lasting glide runs as 8, 8 and 4 frames, and the short chunk takes a full
    // step too.
    StepGlides(factor);
    const int n = std::min(frames, 8);
    Render(mFrequency.mCurrent, mQ.mCurrent, mGain.mCurrent, left, right, n);
    frames -= n;
    left += n;
    right += n;
    factor = RampRateFactor();
  }
  // Takes the rest of the block after the glides settle, or the whole block if none moved, with
  // one design at the exact targets.
  if (frames > 0) {
    Render(mFrequency.mTarget, mQ.mTarget, mGain.mTarget, left, right, frames);
  }
}

void TFilter3DspDevice::AdvanceIdle(float*, float*, int frames) {
  const float factor = RampRateFactor();
  // Twenty frames leave 12, 4 and then -4, which makes three steps, as many as Process takes for
  // that length.
  while (frames > 0 && GlidesMove()) {
    StepGlides(factor);
    frames -= 8;
  }
}

void TFilter3DspDevice::Reset() {
  mBiquad.Reset();
  mLadder.mState[0] = TLadderFilter::TChannel();
  mLadder.mState[1] = TLadderFilter::TChannel();
  mButterworth4.ResetState();
  mButterworth8.ResetState();
}
