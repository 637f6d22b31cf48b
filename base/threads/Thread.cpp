/*
 * Starts detached threads and applies their scheduling. StartThread hands a heap record to
 * ThreadRoutine and blocks on a semaphore until the new thread has published its kernel id; the
 * thread then sets its own priority, registers for real time, enters its role, runs the caller's
 * function and undoes role and registration in reverse. The priority, timer slack, scheduling and
 * naming requests go through a replaceable table of function pointers held in an atomic.
 * LookUpOptionalThreadFunctions has to run before any thread can be named.
 */
#include "base/threads/Thread.h"

#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/system/Clock.h"
#include "base/system/OperatingSystem.h"
#include "base/system/RuntimeRandom.h"
#include "base/threads/ThreadManager.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iterator>

namespace {

// The kernel's id, not the pthread_t: setpriority takes this number, and StartThread returns it.
int CurrentThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

// ---- the system's calls

int SystemSetNiceValue(int threadId, int nice) {
  // getpriority can return -1 as a genuine nice value, so only errno tells a failure apart, and it
  // has to be cleared first. If the read fails, the set is tried anyway and its own error is
  // reported.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
  if (errno == 0 && current == nice) {
    return 0;
  }
  return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0 ? 0 : errno;
}

int SystemSetTimerSlack(unsigned long nanoseconds) {
  return prctl(PR_SET_TIMERSLACK, nanoseconds, 0, 0, 0) == 0 ? 0 : errno;
}

int SystemGetScheduling(int* policy, int* priority) {
  sched_param parameter{};
  // The pthread calls return their error code instead of setting errno, so the result is passed on
  // as it is. On failure the zeroed parameter makes the reported priority 0.
  const int result = pthread_getschedparam(pthread_self(), policy, &parameter);
  *priority = parameter.sched_priority;
  return result;
}

int SystemSetScheduling(int policy, int priority) {
  sched_param parameter{};
  parameter.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), policy, &parameter);
}

int SystemRealTimePriorityLimit() {
  rlimit limit{};
  // A failed query counts as a limit of 0, which makes RegisterProAudioThread skip its second
  // attempt. An unlimited setting becomes 99, the top SCHED_FIFO priority on Linux.
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) {
    return 0;
  }
  return limit.rlim_cur == RLIM_INFINITY ? 99 : static_cast<int>(limit.rlim_cur);
}

using TSetName = int (*)(pthread_t thread, const char* name);
// Null until LookUpOptionalThreadFunctions has found the function; until then naming answers
// ENOSYS.
std::atomic<TSetName> gSetName{nullptr};

int SystemSetName(const char* name) {
  const TSetName setName = gSetName.load(std::memory_order_acquire);
  return setName ? setName(pthread_self(), name) : ENOSYS;
}

// The initialisers must follow the field order of TThreadSystemCalls. The nice and scheduling
// setters have the same signature, so the compiler would accept them swapped.
constexpr TThreadSystemCalls kSystemCalls{&SystemSetNiceValue,    &SystemSetTimerSlack,         &SystemGetScheduling,
                                          &SystemSetScheduling,   &SystemRealTimePriorityLimit, &SystemSetName};
std::atomic<const TThreadSystemCalls*> gCalls{&kSystemCalls};

const TThreadSystemCalls& Calls() { return *gCalls.load(std::memory_order_acquire); }

// ---- logging

std::atomic<bool> gNiceRefusalLogged{false};
std::atomic<bool> gRealTimeRefusalLogged{false};

// The format must hold exactly one %d. Text beyond 159 characters is cut off.
void LogCode(const char* format, int code) {
  char text[160];
  std::snprintf(text, sizeof(text), format, code);
  WriteLogEntry(TString("System"), TString(text));
}

// Both codes count because Linux answers EACCES when a nice value may not be lowered and EPERM
// when real-time scheduling is denied.
bool IsPermissionRefusal(int code) { return code == EPERM || code == EACCES; }

