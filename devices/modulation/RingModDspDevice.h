#pragma once

// TRingModDspDevice: the audio side of the legacy "RingMod". Both channels are multiplied by
// a wave-table oscillator of the chosen waveform and mixed with the dry input by "Amount"; the
// right oscillator carries the phase offset. The frequency comes from a 2049-entry table of the
// 0 .. 1 scale (no interpolation, at least 0.1 Hz). Frequency, amount and phase glide on one-pole
// ramps whose speed follows "Inertia" (the phase twice as fast); the attachment sets them at
// once, so a new device plays without a glide, and playback start snaps them. Nothing resets
// the oscillators. While a ramp moves the device answers IsRamping, and asleep the ramps go on
// (AdvanceIdle) without moving the oscillators. Sleeps 128 frames after its input falls silent.
//
// Audio role; Process allocates nothing.

#include "dsp/audio/Rampable.h"
#include "dsp/filters/WavetableOscillator.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TRingModDevice;

class TRingModDspDevice : public TDspDevice {
public:
  static constexpr int kFrequencyTableSize = 2049;

  explicit TRingModDspDevice(TRingModDevice* document);

  void Process(float* left, float* right, int frames) override;
  void AdvanceIdle(float* left, float* right, int frames) override;
  bool IsRamping() const override;
  void SetSampleRate(int rate) override;

  // The process-wide table of (20000^(i/2048) − 1) / 19999, built by the first device.
  static const double* FrequencyTable();
  // The oscillator frequency in Hz of a Frequency value (the nearest table entry).
  static double FrequencyOfValue(float value);
  // The glide coefficient of the frequency and amount ramps for an "Inertia" value.
  static float InertiaCoefficient(float inertia);
  // The next sample of a wave-table oscillator, read at its position plus offset with linear
  // interpolation; the position moves on by its step.
  static double NextOscillatorSample(TWavetableOscillator& oscillator);

  // The processing state, for the device's tests.
  const TRampable<float>& FrequencyRamp() const { return mFrequency; }
  const TRampable<float>& AmountRamp() const { return mAmount; }
  const TRampable<float>& PhaseRamp() const { return mPhase; }
  const TWavetableOscillator& LeftOscillator() const { return mLeftOscillator; }
  const TWavetableOscillator& RightOscillator() const { return mRightOscillator; }
  int32_t Waveform() const { return mLeftWaveform; }

private:
  void OnParameterChanged(TObservable* sender, bool attached);
  void SetOscillators(double hz, double phase);
  void Modulate(float& left, float& right, double amount);

  TRingModDevice* mpRingMod;
  TRampable<float> mFrequency;
  TRampable<float> mAmount;
  TRampable<float> mPhase;
  float mInertia = 0.0f;
  int32_t mLeftWaveform = 0;
  int32_t mRightWaveform = 0;
  TWavetableOscillator mLeftOscillator;
  TWavetableOscillator mRightOscillator;
};
