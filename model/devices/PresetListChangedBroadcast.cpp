#include "model/devices/PresetListChangedBroadcast.h"

#include <atomic>

namespace {

// Nodes are built on the GUI and the file threads, so the pointer is read from both.
std::atomic<TPresetListChangedBroadcast*> gPresetListChangedBroadcast{nullptr};

}  // namespace

void CreatePresetListChangedBroadcast() {
  if (!gPresetListChangedBroadcast.load(std::memory_order_acquire)) {
    gPresetListChangedBroadcast.store(new TPresetListChangedBroadcast(TString()), std::memory_order_release);
  }
}

void DeletePresetListChangedBroadcast() {
  delete gPresetListChangedBroadcast.exchange(nullptr, std::memory_order_acq_rel);
}

TPresetListChangedBroadcast* PresetListChangedBroadcast() {
  return gPresetListChangedBroadcast.load(std::memory_order_acquire);
}
