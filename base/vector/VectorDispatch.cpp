#include "base/vector/VectorDispatch.h"

#include <atomic>

namespace {

std::atomic<EVectorImplementation> gImplementation{EVectorImplementation::kNone};

}  // namespace

void InitialiseVectorDispatch() { gImplementation.store(EVectorImplementation::kPlainLoops, std::memory_order_release); }

EVectorImplementation VectorImplementation() { return gImplementation.load(std::memory_order_acquire); }

const char* VectorImplementationName() {
  return VectorImplementation() == EVectorImplementation::kPlainLoops ? "plain loops" : "none";
}
