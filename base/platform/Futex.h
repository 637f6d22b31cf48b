#pragma once

// The kernel's wait-on-an-address primitive, for 32-bit words that may lie in memory shared
// with other processes (a file mapped MAP_SHARED): the kernel keys such words by the file and
// offset, so a wake in one process reaches a waiter in another. Nothing here allocates.

#include <atomic>
#include <cstdint>

// Sleeps while the word still holds `expected`, at most timeoutMilliseconds (negative: no
// limit). 0 when woken (or the word had changed already: EAGAIN is folded into 0, since the
// caller re-reads the word anyway), ETIMEDOUT, EINTR, or another system error.
int FutexWait(std::atomic<uint32_t>& word, uint32_t expected, int timeoutMilliseconds);

// Wakes up to `count` sleepers on the word. The number woken, or -errno.
int FutexWake(std::atomic<uint32_t>& word, int count);
