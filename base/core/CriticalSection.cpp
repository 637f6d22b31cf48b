#include "base/core/CriticalSection.h"

#include <immintrin.h>
#include <sched.h>

// The recursive mutex by its static initialiser: what pthread_mutex_init with a recursive
// attribute gives, without the attribute's set-up for every object (documents make one per
// observable).
TCriticalSection::TCriticalSection() : mMutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}

TCriticalSection::~TCriticalSection() { pthread_mutex_destroy(&mMutex); }

namespace {

thread_local int64_t tCriticalSectionEnters = 0;

}  // namespace

int64_t TCriticalSection::ThreadEnterCount() { return tCriticalSectionEnters; }

void TCriticalSection::Enter() {
  ++tCriticalSectionEnters;
  for (int spin = 0; spin < kSpinCount; ++spin) {
    if (pthread_mutex_trylock(&mMutex) == 0) {
      return;
    }
    _mm_pause();
  }
  pthread_mutex_lock(&mMutex);
}

void TCriticalSection::EnterSpinning() {
  for (uint32_t tries = 1; pthread_mutex_trylock(&mMutex) != 0; ++tries) {
    if (tries % 256 == 0) {
      sched_yield();
    } else {
      _mm_pause();
    }
  }
}

bool TCriticalSection::TryEnter() { return pthread_mutex_trylock(&mMutex) == 0; }

void TCriticalSection::Leave() { pthread_mutex_unlock(&mMutex); }
