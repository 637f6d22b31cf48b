/*
 * Feeds the input to two inner chains in one of three ways, as full copies, as mid and side or as
 * low and high band, and puts their outputs back together. Process fills the two chain buffers,
 * RunChains processes them in place, and then either both are scaled and merged into left and
 * right or the monitored one alone is copied there. Notifiers store the type and the monitored
 * chain directly, while gains and split frequency become ramp targets. SetMaxBlockSize has to size
 * the buffers first, since longer blocks pass through unsplit.
 */
#include "player/routing/SplitterDspDevice.h"

#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SplitterDevice.h"

#include <algorithm>

namespace {

// The attach code counts as a change, so adding the notifiers in the constructor also loads the
// document's current values.
bool SplitterAppliesCode(int code) {
  return code == TObservable::kNotifierAttached || code == TObservable::kDidChange;
}

}  // namespace

TSplitterDspDevice::TSplitterDspDevice(TSplitterDevice* document)
    : TSubChainDspDevice(document), mpSplitterDocument(document) {
  for (TRampable<float>* ramp : {&mGains[0], &mGains[1], &mSplitFrequency}) {
    ramp->mCoefficient = 1.0f / 256.0f;
    ramp->SetImmediately(0.0f);
    RegisterRampable(ramp, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  mCrossover.SetSampleRate(SampleRate());
  TSplitterDspDevice::SetMaxBlockSize(MaxBlockSize());
  mCrossover.Reset();
  // The notifiers come last because attaching already runs the handlers, which use the ramps, the
  // buffers and the crossover set up above.
  document->mType.AddNotifier(this, &TSplitterDspDevice::OnTypeChanged);
  document->mMonitorVisibleChain.AddNotifier(this, &TSplitterDspDevice::OnMonitorChanged);
  document->VolumeChain1().AudioValue().AddNotifier(this, &TSplitterDspDevice::OnGain1Changed);
  document->VolumeChain2().AudioValue().AddNotifier(this, &TSplitterDspDevice::OnGain2Changed);
  document->SplitFrequency().AudioValue().AddNotifier(this, &TSplitterDspDevice::OnSplitFrequencyChanged);
}

TSplitterDspDevice::~TSplitterDspDevice() {
  TSplitterDevice& document = *mpSplitterDocument;
  document.mType.RemoveNotifier(this, &TSplitterDspDevice::OnTypeChanged);
  document.mMonitorVisibleChain.RemoveNotifier(this, &TSplitterDspDevice::OnMonitorChanged);
  document.VolumeChain1().AudioValue().RemoveNotifier(this, &TSplitterDspDevice::OnGain1Changed);
  document.VolumeChain2().AudioValue().RemoveNotifier(this, &TSplitterDspDevice::OnGain2Changed);
  document.SplitFrequency().AudioValue().RemoveNotifier(this, &TSplitterDspDevice::OnSplitFrequencyChanged);
}

// ---- the document's values

void TSplitterDspDevice::OnTypeChanged(TObservable* sender, int code) {
  if (SplitterAppliesCode(code)) {
    mType = static_cast<int>(mpSplitterDocument->mType.Value());
    // Drops what the chains were given under the previous type.
    ClearChainBuffers();
  }
}

void TSplitterDspDevice::OnMonitorChanged(TObservable* sender, int code) {
  if (SplitterAppliesCode(code)) {
    mMonitoredChain = mpSplitterDocument->mMonitorVisibleChain.Value();
  }
}

void TSplitterDspDevice::OnGain1Changed(TObservable* sender, int code) {
  if (SplitterAppliesCode(code)) {
    mGains[0].SetTarget(mpSplitterDocument->VolumeChain1().AudioValue().Value());
  }
}

void TSplitterDspDevice::OnGain2Changed(TObservable* sender, int code) {
  if (SplitterAppliesCode(code)) {
    mGains[1].SetTarget(mpSplitterDocument->VolumeChain2().AudioValue().Value());
  }
}

void TSplitterDspDevice::OnSplitFrequencyChanged(TObservable* sender, int code) {
  const float value = mpSplitterDocument->SplitFrequency().AudioValue().Value();
  // On attaching there is no earlier frequency to glide from, so ramp and crossover jump to the
  // value together; later changes only move the target and the processing brings the crossover
  // along.
  if (code == TObservable::kNotifierAttached) {
    mSplitFrequency.SetImmediately(value);
    mCrossover.SetCutoff(value);
  } else if (code == TObservable::kDidChange) {
    mSplitFrequency.SetTarget(value);
  }
}

// ---- ramps

void TSplitterDspDevice::ApplyGainRamp(TRampable<float>& ramp, float factor, float* left, float* right, int frames) {
  int frame = 0;
  for (; frame < frames && ramp.IsRamping(); ++frame) {
    ramp.Advance();
    const float gain = ramp.mCurrent * factor;
    left[frame] *= gain;
    right[frame] *= gain;
  }
  const float gain = factor * ramp.mTarget;
  if (frame < frames && gain != 1.0f) {
    ScaleStereoBuffers(left + frame, right + frame, frames - frame, gain);
  }
}

void TSplitterDspDevice::AdvanceRamp(TRampable<float>& ramp, int frames) {
  for (int frame = 0; frame < frames && ramp.IsRamping(); ++frame) {
    ramp.Advance();
  }
}

// ---- processing

void TSplitterDspDevice::ClearChainBuffers() {
  for (TStereoBuffer& buffer : mChainBuffers) {
    if (buffer.NumFrames() > 0) {
      buffer.Clear();
    }
  }
  if (mScratch.NumFrames() > 0) {
    mScratch.Clear();
  }
}

void TSplitterDspDevice::SplitByFrequency(const float* left, const float* right, int frames) {
  TStereoBuffer& low = mChainBuffers[0];
  TStereoBuffer& high = mChainBuffers[1];
  // A settled split runs the whole block with the coefficients the crossover already holds.
  if (!mSplitFrequency.IsRamping()) {
    mCrossover.Process(left, right, low.Left(), low.Right(), high.Left(), high.Right(), frames);
    return;
  }
  // The split glides: the coefficients follow the ramp every frame, also once it arrives.
  for (int frame = 0; frame < frames; ++frame) {
    mSplitFrequency.Advance();
    mCrossover.SetCutoff(mSplitFrequency.mCurrent);
    mCrossover.Process(left + frame, right + frame, low.Left() + frame, low.Right() + frame, high.Left() + frame,
                       high.Right() + frame, 1);
  }
}

// Both chains run in every call, whatever the first one returns. A missing chain leaves its buffer
// as it was filled and passes the signal flag on. The alignment follows each chain directly, so
// that both buffers match in time before they are merged.
bool TSplitterDspDevice::RunChains(bool signal, int frames, bool bypassed) {
  bool result = false;
  for (int index = 0; index < kChains; ++index) {
    TStereoBuffer& buffer = mChainBuffers[index];
    bool chainSignal = signal;
    if (TPlayerDspDeviceChain* chain = Chain(index)) {
      chainSignal = bypassed ? chain->ProcessBypassed(signal, buffer.Left(), buffer.Right(), frames)
                             : chain->Process(signal, buffer.Left(), buffer.Right(), frames);
      chainSignal = AlignChainOutput(index, chainSignal, buffer.Left(), buffer.Right(), frames);
    }
    result |= chainSignal;
  }
  // An input signal is reported onwards even when both chains answer that they have none.
  return signal || result;
}

void TSplitterDspDevice::Process(float* left, float* right, int frames) {
  const bool signal = BlockInputSignal();
  // The first chain buffer stands for all of them, as they are sized together. A block that is too
  // long or a type out of range leaves left and right untouched.
  if (frames > mChainBuffers[0].NumFrames() || mType < TSplitterDevice::kParallel ||
      mType > TSplitterDevice::kFrequency) {
    SetBlockOutputSignal(signal);
    return;
  }
  TStereoBuffer& first = mChainBuffers[0];
  TStereoBuffer& second = mChainBuffers[1];
  switch (mType) {
    case TSplitterDevice::kParallel:
      CopyStereoBuffers(left, right, first.Left(), first.Right(), frames);
      CopyStereoBuffers(left, right, second.Left(), second.Right(), frames);
      break;
    case TSplitterDevice::kMidSide:
      EncodeMidSide(left, right, mScratch.Left(), mScratch.Right(), frames);
      // Each chain expects stereo, so the mid signal fills both channels of the first buffer and
      // the side signal both of the second. The scratch buffer is free again after these copies
      // and is reused for the decoding below.
      CopyStereoBuffers(mScratch.Left(), mScratch.Left(), first.Left(), first.Right(), frames);
      CopyStereoBuffers(mScratch.Right(), mScratch.Right(), second.Left(), second.Right(), frames);
      break;
    default:
      SplitByFrequency(left, right, frames);
      break;
  }
  SetBlockOutputSignal(RunChains(signal, frames, false));

  if (mMonitoredChain >= 0) {
    // An index other than 0 or 1 monitors the first chain.
    const int visible = mMonitoredChain == 1 ? 1 : 0;
    TStereoBuffer& shown = mChainBuffers[visible];
    // The monitored chain is heard at its own gain, without the factor 0.5 of the parallel merge.
    ApplyGainRamp(mGains[visible], 1.0f, shown.Left(), shown.Right(), frames);
    // The hidden chain's gain keeps moving, so it does not resume from an old value when
    // monitoring ends.
    AdvanceRamp(mGains[1 - visible], frames);
    CopyStereoBuffers(shown.Left(), shown.Right(), left, right, frames);
    return;
  }
  // Lasts until the function returns, so it covers the scaling and merging below but not the
  // chains that ran above.
  const TScopedFlushToZero flushToZero;
  switch (mType) {
    case TSplitterDevice::kParallel:
      // Both chains carry the full input here, so each is halved: with gains of 1 and chains that
      // change nothing, a sample of 0.8 comes back as 0.4 + 0.4.
      ApplyGainRamp(mGains[0], 0.5f, first.Left(), first.Right(), frames);
      // The first chain replaces the input in left and right and the second is added to it; the
      // order of copy and mix cannot be swapped.
      CopyStereoBuffers(first.Left(), first.Right(), left, right, frames);
      ApplyGainRamp(mGains[1], 0.5f, second.Left(), second.Right(), frames);
      MixStereoBuffers(second.Left(), second.Right(), left, right, frames, 1.0f);
      break;
    case TSplitterDevice::kMidSide:
      ApplyGainRamp(mGains[0], 1.0f, first.Left(), first.Right(), frames);
      // A chain may have made its two channels differ, so each buffer is folded to one channel
      // again before decoding.
      MixToMonoBuffer(first.Left(), first.Right(), mScratch.Left(), frames, 1.0f);
      ApplyGainRamp(mGains[1], 1.0f, second.Left(), second.Right(), frames);
      MixToMonoBuffer(second.Left(), second.Right(), mScratch.Right(), frames, 1.0f);
      DecodeMidSide(mScratch.Left(), mScratch.Right(), left, right, frames);
      break;
    default:
      ApplyGainRamp(mGains[0], 1.0f, first.Left(), first.Right(), frames);
      CopyStereoBuffers(first.Left(), first.Right(), left, right, frames);
      ApplyGainRamp(mGains[1], 1.0f, second.Left(), second.Right(), frames);
      MixStereoBuffers(second.Left(), second.Right(), left, right, frames, 1.0f);
      break;
  }
}

void TSplitterDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  const bool signal = BlockInputSignal();
  // The ramps advance before the early returns, so the gains keep up with the document while
  // bypassed.
  AdvanceRamp(mGains[0], frames);
  AdvanceRamp(mGains[1], frames);
  if (mType == TSplitterDevice::kFrequency) {
    AdvanceRamp(mSplitFrequency, frames);
    mCrossover.SetCutoff(mSplitFrequency.mCurrent);
  }
  if (frames > mChainBuffers[0].NumFrames()) {
    SetBlockOutputSignal(signal);
    return;
  }
  // Without latency, left and right already are the bypassed output; the chains run for their own
  // state and the signal flag.
  if (LatencyInSamples() == 0) {
    SetBlockOutputSignal(RunChains(signal, frames, true));
    return;
  }
  // With latency, the input takes the way through the chains and their alignment, so that it comes
  // out delayed. Half goes to each, whatever the type, and the plain sum restores the level.
  for (TStereoBuffer& buffer : mChainBuffers) {
    CopyStereoBuffersWithGain(left, right, buffer.Left(), buffer.Right(), frames, 0.5f);
  }
  SetBlockOutputSignal(RunChains(signal, frames, true));
  CopyStereoBuffers(mChainBuffers[0].Left(), mChainBuffers[0].Right(), left, right, frames);
  MixStereoBuffers(mChainBuffers[1].Left(), mChainBuffers[1].Right(), left, right, frames, 1.0f);
}

// ---- sizes, rate and state

void TSplitterDspDevice::SetMaxBlockSize(int frames) {
  // The buffers grow with the limit that Process and ProcessBypassed test against, and start out
  // silent.
  TSubChainDspDevice::SetMaxBlockSize(frames);
  for (TStereoBuffer& buffer : mChainBuffers) {
    buffer.SetNumFrames(frames);
  }
  mScratch.SetNumFrames(frames);
  ClearChainBuffers();
}

void TSplitterDspDevice::SetSampleRate(int rate) {
  TSubChainDspDevice::SetSampleRate(rate);
  mCrossover.SetSampleRate(rate);
}

void TSplitterDspDevice::Reset() {
  // The inner chains, the crossover's filter memory and the buffers are reset together, so no
  // earlier audio rings on from one of them.
  TSubChainDspDevice::Reset();
  mCrossover.Reset();
  ClearChainBuffers();
}

TDspDevice* CreateSplitterDspDevice(TFilterDevice* document, int flag) {
  auto* splitter = dynamic_cast<TSplitterDevice*>(document);
  return splitter ? new TSplitterDspDevice(splitter) : nullptr;
}
