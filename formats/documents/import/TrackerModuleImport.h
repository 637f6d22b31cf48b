#pragma once

// The one entry for tracker modules that the file handler's module song reader calls, with the
// song file type its detector gave: 0 Amiga MOD, 1 FastTracker 2 XM, 2 Impulse Tracker IT.
// Each type's importer makes the song and installs it (or reports why not) itself.
//
//   TFileHandler::SetFormatReader(TFileHandler::kReaderModuleSong,
//                                 [](const TDirectory& folder, const TString& fileName, int type, bool) {
//                                   return ImportTrackerModule(folder, fileName, type);
//                                 });
//
// A new module format adds its importer to the table in TrackerModuleImport.cpp.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "model/pattern/PatternPool.h"

#include <optional>

class TKorvaneSong;
class TLegacyCellBuffer;

// The importer of the type, false when a song was not installed. A type without an importer
// is reported as a file type that cannot be loaded.
bool ImportTrackerModule(const TDirectory& folder, const TString& fileName, int type);

// Whether the type has an importer.
bool HasTrackerModuleImporter(int type);

// The song's number of instruments, as a module sets it: without the undo step that the song's
// own operation records (and writes to the undo file), since a loaded song starts with no
// history.
void SetModuleInstrumentCount(TKorvaneSong& song, int count);

// A module's song as its importer builds it. From the build's start the song's pool holds its
// line writes (TPatternPool::TLineWriteHold): the slots' caches and the parameters' automation
// states follow the patterns, tracks and sequence the importer makes and the lines stored at the
// end once, instead of at each change.
//
//   TTrackerModuleSongBuild build(song);
//   ...                                   // header, patterns into cells, instruments
//   build.Finish(cells);
class TTrackerModuleSongBuild {
public:
  explicit TTrackerModuleSongBuild(TKorvaneSong& song);
  ~TTrackerModuleSongBuild();
  TTrackerModuleSongBuild(const TTrackerModuleSongBuild&) = delete;
  TTrackerModuleSongBuild& operator=(const TTrackerModuleSongBuild&) = delete;

  // The last steps, for cells decoded in the old binary song's codes: the initial tempo, speed
  // and volume commands inserted beside the cells, every line converted to the current commands
  // and stored once, every track showing the columns it uses, the rest of the fix-ups of
  // converted songs; then, the hold ended, the queued conversions, the layers and the sample
  // overviews.
  void Finish(TLegacyCellBuffer& cells);

private:
  TKorvaneSong& mSong;
  std::optional<TPatternPool::TLineWriteHold> mHold;
};
