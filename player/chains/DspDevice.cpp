/*
 * Runs a device's audio in blocks cut at its scheduled commands, and moves the device between
 * awake and asleep. The chain first calls the selected activity test, which may wake the device;
 * RunBlock then advances the command scheduler, hands each sub-block to a lambda that processes,
 * bypasses or only ramps, and ends with the sleep decision. The parameter setters feed the same
 * scheduler: they turn a change into an offset on the frame grid and queue it, or apply it at once
 * when that offset is not above zero. The state flags tie these steps together, so their order
 * within a block matters.
 */
#include "player/chains/DspDevice.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/Command.h"
#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/RampableBase.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/ParameterSetChangedObservable.h"
#include "player/common/TickTimeCounter.h"
#include "player/devices/CurrentAudioSettings.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Parameter changes land on this grid of frames; nearer ones apply at once.
constexpr int64_t kDspDeviceParameterGridMask = ~int64_t(15);

// The buffers all devices share. Devices are made on the Audio role and die on the GUI role,
// so the first one creates and the last one frees them under a mutex that processing never
// takes. A buffer that must grow is replaced by a larger one, and the one it replaces is kept
// until the last device goes: a device of another instance may still be reading it.
struct TDspDeviceSharedBuffers {
  // Guards growth, the first and last device, and mKept; readers load the two pointers without it.
  std::mutex mLock;
  std::atomic<int> mLiveCount{0};
  std::atomic<TStereoBuffer*> mSilent{nullptr};
  std::atomic<TStereoBuffer*> mScratch{nullptr};
  // Owns each buffer the two atomics have pointed at; the atomics themselves own nothing.
  std::vector<std::unique_ptr<TStereoBuffer>> mKept;
};

TDspDeviceSharedBuffers& DspDeviceSharedBuffers() {
  static TDspDeviceSharedBuffers buffers;
  return buffers;
}

// Replaces the buffer by one of at least `frames` frames when it is smaller; true when it did.
bool GrowDspDeviceSharedBuffer(TDspDeviceSharedBuffers& shared, std::atomic<TStereoBuffer*>& buffer, int frames,
                               bool clear) {
  // Relaxed is enough here because the callers hold mLock, which orders this load after the
  // previous store.
  TStereoBuffer* current = buffer.load(std::memory_order_relaxed);
  // A missing buffer counts as too small, so the constructor's request for 0 frames still creates
  // an object.
  if (current && current->NumFrames() >= frames) {
    return false;
  }
  auto grown = std::make_unique<TStereoBuffer>();
  grown->SetNumFrames(frames);
  if (clear) {
    grown->Clear();
  }
  // Published after sizing and clearing; the release pairs with the acquire loads of the
  // accessors, so a reader that sees the pointer also sees the finished buffer.
  buffer.store(grown.get(), std::memory_order_release);
  shared.mKept.push_back(std::move(grown));
  return true;
}

// TDspDeviceParameterCommand: sets a parameter's audio value through `kApply` when it falls due
// in the device's command scheduler: from a plain value, from a value in 0..1 of its range
// (macros, meta devices, automation playback) or from the 8-bit value of a pattern effect
// command. The scheduler belongs to the device, so the uncounted pointer outlives the command;
// the index was checked against the parameter table when scheduled.
template <class TValue, void (TDspDevice::*kApply)(int, TValue)>
class TDspDeviceParameterCommand : public TCommand {
public:
  TDspDeviceParameterCommand(TDspDevice* device, int index, TValue value)
      : mpDevice(device), mIndex(index), mValue(value) {}
  void Execute() override { (mpDevice->*kApply)(mIndex, mValue); }

private:
  TDspDevice* mpDevice;
  int mIndex;
  TValue mValue;
};

using TDspDeviceSetParameterValueCommand = TDspDeviceParameterCommand<float, &TDspDevice::ApplyParameterValue>;
using TDspDeviceSetParameterValueFromNormalizedValueCommand =
    TDspDeviceParameterCommand<float, &TDspDevice::ApplyParameterNormalized>;
