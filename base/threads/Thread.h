#pragma once

// Thread start and scheduling priorities.
//
// Every thread the program starts itself goes through StartThread (the engine mixer's audio
// slaves, the file threads, the MIDI and socket servers, the plug-in server pipes, ...). The new
// thread runs in the creator's plug-in instance (its global storage index), gets a name, the
// scheduling of its priority kind, the real-time registration of its role or kind, and, when
// asked, a thread role for its whole life.
//
// Priority kinds and what they give (the nice value of normal scheduling, whether timer slack
// is switched off, and the real-time level of a thread without a role):
//
//   kind  name            nice  timer slack     real-time level without a role
//   0     default           0   system default  low
//   1     below normal      5   system default  low
//   2     normal            0   system default  normal
//   3     above normal     -5   system default  normal
//   4     highest         -10   system default  high
//   5     time critical   -15   off (1 ns)      critical
//   other                   0   system default  none
//
// A thread with a role takes the level of its role instead: critical for MIDI, MIDI Server and
// Audio, normal for the others. A real-time level is SCHED_FIFO at a fixed priority (low 40,
// normal 50, high 60, critical 70), lowered to what RLIMIT_RTPRIO permits. Where the system
// permits no real-time scheduling at all (and where it refuses to raise a nice value), the
// refusal is logged once per process and the thread runs on with normal scheduling.

#include "base/text/String.h"
#include "base/threads/ThreadRole.h"

#include <cstdint>
#include <string>

using TThreadFunction = uint32_t (*)(void* argument);

enum EThreadPriorityKind : int32_t {
  kThreadPriorityDefault = 0,
  kThreadPriorityBelowNormal = 1,
  kThreadPriorityNormal = 2,
  kThreadPriorityAboveNormal = 3,
  kThreadPriorityHighest = 4,
  kThreadPriorityTimeCritical = 5,
};

// The real-time levels.
enum EProAudioPriority : int32_t {
  kProAudioPriorityNone = -2,  // no registration
  kProAudioPriorityLow = -1,
  kProAudioPriorityNormal = 0,
  kProAudioPriorityHigh = 1,
  kProAudioPriorityCritical = 2,
};

// Starts a detached thread that runs function(argument) (role -1: none) and returns its
// kernel thread id; 0 when the system refused, logged under "System" as "Creating a new thread
// failed with the error: '<system text>'!". Returns once the thread runs.
uint32_t StartThread(TThreadFunction function, void* argument, EThreadRole role, int priorityKind,
                     const TString& name);

// The nice value and the real-time level of a priority kind, and the level of a thread that
// StartThread starts with this role and kind.
int ThreadNiceValueForKind(int priorityKind);
EProAudioPriority ProAudioPriorityForKind(int priorityKind);
EProAudioPriority ProAudioPriorityFor(EThreadRole role, int priorityKind);
// The SCHED_FIFO priority of a level (0 for none).
int RealTimePriorityFor(EProAudioPriority priority);

// Sets the nice value of the kind for the thread (a kernel thread id), logging a failure
// under "System" as "FAILED to set new thread priority, error: <errno>", then the calling
// thread's timer slack: off for kind 5 ("Disabling power throtting for thread FAILED with
// error: <errno>" when refused), the system's default for the others ("Resetting power
// throtting for thread FAILED with error: <errno>").
void SetThreadPriorityForKind(int threadId, int priorityKind);

// A real-time registration of the calling thread: what it had before, to go back to.
struct TProAudioRegistration {
  bool mActive = false;
  int mPreviousPolicy = 0;
  int mPreviousPriority = 0;
  explicit operator bool() const { return mActive; }
};

// Switches the calling thread to real-time scheduling at the level. Inactive when the system
// refused. When only a lower priority than the level's is permitted the thread gets that one
// and "Set multi media thread priority failed with error: <errno>" is logged.
TProAudioRegistration RegisterProAudioThread(EProAudioPriority priority);
// Gives the calling thread its previous scheduling back; a failure is logged as "Reverting
// multi media thread priority failed with error: <errno>".
void RevertProAudioThread(TProAudioRegistration& registration);

// The optional thread description (the kernel's thread name), looked up once by the
// process-wide start-up.
void LookUpOptionalThreadFunctions();
bool HasThreadDescriptions();
// Names the calling thread: the UTF-8 text cut to the system's 15 bytes at a character
// boundary. False when not possible.
bool SetCurrentThreadDescription(const TString& name);
// The UTF-8 name as the kernel keeps it (at most 15 bytes, whole characters only).
std::string ThreadDescriptionText(const TString& name);

// The system calls behind the priorities and names. Each answers 0 or an errno value. Tests
// install their own to see what was asked; null restores the system's.
struct TThreadSystemCalls {
  int (*mSetNiceValue)(int threadId, int nice);
  int (*mSetTimerSlack)(unsigned long nanoseconds);
  int (*mGetScheduling)(int* policy, int* priority);
  int (*mSetScheduling)(int policy, int priority);
  // The highest real-time priority the process may take without privileges (RLIMIT_RTPRIO).
  int (*mRealTimePriorityLimit)();
  int (*mSetName)(const char* name);
};
void SetThreadSystemCalls(const TThreadSystemCalls* calls);

// Forgets that the refusals were logged (tests).
void ResetThreadSchedulingRefusals();
