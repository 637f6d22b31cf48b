// Normalising a 10-minute stereo 44.1 kHz selection (the peak search and the boost of every
// value) against a plain pass that only finds the minimum and maximum of the same floats, in
// the same run. Between iterations, outside the timing, the data is brought back to half
// scale, so every timed Normalize boosts it by 2.
//
//   BM_NormalizeSelection: TSampleProcessor::Normalize over the whole sample, both channels
//   BM_MinMaxPass: std::minmax_element over both channels

#include "base/desktop/MessageBoxes.h"
#include "bench/model/ModelBenchFramework.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNormalizeBenchFrames = 10 * 60 * 44100;

// A song whose selected sample holds the 10 minutes, all selected, peaking at 16383.5.
TKorvaneSong& NormalizeBenchSong() {
  static const TPtr<TKorvaneSong> song = [] {
    StartModelBenchFramework();
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    TPtr<TKorvaneSong> made(new TKorvaneSong(4));
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    TSample& sample = *instrument->SampleGenerator().InsertSample(0);
    sample.CreateSampleBuffer(kNormalizeBenchFrames, 2, 32, 44100);
    for (int channel = 0; channel < 2; ++channel) {
      float* data = sample.ChannelData(channel);
      for (int i = 0; i < kNormalizeBenchFrames; ++i) {
        data[i] = 16383.5f * std::sin(0.0031f * float(i) + float(channel));
      }
    }
    made->Instruments().AppendNode(instrument.Get());
    made->SetSelectedInstrumentIndex(0);
    made->SelectSample(0);
    sample.SetSelectionRange(0, kNormalizeBenchFrames);
    sample.SetSelectedChannel(2);
    return made;
  }();
  return *song;
}

void BM_NormalizeSelection(benchmark::State& state) {
  TKorvaneSong& song = NormalizeBenchSong();
  const TScopedInfoSuppression quiet;
  const TPtr<TSampleProcessor> processor(new TSampleProcessor(nullptr, &song));
  TSample& sample = *song.GetSelectedSample();
  for (auto _ : state) {
    processor->Normalize();
    benchmark::DoNotOptimize(sample.ChannelData(1)[kNormalizeBenchFrames - 1]);
    state.PauseTiming();
    for (int channel = 0; channel < 2; ++channel) {
      float* data = sample.ChannelData(channel);
      std::transform(data, data + kNormalizeBenchFrames, data, [](float value) { return value * 0.5f; });
    }
    state.ResumeTiming();
  }
}

void BM_MinMaxPass(benchmark::State& state) {
  TSample& sample = *NormalizeBenchSong().GetSelectedSample();
  for (auto _ : state) {
    float lowest = 0.0f;
    float highest = 0.0f;
    for (int channel = 0; channel < 2; ++channel) {
      const float* data = sample.ChannelData(channel);
      const auto [minimum, maximum] = std::minmax_element(data, data + kNormalizeBenchFrames);
      lowest = std::min(lowest, *minimum);
      highest = std::max(highest, *maximum);
    }
    benchmark::DoNotOptimize(lowest);
    benchmark::DoNotOptimize(highest);
  }
}

BENCHMARK(BM_NormalizeSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinMaxPass)->Unit(benchmark::kMillisecond);

}  // namespace
