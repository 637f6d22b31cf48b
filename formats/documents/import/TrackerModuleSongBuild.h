#pragma once

// The last steps of every tracker module's song, shared by the importers below the dispatcher
// (TrackerModuleImport.h) that names them: the instruments made without an undo step and the
// song built under one hold of its pool's line writes.

#include "model/pattern/PatternPool.h"

#include <optional>

class TKorvaneSong;
class TLegacyCellBuffer;

// The song's number of instruments, as a module sets it: without the undo step that the song's
// own operation records (and writes to the undo file), since a loaded song starts with no
// history.
void SetModuleInstrumentCount(TKorvaneSong& song, int count);

// The old binary song's effect of a command that the MOD and XM formats share with one meaning:
// 0 to 2 and 9 as they are, 3 (tone portamento) as 0x05, 4 (vibrato) as 0x0F and F (speed or
// tempo) as 0xF0, each with its parameter. The other commands leave effect and value as they are:
// each format converts those itself.
void ConvertSharedModuleEffect(int command, int parameter, int& effect, int& value);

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