using TDspDeviceSetParameterValueFromPatternValueCommand =
    TDspDeviceParameterCommand<int, &TDspDevice::ApplyParameterPatternValue>;

}  // namespace

TDspDevice::TDspDevice(TFilterDevice* document, TSleepMode sleepMode)
    : mSleepMode(sleepMode),
      mActive(document->IsActive()),
      mSampleRate(CurrentSampleRate()),
      mMaxBlockSize(CurrentBlockSize()),
      mpDocument(document),
      mpEngine(TPlayerSongEngine::Instance()),
      mpCommandScheduler(new TCommandScheduler()) {
  // The device keeps its own table of references; index checks go against this copy, not against
  // the document's list.
  for (int index = 0; index < document->ParameterCount(); ++index) {
    mParameters.emplace_back(document->ParameterAt(index));
  }
  {
    TDspDeviceSharedBuffers& shared = DspDeviceSharedBuffers();
    std::lock_guard<std::mutex> lock(shared.mLock);
    // fetch_add gives the count before the addition, so 0 marks the first device. The buffers
    // start without frames and get their size in ChangeMaxBlockSize.
    if (shared.mLiveCount.fetch_add(1, std::memory_order_relaxed) == 0) {
      GrowDspDeviceSharedBuffer(shared, shared.mSilent, 0, true);
      GrowDspDeviceSharedBuffer(shared, shared.mScratch, 0, false);
    }
  }
  // What is registered from here on carries this device's pointer, so the destructor has to take
  // back each registration.
  document->IsActiveParameter()->AudioValue().AddDidChangeNotifier<&TDspDevice::FollowActiveParameter>(this);
  document->ParameterSetChangedObservable().AddNotifier(this, &TDspDevice::OnParameterSetChanged);
  document->DspLoadQuery().Install(&TDspDevice::AnswerDspLoad, this);
  if (auto* effect = dynamic_cast<TEffectDevice*>(document)) {
    effect->SideChainInputConnectedQuery().Install(&TDspDevice::AnswerSideChainInputSeen, this);
  }
}

TDspDevice::~TDspDevice() {
  // The member reference still holds the document while the registrations are taken back.
  TFilterDevice* document = mpDocument.Get();
  document->IsActiveParameter()->AudioValue().RemoveDidChangeNotifier<&TDspDevice::FollowActiveParameter>(this);
  document->ParameterSetChangedObservable().RemoveNotifier(this, &TDspDevice::OnParameterSetChanged);
  document->DspLoadQuery().Remove(this);
  if (auto* effect = dynamic_cast<TEffectDevice*>(document)) {
    effect->SideChainInputConnectedQuery().Remove(this);
  }
  TDspDeviceSharedBuffers& shared = DspDeviceSharedBuffers();
  std::lock_guard<std::mutex> lock(shared.mLock);
  // fetch_sub gives the count before the subtraction, so 1 marks the last device. The pointers are
  // nulled before mKept frees what they point at.
  if (shared.mLiveCount.fetch_sub(1, std::memory_order_relaxed) == 1) {
    shared.mSilent.store(nullptr, std::memory_order_relaxed);
    shared.mScratch.store(nullptr, std::memory_order_relaxed);
    shared.mKept.clear();
  }
}

const TStereoBuffer* TDspDevice::SharedSilentBuffer() {
  // A later growth may replace the buffer, so a pointer kept from an earlier call can be the
  // smaller one.
  return DspDeviceSharedBuffers().mSilent.load(std::memory_order_acquire);
}

TStereoBuffer* TDspDevice::SharedScratchBuffer() {
  return DspDeviceSharedBuffers().mScratch.load(std::memory_order_acquire);
}

int TDspDevice::LiveDeviceCount() { return DspDeviceSharedBuffers().mLiveCount.load(std::memory_order_relaxed); }

