#include "devices/distortion/CabinetSimulatorDspDevice.h"

#include "devices/distortion/CabinetModelData.h"
#include "devices/distortion/RampStep.h"
#include "devices/eq/MultiBandFilter.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/fir/ImpulseResponseResampler.h"
#include "dsp/fir/PartitionedConvolver.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/CabinetSimulatorDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kCabinetOutputScale = 32767.0f;
// The convolvers' largest partition: the responses reach about 15000 samples at 96 kHz.
constexpr int kCabinetLargestPartition = 2048;

enum TCabinetStage : int { kCabinetPreamp, kCabinetEqualizer, kCabinetConvolution };

constexpr TCabinetStage kCabinetRoutings[TCabinetSimulatorDevice::kRoutingCount][3] = {
    {kCabinetPreamp, kCabinetEqualizer, kCabinetConvolution},
    {kCabinetPreamp, kCabinetConvolution, kCabinetEqualizer},
    {kCabinetEqualizer, kCabinetPreamp, kCabinetConvolution},
    {kCabinetEqualizer, kCabinetConvolution, kCabinetPreamp},
    {kCabinetConvolution, kCabinetPreamp, kCabinetEqualizer},
    {kCabinetConvolution, kCabinetEqualizer, kCabinetPreamp},
};

// The drive and output scale of a preamp gain G: (2G + 1)^4 and 0.85 / drive^0.45 + 0.15.
void CabinetPreampConstants(float gain, float& drive, float& scale) {
  drive = std::pow(2.0f * gain + 1.0f, 4.0f);
  scale = 0.85f / std::pow(drive, 0.45f) + 0.15f;
}

}  // namespace

struct TCabinetSimulatorDspDevice::TPreparedCabinet {
  TPartitionedConvolver mLeft;
  TPartitionedConvolver mRight;
  int mLength = 0;
  float mGain = 0.0f;
};

