#include "base/threads/Command.h"

#include "base/threads/CachePrefetch.h"
#include "base/threads/CommandPoolAllocator.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

void TCommand::operator delete(void* memory) noexcept { TCommandPoolAllocator::Free(memory); }

void TDecRefCommand::Execute() {
  const TReferenceCountable* object = mObject;
  mObject = nullptr;
  if (object) {
    object->Release();
  }
}

namespace {

constexpr std::uintptr_t kPackedLineBytes = 64;
// How far ahead a packed command asks for the functions it runs next.
constexpr int32_t kPackedFunctionsAhead = 8;

}  // namespace

static_assert(std::find(std::begin(TCommandPoolAllocator::kSlotSizes),
                        std::end(TCommandPoolAllocator::kSlotSizes),
                        TInvokeFunctionsCommand::kMaximumBytes) !=
                  std::end(TCommandPoolAllocator::kSlotSizes),
              "a full packed command fills one pool class");
static_assert(alignof(TInvokeFunctionsCommand) >= alignof(std::function<void()>) &&
                  sizeof(TInvokeFunctionsCommand) % alignof(std::function<void()>) == 0,
              "the functions behind the command are aligned");

TInvokeFunctionsCommand::TInvokeFunctionsCommand(std::function<void()>* functions, int count) noexcept
    : mCount(count) {
  auto* storage = reinterpret_cast<std::byte*>(this + 1);
  // The slot's lines were last read by the draining processor: all are asked for at once, so
  // that the moves below do not wait for them one after the other. (The first one, with the
  // command's own members, the pool asked for already.)
  const std::uintptr_t end =
      reinterpret_cast<std::uintptr_t>(storage) + count * sizeof(std::function<void()>);
  for (std::uintptr_t line = (reinterpret_cast<std::uintptr_t>(storage) | (kPackedLineBytes - 1)) + 1;
       line < end; line += kPackedLineBytes) {
    PrefetchLineForWriting(reinterpret_cast<const void*>(line));
  }
  for (int i = 0; i < count; ++i) {
    ::new (storage + i * sizeof(std::function<void()>)) std::function<void()>(std::move(functions[i]));
  }
}

TInvokeFunctionsCommand* TInvokeFunctionsCommand::MakeIn(void* memory, std::function<void()>* functions,
                                                         int count) noexcept {
  return ::new (memory) TInvokeFunctionsCommand(functions, count);
}

std::function<void()>* TInvokeFunctionsCommand::Functions() noexcept {
  return std::launder(reinterpret_cast<std::function<void()>*>(this + 1));
}

TInvokeFunctionsCommand::~TInvokeFunctionsCommand() {
  std::function<void()>* functions = Functions();
  for (int i = mRun; i < mCount; ++i) {
    std::destroy_at(functions + i);
  }
}

void TInvokeFunctionsCommand::Execute() {
  std::function<void()>* functions = Functions();
  // Written by the posting processor: the first functions' lines are asked for at once, and
  // then, function by function, the line a few on comes while these run.
  for (int32_t i = mRun + 1; i < std::min(mCount, mRun + kPackedFunctionsAhead); i += 2) {
    PrefetchLineForReading(functions + i);
  }
  while (mRun < mCount) {
    if (mRun + kPackedFunctionsAhead < mCount) {
      PrefetchLineForReading(functions + mRun + kPackedFunctionsAhead);
    }
    // Counted as gone before it runs: a throw leaves it to the destruction below, not to the
    // destructor's.
    std::function<void()>& function = functions[mRun++];
    try {
      function();
    } catch (...) {
      // As a drain does for a command: the next function still runs.
    }
    std::destroy_at(&function);
  }
}
