#include "base/startup/LoadInitialisers.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  RunLoadInitialisers();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  RunUnloadInitialisers();
  return 0;
}
