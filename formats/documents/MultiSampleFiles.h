#pragma once

// Multi-sample files (".sfz"): the samples of the selected instrument as one text file of
// regions beside a folder "<name> Samples" that holds one audio file per sample with data.
//
//   ImportMultiSampleFile(TDirectory(u"/home/me/Kits/"), TString(u"Drums.sfz"));
//   ExportSfzMultiSample(TDirectory(u"/home/me/Kits/"), TString(u"Drums"));   // Drums.sfz
//
// Both work on the current song's selected instrument, on the GUI thread of the caller; they
// report through status messages and answer false on failure. An import replaces all of the
// instrument's samples step by step through the instrument's undoable operations.
//
// A multi-sample file comes from outside and its regions may name any path: the import reads
// a region's sample only when its path resolves to a regular file (never a device, FIFO or
// folder) and references the resolved path. The export replaces an earlier samples folder only
// when it holds nothing but sample files.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "formats/sfz/MultiSampleFile.h"

#include <cstdint>

bool ImportMultiSampleFile(const TDirectory& folder, const TString& fileName);
bool ExportSfzMultiSample(const TDirectory& folder, const TString& fileName);

// The import's estimate of the memory that the regions' existing sample files take, as the
// number shown in its question: 4 * floor(total / 2^21), with Ogg Vorbis and MP3 files counted
// ten times and FLAC files twice their size. Only regular files count; none is read.
int64_t EstimatedMultiSampleSize(const TMultiSampleFile::TSampleFiles& sampleFiles);
// From which estimate on the import asks before it goes on.
constexpr int64_t kMultiSampleSizeQuestionThreshold = 250;
