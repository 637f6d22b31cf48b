#include "base/text/NarrowStringRing.h"

#include "base/core/Memory.h"

#include <pthread.h>
#include <atomic>
#include <mutex>
#include <type_traits>

namespace {

constexpr int kRingSize = 4;

// Buffers come from the framework allocator and only grow. The ring has no destructor: a
// thread-local object with one is registered with the C library's thread-exit list, and one
// registered while the library unloads would be called after its code is gone. A thread's
// buffers are released at its end through a key instead, which the unload deletes.
struct TNarrowStringRing {
  char* mBuffers[kRingSize];
  std::size_t mCapacities[kRingSize];
  int mNext;
  bool mKeyed;

  char* Take(std::size_t size) {
    if (!mKeyed) {
      KeepForThreadEnd();
    }
    const int index = mNext;
    mNext = (mNext + 1) % kRingSize;
    if (mCapacities[index] < size) {
      const std::size_t capacity = (size + 63) & ~std::size_t{63};
      char* buffer = static_cast<char*>(AllocateMemory(capacity));
      FreeMemory(mBuffers[index]);
      mBuffers[index] = buffer;
      mCapacities[index] = capacity;
    }
    return mBuffers[index];
  }

  void Free() {
    for (int i = 0; i < kRingSize; ++i) {
      FreeMemory(mBuffers[i]);
      mBuffers[i] = nullptr;
      mCapacities[i] = 0;
    }
  }

  void KeepForThreadEnd();
};
static_assert(std::is_trivially_destructible_v<TNarrowStringRing>);

// One ring per thread: threads in one role, or in none, never share buffers. Zero-initialised
// static TLS: neither its first use nor the thread's end runs code of this library lazily.
__attribute__((tls_model("initial-exec"))) thread_local TNarrowStringRing tNarrowStringRing;

pthread_key_t gNarrowRingKey;
std::atomic<bool> gNarrowRingKeyMade{false};
std::once_flag gNarrowRingKeyOnce;

void FreeNarrowStringRingAtThreadEnd(void* ring) {
  static_cast<TNarrowStringRing*>(ring)->Free();
  static_cast<TNarrowStringRing*>(ring)->mKeyed = false;
}

void TNarrowStringRing::KeepForThreadEnd() {
  std::call_once(gNarrowRingKeyOnce, [] {
    if (pthread_key_create(&gNarrowRingKey, &FreeNarrowStringRingAtThreadEnd) == 0) {
      gNarrowRingKeyMade.store(true, std::memory_order_release);
    }
  });
  if (gNarrowRingKeyMade.load(std::memory_order_acquire)) {
    pthread_setspecific(gNarrowRingKey, this);
  }
  mKeyed = true;
}

}  // namespace

char* TakeNarrowStringBuffer(std::size_t size) { return tNarrowStringRing.Take(size); }

void ResetNarrowStringRing() { tNarrowStringRing.mNext = 0; }

void FreeNarrowStringRing() { tNarrowStringRing.Free(); }

void CloseNarrowStringRings() {
  tNarrowStringRing.Free();
  // The rings of threads that are still alive stay theirs: the function that would free them
  // at their end goes with the library.
  if (gNarrowRingKeyMade.exchange(false, std::memory_order_acq_rel)) {
    pthread_key_delete(gNarrowRingKey);
  }
}
