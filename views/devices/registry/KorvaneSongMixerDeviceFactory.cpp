#include "views/devices/registry/KorvaneSongMixerDeviceFactory.h"

#include "base/text/String.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/chains/PlayerGroupTrackMixerDspDevice.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/chains/PlayerSampleMixerDspDevice.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/devices/PlayerDspDeviceFactory.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/mixer/MixerDeviceViews.h"

#include <typeinfo>

namespace {

// The factories look documents up by their exact class: a derived mixer never reaches the
// creator of its base.
template <class TDocument, class TAudioDevice>
TDspDevice* KorvaneSongMixerDspDevice(TFilterDevice* document) {
  if (!document || typeid(*document) != typeid(TDocument)) {
    return nullptr;
  }
  return new TAudioDevice(static_cast<TDocument*>(document));
}

}  // namespace

TKorvaneSongMixerDeviceFactory::TKorvaneSongMixerDeviceFactory() {
  if (TPlayerDspDeviceFactory* audio = TPlayerDspDeviceFactory::Instance()) {
    audio->RegisterCreators({{TString(u"TTrackMixerDevice"), &CreateTrackMixerDspDevice},
                             {TString(u"TGroupTrackMixerDevice"), &CreateGroupTrackMixerDspDevice},
                             {TString(u"TMasterTrackMixerDevice"), &CreateMasterTrackMixerDspDevice},
                             {TString(u"TSendTrackMixerDevice"), &CreateSendTrackMixerDspDevice},
                             {TString(u"TSampleMixerDevice"), &CreateSampleMixerDspDevice}});
  }
  // The pre views, then the post view creator.
  if (TFilterDeviceViewFactory* views = TFilterDeviceViewFactory::Instance()) {
    RegisterMixerDeviceViews(*views);
  }
}

TKorvaneSongMixerDeviceFactory::~TKorvaneSongMixerDeviceFactory() = default;

TDspDevice* TKorvaneSongMixerDeviceFactory::CreateTrackMixerDspDevice(TFilterDevice* document, int) {
  return KorvaneSongMixerDspDevice<TTrackMixerDevice, TPlayerTrackMixerDspDevice>(document);
}

TDspDevice* TKorvaneSongMixerDeviceFactory::CreateGroupTrackMixerDspDevice(TFilterDevice* document, int) {
  return KorvaneSongMixerDspDevice<TGroupTrackMixerDevice, TPlayerGroupTrackMixerDspDevice>(document);
}

TDspDevice* TKorvaneSongMixerDeviceFactory::CreateMasterTrackMixerDspDevice(TFilterDevice* document, int) {
  return KorvaneSongMixerDspDevice<TMasterTrackMixerDevice, TPlayerMasterTrackMixerDspDevice>(document);
}

TDspDevice* TKorvaneSongMixerDeviceFactory::CreateSendTrackMixerDspDevice(TFilterDevice* document, int) {
  return KorvaneSongMixerDspDevice<TSendTrackMixerDevice, TPlayerSendTrackMixerDspDevice>(document);
}

TDspDevice* TKorvaneSongMixerDeviceFactory::CreateSampleMixerDspDevice(TFilterDevice* document, int) {
  return KorvaneSongMixerDspDevice<TSampleMixerDevice, TPlayerSampleMixerDspDevice>(document);
}
