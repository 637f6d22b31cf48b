#pragma once

// TAudioPluginHostHook: the plug-in host as the plug-in devices see it. The host (scanning,
// loading in process or in the plug-in server) lives in the hosting layer above the model; it
// derives from this class and registers itself in its instance's slot. With the slot empty no
// plug-in opens: OpenAudioPlugin answers null and the devices keep their documents without an
// instance.
//
// Registration and every call happen on the GUI thread of the instance (or the thread that
// loads a document).

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/devices/AudioPlugin.h"
#include "model/hooks/HookSlots.h"

class TAudioPluginHostHook : public TRegisteredHook<TAudioPluginHostHook, kGlobalStorageSlotAudioPluginHostHook> {
public:
  virtual ~TAudioPluginHostHook() = default;

  // An instance of the plug-in of that type (TAudioPlugin::TPluginType) and identifier at the
  // rate and block size; null when it cannot be opened (the host logs why).
  virtual TPtr<TAudioPlugin> OpenPlugin(int pluginType, const TString& identifier, int sampleRate,
                                        int blockSize) = 0;
  // The panic's reset of every hosted plug-in (suspend and resume), each of the host's plug-in
  // lists under its own lock.
  virtual void ResetAllPlugins() {}
};

// Through the current instance's hook: null without one.
TPtr<TAudioPlugin> OpenAudioPlugin(int pluginType, const TString& identifier, int sampleRate, int blockSize);
// Through the current instance's hook: nothing without one.
void ResetAllAudioPlugins();
