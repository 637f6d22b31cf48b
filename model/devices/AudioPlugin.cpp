/*
 * Runs a hosted plug-in's life between the host and the plug-in's own code: opening, switching
 * processing on and off, feeding audio blocks and MIDI, mirroring parameter values, and recording
 * editor gestures as undo steps. Two atomics coordinate the threads: mProcessing is held by
 * whoever is inside the plug-in's process call or switching it off, and mProcessingAllowed tells
 * ProcessBlock whether it may call the plug-in. Rate and block size changes go through an off and
 * on cycle that keeps the started or stopped state. Parameter values are kept in an atomic cache,
 * and editor changes are accepted only while the plug-in is open and not being released.
 */
#include "model/devices/AudioPlugin.h"

#include "base/core/AssignIfChanged.h"
#include "base/core/Ptr.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/system/RandomSeed.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/SongContext.h"
#include "model/devices/AudioPluginEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Restores a flag when the scope ends, also when the call inside throws.
class TAudioPluginFlagScope {
public:
  // The destructor stores false rather than the value found here, so scopes on the same flag must
  // not nest.
  explicit TAudioPluginFlagScope(std::atomic<bool>& flag) : mFlag(flag) { mFlag.store(true, std::memory_order_relaxed); }
  ~TAudioPluginFlagScope() { mFlag.store(false, std::memory_order_relaxed); }
  TAudioPluginFlagScope(const TAudioPluginFlagScope&) = delete;
  TAudioPluginFlagScope& operator=(const TAudioPluginFlagScope&) = delete;

private:
  std::atomic<bool>& mFlag;
};

// The reciprocal of 0x7fffffff: a 31-bit state times this lies in 0 to 1, both ends included.
constexpr double kAudioPluginRandomScale = 4.656612875245797e-10;

// The song whose undo steps a gesture in a plug-in's editor opens and closes.
TDocumentRoot* CurrentSongDocument() {
  TSongContext* song = CurrentSongContext();
  return song ? &song->SongDocument() : nullptr;
}

}  // namespace

TAudioPlugin::~TAudioPlugin() = default;

bool TAudioPlugin::Open(const TString& path, const TString& subIdentifier, const TAudioPluginCachedSettings* cached,
                        int forUse, int sampleRate, int blockSize) {
  mPluginPath = path;
  mSubIdentifier = subIdentifier;
  mForUse = forUse;
  mOpenSampleRate = sampleRate;
  mRequestedBlockSize = blockSize;
  // Taken over before Instantiate, so the plug-in is created with the cached settings already in
  // place.
  if (cached) {
    mDpiAware = cached->mDpiAware;
    mStaticBuffers = cached->mNeedsStaticProcessingBuffer;
    mAutoSuspend.store(cached->mAutoSuspend, std::memory_order_relaxed);
    mMultiProcessing.store(cached->mSupportsMultiProcessors, std::memory_order_relaxed);
    mBankFolder = cached->mBankFolder;
    mPresetFolder = cached->mPresetFolder;
  }
  bool opened = false;
  mInstantiating = true;
  try {
    opened = Instantiate(path, subIdentifier, forUse);
  } catch (...) {
    // Cleared on the throwing path too, otherwise the object would claim to be instantiating
    // forever.
    mInstantiating = false;
    throw;
  }
  mInstantiating = false;
  mOpened.store(opened, std::memory_order_relaxed);
  // A shell counts as opened but gets no parameter cache and no latency, so CachedParameterCount()
  // is not filled for it here.
  if (!opened || IsShell()) {
    return opened;
  }
  // Overrides a cached auto-suspend setting, so this has to come after the cached values are
  // applied.
  if (IsSynth()) {
    mAutoSuspend.store(false, std::memory_order_relaxed);
  }
  ResizeParameterCache(ParameterCount());
  // Stored directly instead of through UpdateLatency, so opening sends no latency notification.
  mLatency.store(std::max(0, LatencyInSamples()), std::memory_order_relaxed);
  return opened;
}

void TAudioPlugin::Close() {
  {
    // While Release runs, AcceptsEditorChange turns editor callbacks away and UpdateLatency stays
    // silent.
    const TAudioPluginFlagScope releasing(mReleasing);
    Release();
  }
  mOpened.store(false, std::memory_order_relaxed);
}

