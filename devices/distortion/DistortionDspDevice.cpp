/*
 * Distorts integer-rounded samples by clamping, gating or hard clipping, the last with an optional
 * band-pass voice. Notifications only store the parameters; Process picks one of three loops per
 * block from the type and the gate flag, and the loop derives its constants from the stored
 * values. The clamp and gate loops keep no state, while the filtered clip runs one filter per
 * channel whose history lasts across blocks until Reset.
 */
#include "devices/distortion/DistortionDspDevice.h"

#include "dsp/DspRounding.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/DistortionDevice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kDistortionSampleLimit = 32767;
// A square past it would make q beyond any sample's reach; limiting it keeps q * sample in 64
// bits (q stays below 2^31).
constexpr double kLargestClipSquare = 536870911.0;

int64_t LimitToFullScale(int64_t value) { return std::clamp(value, -kDistortionSampleLimit, kDistortionSampleLimit); }

// With this limit hard + 2 * voice stays near 2^31, and times a 32-bit wet it stays near 2^62,
// within 64 bits.
constexpr int64_t kLargestVoice = int64_t{1} << 30;

// Floor division by 128 (an arithmetic shift).
int64_t FloorBy128(int64_t value) { return value >> 7; }

}  // namespace

TDistortionDspDevice::TDistortionDspDevice(TDistortionDevice* document)
    : TDspDevice(document, kSleepAtOnce),
      mpDistortion(document),
      mpLeftFilter(new TDistortionFilter()),
      mpRightFilter(new TDistortionFilter()) {
  mpLeftFilter->SetSampleRate(SampleRate());
  mpRightFilter->SetSampleRate(SampleRate());
  for (TFilterDeviceParameter* parameter : {&document->Threshold(), &document->LpOrClamp(), &document->WetOut(),
                                            &document->DryOut(), &document->GateOrFilter(), &document->Type()}) {
    AddParameterNotifier<&TDistortionDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

// Threshold 0 gives 7^2 = 49 and q = 197, a gain of about 1.54; threshold 256 gives 8^2 = 64 and q
// = 257, about 2.
int64_t TDistortionDspDevice::ClipGain(float threshold) {
  const double base = static_cast<double>(threshold) * 0.00390625 + 7.0;
  double square = base * base;
  // A square is never negative, so this catches NaN, which must not reach the integer cast.
  if (!(square >= 0.0)) {
    square = 0.0;
  }
  square = std::min(square, kLargestClipSquare);
  return static_cast<int64_t>(square) * 4 + 1;
}

int TDistortionDspDevice::FilterBand(float lpOrClamp) {
  float band = lpOrClamp * 0.00390625f;
  // Written as a negation so that NaN also becomes band 1. An LP/Clamp of 1000 gives 3.9 and picks
  // band 3; 40000 gives 156 and is held at 128.
  if (!(band >= 1.0f)) {
    band = 1.0f;
  }
  band = std::min(band, static_cast<float>(kHighestPickedBand));
  return static_cast<int>(band);
}

void TDistortionDspDevice::OnParameterChanged(TObservable* sender) {
  TDistortionDevice& document = *mpDistortion;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.Threshold().AudioValue()) {
    mThreshold = value;
  } else if (sender == &document.LpOrClamp().AudioValue()) {
    mLpOrClamp = value;
  } else if (sender == &document.WetOut().AudioValue()) {
    mWet = TruncateToInt(value);
  } else if (sender == &document.DryOut().AudioValue()) {
    mDry = TruncateToInt(value);
  } else if (sender == &document.GateOrFilter().AudioValue()) {
    mGateOrFilter = value > 0.5f;
  } else if (sender == &document.Type().AudioValue()) {
    mType = value > 0.5f ? 1 : 0;
  }
}

void TDistortionDspDevice::Process(float* left, float* right, int frames) {
  if (mType == 0) {
    if (mGateOrFilter) {
      ProcessGate(left, right, frames);
    } else {
      ProcessClamp(left, right, frames);
    }
  } else {
    ProcessClip(left, right, frames, mGateOrFilter);
  }
}

void TDistortionDspDevice::ProcessClamp(float* left, float* right, int frames) const {
  const int64_t c = RoundToInt(mThreshold);
  const int64_t d = RoundToInt(mLpOrClamp);
  const float e = static_cast<float>(mDry) * 0.0078125f;
  const int64_t wet = mWet;
  for (int i = 0; i < frames; ++i) {
    int64_t l = RoundToInt(left[i]);
    if (l >= c) {
      l = d;
    } else if (l <= -c) {
      l = -d;
    }
    // The right channel tests the negative side first, as the old device did.
    int64_t r = RoundToInt(right[i]);
    // The order shows only when c is not positive: with c = 0 a sample of 0 passes both tests, and
    // becomes d on the left but -d on the right.
    if (r <= -c) {
      r = -d;
    } else if (r >= c) {
      r = d;
    }
    // The shaped sample is floored to 128ths before the wet gain, so its low seven bits are lost:
    // at wet 128, 1000 gives 7 * 128 = 896 and -1000 gives -8 * 128 = -1024. This sum is not
    // limited to full scale, unlike the gate's.
    left[i] = static_cast<float>(RoundToInt(left[i] * e) + wet * FloorBy128(l));
    right[i] = static_cast<float>(RoundToInt(right[i] * e) + wet * FloorBy128(r));
  }
}

void TDistortionDspDevice::ProcessGate(float* left, float* right, int frames) const {
  const int64_t c = RoundToInt(mThreshold);
  const int64_t d = RoundToInt(mLpOrClamp);
  const float e = static_cast<float>(mDry) * 0.0078125f;
  const int64_t wet = mWet;
  const auto gate = [&](float x) {
    const int64_t dry = RoundToInt(x * e);
    int64_t shaped = RoundToInt(x);
    if (-c <= shaped && shaped <= c) {
      // The sign comes from the rounded dry part, not the input, so with dry at 0 each gated
      // sample becomes +d. A negative c makes the range empty and gates nothing.
      shaped = dry < 0 ? -d : d;
    }
    return static_cast<float>(LimitToFullScale(dry + wet * FloorBy128(shaped)));
  };
  for (int i = 0; i < frames; ++i) {
    left[i] = gate(left[i]);
    right[i] = gate(right[i]);
  }
}

void TDistortionDspDevice::ProcessClip(float* left, float* right, int frames, bool filtered) {
  const int64_t q = ClipGain(mThreshold);
  const int band = FilterBand(mLpOrClamp);
  const int64_t wet = mWet;
  const auto clip = [&](float x, TDistortionFilter& filter) {
    const int64_t n = RoundToInt(x);
    const int64_t dry = n * mDry / 128;
    // At q = 197 a sample of 1000 becomes 1539, and 30000 would become 46171 and is held at 32767.
    const int64_t hard = LimitToFullScale(FloorBy128(n * q));
    if (!filtered) {
      return static_cast<float>(wet * hard / 128 + dry);
    }
    // The voice of a stable band stays near full scale; its limit only keeps a filter state
    // that damaged values made no number from overflowing the product below.
    const int64_t voice =
        std::clamp<int64_t>(RoundToInt(filter.Process(band, static_cast<float>(hard))), -kLargestVoice, kLargestVoice);
    // The divisor is 256 here against 128 without the filter: at wet 128 the result is hard / 2 +
    // voice.
    return static_cast<float>((hard + 2 * voice) * wet / 256 + dry);
  };
  for (int i = 0; i < frames; ++i) {
    // Each channel needs its own filter, since the history must hold that channel's samples alone.
    left[i] = clip(left[i], *mpLeftFilter);
    right[i] = clip(right[i], *mpRightFilter);
  }
}

void TDistortionDspDevice::SetSampleRate(int rate) {
  mpLeftFilter->SetSampleRate(rate);
  mpRightFilter->SetSampleRate(rate);
}

void TDistortionDspDevice::Reset() {
  mpLeftFilter->Reset();
  mpRightFilter->Reset();
}