// A refusal for lack of permission says the same for every thread: it is told once.
void LogRefusal(std::atomic<bool>& logged, const char* format, int code) {
  // The flag is touched only for permission refusals, since the exchange sits behind the first
  // test. Any other error is logged every time and does not use up the single permission message.
  if (IsPermissionRefusal(code) && logged.exchange(true)) {
    return;
  }
  LogCode(format, code);
}

// ---- the start record

struct TStartHandshake {
  // Lives on the creator's stack. The semaphore also orders memory: the id is written before the
  // post and read after the wait, so a plain int is enough.
  sem_t mStarted;
  int mThreadId = 0;
};

// Allocated on the heap because StartThread may return long before the thread has finished with
// it. Once pthread_create succeeds the new thread owns the record and deletes it; if it fails, the
// creator does.
struct TThreadStartRecord {
  int32_t mStorageIndex = 0;
  TThreadFunction mFunction = nullptr;
  void* mArgument = nullptr;
  EThreadRole mRole = kThreadRoleNone;
  int mPriorityKind = kThreadPriorityDefault;
  TString mName;
  TStartHandshake* mHandshake = nullptr;
};

void* ThreadRoutine(void* raw) {
  TThreadStartRecord* record = static_cast<TThreadStartRecord*>(raw);
  const int threadId = CurrentThreadId();
  uint32_t exitCode = 0;
  {
    // The inner block ends this scope before the record is deleted. Everything that runs in the
    // creator's storage, including the thread function and the role changes, has to stay inside
    // it.
    TGlobalStorageScope storage(record->mStorageIndex);
    if (!record->mName.IsEmpty() && HasThreadDescriptions()) {
      SetCurrentThreadDescription(record->mName);
    }
    // Let go of the name while the creator, waiting for the id, still holds its own: the last
    // release of a shared string would otherwise fall to this thread, which hands the buffer's
    // deletion to the GUI role, and that can come after the GUI role has stopped serving.
    record->mName = TString();
    // The creator waits for the id and never touches the record afterwards.
    record->mHandshake->mThreadId = threadId;
    // From here the creator may return and its stack frame, with the handshake in it, may be gone,
    // so the pointer is cleared next. The name is already set at this point, but priority and role
    // are not: StartThread can return before they apply.
    sem_post(&record->mHandshake->mStarted);
    record->mHandshake = nullptr;
    SeedRuntimeRandom(SystemTickCount());
    SetThreadPriorityForKind(threadId, record->mPriorityKind);
    TProAudioRegistration registration;
    const EProAudioPriority level = ProAudioPriorityFor(record->mRole, record->mPriorityKind);
    // Compared with the none level rather than tested for zero, because the normal level has the
    // value 0.
    if (level != kProAudioPriorityNone) {
      registration = RegisterProAudioThread(level);
    }
    const EThreadRole role = record->mRole;
    if (role != kThreadRoleNone) {
      // The instance is asked for again after the function has run instead of being kept, and a
      // null answer skips the role change both times.
      if (TThreadManager* manager = TThreadManager::Instance()) {
        manager->EnterRole(role);
      }
    }
    exitCode = record->mFunction(record->mArgument);
    if (role != kThreadRoleNone) {
      if (TThreadManager* manager = TThreadManager::Instance()) {
        manager->LeaveRole(role);
      }
    }
    if (registration) {
      RevertProAudioThread(registration);
    }
  }
  delete record;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(exitCode));
}

}  // namespace

uint32_t StartThread(TThreadFunction function, void* argument, EThreadRole role, int priorityKind,
                     const TString& name) {
  TThreadStartRecord* record = new TThreadStartRecord();
  // Read here, on the creator's thread, because the new thread has to take over the creator's
  // index.
  record->mStorageIndex = CurrentGlobalStorageIndex();
  record->mFunction = function;
  record->mArgument = argument;
  record->mRole = role;
  record->mPriorityKind = priorityKind;
  record->mName = name;
  TStartHandshake handshake;
  sem_init(&handshake.mStarted, 0, 0);
  record->mHandshake = &handshake;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A thread started from a real-time thread must not inherit its scheduling: its own kind
  // and role decide.
  pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
  sched_param parameter{};
  // SCHED_OTHER accepts only priority 0, which the zeroed parameter supplies.
  pthread_attr_setschedparam(&attributes, &parameter);
  pthread_t thread;
  const int result = pthread_create(&thread, &attributes, &ThreadRoutine, record);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    WriteLogEntry(TString("System"), TString("Creating a new thread failed with the error: '") +
                                         LastErrorText(result) + TString("'!"));
    sem_destroy(&handshake.mStarted);
    delete record;
    return 0;
  }
  // A signal can interrupt the wait. Returning then would destroy the semaphore and the id field
  // while the new thread still has to write to them.
  while (sem_wait(&handshake.mStarted) != 0 && errno == EINTR) {
  }
  sem_destroy(&handshake.mStarted);
  return static_cast<uint32_t>(handshake.mThreadId);
}

