/*
 * Makes the audio counterpart of a mixer document, one creator function for each mixer kind. All
 * five creators share one template, which compares the document's runtime type before it casts,
 * and the registration at the end hands them to the factory keyed by class name. They keep no
 * state, so a creator can also be called directly.
 */
#include "player/chains/MixerDspDeviceCreators.h"

#include "base/text/String.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/chains/PlayerGroupTrackMixerDspDevice.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/chains/PlayerSampleMixerDspDevice.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"

#include <typeinfo>

namespace {

template <class TDocument, class TAudioDevice>
TDspDevice* MixerDspDeviceOfExactKind(TFilterDevice* document) {
  // The null test comes first because typeid on a dereferenced null pointer throws. The comparison
  // sees the object's own class, where a dynamic_cast would also accept a derived one: a group
  // mixer document given to the track mixer's creator yields null, not a plain track mixer.
  if (!document || typeid(*document) != typeid(TDocument)) {
    return nullptr;
  }
  // The cast is unchecked and relies on the type comparison above.
  return new TAudioDevice(static_cast<TDocument*>(document));
}

}  // namespace

TDspDevice* CreateTrackMixerDspDevice(TFilterDevice* document, int) {
  return MixerDspDeviceOfExactKind<TTrackMixerDevice, TPlayerTrackMixerDspDevice>(document);
}

TDspDevice* CreateGroupTrackMixerDspDevice(TFilterDevice* document, int) {
  return MixerDspDeviceOfExactKind<TGroupTrackMixerDevice, TPlayerGroupTrackMixerDspDevice>(document);
}

TDspDevice* CreateMasterTrackMixerDspDevice(TFilterDevice* document, int) {
  return MixerDspDeviceOfExactKind<TMasterTrackMixerDevice, TPlayerMasterTrackMixerDspDevice>(document);
}

TDspDevice* CreateSendTrackMixerDspDevice(TFilterDevice* document, int) {
  return MixerDspDeviceOfExactKind<TSendTrackMixerDevice, TPlayerSendTrackMixerDspDevice>(document);
}

TDspDevice* CreateSampleMixerDspDevice(TFilterDevice* document, int) {
  return MixerDspDeviceOfExactKind<TSampleMixerDevice, TPlayerSampleMixerDspDevice>(document);
}

// Nothing at compile time ties a name to its creator. If a pair were crossed, the exact type test
// would make that creator answer null for the document.
void RegisterMixerDspDeviceCreators(TPlayerDspDeviceFactory& factory) {
  factory.RegisterCreators({{TString(u"TTrackMixerDevice"), &CreateTrackMixerDspDevice},
                            {TString(u"TGroupTrackMixerDevice"), &CreateGroupTrackMixerDspDevice},
                            {TString(u"TMasterTrackMixerDevice"), &CreateMasterTrackMixerDspDevice},
                            {TString(u"TSendTrackMixerDevice"), &CreateSendTrackMixerDspDevice},
                            {TString(u"TSampleMixerDevice"), &CreateSampleMixerDspDevice}});
}
