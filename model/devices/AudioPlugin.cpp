#include "model/devices/AudioPlugin.h"

#include "base/core/Ptr.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cstring>
#include <thread>

int TAudioPlugin::FindInputBus(int kind) const {
  const int count = InputBusCount();
  for (int bus = 0; bus < count; ++bus) {
    if (InputBusKind(bus) == kind) {
      return bus;
    }
  }
  return -1;
}

int TAudioPlugin::OutputChannelCount() const {
  int channels = 0;
  const int count = OutputBusCount();
  for (int bus = 0; bus < count; ++bus) {
    channels += std::max(0, OutputBusChannelCount(bus));
  }
  return channels;
}

void TAudioPlugin::SwitchActive(bool on, int stayStopped) {
  if (!mProcessing.test_and_set(std::memory_order_acquire)) {
    mProcessing.clear(std::memory_order_release);
  } else if (CurrentThreadRole() == kThreadRoleAudio) {
    // The audio thread holds the flag itself (inside a process call): switching now would
    // deadlock, so only the wish is recorded.
    mActive.store(on, std::memory_order_relaxed);
    return;
  }
  mSwitching.store(true, std::memory_order_relaxed);
  if (on) {
    Resume();
    mActive.store(true, std::memory_order_relaxed);
    const bool staysStopped = stayStopped >= 0 ? stayStopped != 0 : CanAutoSuspend();
    if (!staysStopped) {
      StartProcess();
      SetProcessingState(TProcessingState::kStarted);
    } else {
      SetProcessingState(TProcessingState::kStopped);
    }
    mProcessingAllowed.store(true, std::memory_order_release);
    mSwitching.store(false, std::memory_order_relaxed);
    UpdateLatency();
    return;
  }
  while (mProcessing.test_and_set(std::memory_order_acquire)) {
    std::this_thread::yield();
  }
  mProcessingAllowed.store(false, std::memory_order_release);
  if (ProcessingState() == TProcessingState::kStarted) {
    StopProcess();
  }
  SetProcessingState(TProcessingState::kStopped);
  Suspend();
  mActive.store(false, std::memory_order_relaxed);
  mProcessing.clear(std::memory_order_release);
  mSwitching.store(false, std::memory_order_relaxed);
}

void TAudioPlugin::UpdateLatency() {
  const int latency = std::max(0, ReadLatency());
  if (latency != mLatency.load(std::memory_order_relaxed)) {
    mLatency.store(latency, std::memory_order_relaxed);
    if (!mSwitching.load(std::memory_order_relaxed)) {
      mLatencyChanged.Notify(TObservable::kDidChange);
    }
  }
}

template <class TApply>
void TAudioPlugin::ApplyWhileSwitchedOff(TApply&& apply) {
  if (!IsActive()) {
    apply();
    return;
  }
  const int stayStopped = ProcessingState() == TProcessingState::kStarted ? 0 : 1;
  SwitchActive(false);
  apply();
  SwitchActive(true, stayStopped);
}

void TAudioPlugin::ChangeSampleRate(int rate) {
  if (rate == mSampleRate) {
    return;
  }
  mSampleRate = rate;
  ApplyWhileSwitchedOff([&] { ApplySampleRate(rate); });
}

void TAudioPlugin::ChangeBlockSize(int size) {
  if (size != -1) {
    mRequestedBlockSize = size;
  }
  const int passed = mStaticBuffers ? mStaticBlockSize : mRequestedBlockSize;
  if (passed == mAppliedBlockSize || passed <= 0) {
    return;
  }
  mAppliedBlockSize = passed;
  ApplyWhileSwitchedOff([&] { ApplyBlockSize(passed); });
}

void TAudioPlugin::SetBypassed(bool bypassed) {
  if (bypassed && ProcessingState() == TProcessingState::kStarted) {
    SetProcessingState(TProcessingState::kStopped);
    StopProcess();
  }
  mBypassedState.store(bypassed ? 1 : 0, std::memory_order_relaxed);
  SetBypass(bypassed);
  if (!bypassed && ProcessingState() != TProcessingState::kStarted) {
    StartProcess();
    SetProcessingState(TProcessingState::kStarted);
  }
}

void TAudioPlugin::ZeroOutputs(float* const* outputs, int frames) const {
  const int channels = OutputChannelCount();
  for (int channel = 0; channel < channels; ++channel) {
    if (outputs[channel]) {
      std::memset(outputs[channel], 0, sizeof(float) * static_cast<std::size_t>(std::max(0, frames)));
    }
  }
}

