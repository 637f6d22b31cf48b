#include "devices/eq/Eq5DspDevice.h"

#include "base/core/RelaxedAccess.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq5Device.h"

#include <algorithm>

TEq5DspDevice::TEq5DspDevice(TEq5Device* document) : TDspDevice(document, kSleepAfterTwoSeconds), mpEq(document) {
  std::copy(std::begin(TEq5Device::kDefaultFrequencies), std::end(TEq5Device::kDefaultFrequencies), mFrequencies);
  std::copy(std::begin(TEq5Device::kDefaultBandWidths), std::end(TEq5Device::kDefaultBandWidths), mBandWidths);
  mpEngineA = TPtr<TMultiBandFilter>(new TMultiBandFilter(mFrequencies, mBandWidths, kBandCount, SampleRate()));
  mpEngineB = TPtr<TMultiBandFilter>(new TMultiBandFilter(mFrequencies, mBandWidths, kBandCount, SampleRate()));
  document->mInputMode.AddNotifier(this, &TEq5DspDevice::OnParameterChanged);
  for (int band = 0; band < kBandCount; ++band) {
    document->Gain(band).AudioValue().AddNotifier(this, &TEq5DspDevice::OnParameterChanged);
    document->Frequency(band).AudioValue().AddNotifier(this, &TEq5DspDevice::OnParameterChanged);
    document->BandWidth(band).AudioValue().AddNotifier(this, &TEq5DspDevice::OnParameterChanged);
  }
  mMid.assign(static_cast<std::size_t>(MaxBlockSize()), 0.0f);
  mSide.assign(static_cast<std::size_t>(MaxBlockSize()), 0.0f);
  ApplyGains();
  mpEngineA->SetFrequencies(mFrequencies);
  mpEngineB->SetFrequencies(mFrequencies);
  mpEngineA->SetBandwidths(mBandWidths);
  mpEngineB->SetBandwidths(mBandWidths);
}

// The observer part detaches the notifiers; the engines go on the GUI role.
TEq5DspDevice::~TEq5DspDevice() = default;

void TEq5DspDevice::OnParameterChanged(TObservable* sender, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  TEq5Device& document = *mpEq;
  if (sender == &document.mInputMode) {
    mInputMode = LoadRelaxed(document.mInputMode.Value());
    ApplyGains();
    return;
  }
  for (int band = 0; band < kBandCount; ++band) {
    if (sender == &document.Gain(band).AudioValue()) {
      mGains[band] = document.Gain(band).AudioValue().Value();
      ApplyGains();
      return;
    }
    if (sender == &document.Frequency(band).AudioValue()) {
      mFrequencies[band] = document.Frequency(band).AudioValue().Value();
      mpEngineA->SetFrequencies(mFrequencies);
      mpEngineB->SetFrequencies(mFrequencies);
      return;
    }
    if (sender == &document.BandWidth(band).AudioValue()) {
      mBandWidths[band] = document.BandWidth(band).AudioValue().Value();
      mpEngineA->SetBandwidths(mBandWidths);
      mpEngineB->SetBandwidths(mBandWidths);
      return;
    }
  }
}

void TEq5DspDevice::ApplyGains() {
  float flat[kBandCount] = {};
  float negated[kBandCount];
  for (int band = 0; band < kBandCount; ++band) {
    negated[band] = -mGains[band];
  }
  const float* a = mGains;
  const float* b = mGains;
  switch (mInputMode) {
    case TEq5Device::kInputLeft:
    case TEq5Device::kInputMid:
    case TEq5Device::kInputSide:
      b = flat;
      break;
    case TEq5Device::kInputRight:
      a = flat;
      break;
    case TEq5Device::kInputLeftMinusRight:
      b = negated;
      break;
    default:
      break;
  }
  mpEngineA->SetGains(a);
  mpEngineB->SetGains(b);
}

void TEq5DspDevice::Process(float* left, float* right, int frames) {
  if (mInputMode != TEq5Device::kInputMid && mInputMode != TEq5Device::kInputSide) {
    mpEngineA->Process(left, frames);
    mpEngineB->Process(right, frames);
    return;
  }
  // Longer blocks than the buffers hold go in pieces.
  const int capacity = static_cast<int>(mMid.size());
  for (int offset = 0; offset < frames && capacity > 0; offset += capacity) {
    const int count = std::min(capacity, frames - offset);
    {
      const TScopedFlushToZero flushToZero;
      EncodeMidSide(left + offset, right + offset, mMid.data(), mSide.data(), count);
    }
    const bool mid = mInputMode == TEq5Device::kInputMid;
    mpEngineA->Process(mid ? mMid.data() : mSide.data(), count);
    mpEngineB->Process(mid ? mSide.data() : mMid.data(), count);
    {
      const TScopedFlushToZero flushToZero;
      DecodeMidSide(mMid.data(), mSide.data(), left + offset, right + offset, count);
    }
  }
}

void TEq5DspDevice::SetMaxBlockSize(int frames) {
  mMid.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
  mSide.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
}

void TEq5DspDevice::SetSampleRate(int rate) {
  mpEngineA->Restart(mFrequencies, mBandWidths, rate);
  mpEngineB->Restart(mFrequencies, mBandWidths, rate);
  ApplyGains();
  mpEngineA->SetFrequencies(mFrequencies);
  mpEngineB->SetFrequencies(mFrequencies);
  mpEngineA->SetBandwidths(mBandWidths);
  mpEngineB->SetBandwidths(mBandWidths);
}

void TEq5DspDevice::Reset() {
  for (TMultiBandFilter* engine : {mpEngineA.Get(), mpEngineB.Get()}) {
    engine->ClearState();
    engine->SnapToTargets();
  }
}

void TEq5DspDevice::OnResumed() {
  mpEngineA->SnapToTargets();
  mpEngineB->SnapToTargets();
}

void TEq5DspDevice::OnPlaybackStarted(double position) { OnResumed(); }
