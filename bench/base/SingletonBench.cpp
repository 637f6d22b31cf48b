// A singleton lookup (thread-local index, storage table, slot) against reading a plain global
// pointer, from the default storage and from an instance's own storage.

#include "base/globals/GlobalStorage.h"
#include "base/globals/Singleton.h"

#include <benchmark/benchmark.h>

namespace {

// Times reading one field through a singleton lookup and through a plain pointer, on a small type
// that reserves its own storage slot. Objects are created before the timed loop and torn down
// after it, so the loops hold just the read. The two lookup runs differ in whether a scope selects
// a freshly created storage.
class TBenchSingleton : public TSingleton<TBenchSingleton> {
public:
  static inline const int kGlobalStorageSlot = ReserveGlobalStorageSlot();
  int mValue = 1;
};

TBenchSingleton* gPlainPointer = nullptr;

void BM_PlainGlobalPointer(benchmark::State& state) {
  TBenchSingleton object;
  gPlainPointer = &object;
  for (auto _ : state) {
    // The volatile access forces a new load of the global in each iteration; otherwise the
    // compiler could load it once ahead of the loop.
    TBenchSingleton* volatile* pointer = &gPlainPointer;
    benchmark::DoNotOptimize((*pointer)->mValue);
  }
  gPlainPointer = nullptr;
}
BENCHMARK(BM_PlainGlobalPointer);

void BM_SingletonLookupDefaultStorage(benchmark::State& state) {
  TBenchSingleton::CreateInstance();
  for (auto _ : state) {
    benchmark::DoNotOptimize(TBenchSingleton::Instance()->mValue);
  }
  TBenchSingleton::DestroyInstance();
  ClearGlobalStorageRegistrations();
}
BENCHMARK(BM_SingletonLookupDefaultStorage);

void BM_SingletonLookupInstanceStorage(benchmark::State& state) {
  const int32_t index = CreateGlobalStorage();
  {
    // The inner block ends this scope before the storage it selects is destroyed.
    TGlobalStorageScope scope(index);
    TBenchSingleton::CreateInstance();
    for (auto _ : state) {
      benchmark::DoNotOptimize(TBenchSingleton::Instance()->mValue);
    }
  }
  DestroyGlobalStorage(index);
  ClearGlobalStorageRegistrations();
}
BENCHMARK(BM_SingletonLookupInstanceStorage);

}  // namespace
