/*
 * Pauses the calling thread through a replaceable function in an atomic pointer, loaded once per
 * pause so that a swap to null in between cannot affect the call.
 */
#include "views/files/SampleLoadJob.h"

#include <chrono>
#include <thread>

namespace {

std::atomic<TSampleLoadSleep> gSampleLoadSleep{nullptr};

}  // namespace

void SetSampleLoadSleep(TSampleLoadSleep sleep) { gSampleLoadSleep.store(sleep, std::memory_order_release); }

void SampleLoadSleep(int milliseconds) {
  if (const TSampleLoadSleep sleep = gSampleLoadSleep.load(std::memory_order_acquire)) {
    sleep(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}
