/*
 * Makes the built-in back end for a plug-in type, a new object on each call; types other than VST
 * and VST3 give an empty pointer.
 */
#include "hosting/host/AudioPluginHostImpl.h"

#include "hosting/vst2/VstHost.h"
#include "hosting/vst3/Vst3Host.h"
#include "model/devices/AudioPlugin.h"

TPtr<TAudioPluginHostImpl> MakeBuiltInAudioPluginHostBackend(int pluginType) {
  switch (pluginType) {
    case TAudioPlugin::kVST:
      return TPtr<TAudioPluginHostImpl>(new TVstHost());
    case TAudioPlugin::kVST3:
      return TPtr<TAudioPluginHostImpl>(new TVst3Host());
    default:
      return TPtr<TAudioPluginHostImpl>();
  }
}
