#pragma once

#include <cstddef>

// The framework allocator: every buffer of the framework's own objects, strings and
// containers comes from here. Memory is taken from the heap; when the heap is exhausted a
// request under 1 MiB is served from the process-wide emergency reserve so that the user can
// still save; only when both fail is TOutOfMemoryException thrown. The first use of the
// reserve gives a held-back spare heap block of 4 MiB back to the heap and posts one
// low-memory warning to the GUI role of the current instance (once per process).
//
// Every block handed out is aligned to at least 16 bytes, so that doubles, atomics and SSE
// values can live in it; reserve blocks too.
//
// Any thread may allocate and free, the audio thread included (which avoids it through its
// pools). The heap is not locked here; reserve blocks are taken and released under one
// process-wide lock.

inline constexpr std::size_t kFrameworkAlignment = 16;

// 0 bytes yields null. Throws TOutOfMemoryException when neither heap nor reserve can serve.
void* AllocateMemory(std::size_t byteCount);
// The same, yielding null when neither can serve: for a caller that goes on without the block.
void* TryAllocateMemory(std::size_t byteCount);
// Throws TOutOfMemoryException (base/text/ReadableException.h), for the framework's own
// containers below that exception (the strings it holds) when a size cannot be had.
[[noreturn]] void ThrowOutOfMemory();
// Resizes a block; a zero size frees it and yields null. Keeps the old block and throws
// TOutOfMemoryException when a nonzero size cannot be had.
void* ReallocateMemory(void* pointer, std::size_t newByteCount);
// Null is ignored, and nothing happens once the library has been detached.
void FreeMemory(void* pointer);
void FreeMemorySized(void* pointer, std::size_t byteCount);
// For a new-expression whose constructor threw.
void FrameworkOperatorDelete(void* pointer);
// `alignment` must be a power of two.
void* AllocateAlignedMemory(std::size_t byteCount, std::size_t alignment);
void FreeAlignedMemory(void* pointer);

// Gives the C heap's free memory back to the system (malloc_trim), for a caller that has just
// freed large temporary buffers (a file's load): the C heap maps a large block of its own only
// while blocks of that size are rare, raises that threshold to the size of each mapped block
// it frees, and keeps in its arenas what is freed below the threshold. Changes none of the
// heap's settings, which the host shares. It walks every free block of the process's heap and
// gives back page by page: some milliseconds after a large load, more in a heap of many free
// blocks; never on the real-time threads.
void ReturnFreeHeapMemory();

// ---- the emergency reserve
//
// 4 MiB inside the library's static data, cut into blocks that lie end to end, each behind a
// 16-byte header holding its signed size (positive free, negative used). A pointer is a
// reserve block exactly when it lies inside the region: the free routines tell reserve memory
// from heap memory by that test alone. Released blocks are merged with free neighbours by
// the next allocation that walks over them. The reserve is never refilled.

inline constexpr std::size_t kEmergencyReserveSize = 4194304;
// Requests of this size or more are never served from the reserve.
inline constexpr std::size_t kEmergencyReserveRequestLimit = 1048576;
// Header size, and the granularity of block sizes.
inline constexpr std::size_t kEmergencyBlockHeaderSize = 16;

// First fit in the reserve, or null (also for 0 bytes). The first call warns (see above).
void* AllocateFromEmergencyReserve(std::size_t byteCount);
// Gives a reserve block back.
void ReleaseEmergencyBlock(void* pointer);
bool IsEmergencyReserveBlock(const void* pointer);
// The payload bytes of a reserve block (at least what was asked for).
std::size_t EmergencyBlockSize(void* pointer);

// Library load: fills the region with 0xFC and makes it one free block, and takes the
// spare heap block. Unload gives the spare block back. Running both again (tests) starts
// over with a fresh reserve; no reserve block may be in use then.
void SetUpEmergencyReserve();
void TearDownEmergencyReserve();

// For tests and diagnostics.
struct TEmergencyReserveState {
  bool mWarned;
  bool mHoldsSpareBlock;
  // Bytes in free blocks (headers not counted).
  std::size_t mFreeBytes;
};
TEmergencyReserveState EmergencyReserveState();

// The library's attach count: raised when the library is attached (loaded) and lowered when it
// is detached. The free routines do nothing while it is 0 or below, so that objects destroyed
// during unload cost nothing.
void AttachModule();
void DetachModule();
int ModuleAttachCount();

// The heap beneath the framework allocator. Tests inject a failing or counting heap; null
// restores the C run-time heap.
struct TFrameworkHeap {
  void* (*mAllocate)(std::size_t byteCount);
  void* (*mReallocate)(void* pointer, std::size_t byteCount);
  void (*mFree)(void* pointer);
  void* (*mAllocateAligned)(std::size_t byteCount, std::size_t alignment);
  void (*mFreeAligned)(void* pointer);
};
void SetFrameworkHeap(const TFrameworkHeap* heap);
const TFrameworkHeap& FrameworkHeap();
