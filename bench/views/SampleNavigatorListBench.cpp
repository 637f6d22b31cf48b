// One update pass of the sample navigator's list with 64 rows shown, all visible: the pass asks
// for one snapshot of the playing samples and marks the rows from it.
//
//   BM_NavigatorListUpdateSixteenPlaying: 16 of the 64 samples sound (the snapshot, the row
//     lookups and a changed mark set every other pass)
//   BM_NavigatorListUpdateNothingPlaying: the same pass when the snapshot says nothing sounds
//     (the row lookups without a change of marks)
//   BM_NavigatorListUpdateWithoutPlayer: the same pass when there is no player to ask (the
//     baseline: the pass without its snapshot)

#include "bench/views/ViewBenchToolkit.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "views/instrument/SampleNavigatorListView.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kNavigatorBenchSamples = 64;
constexpr int kNavigatorBenchPlaying = 16;

int gNavigatorBenchPass = 0;

// Every fourth sample sounds; on odd passes the set moves by one, so the marks change.
bool NavigatorBenchSixteenPlaying(int, std::vector<bool>& sounding) {
  const int offset = gNavigatorBenchPass++ & 1;
  for (int sample = 0; sample < kNavigatorBenchPlaying; ++sample) {
    const size_t index = size_t(sample * 4 + offset);
    if (index < sounding.size()) {
      sounding[index] = true;
    }
  }
  return true;
}

bool NavigatorBenchNothingPlaying(int, std::vector<bool>&) { return true; }

bool NavigatorBenchNoPlayer(int, std::vector<bool>&) { return false; }

class TNavigatorBenchScene {
public:
  TNavigatorBenchScene() {
    TPlayerPrefs::CreateInstance()->OnCreated();
    // Once per process, as the other song benchmarks register them.
    static const bool registered = [] {
      RegisterSongModelClasses();
      return true;
    }();
    (void)registered;
    mSong = new TKorvaneSong(4);
    mSong->InsertTrack(0);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->mSelectedInstrumentIndex = 0;
    for (int index = 0; index < kNavigatorBenchSamples; ++index) {
      instrument->SampleGenerator().InsertSample(index);
    }
    mList = new TSampleNavigatorListView(nullptr, nullptr, mSong.Get());
    mList->SetSize(320, TSampleNavigatorListView::kRowHeight * (kNavigatorBenchSamples + 4));
  }
  ~TNavigatorBenchScene() {
    TSampleNavigatorListView::SetPlayingSamplesQuery(nullptr);
    mList = nullptr;
    mSong = nullptr;
    TPlayerPrefs::DestroyInstance();
  }
  TNavigatorBenchScene(const TNavigatorBenchScene&) = delete;
  TNavigatorBenchScene& operator=(const TNavigatorBenchScene&) = delete;

  TSampleNavigatorListView& List() const { return *mList; }

private:
  TPtr<TKorvaneSong> mSong;
  TPtr<TSampleNavigatorListView> mList;
};

void RunNavigatorListUpdate(benchmark::State& state, TSampleNavigatorListView::TPlayingSamplesQuery query) {
  const TViewBenchToolkit toolkit;
  {
    const TNavigatorBenchScene scene;
    TSampleNavigatorListView::SetPlayingSamplesQuery(query);
    if (scene.List().ItemCount() != kNavigatorBenchSamples ||
        scene.List().VisibleRowCount() < kNavigatorBenchSamples) {
      state.SkipWithError("the list does not show every row");
      return;
    }
    for (auto _ : state) {
      scene.List().OnUpdate();
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNavigatorBenchSamples);
  }
}

void BM_NavigatorListUpdateSixteenPlaying(benchmark::State& state) {
  RunNavigatorListUpdate(state, &NavigatorBenchSixteenPlaying);
}
BENCHMARK(BM_NavigatorListUpdateSixteenPlaying);

void BM_NavigatorListUpdateNothingPlaying(benchmark::State& state) {
  RunNavigatorListUpdate(state, &NavigatorBenchNothingPlaying);
}
BENCHMARK(BM_NavigatorListUpdateNothingPlaying);

void BM_NavigatorListUpdateWithoutPlayer(benchmark::State& state) {
  RunNavigatorListUpdate(state, &NavigatorBenchNoPlayer);
}
BENCHMARK(BM_NavigatorListUpdateWithoutPlayer);

}  // namespace
