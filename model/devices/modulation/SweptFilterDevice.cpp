/*
 * Supplies the filter section and LFO reset shared by the swept devices. The constructor passes
 * the type, frequency and resonance parameters to the base class and keeps the reset trigger and
 * the drive itself. Nothing is registered at that point: a derived constructor adds its own
 * parameters first and then calls AddTriggerAndFilterParameters.
 */
#include "model/devices/modulation/SweptFilterDevice.h"

#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/ResonanceValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"

// The type is an index, so the highest value is one less than the count: 22 types give 0 .. 21.
TSweptFilterDevice::TSweptFilterDevice(const TString& deviceName, const TString& displayName)
    : TFilterTypeEffectDevice(
          deviceName, displayName, FilterBank3TypeCatalogue(),
          MakeDeviceParameter(u"Filter Type", 0.0f, static_cast<float>(kNumberOfFilterBank3Types - 1), 0.0f,
                              TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
                              TFilterDeviceParameter::kDeviceOnly,
                              new TEnumValueConverter<float>(FilterBank3TypeNames())),
          MakeDeviceParameter(u"Filter Freq.", 0.0f, 127.0f, 127.0f, TFilterDeviceParameter::kRamped,
                              TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly),
          MakeDeviceParameter(u"Filter Reso.", 0.0f, 127.0f, 0.0f, TFilterDeviceParameter::kRamped,
                              TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                              new TResonanceValueConverter())),
      mpReset(new TNonContinuesDeviceParameter(TString(u"Reset"))),
      mpFilterDrive(MakeDeviceParameter(u"Filter Drive", 0.0f, 127.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                        TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {}

// Cannot be part of the constructor, because the derived device's parameters do not exist yet at
// that stage and must be registered earlier. FollowFilterType comes last, when every parameter it
// may relabel is in place.
void TSweptFilterDevice::AddTriggerAndFilterParameters() {
  AddParameterMember(mpReset.Get(), TString(u"mpReset"));
  AddFilterParameters();
  AddParameterMember(mpFilterDrive.Get(), TString(u"mpFilterDrive"));
  InitTypeName();
  FollowFilterType();
}

// Replaces the label "Filter Drive" given at construction, whatever the type is.
void TSweptFilterDevice::OnFilterTypeApplying() { mpFilterDrive->DisplayName() = TString(u"Drive"); }