void TAudioPlugin::ProcessBlock(float* const* inputs, float* const* outputs, const THostTimeInfo* timeInfo,
                                int frames) {
  mpTimeInfo.store(timeInfo, std::memory_order_relaxed);
  if (mProcessing.test_and_set(std::memory_order_acquire)) {
    ZeroOutputs(outputs, frames);
    return;
  }
  if (!mProcessingAllowed.load(std::memory_order_acquire)) {
    mProcessing.clear(std::memory_order_release);
    ZeroOutputs(outputs, frames);
    return;
  }
  {
    TSpinLockGuard guard(&mMidiQueueLock);
    int due = 0;
    while (due < mMidiQueueCount && mMidiQueue[due].mFrameOffset < frames) {
      ++due;
    }
    if (due > 0) {
      SendMidiEvents(mMidiQueue.data(), due);
    }
    std::copy(mMidiQueue.begin() + due, mMidiQueue.begin() + mMidiQueueCount, mMidiQueue.begin());
    mMidiQueueCount -= due;
    for (int index = 0; index < mMidiQueueCount; ++index) {
      mMidiQueue[index].mFrameOffset -= frames;
    }
  }
  ProcessReplacing(inputs, outputs, frames);
  mProcessing.clear(std::memory_order_release);
}

void TAudioPlugin::SetMidiOutputReceiver(void* receiver, TMidiOutputHandler handler) {
  const TSpinLockGuard guard(&mMidiOutputLock);
  mpMidiOutputReceiver = receiver;
  mpMidiOutputHandler = handler;
}

bool TAudioPlugin::HasMidiOutputReceiver(const void* receiver) const {
  const TSpinLockGuard guard(&mMidiOutputLock);
  return mpMidiOutputHandler && mpMidiOutputReceiver == receiver;
}

void TAudioPlugin::DeliverMidiOutput(int status, int data1, int data2, int frameOffset) {
  const TSpinLockGuard guard(&mMidiOutputLock);
  if (mpMidiOutputHandler) {
    mpMidiOutputHandler(mpMidiOutputReceiver, status, data1, data2, frameOffset);
  }
}

void TAudioPlugin::QueueMidiEvent(const TAudioPluginMidiEvent& event) {
  TSpinLockGuard guard(&mMidiQueueLock);
  if (mMidiQueueCount >= kMidiQueueCapacity) {
    return;
  }
  int position = mMidiQueueCount;
  while (position > 0 && mMidiQueue[position - 1].mFrameOffset > event.mFrameOffset) {
    mMidiQueue[position] = mMidiQueue[position - 1];
    --position;
  }
  mMidiQueue[position] = event;
  ++mMidiQueueCount;
}

int TAudioPlugin::QueuedMidiEventCount() const {
  TSpinLockGuard guard(&mMidiQueueLock);
  return mMidiQueueCount;
}

void TAudioPlugin::NotifyAutomated(int index, float value) {
  if (!mAutomated.HasNotifiers()) {
    return;
  }
  const TPtr<TAudioPluginAutomationEvent> event(new TAudioPluginAutomationEvent(index, value));
  event->CopyNotifiersFrom(mAutomated);
  event->Notify(TObservable::kDidChange);
}

TAudioPluginMidiEvent TAudioPlugin::QueuedMidiEventAt(int index) const {
  TSpinLockGuard guard(&mMidiQueueLock);
  return index >= 0 && index < mMidiQueueCount ? mMidiQueue[index] : TAudioPluginMidiEvent{};
}

int TAudioPlugin::TakeQueuedMidiEvents(const void* source, int column, int phraseColumn, int afterOffset,
                                       TAudioPluginMidiEvent* taken, int capacity) {
  TSpinLockGuard guard(&mMidiQueueLock);
  int copied = 0;
  int kept = 0;
  for (int index = 0; index < mMidiQueueCount; ++index) {
    const TAudioPluginMidiEvent& event = mMidiQueue[index];
    if (event.HasTag(source, column, phraseColumn) && event.mFrameOffset > afterOffset) {
      if (copied < capacity) {
        taken[copied++] = event;
      }
      continue;
    }
    mMidiQueue[kept++] = event;
  }
  mMidiQueueCount = kept;
  return copied;
}
