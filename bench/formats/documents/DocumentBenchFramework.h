#pragma once

// The model framework of the document benchmarks, once: the player's preferences and every
// class a saved instrument and the song it is restored into may hold, as the plug-in's
// start-up registers them.

#include "bench/model/ModelBenchFramework.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/SongModelClasses.h"

inline void StartDocumentBenchFramework() {
  static const bool started = [] {
    StartModelBenchFramework();
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    return true;
  }();
  (void)started;
}
