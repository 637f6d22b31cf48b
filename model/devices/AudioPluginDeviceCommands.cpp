#include "model/devices/AudioPluginDeviceCommands.h"

#include "base/threads/ThreadManager.h"
#include "model/devices/AudioPluginDevice.h"

TAudioPluginDevicePlayerCommand::TAudioPluginDevicePlayerCommand(TAudioPluginDevice* device) : mpDevice(device) {}

TAudioPluginDevicePlayerCommand::~TAudioPluginDevicePlayerCommand() = default;

void TAudioPluginDevicePlayerCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (TAudioPluginPlayerDevice* player = mpDevice ? mpDevice->PlayerDevice() : nullptr) {
    ExecuteOn(*player);
  }
}

void TAudioPluginDeviceWakeUpDspDeviceCommand::ExecuteOn(TAudioPluginPlayerDevice& player) {
  player.WakeUpFromDocument();
}

void TAudioPluginDeviceChangeAutosupendCommand::ExecuteOn(TAudioPluginPlayerDevice& player) {
  player.ChangeAutoSuspend(IsOn());
}

void TAudioPluginDeviceChangeStaticProcessingCommand::ExecuteOn(TAudioPluginPlayerDevice& player) {
  player.ChangeStaticProcessing(IsOn());
}

void TAudioPluginDeviceChangeMultiProcessorCommand::ExecuteOn(TAudioPluginPlayerDevice& player) {
  player.ChangeMultiProcessor(IsOn());
}

void TAudioPluginDeviceConnectInputBusCommand::ExecuteOn(TAudioPluginPlayerDevice& player) {
  player.ConnectInputBus(Bus(), IsOn());
}

void TAudioPluginDeviceConnectOutputBusCommand::ExecuteOn(TAudioPluginPlayerDevice& player) {
  player.ConnectOutputBus(Bus(), IsOn());
}
