#pragma once

// A stream over bytes in memory, for the float conversions without a file: every ReadRaw
// delivers the first frames of the same source (so that threads can read it at once), and
// WriteRaw appends what it gets.

#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

class TMemoryAudioStream : public TAudioStream {
public:
  TMemoryAudioStream(int channels, ESampleFormat sampleFormat, std::vector<uint8_t> source = {})
      : TAudioStream(0, channels, sampleFormat), mSource(std::move(source)) {}

  int PreferredBlockSize() const override { return 256; }
  int64_t WrittenCount() const override { return static_cast<int64_t>(mWritten.size()); }
  void ReadRaw(void* buffer, int frames) override {
    const std::size_t size = FrameBytes(frames);
    std::memcpy(buffer, mSource.data(), std::min(size, mSource.size()));
  }
  void WriteRaw(const void* buffer, int frames) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    mWritten.insert(mWritten.end(), bytes, bytes + FrameBytes(frames));
  }
  bool Seek(int64_t) override { return true; }

  const std::vector<uint8_t>& Written() const { return mWritten; }

private:
  std::size_t FrameBytes(int frames) const {
    return static_cast<std::size_t>(frames) * static_cast<std::size_t>(Channels()) *
           static_cast<std::size_t>(BytesPerSampleOfFormat(SampleFormat()));
  }

  std::vector<uint8_t> mSource;
  std::vector<uint8_t> mWritten;
};

template <class T>
std::vector<uint8_t> BytesOf(std::initializer_list<T> values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}
