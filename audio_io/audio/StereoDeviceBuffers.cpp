/*
 * Keeps an input and an output stereo buffer together with one-entry channel lists that point into
 * them. Each resize rebuilds its two lists, because the old pointers refer to the previous
 * storage. Process wraps the lists and calls the player, so the resizes have to come before the
 * first block.
 */
#include "audio_io/audio/StereoDeviceBuffers.h"

#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/BufferList.h"
#include "dsp/audio/StereoBuffer.h"

namespace {

// An empty list becomes a null pointer with count 0, since data() of an empty vector need not be
// null.
TBufferList StereoDeviceChannelList(std::vector<float*>& channels) {
  return TBufferList{channels.empty() ? nullptr : channels.data(), static_cast<int>(channels.size())};
}

// The one pair over the buffer, or none for an empty one.
void StereoDevicePair(const TStereoBuffer& buffer, std::vector<float*>& left, std::vector<float*>& right) {
  if (buffer.NumFrames() > 0) {
    left.assign(1, buffer.Left());
    right.assign(1, buffer.Right());
  } else {
    left.clear();
    right.clear();
  }
}

}  // namespace

TStereoDeviceBuffers::TStereoDeviceBuffers()
    : mpInput(std::make_unique<TStereoBuffer>()), mpOutput(std::make_unique<TStereoBuffer>()) {}

void TStereoDeviceBuffers::ResizeInput(int frames) {
  mpInput->SetNumFrames(frames);
  StereoDevicePair(*mpInput, mLeftInputs, mRightInputs);
}

void TStereoDeviceBuffers::ResizeOutput(int frames) {
  mpOutput->SetNumFrames(frames);
  StereoDevicePair(*mpOutput, mLeftOutputs, mRightOutputs);
}

void TStereoDeviceBuffers::Clear() {
  mpInput->Clear();
  mpOutput->Clear();
}

void TStereoDeviceBuffers::Process(TAudioPlayer* player, int frames) {
  if (player) {
    player->ProcessWithoutDenormals(StereoDeviceChannelList(mLeftInputs), StereoDeviceChannelList(mRightInputs),
                                    StereoDeviceChannelList(mLeftOutputs), StereoDeviceChannelList(mRightOutputs),
                                    frames, nullptr);
  }
}
