/*
 * Applies a track's gains in two stages and gathers the audio that other sources route into it.
 * Sources call MixIntoInput, which gets a buffer from InputTarget and marks the set; once they
 * have finished, DrainInputs empties the set into the track's buffers. Process scales by volume,
 * panning and headroom and applies the width, and after the chain ApplyPostVolumeAndPanning
 * applies the post gains and feeds the meters. Slots and flags are plain memory that the mark does
 * not guard, so sources and drain must not overlap.
 */
#include "player/chains/PlayerTrackMixerDspDevice.h"

#include "base/threads/ThreadManager.h"
#include "dsp/CurveLookups.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/BufferStatistics.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerChainSongContext.h"
#include "player/chains/PlayerRoutedContributions.h"

#include <cmath>

namespace {

// -6 dB, the song's default track headroom.
const float kTrackMixerDefaultHeadroom = static_cast<float>(std::pow(10.0, -6.0 / 20.0));

// One slot for the Audio role thread and one per mixing thread when the engine mixes on
// several threads.
int TrackMixerThreadSlotCount() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const int threads = prefs ? prefs->mNumberOfConcurrentAudioThreads.Value() : 1;
  // A setting of 4 gives 5 slots; 1 or less gives the single slot 0.
  return threads < 2 ? 1 : threads + 1;
}

bool TrackMixerNearUnity(float gain) { return std::fabs(gain - 1.0f) <= 1e-6f; }

}  // namespace

TPlayerTrackMixerDspDevice::TPlayerTrackMixerDspDevice(TTrackMixerDevice* document)
    : TPlayerMixerGainsDspDevice(document, document->Volume(), document->Panning(), document->PostVolume(),
                                 document->PostPanning()),
      mpMixerDocument(document) {
  // The slot count is fixed here for the mixer's life; ThreadSlot turns away threads beyond it.
  const int slots = TrackMixerThreadSlotCount();
  for (int slot = 0; slot < slots; ++slot) {
    mThreadInputs.push_back(std::make_unique<TStereoBuffer>());
  }
  mThreadInputFlags.assign(static_cast<std::size_t>(slots), 0);
  document->Surround().AudioValue().AddNotifier(this, &TPlayerTrackMixerDspDevice::OnWidthChanged);
  document->mSmoothParameterChanges.AddNotifier(this, &TPlayerTrackMixerDspDevice::OnSmoothingChanged);
  // Named with its class because a virtual call in a constructor stops at this class anyway; it
  // gives the new buffers their length.
  TPlayerTrackMixerDspDevice::SetMaxBlockSize(MaxBlockSize());
}

// The document must still exist here, since both notifiers are taken off through it.
TPlayerTrackMixerDspDevice::~TPlayerTrackMixerDspDevice() {
  mpMixerDocument->Surround().AudioValue().RemoveNotifier(this, &TPlayerTrackMixerDspDevice::OnWidthChanged);
  mpMixerDocument->mSmoothParameterChanges.RemoveNotifier(this, &TPlayerTrackMixerDspDevice::OnSmoothingChanged);
}

float TPlayerTrackMixerDspDevice::HeadroomGain() const {
  if (const TPlayerSongEngine* engine = Engine()) {
    return engine->PlayerSongContext().TrackHeadroom();
  }
  return kTrackMixerDefaultHeadroom;
}

// ---- the stages

