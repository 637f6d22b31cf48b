/*
 * Equalises two signals through two multi-band engines, which share frequencies and bandwidths but
 * can differ in gains. Parameter changes land in the member arrays and go on to the engines as
 * targets, and the engines glide there while processing. The input mode acts in two places that
 * must agree: ApplyGains picks each engine's gains, and Process picks the signal each engine
 * receives. The member arrays also let SetSampleRate rebuild the engines without asking the
 * document.
 */
#include "devices/eq/Eq5DspDevice.h"

#include "base/core/RelaxedAccess.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq5Device.h"

#include <algorithm>

TEqBandsDspDevice::TEqBandsDspDevice(TEqBandsDevice* document, const float* defaultFrequencies,
                                     const float* defaultBandWidths)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpEq(document), mBandCount(document->BandCount()) {
  // The defaults must be in the arrays before the engines are built from them. The arrays hold
  // kMaxBandCount values, so the document's band count must not exceed that.
  std::copy(defaultFrequencies, defaultFrequencies + mBandCount, mFrequencies);
  std::copy(defaultBandWidths, defaultBandWidths + mBandCount, mBandWidths);
  mpEngineA = TPtr<TMultiBandFilter>(new TMultiBandFilter(mFrequencies, mBandWidths, mBandCount, SampleRate()));
  mpEngineB = TPtr<TMultiBandFilter>(new TMultiBandFilter(mFrequencies, mBandWidths, mBandCount, SampleRate()));
  AddParameterNotifier<&TEqBandsDspDevice::OnParameterChanged>(document->mInputMode);
  for (int band = 0; band < mBandCount; ++band) {
    AddParameterNotifiers<&TEqBandsDspDevice::OnParameterChanged>(
        {&document->Gain(band).AudioValue(), &document->Frequency(band).AudioValue(),
         &document->BandWidth(band).AudioValue()});
  }
  mMid.assign(static_cast<std::size_t>(MaxBlockSize()), 0.0f);
  mSide.assign(static_cast<std::size_t>(MaxBlockSize()), 0.0f);
  ApplyGains();
  mpEngineA->SetFrequencies(mFrequencies);
  mpEngineB->SetFrequencies(mFrequencies);
  mpEngineA->SetBandwidths(mBandWidths);
  mpEngineB->SetBandwidths(mBandWidths);
}

// Finds the changed value by comparing the sender's address, stores it, and passes the whole array
// to the engines. Both engines get every frequency and bandwidth change, while gains go through
// ApplyGains because they depend on the mode.
void TEqBandsDspDevice::OnParameterChanged(TObservable* sender) {
  TEqBandsDevice& document = *mpEq;
  if (sender == &document.mInputMode) {
    mInputMode = LoadRelaxed(document.mInputMode.Value());
    ApplyGains();
    return;
  }
  for (int band = 0; band < mBandCount; ++band) {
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

void TEqBandsDspDevice::ApplyGains() {
  float flat[kMaxBandCount] = {};
  float negated[kMaxBandCount] = {};
  for (int band = 0; band < mBandCount; ++band) {
    negated[band] = -mGains[band];
  }
  // Engine A takes the signal the mode selects and B the other one. Mid and side therefore share a
  // case with left; Process swaps the buffers for side. In the left-minus-right mode a band at 6
  // dB gives A 6 and B -6. The local arrays may go out of scope afterwards, as SetGains copies the
  // values into ramp targets.
  const float* a = mGains;
  const float* b = mGains;
  switch (mInputMode) {
    case TEqBandsDevice::kInputLeft:
    case TEqBandsDevice::kInputMid:
    case TEqBandsDevice::kInputSide:
      b = flat;
      break;
    case TEqBandsDevice::kInputRight:
      a = flat;
      break;
    case TEqBandsDevice::kInputLeftMinusRight:
      b = negated;
      break;
    default:
      break;
  }
  mpEngineA->SetGains(a);
  mpEngineB->SetGains(b);
}

void TEqBandsDspDevice::Process(float* left, float* right, int frames) {
  if (mInputMode != TEqBandsDevice::kInputMid && mInputMode != TEqBandsDevice::kInputSide) {
    mpEngineA->Process(left, frames);
    mpEngineB->Process(right, frames);
    return;
  }
  // Longer blocks than the buffers hold go in pieces.
  const int capacity = static_cast<int>(mMid.size());
  // With buffers of 512 frames, a block of 1200 runs as 512, 512 and 176. A capacity of 0 must
  // skip the loop, because the offset would never advance; the block then stays unchanged.
  for (int offset = 0; offset < frames && capacity > 0; offset += capacity) {
    const int count = std::min(capacity, frames - offset);
    {
      // The braces limit flush-to-zero to the conversion, so the engines run outside this scope.
      const TScopedFlushToZero flushToZero;
      EncodeMidSide(left + offset, right + offset, mMid.data(), mSide.data(), count);
    }
    const bool mid = mInputMode == TEqBandsDevice::kInputMid;
    // Engine A holds the real gains in both modes, so it receives whichever signal is being
    // equalised.
    mpEngineA->Process(mid ? mMid.data() : mSide.data(), count);
    mpEngineB->Process(mid ? mSide.data() : mMid.data(), count);
    {
      const TScopedFlushToZero flushToZero;
      DecodeMidSide(mMid.data(), mSide.data(), left + offset, right + offset, count);
    }
  }
}

void TEqBandsDspDevice::SetMaxBlockSize(int frames) {
  // A negative size counts as 0. Growing the buffers can allocate, so this does not belong inside
  // a processing call.
  mMid.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
  mSide.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
}

void TEqBandsDspDevice::SetSampleRate(int rate) {
  // Restart puts the engines' gains back to 0, so the stored gains have to be sent again
  // afterwards.
  mpEngineA->Restart(mFrequencies, mBandWidths, rate);
  mpEngineB->Restart(mFrequencies, mBandWidths, rate);
  ApplyGains();
  mpEngineA->SetFrequencies(mFrequencies);
  mpEngineB->SetFrequencies(mFrequencies);
  mpEngineA->SetBandwidths(mBandWidths);
  mpEngineB->SetBandwidths(mBandWidths);
}

void TEqBandsDspDevice::Reset() {
  for (TMultiBandFilter* engine : {mpEngineA.Get(), mpEngineB.Get()}) {
    engine->ClearState();
    // Snapping also refreshes the coefficients, so the next block starts at the targets with empty
    // filter memories.
    engine->SnapToTargets();
  }
}

void TEqBandsDspDevice::OnResumed() {
  // Unlike Reset, this keeps the filter memories and only ends the glides.
  mpEngineA->SnapToTargets();
  mpEngineB->SnapToTargets();
}

void TEqBandsDspDevice::OnPlaybackStarted(double position) { OnResumed(); }

TEq5DspDevice::TEq5DspDevice(TEq5Device* document)
    : TEqBandsDspDevice(document, TEq5Device::kDefaultFrequencies, TEq5Device::kDefaultBandWidths) {}

