#pragma once

// TMidiIOPlatformImpl: the MIDI device manager that is made, with the system's MIDI ports. On
// Linux the system side has no ports yet: the enumeration is empty and the default port names
// are empty, so only the internal ports are ever used.

#include "audio_io/midi/MidiIOImpl.h"

class TMidiIOPlatformImpl : public TMidiIOImpl {
public:
  void EnumeratePlatformDevices(std::vector<TPtr<TMidiInDevice>>& inputs,
                                std::vector<TPtr<TMidiOutDevice>>& outputs) override {}
  TString DefaultMasterInDeviceNameA() override { return TString(); }
  TString DefaultMasterInDeviceNameB() override { return TString(); }
  TString DefaultSyncInDeviceName() override { return TString(); }
  TString DefaultSyncOutDeviceName() override { return TString(); }
};
