/*
 * Resolves a stored macro target to a live device and parameter, and maps the macro's value into
 * the target's range. A lookup goes from the chain or phrase to the device and then to the
 * parameter, and a miss at any step gives null. Nothing found is cached, so callers should ask
 * again after the document changes.
 */
#include "model/instrument/InstrumentParameterMapping.h"

#include "document/NamingRules.h"
#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/OwningInstrument.h"
#include "model/phrase/InstrumentPhrase.h"

#include <algorithm>

namespace {

TString ParameterMappingElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

}  // namespace

TInstrumentParameterMapping::TInstrumentParameterMapping() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mDestChainType, ParameterMappingElement(u"mDestChainType"), kSavedAndUndone);
  AddObservableMember(mDestChainIndex, ParameterMappingElement(u"mDestChainIndex"), kSavedAndUndone);
  AddObservableMember(mDestDeviceIndex, ParameterMappingElement(u"mDestDeviceIndex"), kSavedAndUndone);
  AddObservableMember(mDestParameterIndex, ParameterMappingElement(u"mDestParameterIndex"), kSavedAndUndone);
  AddObservableMember(mMin, ParameterMappingElement(u"mMin"), kSavedAndUndone);
  AddObservableMember(mMax, ParameterMappingElement(u"mMax"), kSavedAndUndone);
  AddObservableMember(mScaling, ParameterMappingElement(u"mScaling"), kSavedAndUndone);
  InitTypeName();
}

TKorvaneInstrument* TInstrumentParameterMapping::GetInstrument() const { return FindOwningInstrument(this); }

TFilterDevice* TInstrumentParameterMapping::GetTargetDevice() const {
  // The chain is asked first; the phrase is tried only when there is no chain.
  if (const TFilterDeviceContainer* chain = GetTargetChain()) {
    return chain->GetDevice(mDestDeviceIndex.Value());
  }
  // A phrase target names the phrase's script device, whatever the device index holds.
  if (TInstrumentPhrase* phrase = GetTargetPhrase()) {
    return &phrase->ScriptDevice();
  }
  return nullptr;
}

TFilterDeviceParameter* TInstrumentParameterMapping::GetTargetParameter() const {
  const TFilterDevice* device = GetTargetDevice();
  return device ? device->ParameterAt(mDestParameterIndex.Value()) : nullptr;
}

float TInstrumentParameterMapping::MapNormalizedValue(float macroNormalized) const {
  const float shaped = ApplyScalingCurve(macroNormalized, mScaling.Value());
  const float minimum = mMin.Value();
  return std::clamp(minimum + shaped * (mMax.Value() - minimum), 0.0f, 1.0f);
}
