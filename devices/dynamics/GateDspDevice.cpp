/*
 * Turns a stereo signal down to a floor volume while its own level is low, each channel for
 * itself. OnParameterChanged copies raw settings into fields, Process derives the block's
 * coefficients from them, and RunGateChannel carries a channel's envelope, hold counter and gain
 * through the samples. That state lives in mChannels and continues from block to block.
 */
#include "devices/dynamics/GateDspDevice.h"

#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/GateDevice.h"

#include <cmath>

namespace {

// One channel's block: envelope, hold and gain per sample, in place.
void RunGateChannel(float* samples, int frames, float& envelope, int32_t& hold, TRampable<float>& gain,
                    float attack, float release, float threshold, int32_t holdSamples, float floor, float factor) {
  for (int i = 0; i < frames; ++i) {
    const float x = std::fabs(samples[i]);
    if (x > envelope) {
      // Each rise reloads the hold, so the release waits the full hold time after the last sample
      // that exceeded the envelope.
      hold = holdSamples;
      envelope = (envelope - x) * attack + x;
    } else if (envelope >= 1.0f) {
      if (hold != 0) {
        --hold;
      } else {
        envelope = (envelope - x) * release + x;
      }
    }
    // The envelope only chooses the target; the gain glides there by itself, so crossing the
    // threshold makes no step in the audio.
    gain.SetTarget(envelope > threshold ? 1.0f : floor);
    gain.AdvanceWithFactor(factor);
    samples[i] = samples[i] * gain.mCurrent;
  }
}

}  // namespace

TGateDspDevice::TGateDspDevice(TGateDevice* document) : TDspDevice(document, kSleepAtOnce), mpGate(document) {
  for (TChannel& channel : mChannels) {
    channel.mGain.mCoefficient = 0.03125f;
    channel.mGain.SetImmediately(1.0f);
    RegisterRampable(&channel.mGain, 0);
  }
  for (TFilterDeviceParameter* parameter : {&document->Threshold(), &document->AttackInMs(), &document->HoldInMs(),
                                            &document->ReleaseInMs(), &document->GatedVolume()}) {
    AddParameterNotifier<&TGateDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TGateDspDevice::OnParameterChanged(TObservable* sender) {
  TGateDevice& document = *mpGate;
  const struct {
    TFilterDeviceParameter* mParameter;
    float* mField;
  } fields[] = {{&document.Threshold(), &mThreshold},
                {&document.AttackInMs(), &mAttack},
                {&document.HoldInMs(), &mHoldTime},
                {&document.ReleaseInMs(), &mRelease},
                {&document.GatedVolume(), &mFloor}};
  for (const auto& field : fields) {
    if (sender == &field.mParameter->AudioValue()) {
      *field.mField = field.mParameter->AudioValue().Value();
    }
  }
}

void TGateDspDevice::Process(float* left, float* right, int frames) {
  const double perMs = SampleRate() / 1000.0;
  // The distance to the input shrinks to 1 % over the set time: 1 ms at 44100 Hz is 44.1 samples
  // and gives about 0.90. A time of 0 divides to minus infinity, and the coefficient becomes 0, an
  // immediate jump.
  const float attack = static_cast<float>(std::exp(std::log(0.01) / (mAttack * perMs)));
  const float release = static_cast<float>(std::exp(std::log(0.01) / (mRelease * perMs)));
  // Brings the setting to the scale of the samples, which are not normalised here: 0.5 becomes
  // 8192.
  const float threshold = mThreshold * 16384.0f;
  const auto holdSamples = static_cast<int32_t>(mHoldTime * perMs);
  const float factor = RampRateFactor();
  // Left then right per frame in the old device; the channels do not interact, so each runs
  // over its whole block.
  float* const buffers[2] = {left, right};
  for (int c = 0; c < 2; ++c) {
    TChannel& channel = mChannels[c];
    RunGateChannel(buffers[c], frames, channel.mEnvelope, channel.mHold, channel.mGain, attack, release, threshold,
                   holdSamples, mFloor, factor);
  }
}

void TGateDspDevice::Reset() {
  for (TChannel& channel : mChannels) {
    channel.mEnvelope = 1.0f;
    channel.mHold = 0;
    channel.mGain.SetImmediately(1.0f);
  }
}

void TGateDspDevice::OnResumed() {
  for (TChannel& channel : mChannels) {
    // Envelope and hold counter keep their values from before the sleep. If that envelope is below
    // the threshold, the gain glides from 1 down to the floor.
    channel.mGain.SetImmediately(1.0f);
  }
}
