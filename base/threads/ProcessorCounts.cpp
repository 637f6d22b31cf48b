/*
 * Counts the logical processors, cores and packages open to the process and keeps the result in
 * three atomics, read through ProcessorCounts. DetectProcessorCounts asks for the allowed
 * processors once, tries the topology folders, then the APIC ids, then a plain count, and stores
 * the first usable answer. The measuring reaches the machine through TProcessorQueries, whose real
 * answers are the functions with the System prefix. Those share a saved affinity mask: the allowed
 * processors have to be asked for before the first pinning, because that call records the mask
 * that the restore puts back.
 */
#include "base/threads/ProcessorCounts.h"

#include <cpuid.h>
#include <cerrno>
#include <dirent.h>
#include <sched.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

std::atomic<int32_t> gLogicalProcessors{1};
std::atomic<int32_t> gCores{1};
std::atomic<int32_t> gPackages{1};

// ---- the machine's answers

void SystemCpuid(uint32_t leaf, uint32_t registers[4]) {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  // The compilers' headers disagree on whether the answer is signed.
  if (static_cast<uint32_t>(__get_cpuid_max(0, nullptr)) >= leaf) {
    // For a leaf above the processor's maximum this is skipped and the registers stay zero.
    __cpuid_count(leaf, 0, a, b, c, d);
  }
  registers[0] = a;
  registers[1] = b;
  registers[2] = c;
  registers[3] = d;
}

// The calling thread's affinity before the first pinning; the start-up runs on one thread.
cpu_set_t gSavedAffinity;
bool gAffinitySaved = false;

// Lists the processors of the mask in ascending order, which the binary search in
// CountProcessorsFromTopology relies on. The size is in bytes: 128 bytes cover processors 0 to
// 1023.
std::vector<int> SetProcessors(const cpu_set_t* set, std::size_t size) {
  std::vector<int> processors;
  for (int i = 0; i < static_cast<int>(8 * size); ++i) {
    if (CPU_ISSET_S(static_cast<std::size_t>(i), size, set)) {
      processors.push_back(i);
    }
  }
  return processors;
}

// The process's mask (its main thread's, which a launcher like taskset set for the whole
// process), grown until it holds every processor the kernel knows.
std::vector<int> SystemAllowedProcessors() {
  // Pid 0 means the calling thread, the one that gets pinned later; its own mask may differ from
  // the main thread's, read below.
  if (sched_getaffinity(0, sizeof(gSavedAffinity), &gSavedAffinity) == 0) {
    gAffinitySaved = true;
  }
  for (int processors = 1024; processors <= 1 << 16; processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(processors));
    if (!set) {
      break;
    }
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<std::size_t>(processors));
    CPU_ZERO_S(size, set);
    const int result = sched_getaffinity(getpid(), size, set);
    std::vector<int> allowed = result == 0 ? SetProcessors(set, size) : std::vector<int>();
    CPU_FREE(set);
    // EINVAL says that the set is smaller than the kernel's mask, so the next round doubles it.
    // Any other failure ends the search with an empty list, which callers take as unknown.
    if (result == 0 || errno != EINVAL) {
      return allowed;
    }
  }
  return {};
}

bool SystemPinToProcessor(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return sched_setaffinity(0, sizeof(set), &set) == 0;
}

void SystemRestoreAffinity() {
  if (gAffinitySaved) {
    sched_setaffinity(0, sizeof(gSavedAffinity), &gSavedAffinity);
  }
}

void SystemYield() { sched_yield(); }

int SystemProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

// ---- the topology folders

bool ReadSmallInteger(const std::string& path, long& value) {
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (!file) {
    return false;
  }
  const bool read = std::fscanf(file, "%ld", &value) == 1;
  std::fclose(file);
  return read;
}

// "0-3,5,7-8" as a list of processor numbers.
std::vector<int> ParseProcessorList(const std::string& text) {
  std::vector<int> processors;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    const long first = std::strtol(p, &end, 10);
    if (end == p) {
      break;
    }
    long last = first;
    p = end;
    if (*p == '-') {
      last = std::strtol(p + 1, &end, 10);
      p = end;
    }
    // A reversed range such as 5-3 adds nothing, and the limit bounds what one damaged entry can
    // add.
    for (long i = first; i <= last && i - first < 65536; ++i) {
      processors.push_back(static_cast<int>(i));
    }
    while (*p == ',' || *p == '\n' || *p == ' ') {
      ++p;
    }
  }
  return processors;
}

