// 10,000 changes of a plug-in device's mirror parameter on the Audio role, forwarded to the
// plug-in (index look-up under the spin lock, the change counts, the call into the plug-in),
// against 10,000 direct calls into the same plug-in, in the same run. The ratio is what the
// mirror costs per automated plug-in parameter change.
//
//   BM_MirrorChangesForwarded: 10,000 SetValue calls on the mirror's audio value
//   BM_DirectPluginCalls: the same values passed to the plug-in directly

#include "base/threads/ThreadManager.h"
#include "bench/model/ModelBenchFramework.h"
#include "model/devices/AudioPluginDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kForwarderBenchChangeCount = 10000;

// A plug-in with 16 parameters that only stores what it is given.
class TForwarderBenchPlugin : public TAudioPlugin {
public:
  int ParameterCount() const override { return 16; }
  float ParameterValue(int index) const override { return mValues[static_cast<std::size_t>(index)]; }
  void ApplyParameterValue(int index, float value) override { mValues[static_cast<std::size_t>(index)] = value; }
  std::vector<float> mValues = std::vector<float>(16, 0.0f);

protected:
  void Process(float* const*, float* const*, int) override {}
};

float ForwarderBenchValue(int i) { return static_cast<float>(i % 1000 + 1) / 1001.0f; }

void BM_MirrorChangesForwarded(benchmark::State& state) {
  StartModelBenchFramework();
  const TPtr<TForwarderBenchPlugin> plugin(new TForwarderBenchPlugin());
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  device->SetPluginInstance(plugin.Get());
  device->SyncParameters();
  TFilterDeviceParameter::TParameterAudioFloatObservable& value = device->MirrorParameter(7)->AudioValue();
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    for (int i = 0; i < kForwarderBenchChangeCount; ++i) {
      value.SetValue(ForwarderBenchValue(i));
    }
    benchmark::DoNotOptimize(plugin->mValues[7]);
  }
  if (plugin->mValues[7] != value.Value()) {
    state.SkipWithError("the plug-in did not follow");
  }
}

void BM_DirectPluginCalls(benchmark::State& state) {
  const TPtr<TForwarderBenchPlugin> plugin(new TForwarderBenchPlugin());
  TAudioPlugin& base = *plugin;
  for (auto _ : state) {
    for (int i = 0; i < kForwarderBenchChangeCount; ++i) {
      base.ApplyParameterValue(7, ForwarderBenchValue(i));
    }
    benchmark::DoNotOptimize(plugin->mValues[7]);
  }
}

}  // namespace

BENCHMARK(BM_MirrorChangesForwarded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectPluginCalls)->Unit(benchmark::kMicrosecond);
