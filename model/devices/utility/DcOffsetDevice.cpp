/*
 * Creates and registers the offset and the automatic switch, and reads both from the old binary
 * chunk.
 */
#include "model/devices/utility/DcOffsetDevice.h"

#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"

TString TDcOffsetDevice::DeviceName() { return TString(u"DC Offset"); }

// The offset is held in sample units and only displayed as a percentage: 16384 on the ±32768 range
// reads 50 %. Code that sets it must pass sample units.
TDcOffsetDevice::TDcOffsetDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpDCOffset(MakeDeviceParameter(TString(u"DC Offset"), -kMaximumOffset, kMaximumOffset, 0.0f,
                                     TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar,
                                     TFilterDeviceParameter::kDeviceOnly,
                                     new TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString(u"%"),
                                                                TString(), TString(u"%.3f"), TString(u"%g")))),
      mpAutoDC(MakeDeviceParameter(TString(u"Auto DC"), 0.0f, 1.0f, 0.0f, TFilterDeviceParameter::kSwitch,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {
  AddParameterMember(mpDCOffset.Get(), TString(u"mpDCOffset"));
  AddParameterMember(mpAutoDC.Get(), TString(u"mpAutoDC"));
  InitTypeName();
}

// The order is that of the file. The active byte comes last here, while TPhaserDevice has it
// first, so the lists cannot be shared.
void TDcOffsetDevice::ReadLegacyChunk(TFile& file) {
  ReadLegacyChunkFields(file, *this, {LegacyChunkFloat(*mpDCOffset), LegacyChunkByte(*mpAutoDC),
                                      LegacyChunkActive()});
}
