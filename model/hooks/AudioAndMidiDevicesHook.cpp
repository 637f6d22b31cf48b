#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/ModelGlobalStorageSlots.h"

#include "model/hooks/HookSlots.h"

namespace {
using TAudioAndMidiDevicesSlot =
    THookSlot<TAudioAndMidiDevicesHook, kGlobalStorageSlotAudioAndMidiDevicesHook>;
}

TAudioAndMidiDevicesHook* TAudioAndMidiDevicesHook::Instance() { return TAudioAndMidiDevicesSlot::Get(); }

void TAudioAndMidiDevicesHook::Register(TAudioAndMidiDevicesHook* devices) {
  TAudioAndMidiDevicesSlot::Fill(devices);
}

void TAudioAndMidiDevicesHook::Unregister(TAudioAndMidiDevicesHook* devices) {
  TAudioAndMidiDevicesSlot::Empty(devices);
}
