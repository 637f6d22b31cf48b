/*
 * Renders a plug-in that has no input signal into one stereo buffer per output bus, with the
 * frames at their position in the host block. Bus changes go through UpdateBusBuffers,
 * ResizeBusBuffers and RebuildChannelPointers in that order, because each uses what the one before
 * it set up. BeginBlock drops the content flags and the call offset, ProcessWithoutBuffers renders
 * or hands out frames, and RenderBlock makes the call into the plug-in. The two buffer lists have
 * the same length, so one bus index serves both.
 */
#include "player/plugins/AudioPluginInstrumentDspDevice.h"

#include "dsp/audio/BufferArithmetic.h"
#include "model/devices/AudioPlugin.h"

#include <algorithm>
#include <cstring>

namespace {

void InstrumentZeroFloats(float* samples, int frames) {
  if (samples && frames > 0) {
    std::memset(samples, 0, sizeof(float) * static_cast<std::size_t>(frames));
  }
}

}  // namespace

TAudioPluginInstrumentDspDevice::TAudioPluginInstrumentDspDevice(TAudioPluginDevice* document)
    : TAudioPluginDspDevice(document) {
  UpdateBusBuffers();
  ResizeBusBuffers();
  RebuildChannelPointers();
  // The pointer tables already lead to the render buffers here, so no entry is left pointing into
  // the buffers being released.
  for (TPluginBusBuffer* buffer : {&mMainInput, &mSideChainBuffer, &mMainOutput, &mStaticMain, &mStaticSideChain}) {
    buffer->mInUse = false;
    buffer->Release();
  }
  mBypassDelayLeft.Release();
  mBypassDelayRight.Release();
  RebuildChannelPointers();
  // Switching an input bus off can change the channel counts, so the tables are rebuilt after each
  // one.
  for (int bus = 0; bus < mpPlugin->InputBusCount(); ++bus) {
    mpPlugin->SetInputBusActive(bus, false);
    RebuildChannelPointers();
  }
  for (int bus : document->ConnectedOutputBuses()) {
    ConnectOutputBus(bus, true);
  }
}

// The lists grow and shrink only at the end, so the remaining buses keep their buffer and
// connection: going from 3 buses to 5 adds two, going to 2 drops the last.
void TAudioPluginInstrumentDspDevice::UpdateBusBuffers() {
  const std::size_t count = static_cast<std::size_t>(std::max(0, mpPlugin->OutputBusCount()));
  for (auto* list : {&mRenderBuffers, &mDeliveredBuffers}) {
    while (list->size() > count) {
      list->pop_back();
    }
    while (list->size() < count) {
      list->push_back(std::make_unique<TPluginBusBuffer>());
    }
  }
}

// The storage can move here, so RebuildChannelPointers has to run afterwards. Without static
// buffering the delivered buffers are not read and hold no memory.
void TAudioPluginInstrumentDspDevice::ResizeBusBuffers() {
  const int renderFrames = mStaticBuffering ? mpPlugin->StaticBlockSize() : MaxBlockSize();
  for (auto& buffer : mRenderBuffers) {
    buffer->mBuffer.SetNumFrames(renderFrames);
    buffer->Clear();
  }
  for (auto& buffer : mDeliveredBuffers) {
    if (mStaticBuffering) {
      buffer->mBuffer.SetNumFrames(MaxBlockSize());
      buffer->Clear();
    } else {
      buffer->Release();
    }
  }
}

