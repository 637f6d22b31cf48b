/*
 * Forwards plug-in opening and resetting to the registered host, which is looked up on every call
 * and never remembered here.
 */
#include "model/devices/AudioPluginHostHook.h"

TPtr<TAudioPlugin> OpenAudioPlugin(int pluginType, const TString& identifier, int sampleRate, int blockSize) {
  TAudioPluginHostHook* host = TAudioPluginHostHook::Instance();
  return host ? host->OpenPlugin(pluginType, identifier, sampleRate, blockSize) : TPtr<TAudioPlugin>();
}

void ResetAllAudioPlugins() {
  if (TAudioPluginHostHook* host = TAudioPluginHostHook::Instance()) {
    host->ResetAllPlugins();
  }
}
