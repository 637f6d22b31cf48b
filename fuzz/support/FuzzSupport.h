#pragma once

// What the fuzz targets share: the process set up as a test program's is (the load
// initialisers, user folders in a temporary folder of the process), inputs handed to readers
// as files, seed corpora written by the product's own writers, and the invariants every
// target checks.
//
// A target defines LLVMFuzzerTestOneInput and names its seed writer with LUMBO_FUZZ_TARGET.
// Started with LUMBO_FUZZ_WRITE_SEEDS=<folder>, it writes its seeds there and ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using TBytes = std::vector<uint8_t>;
using TSeedWriter = void (*)(const std::string& folder);

// Once per process, from LLVMFuzzerInitialize; the load initialisers run here unless the
// target links the plug-in library's own load functions, which run them at start.
void PrepareProcess(bool runLoadInitialisers);
void WriteSeedsIfAsked(TSeedWriter writer);

// A folder of this process for its files, and a path in it.
const std::string& WorkFolder();
std::string WorkPath(const std::string& name);
// The bytes as the file of that name in the work folder; its path.
std::string WriteWorkFile(const std::string& name, const uint8_t* data, std::size_t size);
TBytes ReadWholeFile(const std::string& path);
void WriteSeed(const std::string& folder, const std::string& name, const TBytes& bytes);
void WriteSeedText(const std::string& folder, const std::string& name, const std::string& text);

// A broken invariant: the message, then abort (the fuzzer keeps the input).
[[noreturn]] void Fail(const char* what);
inline void Require(bool condition, const char* what) {
  if (!condition) {
    Fail(what);
  }
}

// No single allocation of the process while `Input` lives may exceed a bound that follows the
// input's size (AddressSanitizer builds; elsewhere nothing is checked).
class TAllocationBound {
public:
  explicit TAllocationBound(std::size_t inputBytes);
  ~TAllocationBound();
  TAllocationBound(const TAllocationBound&) = delete;
  TAllocationBound& operator=(const TAllocationBound&) = delete;
};

}  // namespace fuzz

#define LUMBO_FUZZ_TARGET(seedWriter, runLoadInitialisers) \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {     \
    fuzz::PrepareProcess(runLoadInitialisers);             \
    fuzz::WriteSeedsIfAsked(seedWriter);                   \
    return 0;                                              \
  }