// Inputs read silence. An output starts on the discard vector and moves to a render buffer if it
// is one of the first two channels of its bus. With buses of 2, 1 and 4 channels, entries 0 to 4
// lead to render buffers, while 5 and 6 stay on the discard vector.
void TAudioPluginInstrumentDspDevice::RebuildChannelPointers() {
  const TAudioPlugin& plugin = *mpPlugin;
  int inputChannels = 0;
  for (int bus = 0; bus < plugin.InputBusCount(); ++bus) {
    inputChannels += std::max(0, plugin.InputBusChannelCount(bus));
  }
  const int outputChannels = plugin.OutputChannelCount();
  mInputPointers.assign(static_cast<std::size_t>(inputChannels > 0 ? inputChannels : 2), mZeroVector.data());
  mOutputPointers.assign(static_cast<std::size_t>(outputChannels > 0 ? outputChannels : 2), mDiscardVector.data());
  std::size_t channel = 0;
  for (int bus = 0; bus < plugin.OutputBusCount() && bus < static_cast<int>(mRenderBuffers.size()); ++bus) {
    const int channels = std::max(0, plugin.OutputBusChannelCount(bus));
    const TStereoBuffer& render = mRenderBuffers[bus]->mBuffer;
    if (channels >= 1 && render.NumFrames() > 0) {
      mOutputPointers[channel] = render.Left();
      if (channels >= 2) {
        mOutputPointers[channel + 1] = render.Right();
      }
    }
    // Counts the bus's full width, even if it has no frames, so that later buses keep their
    // places.
    channel += static_cast<std::size_t>(channels);
  }
  // Gives the working tables their size, so RenderBlock can copy into them without allocating.
  mInputWorking = mInputPointers;
  mOutputWorking = mOutputPointers;
}

void TAudioPluginInstrumentDspDevice::ConnectOutputBus(int bus, bool connected) {
  if (bus >= 0 && bus < static_cast<int>(mRenderBuffers.size())) {
    mRenderBuffers[bus]->mInUse = connected;
    mDeliveredBuffers[bus]->mInUse = connected;
  }
}

void TAudioPluginInstrumentDspDevice::BeginBlock() {
  mCallOffset = 0;
  for (auto* list : {&mRenderBuffers, &mDeliveredBuffers}) {
    for (auto& buffer : *list) {
      buffer->mHasContent = false;
    }
  }
}

void TAudioPluginInstrumentDspDevice::RenderBlock(int frames, bool measure) {
  TAudioPlugin& plugin = *mpPlugin;
  const int position = mStaticBuffering ? 0 : mBaseOffset + std::max(0, mCallOffset);
  // The pointers are shifted for this call only; shifting the tables themselves would add the
  // position again on the next call.
  std::copy(mInputPointers.begin(), mInputPointers.end(), mInputWorking.begin());
  std::copy(mOutputPointers.begin(), mOutputPointers.end(), mOutputWorking.begin());
  // The plug-in writes at the current position of the host block; nothing may reach past the
  // buffers, whatever a caller passes.
  const int capacity = mStaticBuffering ? plugin.StaticBlockSize() : MaxBlockSize();
  // With a capacity of 512 and position 480, a request for 64 frames renders 32.
  frames = std::min(frames, capacity - position);
  if (frames <= 0) {
    return;
  }
  if (position > 0) {
    for (float*& pointer : mInputWorking) {
      pointer += position;
    }
    for (float*& pointer : mOutputWorking) {
      pointer += position;
    }
  }
  const int busCount = std::min(plugin.OutputBusCount(), static_cast<int>(mRenderBuffers.size()));
  bool anyDisconnected = false;
  for (int bus = 0; bus < busCount; ++bus) {
    anyDisconnected |= !mRenderBuffers[bus]->mInUse;
  }
  // A plug-in that adds to its outputs needs zeros there first. Only the stretch about to be
  // written is cleared, because earlier frames of the host block are still to be read.
  if (!plugin.ReplacesOutputs()) {
    for (int bus = 0; bus < busCount; ++bus) {
      TPluginBusBuffer& render = *mRenderBuffers[bus];
      if (render.mInUse && render.mBuffer.NumFrames() > 0) {
        InstrumentZeroFloats(render.mBuffer.Left() + position, frames);
        if (plugin.OutputBusChannelCount(bus) != 1) {
          InstrumentZeroFloats(render.mBuffer.Right() + position, frames);
        }
      }
    }
    if (anyDisconnected) {
      InstrumentZeroFloats(mDiscardVector.data() + position, frames);
    }
  }

  FillTimeInfo();
  plugin.ProcessBlock(mInputWorking.data(), mOutputWorking.data(), &mTimeInfo, frames);
  // Lets a second static block in the same call continue in time where this one ends.
  mPluginBlockStart += frames;

  const float gain = mOutputGain * kFromPluginScale;
  for (int bus = 0; bus < busCount; ++bus) {
    TPluginBusBuffer& render = *mRenderBuffers[bus];
    if (!render.mInUse || render.mBuffer.NumFrames() <= 0) {
      continue;
    }
    render.mHasContent = true;
    float* left = render.mBuffer.Left() + position;
    float* right = render.mBuffer.Right() + position;
    SanitizeBus(left, right, frames, plugin.OutputBusChannelCount(bus) == 1);
    if (gain != 1.0f) {
      ScaleStereoBuffers(left, right, frames, gain);
    }
    if (measure && IsAudible(left, right, frames, 1.0f)) {
      CountAudible();
    }
  }
  // Without a connected bus nothing was measured: the block counts as silent.
}

