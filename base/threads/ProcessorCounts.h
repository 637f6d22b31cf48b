#pragma once

// The processor topology the process may use: logical processors, processor cores and
// processor packages among the processors of its affinity mask (taskset, a container's cpuset),
// not the whole machine's: threads sized by the machine's count would outnumber the processors
// they run on and take time from each other. The process-wide start-up measures it once
// (DetectProcessorCounts); until then every count is 1. The command pools, the engine mixer and
// the player preferences size themselves by it. The spin lock uses a value of its own
// (HardwareThreadCount, SpinLock.h).
//
// Measuring tries, in this order:
//   1. the kernel's topology folders (/sys/devices/system/cpu/cpuN/topology): every online
//      allowed processor is one logical processor; cores are the distinct (package, core) pairs
//      and packages the distinct package ids; taken when all three counts are above 0;
//   2. on a processor whose CPUID vendor is "GenuineIntel": the initial APIC ids, read on each
//      allowed processor in turn by pinning the calling thread to it (CountProcessorsByApicIds);
//   3. the number of allowed processors for all three counts, else of online ones (at least 1).
//
// The counts are written once on the thread that runs the start-up and read from any thread.

#include <cstdint>
#include <string>
#include <vector>

struct TProcessorCounts {
  int32_t mLogicalProcessors = 1;
  int32_t mCores = 1;
  int32_t mPackages = 1;
  bool operator==(const TProcessorCounts&) const = default;
};

TProcessorCounts ProcessorCounts();

// What the measuring asks the machine; tests give it a machine of their own.
struct TProcessorQueries {
  // The folder holding "online" and the "cpuN" folders, with a trailing '/'; empty: none.
  std::string mCpuFolder;
  // CPUID: the four registers (EAX, EBX, ECX, EDX) of the leaf (sub-leaf 0).
  void (*mCpuid)(uint32_t leaf, uint32_t registers[4]);
  // Pins the calling thread to one processor; false when the system refuses.
  bool (*mPinToProcessor)(int processor);
  // Gives the calling thread the process's affinity again.
  void (*mRestoreAffinity)();
  // The processors the process may run on, ascending; empty when the system does not say.
  std::vector<int> (*mAllowedProcessors)();
  void (*mYield)();
  // The number of online processors.
  int (*mProcessorCount)();
};

// The machine's own answers.
const TProcessorQueries& SystemProcessorQueries();

// Measures with the given queries and stores the result (the start-up passes the system's).
void DetectProcessorCounts(const TProcessorQueries& queries);
void DetectProcessorCounts();

// Sets the stored counts (tests restore what they changed).
void SetProcessorCounts(const TProcessorCounts& counts);

// The single methods, each false when it found nothing usable. `allowed` lists the processors
// to count (ascending); empty counts every online one.
bool CountProcessorsFromTopology(const std::string& cpuFolder, const std::vector<int>& allowed,
                                 TProcessorCounts& counts);
bool IsIntelProcessor(const TProcessorQueries& queries);
// On the processors the queries allow, or on those given.
TProcessorCounts CountProcessorsByApicIds(const TProcessorQueries& queries);
TProcessorCounts CountProcessorsByApicIds(const TProcessorQueries& queries, const std::vector<int>& allowed);
