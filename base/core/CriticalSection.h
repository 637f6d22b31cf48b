#pragma once

#include <pthread.h>

#include <cstdint>

// TCriticalSection: the framework's recursive lock. The owning thread may enter it again; a
// contended Enter spins a while before it sleeps, because the sections it guards are short.
class TCriticalSection {
public:
  TCriticalSection();
  ~TCriticalSection();
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter();
  bool TryEnter();
  void Leave();

  // Enter calls the calling thread made (TryEnter is not counted: it never blocks), for the
  // checks that the audio thread takes no blocking lock.
  static int64_t ThreadEnterCount();

  // Satisfies the standard Lockable requirements, so std::scoped_lock works too.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

  // Holds a section (or none) for the scope's lifetime.
  class TScopedLock {
  public:
    explicit TScopedLock(TCriticalSection* section) : mSection(section) {
      if (mSection) {
        mSection->Enter();
      }
    }
    explicit TScopedLock(TCriticalSection& section) : TScopedLock(&section) {}
    ~TScopedLock() {
      if (mSection) {
        mSection->Leave();
      }
    }
    TScopedLock(const TScopedLock&) = delete;
    TScopedLock& operator=(const TScopedLock&) = delete;

  private:
    TCriticalSection* mSection;
  };

private:
  static constexpr int kSpinCount = 4000;
  pthread_mutex_t mMutex;
};
