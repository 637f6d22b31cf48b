// Writing 512 pattern lines as XML texts: through the node each thread shares among all its
// lines, against a fresh node made for every line, in the same run. The ratio is what the
// shared node saves: making the node, its bindings and its column nodes for every line.
//
//   BM_LinesThroughTheSharedNode: TPatternLine::ToString of every line
//   BM_LinesThroughFreshNodes: a new TPatternLineNode per line, the line written into it and
//     the node written as the same XML text

#include "bench/model/ModelBenchSupport.h"
#include "document/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBenchLineCount = 512;

const std::vector<TPatternLine>& BenchLines() {
  static const std::vector<TPatternLine> lines = [] {
    StartPatternLineBenchFramework();
    std::vector<TPatternLine> made;
    for (int i = 0; i < kBenchLineCount; ++i) {
      made.push_back(ModelBenchLine(i));
    }
    return made;
  }();
  return lines;
}

void BM_LinesThroughTheSharedNode(benchmark::State& state) {
  const std::vector<TPatternLine>& lines = BenchLines();
  for (auto _ : state) {
    for (const TPatternLine& line : lines) {
      benchmark::DoNotOptimize(line.ToString());
    }
  }
  state.SetItemsProcessed(state.iterations() * kBenchLineCount);
}

void BM_LinesThroughFreshNodes(benchmark::State& state) {
  const std::vector<TPatternLine>& lines = BenchLines();
  const TString typeName(u"PatternLineNode");
  for (auto _ : state) {
    for (const TPatternLine& line : lines) {
      const TPtr<TPatternLineNode> node(new TPatternLineNode());
      line.WriteToNode(*node);
      node->XmlBinding().SetTypeName(typeName);
      TString text;
      node->XmlBinding().WriteComponent(text);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBenchLineCount);
}

}  // namespace

BENCHMARK(BM_LinesThroughTheSharedNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesThroughFreshNodes)->Unit(benchmark::kMillisecond);
