#pragma once

#include <cstddef>

// The framework allocator: every buffer of the framework's own objects, strings and
// containers comes from here. Memory is taken from the heap; when the heap is exhausted a
// small request is served from the process-wide emergency reserve so that the user can still
// save; only when both fail is TOutOfMemoryException thrown.
//
// Every block handed out is aligned to at least 16 bytes, so that doubles, atomics and SSE
// values can live in it.

inline constexpr std::size_t kFrameworkAlignment = 16;

// 0 bytes yields null. Throws TOutOfMemoryException when neither heap nor reserve can serve.
void* AllocateMemory(std::size_t byteCount);
// Resizes a block; a zero size frees it and yields null. Keeps the old block and throws
// TOutOfMemoryException when a nonzero size cannot be had.
void* ReallocateMemory(void* pointer, std::size_t newByteCount);
// Null is ignored, and nothing happens once the library has been detached.
void FreeMemory(void* pointer);
void FreeMemorySized(void* pointer, std::size_t byteCount);
// `alignment` must be a power of two.
void* AllocateAlignedMemory(std::size_t byteCount, std::size_t alignment);
void FreeAlignedMemory(void* pointer);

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
