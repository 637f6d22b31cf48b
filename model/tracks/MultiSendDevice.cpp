/*
 * Creates the fixed row of outputs in the constructor and names their registered members by how
 * many there are, so the count is settled before a derived device registers anything.
 */
#include "model/tracks/MultiSendDevice.h"

#include "base/text/NumberFormatting.h"
#include "model/devices/FilterDeviceParameter.h"

TMultiSendDevice::TMultiSendDevice(const TString& identifier, int outputCount)
    : TEffectDevice(identifier, TString(), TString()) {
  for (int i = 0; i < outputCount; ++i) {
    mOutputs.push_back(std::make_unique<TMultiSendDeviceOutput>(*this, i));
  }
}

TMultiSendDevice::~TMultiSendDevice() = default;

// One output gives "mDestSendTrack"; with three, index 1 gives "mOut2DestSendTrack".
TString TMultiSendDevice::OutputMemberName(const char16_t* name, int index) const {
  if (OutputCount() < 2) {
    return TString(u"m") + TString(name);
  }
  return TString(u"mOut") + IntToString(index + 1, TString(u"%d")) + TString(name);
}

void TMultiSendDevice::RegisterDestSendTrack(int index) {
  AddParameterMember(&Output(index).Receiver(), OutputMemberName(u"DestSendTrack", index));
}
