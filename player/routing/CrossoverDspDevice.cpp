/*
 * Splits each block into three bands, sends each through its slot and writes the bands that stay
 * back into the chain. OnDocumentChanged turns document values into ramp targets, filter settings
 * and slot values, and Process works from those. SplitBands fills mBands, with the scratch buffer
 * as a stage in between for the IIR types; after that the scratch is free for the slot delays.
 * mLatencyLeft and mLatencyRight delay the bypassed signal, and the length of the left one also
 * gives the latency the device reports.
 */
#include "player/routing/CrossoverDspDevice.h"

#include "base/core/AssignIfChanged.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/BufferStatistics.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MultiSendDeviceOutput.h"

#include <algorithm>
#include <cmath>

namespace {

// Attaching counts as a change, which is how the constructor gets the document's values.
bool CrossoverAppliesCode(int code) {
  return code == TObservable::kNotifierAttached || code == TObservable::kDidChange;
}

// Relies on the IIR types having neighbouring values from kLr2 to kLr8.
bool CrossoverIsIir(int type) { return type >= TCrossoverDevice::kLr2 && type <= TCrossoverDevice::kLr8; }

}  // namespace

TCrossoverDspDevice::TCrossoverDspDevice(TCrossoverDevice* document)
    : TMultiSendDspDevice(document),
      mpCrossoverDocument(document),
      mFastFir(TFirCrossover::kFastTaps, TFirCrossover::kFastAttenuation),
      mSteepFir(TFirCrossover::kSteepTaps, TFirCrossover::kSteepAttenuation) {
  for (TRampable<float>* split : {&mLowSplit, &mHighSplit}) {
    split->mCoefficient = 1.0f / 256.0f;
    split->SetImmediately(0.0f);
    RegisterRampable(split, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  // Virtual calls made while the base class is constructed do not reach these overrides, so they
  // run here. They come before the notifiers, whose first call already sets filter frequencies and
  // needs the sample rate.
  TCrossoverDspDevice::SetSampleRate(SampleRate());
  TCrossoverDspDevice::SetMaxBlockSize(MaxBlockSize());
  TCrossoverDspDevice::Reset();
  // The frequencies are attached before the type, because SelectType prepares its filters from the
  // current splits.
  document->LowFrequency().AudioValue().AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  document->HighFrequency().AudioValue().AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  document->mCrossoverType.AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  for (int index = 0; index < document->OutputCount(); ++index) {
    TMultiSendDeviceOutput& output = document->Output(index);
    output.Amount().AudioValue().AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
    output.Receiver().AudioValue().AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
    output.mMuteSource.AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
    output.mEnabled.AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  }
  document->mApplyPostVolume.AddNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
}

// Mirrors the constructor one for one; a notifier left attached would let the document call a
// deleted object.
TCrossoverDspDevice::~TCrossoverDspDevice() {
  TCrossoverDevice& document = *mpCrossoverDocument;
  document.LowFrequency().AudioValue().RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  document.HighFrequency().AudioValue().RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  document.mCrossoverType.RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  for (int index = 0; index < document.OutputCount(); ++index) {
    TMultiSendDeviceOutput& output = document.Output(index);
    output.Amount().AudioValue().RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
    output.Receiver().AudioValue().RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
    output.mMuteSource.RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
    output.mEnabled.RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
  }
  document.mApplyPostVolume.RemoveNotifier(this, &TCrossoverDspDevice::OnDocumentChanged);
}

// ---- the document's values

void TCrossoverDspDevice::OnDocumentChanged(TObservable* sender, int code) {
  if (!CrossoverAppliesCode(code)) {
    return;
  }
  TCrossoverDevice& document = *mpCrossoverDocument;
  const bool attaching = code == TObservable::kNotifierAttached;
  if (sender == &document.LowFrequency().AudioValue() || sender == &document.HighFrequency().AudioValue()) {
    const bool low = sender == &document.LowFrequency().AudioValue();
    const float value = low ? document.LowFrequency().AudioValue().Value() : document.HighFrequency().AudioValue().Value();
    TRampable<float>& split = low ? mLowSplit : mHighSplit;
    // The first value is taken without a ramp, so the IIR cutoffs are set here. Later changes move
    // only the target, and SplitBands steps the cutoffs.
    if (attaching) {
      split.SetImmediately(value);
      SetIirCutoffs(low, !low);
    } else {
      split.SetTarget(value);
    }
    // The FIR types follow the parameter at once.
    for (TFirCrossover* fir : {&mFastFir, &mSteepFir}) {
      low ? fir->SetLowSplit(value) : fir->SetHighSplit(value);
    }
    return;
  }
  if (sender == &document.mCrossoverType) {
    SelectType(static_cast<int>(document.mCrossoverType.Value()));
    return;
  }
  if (sender == &document.mApplyPostVolume) {
    SetAppliesPostVolume(document.mApplyPostVolume.Value());
    return;
  }
  for (int index = 0; index < document.OutputCount() && index < SlotCount(); ++index) {
    TMultiSendDeviceOutput& output = document.Output(index);
    if (sender == &output.Amount().AudioValue()) {
      // An amount of 1 gives 0 dB and a gain of 1, and 0.5 lies half the range lower. The bottom
      // of the range is made exactly 0, because the formula alone would leave a faint remainder.
      const float level = (output.Amount().AudioValue().Value() - 1.0f) * TCrossoverDevice::kLevelRangeDb;
      const float gain =
          level <= -TCrossoverDevice::kLevelRangeDb ? 0.0f : static_cast<float>(std::exp(level * std::log(10.0) / 20.0));
      Slot(index).mAmount.SetTarget(gain);
    } else if (sender == &output.Receiver().AudioValue()) {
      ApplyReceiverChange(index, output.Receiver().AudioValue().Value());
    } else if (sender == &output.mMuteSource) {
      ApplyMuteSourceChange(index, output.mMuteSource.Value());
    } else if (sender == &output.mEnabled) {
      Slot(index).mEnabled = output.mEnabled.Value();
    }
  }
}

// Index 0 holds the low split and index 1 the high one, in all three IIR types and not just the
// chosen one. The ramps' current values are used, so callers advance or snap a ramp first.
void TCrossoverDspDevice::SetIirCutoffs(bool low, bool high) {
  if (low) {
    mLr2[0].SetFrequency(mLowSplit.mCurrent);
    mLr4[0].SetCutoff(mLowSplit.mCurrent);
    mLr8[0].SetCutoff(mLowSplit.mCurrent);
  }
  if (high) {
    mLr2[1].SetFrequency(mHighSplit.mCurrent);
    mLr4[1].SetCutoff(mHighSplit.mCurrent);
    mLr8[1].SetCutoff(mHighSplit.mCurrent);
  }
}

void TCrossoverDspDevice::SelectType(int type) {
  // Choosing the same type again leaves the filters and delay lines alone and sends no latency
  // notification.
  if (!AssignIfChanged(mType, type)) {
    return;
  }
  if (CrossoverIsIir(type)) {
    // While an FIR type is chosen the ramps move without touching the IIR filters, so the cutoffs
    // are brought up to date here.
    SetIirCutoffs(true, true);
    mLatencyLeft.Release();
    mLatencyRight.Release();
  } else {
    TFirCrossover& fir = type == TCrossoverDevice::kFastFir ? mFastFir : mSteepFir;
    fir.SetLowSplit(mLowSplit.mCurrent);
    fir.SetHighSplit(mHighSplit.mCurrent);
    const int latency = fir.Latency();
    // A line of length d + 1 delays by d: a latency of 16 needs a length of 17.
    mLatencyLeft.SetDelay(latency + 1, true);
    mLatencyRight.SetDelay(latency + 1, true);
  }
  UpdateTailLength();
  // Comes after the delay lines are set, so a listener that asks for the latency gets the new one.
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

// Takes the extra 1 of the line length off again; released lines, as for the IIR types, give 0 and
// not -1.
int TCrossoverDspDevice::LatencyInSamples() const { return std::max(0, mLatencyLeft.Delay() - 1); }

// ---- processing

void TCrossoverDspDevice::SplitIir(const float* left, const float* right, int offset, int frames) {
  // The offset applies to input, bands and scratch alike, so single-frame calls write where one
  // call for the whole block would.
  float* b0l = mBands[0].Left() + offset;
  float* b0r = mBands[0].Right() + offset;
  float* b1l = mBands[1].Left() + offset;
  float* b1r = mBands[1].Right() + offset;
  float* b2l = mBands[2].Left() + offset;
  float* b2r = mBands[2].Right() + offset;
  float* highLeft = Scratch().Left() + offset;
  float* highRight = Scratch().Right() + offset;
  left += offset;
  right += offset;
  // The first split's high output (in the scratch) is split again at the high frequency.
  switch (mType) {
    case TCrossoverDevice::kLr2:
      mLr2[0].Process(left, right, b0l, b0r, highLeft, highRight, frames);
      mLr2[1].Process(highLeft, highRight, b1l, b1r, b2l, b2r, frames);
      break;
    case TCrossoverDevice::kLr4:
      mLr4[0].Process(left, right, b0l, b0r, highLeft, highRight, frames);
      mLr4[1].Process(highLeft, highRight, b1l, b1r, b2l, b2r, frames);
      break;
    // Stands for kLr8, since SplitBands comes here only with an IIR type.
    default:
      mLr8[0].Process(left, right, b0l, b0r, highLeft, highRight, frames);
      mLr8[1].Process(highLeft, highRight, b1l, b1r, b2l, b2r, frames);
      break;
  }
}

void TCrossoverDspDevice::SplitBands(const float* left, const float* right, int frames) {
  if (CrossoverIsIir(mType)) {
    if (!mLowSplit.IsRamping() && !mHighSplit.IsRamping()) {
      SplitIir(left, right, 0, frames);
      return;
    }
    // A split moves: the cutoffs follow it frame by frame.
    for (int frame = 0; frame < frames; ++frame) {
      // Read before the step, so that the last step of a ramp, after which it no longer counts as
      // moving, still reaches the cutoffs.
      const bool low = mLowSplit.IsRamping();
      const bool high = mHighSplit.IsRamping();
      if (low) {
        mLowSplit.Advance();
      }
      if (high) {
        mHighSplit.Advance();
      }
      SetIirCutoffs(low, high);
      SplitIir(left, right, frame, 1);
    }
    return;
  }
  // The FIR filters already have their frequencies. The ramps only run on so that a later change
  // to an IIR type finds them where they should be, and the loop ends once both have settled.
  for (int frame = 0; frame < frames && (mLowSplit.IsRamping() || mHighSplit.IsRamping()); ++frame) {
    mLowSplit.Advance();
    mHighSplit.Advance();
  }
  TFirCrossover& fir = mType == TCrossoverDevice::kFastFir ? mFastFir : mSteepFir;
  float* bandLeft[kBands] = {mBands[0].Left(), mBands[1].Left(), mBands[2].Left()};
  float* bandRight[kBands] = {mBands[0].Right(), mBands[1].Right(), mBands[2].Right()};
  fir.Process(left, right, bandLeft, bandRight, frames);
}

void TCrossoverDspDevice::Process(float* left, float* right, int frames) {
  // Without a known type, or with a block too long for the buffers, the signal stays as it is.
  // Checking mKept covers mMuted and the bands, which SetMaxBlockSize gives the same size. The
  // block position advances on each way out, because it tells later calls where to mix into the
  // receivers.
  if (frames > mKept.NumFrames() || frames > Scratch().NumFrames() || mType < TCrossoverDevice::kLr2 || mType > TCrossoverDevice::kSteepFir) {
    AdvanceBlockPosition(frames);
    return;
  }
  // Also runs while the source is recording, which keeps the filter histories continuous; after
  // that nothing is sent.
  SplitBands(left, right, frames);
  if (SourceIsRecording()) {
    AdvanceBlockPosition(frames);
    return;
  }
  ClearStereoBuffers(mKept.Left(), mKept.Right(), frames);
  ClearStereoBuffers(mMuted.Left(), mMuted.Right(), frames);
  TStereoBuffer& scratch = Scratch();
  const TStereoBuffer* silent = SharedSilentBuffer();
  bool anySignal = false;
  bool anyMetered = false;
  bool allMute = true;
  for (int index = 0; index < kBands && index < SlotCount(); ++index) {
    TSendSlot& slot = Slot(index);
    TPlayerDspDeviceChain* receiver = ResolveReceiver(index);
    const float* sendLeft = mBands[index].Left();
    const float* sendRight = mBands[index].Right();
    bool signal = true;
    // A receiver muted in the sequence gets silence in place of the band. The slot still runs, so
    // its delay can play out what it holds.
    if (IsReceiverMutedInSequence(receiver) && silent && silent->NumFrames() >= frames) {
      sendLeft = silent->Left();
      sendRight = silent->Right();
      signal = false;
    }
    // The delay works in place, so it gets a copy: the band itself is needed unchanged for the
    // chain below. Its result is added to the flag, as it can still give out signal when silence
    // goes in.
    if (slot.mSendPathDelay.Latency() > 0) {
      CopyStereoBuffers(sendLeft, sendRight, scratch.Left(), scratch.Right(), frames);
      signal |= slot.mSendPathDelay.Process(signal, scratch.Left(), scratch.Right(), frames);
      sendLeft = scratch.Left();
      sendRight = scratch.Right();
    }
    MixSlotIntoReceiver(slot, receiver, sendLeft, sendRight, frames, std::max(0, BlockPosition()));
    bool metered = signal;
    // The receiver has its signal by now, so this delay affects only what the source meters see.
    // The copy is skipped if the send delay has already left the signal in the scratch.
    if (slot.mMuteSource) {
      if (sendLeft != scratch.Left()) {
        CopyStereoBuffers(sendLeft, sendRight, scratch.Left(), scratch.Right(), frames);
      }
      metered = slot.mSourcePathDelay.Process(signal, scratch.Left(), scratch.Right(), frames);
      sendLeft = scratch.Left();
      sendRight = scratch.Right();
    }
    MixStereoBuffers(sendLeft, sendRight, mMuted.Left(), mMuted.Right(), frames, 1.0f);
    // A band leaves the chain only if its source is muted and a receiver takes it. With band 0
    // muted and received, band 1 muted without a receiver and band 2 not muted, the chain keeps
    // bands 1 and 2.
    if (!(slot.mMuteSource && receiver)) {
      MixStereoBuffers(mBands[index].Left(), mBands[index].Right(), mKept.Left(), mKept.Right(), frames, 1.0f);
    }
    anySignal |= signal;
    anyMetered |= metered;
    allMute &= slot.mMuteSource;
  }
  // One slot that does not mute its source is enough to keep mMuted away from the meters.
  if (allMute && MutesChainOutput()) {
    if (anySignal) {
      ScaleForSourceMeters(mMuted.Left(), mMuted.Right(), frames);
    }
    UpdateSourceMeters(mMuted.Left(), mMuted.Right(), anyMetered, frames);
  }
  CopyStereoBuffers(mKept.Left(), mKept.Right(), left, right, frames);
  AdvanceBlockPosition(frames);
}

void TCrossoverDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  // Holds the signal back by the FIR latency, so that switching the bypass does not shift it in
  // time; the IIR types have no line here.
  if (mLatencyLeft.Delay() > 0) {
    mLatencyLeft.Process(left, left, frames);
    mLatencyRight.Process(right, right, frames);
  }
  // Sends already under way in the slot delays are played out even though no new ones are made.
  for (int index = 0; index < SlotCount(); ++index) {
    SendDelayTail(index, frames);
  }
  AdvanceBlockPosition(frames);
}

// ---- sizes, rate and state

void TCrossoverDspDevice::SetMaxBlockSize(int frames) {
  TMultiSendDspDevice::SetMaxBlockSize(frames);
  for (TStereoBuffer* buffer : {&mKept, &mMuted, &mBands[0], &mBands[1], &mBands[2]}) {
    buffer->SetNumFrames(frames);
    if (buffer->NumFrames() > 0) {
      buffer->Clear();
    }
  }
}

void TCrossoverDspDevice::SetSampleRate(int rate) {
  // The rate is a plain field in this filter and takes effect only through UpdateCoefficients.
  for (TCrossoverFilter& filter : mLr2) {
    filter.mSampleRate = rate;
    filter.UpdateCoefficients();
  }
  for (TLinkwitzRiley4Crossover& filter : mLr4) {
    filter.SetSampleRate(rate);
  }
  for (TLinkwitzRiley8Crossover& filter : mLr8) {
    filter.SetSampleRate(rate);
  }
  mFastFir.SetSampleRate(static_cast<float>(rate));
  mSteepFir.SetSampleRate(static_cast<float>(rate));
}

// Empties the filters, delay lines and buffers, so that nothing heard before the reset returns
// after it. The chosen type stays.
void TCrossoverDspDevice::Reset() {
  TMultiSendDspDevice::Reset();
  for (TCrossoverFilter& filter : mLr2) {
    for (TCrossoverFilter::TBranch& branch : filter.mBranches) {
      branch = TCrossoverFilter::TBranch();
    }
  }
  for (TLinkwitzRiley4Crossover& filter : mLr4) {
    filter.Reset();
  }
  for (TLinkwitzRiley8Crossover& filter : mLr8) {
    filter.Reset();
  }
  mFastFir.Reset();
  mSteepFir.Reset();
  mLatencyLeft.Clear();
  mLatencyRight.Clear();
  for (TStereoBuffer* buffer : {&mKept, &mMuted, &mBands[0], &mBands[1], &mBands[2]}) {
    if (buffer->NumFrames() > 0) {
      buffer->Clear();
    }
  }
}

// Gives null for a document of another class; the flag plays no part.
TDspDevice* CreateCrossoverDspDevice(TFilterDevice* document, int flag) {
  auto* crossover = dynamic_cast<TCrossoverDevice*>(document);
  return crossover ? new TCrossoverDspDevice(crossover) : nullptr;
}
