/*
 * Compresses a stereo signal sample by sample, with one envelope and one smoother per channel.
 * OnParameterChanged brings the document's values into range and stores them in members; Process
 * turns them into factors once per block and passes each sample to ShapeSample. The envelopes and
 * smoothers carry over from sample to sample and block to block until Reset, so samples must
 * arrive in order.
 */
#include "devices/dynamics/ShaperDspDevice.h"

#include "dsp/DspRounding.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/ShaperDevice.h"

#include <algorithm>
#include <cmath>

namespace {

// The envelope's ceiling and the smoother's fixed settings.
constexpr float kShaperEnvelopeCeiling = 16384.0f;
constexpr float kShaperSmootherCutoff = 5.0f;
constexpr float kShaperSmootherResonance = 1.0f;
// Samples this small never release the envelope.
constexpr float kShaperReleaseFloor = 10.0f;
constexpr float kShaperSilentEnvelope = 0.0001f;
// The divisors' limits for values of damaged files.
constexpr float kSmallestShaperRatio = 0.01f;
constexpr int32_t kShortestShaperTime = 1;

float ShapeSample(float x, float& envelope, TFilterBank2& smoother, float threshold, float attack, float release,
                  float ratio, float gain) {
  // The shaping works on the magnitude alone and the sign is put back at the end, so both halves
  // of a wave are treated alike.
  const float sign = std::signbit(x) ? -1.0f : 1.0f;
  float magnitude = std::fabs(x);
  if (magnitude > threshold) {
    if (envelope < kShaperEnvelopeCeiling) {
      // Growth multiplies the envelope, so it starts from the nonzero reset value. From 8384 with
      // an attack of 10 the factor is 1 + 0.488 / 10, which gives about 8793.
      envelope = envelope * (1.0f + (1.0f - envelope / kShaperEnvelopeCeiling) / attack);
    }
  } else if (threshold > magnitude && magnitude > kShaperReleaseFloor) {
    if (envelope > kShaperSilentEnvelope) {
      envelope = envelope * release;
    }
  }
  // The smoother gets a copy, so its output never feeds back into the envelope. It runs for every
  // sample, also below the threshold, which keeps its state in step with the envelope.
  float smoothed = envelope;
  smoother.ProcessSample(kShaperSmootherCutoff, kShaperSmootherResonance, &smoothed);
  if (smoothed > threshold && magnitude > threshold) {
    // Threshold 1000, ratio 4: a magnitude of 3000 becomes 2000 / 4 + 1000 = 1500.
    magnitude = (magnitude - threshold) / ratio + threshold;
  }
  return magnitude * sign * gain;
}

}  // namespace

TShaperDspDevice::TShaperDspDevice(TShaperDevice* document) : TDspDevice(document, kSleepAtOnce), mpShaper(document) {
  for (TChannel& channel : mChannels) {
    channel.mpSmoother = TPtr<TFilterBank2>(new TFilterBank2());
    channel.mpSmoother->SetFilterType(kLegacyFilterLowPassSingle);
  }
  // Reset uses the smoothers, so they must exist by now.
  Reset();
  for (TFilterDeviceParameter* parameter :
       {&document->Threshold(), &document->Ratio(), &document->Attack(), &document->Release(), &document->Gain()}) {
    AddParameterNotifier<&TShaperDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

// The observer part detaches the notifiers.
TShaperDspDevice::~TShaperDspDevice() = default;

float TShaperDspDevice::SmoothedEnvelope(int channel) const { return mChannels[channel].mpSmoother->State()[1]; }

void TShaperDspDevice::OnParameterChanged(TObservable* sender) {
  TShaperDevice& document = *mpShaper;
  // The cast holds because this handler is registered for AudioValue() observables only.
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.Threshold().AudioValue()) {
    mThreshold = TruncateToInt(value);
  } else if (sender == &document.Ratio().AudioValue()) {
    // Written as >= so that a NaN also ends up at the smallest ratio.
    mRatio = value >= kSmallestShaperRatio ? value : kSmallestShaperRatio;
  } else if (sender == &document.Attack().AudioValue()) {
    mAttack = std::max(TruncateToInt(value), kShortestShaperTime);
  } else if (sender == &document.Release().AudioValue()) {
    mRelease = std::max(TruncateToInt(value), kShortestShaperTime);
  } else if (sender == &document.Gain().AudioValue()) {
    mGain = value;
  }
}

void TShaperDspDevice::Process(float* left, float* right, int frames) {
  const float threshold = static_cast<float>(mThreshold);
  const float attack = static_cast<float>(mAttack);
  // A release of 100 gives a factor of 0.99 per sample. The stored time is at least 1, so the
  // division is defined.
  const float release = 1.0f - 1.0f / static_cast<float>(mRelease);
  TChannel& l = mChannels[0];
  TChannel& r = mChannels[1];
  for (int i = 0; i < frames; ++i) {
    left[i] = ShapeSample(left[i], l.mEnvelope, *l.mpSmoother, threshold, attack, release, mRatio, mGain);
    right[i] = ShapeSample(right[i], r.mEnvelope, *r.mpSmoother, threshold, attack, release, mRatio, mGain);
  }
}

void TShaperDspDevice::Reset() {
  for (TChannel& channel : mChannels) {
    channel.mEnvelope = kResetEnvelope;
    channel.mpSmoother->Reset();
  }
}