// ---- activity tests

bool TDspDevice::RunsThisBlock() const { return mAwake || IsRamping() || HasPendingCommands(); }

bool TDspDevice::HasPendingCommands() const { return !mpCommandScheduler->IsEmpty(); }

// Leaves mAwake and mInputSignal alone; a device of this mode becomes awake only through WakeUp.
bool TDspDevice::ControlOnlyActivityTest(TDspDevice* device, bool inputSignal) {
  return device->HasPendingCommands() || device->IsRamping();
}

bool TDspDevice::NeverSleepActivityTest(TDspDevice* device, bool inputSignal) {
  // Set directly instead of through Resume, so no rampable snaps and OnResumed is not called.
  device->mAwake = true;
  return true;
}

bool TDspDevice::NoAutoSuspendActivityTest(TDspDevice* device, bool inputSignal) {
  // Signal wakes the device, but silence does not put it to sleep: DecideSleep returns early while
  // mAutoSuspend is off.
  if (inputSignal && !device->mAwake) {
    device->Resume();
  }
  device->mInputSignal = inputSignal;
  return device->RunsThisBlock();
}

bool TDspDevice::SleepAfterSilenceActivityTest(TDspDevice* device, bool inputSignal) {
  // Tests mSideChainData, not mSideChainReceived: a sender that only marked the input as fed
  // brought no audio and does not wake a device with a tail.
  const bool want = inputSignal || device->mSideChainData || device->mWoken;
  // A wake-up is used up by one test; after that the silence counter decides how long the device
  // stays awake.
  device->mWoken = false;
  if (want && !device->mAwake) {
    device->Resume();
  }
  device->mInputSignal = inputSignal;
  return device->RunsThisBlock();
}

bool TDspDevice::SleepAtOnceActivityTest(TDspDevice* device, bool inputSignal) {
  // Here being fed is enough, so a sender that calls only MarkSideChainInputFed also makes the
  // device run.
  const bool want = inputSignal || device->mSideChainReceived || device->mWoken;
  device->mWoken = false;
  // The stored input flag changes only with the state: a device that stays awake keeps the
  // flag that woke it for its sleep decision.
  if (want != device->mAwake) {
    if (want) {
      device->Resume();
    } else {
      device->mAwake = false;
      device->OnSuspended();
    }
    device->mInputSignal = inputSignal;
  }
  return device->RunsThisBlock();
}

// The two modes tested first ignore mAutoSuspend. The chain keeps the returned pointer, so a
// change of that flag has to be announced, as SetAutoSuspend does.
TDspDevice::TActivityTest TDspDevice::SelectActivityTest() const {
  if (mSleepMode == kControlOnly) {
    return &TDspDevice::ControlOnlyActivityTest;
  }
  if (mSleepMode == kNeverSleep) {
    return &TDspDevice::NeverSleepActivityTest;
  }
  if (!mAutoSuspend) {
    return &TDspDevice::NoAutoSuspendActivityTest;
  }
  if (mSleepMode == kSleepAfterTwoSeconds || mSleepMode == kSleepAfterTail) {
    return &TDspDevice::SleepAfterSilenceActivityTest;
  }
  return &TDspDevice::SleepAtOnceActivityTest;
}

// ---- the block protocol

