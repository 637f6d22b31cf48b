/*
 * Keeps one atomic pointer per library entry and two parallel lists that fill and clear those
 * pointers. Registration must come first, since resolvers and unloaders walk only what was
 * registered; the loader then runs the resolvers with an open handle, and callers fetch addresses
 * by index. Stores release and loads acquire, so a pointer may be read on one thread while another
 * sets it.
 */
#include "player/MotivixEntries.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Must stay in the order of EMotivixEntry, which indexes names and pointers alike: two swapped
// names would still resolve, but to each other's function.
constexpr const char* kEntryNames[kMotivixEntryCount] = {
    "initialize",
    "finalize",
    "drop_error_string",
    "drop_parameter_set",
    "new_pattern_from_file",
    "new_pattern_from_string",
    "new_pattern_instance",
    "drop_pattern",
    "pattern_parameters",
    "set_pattern_parameter_value",
    "pattern_samples_per_step",
    "pattern_step_count",
    "set_pattern_time_base",
    "set_pattern_trigger_event",
    "run_pattern",
    "run_pattern_until_time",
    "advance_pattern_until_time",
};

std::atomic<void*> gFunctions[kMotivixEntryCount] = {};

struct TEntry {
  const char* mName;
  std::atomic<void*>* mFunction;
};

void Resolve(const TEntry& entry, void* library) {
  void* address = dlsym(library, entry.mName);
  if (!address) {
    // Throwing ends the run part-way: entries resolved earlier keep their addresses until the
    // unloaders run.
    throw std::runtime_error(std::string("failed to resolve motivix function: '") + entry.mName + "'.");
  }
  entry.mFunction->store(address, std::memory_order_release);
}

void Unload(const TEntry& entry) { entry.mFunction->store(nullptr, std::memory_order_release); }

// One entry per registration in each list: the resolvers and the unloaders.
std::vector<TEntry> gResolvers;
std::vector<TEntry> gUnloaders;

}  // namespace

const char* MotivixEntryName(int entry) { return entry >= 0 && entry < kMotivixEntryCount ? kEntryNames[entry] : nullptr; }

void* MotivixFunction(int entry) {
  return entry >= 0 && entry < kMotivixEntryCount ? gFunctions[entry].load(std::memory_order_acquire) : nullptr;
}

// Keeps both pointers as given, so the name and the target must outlive the lists; a repeated name
// is appended again.
void RegisterMotivixEntry(const char* name, std::atomic<void*>* functionPointer) {
  gResolvers.push_back({name, functionPointer});
  gUnloaders.push_back({name, functionPointer});
}

void RegisterMotivixEntries() {
  for (int entry = 0; entry < kMotivixEntryCount; ++entry) {
    RegisterMotivixEntry(kEntryNames[entry], &gFunctions[entry]);
  }
}

// The unloaders run first, because an emptied list would leave nothing to reset the pointers by.
void ClearMotivixEntries() {
  RunMotivixUnloaders();
  gResolvers.clear();
  gResolvers.shrink_to_fit();
  gUnloaders.clear();
  gUnloaders.shrink_to_fit();
}

int MotivixResolverCount() { return static_cast<int>(gResolvers.size()); }

void RunMotivixResolvers(void* library) {
  for (const TEntry& entry : gResolvers) {
    Resolve(entry, library);
  }
}

void RunMotivixUnloaders() {
  for (const TEntry& entry : gUnloaders) {
    Unload(entry);
  }
}