void TAudioPlugin::SetNeedsStaticProcessingBuffer(bool on) {
  if (AssignIfChanged(mStaticBuffers, on)) {
    OnStaticProcessingBufferChanged(on);
  }
  // Nothing to redo until a first block size has been applied; -1 keeps the requested size and
  // only chooses again between it and the static one.
  if (mAppliedBlockSize > 0) {
    ChangeBlockSize(-1);
  }
}

int TAudioPlugin::FindInputBusOfType(int kind) const {
  const int count = InputBusCount();
  for (int bus = 0; bus < count; ++bus) {
    if (InputBusType(bus) == kind) {
      return bus;
    }
  }
  return -1;
}

int TAudioPlugin::OutputChannelCount() const {
  int channels = 0;
  const int count = OutputBusCount();
  for (int bus = 0; bus < count; ++bus) {
    // A negative channel count adds nothing instead of cancelling channels of other buses.
    channels += std::max(0, OutputBusChannelCount(bus));
  }
  return channels;
}

void TAudioPlugin::SetProcessing(bool on, uint16_t flags) {
  // Only a probe: if the flag was free it is given back at once. If another thread holds it, the
  // code goes on, and the off path below waits for it.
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
    SetActive(true);
    mActive.store(true, std::memory_order_relaxed);
    // With kProcessingFlagsGiven the low byte decides, and nonzero means active but stopped.
    // Without it, CanAutoSuspend() decides, so a plug-in that can suspend waits in the stopped
    // state.
    const bool staysStopped = (flags & kProcessingFlagsGiven) != 0 ? (flags & 0xff) != 0 : CanAutoSuspend();
    if (!staysStopped) {
      StartProcess();
      SetProcessingState(TProcessingState::kStarted);
    } else {
      SetProcessingState(TProcessingState::kStopped);
    }
    // Comes last because this path does not hold mProcessing: when switching on from off,
    // ProcessBlock stays out until it sees this store, and by then activation is complete.
    mProcessingAllowed.store(true, std::memory_order_release);
    // Cleared before UpdateLatency, which would otherwise store a new latency without notifying.
    mSwitching.store(false, std::memory_order_relaxed);
    UpdateLatency();
    return;
  }
  // Waits for a running process call to finish, so the plug-in is never stopped or deactivated by
  // this path in the middle of a block.
  while (mProcessing.test_and_set(std::memory_order_acquire)) {
    std::this_thread::yield();
  }
  // Stays false after mProcessing is released below, so later blocks are refused until processing
  // is switched on again.
  mProcessingAllowed.store(false, std::memory_order_release);
  if (ProcessingState() == TProcessingState::kStarted) {
    StopProcess();
  }
  SetProcessingState(TProcessingState::kStopped);
  SetActive(false);
  mActive.store(false, std::memory_order_relaxed);
  mProcessing.clear(std::memory_order_release);
  mSwitching.store(false, std::memory_order_relaxed);
}

void TAudioPlugin::Reset() {
  // A plug-in that is not active needs no reset, and a second call during a running one returns
  // without waiting for it.
  if (!IsActive() || mResetting.exchange(true, std::memory_order_relaxed)) {
    return;
  }
  while (mProcessing.test_and_set(std::memory_order_acquire)) {
    std::this_thread::yield();
  }
  // The old value is remembered and put back at the end, so a reset does not allow processing that
  // was refused before it.
  const bool wasAllowed = mProcessingAllowed.exchange(false, std::memory_order_acq_rel);
  const bool wasRunning = ProcessingState() == TProcessingState::kStarted;
  mSwitching.store(true, std::memory_order_relaxed);
  if (wasRunning) {
    StopProcess();
    SetProcessingState(TProcessingState::kStopped);
  }
  // The reset itself is this deactivation and reactivation; the process call has to be stopped
  // around it and is started again only if it was running.
  SetActive(false);
  SetActive(true);
  mSwitching.store(false, std::memory_order_relaxed);
  UpdateLatency();
  if (wasRunning) {
    StartProcess();
    SetProcessingState(TProcessingState::kStarted);
  }
  mProcessingAllowed.store(wasAllowed, std::memory_order_release);
  mProcessing.clear(std::memory_order_release);
  mResetting.store(false, std::memory_order_relaxed);
}

