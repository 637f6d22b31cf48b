// Commands between two thread roles against the usual alternative, a std::deque of
// std::function guarded by a mutex, in the same run:
//  - throughput: one thread posts batches of 1, 4, 64 or 1024 commands (GUI to Audio, and
//    Audio to GUI, where the allocation takes no lock) to a thread that serves the target
//    role and drains continuously; an iteration ends when the batch ran;
//  - latency: one round trip, GUI -> Audio -> GUI, each side draining its own queue.
// Both queues take whole lists at once on the consumer side, so the difference is the
// lock-free push and the pooled command memory.

#include "base/core/GlobalStorage.h"
#include "base/threads/Command.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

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
          while (!mStop.load(std::memory_order_relaxed)) {
            queue.Drain();
            _mm_pause();
          }
        }) {}
  ~TMutexQueueThread() {
    mStop = true;
    mThread.join();
  }

private:
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

std::atomic<int64_t> gExecuted{0};

class TCountCommand : public TCommand {
public:
  void Execute() override { gExecuted.fetch_add(1, std::memory_order_relaxed); }
};

void WaitForExecuted(int64_t target) {
  while (gExecuted.load(std::memory_order_acquire) < target) {
    _mm_pause();
  }
}

// --- throughput ----------------------------------------------------------------------------

// Posts batches of state.range(0) items with `post` and waits until each batch ran.
template <class TPost>
void MeasureThroughput(benchmark::State& state, TPost&& post) {
  const int batch = static_cast<int>(state.range(0));
  gExecuted = 0;
  int64_t target = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      post();
    }
    target += batch;
    WaitForExecuted(target);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

void CountExecution() { gExecuted.fetch_add(1, std::memory_order_relaxed); }

void BM_Throughput_CommandClass(benchmark::State& state) {
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  MeasureThroughput(state,
                    [communicator] { communicator->PostCommand(kThreadRoleAudio, new TCountCommand()); });
}
BENCHMARK(BM_Throughput_CommandClass)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

// The audio thread's direction: lock-free allocation from the Audio pool.
void BM_Throughput_CommandClassFromAudio(benchmark::State& state) {
  TThreadSystem system;
  TDrainingThread gui(kThreadRoleGui);
  TScopedThreadRole audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  MeasureThroughput(state,
                    [communicator] { communicator->PostCommand(kThreadRoleGui, new TCountCommand()); });
}
BENCHMARK(BM_Throughput_CommandClassFromAudio)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

void BM_Throughput_PostFunction(benchmark::State& state) {
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  MeasureThroughput(state, [communicator] { communicator->PostFunction(kThreadRoleAudio, &CountExecution); });
}
BENCHMARK(BM_Throughput_PostFunction)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

// The same commands posted as one batch: linked on the posting side, one exchange per batch.
void BM_Throughput_CommandBatch(benchmark::State& state) {
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  const int batch = static_cast<int>(state.range(0));
  std::vector<TCommand*> commands(static_cast<std::size_t>(batch));
  gExecuted = 0;
  int64_t target = 0;
  for (auto _ : state) {
    for (TCommand*& command : commands) {
      command = new TCountCommand();
    }
    communicator->PostCommands(kThreadRoleAudio, commands.data(), batch);
    target += batch;
    WaitForExecuted(target);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_Throughput_CommandBatch)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

void BM_Throughput_MutexDequeBaseline(benchmark::State& state) {
  TMutexQueue queue;
  TMutexQueueThread consumer(queue);
  MeasureThroughput(state, [&queue] { queue.Push(&CountExecution); });
}
BENCHMARK(BM_Throughput_MutexDequeBaseline)->Arg(1)->Arg(4)->Arg(64)->Arg(1024)->UseRealTime();

// --- latency: one round trip ---------------------------------------------------------------

void BM_RoundTrip_Commands(benchmark::State& state) {
  TThreadSystem system;
  TDrainingThread audio(kThreadRoleAudio);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  std::atomic<bool> replied{false};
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
  TMutexQueue toAudio;
  TMutexQueue toGui;
  TMutexQueueThread audio(toAudio);
  std::atomic<bool> replied{false};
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
