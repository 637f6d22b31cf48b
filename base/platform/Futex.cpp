/*
 * Calls the futex system call directly and folds its outcome into one int per function. The waiter
 * passes the value it last saw, and the kernel compares it with the word before sleeping, so a
 * change made just before the call is not slept through.
 */
#include "base/platform/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the kernel waits on the plain 32-bit word inside the atomic");

namespace {

uint32_t* WordAddress(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

}  // namespace

int FutexWait(std::atomic<uint32_t>& word, uint32_t expected, int timeoutMilliseconds) {
  timespec timeout{};
  timespec* relative = nullptr;
  if (timeoutMilliseconds >= 0) {
    timeout.tv_sec = timeoutMilliseconds / 1000;
    // 1500 ms becomes 1 s and 500000000 ns. A negative time-out leaves the pointer null, which
    // waits without limit.
    timeout.tv_nsec = static_cast<long>(timeoutMilliseconds % 1000) * 1000000L;
    relative = &timeout;
  }
  // Not FUTEX_PRIVATE_FLAG: the word may be shared with another process.
  if (syscall(SYS_futex, WordAddress(word), FUTEX_WAIT, expected, relative, nullptr, 0) == 0) {
    return 0;
  }
  return errno == EAGAIN ? 0 : errno;
}

int FutexWake(std::atomic<uint32_t>& word, int count) {
  const long woken = syscall(SYS_futex, WordAddress(word), FUTEX_WAKE, count, nullptr, nullptr, 0);
  return woken < 0 ? -errno : static_cast<int>(woken);
}
