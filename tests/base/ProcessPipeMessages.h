#pragma once

// The messages that the pipe test and the helper process send each other through a process
// pipe: message n holds n in its first four bytes and then the byte (n * 31 + i) & 0xff at
// every offset i, so that each side can tell a whole, fresh message from a stale or torn one.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ProcessPipeMessages {

// How long either side waits for the other before it calls the exchange failed.
inline constexpr int kWaitMilliseconds = 20000;

inline uint8_t ByteAt(int number, std::size_t offset) { return static_cast<uint8_t>(number * 31 + offset); }

inline void Write(uint8_t* block, std::size_t size, int number) {
  std::memcpy(block, &number, sizeof(number));
  for (std::size_t i = sizeof(number); i < size; ++i) {
    block[i] = ByteAt(number, i);
  }
}

inline bool Holds(const uint8_t* block, std::size_t size, int number) {
  int stored = 0;
  std::memcpy(&stored, block, sizeof(stored));
  if (stored != number) {
    return false;
  }
  for (std::size_t i = sizeof(number); i < size; ++i) {
    if (block[i] != ByteAt(number, i)) {
      return false;
    }
  }
  return true;
}

}  // namespace ProcessPipeMessages
