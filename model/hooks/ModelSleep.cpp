/*
 * Sends the model's pauses through one atomic function pointer, loaded once per call so that a
 * swap to null cannot fall between test and call.
 */
#include "model/hooks/ModelSleep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<TModelSleep> gModelSleep{nullptr};

}  // namespace

void SetModelSleep(TModelSleep sleep) { gModelSleep.store(sleep, std::memory_order_release); }

void ModelSleep(int milliseconds) {
  if (const TModelSleep sleep = gModelSleep.load(std::memory_order_acquire)) {
    sleep(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}