namespace {

// What each priority kind asks of the system, indexed by the kind.
struct TThreadKindPriorities {
  int mNiceValue;
  EProAudioPriority mProAudioPriority;
};
constexpr TThreadKindPriorities kThreadKindPriorities[] = {
    {0, kProAudioPriorityLow},         // default
    {5, kProAudioPriorityLow},         // below normal
    {0, kProAudioPriorityNormal},      // normal
    {-5, kProAudioPriorityNormal},     // above normal
    {-10, kProAudioPriorityHigh},      // highest
    {-15, kProAudioPriorityCritical},  // time critical
};
// The kind is used directly as the row index, so a new kind needs its row at the matching
// position.
static_assert(std::size(kThreadKindPriorities) == kThreadPriorityTimeCritical + 1, "a row for every kind");

// Kinds arrive as plain ints, and this check is what keeps the table lookups in bounds. Kind 4
// gives nice -10; kind 9 gives nice 0 and no real-time level.
bool IsThreadPriorityKind(int priorityKind) {
  return priorityKind >= kThreadPriorityDefault && priorityKind <= kThreadPriorityTimeCritical;
}

}  // namespace

int ThreadNiceValueForKind(int priorityKind) {
  return IsThreadPriorityKind(priorityKind) ? kThreadKindPriorities[priorityKind].mNiceValue : 0;
}

EProAudioPriority ProAudioPriorityForKind(int priorityKind) {
  return IsThreadPriorityKind(priorityKind) ? kThreadKindPriorities[priorityKind].mProAudioPriority
                                            : kProAudioPriorityNone;
}

EProAudioPriority ProAudioPriorityFor(EThreadRole role, int priorityKind) {
  // The role is looked at before the kind: an Audio thread of kind 1 gets critical, priority 70,
  // while a thread without a role of kind 1 gets low, priority 40. The range tests depend on the
  // order of the role enumerators.
  if (role >= kThreadRoleMidi && role <= kThreadRoleAudio) {
    return kProAudioPriorityCritical;
  }
  if (role >= kThreadRoleGui && role < kThreadRoleCount) {
    return kProAudioPriorityNormal;
  }
  return ProAudioPriorityForKind(priorityKind);
}

int RealTimePriorityFor(EProAudioPriority priority) {
  switch (priority) {
    case kProAudioPriorityLow:
      return 40;
    case kProAudioPriorityNormal:
      return 50;
    case kProAudioPriorityHigh:
      return 60;
    case kProAudioPriorityCritical:
      return 70;
    default:
      return 0;
  }
}

void SetThreadPriorityForKind(int threadId, int priorityKind) {
  // A refusal here does not end the call; the timer slack is still set. The id steers only the
  // nice value, so a caller that passes another thread's id changes its own slack.
  if (const int code = Calls().mSetNiceValue(threadId, ThreadNiceValueForKind(priorityKind))) {
    LogRefusal(gNiceRefusalLogged, "FAILED to set new thread priority, error: %d", code);
  }
  // Timer slack lets the kernel gather wake-ups to save power; a time-critical thread wakes
  // exactly when asked.
  const bool timeCritical = priorityKind == kThreadPriorityTimeCritical;
  // A slack of 1 ns is the smallest that can be asked for, since prctl reads 0 as a return to the
  // thread's default.
  if (const int code = Calls().mSetTimerSlack(timeCritical ? 1 : 0)) {
    LogCode(timeCritical ? "Disabling power throtting for thread FAILED with error: %d"
                         : "Resetting power throtting for thread FAILED with error: %d",
            code);
  }
}

