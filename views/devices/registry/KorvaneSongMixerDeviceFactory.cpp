#include "views/devices/registry/KorvaneSongMixerDeviceFactory.h"

#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/mixer/MixerDeviceViews.h"

TKorvaneSongMixerDeviceFactory::TKorvaneSongMixerDeviceFactory() {
  // The pre views, then the post view creator.
  if (TFilterDeviceViewFactory* views = TFilterDeviceViewFactory::Instance()) {
    RegisterMixerDeviceViews(*views);
  }
}
