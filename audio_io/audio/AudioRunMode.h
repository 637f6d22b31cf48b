#pragma once

// The process-wide audio run mode, set by the API start-up before it creates the first audio
// device manager. Bit 0 makes the manager create the hardware drivers; the plug-in sets 2, so
// inside a host only the host-driven driver is used.

inline constexpr int kAudioRunModeHardwareDrivers = 1;

int AudioRunMode();
void SetAudioRunMode(int mode);
// Bit 0 is set.
bool AudioRunModeUsesHardwareDrivers();
