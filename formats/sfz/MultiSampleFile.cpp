/*
 * Loads a sample list through the format's own Read and then makes its paths usable. Load empties
 * the list, lets the derived class fill mSampleFiles, and runs ResolvePaths on a complete list as
 * well as on one cut short by an error. ResolvePaths rewrites the records in place.
 */
#include "formats/sfz/MultiSampleFile.h"

#include "base/desktop/MessageBoxes.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"

#include <algorithm>

TMultiSampleFile::TMultiSampleFile(const TString& path) : mPath(path) {}

TMultiSampleFile::~TMultiSampleFile() = default;

void TMultiSampleFile::Load() {
  mSampleFiles.clear();
  try {
    Read();
  } catch (const TReadableException& exception) {
    // Read appends to the member list, so whatever it holds here was read before the failure.
    if (mSampleFiles.empty()) {
      throw;
    }
    ShowWarningMessage(exception.Message(), ExpandProductPlaceholders(TString(u"$MProductString")));
  }
  ResolvePaths();
}

void TMultiSampleFile::ResolvePaths() {
  mSampleFiles.erase(std::remove_if(mSampleFiles.begin(), mSampleFiles.end(),
                                    [](const TPtr<TSampleFile>& sample) { return sample->mPath.IsEmpty(); }),
                     mSampleFiles.end());
  const TDirectory ownFolder = ExtractDirectory(mPath);
  // Neighbouring regions mostly name the same file (layers and key ranges of one sample): its
  // resolution is reused for them instead of asking the file system again.
  TString lastPath;
  TString lastResolved;
  TString lastBaseName;
  for (const TPtr<TSampleFile>& sample : mSampleFiles) {
    // An empty lastResolved marks the first pass. The comparison needs the path as written in the
    // file, so lastPath is saved before the record's path is overwritten below.
    if (lastResolved.IsEmpty() || !(sample->mPath == lastPath)) {
      lastPath = sample->mPath;
      lastResolved = sample->mPath;
      const TDirectory sampleFolder = ExtractDirectory(sample->mPath);
      // An absolute path to a missing file stays unchanged.
      if (!FileExists(sample->mPath) && !IsAbsolutePath(sampleFolder.Path())) {
        const TDirectory folder(ownFolder.Path() + sampleFolder.Path());
        lastResolved = folder.Path() + ExtractFileName(sample->mPath);
      }
      lastBaseName = ExtractFileBaseName(lastResolved);
    }
    sample->mPath = lastResolved;
    if (sample->mName.IsEmpty()) {
      sample->mName = lastBaseName;
    }
  }
}
