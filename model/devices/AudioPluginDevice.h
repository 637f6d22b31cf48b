#pragma once

// TAudioPluginDevice: a device that hosts a plug-in; an instrument plays the one in its
// plug-in generator's slot.
//
// Besides its saved members it keeps run-time state that is not saved: the open plug-in
// instance (null while none is open), the audio-side device that plays it (the player device),
// the connected input and output bus indices and the auto-suspend setting. The player device
// sits above the model, so the document reaches it only through TAudioPluginPlayerDevice, the
// operations its commands carry out on the Audio role.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/EffectDevice.h"

#include <atomic>
#include <vector>

// What the document's commands do to the audio-side device of a plug-in device (Audio role).
class TAudioPluginPlayerDevice {
public:
  virtual ~TAudioPluginPlayerDevice() = default;
  // Wakes the device when it is active and asleep.
  virtual void WakeUpFromDocument() = 0;
  virtual void ChangeAutoSuspend(bool autoSuspend) = 0;
  virtual void ChangeStaticProcessing(bool staticProcessing) = 0;
  virtual void ChangeMultiProcessor(bool multiProcessing) = 0;
  virtual void ConnectInputBus(int bus, bool connected) = 0;
  // Only an instrument device routes its output buses.
  virtual void ConnectOutputBus(int bus, bool connected) = 0;
  virtual bool IsInstrumentDevice() const = 0;
};

class TAudioPluginDevice : public TEffectDevice {
public:
  TAudioPluginDevice()
      : TEffectDevice(TString(u"PlugInDevice"), TString(u"PlugInDevice"), TString(u"PlugInDevice")) {
    InitTypeName();
  }

  // Whether a plug-in instance is open.
  bool HasPluginInstance() const { return mpPlugin.Get() != nullptr; }
  TAudioPlugin* PluginInstance() const { return mpPlugin.Get(); }
  // The plug-in host sets the instance it opened (null when it closes it).
  void SetPluginInstance(TAudioPlugin* plugin) { mpPlugin = TPtr<TAudioPlugin>(plugin); }

  // The audio-side device that plays the plug-in; null while none. Any thread reads it.
  TAudioPluginPlayerDevice* PlayerDevice() const { return mpPlayerDevice.load(std::memory_order_acquire); }
  void SetPlayerDevice(TAudioPluginPlayerDevice* device) { mpPlayerDevice.store(device, std::memory_order_release); }

  // The setting a new player device takes; initially true.
  bool AutoSuspendSetting() const { return mAutoSuspend; }
  void SetAutoSuspendSetting(bool autoSuspend) { mAutoSuspend = autoSuspend; }

  // Connected bus indices in the order they were connected.
  const std::vector<int>& ConnectedInputBuses() const { return mConnectedInputBuses; }
  const std::vector<int>& ConnectedOutputBuses() const { return mConnectedOutputBuses; }
  // A connected index is appended when not yet listed, a disconnected one removed.
  void SetInputBusConnected(int bus, bool connected) { UpdateBusList(mConnectedInputBuses, bus, connected); }
  void SetOutputBusConnected(int bus, bool connected) { UpdateBusList(mConnectedOutputBuses, bus, connected); }

  // The plug-in's long name.
  TObservableBaseType<TString> mPluginDisplayName;
  // The selected program of the plug-in.
  TObservableBaseType<int> mActiveProgram{0};

private:
  static void UpdateBusList(std::vector<int>& list, int bus, bool connected);

  TPtr<TAudioPlugin> mpPlugin;
  std::atomic<TAudioPluginPlayerDevice*> mpPlayerDevice{nullptr};
  bool mAutoSuspend = true;
  std::vector<int> mConnectedInputBuses;
  std::vector<int> mConnectedOutputBuses;
};
