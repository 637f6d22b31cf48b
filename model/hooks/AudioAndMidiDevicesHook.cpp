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

bool TAudioAndMidiDevicesHook::IsControllerIgnored(int controller) const {
  if (controller < 0 || controller > 127) {
    return false;
  }
  const uint64_t bits = mIgnoredControllerBits[controller >> 6].load(std::memory_order_relaxed);
  return (bits >> (controller & 63)) & 1;
}

void TAudioAndMidiDevicesHook::SetIgnoredControllers(const std::vector<int>& controllers) {
  uint64_t bits[2] = {0, 0};
  for (const int controller : controllers) {
    if (controller >= 0 && controller <= 127) {
      bits[controller >> 6] |= uint64_t{1} << (controller & 63);
    }
  }
  mIgnoredControllerBits[0].store(bits[0], std::memory_order_relaxed);
  mIgnoredControllerBits[1].store(bits[1], std::memory_order_relaxed);
}
