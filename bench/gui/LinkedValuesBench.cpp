// One update pass over a view holding 1,000 linked floats whose values did not change,
// against a plain loop that calls the same 1,000 getters into an array.

#include "gui/core/View.h"
#include "gui/widgets/LinkedViewValue.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kLinkedBenchCount = 1000;

class TLinkedBenchModel {
public:
  explicit TLinkedBenchModel(float value) : mValue(value) {}
  float Volume() const { return mValue; }
  void SetVolume(float value) { mValue = value; }

private:
  float mValue;
};

// Both benchmarks bind delegates to the addresses of these elements, so the returned vector must
// not grow or be reordered once they are bound.
std::vector<TLinkedBenchModel> LinkedBenchModels() {
  std::vector<TLinkedBenchModel> models;
  models.reserve(kLinkedBenchCount);
  for (int i = 0; i < kLinkedBenchCount; ++i) {
    // Gives each model its own value from 0 to 0.999; i = 250 yields about 0.25.
    models.emplace_back(static_cast<float>(i) * 0.001f);
  }
  return models;
}

void BM_RefreshLinkedValues(benchmark::State& state) {
  std::vector<TLinkedBenchModel> models = LinkedBenchModels();
  // Declared after the models, so this reference to the view is released before the models its
  // links point at are destroyed.
  TPtr<TView> view = new TView();
  for (TLinkedBenchModel& model : models) {
    new TLinkedViewValue<float>(view.Get(), {&model, &TLinkedBenchModel::Volume},
                                {&model, &TLinkedBenchModel::SetVolume});
  }
  for (auto _ : state) {
    view->RefreshLinkedValues();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RefreshLinkedValues);

void BM_PlainLoopCallGetters(benchmark::State& state) {
  std::vector<TLinkedBenchModel> models = LinkedBenchModels();
  // Calling through a delegate keeps an indirect call in the baseline; a direct Volume() call
  // could be inlined to a plain float copy.
  std::vector<TDelegate<float()>> getters;
  for (TLinkedBenchModel& model : models) {
    getters.emplace_back(&model, &TLinkedBenchModel::Volume);
  }
  // Sized before timing starts, so the loop writes by index and never allocates.
  std::vector<float> values(kLinkedBenchCount);
  for (auto _ : state) {
    for (int i = 0; i < kLinkedBenchCount; ++i) {
      values[i] = getters[i]();
    }
    // Exposing the array's address lets ClobberMemory force the stores to happen; otherwise the
    // unread values could be optimised away.
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainLoopCallGetters);

}  // namespace