// Prefers the kernel's "online" list and scans for cpuN folders only when that file is missing or
// yields no number. The scan follows the folder's own order, so the result need not be ascending.
std::vector<int> OnlineProcessors(const std::string& cpuFolder) {
  std::vector<int> processors;
  if (std::FILE* file = std::fopen((cpuFolder + "online").c_str(), "re")) {
    char buffer[4096] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof(buffer) - 1, file);
    std::fclose(file);
    processors = ParseProcessorList(std::string(buffer, read));
    if (!processors.empty()) {
      return processors;
    }
  }
  if (DIR* folder = opendir(cpuFolder.c_str())) {
    while (dirent* entry = readdir(folder)) {
      const char* name = entry->d_name;
      // The digit test keeps out neighbours such as cpufreq and cpuidle.
      if (std::strncmp(name, "cpu", 3) == 0 && name[3] >= '0' && name[3] <= '9') {
        char* end = nullptr;
        const long number = std::strtol(name + 3, &end, 10);
        if (*end == 0) {
          processors.push_back(static_cast<int>(number));
        }
      }
    }
    closedir(folder);
  }
  return processors;
}

// The index of the highest set bit; 0 for 0 and 1.
int HighestBitIndex(uint32_t value) {
  int index = 0;
  while (value > 1) {
    value >>= 1;
    ++index;
  }
  return index;
}

// The three stores are independent, so the counts form a consistent set only for readers that come
// after the last one.
void Store(const TProcessorCounts& counts) {
  gLogicalProcessors.store(counts.mLogicalProcessors, std::memory_order_relaxed);
  gCores.store(counts.mCores, std::memory_order_relaxed);
  gPackages.store(counts.mPackages, std::memory_order_relaxed);
}

}  // namespace

TProcessorCounts ProcessorCounts() {
  return {gLogicalProcessors.load(std::memory_order_relaxed), gCores.load(std::memory_order_relaxed),
          gPackages.load(std::memory_order_relaxed)};
}

void SetProcessorCounts(const TProcessorCounts& counts) { Store(counts); }

const TProcessorQueries& SystemProcessorQueries() {
  static const TProcessorQueries queries{"/sys/devices/system/cpu/", &SystemCpuid,
                                         &SystemPinToProcessor,      &SystemRestoreAffinity,
                                         &SystemAllowedProcessors,   &SystemYield,
                                         &SystemProcessorCount};
  return queries;
}

bool CountProcessorsFromTopology(const std::string& cpuFolder, const std::vector<int>& allowed,
                                 TProcessorCounts& counts) {
  if (cpuFolder.empty()) {
    return false;
  }
  std::set<std::pair<long, long>> cores;
  std::set<long> packages;
  int32_t logical = 0;
  for (const int processor : OnlineProcessors(cpuFolder)) {
    if (!allowed.empty() && !std::binary_search(allowed.begin(), allowed.end(), processor)) {
      continue;
    }
    const std::string topology = cpuFolder + "cpu" + std::to_string(processor) + "/topology/";
    long package = 0;
    long core = 0;
    // A processor whose ids cannot be read is left out of all three counts; the measurement goes
    // on with the others.
    if (!ReadSmallInteger(topology + "physical_package_id", package) || !ReadSmallInteger(topology + "core_id", core)) {
      continue;
    }
    ++logical;
    // Core ids may repeat in different packages, so the pair identifies a core. Two packages of
    // four cores with two threads each give 16 logical processors, 8 pairs and 2 packages.
    cores.insert({package, core});
    packages.insert(package);
  }
  if (logical <= 0 || cores.empty() || packages.empty()) {
    return false;
  }
  counts = {logical, static_cast<int32_t>(cores.size()), static_cast<int32_t>(packages.size())};
  return true;
}

bool IsIntelProcessor(const TProcessorQueries& queries) {
  uint32_t registers[4] = {};
  queries.mCpuid(0, registers);
  char vendor[13] = {};
  // CPUID spells the vendor in EBX, EDX, ECX, hence the register order 1, 3, 2; the thirteenth
  // byte stays zero and ends the string.
  std::memcpy(vendor, &registers[1], 4);
  std::memcpy(vendor + 4, &registers[3], 4);
  std::memcpy(vendor + 8, &registers[2], 4);
  return std::strcmp(vendor, "GenuineIntel") == 0;
}

