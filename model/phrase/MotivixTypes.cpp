/*
 * Holds one atomic pointer to the library's entry table; the release store pairs with the acquire
 * load, so readers see entries filled before it was set.
 */
#include "model/phrase/MotivixTypes.h"

#include <atomic>

namespace {

std::atomic<const TMotivixFunctions*> gMotivixFunctions{nullptr};

}  // namespace

const TMotivixFunctions* MotivixFunctions() { return gMotivixFunctions.load(std::memory_order_acquire); }

void SetMotivixFunctions(const TMotivixFunctions* functions) {
  gMotivixFunctions.store(functions, std::memory_order_release);
}
