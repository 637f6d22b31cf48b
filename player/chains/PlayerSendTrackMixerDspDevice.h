#pragma once

// TPlayerSendTrackMixerDspDevice: the mixer of a send track. Besides a track mixer's work it
// collects the signals of send devices (and of tracks routed into a group) in per-thread send
// slots, divided by the track headroom so that its own headroom leaves the sent level
// unchanged. Threads as for the track mixer.

#include "player/chains/PlayerTrackMixerDspDevice.h"

class TSendTrackMixerDevice;

class TPlayerSendTrackMixerDspDevice : public TPlayerTrackMixerDspDevice {
public:
  explicit TPlayerSendTrackMixerDspDevice(TSendTrackMixerDevice* document);
  ~TPlayerSendTrackMixerDspDevice() override;

  void SetMaxBlockSize(int frames) override;
  void Reset() override;
  bool DrainInputs(float* left, float* right, int frames) override;

  // Adds left x (gain / headroom x leftFactor) and right x (gain / headroom x rightFactor)
  // into the calling thread's send slot from frame `offset` on.
  void MixIntoSendInput(const float* left, const float* right, int frames, int offset, float gain, float leftFactor,
                        float rightFactor);
  bool HasSendInput() const { return mSendHasInput.load(std::memory_order_acquire) != 0; }

private:
  std::vector<std::unique_ptr<TStereoBuffer>> mSendInputs;
  std::vector<int> mSendInputFlags;
  std::atomic<int> mSendHasInput{0};
};
