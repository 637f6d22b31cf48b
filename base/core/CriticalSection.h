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
  // Tries until the section is had, yielding the processor now and then but never sleeping on
  // the mutex: for the audio thread's side of a section that other threads hold only briefly
  // (a state query's copy), as a spin lock would be used. Not counted by ThreadEnterCount.
  void EnterSpinning();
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

  // The same, entered with EnterSpinning.
  class TScopedSpinningLock {
  public:
    explicit TScopedSpinningLock(TCriticalSection& section) : mSection(section) { mSection.EnterSpinning(); }
    ~TScopedSpinningLock() { mSection.Leave(); }
    TScopedSpinningLock(const TScopedSpinningLock&) = delete;
    TScopedSpinningLock& operator=(const TScopedSpinningLock&) = delete;

  private:
    TCriticalSection& mSection;
  };

private:
  static constexpr int kSpinCount = 4000;
  pthread_mutex_t mMutex;
};