TProAudioRegistration RegisterProAudioThread(EProAudioPriority priority) {
  TProAudioRegistration registration;
  const int wanted = RealTimePriorityFor(priority);
  if (wanted <= 0) {
    return registration;
  }
  int policy = SCHED_OTHER;
  int previousPriority = 0;
  // Has to be read before the switch, as it is what RevertProAudioThread goes back to. If the read
  // fails, normal scheduling with priority 0 is remembered instead.
  if (Calls().mGetScheduling(&policy, &previousPriority) != 0) {
    policy = SCHED_OTHER;
    previousPriority = 0;
  }
  int code = Calls().mSetScheduling(SCHED_FIFO, wanted);
  if (IsPermissionRefusal(code)) {
    const int limit = Calls().mRealTimePriorityLimit();
    // With 70 wanted and a limit of 50, the first request is refused and the second asks for 50.
    // With a limit of 0, or one of 70 or more, a retry has nothing lower to offer and the refusal
    // stands.
    if (limit > 0 && limit < wanted) {
      if (Calls().mSetScheduling(SCHED_FIFO, limit) == 0) {
        // Logs the code of the first, refused request although the thread now runs in real time.
        // Clearing the code afterwards marks the registration as successful; if the retry fails
        // too, the first code is kept and reported below.
        LogCode("Set multi media thread priority failed with error: %d", code);
        code = 0;
      }
    }
  }
  if (code != 0) {
    LogRefusal(gRealTimeRefusalLogged, "Real-time thread priority was refused with error: %d, threads run with normal priority",
               code);
    return registration;
  }
  registration.mActive = true;
  registration.mPreviousPolicy = policy;
  registration.mPreviousPriority = previousPriority;
  return registration;
}

void RevertProAudioThread(TProAudioRegistration& registration) {
  if (!registration.mActive) {
    return;
  }
  if (const int code = Calls().mSetScheduling(registration.mPreviousPolicy, registration.mPreviousPriority)) {
    LogCode("Reverting multi media thread priority failed with error: %d", code);
  }
  // Cleared even when the system refused, so a second call does nothing.
  registration.mActive = false;
}

void LookUpOptionalThreadFunctions() {
  // dlsym gives null where the C library lacks the function; HasThreadDescriptions then answers
  // false and threads start unnamed.
  gSetName.store(reinterpret_cast<TSetName>(dlsym(RTLD_DEFAULT, "pthread_setname_np")), std::memory_order_release);
}

// Looks at the function found by the lookup, not at an installed call table, so a replaced
// mSetName is reached from ThreadRoutine only if the lookup succeeded.
bool HasThreadDescriptions() { return gSetName.load(std::memory_order_acquire) != nullptr; }

std::string ThreadDescriptionText(const TString& name) {
  std::string text = name.ToStdString(TString::kEncodingUtf8);
  // The kernel's name buffer has 16 bytes, the last one for the terminating null.
  constexpr std::size_t kLimit = 15;
  if (text.size() > kLimit) {
    // Reading text[cut] is valid because the text is longer than the limit. Fourteen ASCII letters
    // and a two-byte character make 16 bytes: byte 15 is a continuation, the cut moves to 14, and
    // the whole character is dropped.
    std::size_t cut = kLimit;
    // Never end inside a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
      --cut;
    }
    text.resize(cut);
  }
  return text;
}

bool SetCurrentThreadDescription(const TString& name) {
  return Calls().mSetName(ThreadDescriptionText(name).c_str()) == 0;
}

// Keeps the pointer and copies nothing, so an installed table has to outlive every call made
// through it.
void SetThreadSystemCalls(const TThreadSystemCalls* calls) {
  gCalls.store(calls ? calls : &kSystemCalls, std::memory_order_release);
}

void ResetThreadSchedulingRefusals() {
  gNiceRefusalLogged.store(false);
  gRealTimeRefusalLogged.store(false);
}
