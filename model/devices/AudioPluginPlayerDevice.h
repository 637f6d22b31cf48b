#pragma once

// TAudioPluginPlayerDevice: what a plug-in device's commands ask of the audio-side device that
// plays its plug-in. The player devices sit above the model and implement it; the document
// device knows its player device only through this interface. Audio role, except where said.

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
  // Whether the device still processes; a bypass makes it inactive (any thread).
  virtual bool IsProcessingActive() const { return false; }
};
