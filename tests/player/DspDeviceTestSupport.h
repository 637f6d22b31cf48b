#pragma once

// What the audio device tests share: a device document with one plain parameter after its
// on/off parameter, a spy device that counts the protocol's calls, and the step a chain takes
// for a device in each block (the activity test, then the block).

#include "dsp/audio/Rampable.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "player/chains/DspDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

// An effect device "Spy" with the parameter "Amount" (0 to 1, default 0.5) at index 1.
class TSpyDspDocument : public TEffectDevice {
public:
  static constexpr int kAmountIndex = 1;

  TSpyDspDocument()
      : TEffectDevice(TString(u"Spy"), TString(u"Spy"), TString()),
        mpAmount(new TFilterDeviceParameter(TString(u"Amount"), TRange<float>(0.0f, 1.0f), 0.5f,
                                            TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                            TFilterDeviceParameter::kDeviceOnly)) {
    AddParameterMember(mpAmount.Get(), TString(u"mpAmount"));
  }
  bool HasSideChainInput() const override { return true; }

  TFilterDeviceParameter& Amount() const { return *mpAmount; }

private:
  TPtr<TFilterDeviceParameter> mpAmount;
};

// Counts the calls of the block protocol and records what each Process call saw. Process
// doubles the samples, so that a test sees which frames it touched.
class TSpyDspDevice : public TDspDevice {
public:
  TSpyDspDevice(TFilterDevice* document, TSleepMode mode) : TDspDevice(document, mode) {
    mGain.SetImmediately(0.0f);
    RegisterRampable(&mGain, kSnapOnWakeUp);
    mSubBlocks.reserve(4096);
    mAmounts.reserve(4096);
    mSideChainLeftInProcess.reserve(1024);
    mSideChainRightInProcess.reserve(1024);
    // Room for a few moves between chains: linking on the Audio role logs without allocating.
    mChainLog.reserve(16);
  }

  bool HasSideChainInput() const override { return mTakesSideChain; }
  void Process(float* left, float* right, int frames) override {
    ++mProcessCalls;
    mSubBlocks.push_back(frames);
    mAmounts.push_back(Parameter(TSpyDspDocument::kAmountIndex)->AudioValue().Value());
    mSideChainSeenInProcess = SideChainInputSeen();
    if (mTakesSideChain && SideChainInput().NumFrames() > 0) {
      mSideChainLeftInProcess.assign(SideChainInput().Left(), SideChainInput().Left() + SideChainInput().NumFrames());
      mSideChainRightInProcess.assign(SideChainInput().Right(),
                                      SideChainInput().Right() + SideChainInput().NumFrames());
    }
    for (int i = 0; i < frames; ++i) {
      left[i] *= 2.0f;
      right[i] *= 2.0f;
    }
    if (mRinging) {
      SetTailRinging();
    }
  }
  void ProcessBypassed(float* left, float* right, int frames) override { ++mBypassedCalls; }
  void AdvanceIdle(float* left, float* right, int frames) override { ++mIdleCalls; }
  bool RunsWhileBypassed() const override { return mRunsBypassed; }
  bool IsRamping() const override { return mRamping; }
  void SetMaxBlockSize(int frames) override { ++mMaxBlockSizeCalls; }
  void Reset() override { ++mResets; }
  void OnSuspended() override { ++mSuspended; }
  void OnResumed() override { ++mResumed; }
  void ResendAllOutputs() override { ++mResends; }
  void OnAttachedToChain() override { mChainLog.push_back("attached"); }
  void OnDetachedFromChain() override { mChainLog.push_back("detached"); }

  using TDspDevice::SetTailLength;

  TRampable<float> mGain;
  bool mTakesSideChain = false;
  bool mRinging = false;
  bool mRunsBypassed = false;
  bool mRamping = false;

  int mProcessCalls = 0;
  int mBypassedCalls = 0;
  int mIdleCalls = 0;
  int mMaxBlockSizeCalls = 0;
  int mResets = 0;
  int mSuspended = 0;
  int mResumed = 0;
  int mResends = 0;
  std::vector<int> mSubBlocks;
  std::vector<float> mAmounts;
  bool mSideChainSeenInProcess = false;
  std::vector<float> mSideChainLeftInProcess;
  std::vector<float> mSideChainRightInProcess;
  std::vector<std::string> mChainLog;
};

// The factory's creator of spy devices (sleep mode kSleepAtOnce).
inline TDspDevice* CreateSpyDspDevice(TFilterDevice* document, int flag) {
  return new TSpyDspDevice(document, TDspDevice::kSleepAtOnce);
}

// A device whose latency follows the spy document's amount (a value the editing thread sets and
// the Audio role hears of), up to its bound.
class TAmountLatentDspDevice : public TDspDevice {
public:
  static constexpr int kBound = 3000;

  explicit TAmountLatentDspDevice(TFilterDevice* document) : TDspDevice(document, kSleepAtOnce) {
    Amount().AddNotifier(this, &TAmountLatentDspDevice::OnAmountChanged);
  }
  ~TAmountLatentDspDevice() override {
    Amount().RemoveNotifier(this, &TAmountLatentDspDevice::OnAmountChanged);
  }
  int LatencyInSamples() const override { return mLatency.load(std::memory_order_relaxed); }
  int LatencyBoundInSamples() const override { return kBound; }

private:
  TFilterDeviceParameter::TParameterAudioFloatObservable& Amount() const {
    return Parameter(TSpyDspDocument::kAmountIndex)->AudioValue();
  }
  void OnAmountChanged(TObservable* sender, int code) {
    const int latency = static_cast<int>(std::lround(Amount().Value() * kBound));
    if ((code == TObservable::kNotifierAttached || code == TObservable::kDidChange) &&
        latency != mLatency.load(std::memory_order_relaxed)) {
      mLatency.store(latency, std::memory_order_relaxed);
      LatencyChangedObservable().Notify(TObservable::kDidChange);
    }
  }

  // Relaxed: the chain that made it may read it on another thread before the Audio role hears
  // of a change.
  std::atomic<int> mLatency{0};
};

inline TDspDevice* CreateAmountLatentDspDevice(TFilterDevice* document, int flag) {
  return new TAmountLatentDspDevice(document);
}

// What a chain does for one device in a block: the device's activity test, then the block
// when the test lets it run; a skipped device passes the flag on.
inline bool RunDspDeviceChainStep(TDspDevice& device, bool signal, float* left, float* right, int frames) {
  if (!device.SelectActivityTest()(&device, signal)) {
    return signal;
  }
  return device.ProcessBlock(signal, left, right, frames);
}

// A stereo block of one value.
struct TDspDeviceTestBlock {
  explicit TDspDeviceTestBlock(int frames, float value = 1.0f)
      : mLeft(static_cast<std::size_t>(frames), value), mRight(static_cast<std::size_t>(frames), value) {}
  int Frames() const { return static_cast<int>(mLeft.size()); }
  std::vector<float> mLeft;
  std::vector<float> mRight;
};
