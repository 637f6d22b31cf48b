#pragma once

// TRingMod2DspDevice: the audio side of "RingMod 2". Both channels are multiplied by the same
// oscillator signal (two band-limited oscillators that always share waveform, frequency and
// phase) and mixed with the dry input by "Dry/Wet". The frequency, 440 · 2^((n − 69) / 12) Hz
// for n = note + transpose (at least 0.0001, so never below 8.1758 Hz), glides on a one-pole
// ramp whose coefficient follows "Inertia"; it starts at 0 Hz, so a new device glides up. The
// frequency ramp jumps to its target only when playback starts, the dry/wet ramp also on
// wake-up. Changing the waveform keeps the running phase; nothing resets the oscillators.
// While the pitch glides the device answers IsRamping, and asleep the glide goes on
// (AdvanceIdle) without moving the oscillators. Sleeps after its tail setting.
//
// Audio role; Process allocates nothing.

#include "dsp/audio/Rampable.h"
#include "dsp/filters/BlepOscillator.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TRingMod2Device;

class TRingMod2DspDevice : public TDspDevice {
public:
  enum TWaveform : int32_t { kSine = 0, kTriangle = 1, kSawtooth = 2, kSquare = 3 };

  explicit TRingMod2DspDevice(TRingMod2Device* document);

  void Process(float* left, float* right, int frames) override;
  void AdvanceIdle(float* left, float* right, int frames) override;
  bool IsRamping() const override { return mFrequency.IsRamping(); }
  void SetSampleRate(int rate) override;

  // The processing state, for the device's tests.
  const TRampable<float>& FrequencyRamp() const { return mFrequency; }
  const TBlepOscillator& LeftOscillator() const { return mLeftOscillator; }
  int32_t Waveform() const { return mWaveform; }
  int32_t Note() const { return mNote; }
  // The glide coefficient of an "Inertia" value.
  static float InertiaCoefficient(float inertia);
  // The next modulator sample of the waveform; the phase moves on.
  static double NextModulatorSample(TBlepOscillator& oscillator, int32_t waveform);

private:
  void OnParameterChanged(TObservable* sender);
  void UpdateFrequency();

  TRingMod2Device* mpRingMod;
  int32_t mNote = 48;
  float mTranspose = 0.0f;
  float mInertia = 0.0625f;
  int32_t mWaveform = kSine;
  TRampable<float> mFrequency;
  TRampable<float> mDryWet;
  TBlepOscillator mLeftOscillator;
  TBlepOscillator mRightOscillator;
};
