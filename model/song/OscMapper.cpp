#include "model/song/OscMapper.h"

#include <atomic>

namespace {
std::atomic<bool> sOscSwitch{true};
}

void SetOscSwitch(bool on) { sOscSwitch.store(on, std::memory_order_relaxed); }

bool IsOscSwitchOn() { return sOscSwitch.load(std::memory_order_relaxed); }
