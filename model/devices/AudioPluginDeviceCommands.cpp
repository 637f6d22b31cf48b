/*
 * Runs a posted command on the Audio role by asking the document device for its player device and
 * passing that to ExecuteOn; with either one null, nothing is called.
 */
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
