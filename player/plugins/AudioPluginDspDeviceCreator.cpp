/*
 * Chooses the audio class in three steps: the cast turns away documents of other classes with
 * null, then the open plug-in is checked, then the flag.
 */
#include "player/plugins/AudioPluginDspDeviceCreator.h"

#include "model/devices/AudioPluginDevice.h"
#include "player/plugins/AudioPluginDspDevice.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/plugins/AudioPluginPlaceholderDspDevice.h"

TDspDevice* CreateAudioPluginDspDevice(TFilterDevice* document, int flag) {
  auto* plugin = dynamic_cast<TAudioPluginDevice*>(document);
  if (!plugin) {
    return nullptr;
  }
  // Checked before the flag, so an instrument without an open plug-in gets the placeholder too.
  if (!plugin->HasPluginInstance()) {
    return new TAudioPluginPlaceholderDspDevice(plugin);
  }
  if (flag == kAudioPluginInstrumentFlag) {
    return new TAudioPluginInstrumentDspDevice(plugin);
  }
  return new TAudioPluginDspDevice(plugin);
}

void RegisterAudioPluginDspDeviceCreator(TPlayerDspDeviceFactory& factory) {
  factory.RegisterCreators({{TString(u"TAudioPluginDevice"), &CreateAudioPluginDspDevice}});
}
