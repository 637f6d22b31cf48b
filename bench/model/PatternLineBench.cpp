// Writing 512 pattern lines as XML texts: through the node each thread shares among all its
// lines, against a fresh node made for every line, in the same run. The ratio is what the
// shared node saves: making the node, its bindings and its column nodes for every line.
//
//   BM_LinesThroughTheSharedNode: TPatternLine::ToString of every line
//   BM_LinesThroughFreshNodes: a new TPatternLineNode per line, the line written into it and
//     the node written as the same XML text

#include "base/core/WeakPtr.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/XmlDocument.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineMnemonics.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBenchLineCount = 512;

// The thread system and the document framework as the plug-in's start-up brings them up,
// with the line's node classes and texts; the benchmark thread is the GUI thread.
class TLineBenchFramework {
public:
  TLineBenchFramework() {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
    if (!WeakReferenceRegistryExists()) {
      CreateWeakReferenceRegistry();
    }
    InitDocumentFramework();
    RegisterDocumentClass<TPatternLineNoteColumnNode>(TString(u"TPatternLineNoteColumnNode"));
    RegisterDocumentClass<TPatternLineEffectColumnNode>(TString(u"TPatternLineEffectColumnNode"));
    InitPatternLineMnemonics();
  }
};

// Lines of two note columns and one effect column, as a busy pattern holds them.
const std::vector<TPatternLine>& BenchLines() {
  static const TLineBenchFramework framework;
  static const std::vector<TPatternLine> lines = [] {
    std::vector<TPatternLine> made(kBenchLineCount);
    for (int i = 0; i < kBenchLineCount; ++i) {
      TPatternLine& line = made[static_cast<std::size_t>(i)];
      line.SetLineIndex(i);
      line.SetNoteColumn(
          0,
          {static_cast<uint8_t>(36 + i % 60), 1, MakeCharacterPair('4', '0'),
           TPatternLineNoteColumn::kEmptyVolPan, 0, TPatternLineNoteColumn::kEmptyEffectNumber, 0},
          false);
      line.SetNoteColumn(
          1,
          {static_cast<uint8_t>(48 + i % 12), 2, TPatternLineNoteColumn::kEmptyVolPan,
           MakeCharacterPair('8', '0'), static_cast<uint8_t>(i % 256), MakeCharacterPair('0', 'S'), 16},
          false);
      line.SetEffectColumn(0, {MakeCharacterPair('0', 'V'), static_cast<uint8_t>(i % 256)}, false);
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
