#pragma once

// Cache line hints for the command machinery, whose lists hand lines from one processor to
// another: a command is written by its poster and read by the draining thread, and its slot is
// freed there and written again by the next poster. Walking such a list link by link waits for
// one line after the other; these hints let the next lines come while the current one is used.
// A hint never faults and changes nothing but timing, so an address that turns out wrong (or
// not mapped at all) only costs the line it named.

#include <cstddef>
#include <cstdint>

// Asks for the line at `address` in a writable state (a write follows soon).
inline void PrefetchLineForWriting(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  // PREFETCHW; processors without it run the encoding as a no-op.
  __asm__ volatile("prefetchw (%0)" : : "r"(address));
#else
  __builtin_prefetch(address, 1);
#endif
}

// Asks for the line at `address` to read it.
inline void PrefetchLineForReading(const void* address) { __builtin_prefetch(address, 0); }

// The slots of one command pool class lie one slot size apart, and a poster mostly gets them
// in address order (forwards or backwards), so a list of commands, or of free slots, mostly
// runs through memory at one stride: after two neighbours `current` and `next`, the element
// `distance` steps further is most likely as far again. Asks for that line when the two lie at
// most `maxStride` bytes apart and it does not pass `limit` (0: no limit) in their direction.
inline void PrefetchStrideAhead(const void* current, const void* next, int distance, std::ptrdiff_t maxStride,
                                const void* limit) {
  const auto from = reinterpret_cast<std::uintptr_t>(current);
  const auto to = reinterpret_cast<std::uintptr_t>(next);
  const bool forwards = to > from;
  const std::uintptr_t stride = forwards ? to - from : from - to;
  if (stride == 0 || stride > static_cast<std::uintptr_t>(maxStride)) {
    return;
  }
  const std::uintptr_t step = stride * static_cast<std::uintptr_t>(distance);
  const std::uintptr_t ahead = forwards ? to + step : to - step;
  const auto end = reinterpret_cast<std::uintptr_t>(limit);
  if (end != 0 && (forwards ? ahead > end : ahead < end)) {
    return;
  }
  PrefetchLineForWriting(reinterpret_cast<const void*>(ahead));
}
