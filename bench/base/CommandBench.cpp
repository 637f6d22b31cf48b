// Commands between two thread roles against the usual alternative, a std::deque of
// std::function guarded by a mutex, in the same run:
//  - throughput: one thread posts batches of 1, 4, 64 or 1024 commands (GUI to Audio, and
//    Audio to GUI, where the allocation takes no lock) to a thread that serves the target
//    role and drains continuously; an iteration ends when the batch ran;
//  - latency: one round trip, GUI -> Audio -> GUI, each side draining its own queue.
// Both consumers run everything queued when their drain starts, and every item does the same
// work (CountExecution), so the difference is the queue: its push, its hand-over and, on our
// side, the pooled command memory.
//
// The poster and the consumer run on two different processors: the first and the second of
// the process's affinity mask (run pinned as `taskset -c A,B`); with one processor in the mask
// both share it, and the label says so, because such a run times preemption, not the queues.

#include "base/globals/GlobalStorage.h"
#include "base/threads/Command.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The processors of the process's affinity mask as it was at start (the benchmarks narrow
// their own threads' masks afterwards).
const std::vector<int>& CommandBenchProcessors() {
  static const std::vector<int> processors = [] {
    std::vector<int> found;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
          found.push_back(cpu);
        }
      }
    }
    return found;
  }();
  return processors;
}