template <class TSubBlock>
bool TDspDevice::RunBlock(int frames, TSubBlock&& subBlock) {
  // Decided once, so that Start and Stop stay paired even if the device falls asleep or another
  // thread raises mMeasureLoad during the block.
  const bool measure = mMeasureLoad && mAwake;
  if (measure) {
    mDspLoadMeter.Start();
  }
  // Both answers hold for the whole block. If a command starts a ramp on a sleeping device in
  // mid-block, AdvanceIdle first sees it in the next block.
  const bool bypassed = RunsWhileBypassed();
  const bool ramping = IsRamping();
  mTailRinging = false;
  BeginBlock();
  bool result = false;
  int remaining = frames;
  while (remaining > 0) {
    const int offset = frames - remaining;
    // Set before Advance, so whatever a due command triggers finds the start of this sub-block.
    if (mpChainLink) {
      mpChainLink->SetCurrentSubBlockOffset(offset);
    }
    // Gives the frames up to the next cut: with 256 frames and a command at 64, the sub-blocks are
    // 64 and 192 frames long. The loop ends only if each length is above zero.
    const int length = mpCommandScheduler->Advance(remaining);
    // The |= evaluates the call each time; a short-circuiting || would skip the audio after the
    // first sub-block that gave output.
    result |= subBlock(offset, length, bypassed, ramping);
    remaining -= length;
  }
  EndBlock();
  // Must come before the side-chain input is cleared, because it reads mSideChainData.
  DecideSleep(frames);
  if (mSideChainReceived) {
    ClearSideChainInput();
  } else {
    // Lowered only in a block without input, so the indicator outlasts the last fed block by one
    // block.
    mSideChainSeen = false;
  }
  if (mpChainLink) {
    mpChainLink->SetCurrentSubBlockOffset(0);
  }
  if (measure) {
    mDspLoadMeter.Stop(frames, mSampleRate, 0.0f);
  }
  return result;
}

bool TDspDevice::ProcessBlock(bool inputSignal, float* left, float* right, int frames) {
  mBlockInputSignal = inputSignal;
  mBlockOutputSignal = inputSignal;
  // Remembered because the sleep decision at the end of RunBlock may change mAwake.
  const bool wasAwake = mAwake;
  const bool result = RunBlock(frames, [&](int offset, int length, bool bypassed, bool ramping) {
    // Read again for each sub-block, since a command at the cut may have changed the state.
    if (!mAwake) {
      if (ramping) {
        AdvanceIdle(left + offset, right + offset, length);
      }
      return false;
    }
    const bool active = mActive;
    if (active) {
      Process(left + offset, right + offset, length);
    } else if (bypassed) {
      ProcessBypassed(left + offset, right + offset, length);
    }
    // An awake device that is inactive and does not run while bypassed leaves the buffers as they
    // came and reports no output.
    return mSleepMode == kNeverSleep ? mBlockOutputSignal : (active || bypassed);
  });
  // A device that fell asleep in this block has just had its meter cleared; metering now would
  // fill it again.
  if (wasAwake && mAwake) {
    MeterOutput(left, right, frames);
  }
  return result;
}

void TDspDevice::MeterOutput(const float* left, const float* right, int frames) {
  if (mMeterOutput && frames > 0 && left && right) {
    FollowMeterLevels(mOutputMeters, left, right, frames, static_cast<float>(mSampleRate));
  }
}

// No signal flag comes in, so mBlockInputSignal and mBlockOutputSignal keep their earlier values.
bool TDspDevice::ProcessBlockWithoutBuffers(int frames) {
  return RunBlock(frames, [&](int, int length, bool bypassed, bool ramping) {
    if (!mAwake) {
      if (ramping) {
        AdvanceIdleWithoutBuffers(length);
      }
      return false;
    }
    if (mActive) {
      ProcessWithoutBuffers(length);
    } else if (bypassed) {
      ProcessWithoutBuffersBypassed(length);
    }
    return true;
  });
}

bool TDspDevice::ProcessBlockBypassed(bool inputSignal, float* left, float* right, int frames) {
  const bool measure = mMeasureLoad && mAwake;
  if (measure) {
    mDspLoadMeter.Start();
  }
  mBlockInputSignal = inputSignal;
  mBlockOutputSignal = inputSignal;
  const bool bypassed = RunsWhileBypassed();
  const bool ramping = IsRamping();
  bool result = false;
  int remaining = frames;
  while (remaining > 0) {
    const int offset = frames - remaining;
    // The scheduler advances here as well, so pending commands still fall due at their frame while
    // the sub-chain device is inactive.
    const int length = mpCommandScheduler->Advance(remaining);
    if (mAwake && bypassed) {
      ProcessBypassed(left + offset, right + offset, length);
      result = true;
    } else if (ramping) {
      AdvanceIdle(left + offset, right + offset, length);
    }
    remaining -= length;
  }
  if (measure) {
    mDspLoadMeter.Stop(frames, mSampleRate, 0.0f);
  }
  return result;
}

