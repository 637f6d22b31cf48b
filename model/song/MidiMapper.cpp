#include "model/song/MidiMapper.h"

#include <atomic>

namespace {
std::atomic<bool> sMidiActionScriptSwitch{true};
}

void SetMidiActionScriptSwitch(bool on) { sMidiActionScriptSwitch.store(on, std::memory_order_relaxed); }

bool IsMidiActionScriptSwitchOn() { return sMidiActionScriptSwitch.load(std::memory_order_relaxed); }
