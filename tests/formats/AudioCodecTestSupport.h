#pragma once

// Shared by the tests of the audio readers that decode through a library (FLAC, AIFF, Ogg
// Vorbis and the compressed formats): reading whole streams as raw bytes, a log recorder,
// and fixtures made with the Debian tools (sox, flac, oggenc, ffmpeg) in a temporary folder.

#include "base/core/LogEntry.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioStream.h"

#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

inline std::size_t FrameBytes(const TAudioStream& stream) {
  return static_cast<std::size_t>(stream.Channels()) *
         static_cast<std::size_t>(BytesPerSampleOfFormat(stream.SampleFormat()));
}

// `frames` frames read from the stream's position in calls of `block` frames.
inline TBytes ReadRawFrames(TAudioStream& stream, int64_t frames, int block) {
  TBytes bytes(static_cast<std::size_t>(frames) * FrameBytes(stream));
  for (int64_t start = 0; start < frames; start += block) {
    const int count = static_cast<int>(std::min<int64_t>(block, frames - start));
    stream.ReadRaw(bytes.data() + static_cast<std::size_t>(start) * FrameBytes(stream), count);
  }
  return bytes;
}

// Every frame of the main stream, in blocks of its preferred size unless told otherwise.
inline TBytes ReadAllRaw(TAudioFile& file, int block = 0) {
  TAudioStream& stream = *file.Stream();
  return ReadRawFrames(stream, file.FrameCount(), block > 0 ? block : stream.PreferredBlockSize());
}

// A file of the temporary folder opened by one reader.
template <class TReader>
TPtr<TReader> OpenAudio(const TTempFolder& folder, const std::string& name) {
  TPtr<TReader> file(new TReader());
  file->Open(folder.Path(name));
  return file;
}

// The readable text with which one reader refuses a file; the refused file stays closed.
template <class TReader>
std::string OpenAudioError(const TTempFolder& folder, const std::string& name) {
  TPtr<TReader> file(new TReader());
  const std::string text = ExceptionText([&] { file->Open(folder.Path(name)); });
  EXPECT_FALSE(file->IsOpen());
  return text;
}

// Records every log entry as "category: text" while it lives.
class TCodecLogRecorder {
public:
  TCodecLogRecorder() {
    Lines().clear();
    SetLogEntryObserver(&Record);
  }
  ~TCodecLogRecorder() { SetLogEntryObserver(nullptr); }
  TCodecLogRecorder(const TCodecLogRecorder&) = delete;
  TCodecLogRecorder& operator=(const TCodecLogRecorder&) = delete;

  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  // The entries of one category, without it.
  std::vector<std::string> Entries(const std::string& category) const {
    std::vector<std::string> entries;
    for (const std::string& line : Lines()) {
      if (line.rfind(category + ": ", 0) == 0) {
        entries.push_back(line.substr(category.size() + 2));
      }
    }
    return entries;
  }

private:
  static void Record(const TString& category, const TString& text) { Lines().push_back(Utf8(category) + ": " + Utf8(text)); }
};

// Runs a command line of the test's own making and expects it to succeed.
inline void ExpectCommand(const std::string& command) {
  std::string output;
  EXPECT_EQ(RunCommand(command, &output), 0) << command << "\n" << output;
}

// Little-endian 16-bit samples.
inline std::vector<int16_t> Int16Samples(const TBytes& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(Get16(bytes, 2 * i));
  }
  return samples;
}
