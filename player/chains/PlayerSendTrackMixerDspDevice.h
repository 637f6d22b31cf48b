#pragma once

// TPlayerSendTrackMixerDspDevice: the mixer of a send track. Besides a track mixer's work it
// collects the signals of send devices in send shares and slots of their own, divided by the
// track headroom so that its own headroom leaves the sent level unchanged. Threads and the
// order of the sum as for the track mixer's inputs.

#include "player/chains/PlayerTrackMixerDspDevice.h"

class TSendTrackMixerDevice;

class TPlayerSendTrackMixerDspDevice : public TPlayerTrackMixerDspDevice {
public:
  explicit TPlayerSendTrackMixerDspDevice(TSendTrackMixerDevice* document);

  void SetMaxBlockSize(int frames) override;
  void Reset() override;
  bool DrainInputs(float* left, float* right, int frames) override;

  // Adds left x (gain / headroom x leftFactor) and right x (gain / headroom x rightFactor)
  // from frame `offset` on into the source track's send share for this track (the calling
  // thread's send slot without a source), as MixIntoInput.
  void MixIntoSendInput(const float* left, const float* right, int frames, int offset, float gain, float leftFactor,
                        float rightFactor, TPlayerRoutedContributions* source = nullptr);
  bool HasSendInput() const { return mSendHasInput.load(std::memory_order_acquire) != 0; }

private:
  std::vector<std::unique_ptr<TStereoBuffer>> mSendInputs;
  std::vector<int> mSendInputFlags;
  std::atomic<int> mSendHasInput{0};
};
