/*
 * Configures the multi-send base for a single output and reads the old binary chunks into it. The
 * reader tries the named layouts first and takes the unnamed one last.
 */
#include "model/devices/SendDevice.h"

#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/MultiSendDeviceOutput.h"

TSendDevice::TSendDevice() : TMultiSendDevice(TString(u"#Send"), 1) {
  // The sequence of these calls fixes the order of the saved members.
  RegisterSendAmount(0);
  RegisterSendPan();
  RegisterDestSendTrack(0);
  RegisterMuteSource(0);
  RegisterSmoothParameterChanges();
  RegisterApplyPostVolume();
  InitTypeName();
}

void TSendDevice::ReadLegacyChunk(TFile& file) {
  // Values are collected in locals, so a read that throws does so before the output is touched.
  float amount = 0.0f;
  int32_t receiver = 0;
  bool muteSource = false;
  if (ReadChunkName(TString(u"SendDevice2"), file)) {
    SetActiveAudioValue(ReadLegacyChunkByte(file) != 0);
    amount = ReadLegacyChunkFloat(file);
    receiver = ReadLegacyChunkInt32(file);
    muteSource = ReadLegacyChunkByte(file) != 0;
  } else if (ReadChunkName(TString(u"SendDevice1"), file)) {
    amount = ReadLegacyChunkFloat(file);
    receiver = ReadLegacyChunkInt32(file);
    muteSource = ReadLegacyChunkByte(file) != 0;
  } else {
    // Halving turns a stored 1.0 into 0.5. This layout has no mute byte, so the flag stays false.
    amount = ReadLegacyChunkFloat(file) * 0.5f;
    receiver = ReadLegacyChunkInt32(file);
  }
  TMultiSendDeviceOutput& output = Output(0);
  output.Amount().AudioValue().SetValue(amount);
  // None of the layouts holds a panning, so it is set to the centre.
  output.Panning().AudioValue().SetValue(0.5f);
  output.Receiver().AudioValue().SetValue(static_cast<float>(receiver));
  output.mMuteSource = muteSource;
  mApplyPostVolume = false;
}

void TSendDevice::ReadLegacyExtrasChunk(TFile& file) { Output(0).mMuteSource = ReadLegacyChunkByte(file) != 0; }
