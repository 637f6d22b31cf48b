#pragma once

// TComb2DspDevice: the audio side of "Comb Filter 2". The delay is one period of the note
// max(1, Note + Transpose) at the current rate, limited to the ring; the delay itself glides
// (with the feedback, 0.99 x Feedback) at the speed of "Inertia", and the mix crossfades
// input (0) and comb (1) at 1/256. A new device glides from delay 0, feedback 0 and mix 1
// unless playback start snaps the ramps; the mix also snaps when the device wakes. Sleeps
// after two seconds without signal unless the comb still rings. No latency.
//
// Audio role: notifications and processing. Allocates nothing after construction.

#include "devices/filters/CombRing.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

class TComb2Device;

class TComb2DspDevice : public TDspDevice {
public:
  explicit TComb2DspDevice(TComb2Device* document);

  void Process(float* left, float* right, int frames) override;
  // Steps delay and feedback together until neither moves.
  void AdvanceIdle(float* left, float* right, int frames) override;
  // Delay or feedback still moves; the mix does not count.
  bool IsRamping() const override;
  // The delay glides to its length at the new rate.
  void SetSampleRate(int rate) override;
  // Clears the lines and the write position; ramps, note and transpose stay.
  void Reset() override;

  // The delay in samples of a note (raised to 1 at least) at a rate, within 0 .. 16383.
  static float DelayForNote(float note, int sampleRate);

  // The processing state, for the device's tests.
  int Note() const { return mNote; }
  float Transpose() const { return mTranspose; }
  const TRampable<float>& DelayRamp() const { return mDelay; }
  const TRampable<float>& FeedbackRamp() const { return mFeedback; }
  const TRampable<float>& MixRamp() const { return mMix; }
  const TCombRing& Ring() const { return mRing; }

private:
  void OnParameterChanged(TObservable* sender);
  void UpdateDelay();

  TComb2Device* mpComb;
  int32_t mNote = 48;
  float mTranspose = 0.0f;
  TRampable<float> mDelay;
  TRampable<float> mFeedback;
  TRampable<float> mMix;
  TCombRing mRing;
};
