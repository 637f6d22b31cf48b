#include "formats/audio/AudioFileReaders.h"

#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/TextOrdering.h"
#include "formats/audio/AifFile.h"
#include "formats/audio/FlacFile.h"
#include "formats/audio/MediaFoundationAudioFile.h"
#include "formats/audio/OggVorbisFile.h"
#include "formats/audio/WaveFile.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The readers in the order in which a file is offered to them. A file that one refuses goes
// on to the next whose patterns match (a ".wav" that the WAV parser refuses reaches the
// decoder of compressed formats).
struct TAudioFileReader {
  std::initializer_list<const char16_t*> mPatterns;
  TPtr<TAudioFile> (*mCreate)();
  // Opens the file from TAudioFile::Memory when that is set.
  bool mReadsMemory;
};

const TAudioFileReader kReaders[] = {
    {{u"*.wav"}, [] { return TPtr<TAudioFile>(new TWaveFile()); }, true},
    {{u"*.aif", u"*.aiff", u"*.aifc", u"*.snd"}, [] { return TPtr<TAudioFile>(new TAifFile()); }, false},
    {{u"*.flac", u"*.fla"}, [] { return TPtr<TAudioFile>(new TFlacFile()); }, true},
    {{u"*.ogg"}, [] { return TPtr<TAudioFile>(new TOggVorbisFile()); }, false},
    {{u"*.aac", u"*.ac3", u"*.mp3", u"*.mp4a", u"*.m4a", u"*.wav", u"*.wma"},
     [] { return TPtr<TAudioFile>(new TMediaFoundationAudioFile()); },
     true},
};

TStringDeque PatternList(const TAudioFileReader& reader) {
  TStringDeque patterns;
  for (const char16_t* pattern : reader.mPatterns) {
    patterns.emplace_back(pattern);
  }
  return patterns;
}

}  // namespace

bool AudioFileReadsFromMemory(const TString& name) {
  bool matched = false;
  for (const TAudioFileReader& reader : kReaders) {
    if (MatchesFilePatterns(name, PatternList(reader))) {
      if (!reader.mReadsMemory) {
        return false;
      }
      matched = true;
    }
  }
  return matched;
}

bool OpenAudioFileForReading(const TString& path, TPtr<TAudioFile>& file, TString& errorText,
                             std::vector<uint8_t>* memory) {
  return OpenAudioFileForReading(path, file, errorText, TFileMemory{memory, {}, false});
}

bool OpenAudioFileForReading(const TString& path, TPtr<TAudioFile>& file, TString& errorText,
                             const TFileMemory& fileMemory) {
  const bool memory = fileMemory.mBytes || fileMemory.mIsReadOnly;
  errorText.Clear();
  file = nullptr;
  // Refused before any reader sees it: readers of libraries that open the path themselves
  // would block on a FIFO for ever.
  if (!memory && IsSpecialFile(path)) {
    errorText = NoRegularFileText(path);
    return false;
  }
  const TString name = ExtractFileName(path);
  for (const TAudioFileReader& reader : kReaders) {
    if (!MatchesFilePatterns(name, PatternList(reader))) {
      continue;
    }
    if (memory && !reader.mReadsMemory) {
      // Callers ask AudioFileReadsFromMemory first; a reader of files only gets nothing.
      continue;
    }
    file = reader.mCreate();
    if (fileMemory.mIsReadOnly) {
      file->SetReadOnlyMemory(fileMemory.mReadOnly);
    } else {
      file->SetMemory(fileMemory.mBytes);
    }
    try {
      file->Open(path);
      return true;
    } catch (const TReadableException& exception) {
      file = nullptr;
      errorText = exception.Message();
    }
  }
  if (errorText.IsEmpty()) {
    errorText = ExpandProductPlaceholders(TString(u"The specified file is not a valid audio file!"));
  }
  return false;
}

TStringDeque SupportedAudioFilePatterns() {
  TStringDeque patterns;
  for (const TAudioFileReader& reader : kReaders) {
    for (const char16_t* pattern : reader.mPatterns) {
      patterns.emplace_back(pattern);
    }
  }
  std::sort(patterns.begin(), patterns.end(),
            [](const TString& a, const TString& b) { return CompareStrings(a, b) < 0; });
  patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
  return patterns;
}
