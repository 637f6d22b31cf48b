#pragma once

// The framework of the import benchmarks: the document framework as the plug-in's start-up
// brings it up, the device factory with the kinds the imports create by name (the instruments'
// compatibility modulation device, the MIDI controller device), and status messages dropped,
// so that the imports' progress texts do not reach standard output.

#include "base/desktop/StatusMessages.h"
#include "bench/formats/documents/DocumentBenchFramework.h"
#include "document/DocumentClassRegistry.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"

inline void StartImportBenchFramework() {
  static const bool started = [] {
    StartDocumentBenchFramework();
    SetStatusHandler([](void*, const TString&, int) {}, nullptr);
    RegisterDocumentClass<TMidiControlDevice>(TString(u"TMidiControlDevice"));
    if (!TFilterDeviceFactory::Instance()) {
      TFilterDeviceFactory::CreateInstance()->OnCreated();
    }
    TDeviceDescription modulation;
    modulation.mDevicePath = TString(u"Modulation");
    modulation.mDeviceName = TString(u"Modulation");
    modulation.mDisplayName = TString(u"Modulation");
    modulation.mTypeName = TString(u"TSampleCompatibilityModulationDevice");
    modulation.mCreator = [] { return TPtr<TFilterDevice>(new TSampleCompatibilityModulationDevice()); };
    TFilterDeviceFactory::Instance()->RegisterDevices({modulation}, modulation.mDevicePath);
    TDeviceDescription control;
    control.mDevicePath = TString(u"Audio/Effects/Native");
    control.mDeviceName = TMidiControlDevice::DisplayName();
    control.mTypeName = TString(u"TMidiControlDevice");
    control.mCreator = [] { return TPtr<TFilterDevice>(new TMidiControlDevice()); };
    TFilterDeviceFactory::Instance()->RegisterDevices({control}, control.mDevicePath);
    return true;
  }();
  (void)started;
}
