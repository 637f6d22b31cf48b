/*
 * Keeps a list of child processes by id, each with its own duplicate of the process descriptor,
 * and ends those that outlive their release. AddProcess enters a process, ProcessStopping starts
 * its countdown, and OnGuiIdle polls the stopping entries, while KillProcess skips the countdown.
 * Both ways of killing go through Forget, after which the caller erases the entry. No lock guards
 * the list, so the calls must come from one thread.
 */
#include "hosting/remote/RemoteAudioPluginProcessWatchDog.h"

#include "base/core/LogEntry.h"
#include "base/platform/ChildSpawn.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <string>

TRemoteAudioPluginProcessWatchDog::~TRemoteAudioPluginProcessWatchDog() {
  for (TEntry& entry : mEntries) {
    if (HasChildEnded(entry.mProcessFd)) {
      Forget(entry, false);
    } else if (entry.mProcessFd >= 0) {
      ::close(entry.mProcessFd);
    }
  }
}

// Blocks the caller while the killed process ends, up to the limit of the wait. A process still
// running after that only has its descriptor closed and is not reaped. The entry stays in the list
// with descriptor -1, so a second call does nothing.
void TRemoteAudioPluginProcessWatchDog::Forget(TEntry& entry, bool kill) {
  if (entry.mProcessFd < 0) {
    return;
  }
  if (kill) {
    KillChild(entry.mProcessFd);
  }
  TSpawnedChild child;
  child.mProcessId = static_cast<pid_t>(entry.mProcessId);
  child.mProcessFd = entry.mProcessFd;
  if (HasChildEnded(entry.mProcessFd) || WaitForChildEnd(entry.mProcessFd, 1000)) {
    ReapChild(child);  // also closes the descriptor
  } else {
    ::close(entry.mProcessFd);
  }
  entry.mProcessFd = -1;
}

void TRemoteAudioPluginProcessWatchDog::AddProcess(uint32_t processId, int processFd) {
  const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                  [processId](const TEntry& entry) { return entry.mProcessId == processId; });
  if (found != mEntries.end()) {
    if (found->mProcessFd >= 0) {
      ::close(found->mProcessFd);
    }
    mEntries.erase(found);
  }
  TEntry entry;
  entry.mProcessId = processId;
  // The caller keeps its own descriptor and may close it independently. Without a valid one the
  // entry holds -1 and goes at the first idle step after it is marked stopping.
  entry.mProcessFd = processFd >= 0 ? ::fcntl(processFd, F_DUPFD_CLOEXEC, 0) : -1;
  mEntries.push_back(entry);
}

void TRemoteAudioPluginProcessWatchDog::ProcessStopping(uint32_t processId) {
  for (TEntry& entry : mEntries) {
    if (entry.mProcessId == processId) {
      entry.mStopwatch.Restart();
      entry.mStopping = true;
      return;
    }
  }
}

void TRemoteAudioPluginProcessWatchDog::OnGuiIdle() {
  // The index advances only when nothing was erased, because erasing moves the next entry into the
  // current place.
  for (size_t index = 0; index < mEntries.size();) {
    TEntry& entry = mEntries[index];
    if (!entry.mStopping) {
      ++index;
      continue;
    }
    // Tested before the timeout, so a process that has already ended is never logged or killed as
    // late.
    if (entry.mProcessFd < 0 || HasChildEnded(entry.mProcessFd)) {
      Forget(entry, false);
      mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(index));
      continue;
    }
    if (entry.mStopwatch.ElapsedMilliseconds() > kStopTimeoutMilliseconds) {
      WriteLogEntry(TString(u"RemoteAudioPlugin"),
                    TString(("Timeout while waiting for server process " + std::to_string(entry.mProcessId) +
                             " to stop. Killing by force.")
                                .c_str()));
      Forget(entry, true);
      mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(index));
      continue;
    }
    ++index;
  }
}

bool TRemoteAudioPluginProcessWatchDog::KillProcess(uint32_t processId) {
  const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                  [processId](const TEntry& entry) { return entry.mProcessId == processId; });
  if (found == mEntries.end()) {
    return false;
  }
  WriteLogEntry(TString(u"RemoteAudioPlugin"),
                TString(("Killing server process " + std::to_string(processId) + " by force.").c_str()));
  Forget(*found, true);
  mEntries.erase(found);
  return true;
}

bool TRemoteAudioPluginProcessWatchDog::IsWatched(uint32_t processId) const {
  return std::any_of(mEntries.begin(), mEntries.end(),
                     [processId](const TEntry& entry) { return entry.mProcessId == processId; });
}

bool TRemoteAudioPluginProcessWatchDog::IsStopping(uint32_t processId) const {
  return std::any_of(mEntries.begin(), mEntries.end(), [processId](const TEntry& entry) {
    return entry.mProcessId == processId && entry.mStopping;
  });
}