void TPlayerTrackMixerDspDevice::ApplyGains(TRampable<float>& volume, TPanRampable<float>& panning, float extraGain,
                                            float* left, float* right, int frames, bool skipAtUnity) {
  TRampable<float>& leftGain = panning.mLeftGain;
  TRampable<float>& rightGain = panning.mRightGain;
  const bool volumeRamps = volume.IsRamping();
  const bool panRamps = leftGain.IsRamping() || rightGain.IsRamping();
  // Settled gains are read from mTarget and applied as one constant per channel; the ramping paths
  // below read mCurrent, which moves from frame to frame.
  if (!volumeRamps && !panRamps) {
    const float gainLeft = volume.mTarget * leftGain.mTarget * extraGain;
    const float gainRight = volume.mTarget * rightGain.mTarget * extraGain;
    // Both products must be near 1 to skip. Volume 1 with centred gains of 1 but a headroom of 0.5
    // still scales.
    if (!skipAtUnity || !TrackMixerNearUnity(gainLeft) || !TrackMixerNearUnity(gainRight)) {
      ScaleFloatBuffer(left, frames, gainLeft);
      ScaleFloatBuffer(right, frames, gainRight);
    }
    return;
  }
  const float factor = RampRateFactor();
  if (!volumeRamps) {
    const float gain = volume.mCurrent * extraGain;
    for (int i = 0; i < frames; ++i) {
      // The ramps step before they are applied, so the first frame already carries a step, and
      // mCurrent holds the point from which the next block goes on.
      leftGain.AdvanceWithFactor(factor);
      rightGain.AdvanceWithFactor(factor);
      left[i] *= gain * leftGain.mCurrent;
      right[i] *= gain * rightGain.mCurrent;
    }
    return;
  }
  if (!panRamps) {
    const float targetLeft = extraGain * leftGain.mTarget;
    const float targetRight = extraGain * rightGain.mTarget;
    for (int i = 0; i < frames; ++i) {
      volume.AdvanceWithFactor(factor);
      left[i] *= targetLeft * volume.mCurrent;
      right[i] *= targetRight * volume.mCurrent;
    }
    return;
  }
  for (int i = 0; i < frames; ++i) {
    leftGain.AdvanceWithFactor(factor);
    rightGain.AdvanceWithFactor(factor);
    volume.AdvanceWithFactor(factor);
    const float gain = volume.mCurrent * extraGain;
    left[i] *= gain * leftGain.mCurrent;
    right[i] *= gain * rightGain.mCurrent;
  }
}

void TPlayerTrackMixerDspDevice::Process(float* left, float* right, int frames) {
  // Where SetHeadroomApplies(false) was called, the factor is 1, so a mixer at unity volume and
  // pan leaves the samples untouched.
  const float headroom = mHeadroom ? HeadroomGain() : 1.0f;
  ApplyGains(mVolume, mPanning, headroom, left, right, frames, true);
  ApplyWidth(left, right, frames);
}

void TPlayerTrackMixerDspDevice::ApplyWidth(float* left, float* right, int frames) {
  // Width 0 turns the stage off, and the filter does not run.
  if (mWidth < 1) {
    return;
  }
  // The crossover falls with the width: at 127 it stands at the curve's lowest point, so
  // nearly all of the left channel is inverted against the right. A constant width sets the
  // filter up once (the set-up is cached by its arguments).
  const double x = 1.0 - static_cast<double>(mWidth) / 127.0;
  // Width 127 gives x = 0, width 64 about 0.5 and width 1 about 0.99, so a larger width looks
  // further down the curve.
  const double cutoff = LookupExponentialCurve(x) * 22050.0;
  mWidthFilter.SetParameters(0, cutoff, static_cast<double>(SampleRate()), 0.0, 0.0);
  for (int i = 0; i < frames; ++i) {
    const double low = mWidthFilter.ProcessChannelSample(0, left[i]);
    // The right channel passes unchanged; its state runs on so both stay in step.
    mWidthFilter.ProcessChannelSample(1, right[i]);
    // Where the filter passes the signal whole, 2 x low - left gives the sample back; where it
    // passes nothing, the result is the negated sample. The left channel thus keeps its level and
    // changes only its sign against the right one.
    left[i] = static_cast<float>(2.0 * low - left[i]);
  }
}

