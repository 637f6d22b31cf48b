#include "shell/engine/HostSampleScale.h"

#include "dsp/audio/BufferArithmetic.h"

#include <algorithm>
#include <cstddef>

namespace {

// True when `buffer` appeared before place `index` of list `list` in the sequence of lists.
bool SeenBefore(std::initializer_list<THostBufferList> lists, std::size_t list, std::size_t index,
                const float* buffer) {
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

}  // namespace

void ScaleHostBuffersForEngine(std::initializer_list<THostBufferList> lists, int frames) {
  ScaleDistinctBuffers(lists, frames, kHostSampleEngineScale);
}

void ScaleEngineBuffersForHost(std::initializer_list<THostBufferList> lists, int frames) {
  ScaleDistinctBuffers(lists, frames, 1.0f / kHostSampleEngineScale);
}

void CopyHostInputsForEngine(float* const* hostChannels, int pairs, float* const* copies, float** engineLeft,
                             float** engineRight, int frames) {
  for (int pair = 0; pair < pairs; ++pair) {
    float* left = hostChannels[2 * pair];
    float* right = hostChannels[2 * pair + 1];
    if (left && right) {
      CopyStereoBuffersWithGain(left, right, copies[2 * pair], copies[2 * pair + 1], std::max(frames, 0),
                                kHostSampleEngineScale);
      left = copies[2 * pair];
      right = copies[2 * pair + 1];
    }
    engineLeft[pair] = left;
    engineRight[pair] = right;
  }
}

void THostInputCopies::Size(std::size_t channels, int frames) {
  if (mFrames == frames && mStorage.size() == channels) {
    return;
  }
  mStorage.assign(channels, std::vector<float>(static_cast<std::size_t>(std::max(frames, 0))));
  mFrames = frames;
  mChannels.clear();
  for (std::vector<float>& channel : mStorage) {
    mChannels.push_back(channel.data());
  }
}
