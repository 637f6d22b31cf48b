#pragma once

// The save of a document with its sample data as a zip archive (instrument and song files).
//
// The document member comes first, deflated at level 9, then one member per sample that holds
// data and is no alias, stored (a WAV member deflated at level 1 when the sample format
// preference is "Wav (gzipped)"). When a file exists at the final path the archive is written
// beside it under the final path plus ".tmp" and moved over it only once it is complete and
// closed, so a failure never leaves a half-replaced document: the old file stays as it was
// (with a partial ".tmp" beside it). The members are made in memory (the document's XML, then
// each sample's file in turn), so no temporary folder or scratch file is involved.
//
// Failures are reported as status messages and answered with false; the texts of a failure
// name the final path where they would name the temporary folder. Runs on the caller's thread
// (GUI, or the host's thread for the plug-in state), never on the audio thread.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "formats/documents/FileKind.h"
#include "formats/zip/ZipEntryTimes.h"

#include <functional>
#include <vector>

class TDocumentNode;
class TSample;

// The kind's texts of the archive save; each "%s" is the final path (the move failure's two
// are the written path and the final path).
struct TDocumentArchiveTexts {
  const char16_t* mDocumentProgress;
  const char16_t* mSamplesProgress;
  const char16_t* mFlushProgress;
  const char16_t* mAddFailure;
  const char16_t* mMoveFailure;
  const char16_t* mSuccess;
};

// A sample to store, under its member name without extension ("SampleData/Sample02 (Kick)");
// the writer appends ".flac" or ".wav".
struct TDocumentArchiveSample {
  TSample* mSample;
  TString mMemberBaseName;
};

struct TDocumentArchive {
  TFileKind mKind;
  // "Instrument.xml", "Song.xml".
  TString mDocumentMemberName;
  std::vector<TDocumentArchiveSample> mSamples;
  // Whether the saved file is validated afterwards.
  bool mValidateAfterSaving = true;
  // Called once the save has begun (the folder accepted, the busy cursor shown); may be empty.
  std::function<void()> mOnSaveBegun;
  // How the archive's members are dated: files on disk keep the time of saving; the plug-in's
  // state takes the fixed time, so that equal states are equal bytes.
  EZipEntryTimes mEntryTimes = EZipEntryTimes::kNow;
};

// True when the sample's data is saved as FLAC under the sample format preference "Flac": its
// rate lies in 1..655350 Hz and its depth is 4, 8, 16, 24 or 32 bits.
bool IsFlacEligibleSample(const TSample& sample);

// The member name of a sample or instrument: the word, the position with at least two digits,
// and the name made file-safe in parentheses ("Sample02 (Kick)").
TString DocumentMemberName(const char16_t* word, int position, const TString& name);

// Saves the document and the samples into the folder under the file name (its extension
// replaced by the kind's own); true on success. The document's file path becomes the final
// path.
bool SaveDocumentArchive(TDocumentNode& document, const TDirectory& folder, const TString& fileName,
                         const TDocumentArchive& archive, const TDocumentArchiveTexts& texts);

// The same archive's bytes, made in memory as a whole: no folder, file or disk space is
// involved (the plug-in's state). Nothing is validated and the document's file path stays;
// the progress texts name the kind's file name ("Document" and the kind's extension).
// Failures throw their TReadableException; telling them is the caller's.
std::vector<uint8_t> SaveDocumentArchiveToMemory(TDocumentNode& document, const TDocumentArchive& archive,
                                                 const TDocumentArchiveTexts& texts);
