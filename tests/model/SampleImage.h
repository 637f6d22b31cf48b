#pragma once

// What a sample holds, for a comparison bit by bit: its format, every value of every channel
// as it is held, and its overview.

#include "model/instrument/Sample.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

struct TSampleImage {
  int64_t mFrames = 0;
  int mChannels = 0;
  int mBits = 0;
  int mRate = 0;
  std::vector<std::vector<uint32_t>> mBits32;
  std::vector<std::vector<int16_t>> mOverview;
  bool operator==(const TSampleImage&) const = default;
  friend void PrintTo(const TSampleImage& image, std::ostream* out) {
    *out << image.mFrames << " frames x " << image.mChannels << " at " << image.mBits << " bits, " << image.mRate
         << " Hz";
  }
};

inline TSampleImage ImageOf(const TSample& sample) {
  TSampleImage image{sample.FrameCount(), sample.ChannelCount(), sample.BitsPerSample(), sample.SampleRate(), {}, {}};
  for (int c = 0; c < image.mChannels; ++c) {
    std::vector<uint32_t> bits(static_cast<std::size_t>(image.mFrames));
    std::memcpy(bits.data(), sample.ChannelData(c), bits.size() * sizeof(float));
    image.mBits32.push_back(std::move(bits));
    image.mOverview.push_back(sample.OverviewMax(c));
    image.mOverview.push_back(sample.OverviewMin(c));
  }
  return image;
}
