#pragma once

// TAllocaMemoryResource<Granularity>: a bump allocator over a buffer that its owner supplies,
// usually stack memory, for temporary containers on the audio thread
// (std::pmr::vector<float> over a stack buffer). A request is rounded up to a multiple of
// Granularity bytes (and its start to the requested alignment) and takes the next bytes of the
// buffer; when the rest is too small it throws std::bad_array_new_length and nothing changes.
// A block given back while it is the newest one in use (it ends where the position stands)
// returns its bytes, so blocks given back newest first are all reclaimed; any other block
// stays used until the buffer goes. Two resources are equal only when they are
// the same object. Allocates nothing itself; one thread at a time.
//
//   alignas(8) std::byte buffer[256];
//   TAllocaMemoryResource<8> resource(buffer, sizeof(buffer));
//   std::pmr::vector<float> sorted(history.begin(), history.end(), &resource);

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <new>

template <std::size_t Granularity>
class TAllocaMemoryResource : public std::pmr::memory_resource {
public:
  static_assert(Granularity > 0 && (Granularity & (Granularity - 1)) == 0, "a power of two");

  TAllocaMemoryResource(void* buffer, std::size_t size)
      : mStart(static_cast<std::byte*>(buffer)), mPosition(mStart), mSize(size) {}
  TAllocaMemoryResource(const TAllocaMemoryResource&) = delete;
  TAllocaMemoryResource& operator=(const TAllocaMemoryResource&) = delete;

  std::size_t UsedBytes() const { return static_cast<std::size_t>(mPosition - mStart); }

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    const std::size_t rounded = (bytes + Granularity - 1) & ~(Granularity - 1);
    const std::size_t align = alignment > Granularity ? alignment : Granularity;
    const uintptr_t at = reinterpret_cast<uintptr_t>(mPosition);
    const std::size_t padding = static_cast<std::size_t>((align - at % align) % align);
    const std::size_t left = mSize - UsedBytes();
    if (rounded < bytes || padding > left || rounded > left - padding) {
      throw std::bad_array_new_length();
    }
    std::byte* block = mPosition + padding;
    mLast = block;
    mLastStart = mPosition;
    mPosition = block + rounded;
    return block;
  }

  // A block that ends where the position stands goes back, so blocks given back newest
  // first are all reclaimed; the last block handed out also gives back its alignment padding.
  void do_deallocate(void* block, std::size_t bytes, std::size_t) override {
    auto* at = static_cast<std::byte*>(block);
    const std::size_t rounded = (bytes + Granularity - 1) & ~(Granularity - 1);
    if (!at || at < mStart || at > mPosition || rounded < bytes ||
        rounded != static_cast<std::size_t>(mPosition - at)) {
      return;
    }
    mPosition = at == mLast ? mLastStart : at;
    mLast = nullptr;
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::byte* mStart;
  std::byte* mPosition;
  std::size_t mSize;
  // The block handed out last and where the position stood before it.
  std::byte* mLast = nullptr;
  std::byte* mLastStart = nullptr;
};