// Pins the calling thread to processor `slot` of the mask (0: the poster, 1: the consumer),
// or to the last one when the mask has fewer.
void PinCommandBenchThread(int slot) {
  const std::vector<int>& processors = CommandBenchProcessors();
  if (processors.empty()) {
    return;
  }
  const int cpu = processors[static_cast<std::size_t>(slot) < processors.size() ? slot : processors.size() - 1];
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

void LabelCommandBenchCores(benchmark::State& state) {
  state.SetLabel(CommandBenchProcessors().size() >= 2 ? "two cores" : "one core: not valid");
}

// The thread system of the default storage, up for one benchmark.
class TThreadSystem {
public:
  TThreadSystem() {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
  }
  ~TThreadSystem() {
    TThreadCommunicator::Instance()->ProcessAllCommands();
    TCommandPoolGlobals::DestroyInstance();
    TThreadCommunicator::DestroyInstance();
    SetThreadSystemRunning(false);
    TThreadManager::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }
};

// A thread that serves a role and drains it until stopped.
class TDrainingThread {
public:
  explicit TDrainingThread(EThreadRole role)
      : mThread([this, role] {
          PinCommandBenchThread(1);
          TScopedThreadRole scope(role);
          TThreadCommunicator* communicator = TThreadCommunicator::Instance();
          mReady = true;
          while (!mStop.load(std::memory_order_relaxed)) {
            communicator->ProcessCommands();
            _mm_pause();
          }
        }) {
    while (!mReady.load()) {
      std::this_thread::yield();
    }
  }
  ~TDrainingThread() {
    mStop = true;
    mThread.join();
  }

private:
  std::atomic<bool> mReady{false};
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

// The baseline: a mutex-guarded deque of functions, drained by its own thread.
class TMutexQueue {
public:
  void Push(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFunctions.push_back(std::move(function));
  }
  void Drain() {
    std::deque<std::function<void()>> taken;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      taken.swap(mFunctions);
    }
    for (std::function<void()>& function : taken) {
      function();
    }
  }

private:
  std::mutex mMutex;
  std::deque<std::function<void()>> mFunctions;
};

class TMutexQueueThread {
public:
  explicit TMutexQueueThread(TMutexQueue& queue)
      : mThread([this, &queue] {
          PinCommandBenchThread(1);
          mReady = true;
          while (!mStop.load(std::memory_order_relaxed)) {
            queue.Drain();
            _mm_pause();
          }
        }) {
    while (!mReady.load()) {
      std::this_thread::yield();
    }
  }
  ~TMutexQueueThread() {
    mStop = true;
    mThread.join();
  }

private:
  std::atomic<bool> mStop{false};
  std::atomic<bool> mReady{false};
  std::thread mThread;
};

// Completion of a batch. Every item, ours and the baseline's alike, runs CountExecution: it
// counts on a line that only the consuming thread writes and tells the poster once, when the
// batch's last item ran. (A counter that every item increments while the poster spins on it
// would cost both queues one cross-processor transfer per item, timing the bench's own
// signalling instead of the queues.)
struct alignas(64) TCommandBenchCount {
  std::atomic<int64_t> mExecuted{0};
};
struct alignas(64) TCommandBenchTarget {
  std::atomic<int64_t> mTarget{0};
};
struct alignas(64) TCommandBenchDone {
  std::atomic<int64_t> mDone{0};
};
TCommandBenchCount gExecuted;
TCommandBenchTarget gTarget;
TCommandBenchDone gDone;

void CountExecution() {
  // Only the consuming thread writes the count.
  const int64_t executed = gExecuted.mExecuted.load(std::memory_order_relaxed) + 1;
  gExecuted.mExecuted.store(executed, std::memory_order_relaxed);
  if (executed == gTarget.mTarget.load(std::memory_order_relaxed)) {
    gDone.mDone.store(executed, std::memory_order_release);
  }
}

class TCountCommand : public TCommand {
public:
  void Execute() override { CountExecution(); }
};

// Before a run: nothing executed, nothing expected. No item is queued then.
void ResetExecuted() {
  gExecuted.mExecuted.store(0, std::memory_order_relaxed);
  gTarget.mTarget.store(0, std::memory_order_relaxed);
  gDone.mDone.store(0, std::memory_order_release);
}

// Set before the batch is posted: the queue's hand-over publishes it with the items.
void ExpectExecuted(int64_t target) { gTarget.mTarget.store(target, std::memory_order_relaxed); }

void WaitForExecuted(int64_t target) {
  while (gDone.mDone.load(std::memory_order_acquire) < target) {
    _mm_pause();
  }
}

// --- throughput ----------------------------------------------------------------------------

// Posts batches of state.range(0) items with `post` and waits until each batch ran.
template <class TPost>
void MeasureThroughput(benchmark::State& state, TPost&& post) {
  const int batch = static_cast<int>(state.range(0));
  LabelCommandBenchCores(state);
  ResetExecuted();
  int64_t target = 0;
  for (auto _ : state) {
    target += batch;
    ExpectExecuted(target);
    for (int i = 0; i < batch; ++i) {
      post();
    }
    WaitForExecuted(target);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

void BM_Throughput_CommandClass(benchmark::State& state) {
  PinCommandBenchThread(0);
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  MeasureThroughput(state,
                    [communicator] { communicator->PostCommand(kThreadRoleAudio, new TCountCommand()); });
}
BENCHMARK(BM_Throughput_CommandClass)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

// The audio thread's direction: lock-free allocation from the Audio pool.
void BM_Throughput_CommandClassFromAudio(benchmark::State& state) {
  PinCommandBenchThread(0);
  TThreadSystem system;
  TDrainingThread gui(kThreadRoleGui);
  TScopedThreadRole audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  MeasureThroughput(state,
                    [communicator] { communicator->PostCommand(kThreadRoleGui, new TCountCommand()); });
}
BENCHMARK(BM_Throughput_CommandClassFromAudio)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

void BM_Throughput_PostFunction(benchmark::State& state) {
  PinCommandBenchThread(0);
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  MeasureThroughput(state, [communicator] { communicator->PostFunction(kThreadRoleAudio, &CountExecution); });
}
BENCHMARK(BM_Throughput_PostFunction)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

// Posts batches of state.range(0) items at once: `post(batch)` makes and posts one batch.
template <class TPostBatch>
void MeasureBatchThroughput(benchmark::State& state, TPostBatch&& post) {
  const int batch = static_cast<int>(state.range(0));
  LabelCommandBenchCores(state);
  ResetExecuted();
  int64_t target = 0;
  for (auto _ : state) {
    target += batch;
    ExpectExecuted(target);
    post(batch);
    WaitForExecuted(target);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

// The same commands posted as one batch: made from a pool looked up once, linked on the
// posting side, one exchange per batch.
void BM_Throughput_CommandBatch(benchmark::State& state) {
  PinCommandBenchThread(0);
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  std::vector<TCommand*> commands(static_cast<std::size_t>(state.range(0)));
  MeasureBatchThroughput(state, [communicator, &commands](int batch) {
    {
      const TCommandAllocationScope allocation;
      for (TCommand*& command : commands) {
        command = new TCountCommand();
      }
    }
    communicator->PostCommands(kThreadRoleAudio, commands.data(), batch);
  });
}
BENCHMARK(BM_Throughput_CommandBatch)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

// The functions of a batch posted at once (PostFunctions), as PostFunction posts each: packed
// into few commands, so that the batch hands about the functions' own bytes to the consumer,
// as the baseline's deque does. The caller makes each function in place from the pointer, as
// the baseline's caller does for its push: assigning the pointer to the moved-from functions
// instead goes through a temporary and a swap, which cost 32-38 ns a function in this run
// (2 ns in place), more than the posting itself.
void BM_Throughput_PostFunctionBatch(benchmark::State& state) {
  PinCommandBenchThread(0);
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  std::vector<std::function<void()>> functions;
  functions.reserve(static_cast<std::size_t>(state.range(0)));
  MeasureBatchThroughput(state, [communicator, &functions](int batch) {
    functions.clear();
    for (int i = 0; i < batch; ++i) {
      functions.emplace_back(&CountExecution);
    }
    communicator->PostFunctions(kThreadRoleAudio, functions.data(), batch);
  });
}
BENCHMARK(BM_Throughput_PostFunctionBatch)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

void BM_Throughput_MutexDequeBaseline(benchmark::State& state) {
  PinCommandBenchThread(0);
  TMutexQueue queue;
  TMutexQueueThread consumer(queue);
  MeasureThroughput(state, [&queue] { queue.Push(&CountExecution); });
}
BENCHMARK(BM_Throughput_MutexDequeBaseline)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

// --- latency: one round trip ---------------------------------------------------------------

void BM_RoundTrip_Commands(benchmark::State& state) {
  PinCommandBenchThread(0);
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  std::atomic<bool> replied{false};
  LabelCommandBenchCores(state);
  for (auto _ : state) {
    replied.store(false, std::memory_order_relaxed);
    communicator->PostFunction(kThreadRoleAudio, [communicator, &replied] {
      communicator->PostFunction(kThreadRoleGui,
                                 [&replied] { replied.store(true, std::memory_order_release); });
    });
    while (!replied.load(std::memory_order_acquire)) {
      communicator->ProcessCommands();
    }
  }
}
BENCHMARK(BM_RoundTrip_Commands)->UseRealTime();

void BM_RoundTrip_MutexDequeBaseline(benchmark::State& state) {
  PinCommandBenchThread(0);
  TMutexQueue toAudio;
  TMutexQueue toGui;
  TMutexQueueThread audio(toAudio);
  std::atomic<bool> replied{false};
  LabelCommandBenchCores(state);
  for (auto _ : state) {
    replied.store(false, std::memory_order_relaxed);
    toAudio.Push(
        [&toGui, &replied] { toGui.Push([&replied] { replied.store(true, std::memory_order_release); }); });
    while (!replied.load(std::memory_order_acquire)) {
      toGui.Drain();
    }
  }
}
BENCHMARK(BM_RoundTrip_MutexDequeBaseline)->UseRealTime();

}  // namespace