void TAudioPluginInstrumentDspDevice::MeterFirstConnectedBus(int position, int frames) {
  if (!MetersOutput()) {
    return;
  }
  for (int bus = 0; bus < OutputBusCount(); ++bus) {
    const TPluginBusBuffer& output = OutputBuffer(bus);
    // A buffer too short for the stretch is passed over. The first match ends the search, so the
    // meter shows one bus and not a sum.
    if (output.mInUse && output.mHasContent && output.mBuffer.NumFrames() >= position + frames) {
      MeterOutput(output.mBuffer.Left() + position, output.mBuffer.Right() + position, frames);
      return;
    }
  }
}

void TAudioPluginInstrumentDspDevice::ProcessWithoutBuffers(int frames) {
  const bool measure = Measures();
  const int callOffset = std::max(0, mCallOffset);
  if (!mStaticBuffering) {
    mFillCount = 0;
    mPluginBlockStart = mBaseOffset + callOffset;
    RenderBlock(frames, measure);
    MeterFirstConnectedBus(mBaseOffset + callOffset, frames);
    mCallOffset = callOffset + frames;
    return;
  }
  const int blockSize = mpPlugin->StaticBlockSize();
  // The pending block began mFillCount frames before this call: with 48 frames gathered at
  // position 100, it starts at 52.
  mPluginBlockStart = mBaseOffset + callOffset - mFillCount;
  int done = 0;
  // Hands out frames rendered earlier and renders again once they are used up, so the output comes
  // one static block late. With blocks of 64, a fill count of 48 and 100 frames to do, the pieces
  // are 16, 64 and 20, with a render after the first two.
  while (done < frames) {
    const int piece = std::min(frames - done, blockSize - mFillCount);
    const int target = mBaseOffset + callOffset + done;
    for (std::size_t bus = 0; bus < mRenderBuffers.size(); ++bus) {
      TPluginBusBuffer& render = *mRenderBuffers[bus];
      TPluginBusBuffer& delivered = *mDeliveredBuffers[bus];
      if (!render.mInUse || render.mBuffer.NumFrames() < mFillCount + piece) {
        continue;
      }
      const float* sourceLeft = render.mBuffer.Left() + mFillCount;
      const float* sourceRight = render.mBuffer.Right() + mFillCount;
      if (measure && IsAudible(sourceLeft, sourceRight, piece, 1.0f)) {
        CountAudible();
      }
      if (delivered.mBuffer.NumFrames() >= target + piece) {
        CopyStereoBuffers(sourceLeft, sourceRight, delivered.mBuffer.Left() + target,
                          delivered.mBuffer.Right() + target, piece);
        delivered.mHasContent = true;
      }
    }
    mFillCount += piece;
    done += piece;
    if (mFillCount >= blockSize) {
      mFillCount = 0;
      // Not measured here, since these frames are counted when they are handed out.
      RenderBlock(blockSize, false);
    }
  }
  MeterFirstConnectedBus(mBaseOffset + callOffset, frames);
  mCallOffset = callOffset + frames;
}

// No content flag is set, but the position still moves, so a later call in the same host block
// lands in the right place.
void TAudioPluginInstrumentDspDevice::ProcessWithoutBuffersBypassed(int frames) {
  mCallOffset = std::max(0, mCallOffset) + frames;
}

void TAudioPluginInstrumentDspDevice::Reset() {
  TAudioPluginDspDevice::Reset();
  // Frames rendered before the reset must not be delivered after it.
  for (auto* list : {&mRenderBuffers, &mDeliveredBuffers}) {
    for (auto& buffer : *list) {
      buffer->Clear();
    }
  }
}

void TAudioPluginInstrumentDspDevice::OnSuspended() {
  TAudioPluginDspDevice::OnSuspended();
  for (auto& buffer : mDeliveredBuffers) {
    buffer->Clear();
  }
}