void TPlayerTrackMixerDspDevice::ApplyPostVolumeAndPanning(float* left, float* right, int frames) {
  const bool settledAtUnity = !mPostVolume.IsRamping() && !mPostPanning.mLeftGain.IsRamping() &&
                              !mPostPanning.mRightGain.IsRamping() && TrackMixerNearUnity(mPostVolume.mTarget) &&
                              std::fabs(mPostPanning.mPanning - 0.5f) <= 1e-6f;
  if (!settledAtUnity) {
    // Unity has been ruled out above, so ApplyGains need not test for it again.
    ApplyGains(mPostVolume, mPostPanning, 1.0f, left, right, frames, false);
  }
  // Measured after the gains, and also when these were skipped, so the meters show the level that
  // leaves the track.
  UpdateMeters(left, right, frames);
}

void TPlayerTrackMixerDspDevice::UpdateMeters(const float* left, const float* right, int frames) {
  // An empty block leaves the document's levels as they are.
  if (frames < 1) {
    return;
  }
  float peakLeft = 0.0f;
  float peakRight = 0.0f;
  float rmsLeft = 0.0f;
  float rmsRight = 0.0f;
  PeakValue(left, frames, &peakLeft);
  PeakValue(right, frames, &peakRight);
  RmsValue(left, frames, &rmsLeft);
  RmsValue(right, frames, &rmsRight);
  mpMixerDocument->AccumulateLevels(peakLeft, peakRight, rmsLeft, rmsRight, SampleRate(), frames);
}

// ---- routed input

int TPlayerTrackMixerDspDevice::ThreadSlot() const {
  TThreadManager* manager = TThreadManager::Instance();
  // Slave index 2 takes slot 3, which exists with 4 slots; index 3 would need slot 4 and gets -1.
  // Any thread that is not an audio slave gets slot 0, so no two such threads may route at once.
  const int slot = manager && manager->IsAudioSlave() ? manager->SlaveIndex() + 1 : 0;
  return slot < ThreadSlotCount() ? slot : -1;
}

TStereoBuffer* TPlayerTrackMixerDspDevice::InputTarget(TPlayerRoutedContributions* source,
                                                       std::vector<std::unique_ptr<TStereoBuffer>>& slots,
                                                       std::vector<int>& flags, std::atomic<int>& marker) const {
  // Only a playing song's receiver looks for shares when it drains.
  TStereoBuffer* input = source && Engine() ? source->Open(&slots) : nullptr;
  // Reached without a source or a playing song, and also when the source has no share left to
  // give.
  if (!input) {
    const int slot = ThreadSlot();
    // A thread beyond the configured mixing threads has no slot of its own: writing into
    // another thread's slot would race, so its signal is dropped.
    if (slot < 0) {
      return nullptr;
    }
    input = slots[static_cast<std::size_t>(slot)].get();
    // Only the thread that owns the slot writes this flag while sources run, so a plain int is
    // enough.
    flags[static_cast<std::size_t>(slot)] = 1;
  }
  // The mark goes up before the caller has added its samples. It says that input is on its way,
  // not that it is complete, so the drain has to wait for the sources by other means.
  marker.exchange(1, std::memory_order_acq_rel);
  return input;
}

void TPlayerTrackMixerDspDevice::MixIntoInput(const float* left, const float* right, int frames, float gain,
                                              TPlayerRoutedContributions* source) {
  TStereoBuffer* input = InputTarget(source, mThreadInputs, mThreadInputFlags, mHasInput);
  if (input) {
    // Frames beyond the buffer's length are dropped, so a block longer than the size given to
    // SetMaxBlockSize cannot write past it.
    MixStereoBuffers(left, right, input->Left(), input->Right(), std::min(frames, input->NumFrames()), gain);
  }
}

bool TPlayerTrackMixerDspDevice::DrainInputs(float* left, float* right, int frames) {
  return DrainSlots(mThreadInputs, mThreadInputFlags, mHasInput, left, right, frames);
}

