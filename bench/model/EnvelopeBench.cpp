// Envelope reads and edits against their plain baselines, in the same run.
//
//   BM_EnvelopeValueAt: 4096 values of a Lines envelope of 4096 points (binary search for the
//     segment), against BM_EnvelopeLinearScanValues: the same values found by walking the
//     points from the start, as a reader without the order would.
//   BM_EnvelopeBatchedPoints: 256 points added in one operation with an observer attached (one
//     snapshot), against BM_EnvelopeSinglePoints: the same points added one operation each (a
//     snapshot each); both start from an empty envelope.

#include "bench/model/ModelBenchFramework.h"
#include "document/DocumentClassRegistry.h"
#include "model/devices/Envelope.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace {

constexpr int kEnvelopeBenchPoints = 4096;
constexpr int kEnvelopeBenchSpacing = 10;
constexpr int kEnvelopeBenchEdits = 256;

TPtr<TEnvelope> EnvelopeBenchEnvelope() {
  TPtr<TEnvelope> envelope(new TEnvelope());
  envelope->mLength = kEnvelopeBenchPoints * kEnvelopeBenchSpacing;
  for (int i = 0; i < kEnvelopeBenchPoints; ++i) {
    envelope->PointList().Append(TEnvelopePoint(i * kEnvelopeBenchSpacing, static_cast<float>(i % 7) / 7.0f));
  }
  return envelope;
}

int EnvelopeBenchTime(int i) { return (i * 7919) % (kEnvelopeBenchPoints * kEnvelopeBenchSpacing); }

void BM_EnvelopeValueAt(benchmark::State& state) {
  StartModelBenchFramework();
  const TPtr<TEnvelope> envelope = EnvelopeBenchEnvelope();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kEnvelopeBenchPoints; ++i) {
      sum += envelope->ValueAt(EnvelopeBenchTime(i), 0.0f);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_EnvelopeLinearScanValues(benchmark::State& state) {
  StartModelBenchFramework();
  const TPtr<TEnvelope> envelope = EnvelopeBenchEnvelope();
  std::vector<TEnvelopePoint> points;
  envelope->GetPoints(points);
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kEnvelopeBenchPoints; ++i) {
      const int time = EnvelopeBenchTime(i);
      std::size_t next = 0;
      while (next < points.size() && points[next].mTime < time) {
        ++next;
      }
      if (next == 0 || next == points.size()) {
        sum += points[next == 0 ? 0 : points.size() - 1].mValue;
        continue;
      }
      const TEnvelopePoint& a = points[next - 1];
      const TEnvelopePoint& b = points[next];
      const double u = static_cast<double>(time - a.mTime) / (b.mTime - a.mTime);
      sum += static_cast<float>(a.mValue * (1.0 - u) + b.mValue * u);
    }
    benchmark::DoNotOptimize(sum);
  }
}

// Counts the snapshots it is sent.
class TEnvelopeBenchObserver : public TObserver {
public:
  TEnvelopeBenchObserver() : TObserver(kThreadRoleGui) {}
  void OnContentChanged(TObservable*, int code) { mEvents += code == TObservable::kDidChange ? 1 : 0; }
  int mEvents = 0;
};

template <class TEdit>
void RunEnvelopeEditBench(benchmark::State& state, TEdit edit) {
  StartModelBenchFramework();
  const TPtr<TEnvelope> envelope(new TEnvelope());
  envelope->mLength = kEnvelopeBenchEdits * kEnvelopeBenchSpacing;
  const TPtr<TEnvelopeBenchObserver> observer(new TEnvelopeBenchObserver());
  envelope->ContentChangedObservable().AddNotifier(observer.Get(), &TEnvelopeBenchObserver::OnContentChanged);
  for (auto _ : state) {
    envelope->DeleteAllPoints();
    edit(*envelope);
    benchmark::DoNotOptimize(envelope->PointCount());
  }
  envelope->ContentChangedObservable().RemoveNotifier(observer.Get(), &TEnvelopeBenchObserver::OnContentChanged);
}

void BM_EnvelopeBatchedPoints(benchmark::State& state) {
  std::deque<TEnvelopePoint> points;
  for (int i = 0; i < kEnvelopeBenchEdits; ++i) {
    points.emplace_back(i * kEnvelopeBenchSpacing, 0.5f);
  }
  RunEnvelopeEditBench(state, [&points](TEnvelope& envelope) { envelope.AddPoints(points); });
}

void BM_EnvelopeSinglePoints(benchmark::State& state) {
  RunEnvelopeEditBench(state, [](TEnvelope& envelope) {
    for (int i = 0; i < kEnvelopeBenchEdits; ++i) {
      envelope.AddPoint(i * kEnvelopeBenchSpacing, 0.5f, 0.0f);
    }
  });
}

}  // namespace

BENCHMARK(BM_EnvelopeValueAt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeLinearScanValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeBatchedPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeSinglePoints)->Unit(benchmark::kMicrosecond);
