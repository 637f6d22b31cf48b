// Timed commands through the engine's intake (the spin-locked scheduler, the event pass's
// pieces and the run after the lock) against a bare scheduler advanced over the same block
// without locks.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadManager.h"
#include "player/engine/PlayerEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kIntakeBenchCommands = 1000;
constexpr int kIntakeBenchFrames = 256;

class TIntakeBenchCommand : public TCommand {
public:
  void Execute() override { benchmark::DoNotOptimize(++mRuns); }
  int64_t mRuns = 0;
};

// Commands kept alive by the benchmark, so that each block submits the same ones again.
std::vector<TPtr<TCommand>> IntakeBenchCommands() {
  std::vector<TPtr<TCommand>> commands;
  for (int index = 0; index < kIntakeBenchCommands; ++index) {
    commands.emplace_back(new TIntakeBenchCommand());
  }
  return commands;
}

void BM_EngineTimedIntake(benchmark::State& state) {
  TPlayerEngine& engine = EngineBenchEngine();
  const std::vector<TPtr<TCommand>> commands = IntakeBenchCommands();
  float left[kIntakeBenchFrames];
  float right[kIntakeBenchFrames];
  float* leftChannels[] = {left, left};
  float* rightChannels[] = {right, right};
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    for (int index = 0; index < kIntakeBenchCommands; ++index) {
      engine.SubmitCommand(commands[index].Get(), 1 + index % (kIntakeBenchFrames - 1));
    }
    engine.ProcessWithoutDenormals({}, {}, {leftChannels, 2}, {rightChannels, 2}, kIntakeBenchFrames, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kIntakeBenchCommands);
}
BENCHMARK(BM_EngineTimedIntake);

void BM_BareSchedulerBaseline(benchmark::State& state) {
  const std::vector<TPtr<TCommand>> commands = IntakeBenchCommands();
  const TPtr<TCommandScheduler> scheduler(new TCommandScheduler());
  for (auto _ : state) {
    for (int index = 0; index < kIntakeBenchCommands; ++index) {
      scheduler->Schedule(commands[index].Get(), 1 + index % (kIntakeBenchFrames - 1));
    }
    int done = 0;
    while (done < kIntakeBenchFrames) {
      done += scheduler->Advance(kIntakeBenchFrames - done);
    }
  }
  state.SetItemsProcessed(state.iterations() * kIntakeBenchCommands);
}
BENCHMARK(BM_BareSchedulerBaseline);

}  // namespace
