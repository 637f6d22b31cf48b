// A note column rendering 13 sounding voices per 256 frames at 44.1 kHz (twelve held, the
// oldest fading after the steal of the 13th note), against the same 13 voices rendered
// directly. The ratio is the column's own overhead: its scheduler walk, the activity checks
// and the published voice snapshot.

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kColumnBenchFrames = 256;
constexpr unsigned kColumnBenchSampleFrames = 441000;
constexpr TCharacterPair kColumnBenchEmpty = MakeCharacterPair('F', 'F');

void ColumnBenchPump() {
  for (int pass = 0; pass < 8; ++pass) {
    for (EThreadRole role : kThreadRoles) {
      const TScopedThreadRole as(role);
      TThreadCommunicator::Instance()->ProcessCommands();
    }
  }
}

// A ten-second mono sample whose notes leave each other sounding.
struct TColumnBenchInstrument {
  TColumnBenchInstrument() : mpEngine(&EngineBenchEngine()) {
    TKorvaneSong& song = mpEngine->PlayerSong().SongDocument();
    TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    TSample& sample = *instrument->SampleGenerator().InsertSample(0);
    sample.CreateSampleBuffer(kColumnBenchSampleFrames, 1, 16, 44100);
    float* data = sample.ChannelData(0);
    for (unsigned frame = 0; frame < kColumnBenchSampleFrames; ++frame) {
      data[frame] = 16000.0f * std::sin(0.0625f * static_cast<float>(frame));
    }
    sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
    song.Instruments().AppendNode(instrument.Get());
    mInstrument = song.Instruments().Count() - 1;
    ColumnBenchPump();
  }
  TPlayerEngine* mpEngine;
  int mInstrument = -1;
};

TColumnBenchInstrument& ColumnBenchInstrument() {
  static TColumnBenchInstrument instrument;
  return instrument;
}

bool ColumnBenchNeedsNotes(const TPlayerNoteColumn& column) {
  for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
    const TPlayerSampleChannel& played = column.Voice(voice);
    if (played.State() == TPlayerSampleChannel::kStopped ||
        (played.ReadState().mPosition >> 32) > kColumnBenchSampleFrames - 4 * kColumnBenchFrames) {
      return true;
    }
  }
  return false;
}

void ColumnBenchPlay(TPlayerNoteColumn& column, int instrument) {
  column.KillAll();
  for (int note = 0; note < TPlayerNoteColumn::kVoiceCount; ++note) {
    column.TriggerNoteOn(40 + note, instrument, 0.5f, kColumnBenchEmpty, 0.5f, kColumnBenchEmpty, -1, -1,
                         false, false, -1, false);
  }
}

// What both runs share: a resampler, the buffers and a column bound to the bench song.
struct TColumnBenchRig {
  TColumnBenchRig()
      : mBench(ColumnBenchInstrument()), mpResampler(new TResampler()), mpColumn(new TPlayerNoteColumn()) {
    mpColumn->Bind(&mBench.mpEngine->PlayerSong(), nullptr, nullptr, 0, -1);
  }
  ~TColumnBenchRig() { mpColumn->KillAll(); }
  void PlayWhenNeeded() {
    if (ColumnBenchNeedsNotes(*mpColumn)) {
      ColumnBenchPlay(*mpColumn, mBench.mInstrument);
    }
  }
  TColumnBenchInstrument& mBench;
  std::unique_ptr<TResampler> mpResampler;
  std::unique_ptr<TPlayerNoteColumn> mpColumn;
  std::vector<float> mLeft = std::vector<float>(kColumnBenchFrames);
  std::vector<float> mRight = std::vector<float>(kColumnBenchFrames);
  // Four times the block per channel, as the track's voice scratch holds (the column's Render).
  std::vector<float> mVoices = std::vector<float>(2 * 4 * kColumnBenchFrames);
};

void BM_NoteColumnRenderThirteenVoices(benchmark::State& state) {
  TColumnBenchRig rig;
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    rig.PlayWhenNeeded();
    rig.mpColumn->Render(*rig.mpResampler, rig.mLeft.data(), rig.mRight.data(), kColumnBenchFrames, 0,
                         rig.mVoices.data(), rig.mVoices.data() + 4 * kColumnBenchFrames);
    benchmark::DoNotOptimize(rig.mLeft[kColumnBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kColumnBenchFrames);
}
BENCHMARK(BM_NoteColumnRenderThirteenVoices);

// The baseline: the column only starts the same notes; its 13 voices render one by one.
void BM_NoteColumnThirteenVoicesDirectBaseline(benchmark::State& state) {
  TColumnBenchRig rig;
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    rig.PlayWhenNeeded();
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      rig.mpColumn->Voice(voice).Render(*rig.mpResampler, rig.mLeft.data(), rig.mRight.data(),
                                        kColumnBenchFrames, 0, rig.mVoices.data(),
                                        rig.mVoices.data() + 4 * kColumnBenchFrames);
    }
    benchmark::DoNotOptimize(rig.mLeft[kColumnBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kColumnBenchFrames);
}
BENCHMARK(BM_NoteColumnThirteenVoicesDirectBaseline);

}  // namespace
