#pragma once

// The memory of every formula Lua state of the process: one shared TPreallocatedMemoryPool
// ("#FormulatMetaDspDevice"), since the formula devices of all plug-in instances take their
// Lua memory from it on their audio threads. It is made with the first formula evaluator (a
// region of 256 KiB), grown as each further evaluator arrives so that it reserves 256 KiB per
// live evaluator, and released with the last one.
//
// FormulaLuaAllocator is the Lua allocation function of the formula states. When the pool runs
// dry it grows in an emergency by one region of max(256 KiB, n + n/2 + 48) bytes, logging
// "Running out of preallocated memory. Doing a forced emergency alloc..." under "Formula"
// (posted to the GUI role from other roles, so the audio thread never waits for the log), but
// only while the pool stays within 16 x 256 KiB per live evaluator: past that bound the
// allocation fails, and Lua raises its memory error in the script that asked, so a formula
// cannot take the process's memory from the audio thread.
//
// Threads: one lock guards the pool's life, growth, allocation and freeing; any thread.

#include <cstddef>

class TFormulaMemoryPool {
public:
  static constexpr std::size_t kRegionSize = 256 * 1024;
  // The emergency growth stops at this many regions' worth per live evaluator.
  static constexpr std::size_t kRegionsPerEvaluatorBound = 16;

  // Counts an evaluator in: the first makes the pool (a leftover one is released first), later
  // ones grow it to kRegionSize per evaluator. Throws TOutOfMemoryException, counting nothing,
  // when the region cannot be had.
  static void AddUser();
  // Counts one out; the last releases the pool.
  static void RemoveUser();

  // ---- diagnosis and tests (0 without a pool)
  static int UserCount();
  static bool Exists();
  // The bytes of all regions, and those handed out.
  static std::size_t ReservedBytes();
  static std::size_t UsedBytes();
  // The emergency growths so far, in the process.
  static int EmergencyGrowthCount();
};

// lua_Alloc over the shared pool; the user data is not used.
void* FormulaLuaAllocator(void* userData, void* block, std::size_t oldSize, std::size_t newSize);