void TAudioPlugin::UpdateLatency() {
  const int latency = std::max(0, LatencyInSamples());
  if (latency != mLatency.load(std::memory_order_relaxed)) {
    mLatency.store(latency, std::memory_order_relaxed);
    // The new value is stored even when the notification is held back, so Latency() is current
    // during a switch or a release.
    if (!mSwitching.load(std::memory_order_relaxed) && !IsReleasing()) {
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
  // Read before switching off, because SetProcessing(false) leaves the state at kStopped. Passing
  // it on explicitly keeps CanAutoSuspend() from deciding again, so a running plug-in runs on and
  // a suspended one stays suspended.
  const uint16_t keepStopped = ProcessingState() == TProcessingState::kStarted ? 0 : kKeepStopped;
  SetProcessing(false);
  apply();
  SetProcessing(true, kProcessingFlagsGiven | keepStopped);
}

void TAudioPlugin::ChangeSampleRate(int rate) {
  // An unchanged rate returns here and spares the plug-in an interruption.
  if (!AssignIfChanged(mSampleRate, rate)) {
    return;
  }
  ApplyWhileSwitchedOff([&] { SetSampleRate(rate); });
}

void TAudioPlugin::ChangeBlockSize(int size) {
  if (size != -1) {
    mRequestedBlockSize = size;
  }
  // With static buffers the plug-in is told the static size whatever was requested. For example,
  // with a request of 256 and a static size of 1024 it gets 1024; a new request of 512 is only
  // remembered, and 512 is passed once static buffers are turned off.
  const int passed = mStaticBuffers ? mStaticBlockSize : mRequestedBlockSize;
  if (passed == mAppliedBlockSize || passed <= 0) {
    return;
  }
  mAppliedBlockSize = passed;
  ApplyWhileSwitchedOff([&] { SetBlockSize(passed); });
}

void TAudioPlugin::SetBypassed(bool bypassed) {
  // Processing stops before the bypass is set and starts only after it is cleared, so the plug-in
  // is not in its started state while bypassed by this call.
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
    // The array needs an entry for every output channel, but an entry may be null and is then
    // skipped.
    if (outputs[channel]) {
      std::memset(outputs[channel], 0, sizeof(float) * static_cast<std::size_t>(std::max(0, frames)));
    }
  }
}

void TAudioPlugin::ProcessBlock(float* const* inputs, float* const* outputs, const THostTimeInfo* timeInfo,
                                int frames) {
  // Only the pointer is kept, and it is not cleared after the block, so the time info must stay
  // valid for whatever reads it later.
  mpTimeInfo.store(timeInfo, std::memory_order_relaxed);
  // Never waits: if another thread is switching or resetting the plug-in, this block is given up.
  // The outputs are zeroed, or left untouched for a plug-in that passes through when inactive.
  // Queued MIDI stays queued with its offsets unchanged.
  if (mProcessing.test_and_set(std::memory_order_acquire)) {
    if (!PassesThroughWhenInactive()) {
      ZeroOutputs(outputs, frames);
    }
    return;
  }
  if (!mProcessingAllowed.load(std::memory_order_acquire)) {
    mProcessing.clear(std::memory_order_release);
    if (!PassesThroughWhenInactive()) {
      ZeroOutputs(outputs, frames);
    }
    return;
  }
  {
    TSpinLockGuard guard(&mMidiQueueLock);
    int due = 0;
    // Relies on the queue being sorted by offset, so the due events are a run at its front. With
    // 256 frames and events at 10 and 300, the first is sent now and the second stays, moved to
    // 300 - 256 = 44 for the next block.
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
  // Called after the MIDI events are handed over, so the plug-in has them when it renders the
  // block they belong to.
  Process(inputs, outputs, frames);
  mProcessing.clear(std::memory_order_release);
}

void TAudioPlugin::SetMidiOutputReceiver(void* receiver, TMidiOutputHandler handler) {
  // Receiver and handler change under one lock, so a handler is never called with another one's
  // receiver. As DeliverMidiOutput holds the same lock during its call, the old receiver gets no
  // more calls once this returns.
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

void TAudioPlugin::QueueMidiEvent(const TMidiEvent& event) {
  if (!ReceivesMidi()) {
    return;
  }
  TSpinLockGuard guard(&mMidiQueueLock);
  // A full queue drops the new event and counts it rather than pushing out an older one.
  if (mMidiQueueCount >= kMidiQueueCapacity) {
    mDroppedMidiEvents.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  int position = mMidiQueueCount;
  // Insertion from the back keeps the queue sorted. Equal offsets are not passed, so events at the
  // same frame keep their order of arrival: 32 put into 0, 64, 64 lands second, while another 64
  // lands last.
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
  // Spares the allocation of an event when nobody listens.
  if (!mAutomated.HasNotifiers()) {
    return;
  }
  const TPtr<TAudioPluginAutomatedObservable> event(
      new TAudioPluginAutomatedObservable(index, value, KnownProgram()));
  // Each notification is its own object carrying index, value and program; borrowing the notifiers
  // of mAutomated makes it reach the listeners registered there.
  event->CopyNotifiersFrom(mAutomated);
  event->Notify(TObservable::kDidChange);
}

TMidiEvent TAudioPlugin::QueuedMidiEventAt(int index) const {
  TSpinLockGuard guard(&mMidiQueueLock);
  // An index outside the queue gives a default event, since the queue may have shrunk since the
  // caller asked for its count.
  return index >= 0 && index < mMidiQueueCount ? mMidiQueue[index] : TMidiEvent{};
}

int TAudioPlugin::TakeQueuedMidiEvents(const void* source, int column, int phraseColumn, int afterOffset,
                                       TMidiEvent* taken, int capacity) {
  TSpinLockGuard guard(&mMidiQueueLock);
  int copied = 0;
  int kept = 0;
  for (int index = 0; index < mMidiQueueCount; ++index) {
    const TMidiEvent& event = mMidiQueue[index];
    // Only events strictly after the offset are taken: with afterOffset 100, one at 100 stays and
    // one at 101 goes. Matching events beyond the capacity leave the queue too, but are not copied
    // or counted in the result.
    if (event.HasTag(source, column, phraseColumn) && event.mFrameOffset > afterOffset) {
      if (copied < capacity) {
        taken[copied++] = event;
      }
      continue;
    }
    // Closes the gaps in place, so the remaining events stay sorted.
    mMidiQueue[kept++] = event;
  }
  mMidiQueueCount = kept;
  return copied;
}

// ---- parameter cache

TString TAudioPlugin::TooManyParametersText(int64_t count) {
  return FormatWithStrings2(TString(u"The plug-in reports %s parameters; at most %s are supported."),
                            TString(std::to_string(count).c_str()), IntToString(kMaxParameterCount));
}

TString TAudioPlugin::InfoText() const {
  const TString info = LogInfo();
  // The first call is virtual; the qualified one names the base text directly, as a fallback for a
  // plug-in whose own text is empty.
  return info.IsEmpty() ? TAudioPlugin::LogInfo() : info;
}

TString TAudioPlugin::LogInfo() const {
  const auto number = [](int value) { return IntToString(value); };
  TString text = FormatWithString(TString(u"Name: '%s'"), PluginName());
  text += TString(u"\n") + FormatWithString(TString(u"Loaded from: '%s'"), mPluginPath);
  text += TString(u"\n") + FormatWithString(TString(u"Parameters: %s"), number(ParameterCount()));
  text += TString(u"\n") + FormatWithStrings2(TString(u"Buses: %s in, %s out"), number(InputBusCount()),
                                               number(OutputBusCount()));
  text += TString(u"\n") + FormatWithString(TString(u"Latency: %s samples"), number(Latency()));
  return text;
}

void TAudioPlugin::ResizeParameterCache(int count) {
  count = AcceptedParameterCount(count);
  // An unchanged count keeps the array and its values; a changed one starts from zeros and carries
  // nothing over.
  if (count == CachedParameterCount() && (count == 0 || mParameterCache)) {
    return;
  }
  std::unique_ptr<std::atomic<float>[]> cache(count > 0 ? new std::atomic<float>[static_cast<std::size_t>(count)]
                                                         : nullptr);
  for (int index = 0; index < count; ++index) {
    cache[static_cast<std::size_t>(index)].store(0.0f, std::memory_order_relaxed);
  }
  // Size 0 is published before the array is swapped, so a reader checking the size meanwhile finds
  // an empty cache, and the new size appears only when the new array is in place.
  mParameterCacheSize.store(0, std::memory_order_release);
  mParameterCache = std::move(cache);
  mParameterCacheSize.store(count, std::memory_order_release);
}

void TAudioPlugin::StoreCachedValue(int index, float value) {
  // Has no range check: callers must have tested the index against CachedParameterCount().
  mParameterCache[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float TAudioPlugin::CachedParameterValue(int index) const {
  if (index < 0 || index >= CachedParameterCount()) {
    return 0.0f;
  }
  return mParameterCache[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

void TAudioPlugin::HandleParameterAutomated(int index, float value) {
  if (index < 0 || index >= CachedParameterCount()) {
    return;
  }
  StoreCachedValue(index, value);
  // This is the direction from host to plug-in, so the value is passed on to it;
  // HandlePluginParameterChange leaves this out because there the value came from the plug-in.
  ApplyParameterValue(index, value);
  NotifyAutomated(index, value);
}

void TAudioPlugin::HandlePluginParameterChange(int index, float value) {
  if (index < 0 || index >= CachedParameterCount()) {
    return;
  }
  StoreCachedValue(index, value);
  NotifyAutomated(index, value);
  // A parameter can alter the plug-in's delay, so the latency is read again while it is active.
  if (IsActive()) {
    UpdateLatency();
  }
}

bool TAudioPlugin::AcceptsEditorChange(int index) const {
  return IsOpened() && !IsReleasing() && index >= 0 && index < CachedParameterCount();
}

void TAudioPlugin::NotifyGesture(TAudioPluginParameterGestureObservable::TKind kind, int index) {
  if (!mGesture.HasNotifiers()) {
    return;
  }
  const TPtr<TAudioPluginParameterGestureObservable> event(
      new TAudioPluginParameterGestureObservable(kind, index));
  event->CopyNotifiersFrom(mGesture);
  event->Notify(TObservable::kDidChange);
}

void TAudioPlugin::BeginParameterGesture(int index) {
  if (!AcceptsEditorChange(index) || CurrentThreadRole() != kThreadRoleGui) {
    return;
  }
  if (TDocumentRoot* song = CurrentSongDocument()) {
    // An open maneuver that no gesture here marked as its own is ended first, so the parameter
    // change gets its own undo step. One already marked is kept, and overlapping gestures share
    // it.
    if (!mGestureUndoOpen && song->IsManeuverOpen()) {
      song->EndManeuver();
    }
    if (!song->IsManeuverOpen()) {
      song->BeginManeuver(this);
      song->SetManeuverName(TString(kParameterChangeManeuverName), false, 2000.0f);
    }
    mGestureUndoOpen = true;
  }
  NotifyGesture(TAudioPluginParameterGestureObservable::kBegin, index);
}

void TAudioPlugin::HandleEditorParameterChange(int index, float value) {
  if (!AcceptsEditorChange(index)) {
    return;
  }
  // Catches editors that change a value without beginning a gesture. An open maneuver is joined;
  // otherwise one is opened and marked, so that EndParameterGesture can close it. Calls from other
  // threads skip the undo step but still update the cache.
  if (CurrentThreadRole() == kThreadRoleGui) {
    if (TDocumentRoot* song = CurrentSongDocument(); song && !song->IsManeuverOpen()) {
      song->BeginManeuver(this);
      song->SetManeuverName(TString(kParameterChangeManeuverName), false, 2000.0f);
      mGestureUndoOpen = true;
    }
  }
  HandlePluginParameterChange(index, value);
}

void TAudioPlugin::EndParameterGesture(int index) {
  if (!AcceptsEditorChange(index) || CurrentThreadRole() != kThreadRoleGui) {
    return;
  }
  // The mark is needed as well as the open maneuver, so one begun elsewhere is not closed by this
  // gesture.
  if (TDocumentRoot* song = CurrentSongDocument(); song && song->IsManeuverOpen() && mGestureUndoOpen) {
    song->EndManeuver();
  }
  mGestureUndoOpen = false;
  NotifyGesture(TAudioPluginParameterGestureObservable::kEnd, index);
}

void TAudioPlugin::UpdateParameterValues(bool resize, bool notifyAll) {
  const int count = ParameterCount();
  if (resize || CachedParameterCount() == 0) {
    ResizeParameterCache(count);
  }
  // Without a resize the plug-in's count may differ from the cache's, so only indices valid in
  // both are read.
  const int read = std::min(CachedParameterCount(), count);
  const bool notify = mAutomated.HasNotifiers();
  for (int index = 0; index < read; ++index) {
    const float value = ParameterValue(index);
    const float cached = CachedParameterValue(index);
    if (!notify) {
      StoreCachedValue(index, value);
    } else if (value != cached || std::isnan(value)) {
      StoreCachedValue(index, value);
      NotifyAutomated(index, value);
    }
  }
  UpdateCurrentProgram();
  if (notifyAll) {
    mParameterValuesChanged.Notify(TObservable::kDidChange);
  }
  UpdateLatency();
}

void TAudioPlugin::UpdateCurrentProgram() {
  const int program = CurrentProgram();
  if (program != KnownProgram()) {
    mKnownProgram.store(program, std::memory_order_relaxed);
    mProgramChanged.Notify(TObservable::kDidChange);
  }
}

void TAudioPlugin::SelectProgram(int index, bool force) {
  // Set before the switch, so an UpdateCurrentProgram that runs during it and reads this index
  // sees no change and does not notify.
  mKnownProgram.store(index, std::memory_order_relaxed);
  if (force || CurrentProgram() != index) {
    SetCurrentProgram(index);
    // Reads back what the plug-in really selected, which may not be the requested index.
    mKnownProgram.store(CurrentProgram(), std::memory_order_relaxed);
  }
}

void TAudioPlugin::RenameCurrentProgram(const TString& name) {
  if (CurrentProgramName() != name) {
    SetCurrentProgramName(name);
  }
}

uint32_t TAudioPlugin::RandomState() { return RandomSeed(); }

void TAudioPlugin::SetRandomState(uint32_t state) { SetRandomSeed(state); }

void TAudioPlugin::RandomizeParameters() {
  for (int index = 0; index < ParameterCount(); ++index) {
    // One step of a linear congruential generator: modulo 2^31, subtracting 1043968403 times the
    // state equals adding 1103515245 times it. Unsigned wrapping is harmless because the mask
    // keeps the low 31 bits. A state of 0 gives 12345.
    const uint32_t state = (12345u - RandomState() * 1043968403u) & 0x7fffffffu;
    SetRandomState(state);
    const double draw = state * kAudioPluginRandomScale;
    // Moves each value a tenth of the way towards the draw, so the sound is varied rather than
    // replaced: from 0.5 the result lies between 0.45 and 0.55.
    const double value = std::clamp(0.1 * draw + 0.9 * CachedParameterValue(index), 0.0, 1.0);
    HandleParameterAutomated(index, static_cast<float>(value));
  }
}

// ---- preset and bank files

TString TAudioPlugin::PresetFolderToUse() const {
  // A remembered folder may have been deleted since, so it is used only if it still exists.
  if (!mPresetFolder.IsEmpty() && TDirectory(mPresetFolder).Exists()) {
    return mPresetFolder;
  }
  return PresetFolder();
}

void TAudioPlugin::RememberPresetFolder(const TString& folder) {
  if (!folder.IsEmpty() && folder != mPresetFolder) {
    mPresetFolder = folder;
  }
}

bool TAudioPlugin::TryFileOperation(bool (TAudioPlugin::*operation)(const TString&), const TString& path) {
  try {
    // Only a TReadableException becomes a status message and false; any other exception goes on to
    // the caller.
    return (this->*operation)(path);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
    return false;
  }
}

bool TAudioPlugin::TryLoadPreset(const TString& path) { return TryFileOperation(&TAudioPlugin::LoadPreset, path); }
bool TAudioPlugin::TrySavePreset(const TString& path) { return TryFileOperation(&TAudioPlugin::SavePreset, path); }
bool TAudioPlugin::TryLoadBank(const TString& path) { return TryFileOperation(&TAudioPlugin::LoadBank, path); }
bool TAudioPlugin::TrySaveBank(const TString& path) { return TryFileOperation(&TAudioPlugin::SaveBank, path); }

// ---- editor position

TPointT<int> ClampPointToWorkArea(const TPointT<int>& point, const TRectT<int>& workArea) {
  // The pair -1, -1 is kept as it is, while a single -1 is clamped like any other coordinate. The
  // upper limit leaves 20 units inside the area: with a width of 1920 starting at 0, an x of 5000
  // becomes 1900.
  if (point.mX == -1 && point.mY == -1) {
    return point;
  }
  return TPointT<int>(std::min(std::max(point.mX, workArea.mX), workArea.mX + workArea.mWidth - 20),
                      std::min(std::max(point.mY, workArea.mY), workArea.mY + workArea.mHeight - 20));
}

TPointT<int> ClampPointToWorkArea(const TPointT<int>& point, const TScreenWorkAreaSource* source) {
  // Without a source the point is returned unclamped, and the -1, -1 pair is never used to look up
  // a work area.
  if (!source || (point.mX == -1 && point.mY == -1)) {
    return point;
  }
  return ClampPointToWorkArea(point, source->WorkAreaAt(point));
}

TPointT<int> ClampEditorPosition(const TPointT<int>& point) {
  return ClampPointToWorkArea(point, TScreenWorkAreaSource::Instance());
}
