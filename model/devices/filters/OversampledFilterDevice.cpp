/*
 * Holds settings shared by derived filter devices, with their reset values and two registration
 * helpers. The constructor registers none of them, so a derived class must call the helpers
 * itself.
 */
#include "model/devices/filters/OversampledFilterDevice.h"

#include "document/NamingRules.h"

TOversampledFilterDevice::TOversampledFilterDevice(const TString& name) : TEffectDevice(name, name, TString()) {}

void TOversampledFilterDevice::ResetPropertiesToDefaults() {
  mOversamplingFactor.SetEnumValue(TOversampler::TFactor::k2x);
  mResponseViewMaxGain = 18.0f;
  mShowResponseView = true;
}

void TOversampledFilterDevice::AddFactorMember() {
  AddObservableMember(mOversamplingFactor, MemberNameToElementName(TString(u"mOversamplingFactor")),
                      kXmlReadWrite | kUndoable);
}

// Kept apart from AddFactorMember so that a device can register its own members between the two
// calls.
void TOversampledFilterDevice::AddResponseViewMembers() {
  AddObservableMember(mShowResponseView, MemberNameToElementName(TString(u"mShowResponseView")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mResponseViewMaxGain, MemberNameToElementName(TString(u"mResponseViewMaxGain")),
                      kXmlReadWrite | kUndoable);
}
