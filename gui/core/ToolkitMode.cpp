/*
 * Shares one process-wide flag between threads without a mutex.
 */
#include "gui/core/ToolkitMode.h"

#include <atomic>

namespace {
std::atomic<bool> gToolkitRunsAsPlugin{false};
}  // namespace

// A reader that loads this value also sees the writes made before it.
void SetRunsAsPlugin(bool runsAsPlugin) { gToolkitRunsAsPlugin.store(runsAsPlugin, std::memory_order_release); }

bool RunsAsPlugin() { return gToolkitRunsAsPlugin.load(std::memory_order_acquire); }
