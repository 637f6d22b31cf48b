/*
 * Runs one of five digital filters, a state-variable one or four cascades, for the oversampled
 * frame it derives from. Notifications become ramp targets, a type and a model index. That index
 * steers three places that must agree: the ramp speeds, the filter Configure sets up and the one
 * Render runs. An index that names no cascade means the state-variable filter in all three.
 */
#include "devices/filters/DigitalFilterDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/DigitalFilterDevice.h"

#include <algorithm>

TDigitalFilterDspDevice::TDigitalFilterDspDevice(TDigitalFilterDevice* document)
    : TOversampledFilterDspDevice(document, 20.0, 20000.0), mpFilter(document) {
  // By now the filters exist and virtual calls reach this class's overrides, which would not hold
  // inside the base constructor.
  Reset();
  AddParameterNotifiers<&TDigitalFilterDspDevice::OnParameterChanged>(
      {&document->mOversamplingFactor, &document->mModel, &document->Type().AudioValue(),
       &document->Cutoff().AudioValue(), &document->Q().AudioValue(), &document->Ripple().AudioValue(),
       &document->Inertia().AudioValue()});
}

void TDigitalFilterDspDevice::OnParameterChanged(TObservable* sender) {
  TDigitalFilterDevice& document = *mpFilter;
  if (sender == &document.mModel) {
    SelectModel(document.mModel.Value());
  } else if (sender == &document.Type().AudioValue()) {
    SetTypeValue(document.Type().AudioValue().Value(), 3);
    UpdateRampSpeeds();
  } else if (sender == &document.Cutoff().AudioValue()) {
    SetCutoffTarget(document.Cutoff().AudioValue().Value());
  } else if (sender == &document.Q().AudioValue()) {
    SetRampATarget(document.Q().AudioValue().Value());
  } else if (sender == &document.Ripple().AudioValue()) {
    SetRampBTarget(document.Ripple().AudioValue().Value());
  } else if (sender == &document.Inertia().AudioValue()) {
    SetInertia(document.Inertia().AudioValue().Value());
  } else if (sender == &document.mOversamplingFactor) {
    SetOversamplingFactor(document.mOversamplingFactor.Value());
  }
}

// Clears only the filter being switched to, so it does not resume with samples from its last use;
// choosing the current model again clears it too.
void TDigitalFilterDspDevice::SelectModel(int32_t model) {
  mModel = model;
  switch (model) {
    case TDigitalFilterDevice::kBiquad:
      mSvf.Reset();
      break;
    case TDigitalFilterDevice::kButterworth4:
      mButterworth4.ResetState();
      break;
    case TDigitalFilterDevice::kButterworth8:
      mButterworth8.ResetState();
      break;
    case TDigitalFilterDevice::kChebyshev4:
      mChebyshev4.ResetState();
      break;
    case TDigitalFilterDevice::kChebyshev8:
      mChebyshev8.ResetState();
      break;
    default:
      break;
  }
  // Has to follow the assignment of mModel, because the cutoff speed depends on the model.
  UpdateRampSpeeds();
}

void TDigitalFilterDspDevice::UpdateRampSpeeds() {
  const float s = InertiaSpeed();
  const float factor = static_cast<float>(Factor());
  // Relies on the four cascade models having consecutive indices from kButterworth4 to
  // kChebyshev8; a new model placed between them would count as a cascade.
  const bool biquad = mModel < TDigitalFilterDevice::kButterworth4 || mModel > TDigitalFilterDevice::kChebyshev8;
  // The biquad's cutoff glides four times as fast as a cascade's. With s = 2^-9 and a factor of 2
  // they get 2^-7 and 2^-9; the second speed is then 2^-9 as well and grows no further, since s /
  // 4 has reached the cap.
  SetRampSpeeds((biquad ? 8.0f : 2.0f) * s / factor, 8.0f * std::min(s / 4.0f, 0.00048828125f) / factor);
}

void TDigitalFilterDspDevice::Configure(double cutoffHz, float q, float ripple, double sampleRate) {
  // Applies to each model alike: a ramp value of 0.25 means a design Q of 1.
  const double designQ = 4.0 * q;
  switch (mModel) {
    case TDigitalFilterDevice::kButterworth4:
      // The ripple ramp has no effect here; the Butterworth and state-variable filters get a fixed
      // 0, and only the Chebyshev cases convert it to decibels.
      mButterworth4.SetParameters(DigitalFilterCascadeType(mType), cutoffHz, sampleRate, designQ, 0.0);
      break;
    case TDigitalFilterDevice::kButterworth8:
      mButterworth8.SetParameters(DigitalFilterCascadeType(mType), cutoffHz, sampleRate, designQ, 0.0);
      break;
    case TDigitalFilterDevice::kChebyshev4:
      mChebyshev4.SetParameters(DigitalFilterCascadeType(mType), cutoffHz, sampleRate, designQ,
                                DigitalFilterRippleDb(ripple));
      break;
    case TDigitalFilterDevice::kChebyshev8:
      mChebyshev8.SetParameters(DigitalFilterCascadeType(mType), cutoffHz, sampleRate, designQ,
                                DigitalFilterRippleDb(ripple));
      break;
    default:
      mSvf.SetParameters(DigitalFilterSvfMode(mType), cutoffHz, sampleRate, designQ, 0.0);
      break;
  }
}

void TDigitalFilterDspDevice::Render(float* left, float* right, int frames) {
  switch (mModel) {
    case TDigitalFilterDevice::kButterworth4:
      // The Butterworth cascades run through ProcessDirectForm and the Chebyshev ones through
      // Process; the cases must match those in Configure, or a filter would run without the
      // current parameters.
      mButterworth4.ProcessDirectForm(left, right, frames);
      break;
    case TDigitalFilterDevice::kButterworth8:
      mButterworth8.ProcessDirectForm(left, right, frames);
      break;
    case TDigitalFilterDevice::kChebyshev4:
      mChebyshev4.Process(left, right, frames);
      break;
    case TDigitalFilterDevice::kChebyshev8:
      mChebyshev8.Process(left, right, frames);
      break;
    default:
      mSvf.ProcessStereo(left, right, frames);
      break;
  }
}

void TDigitalFilterDspDevice::ClearModels() {
  // Unlike SelectModel this clears all five filters, whichever is selected.
  mSvf.Reset();
  mButterworth4.ResetState();
  mButterworth8.ResetState();
  mChebyshev4.ResetState();
  mChebyshev8.ResetState();
}