void TDspDevice::DecideSleep(int frames) {
  if (mSleepMode == kNeverSleep) {
    mAwake = true;
    return;
  }
  // Such a device leaves the awake state only through StopProcessing, not by the passing of time.
  if (mSleepMode == kControlOnly || !mAutoSuspend) {
    return;
  }
  if (mSleepMode == kSleepAtOnce) {
    if (mInputSignal || mSideChainData) {
      mAwake = true;
    } else if (mAwake) {
      GoToSleep();
    }
    return;
  }
  const bool signal = mInputSignal || mSideChainData || mTailRinging;
  if (signal) {
    mSilenceCounter = 0;
    mAwake = true;
    return;
  }
  if (mAwake) {
    // At 44100 Hz two seconds are 88200 frames; with blocks of 256 the counter passes them in the
    // 345th silent block, at 88320.
    const int64_t limit =
        mSleepMode == kSleepAfterTail && mTailLength > 0 ? int64_t(mTailLength) : 2 * int64_t(mSampleRate);
    mSilenceCounter += frames;
    // The limit itself still counts as awake: with a tail of 512 and blocks of 256, the device
    // sleeps after the third silent block, not the second.
    if (mSilenceCounter > limit) {
      GoToSleep();
    }
  }
}

// Smoothed values jump to their targets before OnResumed, so the subclass does not glide from
// values that went stale during sleep.
void TDspDevice::Resume() {
  mAwake = true;
  SnapRampables(kSnapOnWakeUp);
  OnResumed();
}

void TDspDevice::GoToSleep() {
  mAwake = false;
  // Restarted so that the next waking gets the full silence allowance.
  mSilenceCounter = 0;
  mDspLoadMeter.Reset();
  // A device that wakes again starts its meter from silence.
  ClearMeterLevels(mOutputMeters);
  OnSuspended();
}

// ---- state steps

void TDspDevice::WakeUp() {
  // An inactive device stays as it is and only hears OnWakeUp.
  if (mActive) {
    const bool wasAwake = mAwake;
    mAwake = true;
    // Without this flag the next test of a kSleepAtOnce device would find no signal and suspend it
    // before it processed a block.
    mWoken = true;
    mSilenceCounter = 0;
    mTailRinging = false;
    if (!wasAwake) {
      SnapRampables(kSnapOnWakeUp);
      OnResumed();
    }
  }
  OnWakeUp();
}

void TDspDevice::StopProcessing() {
  if (mSleepMode != kNeverSleep) {
    mWoken = false;
    mInputSignal = false;
    mSideChainReceived = false;
    mSideChainData = false;
    mSideChainSeen = false;
    if (mAwake) {
      GoToSleep();
    }
  }
  // Devices that run while bypassed keep their state, since their delay lines must go on without a
  // gap.
  if (!RunsWhileBypassed()) {
    Reset();
  }
  OnProcessingStopped();
}

void TDspDevice::Flush() {
  // Cleared first, so no change queued before the flush takes effect after it.
  mpCommandScheduler->Clear();
  StopProcessing();
  OnFlushed();
}

void TDspDevice::SetAutoSuspend(bool autoSuspend) {
  mAutoSuspend = autoSuspend;
  // With auto-suspend off a sleeping device would otherwise wait for signal before running.
  if (!mAwake && !autoSuspend) {
    WakeUp();
  }
  mActivityChanged.Notify(TObservable::kDidChange);
}

