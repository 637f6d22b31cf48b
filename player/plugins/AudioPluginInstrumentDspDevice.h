#pragma once

// TAudioPluginInstrumentDspDevice: the audio side of the plug-in an instrument's plug-in
// generator plays. It has no input signal: it renders the plug-in into one stereo render
// buffer per output bus, and the tracks that play the instrument (their plug-in device
// players) mix those into their chains by the generator's output routings. Before each host
// block a track sets the output gain, the latency offset (to the compensation delay) and the
// base offset, runs ProcessBlockWithoutBuffers, and reads each connected bus's delivered
// buffer (static buffering) or render buffer where it has content.
//
// With static buffering the plug-in renders whole static blocks into the render buffers, and
// each host block takes its frames out of them into the delivered buffers at the host block's
// positions.
//
// Threads and real time as TAudioPluginDspDevice.

#include "player/plugins/AudioPluginDspDevice.h"

#include <memory>
#include <vector>

class TAudioPluginInstrumentDspDevice : public TAudioPluginDspDevice {
public:
  explicit TAudioPluginInstrumentDspDevice(TAudioPluginDevice* document);

  // ---- TDspDevice
  void BeginBlock() override;
  void Process(float* left, float* right, int frames) override {}
  void ProcessWithoutBuffers(int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override {}
  void ProcessWithoutBuffersBypassed(int frames) override;
  void Reset() override;
  void OnSuspended() override;

  // ---- own slots
  void UpdateBusBuffers() override;
  void ResizeBusBuffers() override;
  void RebuildChannelPointers() override;

  void ConnectOutputBus(int bus, bool connected) override;
  bool IsInstrumentDevice() const override { return true; }

  // ---- what the tracks set and read
  float OutputGain() const { return mOutputGain; }
  void SetOutputGain(float gain) { mOutputGain = gain; }
  int CompensationDelay() const { return mCompensationDelay; }
  void SetCompensationDelay(int frames) { mCompensationDelay = frames; }
  int OutputBusCount() const { return static_cast<int>(mRenderBuffers.size()); }
  const TPluginBusBuffer& RenderBuffer(int bus) const { return *mRenderBuffers[bus]; }
  const TPluginBusBuffer& DeliveredBuffer(int bus) const { return *mDeliveredBuffers[bus]; }
  // The buffer a track mixes: the delivered one under static buffering, else the render one.
  const TPluginBusBuffer& OutputBuffer(int bus) const {
    return mStaticBuffering ? *mDeliveredBuffers[bus] : *mRenderBuffers[bus];
  }

private:
  void RenderBlock(int frames, bool measure);
  // The output level meter follows the first connected bus with content, from the frame on.
  void MeterFirstConnectedBus(int position, int frames);

  std::vector<std::unique_ptr<TPluginBusBuffer>> mRenderBuffers;
  std::vector<std::unique_ptr<TPluginBusBuffer>> mDeliveredBuffers;
  float mOutputGain = 1.0f;
  int mCompensationDelay = 0;
};
