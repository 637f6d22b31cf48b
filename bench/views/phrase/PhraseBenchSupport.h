#pragma once

// What the phrase editor's benchmarks share: the model's framework and the view toolkit, the
// headless graph port and the player preferences, and a song whose selected instrument the
// benchmark fills with phrases. Members are made in this order and torn down in reverse, so
// the views a benchmark adds last go first.

#include "app/platform/headless/HeadlessGraphPort.h"
#include "bench/model/ModelBenchFramework.h"
#include "bench/views/ViewBenchToolkit.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"

class TPhraseBenchSong {
public:
  TPhraseBenchSong() {
    TGraphPort::CreateInstanceOf<THeadlessGraphPort>()->OnCreated();
    TPlayerPrefs::CreateInstance()->OnCreated();
    // Once per process, as the other song benchmarks register them.
    static const bool registered = [] {
      RegisterSongModelClasses();
      return true;
    }();
    (void)registered;
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->mSelectedInstrumentIndex = 0;
  }
  ~TPhraseBenchSong() {
    mSong = nullptr;
    TPlayerPrefs::DestroyInstance();
    TGraphPort::DestroyInstance();
  }
  TPhraseBenchSong(const TPhraseBenchSong&) = delete;
  TPhraseBenchSong& operator=(const TPhraseBenchSong&) = delete;

  TInstrumentPhraseGenerator& Generator() const { return mSong->SelectedInstrument()->PhraseGenerator(); }

  // The model's framework first (it makes the weak-reference registry for the process), then
  // the toolkit; both outlive the views.
  struct TFrameworkStarted {
    TFrameworkStarted() { StartModelBenchFramework(); }
  } mFramework;
  TViewBenchToolkit mToolkit;
  TPtr<TKorvaneSong> mSong;
};
