#pragma once

// TCabinetSimulatorDspDevice: the audio side of "Cabinet Simulator". The block is scaled to a
// full scale of 1.25 and runs through the preamp (the transfer curve at drive (2G + 1)^4,
// scaled by 0.85 / drive^0.45 + 0.15), a five-band TMultiBandFilter per channel and the
// cabinet (a TPartitionedConvolver per channel, the left one alone in mono) in the order the
// routing selects, then is mixed with the input: wet x work x 32767 + dry x input.
//
// The responses of all 18 cabinets are resampled to the current rate and loaded into their
// convolver pairs when the device is built and when the rate changes (both allocate, outside
// any block), so that a cabinet change, automated or not, only selects a prepared pair and
// clears its history: Process and the parameter callback allocate nothing.
//
// Switched off, the device runs its (empty) bypass so the signal passes unchanged; switched on
// again, convolvers and equalizers start from silence, so nothing of the old decay is heard.
// Sleeps after the selected response's length plus 64 frames. Audio role.

#include "base/core/Ptr.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "player/chains/DspDevice.h"

#include <cstdint>
#include <memory>

class TCabinetSimulatorDevice;
class TMultiBandFilter;
class TPartitionedConvolver;

class TCabinetSimulatorDspDevice : public TDspDevice {
public:
  static constexpr int kBandCount = 5;
  // The engine's full scale becomes 1.25 inside.
  static constexpr float kInputScale = 1.25f / 32767.0f;

  explicit TCabinetSimulatorDspDevice(TCabinetSimulatorDevice* document);

  void Process(float* left, float* right, int frames) override;
  // Passes the signal unchanged; the next Process starts from cleared histories.
  void ProcessBypassed(float* left, float* right, int frames) override;
  bool RunsWhileBypassed() const override { return true; }
  void SetMaxBlockSize(int frames) override;
  // Prepares every cabinet at the rate and restarts the equalizers (allocates).
  void SetSampleRate(int rate) override;
  // Clears the convolvers and the equalizers' band states and snaps their ramps.
  void Reset() override;
  void OnResumed() override;
  void OnPlaybackStarted(double position) override;

  // One sample through the preamp's curve at drive o (before the output scale).
  static double PreampCurve(double drive, float x);

  int32_t CabinetIndex() const { return mCabinetIndex; }
  int32_t Routing() const { return mRouting; }
  bool Stereo() const { return mStereo; }
  // The selected cabinet's response at the current rate: its length and gain.
  int ResponseLength() const;
  float ResponseGain() const;
  const TMultiBandFilter& Equalizer(int channel) const { return channel == 0 ? *mpEqualizerLeft : *mpEqualizerRight; }
  const TRampable<float>& PreampGainRamp() const { return mPreampGain; }
  const TStereoBuffer& WorkBuffer() const { return mWork; }

private:
  struct TPreparedCabinet;

  void OnParameterChanged(TObservable* sender);
  void PrepareCabinets(int rate);
  void SelectCabinet(int32_t index);
  void ApplyBands();
  void ProcessPart(float* left, float* right, int frames);
  void RunPreamp(int frames);
  void RunEqualizer(int frames);
  void RunCabinet(int frames);
  void Mix(float* left, float* right, int frames);

  TCabinetSimulatorDevice* mpCabinet;
  int32_t mCabinetIndex = 0;
  TRampable<float> mPreampGain;
  TRampable<float> mDry;
  TRampable<float> mWet;
  int32_t mRouting = 0;
  bool mStereo = true;
  // After a bypassed block the next processed one starts from silence.
  bool mResumeFromBypass = false;
  std::unique_ptr<TPreparedCabinet[]> mCabinets;
  TPtr<TMultiBandFilter> mpEqualizerLeft;
  TPtr<TMultiBandFilter> mpEqualizerRight;
  float mGains[kBandCount] = {};
  float mFrequencies[kBandCount] = {100.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f};
  float mBandWidths[kBandCount] = {1.0f, 2.0f, 2.0f, 2.0f, 1.0f};
  TStereoBuffer mWork;
  TStereoBuffer mConvolved;
};
