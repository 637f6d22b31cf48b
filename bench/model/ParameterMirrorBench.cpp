// 10,000 changes of a parameter's audio value made on the Audio role and mirrored into its
// document value on the GUI role (the posted notifications run, each setting mValue inside an
// internal change), against storing the same 10,000 values into a plain array, in the same run.
// The ratio is what the two-value mirror costs per playback change.
//
//   BM_AudioValueChangesMirrored: 10,000 SetValue calls on the Audio role, then the GUI queue
//     drained
//   BM_PlainArrayStores: the same values stored into a float array

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "bench/model/ModelBenchFramework.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/FilterDeviceParameter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kMirrorBenchChangeCount = 10000;

class TMirrorBenchRoot : public TDocumentRoot {
public:
  TMirrorBenchRoot()
      : mpParameter(new TFilterDeviceParameter(TString(u"Cutoff"), TRange<float>(0.0f, 1.0f), 0.0f,
                                               TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                               TFilterDeviceParameter::kMixerAndDevice)) {
    AddNodeMember(mpParameter.Get(), MemberNameToElementName(TString(u"mpCutoff")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TFilterDeviceParameter> mpParameter;
};

float MirrorBenchValue(int i) { return static_cast<float>(i % 1000) / 1000.0f; }

void BM_AudioValueChangesMirrored(benchmark::State& state) {
  StartModelBenchFramework();
  TPtr<TMirrorBenchRoot> root(new TMirrorBenchRoot());
  TFilterDeviceParameter& parameter = *root->mpParameter;
  for (auto _ : state) {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (int i = 0; i < kMirrorBenchChangeCount; ++i) {
        parameter.AudioValue().SetValue(MirrorBenchValue(i));
      }
    }
    TThreadCommunicator::Instance()->ProcessCommands();
    benchmark::DoNotOptimize(parameter.mValue.Value());
  }
  if (parameter.mValue.Value() != parameter.AudioValue().Value()) {
    state.SkipWithError("the document value did not follow");
  }
}

void BM_PlainArrayStores(benchmark::State& state) {
  std::vector<float> values(kMirrorBenchChangeCount);
  for (auto _ : state) {
    for (int i = 0; i < kMirrorBenchChangeCount; ++i) {
      values[static_cast<std::size_t>(i)] = MirrorBenchValue(i);
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_AudioValueChangesMirrored)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainArrayStores)->Unit(benchmark::kMicrosecond);
