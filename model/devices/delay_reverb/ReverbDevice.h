#pragma once

// TReverbDevice ("Reverb"): the basic stereo room reverb. Five parameters after "IsActive":
// "Wet Mix" (saved as "Send"), "Room Size", "Width", "Damp" and "Dry Mix", all 0 .. 1.
//
// Old binary files hold one unnamed chunk (ReadLegacyChunk). GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TReverbDevice : public TEffectDevice {
public:
  // "Reverb", device name and display name of the kind.
  static TString DisplayName();

  TReverbDevice();

  // Active byte, Room Size, Damp, Width, Dry Mix and Wet Mix. Nothing is applied before all
  // six were read: a short read ("Unexpected end of file!") leaves the device as it was.
  // Values are stored as read; the audio side limits what the room can take.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Send() const { return *mpSend; }
  TFilterDeviceParameter& RoomSize() const { return *mpRoomSize; }
  TFilterDeviceParameter& Width() const { return *mpWidth; }
  TFilterDeviceParameter& Damp() const { return *mpDamp; }
  TFilterDeviceParameter& DryMix() const { return *mpDryMix; }

private:
  TPtr<TFilterDeviceParameter> mpSend;
  TPtr<TFilterDeviceParameter> mpRoomSize;
  TPtr<TFilterDeviceParameter> mpWidth;
  TPtr<TFilterDeviceParameter> mpDamp;
  TPtr<TFilterDeviceParameter> mpDryMix;
};
