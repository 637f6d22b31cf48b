#include "dsp/audio/StereoSampleDelayLine.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cstdint>

namespace {

int StereoDelayOf(int latency) { return latency != 0 ? std::min(latency, INT32_MAX - 1) + 1 : 0; }

bool StereoDelayPost(EThreadRole role, TCommand* command) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  return communicator && command && communicator->PostCommand(role, command);
}

std::atomic<int64_t> gStereoDelayLastResortGrowths{0};

}  // namespace

// Made on the Audio role with the storage size wanted; its GUI half makes both sides' storage,
// its Audio half moves the line's rings into it, and the replaced storage dies with the command
// back on the GUI role.
class TStereoSampleDelayLine::TGrowthCommand : public TCommand {
public:
  TGrowthCommand(TReferenceCountable* owner, TStereoSampleDelayLine* line, int size)
      : mpOwner(owner), mpLine(line), mSize(size) {}

  void Execute() override {
    if (mPhase == kMake) {
      mLeft.reserve(static_cast<std::size_t>(mSize));
      mRight.reserve(static_cast<std::size_t>(mSize));
      mPhase = kAdopt;
      if (!StereoDelayPost(kThreadRoleAudio, this)) {
        // Lost on the way: the line asks again with its next change.
        mpLine->mGrowthInFlight.store(false, std::memory_order_release);
      }
      return;
    }
    if (mPhase == kAdopt) {
      TStereoSampleDelayLine& line = *mpLine;
      line.mLeft.AdoptStorage(mLeft);
      line.mRight.AdoptStorage(mRight);
      line.mGrowthInFlight.store(false, std::memory_order_release);
      mPhase = kRelease;
      // The replaced storage and the owner's reference go back to the GUI role; without one to
      // reach they die here.
      StereoDelayPost(kThreadRoleGui, this);
    }
  }

private:
  enum TPhase { kMake, kAdopt, kRelease };

  TPtr<TReferenceCountable> mpOwner;
  TStereoSampleDelayLine* mpLine;
  int mSize;
  TPhase mPhase = kMake;
  TDelayRing mLeft;
  TDelayRing mRight;
};

TStereoSampleDelayLine::~TStereoSampleDelayLine() = default;

int64_t TStereoSampleDelayLine::LastResortGrowths() { return gStereoDelayLastResortGrowths.load(std::memory_order_acquire); }

void TStereoSampleDelayLine::SetGrowthOwner(TReferenceCountable* owner) {
  mpGrowthOwner = owner;
  mLeft.KeepStorage(owner != nullptr);
  mRight.KeepStorage(owner != nullptr);
  if (owner) {
    TDelayRing left;
    TDelayRing right;
    left.reserve(kFirstStorage);
    right.reserve(kFirstStorage);
    mLeft.AdoptStorage(left);
    mRight.AdoptStorage(right);
  }
}

int TStereoSampleDelayLine::StorageSize() const { return std::min(mLeft.StorageSize(), mRight.StorageSize()); }

void TStereoSampleDelayLine::KeepRoomAhead() {
  const int ring = std::max(mLeft.RingSize(), mRight.RingSize());
  if (ring <= 0 || ring >= kLargestDelayRing || StorageSize() >= 2 * ring) {
    return;
  }
  if (mGrowthInFlight.load(std::memory_order_acquire)) {
    return;
  }
  mGrowthInFlight.store(true, std::memory_order_release);
  if (!StereoDelayPost(kThreadRoleGui, new TGrowthCommand(mpGrowthOwner, this, 2 * ring))) {
    mGrowthInFlight.store(false, std::memory_order_release);
  }
}

void TStereoSampleDelayLine::SetLatency(int latency, bool crossfade) {
  if (!mpGrowthOwner || CurrentThreadRole() != kThreadRoleAudio) {
    ApplyLatency(latency, crossfade);
    return;
  }
  if (latency == mLatency) {
    return;
  }
  const int delay = StereoDelayOf(latency);
  if (std::max(mLeft.RingSizeFor(delay), mRight.RingSizeFor(delay)) > StorageSize()) {
    gStereoDelayLastResortGrowths.fetch_add(1, std::memory_order_acq_rel);
  }
  ApplyLatency(latency, crossfade);
  KeepRoomAhead();
}

void TStereoSampleDelayLine::ApplyLatency(int latency, bool crossfade) {
  mLatency = latency;
  if (latency != 0) {
    const int delay = std::min(latency, INT32_MAX - 1) + 1;
    mLeft.SetDelay(delay, crossfade);
    mRight.SetDelay(delay, crossfade);
  } else {
    mLeft.Release();
    mRight.Release();
  }
}

bool TStereoSampleDelayLine::Process(bool hasSignal, float* left, float* right, int count) {
  if (mLatency <= 0) {
    return hasSignal;
  }
  if (hasSignal) {
    mTailSamples = static_cast<int32_t>(std::min<int64_t>(int64_t(mLatency) - 1 + count, INT32_MAX));
    mLeft.Process(left, left, count);
    mRight.Process(right, right, count);
    return true;
  }
  const bool sounding = mTailSamples > 0;
  mLeft.ProcessSilence(left, left, count);
  mRight.ProcessSilence(right, right, count);
  mTailSamples = std::max(mTailSamples - std::max(count, 0), 0);
  return sounding;
}

void TStereoSampleDelayLine::Clear() {
  mTailSamples = 0;
  mLeft.Clear();
  mRight.Clear();
}
