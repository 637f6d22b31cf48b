#pragma once

// The commands through which a plug-in device steers its player device (the audio-side device
// that plays the plug-in) on the Audio role: waking it, its auto-suspend, static processing
// and multi-processor options, and the connection of its buses. Each keeps the document device
// alive and asks it for its player device when it runs, so a command that arrives after the
// player device went does nothing.
//
//   TThreadCommunicator::Instance()->PostCommand(
//       kThreadRoleAudio, new TAudioPluginDeviceChangeStaticProcessingCommand(device, true));
//
// Built on any thread, executed on the Audio role. The common part's three functions are built
// beside the device whose player device they ask for (AudioPluginDevice.cpp), so that this header
// does not include the device that posts the commands.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "model/devices/AudioPluginPlayerDevice.h"

class TAudioPluginDevice;

// The common part: the document device and its player device at execution.
class TAudioPluginDevicePlayerCommand : public TCommand {
public:
  explicit TAudioPluginDevicePlayerCommand(TAudioPluginDevice* device);
  ~TAudioPluginDevicePlayerCommand() override;
  void Execute() final;

protected:
  virtual void ExecuteOn(TAudioPluginPlayerDevice& player) = 0;

private:
  TPtr<TAudioPluginDevice> mpDevice;
};

// Wakes the player device when it is active and asleep.
class TAudioPluginDeviceWakeUpDspDeviceCommand final : public TAudioPluginDevicePlayerCommand {
public:
  using TAudioPluginDevicePlayerCommand::TAudioPluginDevicePlayerCommand;

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override { player.WakeUpFromDocument(); }
};

// Passes one switch to the player device.
template <void (TAudioPluginPlayerDevice::*kChange)(bool)>
class TAudioPluginDeviceSwitchCommand final : public TAudioPluginDevicePlayerCommand {
public:
  TAudioPluginDeviceSwitchCommand(TAudioPluginDevice* device, bool on)
      : TAudioPluginDevicePlayerCommand(device), mOn(on) {}

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override { (player.*kChange)(mOn); }

private:
  bool mOn;
};

// Connects or disconnects one bus of the player device.
template <void (TAudioPluginPlayerDevice::*kConnect)(int, bool)>
class TAudioPluginDeviceBusCommand final : public TAudioPluginDevicePlayerCommand {
public:
  TAudioPluginDeviceBusCommand(TAudioPluginDevice* device, int bus, bool connected)
      : TAudioPluginDevicePlayerCommand(device), mBus(bus), mConnected(connected) {}

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override { (player.*kConnect)(mBus, mConnected); }

private:
  int mBus;
  bool mConnected;
};

using TAudioPluginDeviceChangeAutosupendCommand =
    TAudioPluginDeviceSwitchCommand<&TAudioPluginPlayerDevice::ChangeAutoSuspend>;
using TAudioPluginDeviceChangeStaticProcessingCommand =
    TAudioPluginDeviceSwitchCommand<&TAudioPluginPlayerDevice::ChangeStaticProcessing>;
using TAudioPluginDeviceChangeMultiProcessorCommand =
    TAudioPluginDeviceSwitchCommand<&TAudioPluginPlayerDevice::ChangeMultiProcessor>;
using TAudioPluginDeviceConnectInputBusCommand = TAudioPluginDeviceBusCommand<&TAudioPluginPlayerDevice::ConnectInputBus>;
// Only an instrument device routes its output buses.
using TAudioPluginDeviceConnectOutputBusCommand =
    TAudioPluginDeviceBusCommand<&TAudioPluginPlayerDevice::ConnectOutputBus>;
