// The engine's block walk over an empty song against the least a block costs: clearing the
// host's outputs.

#include "base/core/WeakPtr.h"
#include "base/instance/SystemGlobals.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentTypeRegistry.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "player/engine/PlayerModule.h"
#include "player/engine/PlayerEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Builds one playing engine on first request and times its block processing against a plain zero
// fill of equally sized buffers. Both benchmarks take their channels from the same struct, run at
// the same block lengths and count frames as items, so their rates compare directly. The engine is
// shared state: whichever benchmark asks first pays for the set-up, outside its timed loop.
constexpr int kEngineBenchPairs = 2;
constexpr int kEngineBenchLongestBlock = 1024;

}  // namespace

// The thread system, the document framework, the player module and one engine over an empty
// song, made once; the benchmark thread is the GUI thread and plays the Audio role for blocks.
TPlayerEngine& EngineBenchEngine() {
  // The lambda runs on the first call only. The engine is held by a plain pointer that nothing
  // here deletes, so references to it stay valid between benchmarks.
  static TPlayerEngine* engine = [] {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
    if (!WeakReferenceRegistryExists()) {
      CreateWeakReferenceRegistry();
    }
    TSystemGlobals::CreateInstance()->OnCreated();
    InitDocumentFramework();
    CreatePlayerPrefs();
    // Static, so that the song outlives the lambda and the engine built over it keeps a live
    // document.
    static TPtr<TKorvaneSong> song(new TKorvaneSong(4));
    TPlayerEngine* made = TPlayerEngine::CreateInstance(song.Get());
    made->mBlockSize = kEngineBenchLongestBlock;
    made->SetBlockSize(kEngineBenchLongestBlock);
    made->mNumOutputs = kEngineBenchPairs;
    made->SetNumOutputs(kEngineBenchPairs);
    return made;
  }();
  return *engine;
}

namespace {

struct TEngineBenchChannels {
  TEngineBenchChannels() : mStorage(2 * kEngineBenchPairs, std::vector<float>(kEngineBenchLongestBlock, 1.0f)) {
    for (int pair = 0; pair < kEngineBenchPairs; ++pair) {
      // Pair 1 takes buffers 2 and 3. The pointers hold only while mStorage is neither resized nor
      // copied.
      mLeft.push_back(mStorage[2 * pair].data());
      mRight.push_back(mStorage[2 * pair + 1].data());
    }
  }
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mLeft;
  std::vector<float*> mRight;
};

void BM_EngineProcessEmptySong(benchmark::State& state) {
  TPlayerEngine& engine = EngineBenchEngine();
  const int frames = static_cast<int>(state.range(0));
  TEngineBenchChannels outputs;
  // Entered after the engine exists, so a first call's set-up does not run in the Audio role.
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    engine.ProcessWithoutDenormals({}, {}, {outputs.mLeft.data(), kEngineBenchPairs},
                                   {outputs.mRight.data(), kEngineBenchPairs}, frames, nullptr);
    benchmark::DoNotOptimize(outputs.mLeft[0][frames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
// Lengths must stay within 1 to 1024, the size of each channel buffer.
BENCHMARK(BM_EngineProcessEmptySong)->Arg(64)->Arg(256)->Arg(1024);

void BM_ClearOutputsBaseline(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  TEngineBenchChannels outputs;
  for (auto _ : state) {
    for (int pair = 0; pair < kEngineBenchPairs; ++pair) {
      std::fill_n(outputs.mLeft[pair], frames, 0.0f);
      std::fill_n(outputs.mRight[pair], frames, 0.0f);
    }
    benchmark::DoNotOptimize(outputs.mLeft[0][frames - 1]);
    // Makes the compiler treat every fill as observed; the line above names just one sample.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ClearOutputsBaseline)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
