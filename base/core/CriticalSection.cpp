#include "base/core/CriticalSection.h"

#include <immintrin.h>

TCriticalSection::TCriticalSection() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mMutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

TCriticalSection::~TCriticalSection() { pthread_mutex_destroy(&mMutex); }

void TCriticalSection::Enter() {
  for (int spin = 0; spin < kSpinCount; ++spin) {
    if (pthread_mutex_trylock(&mMutex) == 0) {
      return;
    }
    _mm_pause();
  }
  pthread_mutex_lock(&mMutex);
}

bool TCriticalSection::TryEnter() { return pthread_mutex_trylock(&mMutex) == 0; }

void TCriticalSection::Leave() { pthread_mutex_unlock(&mMutex); }
