#pragma once

// What the plug-in device tests share: a fake hosted plug-in with configurable buses, latency,
// options and output, and a counter of bang notifications.

#include "document/Observer.h"
#include "model/devices/AudioPlugin.h"
#include "player/HostTimeInfo.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

// The plug-in passes its first two input channels to its first two outputs (after its own
// latency, a plain delay), or writes a tone; it records what it was given.
class TFakeAudioPlugin : public TAudioPlugin {
public:
  struct TInputBus {
    int mChannels = 2;
    int mKind = kMainBus;
  };
  enum class TOutput { kPassThrough, kTone, kAlternatingTone, kNothing };

  TFakeAudioPlugin() {
    mInputBuses = {TInputBus{}};
    mOutputBuses = {2};
    mReceivedMain.reserve(1 << 16);
    mReceivedSide.reserve(1 << 16);
    mBlockFrames.reserve(4096);
    mBusSwitches.reserve(4096);
    mSamplePositions.reserve(4096);
    mDelayLeft.assign(8192, 0.0f);
    mDelayRight.assign(8192, 0.0f);
  }

  // Opens it for playing: switched on with processing started.
  void Open() { SetProcessing(true, kProcessingFlagsGiven); }
  void UseStaticBuffers(bool on) { mStaticBuffers = on; }
  void SetBridged(bool on) { mBridged = on; }
  void SetReportedLatency(int frames) {
    mReportedLatency = frames;
    UpdateLatency();
  }
  // The layout changed: the bus-layout observable tells the devices.
  void ChangeLayout(std::vector<TInputBus> inputs, std::vector<int> outputs) {
    mInputBuses = std::move(inputs);
    mOutputBuses = std::move(outputs);
    BusLayoutChangedObservable().Notify(TObservable::kDidChange);
  }

  bool IsSynth() const override { return mSynth; }
  int InputBusCount() const override { return static_cast<int>(mInputBuses.size()); }
  int InputBusChannelCount(int bus) const override { return mInputBuses[bus].mChannels; }
  int InputBusType(int bus) const override { return mInputBuses[bus].mKind; }
  int OutputBusCount() const override { return static_cast<int>(mOutputBuses.size()); }
  int OutputBusChannelCount(int bus) const override { return mOutputBuses[bus]; }
  void SetInputBusActive(int bus, bool active) override { mBusSwitches.push_back({bus, active}); }
  bool NoSoundInStop() const override { return mNoSoundInStop; }
  bool ReplacesOutputs() const override { return mReplacesOutputs; }
  void StartProcess() override { ++mStarts; }
  void StopProcess() override { ++mStops; }

  std::vector<TInputBus> mInputBuses;
  std::vector<int> mOutputBuses;
  bool mSynth = false;
  bool mNoSoundInStop = false;
  bool mReplacesOutputs = false;
  TOutput mOutput = TOutput::kPassThrough;
  float mTone = 0.5f;
  // Frames of the block that get a NaN on every written channel; -1 for none.
  int mNanFrame = -1;
  int mReportedLatency = 0;
  int mStarts = 0;
  int mStops = 0;
  struct TBusSwitch {
    int mBus;
    bool mActive;
    bool operator==(const TBusSwitch&) const = default;
  };
  std::vector<TBusSwitch> mBusSwitches;
  // The first channel of the main and of the side-chain input, every frame processed.
  std::vector<float> mReceivedMain;
  std::vector<float> mReceivedSide;
  std::vector<int> mBlockFrames;
  std::vector<double> mSamplePositions;
  // Set while a process call runs; a test may hold the call until `mRelease` is set.
  std::atomic<bool> mInside{false};
  std::atomic<bool> mHold{false};
  std::atomic<bool> mRelease{false};

protected:
  int LatencyInSamples() const override { return mReportedLatency; }
  void Process(float* const* inputs, float* const* outputs, int frames) override {
    mInside = true;
    while (mHold && !mRelease) {
    }
    mBlockFrames.push_back(frames);
    if (const THostTimeInfo* info = CurrentTimeInfo()) {
      mSamplePositions.push_back(info->mSamplePosition);
    }
    int channel = 0;
    int sideChannel = -1;
    for (int bus = 0; bus < InputBusCount(); ++bus) {
      if (mInputBuses[bus].mKind == kAuxiliaryBus && sideChannel < 0 && mInputBuses[bus].mChannels > 0) {
        sideChannel = channel;
      }
      channel += mInputBuses[bus].mChannels;
    }
    const int inputChannels = channel;
    for (int frame = 0; frame < frames; ++frame) {
      if (inputChannels > 0 && mInputBuses[0].mChannels > 0) {
        mReceivedMain.push_back(inputs[0][frame]);
      }
      if (sideChannel >= 0) {
        mReceivedSide.push_back(inputs[sideChannel][frame]);
      }
    }
    const int outputChannels = OutputChannelCount();
    for (int out = 0; out < outputChannels; ++out) {
      float* samples = outputs[out];
      for (int frame = 0; frame < frames; ++frame) {
        switch (mOutput) {
          case TOutput::kPassThrough: {
            // The plug-in's own latency: a plain delay of its first two channels.
            const float in = out < inputChannels && out < 2 ? inputs[out][frame] : 0.0f;
            std::vector<float>& ring = out == 0 ? mDelayLeft : mDelayRight;
            if (out < 2) {
              const std::size_t size = ring.size();
              const std::size_t write = (mDelayPosition + static_cast<std::size_t>(frame)) % size;
              ring[write] = in;
              const std::size_t read = (write + size - static_cast<std::size_t>(mReportedLatency)) % size;
              samples[frame] = ring[read];
            } else {
              samples[frame] = 0.001f * static_cast<float>(out + 1);
            }
            break;
          }
          case TOutput::kTone:
            samples[frame] = mTone * static_cast<float>(out % 2 == 0 ? 1 : 2);
            break;
          case TOutput::kAlternatingTone:
            samples[frame] = frame % 2 == 0 ? mTone : -mTone;
            break;
          case TOutput::kNothing:
            break;
        }
        if (frame == mNanFrame) {
          samples[frame] = std::numeric_limits<float>::quiet_NaN();
        }
      }
    }
    mDelayPosition += static_cast<std::size_t>(frames);
    mInside = false;
  }

private:
  std::vector<float> mDelayLeft;
  std::vector<float> mDelayRight;
  std::size_t mDelayPosition = 0;
};

// Counts the code-3 notifications of the observables it is attached to.
class TBangCounter : public TObserver {
public:
  TBangCounter() : TObserver(kThreadRoleNone) {}
  void OnBang(TObservable* sender, int code) {
    if (code == TObservable::kDidChange) {
      ++mCount;
    }
  }
  int mCount = 0;
};
