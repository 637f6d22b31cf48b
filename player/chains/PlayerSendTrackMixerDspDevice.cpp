/*
 * Keeps a second set of input buffers for sent signals beside the track mixer's routed ones and
 * runs it through the base class's slot helpers. MixIntoSendInput adds a signal and marks the set;
 * DrainInputs later adds both sets into the track's buffers.
 */
#include "player/chains/PlayerSendTrackMixerDspDevice.h"

#include "dsp/audio/BufferArithmetic.h"
#include "model/tracks/SendTrackMixerDevice.h"

#include <algorithm>

TPlayerSendTrackMixerDspDevice::TPlayerSendTrackMixerDspDevice(TSendTrackMixerDevice* document)
    : TPlayerTrackMixerDspDevice(document) {
  for (int slot = 0; slot < ThreadSlotCount(); ++slot) {
    mSendInputs.push_back(std::make_unique<TStereoBuffer>());
  }
  mSendInputFlags.assign(static_cast<std::size_t>(ThreadSlotCount()), 0);
  // The base constructor sized only its own slots, as a virtual call made there cannot reach this
  // class.
  ResizeSlots(mSendInputs, mSendInputFlags, mSendHasInput, MaxBlockSize());
}

void TPlayerSendTrackMixerDspDevice::SetMaxBlockSize(int frames) {
  TPlayerTrackMixerDspDevice::SetMaxBlockSize(frames);
  ResizeSlots(mSendInputs, mSendInputFlags, mSendHasInput, frames);
}

void TPlayerSendTrackMixerDspDevice::Reset() {
  TPlayerTrackMixerDspDevice::Reset();
  ClearSlots(mSendInputs, mSendInputFlags, mSendHasInput);
}

bool TPlayerSendTrackMixerDspDevice::DrainInputs(float* left, float* right, int frames) {
  const bool routed = TPlayerTrackMixerDspDevice::DrainInputs(left, right, frames);
  // Drained before the results are joined: inside the || a routed input would skip this call and
  // leave the sends for a later block.
  const bool sent = DrainSlots(mSendInputs, mSendInputFlags, mSendHasInput, left, right, frames);
  return routed || sent;
}

void TPlayerSendTrackMixerDspDevice::MixIntoSendInput(const float* left, const float* right, int frames, int offset,
                                                      float gain, float leftFactor, float rightFactor,
                                                      TPlayerRoutedContributions* source) {
  // Never past the slots, whatever the sender passes (the shares have the same size).
  const int count = std::min(frames, mSendInputs.front()->NumFrames() - offset);
  if (offset < 0 || count <= 0) {
    return;
  }
  // Asked for only after the range check, because the call marks the set as holding input.
  TStereoBuffer* input = InputTarget(source, mSendInputs, mSendInputFlags, mSendHasInput);
  if (!input || input->NumFrames() < offset + count) {
    return;
  }
  // A silenced track (headroom 0) takes nothing rather than infinities.
  const float headroom = HeadroomGain();
  // With headroom 0.5 and gain 0.8 the factor is 1.6, which the track's own headroom brings back
  // to 0.8.
  const float scaled = headroom > 0.0f ? gain / headroom : 0.0f;
  MixStereoBuffersWithGains(left, right, input->Left() + offset, input->Right() + offset, count, scaled * leftFactor,
                            scaled * rightFactor);
}
