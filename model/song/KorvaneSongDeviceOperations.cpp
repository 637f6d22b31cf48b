// The song's device side: it listens to the descriptions of effect and generator devices, so
// that plug-in devices follow renamed plug-ins, and highlights the devices linked with the
// selected ones. Both reactions come with the device operations; until then nothing follows.

#include "model/song/KorvaneSong.h"

#include "model/devices/FilterDeviceFactory.h"

namespace {

const char16_t kEffectDevicesPath[] = u"Audio/Effects";
const char16_t kGeneratorDevicesPath[] = u"Audio/Generators";

}  // namespace

void TKorvaneSong::AddDescriptionListeners() {
  if (TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    factory->AddDescriptionListener(this, &OnDeviceDescriptionAdded, &OnTrackDeviceDescriptionChanged,
                                    TString(kEffectDevicesPath));
    factory->AddDescriptionListener(this, &OnDeviceDescriptionAdded, &OnInstrumentPluginDescriptionChanged,
                                    TString(kGeneratorDevicesPath));
  }
}

void TKorvaneSong::RemoveDescriptionListeners() {
  if (TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    factory->RemoveDescriptionListener(this, &OnDeviceDescriptionAdded, &OnTrackDeviceDescriptionChanged,
                                       TString(kEffectDevicesPath));
    factory->RemoveDescriptionListener(this, &OnDeviceDescriptionAdded, &OnInstrumentPluginDescriptionChanged,
                                       TString(kGeneratorDevicesPath));
  }
}

void TKorvaneSong::OnDeviceDescriptionAdded(void* song, const TDeviceDescription& description) {}

void TKorvaneSong::OnTrackDeviceDescriptionChanged(void* song, const TDeviceDescription& description) {}

void TKorvaneSong::OnInstrumentPluginDescriptionChanged(void* song, const TDeviceDescription& description) {}

void TKorvaneSong::RefreshDeviceLinkHighlights() {}