TProcessorCounts CountProcessorsByApicIds(const TProcessorQueries& queries) {
  return CountProcessorsByApicIds(queries, queries.mAllowedProcessors());
}

// Splits each processor's initial APIC id into package and core bits and counts the distinct
// values. With the system's queries, mAllowedProcessors must have run before, otherwise
// mRestoreAffinity has no mask to put back.
TProcessorCounts CountProcessorsByApicIds(const TProcessorQueries& queries, const std::vector<int>& allowed) {
  uint32_t leaf0[4] = {};
  queries.mCpuid(0, leaf0);
  const uint32_t maximumLeaf = leaf0[0];
  uint32_t leaf1[4] = {};
  queries.mCpuid(1, leaf1);
  const bool hyperThreading = (leaf1[3] & (1u << 28)) != 0;
  const uint32_t logicalPerPackage = hyperThreading ? (leaf1[1] >> 16) & 0xFFu : 1u;
  uint32_t coresPerPackage = 1;
  if (hyperThreading && maximumLeaf > 4) {
    uint32_t leaf4[4] = {};
    queries.mCpuid(4, leaf4);
    // The field holds the number of cores minus one, so the divisor below is at least 1.
    coresPerPackage = ((leaf4[0] >> 26) & 0x3Fu) + 1u;
  }
  // With 16 logical processors and 8 cores per package, w1 is 1, w2 is 3 and w3 is 4, so coreMask
  // is 0x0E and packageMask 0xF0. APIC id 0x13 then belongs to package 0x10 and core 0x02; its
  // lowest bit tells that core's threads apart.
  const int w1 = HighestBitIndex(logicalPerPackage / coresPerPackage);
  const int w2 = HighestBitIndex(coresPerPackage);
  const int w3 = HighestBitIndex(logicalPerPackage);
  const uint8_t coreMask = static_cast<uint8_t>(((1u << (w1 + w2)) - 1u) & ~((1u << w1) - 1u));
  const uint8_t packageMask = static_cast<uint8_t>(0xFFu & ~((1u << w3) - 1u));

  std::set<std::pair<uint8_t, uint8_t>> cores;
  std::set<uint8_t> packages;
  int32_t logical = 0;
  // Only the processors the process may use: pinning elsewhere fails or, worse, counts
  // processors the mixing threads never get.
  for (const int processor : allowed) {
    if (!queries.mPinToProcessor(processor)) {
      continue;
    }
    queries.mYield();
    uint8_t apicId = 0;
    // CPUID answers for the processor the thread is running on, so this read has to follow the
    // pinning. For another vendor the id stays 0 and every processor falls into one core and one
    // package.
    if (IsIntelProcessor(queries)) {
      uint32_t registers[4] = {};
      queries.mCpuid(1, registers);
      apicId = static_cast<uint8_t>(registers[1] >> 24);
    }
    ++logical;
    const uint8_t package = apicId & packageMask;
    cores.insert({package, static_cast<uint8_t>(apicId & coreMask)});
    packages.insert(package);
  }
  // Without this the calling thread would stay on the last processor it was pinned to.
  queries.mRestoreAffinity();
  queries.mYield();
  return {logical, static_cast<int32_t>(cores.size()), static_cast<int32_t>(packages.size())};
}

void DetectProcessorCounts(const TProcessorQueries& queries) {
  const std::vector<int> allowed = queries.mAllowedProcessors();
  TProcessorCounts counts;
  if (CountProcessorsFromTopology(queries.mCpuFolder, allowed, counts)) {
    Store(counts);
    return;
  }
  if (IsIntelProcessor(queries) && !allowed.empty()) {
    counts = CountProcessorsByApicIds(queries, allowed);
    // A machine that let the thread onto none of its processors taught nothing.
    if (counts.mLogicalProcessors > 0) {
      Store(counts);
      return;
    }
  }
  // Cores and packages are unknown here, so one number serves for all three: a mask of 6
  // processors stores 6, 6, 6.
  const int32_t count = std::max(1, allowed.empty() ? queries.mProcessorCount() : static_cast<int>(allowed.size()));
  Store({count, count, count});
}

void DetectProcessorCounts() { DetectProcessorCounts(SystemProcessorQueries()); }
