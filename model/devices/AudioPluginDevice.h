#pragma once

// TAudioPluginDevice: a device that hosts a plug-in; an instrument plays the one in its
// plug-in generator's slot.

#include "model/devices/EffectDevice.h"

class TAudioPluginDevice : public TEffectDevice {
public:
  TAudioPluginDevice()
      : TEffectDevice(TString(u"PlugInDevice"), TString(u"PlugInDevice"), TString(u"PlugInDevice")) {
    InitTypeName();
  }

  // No plug-in instance can be opened yet: every plug-in device counts as missing one.
  bool HasPluginInstance() const { return false; }

  // The plug-in's long name.
  TObservableBaseType<TString> mPluginDisplayName;
};
