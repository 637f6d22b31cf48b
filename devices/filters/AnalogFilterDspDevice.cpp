/*
 * Turns document notifications into ramp targets and a model index, and runs one of three
 * virtual-analog filters for the oversampled frame it derives from. OnParameterChanged hands
 * values to the frame's setters, while SelectModel stores the index here. Configure and Render
 * both switch on that index and must pair it with the same filter object.
 */
#include "devices/filters/AnalogFilterDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/AnalogFilterDevice.h"

#include <algorithm>

TAnalogFilterDspDevice::TAnalogFilterDspDevice(TAnalogFilterDevice* document)
    : TOversampledFilterDspDevice(document, 40.0, 18000.0), mpFilter(document) {
  // Levels are set once for all three filters, since choosing another model later does not set
  // them again.
  SetAnalogFilterLevels(mK35);
  SetAnalogFilterLevels(mLadder);
  SetAnalogFilterLevels(mDiode);
  AddParameterNotifiers<&TAnalogFilterDspDevice::OnParameterChanged>(
      {&document->mModel, &document->Type().AudioValue(), &document->Cutoff().AudioValue(),
       &document->Resonance().AudioValue(), &document->Inertia().AudioValue(),
       &document->Drive().AudioValue(), &document->mOversamplingFactor});
}

void TAnalogFilterDspDevice::OnParameterChanged(TObservable* sender) {
  TAnalogFilterDevice& document = *mpFilter;
  if (sender == &document.mModel) {
    SelectModel(document.mModel.Value());
  } else if (sender == &document.Type().AudioValue()) {
    SetTypeValue(document.Type().AudioValue().Value(), 2);
  } else if (sender == &document.Cutoff().AudioValue()) {
    SetCutoffTarget(document.Cutoff().AudioValue().Value());
  } else if (sender == &document.Resonance().AudioValue()) {
    SetRampATarget(document.Resonance().AudioValue().Value());
  } else if (sender == &document.Drive().AudioValue()) {
    SetRampBTarget(document.Drive().AudioValue().Value());
  } else if (sender == &document.Inertia().AudioValue()) {
    SetInertia(document.Inertia().AudioValue().Value());
  } else if (sender == &document.mOversamplingFactor) {
    SetOversamplingFactor(document.mOversamplingFactor.Value());
  }
}

void TAnalogFilterDspDevice::SelectModel(int32_t model) {
  // Read before mModel is overwritten, because the ladder rule below compares the old and the new
  // index.
  const int32_t previous = mModel;
  mModel = model;
  const bool ladder = model == TAnalogFilterDevice::kMoogTwoPole || model == TAnalogFilterDevice::kMoogFourPole;
  const bool wasLadder =
      previous == TAnalogFilterDevice::kMoogTwoPole || previous == TAnalogFilterDevice::kMoogFourPole;
  if (model == TAnalogFilterDevice::kK35TwoPole) {
    mK35.Reset();
  } else if (model == TAnalogFilterDevice::kDiodeFourPole) {
    mDiode.Reset();
  } else if (ladder && !(wasLadder && previous != model)) {
    // Going from two to four poles keeps the ladder's state; coming from K35 or diode clears it,
    // and so does choosing the same ladder model again.
    mLadder.Reset();
  }
}

void TAnalogFilterDspDevice::UpdateRampSpeeds() {
  const float s = InertiaSpeed();
  const float factor = static_cast<float>(Factor());
  // The cap holds from s = 2^-11 upwards, so a faster inertia speeds up only the cutoff. With s =
  // 2^-10 and a factor of 2 the cutoff gets 2^-9 and the ramps 2^-11.
  SetRampSpeeds(4.0f * s / factor, 2.0f * std::min(s, 0.00048828125f) / factor);
}

void TAnalogFilterDspDevice::Configure(double cutoffHz, float resonance, float drive, double sampleRate) {
  switch (mModel) {
    case TAnalogFilterDevice::kMoogTwoPole:
    case TAnalogFilterDevice::kMoogFourPole:
      // One ladder object serves both pole counts, so the count has to travel in the mode together
      // with the type.
      mLadder.SetParameters(AnalogFilterLadderMode(mModel == TAnalogFilterDevice::kMoogFourPole, mType), cutoffHz,
                            sampleRate, resonance, drive);
      break;
    case TAnalogFilterDevice::kDiodeFourPole:
      mDiode.SetParameters(cutoffHz, sampleRate, resonance, drive);
      break;
    default:
      mK35.SetParameters(mType, cutoffHz, sampleRate, resonance, drive);
      break;
  }
}

void TAnalogFilterDspDevice::Render(float* left, float* right, int frames) {
  switch (mModel) {
    case TAnalogFilterDevice::kMoogTwoPole:
    case TAnalogFilterDevice::kMoogFourPole:
      mLadder.ProcessStereo(left, right, frames);
      break;
    case TAnalogFilterDevice::kDiodeFourPole:
      mDiode.ProcessStereo(left, right, frames);
      break;
    // The same fallback as in Configure, so an index outside the known models runs the filter that
    // received the parameters.
    default:
      mK35.ProcessStereo(left, right, frames);
      break;
  }
}

void TAnalogFilterDspDevice::ClearModels() {
  // Clears the unselected filters too, so none keeps old samples for a later switch.
  mK35.Reset();
  mLadder.Reset();
  mDiode.Reset();
}
