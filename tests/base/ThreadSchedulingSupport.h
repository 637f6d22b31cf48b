/*
 * Replaces the scheduling calls with static functions that share one static record and one mutex,
 * because plain function pointers carry no object. Creating the recorder clears the record and
 * installs the table; each setter then logs its arguments under the lock and returns the answer
 * chosen through Answer. Since the state is shared and the destructor uninstalls the table, two
 * recorders must not overlap.
 */
#pragma once

// System calls for the thread priorities that record what they were asked and answer what the
// test wants, installed for the scope's lifetime (TThreadSystemCalls, base/threads/Thread.h).

#include "base/threads/Thread.h"

#include <pthread.h>
#include <sched.h>

#include <mutex>
#include <string>
#include <vector>

struct TSchedulingRecord {
  std::vector<int> mNiceValues;
  std::vector<unsigned long> mTimerSlacks;
  // Every scheduling set: {policy, priority}.
  std::vector<std::pair<int, int>> mSchedulings;
  std::vector<std::string> mNames;

  // The answers.
  int mNiceAnswer = 0;
  int mTimerSlackAnswer = 0;
  // The answer to a real-time request above mRealTimeLimitAnswer (and to every one when
  // mRealTimeAnswer is not 0).
  int mRealTimeAnswer = 0;
  int mRealTimeLimit = 99;
  int mRestoreAnswer = 0;
};

class TScopedSchedulingRecorder {
public:
  TScopedSchedulingRecorder() {
    std::lock_guard<std::mutex> lock(Lock());
    // The record outlives each recorder, so this drops the calls and the answers left by the
    // previous one.
    Record() = {};
    SetThreadSystemCalls(&kCalls);
    ResetThreadSchedulingRefusals();
  }
  ~TScopedSchedulingRecorder() {
    SetThreadSystemCalls(nullptr);
    ResetThreadSchedulingRefusals();
  }
  TScopedSchedulingRecorder(const TScopedSchedulingRecorder&) = delete;
  TScopedSchedulingRecorder& operator=(const TScopedSchedulingRecorder&) = delete;

  // The change runs with the mutex held, so it must not call Answer or Recorded itself. An answer
  // stays in force until changed again.
  template <class TChange>
  void Answer(TChange change) {
    std::lock_guard<std::mutex> lock(Lock());
    change(Record());
  }
  TSchedulingRecord Recorded() const {
    std::lock_guard<std::mutex> lock(Lock());
    return Record();
  }

private:
  static TSchedulingRecord& Record() {
    static TSchedulingRecord record;
    return record;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static int SetNice(int, int nice) {
    std::lock_guard<std::mutex> lock(Lock());
    Record().mNiceValues.push_back(nice);
    return Record().mNiceAnswer;
  }
  static int SetTimerSlack(unsigned long nanoseconds) {
    std::lock_guard<std::mutex> lock(Lock());
    Record().mTimerSlacks.push_back(nanoseconds);
    return Record().mTimerSlackAnswer;
  }
  static int GetScheduling(int* policy, int* priority) {
    *policy = SCHED_OTHER;
    *priority = 0;
    return 0;
  }
  static int SetScheduling(int policy, int priority) {
    std::lock_guard<std::mutex> lock(Lock());
    TSchedulingRecord& record = Record();
    // Recorded before it is answered, so refused attempts show up too.
    record.mSchedulings.emplace_back(policy, priority);
    if (policy != SCHED_FIFO) {
      return record.mRestoreAnswer;
    }
    // Both conditions are needed: with EPERM and a limit of 20, priority 60 is refused and 20
    // passes.
    if (record.mRealTimeAnswer != 0 && priority > record.mRealTimeLimit) {
      return record.mRealTimeAnswer;
    }
    return 0;
  }
  static int RealTimeLimit() {
    std::lock_guard<std::mutex> lock(Lock());
    return Record().mRealTimeLimit;
  }
  static int SetName(const char* name) {
    std::lock_guard<std::mutex> lock(Lock());
    Record().mNames.emplace_back(name);
    return 0;
  }
  static constexpr TThreadSystemCalls kCalls{&SetNice, &SetTimerSlack, &GetScheduling,
                                             &SetScheduling, &RealTimeLimit, &SetName};
};
