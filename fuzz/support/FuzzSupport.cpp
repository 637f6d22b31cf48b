/*
 * Gives a fuzz process its own temporary folder and polices the size of its allocations.
 * PrepareProcess has to run first, since the work paths build on the folder it makes. In
 * AddressSanitizer builds it also installs a hook that compares each allocation with one
 * process-wide limit. A TAllocationBound sets that limit while it lives, and zero switches the
 * check off. A broken check ends in Fail, which aborts.
 */
#include "fuzz/support/FuzzSupport.h"

#include "base/files/Directory.h"
#include "base/log/Log.h"
#include "base/startup/LoadInitialisers.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#if defined(LUMBO_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

namespace fuzz {

namespace {

// Ends in a slash once set, so names are simply appended.
std::string gWorkFolder;

// Bytes any input may have the process allocate at once, and how many more per input byte:
// decoders hold a block of decoded frames, and tables of fixed size.
constexpr std::size_t kAllocationFloor = std::size_t(64) << 20;
// An input of 1,000 bytes may allocate 67,108,864 + 1,024,000 = 68,132,864 bytes at once.
constexpr std::size_t kAllocationPerInputByte = 1024;
// Atomic because the hook runs on whichever thread allocates. There is a single value, so bounds
// must not be nested: the inner one's end would switch the check off for the outer one too.
std::atomic<std::size_t> gAllocationLimit{0};

#if defined(LUMBO_ADDRESS_SANITIZER)
// Looks at one allocation at a time, not at their sum; a size equal to the limit passes.
void CheckAllocation(const volatile void*, std::size_t size) {
  const std::size_t limit = gAllocationLimit.load(std::memory_order_relaxed);
  if (limit != 0 && size > limit) {
    std::fprintf(stderr, "==lumbo-fuzz== allocation of %zu bytes, the bound for this input is %zu\n", size, limit);
    Fail("an allocation beyond the bound that follows the input's size");
  }
}
void IgnoreFree(const volatile void*) {}
#endif

}  // namespace

void PrepareProcess(bool runLoadInitialisers) {
  const char* base = std::getenv("TMPDIR");
  // A relative or unset TMPDIR falls back to /tmp. mkdtemp then replaces the X's in place, so the
  // pattern becomes the folder's real path.
  std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/lumbo-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    Fail("no work folder");
  }
  gWorkFolder = pattern + "/";
  std::filesystem::create_directories(gWorkFolder + "config");
  std::filesystem::create_directories(gWorkFolder + "data");
  ::setenv("XDG_CONFIG_HOME", (gWorkFolder + "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (gWorkFolder + "data").c_str(), 1);
  // Runs on a normal exit only. Fail aborts, which skips exit handlers, so the folder of a failed
  // run stays on disk.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gWorkFolder, ignored);
  });
  if (runLoadInitialisers) {
    RunLoadInitialisers();
  }
  // The log in the work folder, without the console: readers log every refusal.
  TLog::TOptions quiet;
  quiet.mOverwrite = true;
  quiet.mConsoleEcho = false;
  TLog::SetInstance(new TLog(TDirectory(TString(gWorkFolder.c_str(), TString::kEncodingUtf8)), TString(u"Log.txt"), quiet));
#if defined(LUMBO_ADDRESS_SANITIZER)
  __sanitizer_install_malloc_and_free_hooks(&CheckAllocation, &IgnoreFree);
#endif
}

void WriteSeedsIfAsked(TSeedWriter writer) {
  const char* folder = std::getenv("LUMBO_FUZZ_WRITE_SEEDS");
  if (!folder || !*folder) {
    return;
  }
  std::filesystem::create_directories(folder);
  // The slash is needed because WriteSeed joins folder and name without one.
  writer(std::string(folder) + "/");
  std::exit(0);
}

const std::string& WorkFolder() { return gWorkFolder; }

std::string WorkPath(const std::string& name) { return gWorkFolder + name; }

// Truncates, so each input can reuse the name, and the stream is closed by the time the caller has
// the path.
std::string WriteWorkFile(const std::string& name, const uint8_t* data, std::size_t size) {
  const std::string path = WorkPath(name);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

TBytes ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteSeed(const std::string& folder, const std::string& name, const TBytes& bytes) {
  std::ofstream(folder + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteSeedText(const std::string& folder, const std::string& name, const std::string& text) {
  WriteSeed(folder, name, TBytes(text.begin(), text.end()));
}

void Fail(const char* what) {
  // Lifted first, so that an allocation made while printing cannot lead back here through the
  // hook.
  gAllocationLimit.store(0, std::memory_order_relaxed);
  std::fprintf(stderr, "==lumbo-fuzz== broken invariant: %s\n", what);
  std::abort();
}

TAllocationBound::TAllocationBound(std::size_t inputBytes) {
  // Compared by division, so the product cannot overflow; for a huge input the sum with the floor
  // stops at exactly SIZE_MAX.
  const std::size_t proportional =
      inputBytes < (SIZE_MAX - kAllocationFloor) / kAllocationPerInputByte ? inputBytes * kAllocationPerInputByte : SIZE_MAX - kAllocationFloor;
  gAllocationLimit.store(kAllocationFloor + proportional, std::memory_order_relaxed);
}

TAllocationBound::~TAllocationBound() { gAllocationLimit.store(0, std::memory_order_relaxed); }

}  // namespace fuzz
