#include "formats/documents/import/TrackerModuleSongBuild.h"

#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "formats/documents/ConvertedSongFixups.h"
#include "formats/documents/import/LegacyCellBuffer.h"
#include "formats/documents/legacy/LegacySongFixups.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"

void SetModuleInstrumentCount(TKorvaneSong& song, int count) {
  const TInternalChangeScope unrecorded(&song);
  song.SetNumberOfInstruments(count);
}

void ConvertSharedModuleEffect(int command, int parameter, int& effect, int& value) {
  switch (command) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x9:
      effect = command;
      break;
    case 0x3:
      effect = 0x05;
      break;
    case 0x4:
      effect = 0x0F;
      break;
    case 0xF:
      effect = 0xF0;
      break;
    default:
      return;
  }
  value = parameter;
}

TTrackerModuleSongBuild::TTrackerModuleSongBuild(TKorvaneSong& song) : mSong(song) { mHold.emplace(song.PatternPool()); }

void TTrackerModuleSongBuild::Finish(TLegacyCellBuffer& cells) {
  cells.FitTo(mSong);
  cells.ConvertOldSpeeds();
  InsertInitialGlobalCommands(mSong, cells);
  {
    // The song is nobody's but this thread's until its importer installs it, and its lines are
    // data that no other thread is handed: the lines take no lock while they are stored, and the
    // slots store them without their list's events, which nobody else hears. A notification
    // posted to another role would end the window early.
    const TUnpublishedLoad unpublished;
    const TUnpublishedLoad::TClaim claim;
    cells.StoreConvertedLines(mSong);
  }
  // The converted lines use the note columns' parts that the cells used.
  for (int i = 0; i < mSong.Tracks().Count(); ++i) {
    mSong.Tracks().At(i)->ShowUsedColumns();
  }
  FixUpLegacySongSettings(mSong);
  // Each slot's caches are built once, before the queued conversions ask them. Songs of this
  // path are never loaded from XML: the queued conversions run here.
  mHold.reset();
  mSong.RunPostLoadActions();
  mSong.ConvertLegacyLayers();
  mSong.RebuildSampleOverviews();
}
