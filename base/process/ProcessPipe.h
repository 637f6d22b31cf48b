#pragma once

// Process pipes: a block of memory that two processes share, plus two auto-reset events
// through which each wakes the other. The out-of-process plug-in bridge exchanges its
// requests and replies through them; the bytes of the block are wholly the users' (the pipe
// adds no header), and the names of a pipe are a wire format between the two processes.
//
// Names (UTF-16 texts; numbers decimal, without leading zeros):
//   block    <instance temporary folder>/PipeMemory-<n>
//   trigger  KVN_PipeTrigger-<creating process id>-<m>
//   wait     KVN_PipeWait-<creating process id>-<k>
// n, m and k come from three process-wide counters that start at 0 and rise on every attempt,
// so no name is used twice by one process. The creator hands the three names to the other
// process, which opens the pipe with its own two events swapped: each end signals its trigger
// event and waits on its wait event, so one end's trigger is the other end's wait.
//
// The block is the backing file's whole content, zero-filled at creation, mapped shared by
// both processes. An event is a small shared object of the same user, named after the event
// (the system's shared-memory folder, /dev/shm, holds it), holding a 32-bit flag on which the
// kernel lets either process sleep: a signal sets the flag and wakes one sleeper, a passing
// wait clears it, so each signal releases exactly one wait and signals do not add up.
//
// Safety: the block and the events are created exclusively (O_EXCL) and private to the user
// (mode 0600; the block lies in the 0700 instance folder). What an end opens must be a plain
// file of the same user (no link), or the open fails. Events that a process leaves behind when
// it dies are removed by the first pipe creation of a later process (RemoveStaleProcessEvents).
//
// Messages: "ProcessPipe" for the pipe, "ProcessEvent" for the events, "System" for the
// mapping. Nothing throws; every failure answers false. Pipes are created on the GUI thread;
// Signal and Wait may be called from any thread (the audio thread too: they neither allocate
// nor lock), and the users serialise each exchange.

#include "base/files/Directory.h"
#include "base/text/String.h"

#include <atomic>
#include <cstdint>

class TProcessEvent {
public:
  TProcessEvent() = default;
  // Closes an open event.
  ~TProcessEvent();
  TProcessEvent(const TProcessEvent&) = delete;
  TProcessEvent& operator=(const TProcessEvent&) = delete;

  // A new event, not signalled. Fails (silently) when an event of that name exists already.
  bool Create(const TString& name);
  // The event of that name; a failure other than "not found" logs "OpenEvent of process event
  // '%s' failed with error: %d" (an event of another user fails with EPERM).
  bool Open(const TString& name);
  // The creator's close also removes the name.
  void Close();
  void Signal();
  // Waits until the event is signalled, then clears it. A negative time-out waits forever;
  // 0 only tests. True when signalled, false on a time-out or when not open.
  bool Wait(int timeoutMilliseconds);

  bool IsOpen() const { return mState != nullptr; }
  // The name given to Create or Open (kept after a failure).
  const TString& Name() const { return mName; }

  // The size of the shared object and the number in its second word.
  static constexpr int kSharedSize = 64;
  static constexpr uint32_t kMagic = 0x454E564B;

private:
  struct TSharedState;
  TSharedState* mState = nullptr;
  TString mName;
  bool mCreated = false;
};

class TProcessPipe {
public:
  struct TNames {
    TString mPath;
    TString mTriggerEventName;
    TString mWaitEventName;
  };

  TProcessPipe() = default;
  // Unmaps the block; the events close with it. The backing file stays (DeleteFile).
  ~TProcessPipe();
  TProcessPipe(const TProcessPipe&) = delete;
  TProcessPipe& operator=(const TProcessPipe&) = delete;

  // New names, the zero-filled backing file of that size, its mapping and both events. Fails
  // with "Failed to create mem mapped file: '%s'", "Failed to create trigger event: '%s'" or
  // "Failed to create wait event : '%s'" and leaves nothing behind.
  bool Create(int64_t size);
  // Maps another process's pipe, given the creator's names; the block size is the file's
  // length. Fails with "Failed to open mem mapped file: '%s'", "Failed to open trigger event:
  // '%s'" or "Failed to open wait event: '%s'"; after the mapping, a failure also deletes the
  // backing file.
  bool Open(const TString& path, const TString& creatorTriggerEventName, const TString& creatorWaitEventName);
  // This end's names: the path, its trigger event and its wait event.
  TNames Names() const;
  // Unmaps the block and closes both events.
  void Close();
  // Deletes the backing file (the creator, when it is done with the pipe).
  bool DeleteFile();

  void* View() const { return mView; }
  // In bytes.
  int64_t Size() const { return mSize; }
  TProcessEvent& TriggerEvent() { return mTriggerEvent; }
  TProcessEvent& WaitEvent() { return mWaitEvent; }

private:
  friend bool MapSharedFile(TProcessPipe& pipe, int64_t size);
  void Unmap();
  // A failure after the mapping: closes, deletes the backing file, logs the event's name and
  // answers false.
  bool Abandon(const char16_t* messageTemplate, const TString& eventName);

  TString mPath;
  void* mView = nullptr;
  int64_t mSize = 0;
  TProcessEvent mTriggerEvent;
  TProcessEvent mWaitEvent;
};

// Maps the pipe's backing file (its path set) read-write and shared. An existing file gives
// its length as the size; a size other than -1 that differs fails ("Mem mapped file has an
// unexpected length. Wrong file?"). A missing file fails silently with -1, and is otherwise
// created with the size, filled with zero bytes. Failures log under "System":
// "GetFileAttributes error for mem mapped file (error=%d)", "Failed to open a mem mapped file
// (error=%d)", "Failed to write to a mem mapped file (error=%d)", "CreateFileMapping failed for
// a mem mapped file (error=%d)" (a size of 0) and "MapViewOfFile failed (error=%d)"; a file it
// created is removed again on failure.
bool MapSharedFile(TProcessPipe& pipe, int64_t size);

// The folder of the events' shared objects: "/dev/shm/".
TDirectory ProcessEventDirectory();

// Removes the events that ended processes of this user left in the folder: the entries
// "KVN_PipeTrigger-<pid>-<n>" and "KVN_PipeWait-<pid>-<n>" whose pid is no running process.
// Events of running processes, of other users, links and other names stay.
void RemoveStaleProcessEvents(const TDirectory& folder);
