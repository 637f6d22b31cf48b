#pragma once

// The bypass around the operations that change a hosted plug-in's whole state (state restore,
// preset and bank imports): the IsActive audio value is 0 for the bracket's lifetime, after the
// player device noticed, and what was there before comes back at its end.

#include "model/devices/AudioPluginDevice.h"

class TPluginBypassBracket {
public:
  explicit TPluginBypassBracket(TAudioPluginDevice& device) : mDevice(device), mWasActive(device.IsActive()) {
    device.IsActiveParameter()->AudioValue().SetValue(0.0f);
    device.WaitForPlayerDeviceSuspend();
  }
  ~TPluginBypassBracket() { mDevice.SetActiveAudioValue(mWasActive); }
  TPluginBypassBracket(const TPluginBypassBracket&) = delete;
  TPluginBypassBracket& operator=(const TPluginBypassBracket&) = delete;

private:
  TAudioPluginDevice& mDevice;
  bool mWasActive;
};
