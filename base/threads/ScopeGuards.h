#pragma once

// Small scope objects that undo a temporary change on every exit path, exceptions included:
// a flag or a number written back, a counter that was raised for the scope lowered again, a
// held critical section left.

#include "base/core/CriticalSection.h"

#include <atomic>
#include <cstdint>

// Writes the flag's value at construction back when the scope ends.
class ScopedBoolRestore {
public:
  explicit ScopedBoolRestore(bool& flag) : mFlag(flag), mSaved(flag) {}
  // Sets the flag to a temporary value for the scope.
  ScopedBoolRestore(bool& flag, bool temporaryValue) : ScopedBoolRestore(flag) { mFlag = temporaryValue; }
  ~ScopedBoolRestore() { mFlag = mSaved; }
  ScopedBoolRestore(const ScopedBoolRestore&) = delete;
  ScopedBoolRestore& operator=(const ScopedBoolRestore&) = delete;

private:
  bool& mFlag;
  bool mSaved;
};

// Writes the integer's value at construction back when the scope ends.
class ScopedIntRestore {
public:
  explicit ScopedIntRestore(int32_t& value) : mValue(value), mSaved(value) {}
  ScopedIntRestore(int32_t& value, int32_t temporaryValue) : ScopedIntRestore(value) {
    mValue = temporaryValue;
  }
  ~ScopedIntRestore() { mValue = mSaved; }
  ScopedIntRestore(const ScopedIntRestore&) = delete;
  ScopedIntRestore& operator=(const ScopedIntRestore&) = delete;

private:
  int32_t& mValue;
  int32_t mSaved;
};

// Decrements a counter that the caller raised for the scope.
class ScopedCounterDecrement {
public:
  explicit ScopedCounterDecrement(int32_t& counter) : mCounter(counter) {}
  ~ScopedCounterDecrement() { --mCounter; }
  ScopedCounterDecrement(const ScopedCounterDecrement&) = delete;
  ScopedCounterDecrement& operator=(const ScopedCounterDecrement&) = delete;

private:
  int32_t& mCounter;
};

// Atomically decrements a counter that the caller raised for the scope.
class ScopedAtomicCounterDecrement {
public:
  explicit ScopedAtomicCounterDecrement(std::atomic<int32_t>& counter) : mCounter(counter) {}
  ~ScopedAtomicCounterDecrement() { mCounter.fetch_sub(1, std::memory_order_acq_rel); }
  ScopedAtomicCounterDecrement(const ScopedAtomicCounterDecrement&) = delete;
  ScopedAtomicCounterDecrement& operator=(const ScopedAtomicCounterDecrement&) = delete;

private:
  std::atomic<int32_t>& mCounter;
};

// Leaves a critical section that the caller entered (nothing for null).
class ScopedCriticalSectionLeave {
public:
  explicit ScopedCriticalSectionLeave(TCriticalSection* section) : mSection(section) {}
  ~ScopedCriticalSectionLeave() {
    if (mSection) {
      mSection->Leave();
    }
  }
  ScopedCriticalSectionLeave(const ScopedCriticalSectionLeave&) = delete;
  ScopedCriticalSectionLeave& operator=(const ScopedCriticalSectionLeave&) = delete;

private:
  TCriticalSection* mSection;
};