void TDspDevice::NotifyPlaybackStarted(double position) {
  // Snapping comes before the hook, so the subclass starts playback from settled values.
  SnapRampables(kSnapOnPlaybackStart);
  OnPlaybackStarted(position);
  if (!mAutoSuspend && !mAwake) {
    WakeUp();
  }
}

void TDspDevice::ChangeSampleRate(int rate) {
  // The constructor stores the current rate without calling SetSampleRate, so a subclass must
  // prepare for that rate itself; repeating it here notifies nobody.
  if (AssignIfChanged(mSampleRate, rate)) {
    SetSampleRate(rate);
  }
}

void TDspDevice::ChangeMaxBlockSize(int frames) {
  {
    // The inner scope releases the mutex before the subclass's SetMaxBlockSize runs. The shared
    // buffers only grow, so a smaller size leaves them untouched.
    TDspDeviceSharedBuffers& shared = DspDeviceSharedBuffers();
    std::lock_guard<std::mutex> lock(shared.mLock);
    GrowDspDeviceSharedBuffer(shared, shared.mSilent, frames, true);
    GrowDspDeviceSharedBuffer(shared, shared.mScratch, frames, false);
  }
  if (HasSideChainInput()) {
    mSideChainInput.SetNumFrames(frames);
    mSideChainInput.Clear();
    mSideChainReceived = false;
    mSideChainData = false;
  }
  if (AssignIfChanged(mMaxBlockSize, frames)) {
    SetMaxBlockSize(frames);
  }
}

bool TDspDevice::IsEffectivelyActive() const {
  if (!mActive) {
    return false;
  }
  // Climbs from the device's chain to the sub-chain device holding it, then to that device's
  // chain, until a chain has no parent device.
  for (const TDspDeviceChainLink* chain = mpChainLink; chain && chain->ParentDevice();) {
    const TDspDevice* holder = chain->ParentDevice();
    if (!holder->mActive) {
      return false;
    }
    chain = holder->mpChainLink;
  }
  return true;
}

void TDspDevice::RegisterRampable(TRampableBase* rampable, int flags) { mRampables.emplace_back(rampable, flags); }

void TDspDevice::SnapRampables(int mask) {
  for (const auto& [rampable, flags] : mRampables) {
    // A rampable registered with both flags (1 | 2 = 3) snaps on either occasion; one registered
    // with 1 ignores a wake-up.
    if ((flags & mask) != 0) {
      rampable->SnapToTarget();
    }
  }
}

void TDspDevice::SetLatencyOffset(int frames) {
  if (AssignIfChanged(mLatencyOffset, frames)) {
    OnLatencyOffsetChanged(frames);
  }
}

// ---- parameter changes in sample time

int64_t TDspDevice::ParameterChangeOffset(int lineDelay) const {
  int64_t offset = mLatencyOffset;
  if (mpEngine) {
    // The engine's counter is -1 during the mixing pass, which must not shift the offset.
    if (mpEngine->mSamplesDoneInBlock > 0) {
      offset += mpEngine->mSamplesDoneInBlock;
    }
    if (lineDelay >= 1) {
      // With 5512.5 samples per line, a line delay of 128 adds trunc(2756.25) = 2756 frames.
      offset += static_cast<int64_t>(std::trunc(lineDelay * (1.0 / 256.0) * mpEngine->TickTimeCounter().mSamplesPerLine));
    }
  }
  return offset;
}

template <class TApply>
void TDspDevice::ApplyImmediately(int lineDelay, TApply&& apply) {
  if (!mpChainLink) {
    apply();
    return;
  }
  // Saved and restored, so a change applied from within another one gives the outer delay back
  // when it ends.
  const int saved = mpChainLink->PendingLineDelay();
  mpChainLink->SetPendingLineDelay(lineDelay);
  apply();
  mpChainLink->SetPendingLineDelay(saved);
}

