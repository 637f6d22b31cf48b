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
// Built on any thread, executed on the Audio role.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"

class TAudioPluginDevice;
class TAudioPluginPlayerDevice;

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
class TAudioPluginDeviceWakeUpDspDeviceCommand : public TAudioPluginDevicePlayerCommand {
public:
  using TAudioPluginDevicePlayerCommand::TAudioPluginDevicePlayerCommand;

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override;
};

// A command that carries one switch.
class TAudioPluginDeviceSwitchCommand : public TAudioPluginDevicePlayerCommand {
public:
  TAudioPluginDeviceSwitchCommand(TAudioPluginDevice* device, bool on)
      : TAudioPluginDevicePlayerCommand(device), mOn(on) {}

protected:
  bool IsOn() const { return mOn; }

private:
  bool mOn;
};

class TAudioPluginDeviceChangeAutosupendCommand : public TAudioPluginDeviceSwitchCommand {
public:
  using TAudioPluginDeviceSwitchCommand::TAudioPluginDeviceSwitchCommand;

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override;
};

class TAudioPluginDeviceChangeStaticProcessingCommand : public TAudioPluginDeviceSwitchCommand {
public:
  using TAudioPluginDeviceSwitchCommand::TAudioPluginDeviceSwitchCommand;

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override;
};

class TAudioPluginDeviceChangeMultiProcessorCommand : public TAudioPluginDeviceSwitchCommand {
public:
  using TAudioPluginDeviceSwitchCommand::TAudioPluginDeviceSwitchCommand;

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override;
};

// A command that connects or disconnects one bus.
class TAudioPluginDeviceBusCommand : public TAudioPluginDeviceSwitchCommand {
public:
  TAudioPluginDeviceBusCommand(TAudioPluginDevice* device, int bus, bool connected)
      : TAudioPluginDeviceSwitchCommand(device, connected), mBus(bus) {}

protected:
  int Bus() const { return mBus; }

private:
  int mBus;
};

class TAudioPluginDeviceConnectInputBusCommand : public TAudioPluginDeviceBusCommand {
public:
  using TAudioPluginDeviceBusCommand::TAudioPluginDeviceBusCommand;

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override;
};

class TAudioPluginDeviceConnectOutputBusCommand : public TAudioPluginDeviceBusCommand {
public:
  using TAudioPluginDeviceBusCommand::TAudioPluginDeviceBusCommand;

protected:
  void ExecuteOn(TAudioPluginPlayerDevice& player) override;
};
