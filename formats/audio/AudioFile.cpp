/*
 * Wraps the opening that a format class implements, gives formats without markers their empty
 * defaults, and throws the shared refusal of a bad sample rate.
 */
#include "formats/audio/AudioFile.h"

#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"

void RefuseSampleRate(const char16_t* refusalText, const TString& path) {
  // Placeholders are expanded before the path goes in, so a path that contains one is shown
  // unchanged.
  const TString refusal = ExpandProductPlaceholders(TString(refusalText));
  throw TReadableException(
      FormatWithString(refusal + TString(u" The sample rate of the file '%s' is not valid."), path));
}

TAudioFile::TAudioFile() = default;
TAudioFile::~TAudioFile() = default;

std::vector<int64_t> TAudioFile::Markers() const { return {}; }

void TAudioFile::SetMarkers(const std::vector<int64_t>&) {}

void TAudioFile::Open(const TString& path) {
  // Cleared before the attempt, so a failed reopening does not leave the earlier file's state
  // standing.
  mIsOpen = false;
  mPath.Clear();
  OpenForReading(path);
  mIsOpen = true;
  mPath = path;
}

void TAudioFile::Create(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) {
  mIsOpen = false;
  mPath.Clear();
  OpenForWriting(path, sampleRate, sampleFormat, channels);
  mIsOpen = true;
  mPath = path;
}