void TDspDevice::ScheduleLocked(TCommand* command, int32_t frames) {
  TSpinLockGuard guard(&mSchedulerLock);
  mpCommandScheduler->Schedule(command, frames);
}

void TDspDevice::SetParameterValueAt(int index, float value, int lineDelay) {
  if (index < 0 || index >= ParameterCount()) {
    return;
  }
  if (mParameters[index]->AppliedImmediately() != 0) {
    ApplyImmediately(0, [&] { ApplyParameterValue(index, value); });
    return;
  }
  // Rounds down to the grid: 40 becomes 32, while 15 becomes 0 and applies at once. A negative
  // latency offset stays below zero and applies at once too.
  const int64_t position = ParameterChangeOffset(0) & kDspDeviceParameterGridMask;
  if (position > 0) {
    ScheduleLocked(new TDspDeviceSetParameterValueCommand(this, index, value), static_cast<int32_t>(position));
  } else {
    ApplyParameterValue(index, value);
  }
}

void TDspDevice::SetParameterNormalizedAt(int index, float normalized, int lineDelay) {
  if (index < 0 || index >= ParameterCount()) {
    return;
  }
  // This setter uses the line delay on both paths: as the chain's pending delay for immediate
  // parameters, and as part of the offset for the others.
  if (mParameters[index]->AppliedImmediately() != 0) {
    ApplyImmediately(lineDelay, [&] { ApplyParameterNormalized(index, normalized); });
    return;
  }
  const int64_t position = ParameterChangeOffset(lineDelay) & kDspDeviceParameterGridMask;
  if (position > 0) {
    ScheduleLocked(new TDspDeviceSetParameterValueFromNormalizedValueCommand(this, index, normalized),
                   static_cast<int32_t>(position));
  } else {
    ApplyParameterNormalized(index, normalized);
  }
}

void TDspDevice::SetParameterPatternValueAt(int index, int patternValue, int lineDelay) {
  if (index < 0 || index >= ParameterCount()) {
    return;
  }
  if (mParameters[index]->AppliedImmediately() != 0) {
    ApplyImmediately(0, [&] { ApplyParameterPatternValue(index, patternValue); });
    return;
  }
  const int64_t position = ParameterChangeOffset(0) & kDspDeviceParameterGridMask;
  if (position > 0) {
    ScheduleLocked(new TDspDeviceSetParameterValueFromPatternValueCommand(this, index, patternValue),
                   static_cast<int32_t>(position));
  } else {
    ApplyParameterPatternValue(index, patternValue);
  }
}

void TDspDevice::ScheduleCommandAt(TCommand* command, int lineDelay) {
  const int64_t position = ParameterChangeOffset(lineDelay) & kDspDeviceParameterGridMask;
  if (position > 0) {
    ScheduleLocked(command, static_cast<int32_t>(position));
  } else {
    // The local reference holds the command while it executes and lets it go afterwards; on the
    // other path the command goes to the scheduler.
    const TPtr<TCommand> held(command);
    command->Execute();
  }
}

void TDspDevice::ScheduleCommandAtFrame(TCommand* command, int frames) {
  // Counts from the given frame alone, without latency offset or engine position: 47 is scheduled
  // at 32, and 15 runs at once.
  const int32_t position = frames & ~int32_t(15);
  if (position > 0) {
    ScheduleLocked(command, position);
  } else {
    const TPtr<TCommand> held(command);
    command->Execute();
  }
}

void TDspDevice::ApplyParameterValue(int index, float value) { mParameters[index]->AudioValue().SetValue(value); }

void TDspDevice::ApplyParameterNormalized(int index, float normalized) {
  mParameters[index]->SetAudioValueNormalized(normalized);
}

void TDspDevice::ApplyParameterPatternValue(int index, int patternValue) {
  TFilterDeviceParameter* parameter = mParameters[index].Get();
  parameter->AudioValue().SetValue(parameter->PatternValueToValue(static_cast<unsigned>(patternValue)));
}

