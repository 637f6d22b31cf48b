#include "model/devices/modulation/SweptFilterDevice.h"

#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/ResonanceValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"

TSweptFilterDevice::TSweptFilterDevice(const TString& deviceName, const TString& displayName)
    : TEffectDevice(deviceName, displayName, TString()),
      mpReset(new TNonContinuesDeviceParameter(TString(u"Reset"))),
      mpFilterType(MakeDeviceParameter(u"Filter Type", 0.0f, static_cast<float>(kNumberOfFilterBank3Types - 1), 0.0f,
                                       TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
                                       TFilterDeviceParameter::kDeviceOnly,
                                       new TEnumValueConverter<float>(FilterBank3TypeNames()))),
      mpFilterFreq(MakeDeviceParameter(u"Filter Freq.", 0.0f, 127.0f, 127.0f, TFilterDeviceParameter::kRamped,
                                       TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpFilterResonance(MakeDeviceParameter(u"Filter Reso.", 0.0f, 127.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                            TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                            new TResonanceValueConverter())),
      mpFilterDrive(MakeDeviceParameter(u"Filter Drive", 0.0f, 127.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                        TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {}

TSweptFilterDevice::~TSweptFilterDevice() {
  mpFilterType->mValue.RemoveNotifier(this, &TSweptFilterDevice::OnFilterTypeChanged);
}

void TSweptFilterDevice::AddTriggerAndFilterParameters() {
  AddParameterMember(mpReset.Get(), TString(u"mpReset"));
  AddParameterMember(mpFilterType.Get(), TString(u"mpFilterType"));
  AddParameterMember(mpFilterFreq.Get(), TString(u"mpFilterFreq"));
  AddParameterMember(mpFilterResonance.Get(), TString(u"mpFilterResonance"));
  AddParameterMember(mpFilterDrive.Get(), TString(u"mpFilterDrive"));
  InitTypeName();
  mpFilterType->mValue.AddNotifier(this, &TSweptFilterDevice::OnFilterTypeChanged);
}

void TSweptFilterDevice::OnFilterTypeChanged(TObservable* /*sender*/, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  mpFilterDrive->DisplayName() = TString(u"Drive");
  ApplyFilterType(FilterBank3TypeCatalogue(), *mpFilterType, *mpFilterFreq, *mpFilterResonance, mFilterTypeChanged);
}
