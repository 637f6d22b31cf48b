#pragma once

// TPlayerTrackMixerDspDevice: the audio side of a track's mixer, the first device of every
// track chain. As a device it applies the track's pre-effect volume, panning, headroom and
// width (Process); after the chain the engine mixer asks it for the post volume and panning and
// the meters (ApplyPostVolumeAndPanning). It also collects what other parts route into the
// track, marked by an atomically exchanged has-input word, so routing needs no lock: a source
// that names its track adds into that track's share for this receiver (PlayerRoutedContributions.h),
// anything else into the calling thread's input slot (slot 0 the Audio role thread, slot k + 1
// mixing thread k). The engine drains on the thread that processes the track, after every
// source of the block ran: the shares track by track in track order, then the slots, so that
// the sum is the same whichever threads ran the sources.
//
// Parameter notifications arrive on the Audio role. Nothing here allocates after
// SetMaxBlockSize.

#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/filters/StateVariableFilter.h"
#include "player/chains/PlayerMixerGainsDspDevice.h"

#include <atomic>
#include <memory>
#include <vector>

class TPlayerRoutedContributions;
class TTrackMixerDevice;

class TPlayerTrackMixerDspDevice : public TPlayerMixerGainsDspDevice {
public:
  explicit TPlayerTrackMixerDspDevice(TTrackMixerDevice* document);
  ~TPlayerTrackMixerDspDevice() override;

  // The pre stage.
  void Process(float* left, float* right, int frames) override;
  void SetMaxBlockSize(int frames) override;
  void Reset() override;
  void OnPlaybackStarted(double position) override;

  // After a sequencer, send or group track's chain produced output: post volume and panning,
  // then the meters.
  void ApplyPostVolumeAndPanning(float* left, float* right, int frames);
  void UpdateMeters(const float* left, const float* right, int frames);
  // Adds left x gain and right x gain into the source track's share for this receiver (the
  // calling thread's input slot without a source, or once the source's shares are all taken).
  void MixIntoInput(const float* left, const float* right, int frames, float gain,
                    TPlayerRoutedContributions* source = nullptr);
  // Adds the sources' shares in track order, then every filled slot, into the buffers and
  // empties them; true when some input was pending. The thread that processes the track,
  // after every source of the block ran.
  virtual bool DrainInputs(float* left, float* right, int frames);

  // The calling thread's slot: 0 on the Audio role thread, mixing thread k's index + 1; -1 for
  // a thread the mixer has no slot for.
  int ThreadSlot() const;
  int ThreadSlotCount() const { return static_cast<int>(mThreadInputs.size()); }
  bool HasInput() const { return mHasInput.load(std::memory_order_acquire) != 0; }

  TTrackMixerDevice& MixerDocument() const { return *mpMixerDocument; }
  int Width() const { return mWidth; }

  // Volume and pan gains over the buffers in place: the vector path while all three are
  // settled (skipped within 1e-6 of unity), else per frame stepping the ramps that move. The
  // sample chains' mixer shares it.
  static void ApplyGains(TRampable<float>& volume, TPanRampable<float>& panning, float extraGain, float* left,
                         float* right, int frames, bool skipAtUnity);

protected:
  // The master keeps its buffers as they come.
  void SetHeadroomApplies(bool applies) { mHeadroom = applies; }
  // The song's global track headroom gain; 10^(-6/20) without a playing song.
  float HeadroomGain() const;
  // Sizes, zeroes and unmarks a set of per-thread slots.
  static void ResizeSlots(std::vector<std::unique_ptr<TStereoBuffer>>& slots, std::vector<int>& flags,
                          std::atomic<int>& marker, int frames);
  static void ClearSlots(std::vector<std::unique_ptr<TStereoBuffer>>& slots, std::vector<int>& flags,
                         std::atomic<int>& marker);
  // Where `source` adds into the input set `slots`: its share for the set, else the calling
  // thread's slot, flagged; null for a thread without a slot. Marks the set as holding input.
  TStereoBuffer* InputTarget(TPlayerRoutedContributions* source, std::vector<std::unique_ptr<TStereoBuffer>>& slots,
                             std::vector<int>& flags, std::atomic<int>& marker) const;
  bool DrainSlots(std::vector<std::unique_ptr<TStereoBuffer>>& slots, std::vector<int>& flags,
                  std::atomic<int>& marker, float* left, float* right, int frames) const;

private:
  void ApplyWidth(float* left, float* right, int frames);
  void OnWidthChanged(TObservable* sender, int code);
  void OnSmoothingChanged(TObservable* sender, int code);

  TTrackMixerDevice* mpMixerDocument;
  int mWidth = 0;
  TStateVariableFilter mWidthFilter;
  std::vector<std::unique_ptr<TStereoBuffer>> mThreadInputs;
  std::vector<int> mThreadInputFlags;
  std::atomic<int> mHasInput{0};
  bool mHeadroom = true;
};
