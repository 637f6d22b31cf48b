#pragma once

// What the modulation tests share: the eleven kinds filed with the device factory under
// "Modulation" as the product application files them (the song tests register the classes), a song with one instrument that holds one modulation set headed by its
// Mixer, and builders that put labelled devices at targets.

#include "document/DocumentClassRegistry.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "model/modulation/SampleModulationDeviceClipboard.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/GlobalSongData.h"
#include "model/modulation/SampleModulationSetClipboard.h"
#include "tests/model/SongTestSupport.h"

#include <string>
#include <vector>

template <class TKind>
TDeviceDescription ModulationKindDescription(const char16_t* typeName, const char16_t* className) {
  TDeviceDescription description;
  description.mDevicePath = TString(u"Modulation");
  description.mDeviceName = TString(typeName);
  description.mDisplayName = TString(typeName);
  description.mTypeName = TString(className);
  description.mCreator = [] { return TPtr<TFilterDevice>(new TKind()); };
  return description;
}

#define LUMBO_MODULATION_KIND(kind, typeName) \
  descriptions.push_back(ModulationKindDescription<kind>(typeName, u## #kind))

// Files the eleven kinds with the factory.
inline void RegisterModulationTestKinds() {
  std::vector<TDeviceDescription> descriptions;
  LUMBO_MODULATION_KIND(TSampleCompatibilityModulationDevice, u"Modulation");
  LUMBO_MODULATION_KIND(TSampleMixerModulationDevice, u"Mixer");
  LUMBO_MODULATION_KIND(TSampleAutoAmpModulationDevice, u"Follower");
  LUMBO_MODULATION_KIND(TSampleOperandModulationDevice, u"Operand");
  LUMBO_MODULATION_KIND(TSampleKeyTrackingModulationDevice, u"Key Tracking");
  LUMBO_MODULATION_KIND(TSampleVelocityTrackingModulationDevice, u"Velocity Tracking");
  LUMBO_MODULATION_KIND(TSampleAhdsrModulationDevice, u"AHDSR");
  LUMBO_MODULATION_KIND(TSampleEnvelopeModulationDevice, u"Envelope");
  LUMBO_MODULATION_KIND(TSampleStepperModulationDevice, u"Stepper");
  LUMBO_MODULATION_KIND(TSampleLfoModulationDevice, u"LFO");
  LUMBO_MODULATION_KIND(TSampleFaderModulationDevice, u"Fader");
  TFilterDeviceFactory::Instance()->RegisterDevices(descriptions, TString(u"Modulation"));
}

#undef LUMBO_MODULATION_KIND

class ModulationTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    RegisterModulationTestKinds();
    mpSong = NewSong();
    mpSong->GlobalSongData().mBeatsPerMin = 120.0f;
    mpInstrument = AppendInstrument(*mpSong, u"Keys");
    // The set under test is the instrument's only one, at index 0.
    mpInstrument->SampleGenerator().ModulationSets().Clear();
    mpSet = AppendSet(*mpInstrument);
  }
  void TearDown() override {
    mpSet = nullptr;
    mpInstrument = nullptr;
    mpSong = TPtr<TKorvaneSong>();
    SongTest::TearDown();
  }

  // A new set headed by its Mixer at the end of the instrument's list.
  static TSampleModulationSet* AppendSet(TKorvaneInstrument& instrument) {
    const TPtr<TSampleModulationSet> set(new TSampleModulationSet());
    instrument.SampleGenerator().ModulationSets().AppendNode(set.Get());
    set->InsertDevice(new TSampleMixerModulationDevice(), 0, true);
    return set.Get();
  }

  // A device of the kind inserted at the target by the set's own rule, its custom name the
  // label.
  static TSampleModulationDevice* AddAt(TSampleModulationSet& set, const char16_t* typeName, int target,
                                        const char* label) {
    TSampleModulationDevice* device = set.CreateAndInsertDevice(TString(typeName), target);
    if (device) {
      device->mCustomDeviceName = TString(label);
    }
    return device;
  }

  // The labels of the devices in list order; the Mixer is "Mixer".
  static std::vector<std::string> Layout(const TSampleModulationSet& set) {
    std::vector<std::string> labels;
    for (int i = 0; i < set.DeviceCount(); ++i) {
      const TFilterDevice* device = set.GetDevice(i);
      labels.push_back(device->DeviceName() == u"Mixer" ? std::string("Mixer")
                                                        : SongUtf8(device->mCustomDeviceName.Value()));
    }
    return labels;
  }

  static constexpr int kVolume = TInstrumentTypes::kModulationTargetVolume;
  static constexpr int kPanning = TInstrumentTypes::kModulationTargetPanning;
  static constexpr int kPitch = TInstrumentTypes::kModulationTargetPitch;
  static constexpr int kCutoff = TInstrumentTypes::kModulationTargetCutoff;
  static constexpr int kResonance = TInstrumentTypes::kModulationTargetResonance;
  static constexpr int kDrive = TInstrumentTypes::kModulationTargetDrive;

  TPtr<TKorvaneSong> mpSong;
  TKorvaneInstrument* mpInstrument = nullptr;
  TSampleModulationSet* mpSet = nullptr;
};
