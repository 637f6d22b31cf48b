// The song's device side: it listens to the descriptions of effect and generator devices, so
// that plug-in devices follow renamed plug-ins, and highlights the devices linked with the
// selected ones. Both reactions come with the device operations; until then nothing follows.

#include "model/song/KorvaneSong.h"

#include "model/devices/FilterDeviceFactory.h"

namespace {

using TSongDescriptionCallback = void (*)(void* song, const TDeviceDescription& description);

// The device paths the song follows, with what follows each.
struct TSongDescriptionListener {
  const char16_t* mPathPrefix;
  TSongDescriptionCallback mChanged;
};

}  // namespace

template <class TVisit>
void TKorvaneSong::ForEachDescriptionListener(TVisit visit) {
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return;
  }
  const TSongDescriptionListener listeners[] = {{u"Audio/Effects", &OnTrackDeviceDescriptionChanged},
                                                {u"Audio/Generators", &OnInstrumentPluginDescriptionChanged}};
  for (const TSongDescriptionListener& listener : listeners) {
    visit(*factory, listener.mChanged, TString(listener.mPathPrefix));
  }
}

void TKorvaneSong::AddDescriptionListeners() {
  ForEachDescriptionListener(
      [this](TFilterDeviceFactory& factory, TSongDescriptionCallback changed, const TString& prefix) {
        factory.AddObserver({&OnDeviceDescriptionsAdded, this}, {changed, this}, prefix);
      });
}

void TKorvaneSong::RemoveDescriptionListeners() {
  ForEachDescriptionListener(
      [this](TFilterDeviceFactory& factory, TSongDescriptionCallback changed, const TString& prefix) {
        factory.RemoveObserver({&OnDeviceDescriptionsAdded, this}, {changed, this}, prefix);
      });
}

void TKorvaneSong::OnDeviceDescriptionsAdded(void* song,
                                             const std::vector<TDeviceDescription>& descriptions) {}

void TKorvaneSong::OnTrackDeviceDescriptionChanged(void* song, const TDeviceDescription& description) {}

void TKorvaneSong::OnInstrumentPluginDescriptionChanged(void* song, const TDeviceDescription& description) {}

void TKorvaneSong::RefreshDeviceLinkHighlights() {}
