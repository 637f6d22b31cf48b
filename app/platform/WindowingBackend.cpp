/*
 * Holds the process's one back end pointer; the release store pairs with the acquire load, so a
 * reader sees the object fully built.
 */
#include "app/platform/WindowingBackend.h"

#include <atomic>

namespace {
std::atomic<TWindowingBackend*> gWindowingBackend{nullptr};
}  // namespace

void InstallWindowingBackend(TWindowingBackend* backend) { gWindowingBackend.store(backend, std::memory_order_release); }

TWindowingBackend* InstalledWindowingBackend() { return gWindowingBackend.load(std::memory_order_acquire); }
