/*
 * Keeps the mode in one atomic, stored with release and loaded with acquire, so any thread may
 * ask.
 */
#include "audio_io/audio/AudioRunMode.h"

#include <atomic>

namespace {

std::atomic<int> gAudioRunMode{0};

}  // namespace

int AudioRunMode() { return gAudioRunMode.load(std::memory_order_acquire); }

void SetAudioRunMode(int mode) { gAudioRunMode.store(mode, std::memory_order_release); }

bool AudioRunModeUsesHardwareDrivers() { return (AudioRunMode() & kAudioRunModeHardwareDrivers) != 0; }
