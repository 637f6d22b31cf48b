/*
 * Sends each request to the heap that gHeap points to and, when that refuses a small allocation,
 * to the emergency reserve. Blocks of both kinds come back through the same routines, which tell
 * them apart by address before touching them. Aligned blocks need their own free routine, because
 * one from the reserve begins behind the start that the reserve knows.
 */
#include "base/core/Memory.h"

#include "base/text/ReadableException.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void* HeapAllocate(std::size_t byteCount) { return std::malloc(byteCount); }
void* HeapReallocate(void* pointer, std::size_t byteCount) { return std::realloc(pointer, byteCount); }
void HeapFree(void* pointer) { std::free(pointer); }
void* HeapAllocateAligned(std::size_t byteCount, std::size_t alignment) {
  // aligned_alloc is given a size that is a multiple of the alignment: 100 bytes at alignment 64
  // become 128.
  const std::size_t rounded = (byteCount + alignment - 1) & ~(alignment - 1);
  return std::aligned_alloc(alignment, rounded);
}
void HeapFreeAligned(void* pointer) { std::free(pointer); }

constexpr TFrameworkHeap kRuntimeHeap{HeapAllocate, HeapReallocate, HeapFree, HeapAllocateAligned,
                                      HeapFreeAligned};

std::atomic<const TFrameworkHeap*> gHeap{&kRuntimeHeap};
// Starts at 0, so the free routines release nothing until AttachModule has been called.
std::atomic<int> gModuleAttachCount{0};

const TFrameworkHeap& Heap() { return *gHeap.load(std::memory_order_acquire); }

}  // namespace

void AttachModule() { gModuleAttachCount.fetch_add(1); }
void DetachModule() { gModuleAttachCount.fetch_sub(1); }
int ModuleAttachCount() { return gModuleAttachCount.load(std::memory_order_relaxed); }

// The table is kept by address, so it must live as long as it is set. Blocks are freed through the
// heap set at that moment, not the one they came from.
void SetFrameworkHeap(const TFrameworkHeap* heap) {
  gHeap.store(heap ? heap : &kRuntimeHeap, std::memory_order_release);
}

const TFrameworkHeap& FrameworkHeap() { return Heap(); }

void* TryAllocateMemory(std::size_t byteCount) {
  if (byteCount == 0) {
    return nullptr;
  }
  // malloc on x86-64 glibc already returns 16-byte aligned blocks.
  if (void* p = Heap().mAllocate(byteCount)) {
    return p;
  }
  if (byteCount < kEmergencyReserveRequestLimit) {
    if (void* p = AllocateFromEmergencyReserve(byteCount)) {
      return p;
    }
  }
  return nullptr;
}

void* AllocateMemory(std::size_t byteCount) {
  void* p = TryAllocateMemory(byteCount);
  if (!p && byteCount != 0) {
    ThrowOutOfMemory();
  }
  return p;
}

void ThrowOutOfMemory() { throw TOutOfMemoryException(); }

void* ReallocateMemory(void* pointer, std::size_t newByteCount) {
  if (newByteCount == 0) {
    FreeMemory(pointer);
    return nullptr;
  }
  if (pointer && IsEmergencyReserveBlock(pointer)) {
    // A reserve block stays in the reserve.
    void* moved = AllocateFromEmergencyReserve(newByteCount);
    if (!moved) {
      throw TOutOfMemoryException();
    }
    // This is the payload size from the block's header, at least 32 for a request of 20. Copying
    // the smaller of the two sizes stays inside both blocks.
    const std::size_t oldByteCount = EmergencyBlockSize(pointer);
    std::memcpy(moved, pointer, oldByteCount < newByteCount ? oldByteCount : newByteCount);
    ReleaseEmergencyBlock(pointer);
    return moved;
  }
  // A null pointer makes realloc allocate afresh. A refusal leaves the old block valid and goes
  // straight to the throw, without trying the reserve.
  if (void* p = Heap().mReallocate(pointer, newByteCount)) {
    return p;
  }
  throw TOutOfMemoryException();
}

void FreeMemory(void* pointer) {
  if (!pointer || ModuleAttachCount() <= 0) {
    return;
  }
  if (IsEmergencyReserveBlock(pointer)) {
    ReleaseEmergencyBlock(pointer);
    return;
  }
  Heap().mFree(pointer);
}

void FreeMemorySized(void* pointer, std::size_t) { FreeMemory(pointer); }

void ReturnFreeHeapMemory() { malloc_trim(0); }

void FrameworkOperatorDelete(void* pointer) { FreeMemory(pointer); }

void* AllocateAlignedMemory(std::size_t byteCount, std::size_t alignment) {
  if (byteCount == 0) {
    return nullptr;
  }
  if (alignment < kFrameworkAlignment) {
    alignment = kFrameworkAlignment;
  }
  if (void* p = Heap().mAllocateAligned(byteCount, alignment)) {
    return p;
  }
  if (byteCount < kEmergencyReserveRequestLimit) {
    // The aligned address lies at least 4 bytes behind the block's start; those 4 bytes hold
    // its distance from the start, as a 32-bit integer.
    if (auto* block = static_cast<unsigned char*>(AllocateFromEmergencyReserve(byteCount + alignment + 4))) {
      const uintptr_t start = reinterpret_cast<uintptr_t>(block);
      // With alignment 64, a block at 4144 gives (4148 & ~63) + 64 = 4160, a distance of 16. The
      // distance is at most alignment + 4, just what was added to the request, so the payload
      // still fits.
      const uintptr_t aligned = ((start + 4) & ~(uintptr_t{alignment} - 1)) + alignment;
      const auto distance = static_cast<int32_t>(aligned - start);
      std::memcpy(block + distance - 4, &distance, sizeof(distance));
      return block + distance;
    }
  }
  throw TOutOfMemoryException();
}

void FreeAlignedMemory(void* pointer) {
  if (!pointer || ModuleAttachCount() <= 0) {
    return;
  }
  if (IsEmergencyReserveBlock(pointer)) {
    auto* aligned = static_cast<unsigned char*>(pointer);
    int32_t distance;
    // The reserve finds its header in front of the block's true start, so the stored distance must
    // be taken off first. A pointer from AllocateMemory has no such value before it and must not
    // come here.
    std::memcpy(&distance, aligned - 4, sizeof(distance));
    ReleaseEmergencyBlock(aligned - distance);
    return;
  }
  Heap().mFreeAligned(pointer);
}
