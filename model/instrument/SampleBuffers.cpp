/*
 * Manages the sample memory of master buffers and computes the window that an alias shows of its
 * master. A master's channel pointers point at the first frame, one float past the start of the
 * allocated block, so freeing and reallocating must step back by one. An alias owns no arrays: it
 * works out start and length from its markers and the master's frame count on each call, so a
 * moved marker takes effect at once.
 */
#include "model/instrument/SampleBuffers.h"

#include "base/core/Memory.h"
#include "base/text/ReadableException.h"
#include "model/instrument/SampleSliceMarker.h"

#include <algorithm>
#include <cstring>

namespace {

// Frames plus the guard value before and the two after, in bytes; 64-bit so that no frame
// count can wrap it.
uint64_t SampleChannelBlockBytes(unsigned frames) { return (static_cast<uint64_t>(frames) + 3u) * sizeof(float); }

}  // namespace

TSample::TMasterBuffer::TMasterBuffer() = default;

TSample::TMasterBuffer::TMasterBuffer(unsigned frames, unsigned channels, int bits, int rate)
    : TMasterBuffer(frames, channels, bits, rate, TUncleared{}) {
  for (float* channel : mChannels) {
    if (channel) {
      std::memset(channel, 0, static_cast<std::size_t>(frames) * sizeof(float));
    }
  }
}

// Leaves the frames themselves unwritten for a caller that fills them. For 1000 frames a block has
// 1003 floats (4012 bytes): index 0 is the front guard, 1 to 1000 the frames, 1001 and 1002 the
// end guards.
TSample::TMasterBuffer::TMasterBuffer(unsigned frames, unsigned channels, int bits, int rate, TUncleared)
    : mFrames(frames), mChannelCount(channels), mBits(bits), mRate(rate) {
  if (frames == 0 || channels == 0) {
    return;
  }
  const uint64_t bytes = SampleChannelBlockBytes(frames);
  try {
    for (unsigned channel = 0; channel < std::min(channels, 2u); ++channel) {
      auto* block = static_cast<float*>(AllocateMemory(static_cast<std::size_t>(bytes)));
      // The guard value before the frames and the two after them.
      block[0] = 0.0f;
      block[static_cast<std::size_t>(frames) + 1] = 0.0f;
      block[static_cast<std::size_t>(frames) + 2] = 0.0f;
      mChannels[channel] = block + 1;
    }
  } catch (...) {
    // The destructor does not run when this constructor throws, so a first channel already
    // allocated is freed here.
    FreeChannels();
    throw;
  }
}

TSample::TMasterBuffer::~TMasterBuffer() { FreeChannels(); }

// Frames gained by growing are not cleared here; only the two end guards are written, and the
// front guard moves with its block.
void TSample::TMasterBuffer::Resize(unsigned frames) {
  if (frames == 0 || frames == mFrames || !mChannels[0]) {
    return;
  }
  // Each channel holds at least the frames of both counts while the blocks change.
  const unsigned kept = std::min(frames, mFrames);
  const auto guard = [this](unsigned at) {
    for (float* channel : mChannels) {
      if (channel) {
        channel[at] = 0.0f;
        channel[at + 1] = 0.0f;
      }
    }
  };
  const std::size_t bytes = static_cast<std::size_t>(SampleChannelBlockBytes(frames));
  try {
    for (float*& channel : mChannels) {
      if (channel) {
        channel = static_cast<float*>(ReallocateMemory(channel - 1, bytes)) + 1;
      }
    }
  } catch (...) {
    // One channel may already have its new size while the other has not. If growing from 1000 to
    // 4000 fails at the second channel, both are treated as 1000 frames again.
    mFrames = kept;
    guard(kept);
    throw;
  }
  mFrames = frames;
  guard(frames);
}

void TSample::TMasterBuffer::FreeChannels() {
  for (float*& channel : mChannels) {
    if (channel) {
      FreeMemory(channel - 1);
      channel = nullptr;
    }
  }
}

// Changes only the stated format; the sample values are neither converted nor resampled.
void TSample::TMasterBuffer::SetFormat(int bits, int rate) {
  mBits = bits;
  mRate = rate;
  mFormatChanged = true;
}

TSample::TAliasBuffer::TAliasBuffer(const TPtr<TBuffer>& master, const TPtr<TSampleSliceMarker>& start,
                                    const TPtr<TSampleSliceMarker>& end)
    : mpMaster(master), mpStart(start), mpEnd(end) {}

TSample::TAliasBuffer::~TAliasBuffer() = default;

unsigned TSample::TAliasBuffer::StartPosition() const {
  return std::min(mpStart->mSamplePosition.Value(), mpMaster->NumberOfFrames());
}

// Both ends are limited to the master: markers at 1000 and 5000 in 3000 frames give 2000. Crossed
// markers give 0 instead of wrapping the unsigned difference.
unsigned TSample::TAliasBuffer::NumberOfFrames() const {
  const unsigned masterFrames = mpMaster->NumberOfFrames();
  if (masterFrames == 0) {
    return 0;
  }
  const unsigned end = std::min(mpEnd->mSamplePosition.Value(), masterFrames);
  const unsigned start = StartPosition();
  return end > start ? end - start : 0;
}

float* TSample::TAliasBuffer::ChannelData(unsigned channel) {
  float* data = mpMaster->ChannelData(channel);
  return data ? data + StartPosition() : nullptr;
}

const float* TSample::TAliasBuffer::ChannelData(unsigned channel) const {
  // The cast selects the const overload, since the pointer itself leads to a non-const buffer.
  const float* data = static_cast<const TBuffer&>(*mpMaster).ChannelData(channel);
  return data ? data + StartPosition() : nullptr;
}
