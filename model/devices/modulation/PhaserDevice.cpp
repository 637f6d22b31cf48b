/*
 * Creates and registers the parameters of the older phaser and loads them from its nameless binary
 * chunk. Both sweep edges come from one helper that gives them the same range and converter but
 * separate creation and display names, because the members and the labels are crossed. The
 * constructor registers the parameters under their member names, while ReadLegacyChunk lists the
 * same objects in the chunk's own order, so the two orders are independent and neither may be
 * changed to match the other.
 */
#include "model/devices/modulation/PhaserDevice.h"

#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/modulation/ModulationConverters.h"

namespace {

// Keeps the returned pointer long enough to set the steps, which NewModulationConverter does not
// take. The result has no owner until a parameter takes it, so each call must be handed to exactly
// one parameter.
TValueConverter<float>* NewPhaserEdgeConverter() {
  TValueConverter<float>* converter = NewModulationConverter(20.0f, 20000.0f, TString(u"Hz"), u"%.0f");
  converter->SetSteps(10.0f, 100.0f);
  return converter;
}

// The parameter is created under madeAs and its display name is then overwritten with shownAs.
// Unlike the 0 .. 1 edges of TPhaser2Device, the value here is the frequency itself: 2000 means
// 2000 Hz.
TPtr<TFilterDeviceParameter> MakePhaserEdge(const char16_t* madeAs, const char16_t* shownAs, float defaultValue) {
  TPtr<TFilterDeviceParameter> edge =
      MakeDeviceParameter(madeAs, 20.0f, 20000.0f, defaultValue, TFilterDeviceParameter::kRamped,
                          TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly, NewPhaserEdgeConverter());
  edge->DisplayName() = TString(shownAs);
  return edge;
}

}  // namespace

TString TPhaserDevice::DeviceName() { return TString(u"Phaser"); }

// With the crossed labels the default sweep runs from 20 Hz (mpCeilling) up to 2000 Hz (mpFloor).
// Phase is held in radians and shown in degrees, so 3.14159 reads 180. The default Depth of 4 is a
// wet share of 4 / 16 = 0.25.
TPhaserDevice::TPhaserDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString()),
      mpCeilling(MakePhaserEdge(u"Ceiling", u"Floor", 20.0f)),
      mpFloor(MakePhaserEdge(u"Floor", u"Ceiling", 2000.0f)),
      mpLFORate(MakeDeviceParameter(u"LFO Rate", 0.01f, 4.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                    TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                    NewModulationConverter(0.01f, 4.0f, TString(u"Hz"), u"%.4f"))),
      mpDepth(MakeDeviceParameter(u"Depth", 0.0f, 8.0f, 4.0f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpFeedback(MakeDeviceParameter(u"Feedback", 0.0f, 1.0f, 0.7f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpPhase(MakeDeviceParameter(u"Phase", 0.0f, 6.28318f, 3.14159f, TFilterDeviceParameter::kRamped,
                                  TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                  NewModulationConverter(0.0f, 360.0f, TString(u"\u00B0"), u"%.3f"))),
      mpStages(MakeDeviceParameter(u"Stages", 1.0f, 24.0f, 6.0f, TFilterDeviceParameter::kQuantized,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                                   NewModulationConverter(1.0f, 24.0f, TString(), u"%.f"))) {
  AddParameterMember(mpCeilling.Get(), TString(u"mpCeilling"));
  AddParameterMember(mpFloor.Get(), TString(u"mpFloor"));
  AddParameterMember(mpLFORate.Get(), TString(u"mpLFORate"));
  AddParameterMember(mpDepth.Get(), TString(u"mpDepth"));
  AddParameterMember(mpFeedback.Get(), TString(u"mpFeedback"));
  AddParameterMember(mpPhase.Get(), TString(u"mpPhase"));
  AddParameterMember(mpStages.Get(), TString(u"mpStages"));
  InitTypeName();
}

// The list order is the byte order of the chunk, and each helper fixes the width and type read, so
// moving or retyping an entry shifts everything after it. Stages keeps the value it had before the
// call.
void TPhaserDevice::ReadLegacyChunk(TFile& file) {
  ReadLegacyChunkFields(file, *this, {LegacyChunkActive(), LegacyChunkFloat(*mpPhase),
                                      LegacyChunkInt32(*mpCeilling), LegacyChunkInt32(*mpFloor),
                                      LegacyChunkFloat(*mpLFORate), LegacyChunkFloat(*mpDepth),
                                      LegacyChunkFloat(*mpFeedback)});
}
