#pragma once

// Multi-sample files (".sfz"): the samples of the selected instrument as one text file of
// regions beside a folder "<name> Samples" that holds one audio file per sample with data.
//
//   ImportMultiSampleFile(TDirectory(u"/home/me/Kits/"), TString(u"Drums.sfz"));
//   ExportSfzMultiSample(TDirectory(u"/home/me/Kits/"), TString(u"Drums"));   // Drums.sfz
//
// Both work on the current song's selected instrument, on the GUI thread of the caller; they
// report through status messages and answer false on failure. An import first reads every
// region's file (through the reading runner, which may run the reading on another thread behind
// a progress dialog with "Cancel"), then replaces all of the instrument's samples through the
// instrument's undoable operations in one batch: the keyzones and the views' rows are rebuilt
// once, not per region. A cancelled reading leaves the instrument as it was.
//
// A multi-sample file comes from outside and its regions may name any path: the import reads
// a region's sample only when its path resolves to a regular file (never a device, FIFO or
// folder) and references the resolved path. The export replaces an earlier samples folder only
// when it holds nothing but sample files.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "formats/sfz/MultiSampleFile.h"

#include <atomic>
#include <cstdint>
#include <functional>

// The reading of an import's region files: progress 0 … 1 as files are read; a cancel request
// ends the reading before the next file. Both may be read and written on any thread.
struct TMultiSampleReadProgress {
  std::atomic<float> mProgress{0.0f};
  std::atomic<bool> mCancel{false};
};
// Runs `read` once, on any thread, and returns when it is done. `read` touches no model and no
// view; `regionCount` tells how long it may take. Without a runner it runs on the caller's thread.
using TMultiSampleReadRunner =
    std::function<void(int regionCount, TMultiSampleReadProgress& progress, const std::function<void()>& read)>;

bool ImportMultiSampleFile(const TDirectory& folder, const TString& fileName,
                           const TMultiSampleReadRunner& runReading = {});
bool ExportSfzMultiSample(const TDirectory& folder, const TString& fileName);

// The import's estimate of the memory that the regions' existing sample files take, as the
// number shown in its question: 4 * floor(total / 2^21), with Ogg Vorbis and MP3 files counted
// ten times and FLAC files twice their size. Only regular files count; none is read.
int64_t EstimatedMultiSampleSize(const TMultiSampleFile::TSampleFiles& sampleFiles);
// From which estimate on the import asks before it goes on.
constexpr int64_t kMultiSampleSizeQuestionThreshold = 250;