// ---- side-chain input

void TDspDevice::MixIntoSideChainInput(const float* left, const float* right, int frames, int offset, float gain,
                                       float leftFactor, float rightFactor) {
  // Raised before the range check, so a sender whose offset falls outside the input still counts
  // as having fed it.
  mSideChainReceived = true;
  mSideChainData = true;
  mSideChainSeen = true;
  // A sender never writes past the input, whatever offset and length it passes.
  const int capacity = mSideChainInput.NumFrames();
  if (offset < 0 || offset >= capacity) {
    return;
  }
  // With a capacity of 256 and an offset of 192, only 64 of 128 frames are mixed.
  const int count = std::min(frames, capacity - offset);
  MixStereoBuffersWithGains(left, right, mSideChainInput.Left() + offset, mSideChainInput.Right() + offset, count,
                            gain * leftFactor, gain * rightFactor);
}

void TDspDevice::ClearSideChainInput() {
  // Senders add to what is there, so the input must be zero again before the next block; when no
  // sender wrote, the clearing is skipped.
  if (mSideChainData && mSideChainInput.NumFrames() > 0) {
    mSideChainInput.Clear();
  }
  mSideChainReceived = false;
  mSideChainData = false;
}

// ---- the view's queries

float TDspDevice::DspLoadPercent() const {
  if (!mActive || !(mInputSignal || mWoken || mAwake)) {
    return -1.0f;
  }
  // Reached only past the check above, so asking an inactive device does not start the measuring.
  mMeasureLoad = true;
  return mDspLoadMeter.GetLoadPercent(0.1f);
}

float TDspDevice::OutputLevel() const {
  if (!mActive || !(mAwake || mWoken)) {
    return -1.0f;
  }
  mMeterOutput = true;
  return std::max(mOutputMeters.mRmsLeft.Load(), mOutputMeters.mRmsRight.Load());
}

// The query hands back the pointer given to Install, so the cast must name the type installed
// there.
float TDspDevice::AnswerDspLoad(const void* device) { return static_cast<const TDspDevice*>(device)->DspLoadPercent(); }

bool TDspDevice::AnswerSideChainInputSeen(const void* device) {
  return static_cast<const TDspDevice*>(device)->SideChainInputSeen();
}

// ---- document notifications (Audio role)

void TDspDevice::FollowActiveParameter() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const bool active = mpDocument->IsActive();
  // Stores the new state before anything reacts to it: WakeUp wakes only a device whose mActive is
  // already true.
  if (!AssignIfChanged(mActive, active)) {
    return;
  }
  if (!active) {
    if (mAwake) {
      StopProcessing();
    }
    ResendAllOutputs();
  } else {
    // The outputs are sent again before the device wakes, and on switching off only after it has
    // stopped.
    ResendAllOutputs();
    if (!mAwake) {
      WakeUp();
    }
  }
}

void TDspDevice::OnParameterSetChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // The event carries the list as it was when it was made, which a later edit on the GUI
  // thread cannot change under this copy.
  if (auto* event = dynamic_cast<TParameterSetChangedObservable*>(sender); event && event->Device()) {
    CopyParameterTable(event->Parameters());
  } else {
    // Without an event that names its device, the table is rebuilt from the document's current
    // list.
    std::vector<TPtr<TFilterDeviceParameter>> parameters;
    for (int index = 0; index < mpDocument->ParameterCount(); ++index) {
      parameters.emplace_back(mpDocument->ParameterAt(index));
    }
    CopyParameterTable(parameters);
  }
  // Called after the table is replaced, so subclasses that look up parameters by index find the
  // new ones.
  OnParameterListChanged();
}

void TDspDevice::CopyParameterTable(const std::vector<TPtr<TFilterDeviceParameter>>& parameters) {
  mParameters.clear();
  mParameters.assign(parameters.begin(), parameters.end());
}
