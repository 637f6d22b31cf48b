#pragma once

// TEq5DspDevice: the audio side of "EQ 5": two five-band engines, one per channel, or one for
// the mid and one for the side signal. The input mode decides what each engine's gains are:
//
//   "L"    left: the gains    right: flat        "L+R"  both: the gains
//   "R"    left: flat         right: the gains   "M"    mid: the gains, side: flat
//   "L-R"  left: the gains    right: negated     "S"    side: the gains, mid: flat
//
// so a change of mode glides like any gain change. Both engines always follow the same
// frequencies and bandwidths. Playback start and waking end every glide at once; a reset
// clears the filters' states. A change of sample rate restarts both engines at the new rate
// (in place, without allocating), after which bands with gains glide up from 0 dB again.
//
// Audio role; processing allocates nothing (the mid and side buffers are sized with the
// maximum block size).

#include "devices/eq/MultiBandFilter.h"
#include "player/chains/DspDevice.h"

#include <vector>

class TEqBandsDevice;
class TEq5Device;

// The shared audio side of the band equalisers, for any band count up to kMaxBandCount.
class TEqBandsDspDevice : public TDspDevice {
public:
  static constexpr int kMaxBandCount = 10;

  void Process(float* left, float* right, int frames) override;
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnResumed() override;
  void OnPlaybackStarted(double position) override;

  TMultiBandFilter& EngineA() const { return *mpEngineA; }
  TMultiBandFilter& EngineB() const { return *mpEngineB; }

protected:
  // The engines start from the default frequencies and bandwidths, then follow the document.
  TEqBandsDspDevice(TEqBandsDevice* document, const float* defaultFrequencies, const float* defaultBandWidths);

private:
  void OnParameterChanged(TObservable* sender);
  void ApplyGains();

  TEqBandsDevice* mpEq;
  int mBandCount;
  TPtr<TMultiBandFilter> mpEngineA;
  TPtr<TMultiBandFilter> mpEngineB;
  float mGains[kMaxBandCount] = {};
  float mFrequencies[kMaxBandCount] = {};
  float mBandWidths[kMaxBandCount] = {};
  std::vector<float> mMid;
  std::vector<float> mSide;
  int mInputMode = 3;
};

class TEq5DspDevice : public TEqBandsDspDevice {
public:
  static constexpr int kBandCount = 5;

  explicit TEq5DspDevice(TEq5Device* document);
};