void TPlayerTrackMixerDspDevice::ResizeSlots(std::vector<std::unique_ptr<TStereoBuffer>>& slots,
                                             std::vector<int>& flags, std::atomic<int>& marker, int frames) {
  for (std::unique_ptr<TStereoBuffer>& slot : slots) {
    slot->SetNumFrames(frames);
  }
  // Input still waiting is discarded with the old size, so no source may be mixing during the
  // call.
  ClearSlots(slots, flags, marker);
}

void TPlayerTrackMixerDspDevice::ClearSlots(std::vector<std::unique_ptr<TStereoBuffer>>& slots,
                                            std::vector<int>& flags, std::atomic<int>& marker) {
  for (std::unique_ptr<TStereoBuffer>& slot : slots) {
    slot->Clear();
  }
  std::fill(flags.begin(), flags.end(), 0);
  marker.exchange(0, std::memory_order_acq_rel);
}

bool TPlayerTrackMixerDspDevice::DrainSlots(std::vector<std::unique_ptr<TStereoBuffer>>& slots,
                                            std::vector<int>& flags, std::atomic<int>& marker, float* left,
                                            float* right, int frames) const {
  // Looked at first: most tracks receive nothing, and the exchange would write the word.
  if (marker.load(std::memory_order_acquire) == 0 || marker.exchange(0, std::memory_order_acq_rel) == 0) {
    return false;
  }
  if (const TPlayerSongEngine* engine = Engine()) {
    // The address of the slot vector tells the input sets apart: InputTarget opens a share under
    // the same address, which keeps routed and sent signals separate.
    engine->PlayerSongContext().TakeRoutedContributions(&slots, left, right, frames);
  }
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (flags[slot] == 0) {
      continue;
    }
    TStereoBuffer& input = *slots[slot];
    const int count = std::min(frames, input.NumFrames());
    MixStereoBuffers(input.Left(), input.Right(), left, right, count, 1.0f);
    // Only the drained frames are zeroed. A source must stay within the block's frames, as samples
    // beyond them would remain in the slot and sound in a later block.
    ClearStereoBuffers(input.Left(), input.Right(), count);
    flags[slot] = 0;
  }
  // True also when the shares alone held input and no slot was flagged.
  return true;
}

void TPlayerTrackMixerDspDevice::SetMaxBlockSize(int frames) {
  ResizeSlots(mThreadInputs, mThreadInputFlags, mHasInput, frames);
}

void TPlayerTrackMixerDspDevice::Reset() {
  ClearSlots(mThreadInputs, mThreadInputFlags, mHasInput);
  // Clears the filter's memory so that audio from before the reset does not colour the first new
  // samples.
  mWidthFilter.Reset();
  mpMixerDocument->ClearLevelMaxima();
}

// Peaks held from an earlier run are dropped, whatever position playback starts from.
void TPlayerTrackMixerDspDevice::OnPlaybackStarted(double position) { mpMixerDocument->ClearLevelMaxima(); }

// ---- parameters (Audio role; codes 0 and 3)

namespace {

// Attaching counts as a change, so the handlers take the document's present value then instead of
// waiting for the first edit.
bool TrackMixerAppliesCode(int code) { return code == TObservable::kNotifierAttached || code == TObservable::kDidChange; }

}  // namespace

void TPlayerTrackMixerDspDevice::OnWidthChanged(TObservable* sender, int code) {
  if (TrackMixerAppliesCode(code)) {
    // The cast drops any fraction, so a value below 1 becomes 0 and ApplyWidth does nothing.
    mWidth = static_cast<int>(mpMixerDocument->Surround().AudioValue().Value());
  }
}

void TPlayerTrackMixerDspDevice::OnSmoothingChanged(TObservable* sender, int code) {
  if (TrackMixerAppliesCode(code)) {
    SetSmoothing(mpMixerDocument->mSmoothParameterChanges.Value());
  }
}