TCabinetSimulatorDspDevice::TCabinetSimulatorDspDevice(TCabinetSimulatorDevice* document)
    : TDspDevice(document, kSleepAfterTail),
      mpCabinet(document),
      mCabinets(new TPreparedCabinet[kCabinetModelCount]) {
  SetTailLength(64);
  mpEqualizerLeft = TPtr<TMultiBandFilter>(new TMultiBandFilter(mFrequencies, mBandWidths, kBandCount, SampleRate()));
  mpEqualizerRight = TPtr<TMultiBandFilter>(new TMultiBandFilter(mFrequencies, mBandWidths, kBandCount, SampleRate()));
  PrepareCabinets(SampleRate());
  SelectCabinet(0);
  SetMaxBlockSize(MaxBlockSize());
  RegisterRampable(&mPreampGain, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mDry, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mWet, kSnapOnPlaybackStart | kSnapOnWakeUp);
  for (TFilterDeviceParameter* parameter :
       {&document->Cabinet(), &document->Distortion(), &document->Routing(), &document->Dry(), &document->Wet()}) {
    AddParameterNotifier<&TCabinetSimulatorDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  AddParameterNotifier<&TCabinetSimulatorDspDevice::OnParameterChanged>(document->mStereo);
  for (int band = 0; band < kBandCount; ++band) {
    AddParameterNotifiers<&TCabinetSimulatorDspDevice::OnParameterChanged>(
        {&document->Gain(band).AudioValue(), &document->mFrequencies[band], &document->mBandWidths[band]});
  }
  ApplyBands();
}

void TCabinetSimulatorDspDevice::PrepareCabinets(int rate) {
  const float factor = static_cast<float>(rate) / 44100.0f;
  const float gainScale = 44100.0f / static_cast<float>(rate);
  for (int index = 0; index < kCabinetModelCount; ++index) {
    const TCabinetModel& model = CabinetModels[index];
    TImpulseResponseResampler resampler(factor);
    resampler.Resample(model.mSamples, model.mCount);
    const std::vector<float>& response = resampler.Output();
    if (response.empty()) {
      // The pair keeps the response it had.
      continue;
    }
    TPreparedCabinet& cabinet = mCabinets[static_cast<std::size_t>(index)];
    const int length = static_cast<int>(response.size());
    const float gain = model.mGain * gainScale;
    cabinet.mLeft.Load(response.data(), length, kCabinetLargestPartition, 0, gain);
    cabinet.mRight.Load(response.data(), length, kCabinetLargestPartition, 1, gain);
    cabinet.mLength = length;
    cabinet.mGain = gain;
  }
}

void TCabinetSimulatorDspDevice::SelectCabinet(int32_t index) {
  mCabinetIndex = std::clamp(index, 0, kCabinetModelCount - 1);
  TPreparedCabinet& cabinet = mCabinets[static_cast<std::size_t>(mCabinetIndex)];
  cabinet.mLeft.Reset();
  cabinet.mRight.Reset();
  if (cabinet.mLength > 0) {
    SetTailLength(cabinet.mLength + 64);
  }
}

int TCabinetSimulatorDspDevice::ResponseLength() const {
  return mCabinets[static_cast<std::size_t>(mCabinetIndex)].mLength;
}

float TCabinetSimulatorDspDevice::ResponseGain() const {
  return mCabinets[static_cast<std::size_t>(mCabinetIndex)].mGain;
}

void TCabinetSimulatorDspDevice::ApplyBands() {
  for (TMultiBandFilter* equalizer : {mpEqualizerLeft.Get(), mpEqualizerRight.Get()}) {
    equalizer->SetGains(mGains);
    equalizer->SetFrequencies(mFrequencies);
    equalizer->SetBandwidths(mBandWidths);
  }
}

void TCabinetSimulatorDspDevice::OnParameterChanged(TObservable* sender) {
  TCabinetSimulatorDevice& document = *mpCabinet;
  if (sender == &document.mStereo) {
    const bool stereo = document.mStereo.Value();
    if (stereo && !mStereo) {
      // The right convolver stood still in mono: it starts again from silence.
      mCabinets[static_cast<std::size_t>(mCabinetIndex)].mRight.Reset();
    }
    mStereo = stereo;
    return;
  }
  for (int band = 0; band < kBandCount; ++band) {
    if (sender == &document.mFrequencies[band]) {
      mFrequencies[band] = document.mFrequencies[band].Value();
      mpEqualizerLeft->SetFrequencies(mFrequencies);
      mpEqualizerRight->SetFrequencies(mFrequencies);
      return;
    }
    if (sender == &document.mBandWidths[band]) {
      mBandWidths[band] = document.mBandWidths[band].Value();
      mpEqualizerLeft->SetBandwidths(mBandWidths);
      mpEqualizerRight->SetBandwidths(mBandWidths);
      return;
    }
  }
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.Cabinet().AudioValue()) {
    // A file or an automation value may lie outside 0 .. 17.
    SelectCabinet(TruncateToInt(value));
  } else if (sender == &document.Distortion().AudioValue()) {
    mPreampGain.SetTarget(value);
  } else if (sender == &document.Routing().AudioValue()) {
    mRouting = std::clamp(RoundToInt(value), 0, TCabinetSimulatorDevice::kRoutingCount - 1);
  } else if (sender == &document.Dry().AudioValue()) {
    mDry.SetTarget(value);
  } else if (sender == &document.Wet().AudioValue()) {
    mWet.SetTarget(value);
  } else {
    for (int band = 0; band < kBandCount; ++band) {
      if (sender == &document.Gain(band).AudioValue()) {
        mGains[band] = value;
        mpEqualizerLeft->SetGains(mGains);
        mpEqualizerRight->SetGains(mGains);
      }
    }
  }
}

void TCabinetSimulatorDspDevice::SetMaxBlockSize(int frames) {
  mWork.SetNumFrames(frames);
  mConvolved.SetNumFrames(frames);
}

void TCabinetSimulatorDspDevice::SetSampleRate(int rate) {
  PrepareCabinets(rate);
  SelectCabinet(mCabinetIndex);
  mpEqualizerLeft->Restart(mFrequencies, mBandWidths, rate);
  mpEqualizerRight->Restart(mFrequencies, mBandWidths, rate);
  ApplyBands();
}

void TCabinetSimulatorDspDevice::Reset() {
  TPreparedCabinet& cabinet = mCabinets[static_cast<std::size_t>(mCabinetIndex)];
  cabinet.mLeft.Reset();
  cabinet.mRight.Reset();
  for (TMultiBandFilter* equalizer : {mpEqualizerLeft.Get(), mpEqualizerRight.Get()}) {
    equalizer->ClearState();
    equalizer->SnapToTargets();
  }
}

void TCabinetSimulatorDspDevice::OnResumed() {
  mpEqualizerLeft->SnapToTargets();
  mpEqualizerRight->SnapToTargets();
}

void TCabinetSimulatorDspDevice::OnPlaybackStarted(double /*position*/) { OnResumed(); }

double TCabinetSimulatorDspDevice::PreampCurve(double drive, float x) {
  const double u = drive * static_cast<double>(x) * 1102.0 + 566.0;
  // NaN takes the first end too: no index is formed from it.
  if (!(u > 0.0)) {
    return PreampTransferCurve[0];
  }
  if (u >= kPreampTransferCurveLength - 1) {
    return PreampTransferCurve[kPreampTransferCurveLength - 1];
  }
  const int i = static_cast<int>(u);
  const double w = u - i;
  return (1.0 - w) * PreampTransferCurve[i] + w * PreampTransferCurve[i + 1];
}

