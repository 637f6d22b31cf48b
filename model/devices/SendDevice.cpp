#include "model/devices/SendDevice.h"

#include "base/core/ReadableException.h"
#include "base/files/File.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/tracks/MultiSendDeviceOutput.h"

namespace {

// Reads the field or throws the format's end-of-file error, before anything is applied.
template <class TValue, class TRead>
TValue ReadSendChunkField(TFile& file, std::size_t size, TRead read) {
  const int64_t left = static_cast<int64_t>(file.Size()) - file.Position();
  if (left < static_cast<int64_t>(size)) {
    throw TReadableException(TString(u"Unexpected end of file!"));
  }
  TValue value{};
  (file.*read)(value);
  return value;
}

float ReadSendChunkFloat(TFile& file) { return ReadSendChunkField<float>(file, 4, &TFile::ReadFloat); }
int32_t ReadSendChunkInt32(TFile& file) { return ReadSendChunkField<int32_t>(file, 4, &TFile::ReadInt32); }
uint8_t ReadSendChunkByte(TFile& file) { return ReadSendChunkField<uint8_t>(file, 1, &TFile::ReadByte); }

}  // namespace

TSendDevice::TSendDevice() : TMultiSendDevice(TString(u"#Send"), 1) {
  RegisterSendAmount(0);
  RegisterSendPan();
  RegisterDestSendTrack(0);
  RegisterMuteSource(0);
  RegisterSmoothParameterChanges();
  RegisterApplyPostVolume();
  InitTypeName();
}

TSendDevice::~TSendDevice() = default;

void TSendDevice::ReadLegacyChunk(TFile& file) {
  float amount = 0.0f;
  int32_t receiver = 0;
  bool muteSource = false;
  if (ReadChunkName(TString(u"SendDevice2"), file)) {
    SetActiveAudioValue(ReadSendChunkByte(file) != 0);
    amount = ReadSendChunkFloat(file);
    receiver = ReadSendChunkInt32(file);
    muteSource = ReadSendChunkByte(file) != 0;
  } else if (ReadChunkName(TString(u"SendDevice1"), file)) {
    amount = ReadSendChunkFloat(file);
    receiver = ReadSendChunkInt32(file);
    muteSource = ReadSendChunkByte(file) != 0;
  } else {
    amount = ReadSendChunkFloat(file) * 0.5f;
    receiver = ReadSendChunkInt32(file);
  }
  TMultiSendDeviceOutput& output = Output(0);
  output.Amount().AudioValue().SetValue(amount);
  output.Panning().AudioValue().SetValue(0.5f);
  output.Receiver().AudioValue().SetValue(static_cast<float>(receiver));
  output.mMuteSource = muteSource;
  mApplyPostVolume = false;
}

void TSendDevice::ReadLegacyExtrasChunk(TFile& file) { Output(0).mMuteSource = ReadSendChunkByte(file) != 0; }
