#pragma once

// TFilter3DspDevice: the audio side of "Filter 3". It keeps one filter of each model (biquad,
// ladder, Butterworth 4 and 8) and runs the selected one in place; the others keep their state,
// so a model switch continues with whatever the newly selected filter last held. Frequency and
// gain approach their targets one step per 8 frames (coefficient 8k), Q glides linearly (8 ×
// min(2^-8, k) per step), k = min(2^-7, (128 v)^4 × 2^-7 + 2^-14) from the Inertia value v;
// steps are scaled by the ramp-rate factor so durations hold at any rate. While a glide moves
// the filter is designed for every chunk of at most 8 frames, otherwise once per block (a cache
// hit when nothing changed). A type change clears the selected Butterworth cascade at once.
// Keeps running for a fifth of a second after its input falls silent; no latency.
//
// Audio role: the document's notifications and every processing call; nothing allocates.

#include "dsp/audio/LinearRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/LadderFilter.h"
#include "dsp/filters/RbjBiquad.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TFilter3Device;

class TFilter3DspDevice : public TDspDevice {
public:
  explicit TFilter3DspDevice(TFilter3Device* document);

  void Process(float* left, float* right, int frames) override;
  // Moves the glides one step per 8 frames (or part of them) until they rest.
  void AdvanceIdle(float* left, float* right, int frames) override;
  bool IsRamping() const override;
  void SetSampleRate(int rate) override;
  // Clears the state of all four filters; designs, glides and the model stay.
  void Reset() override;

  // trunc(rate × 0.2f).
  static int TailFrames(int rate);

  int32_t Model() const { return mModel; }
  int32_t Type() const { return mType; }
  const TRampable<float>& FrequencyGlide() const { return mFrequency; }
  const TLinearRampable<float>& QGlide() const { return mQ; }
  const TRampable<float>& GainGlide() const { return mGain; }
  const TRbjBiquad& Biquad() const { return mBiquad; }
  const TLadderFilter& Ladder() const { return mLadder; }
  const TButterworthFilter<4>& Butterworth4() const { return mButterworth4; }
  const TButterworthFilter<8>& Butterworth8() const { return mButterworth8; }
  // How often the selected filter was designed (cache hits included): one per chunk.
  int64_t DesignCount() const { return mDesignCount; }

private:
  void OnParameterChanged(TObservable* sender, bool attached);
  void SetInertia(float value);
  bool GlidesMove() const;
  void StepGlides(float rampRateFactor);
  // Designs the selected filter from the values given and filters the frames.
  void Render(float frequency, float q, float gain, float* left, float* right, int frames);

  TFilter3Device* mpFilter;
  int32_t mModel = 0;
  int32_t mType = 0;
  TRampable<float> mFrequency;
  TLinearRampable<float> mQ;
  TRampable<float> mGain;
  float mInertia = 0.0078125f;
  TRbjBiquad mBiquad;
  TLadderFilter mLadder;
  TButterworthFilter<4> mButterworth4;
  TButterworthFilter<8> mButterworth8;
  int64_t mDesignCount = 0;
};
