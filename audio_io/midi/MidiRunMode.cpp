/*
 * Keeps one process-wide set of mode flags in an atomic int; it starts at 0, so both port queries
 * answer false until SetMidiRunMode stores flags.
 */
#include "audio_io/midi/MidiRunMode.h"

#include <atomic>

namespace {

std::atomic<int> gMidiRunMode{0};

}  // namespace

int MidiRunMode() { return gMidiRunMode.load(std::memory_order_acquire); }

void SetMidiRunMode(int mode) { gMidiRunMode.store(mode, std::memory_order_release); }

bool MidiRunModeUsesPlatformPorts() { return (MidiRunMode() & kMidiRunModePlatformPorts) != 0; }

bool MidiRunModeUsesInternalPorts() { return (MidiRunMode() & kMidiRunModeInternalPorts) != 0; }
