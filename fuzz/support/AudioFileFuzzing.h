#pragma once

// The audio readers' targets: the input as a file of the reader's extension, opened, its
// frames read in blocks (at most a number that follows the input's size) and a few seeks;
// refusals with a readable text are the reader's answer, anything else a finding. Seeds are
// short files of the reader's own writer in every sample format and channel count it writes,
// and for the formats the product only reads, files of the Debian tools the readers' tests
// make their fixtures with (sox, ffmpeg), when they are installed.

#include "base/core/Ptr.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioStream.h"
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

inline TString PathText(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

template <class TReader>
void FuzzAudioFile(const uint8_t* data, std::size_t size, const std::string& name) {
  const std::string path = WriteWorkFile(name, data, size);
  const TAllocationBound bound(size);
  TPtr<TReader> file(new TReader());
  try {
    file->Open(PathText(path));
  } catch (const TReadableException&) {
    Require(!file->IsOpen(), "a refused file stays closed");
    return;
  }
  try {
    TPtr<TAudioStream> stream = file->Stream();
    Require(stream != nullptr, "an open file has a stream");
    Require(file->SampleRate() > 0, "an open file has a positive sample rate");
    Require(file->Channels() > 0, "an open file has channels");
    const std::size_t frameBytes =
        static_cast<std::size_t>(stream->Channels()) * static_cast<std::size_t>(BytesPerSampleOfFormat(stream->SampleFormat()));
    if (frameBytes > 0) {
      // Blocks of at most 256 KB; a declared length far beyond the input is not read out.
      const int block = static_cast<int>(std::clamp<std::size_t>((std::size_t(1) << 18) / frameBytes, 1, 4096));
      const int64_t limit = std::min<int64_t>(file->FrameCount(), 65536 + 64 * static_cast<int64_t>(size));
      std::vector<uint8_t> buffer(frameBytes * static_cast<std::size_t>(block));
      for (int64_t at = 0; at < limit; at += block) {
        stream->ReadRaw(buffer.data(), static_cast<int>(std::min<int64_t>(block, limit - at)));
      }
      for (const int64_t frame : {file->FrameCount() / 2, int64_t{0}, file->FrameCount(), file->FrameCount() + 1}) {
        if (stream->Seek(frame) && frame < file->FrameCount()) {
          stream->ReadRaw(buffer.data(), 1);
        }
      }
    }
  } catch (const TReadableException&) {
    // A damaged stream ends the read with the reader's text.
  }
  file->Close();
}

// Short files of a few frames of a sine in each given format, one and two channels.
template <class TReader>
void WriteAudioSeeds(const std::string& folder, const std::string& extension, std::initializer_list<ESampleFormat> formats) {
  int index = 0;
  for (const ESampleFormat format : formats) {
    for (const int channels : {1, 2}) {
      const std::string name = "seed" + std::to_string(index++) + extension;
      const std::string path = WorkPath(name);
      TPtr<TReader> file(new TReader());
      try {
        file->SetLoop(kAudioLoopForward, 10, 90);
        file->Create(PathText(path), 44100, format, channels);
        constexpr int kFrames = 200;
        std::vector<std::vector<float>> samples(static_cast<std::size_t>(channels), std::vector<float>(kFrames));
        std::vector<float*> pointers;
        for (auto& channel : samples) {
          for (int frame = 0; frame < kFrames; ++frame) {
            channel[static_cast<std::size_t>(frame)] = 16000.0f * std::sin(frame * 0.1f);
          }
          pointers.push_back(channel.data());
        }
        file->Stream()->WriteFloatFrames({pointers.data(), channels}, kFrames);
        file->Close();
        WriteSeed(folder, name, ReadWholeFile(path));
      } catch (const TReadableException&) {
        // A format this writer does not write.
      }
    }
  }
}

// The ffmpeg tool with a short tone as its input; the codec's options and the output follow.
inline const std::string kFfmpegTone = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=f=440:d=0.05";

// The file a command makes, as a seed of that name: the command's words before the file's path
// (quoted), then the words after it.
inline void WriteToolSeed(const std::string& folder, const std::string& name, const std::string& before,
                          const std::string& after) {
  const std::string path = WorkPath(name);
  if (std::system((before + " '" + path + "' " + after + " >/dev/null 2>&1").c_str()) == 0) {
    WriteSeed(folder, name, ReadWholeFile(path));
  }
}

}  // namespace fuzz