void TCabinetSimulatorDspDevice::ProcessBypassed(float* /*left*/, float* /*right*/, int /*frames*/) {
  mResumeFromBypass = true;
}

void TCabinetSimulatorDspDevice::Process(float* left, float* right, int frames) {
  if (mResumeFromBypass) {
    // Switched on again: nothing of the decay before the switch-off is heard.
    mResumeFromBypass = false;
    Reset();
  }
  const int most = mWork.NumFrames();
  if (most <= 0) {
    return;
  }
  for (int done = 0; done < frames; done += most) {
    ProcessPart(left + done, right + done, std::min(most, frames - done));
  }
}

void TCabinetSimulatorDspDevice::ProcessPart(float* left, float* right, int frames) {
  float* workLeft = mWork.Left();
  float* workRight = mWork.Right();
  for (int i = 0; i < frames; ++i) {
    workLeft[i] = left[i] * kInputScale;
    workRight[i] = right[i] * kInputScale;
  }
  for (const TCabinetStage stage : kCabinetRoutings[mRouting]) {
    switch (stage) {
      case kCabinetPreamp:
        RunPreamp(frames);
        break;
      case kCabinetEqualizer:
        RunEqualizer(frames);
        break;
      case kCabinetConvolution:
        RunCabinet(frames);
        break;
    }
  }
  Mix(left, right, frames);
}

void TCabinetSimulatorDspDevice::RunPreamp(int frames) {
  float* workLeft = mWork.Left();
  float* workRight = mWork.Right();
  const float factor = RampRateFactor();
  float drive = 1.0f;
  float scale = 1.0f;
  int i = 0;
  for (; i < frames && RampMovesOneStep(mPreampGain, factor); ++i) {
    mPreampGain.AdvanceWithFactor(factor);
    CabinetPreampConstants(mPreampGain.mCurrent, drive, scale);
    workLeft[i] = static_cast<float>(PreampCurve(drive, workLeft[i])) * scale;
    workRight[i] = static_cast<float>(PreampCurve(drive, workRight[i])) * scale;
  }
  if (i == frames) {
    return;
  }
  CabinetPreampConstants(mPreampGain.mTarget, drive, scale);
  for (; i < frames; ++i) {
    workLeft[i] = static_cast<float>(PreampCurve(drive, workLeft[i])) * scale;
    workRight[i] = static_cast<float>(PreampCurve(drive, workRight[i])) * scale;
  }
}

void TCabinetSimulatorDspDevice::RunEqualizer(int frames) {
  mpEqualizerLeft->Process(mWork.Left(), frames);
  mpEqualizerRight->Process(mWork.Right(), frames);
}

void TCabinetSimulatorDspDevice::RunCabinet(int frames) {
  TPreparedCabinet& cabinet = mCabinets[static_cast<std::size_t>(mCabinetIndex)];
  const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
  cabinet.mLeft.Process(mWork.Left(), mConvolved.Left(), frames);
  std::memcpy(mWork.Left(), mConvolved.Left(), bytes);
  if (mStereo) {
    cabinet.mRight.Process(mWork.Right(), mConvolved.Right(), frames);
    std::memcpy(mWork.Right(), mConvolved.Right(), bytes);
  } else {
    // Mono: the left channel's cabinet feeds both; the right work channel is dropped.
    std::memcpy(mWork.Right(), mConvolved.Left(), bytes);
  }
}

void TCabinetSimulatorDspDevice::Mix(float* left, float* right, int frames) {
  const float* workLeft = mWork.Left();
  const float* workRight = mWork.Right();
  const float factor = RampRateFactor();
  if (!RampMovesOneStep(mDry, factor) && !RampMovesOneStep(mWet, factor)) {
    const float wet = mWet.mTarget;
    const float dry = mDry.mTarget;
    for (int i = 0; i < frames; ++i) {
      left[i] = wet * workLeft[i] * kCabinetOutputScale + dry * left[i];
      right[i] = wet * workRight[i] * kCabinetOutputScale + dry * right[i];
    }
    return;
  }
  for (int i = 0; i < frames; ++i) {
    float wet = mWet.mTarget;
    float dry = mDry.mTarget;
    if (RampMovesOneStep(mWet, factor)) {
      mWet.AdvanceWithFactor(factor);
      wet = mWet.mCurrent;
    }
    if (RampMovesOneStep(mDry, factor)) {
      mDry.AdvanceWithFactor(factor);
      dry = mDry.mCurrent;
    }
    left[i] = wet * workLeft[i] * kCabinetOutputScale + dry * left[i];
    right[i] = wet * workRight[i] * kCabinetOutputScale + dry * right[i];
  }
}
