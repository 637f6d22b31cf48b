// Ten thousand MIDI monitor lines (notes, controllers, pitch bend and clock in turn, as a busy
// input brings them): the monitor's line texts with their names, against snprintf of the same
// fields (time, bytes, device, channel, type, subtype, value) into one char buffer.

#include "base/text/String.h"
#include "views/instrument/midi/MidiMonitorLines.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kMidiMonitorBenchLines = 10000;

TMidiMessage BenchMessage(int i) {
  switch (i % 4) {
    case 0: return {static_cast<uint8_t>(0x90 | (i & 15)), static_cast<uint8_t>(i % 128), 100, 0.0f};
    case 1: return {0xB0, 7, static_cast<uint8_t>(i % 128), 0.0f};
    case 2: return {0xE0, static_cast<uint8_t>(i % 128), 64, 0.0f};
    default: return {0xF8, 0, 0, 0.0f};
  }
}

void BM_MidiMonitorLines(benchmark::State& state) {
  const TString device(u"Plugin: Host In");
  for (auto _ : state) {
    int characters = 0;
    for (int i = 0; i < kMidiMonitorBenchLines; ++i) {
      characters += MidiMonitorMessageLine(static_cast<uint32_t>(i) * 37u, device, BenchMessage(i)).Length();
    }
    benchmark::DoNotOptimize(characters);
  }
  state.SetItemsProcessed(state.iterations() * kMidiMonitorBenchLines);
}
BENCHMARK(BM_MidiMonitorLines)->Unit(benchmark::kMicrosecond);

// The baseline: the same fields, with the names already known, printed by snprintf.
void BM_MidiMonitorLinesSnprintfBaseline(benchmark::State& state) {
  static const char* const kTypes[] = {"Note On", "Control Change", "Pitch Bend", "Sys Realtime"};
  static const char* const kSubtypes[] = {"C-5", "CC 7 [Channel Volume MSB]", "", "MIDI Clock Tick"};
  char line[256];
  for (auto _ : state) {
    int characters = 0;
    for (int i = 0; i < kMidiMonitorBenchLines; ++i) {
      const TMidiMessage message = BenchMessage(i);
      const uint32_t ms = static_cast<uint32_t>(i) * 37u;
      characters += std::snprintf(line, sizeof line, "%u:%02u:%02u.%03u   %02X %02X %02X   %-20.20s   %02d   %-18s   %-30s   %d",
                                  ms / 3600000u, ms / 60000u % 60u, ms / 1000u % 60u, ms % 1000u, message.mStatus,
                                  message.mData1, message.mData2, "Plugin: Host In", (message.mStatus & 15) + 1,
                                  kTypes[i % 4], kSubtypes[i % 4], message.mData2);
    }
    benchmark::DoNotOptimize(characters);
  }
  state.SetItemsProcessed(state.iterations() * kMidiMonitorBenchLines);
}
BENCHMARK(BM_MidiMonitorLinesSnprintfBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
