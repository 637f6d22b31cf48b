#include "base/startup/LoadInitialisers.h"
#include "base/threads/ProcessorCounts.h"
#include "base/vector/VectorDispatch.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  RunLoadInitialisers();
  // What the process start-up of a host sets up before the first instance: the vector path of
  // this processor and its processor counts, by which the command pools, the mixer's slaves and
  // the sample decoders size themselves. Without them every count is 1, and a benchmark would
  // time a machine of one processor.
  InitialiseVectorDispatch();
  DetectProcessorCounts();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  RunUnloadInitialisers();
  return 0;
}
