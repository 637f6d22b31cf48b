#pragma once

// TRemoteAudioPluginProcessWatchDog: remembers every plug-in server process that a remote
// plug-in started and ends, by force, those still running 5000 ms after their instance let
// them go. One per plug-in instance context. Its list is touched only on the GUI thread:
// servers are started and released there, and the application's GUI idle event runs OnGuiIdle
// (the application layer forwards its idle events; this layer cannot listen to them itself).
//
// Processes are followed through their process descriptors: the watchdog keeps its own copy
// of each, so a kill never reaches another process that took over a reused id, and it reaps
// the processes it forgets.

#include "base/globals/Singleton.h"
#include "base/system/Clock.h"
#include "hosting/host/HostingGlobalStorageSlots.h"

#include <cstdint>
#include <vector>

class TRemoteAudioPluginProcessWatchDog : public TSingleton<TRemoteAudioPluginProcessWatchDog> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotRemoteAudioPluginWatchDog;
  static constexpr float kStopTimeoutMilliseconds = 5000.0f;

  TRemoteAudioPluginProcessWatchDog() = default;
  // Entries still listed are reaped when they ended, and left to the process otherwise.
  ~TRemoteAudioPluginProcessWatchDog() override;

  // Removes an entry of this id, then appends one (not stopping, its stopwatch started),
  // following a copy of the process descriptor.
  void AddProcess(uint32_t processId, int processFd);
  // The instance let the process go: the stopwatch restarts and the entry is marked stopping.
  void ProcessStopping(uint32_t processId);
  // The GUI idle step: stopping entries whose process ended are removed (no log line); those
  // that passed 5000 ms are killed ("Timeout while waiting for server process %d to stop.
  // Killing by force.") and removed.
  void OnGuiIdle();
  // Ends a process that is given up at once, by force ("Killing server process %d by force."),
  // and forgets it. False when it is not watched.
  bool KillProcess(uint32_t processId);

  int EntryCount() const { return static_cast<int>(mEntries.size()); }
  bool IsWatched(uint32_t processId) const;
  bool IsStopping(uint32_t processId) const;

private:
  struct TEntry {
    uint32_t mProcessId = 0;
    int mProcessFd = -1;
    bool mStopping = false;
    TStopwatch mStopwatch;
  };
  static void Forget(TEntry& entry, bool kill);

  std::vector<TEntry> mEntries;
};
