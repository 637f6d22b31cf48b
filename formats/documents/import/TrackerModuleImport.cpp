#include "formats/documents/import/TrackerModuleImport.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "document/DocumentRoot.h"
#include "formats/documents/ConvertedSongFixups.h"
#include "formats/documents/import/AmigaModuleImport.h"
#include "formats/documents/import/ExtendedModuleImport.h"
#include "formats/documents/import/ImpulseModuleImport.h"
#include "formats/documents/import/LegacyCellBuffer.h"
#include "formats/documents/legacy/LegacySongFixups.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"

#include <array>

namespace {

using TTrackerModuleImporter = bool (*)(const TDirectory& folder, const TString& fileName);

// By song file type.
constexpr std::array<TTrackerModuleImporter, 3> kTrackerModuleImporters = {
    &ImportAmigaModule,
    &ImportExtendedModule,
    &ImportImpulseModule,
};

TTrackerModuleImporter TrackerModuleImporter(int type) {
  return type >= 0 && type < static_cast<int>(kTrackerModuleImporters.size())
             ? kTrackerModuleImporters[static_cast<std::size_t>(type)]
             : nullptr;
}

}  // namespace

bool HasTrackerModuleImporter(int type) { return TrackerModuleImporter(type) != nullptr; }

bool ImportTrackerModule(const TDirectory& folder, const TString& fileName, int type) {
  if (const TTrackerModuleImporter importer = TrackerModuleImporter(type)) {
    return importer(folder, fileName);
  }
  ShowStatusMessage(ExpandProductPlaceholders(FormatWithString(TString(u"$MProductString can't load files of type %s."),
                                                               ExtractFileExtension(fileName))),
                    2);
  return false;
}

void SetModuleInstrumentCount(TKorvaneSong& song, int count) {
  const TInternalChangeScope unrecorded(&song);
  song.SetNumberOfInstruments(count);
}

TTrackerModuleSongBuild::TTrackerModuleSongBuild(TKorvaneSong& song) : mSong(song) { mHold.emplace(song.PatternPool()); }

TTrackerModuleSongBuild::~TTrackerModuleSongBuild() = default;

void TTrackerModuleSongBuild::Finish(TLegacyCellBuffer& cells) {
  cells.FitTo(mSong);
  cells.ConvertOldSpeeds();
  InsertInitialGlobalCommands(mSong, cells);
  cells.StoreConvertedLines(mSong);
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
