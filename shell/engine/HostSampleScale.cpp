/*
 * Multiplies host sample buffers in place, by 32768 or by its reciprocal, or copies them scaled
 * into channels the caller keeps. The two in-place calls share one loop over the lists, which
 * passes over a pointer met at an earlier place. The copying call works pair by pair and uses the
 * zero counts in THostInputCopies to leave out needless writes. THostInputCopies::Size must have
 * made room for the pairs and frames of a block before that block is copied.
 */
#include "shell/engine/HostSampleScale.h"

#include "dsp/audio/BufferArithmetic.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// True when `buffer` appeared before place `index` of list `list` in the sequence of lists.
bool SeenBefore(std::initializer_list<THostBufferList> lists, std::size_t list, std::size_t index,
                const float* buffer) {
  // Lists before `list` are searched whole, `list` itself only up to `index`. With {A, B} and {B,
  // C}, B at list 1, place 0 is found in list 0 and not scaled again; C is found nowhere and is
  // scaled.
  std::size_t current = 0;
  for (const THostBufferList& earlier : lists) {
    const std::size_t end = current == list ? index : earlier.size();
    for (std::size_t place = 0; place < end; ++place) {
      if (earlier[place] == buffer) {
        return true;
      }
    }
    if (current == list) {
      return false;
    }
    ++current;
  }
  return false;
}

void ScaleDistinctBuffers(std::initializer_list<THostBufferList> lists, int frames, float gain) {
  if (frames <= 0) {
    return;
  }
  std::size_t listIndex = 0;
  for (const THostBufferList& list : lists) {
    for (std::size_t place = 0; place < list.size(); ++place) {
      float* buffer = list[place];
      if (buffer && !SeenBefore(lists, listIndex, place, buffer)) {
        ScaleFloatBuffer(buffer, frames, gain);
      }
    }
    ++listIndex;
  }
}

// True when the first `frames` samples are all +0.0, bit for bit: -0.0 and denormals are copied
// as the scaling makes them. 32 samples are tested at a time, so that sound ends the test
// early and silence costs little more than its loads.
bool HostSampleScaleIsPositiveZero(const float* samples, int frames) {
  constexpr int kChunk = 32;
  int frame = 0;
  for (; frame + kChunk <= frames; frame += kChunk) {
    const auto* chunk = reinterpret_cast<const __m128i*>(samples + frame);
    // A bit set in any sample survives the ORs. The test is on integers because a float compare
    // would take -0.0 (0x80000000) for zero. The loads are unaligned, so `samples` needs no
    // 16-byte alignment.
    const __m128i low = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(chunk), _mm_loadu_si128(chunk + 1)),
                                     _mm_or_si128(_mm_loadu_si128(chunk + 2), _mm_loadu_si128(chunk + 3)));
    const __m128i high = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(chunk + 4), _mm_loadu_si128(chunk + 5)),
                                      _mm_or_si128(_mm_loadu_si128(chunk + 6), _mm_loadu_si128(chunk + 7)));
    const __m128i bits = _mm_or_si128(low, high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) != 0xFFFF) {
      return false;
    }
  }
  // The last 0 to 31 samples: 70 frames make two chunks and a tail of 6. With no frames at all the
  // answer is true.
  uint32_t bits = 0;
  for (; frame < frames; ++frame) {
    uint32_t word;
    std::memcpy(&word, samples + frame, sizeof(word));
    bits |= word;
  }
  return bits == 0;
}

}  // namespace

void ScaleHostBuffersForEngine(std::initializer_list<THostBufferList> lists, int frames) {
  ScaleDistinctBuffers(lists, frames, kHostSampleEngineScale);
}

void ScaleEngineBuffersForHost(std::initializer_list<THostBufferList> lists, int frames) {
  // The reciprocal of a power of two is exact, so ordinary samples scaled up and back return
  // unchanged.
  ScaleDistinctBuffers(lists, frames, 1.0f / kHostSampleEngineScale);
}

void CopyHostInputsForEngine(float* const* hostChannels, int pairs, THostInputCopies& copies, float** engineLeft,
                             float** engineRight, int frames) {
  const int count = std::max(frames, 0);
  float* const* channels = copies.Channels();
  for (int pair = 0; pair < pairs; ++pair) {
    float* left = hostChannels[2 * pair];
    float* right = hostChannels[2 * pair + 1];
    if (left && right) {
      float* copyLeft = channels[2 * pair];
      float* copyRight = channels[2 * pair + 1];
      // With a count of 0 both tests hold and nothing is written, yet the engine pointers are
      // still set below.
      if (HostSampleScaleIsPositiveZero(left, count) && HostSampleScaleIsPositiveZero(right, count)) {
        // +0.0 scaled is +0.0: zeros are written only where the copy may hold something else.
        if (copies.ZeroFrames(pair) < count) {
          std::fill_n(copyLeft, count, 0.0f);
          std::fill_n(copyRight, count, 0.0f);
          // After 64 known zeros, a silent block of 128 fills all 128 and records 128; a silent
          // block of 64 after that writes nothing and leaves 128 standing.
          copies.SetZeroFrames(pair, count);
        }
      } else {
        CopyStereoBuffersWithGain(left, right, copyLeft, copyRight, count, kHostSampleEngineScale);
        // Must follow every copy of sound, else the next silent block would leave the old sound in
        // place.
        copies.SetZeroFrames(pair, 0);
      }
      left = copyLeft;
      right = copyRight;
    }
    engineLeft[pair] = left;
    engineRight[pair] = right;
  }
}

void THostInputCopies::Size(std::size_t channels, int frames) {
  if (mFrames == frames && mStorage.size() == channels) {
    return;
  }
  const int count = std::max(frames, 0);
  mStorage.assign(channels, std::vector<float>(static_cast<std::size_t>(count)));
  mFrames = frames;
  // The assignment above may move the samples, so the pointers are collected afresh; those
  // obtained from Channels() before a change of size are no longer valid.
  mChannels.clear();
  for (std::vector<float>& channel : mStorage) {
    mChannels.push_back(channel.data());
  }
  // New storage is all zeros, so each pair starts with its full length known silent. An odd
  // channel count rounds up: 5 channels give 3 entries.
  mZeroFrames.assign((channels + 1) / 2, count);
}
