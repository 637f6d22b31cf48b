/*
 * Builds the follower's three parameters and registers each with the base class under its member's
 * name. The constructor's body does the registering because the members must already hold their
 * parameters; Attack and Release run from 1 to 255, while Amount is bipolar, from -127 to 127.
 */
#include "model/modulation/SampleAutoAmpModulationDevice.h"

#include "model/modulation/SampleModulationDeviceParameter.h"

TSampleAutoAmpModulationDevice::TSampleAutoAmpModulationDevice()
    : TSampleModulationDevice(TString(u"Follower"), TString(u"Follower")),
      mpAttack(new TSampleModulationDeviceParameter(TString(u"Attack"), TRange<float>(1.0f, 255.0f), 20.0f)),
      mpRelease(new TSampleModulationDeviceParameter(TString(u"Release"), TRange<float>(1.0f, 255.0f), 80.0f)),
      mpAmount(new TSampleModulationDeviceParameter(TString(u"Amount"), TRange<float>(-127.0f, 127.0f), 100.0f,
                                                    TFilterDeviceParameter::kRamped,
                                                    TFilterDeviceParameter::kBipolar)) {
  AddParameterMember(mpAttack.Get(), TString(u"mpAttack"));
  AddParameterMember(mpRelease.Get(), TString(u"mpRelease"));
  AddParameterMember(mpAmount.Get(), TString(u"mpAmount"));
  InitTypeName();
}
