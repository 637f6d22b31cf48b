/*
 * Keeps the steps as points of an envelope and fills that envelope from a ramp template that all
 * steppers share. Both a reset and the defaults for a target go through ApplyTargetDefaults, which
 * fills in the ramp only when there are no points. Changes of mBipolar are passed on to the
 * envelope directly.
 */
#include "model/modulation/SampleStepperModulationDevice.h"

#include "document/NamingRules.h"
#include "model/devices/Envelope.h"
#include "model/modulation/ModulationEnvelopeTemplates.h"
#include "model/modulation/SampleModulationDeviceNonContinousParameter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"

#include <vector>

namespace {

std::vector<TPtr<TEnvelope>> BuildStepperTemplates() {
  TPtr<TEnvelope> ramp(new TEnvelope());
  ramp->mLength = TSampleStepperModulationDevice::kDefaultStepCount;
  ramp->mPlayMode.SetEnumValue(TEnvelope::kPoints);
  ramp->mPolarity.SetEnumValue(TEnvelope::kUnipolar);
  for (int step = 0; step < TSampleStepperModulationDevice::kDefaultStepCount; ++step) {
    // The divisor is the index of the last of the eight steps, so step 0 gives 0 and step 7 gives
    // exactly 1. It must change together with kDefaultStepCount.
    ramp->AddPoint(step, static_cast<float>(step) / 7.0f, 0.0f);
  }
  return {ramp};
}

TModulationEnvelopeTemplates& StepperTemplates() {
  static TModulationEnvelopeTemplates templates(&BuildStepperTemplates);
  return templates;
}

}  // namespace

const TModulationEnvelopeTemplates& TSampleStepperModulationDevice::Templates() { return StepperTemplates(); }

TSampleStepperModulationDevice::TSampleStepperModulationDevice()
    : TSampleModulationDevice(TString(u"Stepper"), TString(u"Stepper")),
      mpReset(new TSampleModulationDeviceNonContinousParameter(TString(u"Reset"))),
      mpNodes(new TEnvelope()) {
  // Paired with the Release in the destructor; each instance makes one call of each.
  StepperTemplates().Acquire();
  mpReset->SetFlags(TSampleModulationDeviceParameter::kModulationParameterFlags);
  mpNodes->mLength = kDefaultStepCount;
  mpNodes->mPlayMode.SetEnumValue(TEnvelope::kPoints);
  AddObservableMember(mStepAmount, LUMBO_MEMBER_ELEMENT_NAME(mStepAmount), kXmlReadWrite | kUndoable);
  WatchForPresetChange(mStepAmount);
  AddParameterMember(mpReset.Get(), TString(u"mpReset"));
  AddNodeMember(mpNodes.Get(), TString(u"Nodes"), kXmlReadWrite | kUndoable);
  mBipolar.AddDidChangeNotifier<&TSampleStepperModulationDevice::ApplyPolarity>(this,
                                                                                TObservable::kDeliverDirect);
  InitTypeName();
}

TSampleStepperModulationDevice::~TSampleStepperModulationDevice() {
  mBipolar.RemoveDidChangeNotifier<&TSampleStepperModulationDevice::ApplyPolarity>(this);
  StepperTemplates().Release();
}

void TSampleStepperModulationDevice::OnBeforeLoading() {
  TSampleModulationDevice::OnBeforeLoading();
  // Positions count from 0, so the default length of 8 clears 0 to 7.
  mpNodes->Clear(0, mpNodes->mLength.Value() - 1);
}

void TSampleStepperModulationDevice::ResetPropertiesToDefaults() {
  TSampleModulationDevice::ResetPropertiesToDefaults();
  mStepAmount = 1;
  // The points must go first: ApplyTargetDefaults leaves an envelope that still has points alone,
  // and the old steps would survive the reset.
  mpNodes->DeleteAllPoints();
  // Runs last because the base reset has put back "*" and unipolar; at Panning or Pitch this call
  // sets "+" and bipolar again.
  ApplyTargetDefaults(mTarget.Value());
}

void TSampleStepperModulationDevice::ApplyTargetDefaults(int target) {
  // A device that already carries steps keeps them when it is given a target.
  if (mpNodes->PointCount() == 0) {
    mpNodes->Assign(*StepperTemplates().Template(0));
  }
  ApplyPanningOrPitchDefaults(target);
}

void TSampleStepperModulationDevice::ApplyPolarity() {
  mpNodes->mPolarity.SetEnumValue(mBipolar.Value() ? TEnvelope::kBipolar : TEnvelope::kUnipolar);
}
