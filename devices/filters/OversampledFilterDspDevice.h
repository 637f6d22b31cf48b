#pragma once

// TOversampledFilterDspDevice: the audio frame that "Analog Filter" and "Digital Filter" share
// around their filter models: optional 2x, 4x or 8x oversampling (latency 15 frames above 1x,
// kept while bypassed by two delay lines), a one-pole cutoff ramp and two linear ramps (A and
// B, the models' secondary controls) whose speeds follow the Inertia value, designs per chunk
// of at most 8 oversampled frames while anything moves (one per block otherwise), and a DC
// check that keeps a device with an offset in its output awake.
//
// The oversampler and the bypass lines are a TOversampledStage: a factor change, which arrives
// as a document change on the Audio role, only selects and clears; nothing allocates after
// construction and SetMaxBlockSize.
//
// A device derives from it, gives the cutoff's range in Hz and its speed rule, clears, designs
// and runs its models, and feeds its parameters through the intake helpers below.
//
// Audio role throughout.

#include "dsp/audio/LinearRampable.h"
#include "dsp/audio/Rampable.h"
#include "devices/filters/OversampledStageDspDevice.h"

#include <cstdint>

class TOversampledFilterDspDevice : public TOversampledStageDspDevice {
public:
  void Process(float* left, float* right, int frames) override;
  // Steps the three ramps once per frame until they rest.
  void AdvanceIdle(float* left, float* right, int frames) override;
  bool IsRamping() const override;
  // The models' state, the oversampler's buffer and filters, the bypass lines.
  void Reset() override;

  const TRampable<float>& CutoffRamp() const { return mCutoff; }
  const TLinearRampable<float>& RampA() const { return mRampA; }
  const TLinearRampable<float>& RampB() const { return mRampB; }
  float InertiaSpeed() const { return mInertiaSpeed; }
  const TOversampler& Oversampler() const { return mStage.mOversampler; }
  int32_t ModelIndex() const { return mModel; }
  int32_t TypeIndex() const { return mType; }
  // Whether the last block's DC check held the device awake.
  bool HeldAwakeByOffset() const { return mHeldAwakeByOffset; }
  // The cutoff in Hz of a normalised cutoff: low + (high − low) × the frequency curve.
  double CutoffHz(float cutoff) const;

protected:
  TOversampledFilterDspDevice(TFilterDevice* document, double lowestHz, double highestHz);

  // Clears the state of every model (their designs stay).
  virtual void ClearModels() = 0;
  // Designs the active model (cached by its arguments) at the oversampled rate.
  virtual void Configure(double cutoffHz, float a, float b, double sampleRate) = 0;
  // Runs the active model over frames of both channels in place.
  virtual void Render(float* left, float* right, int frames) = 0;
  // Sets the cutoff coefficient and the steps of ramps A and B (SetRampSpeeds) from the inertia
  // speed, the factor and what else the device's rule needs.
  virtual void UpdateRampSpeeds() = 0;

  // ---- intake: values of the parameters' audio sides, on codes 0 and 3 only
  void SetCutoffTarget(float value) { mCutoff.SetTarget(value); }
  void SetRampATarget(float value) { mRampA.SetTarget(value, -1); }
  void SetRampBTarget(float value) { mRampB.SetTarget(value, -1); }
  // s = min((128 v)^4 / 128 + 2^-14, 2^-7), then the ramp speeds.
  void SetInertia(float value);
  // Rounded with halves away from zero and limited to 0 .. highest.
  void SetTypeValue(float value, int32_t highest);
  // The factor index (0 .. 3; others ignored): the oversampler switches when it differs, then
  // the bypass delay, the ramp speeds and the latency signal follow in any case.
  void SetOversamplingFactor(int32_t index);

  void SetRampSpeeds(float cutoffCoefficient, float step);

  int32_t mModel = 0;
  int32_t mType = 0;

private:
  void ProcessPart(float* left, float* right, int frames);
  bool RampsMove(float nextCutoff) const;

  TRampable<float> mCutoff;
  TLinearRampable<float> mRampA;
  TLinearRampable<float> mRampB;
  float mInertiaSpeed = 0.0078125f;
  bool mHeldAwakeByOffset = false;
  double mLowestHz;
  double mCutoffSpanHz;
};
