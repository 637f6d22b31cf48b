// One voice's modulation work per 256 frames: a tick of a set with an AHDSR on volume and an
// LFO on cutoff plus the stereo filter block, against the same with a set that holds only its
// mixer and the same filter.

#include "base/threads/ThreadManager.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationState.h"

#include <benchmark/benchmark.h>

#include <vector>

class TPlayerEngine;
TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kModulationBenchFrames = 256;
// "LP Moog" of the third filter generation.
constexpr int kModulationBenchFilterType = 3;

TPtr<TSampleModulationSet> ModulationBenchDocument(bool withDevices) {
  TPtr<TSampleModulationSet> set(new TSampleModulationSet());
  set->mFilterType = kModulationBenchFilterType;
  set->Devices().AppendNode(new TSampleMixerModulationDevice());
  if (withDevices) {
    auto* ahdsr = new TSampleAhdsrModulationDevice();
    ahdsr->mTarget.SetValue(TInstrumentTypes::kModulationTargetVolume);
    set->Devices().AppendNode(ahdsr);
    auto* lfo = new TSampleLfoModulationDevice();
    lfo->mTarget.SetValue(TInstrumentTypes::kModulationTargetCutoff);
    set->Devices().AppendNode(lfo);
  }
  return set;
}

void RunModulationBench(benchmark::State& state, bool withDevices) {
  EngineBenchEngine();
  TPtr<TSampleModulationSet> document = ModulationBenchDocument(withDevices);
  TPtr<TPlayerSampleModulationSet> set(new TPlayerSampleModulationSet(nullptr, nullptr, document.Get()));
  if (withDevices) {
    auto& ahdsr = static_cast<TPlayerSampleAhdsrModulationDevice&>(*set->Device(1));
    ahdsr.mAttack = 50.0f;
    ahdsr.mDecay = 200.0f;
    ahdsr.mSustain = 0.5f;
    ahdsr.mRelease = 300.0f;
    static_cast<TPlayerSampleLfoModulationDevice&>(*set->Device(2)).mFrequency = 3.0f;
  }
  TPlayerSampleModulationState voice;
  std::vector<float> left(kModulationBenchFrames);
  std::vector<float> right(kModulationBenchFrames);
  for (int i = 0; i < kModulationBenchFrames; ++i) {
    left[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % 4000 - 2000);
    right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The block is filtered again and again in place: its tail must not turn denormal.
  const TScopedFlushToZero flushToZero;
  voice.Attach(set.Get(), 60, 100, false, true, nullptr);
  for (auto _ : state) {
    float volume = 1.0f;
    float panning = 0.0f;
    float pitch = 0.0f;
    voice.ProcessTick(0, 60, 100, 1.0, volume, panning, pitch);
    voice.FilterStereo(left.data(), right.data(), kModulationBenchFrames);
    benchmark::DoNotOptimize(volume);
    benchmark::DoNotOptimize(left[kModulationBenchFrames - 1]);
  }
  voice.Detach();
  state.SetItemsProcessed(state.iterations() * kModulationBenchFrames);
}

void BM_ModulationTickAndFilterAhdsrAndLfo(benchmark::State& state) { RunModulationBench(state, true); }
BENCHMARK(BM_ModulationTickAndFilterAhdsrAndLfo);

void BM_ModulationTickAndFilterMixerOnlyBaseline(benchmark::State& state) { RunModulationBench(state, false); }
BENCHMARK(BM_ModulationTickAndFilterMixerOnlyBaseline);

}  // namespace
