// The remote plug-in's exchanges with its server: a request and the wait for its reply, the
// server's events on their way to the role that handles them, and the audio blocks.

#include "hosting/remote/RemoteAudioPlugin.h"
#include "hosting/remote/RemoteAudioPluginExchange.h"

#include "base/platform/ChildSpawn.h"
#include "base/process/ProcessPipe.h"
#include "base/system/Clock.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "hosting/remote/RemotePluginProtocol.h"

#include <algorithm>
#include <cstring>

using namespace RemotePluginProtocol;

namespace {

// Length of one wait on the audio channel. Between two steps the server check and the deadline
// run, so a server that ended is noticed after about 2 ms instead of at the deadline.
constexpr int kRapAudioWaitStepMilliseconds = 2;

// Shared by every plug-in instance, which passes itself to the call. Null means that nothing is
// pumped while the GUI thread waits.
std::atomic<TRemoteAudioPlugin::TGuiWaitPump> gRapGuiWaitPump{nullptr};

}  // namespace

void TRemoteAudioPlugin::SetGuiWaitPump(TGuiWaitPump pump) { gRapGuiWaitPump.store(pump); }

// ---- exchanges

bool TRemoteAudioPlugin::SendRequest(int32_t role) {
  // Signals the server and waits for its reply in short steps. TRequestScope calls this with the
  // channel's lock held and the request already written. The audio role gives up at a deadline;
  // the other roles wait for as long as CheckServer finds the server alive.
  TStopwatch stopwatch;
  if (role == kThreadRoleAudio) {
    if (!mAudioChannel) {
      return false;
    }
    mAudioChannel->TriggerEvent().Signal();
    // The audio thread never waits without bound; a late reply is taken before the next use.
    const float deadline = static_cast<float>(kAudioReplyDeadlineFloorMilliseconds);
    while (!mAudioChannel->WaitEvent().Wait(kRapAudioWaitStepMilliseconds)) {
      if (!CheckServer(role, stopwatch.ElapsedMilliseconds())) {
        return false;
      }
      if (stopwatch.ElapsedMilliseconds() > deadline) {
        // The server may still write this reply, so the channel stays blocked: on the audio role
        // TRequestScope is not ready while the flag is set, and Process clears it once the reply
        // has come.
        mAudioReplyLate.store(true);
        return false;
      }
    }
    return true;
  }
  if (!mMainChannel) {
    return false;
  }
  const bool hasRole = IsThreadRole(static_cast<EThreadRole>(role));
  // Set before the signal, because the server can raise events while it works on this very
  // request. ServerEventThread then queues them for this thread instead of posting them to a role
  // that is blocked here. The flag also makes a nested TRequestScope of this role answer empty.
  if (hasRole) {
    mWaitingInRequest[role].store(true);
  }
  mMainChannel->TriggerEvent().Signal();
  TStopwatch questionStopwatch;
  // Only the GUI role's wait gets this limit, and the flag is read once, so setting it during a
  // wait does not bound that wait.
  const bool bounded = role == kThreadRoleGui && mReleaseBounded.load();
  while (!mMainChannel->WaitEvent().Wait(kMainWaitStepMilliseconds)) {
    if (bounded && stopwatch.ElapsedMilliseconds() > kReleaseReplyMilliseconds) {
      GiveUpServer(
          u"Giving up the plug-in server process %s: it did not answer while its plug-in was released.");
    }
    if (!CheckServer(role, questionStopwatch.ElapsedMilliseconds())) {
      if (hasRole) {
        mWaitingInRequest[role].store(false);
        RunQueuedServerEvents(role);
      }
      return false;
    }
    // Without the restart CheckServer would ask again at every step once the limit has passed; so
    // each further question needs another full interval of waiting.
    if (!ForUse() && questionStopwatch.ElapsedMilliseconds() > kScanQuestionMilliseconds) {
      questionStopwatch.Restart();
    }
  }
  if (hasRole) {
    RunQueuedServerEvents(role);
  }
  return true;
}

bool TRemoteAudioPlugin::CheckServer(int32_t role, float waitedMilliseconds) {
  // The process descriptor turns readable when the server ends, also while it is a zombie
  // that nobody reaped yet (which kill(pid, 0) would still find).
  const bool alive = mServerProcessFd >= 0 && !mServerGone.load() && !HasChildEnded(mServerProcessFd);
  if (alive) {
    if (!ForUse() && waitedMilliseconds > kScanQuestionMilliseconds) {
      AskToTerminateServer();
    } else if (role == kThreadRoleGui && ForUse()) {
      // The GUI thread is blocked in a request here, so the pump gets its turn once per wait step.
      // The pointer is loaded once, so the one tested is the one called even if SetGuiWaitPump
      // runs in between.
      if (TGuiWaitPump pump = gRapGuiWaitPump.load()) {
        pump(this);
      }
    }
    return true;
  }
  ServerGone();
  return false;
}

void TRemoteAudioPlugin::ServerGone() {
  // Whoever sees the end first tells it; the others find it told.
  if (!mServerGone.exchange(true)) {
    NotifyServerCrashed();
  }
}

void TRemoteAudioPlugin::RunQueuedServerEvents(int32_t role) {
  if (!IsThreadRole(static_cast<EThreadRole>(role))) {
    return;
  }
  // Cleared before any command runs, since a handler may send requests of its own, and
  // TRequestScope would answer them empty while the flag is set.
  mWaitingInRequest[role].store(false);
  // A handler's own request ends in this method again; the nested call returns here, so queued
  // commands do not run inside one another.
  if (mRunningQueuedEvents[role]) {
    return;
  }
  mRunningQueuedEvents[role] = true;
  // Takes the whole list in one atomic step, then reverses it: events 1, 2, 3 are linked as 3, 2,
  // 1 and must run in the order they arrived.
  TRemoteAudioPluginForwardServerCommand* newestFirst = mQueuedServerEvents[role].exchange(nullptr);
  TRemoteAudioPluginForwardServerCommand* oldestFirst = nullptr;
  while (newestFirst) {
    TRemoteAudioPluginForwardServerCommand* next = newestFirst->mNextQueued;
    newestFirst->mNextQueued = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  while (oldestFirst) {
    TRemoteAudioPluginForwardServerCommand* next = oldestFirst->mNextQueued;
    // An exception from one handler is dropped here, so the remaining commands still run and are
    // released, and the running flag is reset.
    try {
      oldestFirst->Execute();
    } catch (...) {
    }
    oldestFirst->Release();
    oldestFirst = next;
  }
  mRunningQueuedEvents[role] = false;
}

unsigned TRemoteAudioPlugin::ServerEventThreadEntry(void* argument) {
  static_cast<TRemoteAudioPlugin*>(argument)->ServerEventThread();
  return 0;
}

void TRemoteAudioPlugin::ServerEventThread() {
  mEventThreadStarted.store(true, std::memory_order_release);
  TProcessPipe* channel = mEventChannel.get();
  while (mEventThreadRunning.load()) {
    // The flag is read again after the wait, so a wake-up that comes with the flag cleared ends
    // the loop and is not taken for an event.
    if (!channel->WaitEvent().Wait(-1) || !mEventThreadRunning.load()) {
      break;
    }
    TEventMessage message;
    std::memcpy(message.mBytes, channel->View(), kEventMessageSize);
    const int32_t role = message.Role();
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    // Events without a usable role go to the GUI role. Posted commands hold a reference to the
    // plug-in, as they run at some later time when its other owners may have let go.
    if (role == kThreadRoleNone || !IsThreadRole(static_cast<EThreadRole>(role))) {
      if (communicator) {
        communicator->PostCommand(kThreadRoleGui, new TRemoteAudioPluginForwardServerCommand(this, true, message));
      }
    } else if (mWaitingInRequest[role].load()) {
      auto* command = new TRemoteAudioPluginForwardServerCommand(this, false, message);
      // This reference belongs to the queue; RunQueuedServerEvents releases it after running the
      // command.
      command->AddReference();
      TRemoteAudioPluginForwardServerCommand* head = mQueuedServerEvents[role].load();
      // A failed exchange loads the current head into the local variable, so the link must be set
      // again on every try, or events pushed or taken meanwhile would be linked wrongly.
      do {
        command->mNextQueued = head;
      } while (!mQueuedServerEvents[role].compare_exchange_weak(head, command));
    } else if (communicator) {
      communicator->PostCommand(static_cast<EThreadRole>(role),
                                new TRemoteAudioPluginForwardServerCommand(this, true, message));
    }
    // Signalled only after the message was copied out of the shared view, and also when there was
    // no communicator to post it to.
    channel->TriggerEvent().Signal();
  }
  // The last access to this object on this thread.
  mEventThreadStopped.store(true, std::memory_order_release);
}

void TRemoteAudioPlugin::HandleServerEvent(const TEventMessage& message) {
  // A posted command can run after the release has begun or the channels are gone; its event is
  // then dropped.
  if (mReleasingNow.load() || IsReleasing() || !mMainChannel || !mAudioChannel) {
    return;
  }
  const TRemoteBlock arguments = message.View();
  switch (static_cast<EServerEvent>(message.Code())) {
    case EServerEvent::kParameterChanged:
      // Changes that carry another program than the known one are dropped: an event for program 3
      // does nothing once program 4 is known.
      if (arguments.Int32(8) == KnownProgram()) {
        HandlePluginParameterChange(arguments.Int32(12), arguments.Float(16));
      }
      break;
    case EServerEvent::kParameterCountChanged:
      if (arguments.Int32(8) > kMaxParameterCount) {
        // The parameters stay as they were.
        RapLog(u"Refused the plug-in's new parameter count: %s", TooManyParametersText(arguments.Int32(8)));
        break;
      }
      // The new count is stored before observers hear of it, and the values are refreshed between
      // the two notifications.
      mParameterCount.store(AcceptedParameterCount(arguments.Int32(8)));
      ParameterSetChangedObservable().Notify(2);
      UpdateParameterValues(true, false);
      ParameterSetChangedObservable().Notify(3);
      break;
    case EServerEvent::kParameterValuesChanged:
      if (arguments.Int32(8) == KnownProgram()) {
        ParameterValuesChangedObservable().Notify(3);
      }
      break;
    case EServerEvent::kCurrentProgramChanged: UpdateCurrentProgram(); break;
    case EServerEvent::kLatencyChanged:
      if (IsOpened() && !IsReleasing()) {
        LatencyChangedObservable().Notify(3);
      }
      break;
    case EServerEvent::kBusSetupChanged: BusLayoutChangedObservable().Notify(3); break;
    case EServerEvent::kMidiOutput:
      if (IsActive()) {
        DeliverMidiOutput(arguments.Byte(8), arguments.Byte(9), arguments.Byte(10), std::max(0, arguments.Int32(12)));
      }
      break;
    case EServerEvent::kWakeUp: WakeUpRequestObservable().Notify(3); break;
    case EServerEvent::kGestureBegin: BeginParameterGesture(arguments.Int32(8)); break;
    case EServerEvent::kGestureEnd: EndParameterGesture(arguments.Int32(8)); break;
    case EServerEvent::kEditorOpened:
      // Idle reads this flag too: its interval drops from 100 to 20 ms while the editor is open.
      mEditorOpen = true;
      if (mEditorEventHandler) {
        mEditorEventHandler(true, static_cast<uint32_t>(arguments.Int32(8)), TPointT<int>{0, 0});
      }
      break;
    case EServerEvent::kEditorClosed:
      mEditorOpen = false;
      if (mEditorEventHandler) {
        mEditorEventHandler(false, 0, TPointT<int>{arguments.Int32(8), arguments.Int32(12)});
      }
      break;
    default: break;
  }
}

// ---- audio

void TRemoteAudioPlugin::FallbackOutput(float* const* inputs, float* const* outputs, int frames) const {
  // Stands in for the server's output. An effect with 2 inputs and 4 outputs gets channels 0 and 1
  // copied and 2 and 3 silenced; a synth gets silence throughout. Buffers shared by input and
  // output are left alone, as memcpy must not overlap.
  const int outputCount = OutputChannelCount();
  const int inputCount = mInputChannelTotal;
  for (int c = 0; c < outputCount; ++c) {
    if (outputs[c] == nullptr) {
      continue;
    }
    if (!mCreated.mIsSynth && c < inputCount && inputs != nullptr && inputs[c] != nullptr) {
      if (inputs[c] != outputs[c]) {
        std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(frames));
      }
    } else {
      std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    }
  }
}

void TRemoteAudioPlugin::Process(float* const* inputs, float* const* outputs, int frames) {
  LUMBO_ASSERT_AUDIO_PROCESSING();
  frames = std::max(0, frames);
  if (!HasServer() || !mAudioChannel) {
    FallbackOutput(inputs, outputs, frames);
    return;
  }
  // Another exchange on the audio channel holds the lock; this block takes the fallback rather
  // than wait.
  if (!mAudioLock.try_lock()) {
    FallbackOutput(inputs, outputs, frames);
    return;
  }
  std::lock_guard<std::mutex> lock(mAudioLock, std::adopt_lock);
  TRemoteBlock block(mAudioChannel->View(), mAudioChannel->Size());
  if (mAudioReplyLate.load()) {
    // The reply of a block given up on: the channel is free again only once it came.
    if (!mAudioChannel->WaitEvent().Wait(0)) {
      if (!CheckServer(kThreadRoleAudio, 0.0f)) {
        FallbackOutput(inputs, outputs, frames);
        return;
      }
      FallbackOutput(inputs, outputs, frames);
      return;
    }
    // The wait above consumed the old reply's signal. Left in place, it would be taken for the
    // answer to the block sent below.
    mAudioReplyLate.store(false);
  }
  const int n = std::min(frames, kMaxBlockFrames);
  const int inputCount = std::min(mInputChannelTotal, kMaxBlockChannels);
  const int outputCount = std::min(OutputChannelCount(), kMaxBlockChannels);
  WriteAudioBlockHeader(block, CurrentTimeInfo(), n, inputCount, outputCount);
  for (int c = 0; c < inputCount; ++c) {
    float* slot = AudioInputSlot(block, c);
    if (slot && inputs && inputs[c]) {
      std::memcpy(slot, inputs[c], sizeof(float) * static_cast<size_t>(n));
    }
  }
  // Cleared before sending, so a slot the server leaves unwritten reads as silence rather than as
  // an earlier block.
  if (!mCreated.mPassesThroughWhenInactive) {
    for (int c = 0; c < outputCount; ++c) {
      if (float* slot = AudioOutputSlot(block, c)) {
        std::memset(slot, 0, sizeof(float) * static_cast<size_t>(n));
      }
    }
  }
  // The deadline: a few block lengths, never below the floor.
  const int sampleRate = SampleRate() > 0 ? SampleRate() : (OpenSampleRate() > 0 ? OpenSampleRate() : 44100);
  // For 256 frames at 44100 Hz one block lasts about 5.8 ms, which is multiplied by the block
  // factor; the larger of that and the floor counts. With no frames the floor applies.
  const float deadline = std::max(static_cast<float>(kAudioReplyDeadlineFloorMilliseconds),
                                  1000.0f * kAudioReplyDeadlineBlocks * static_cast<float>(n) / sampleRate);
  TStopwatch stopwatch;
  mAudioChannel->TriggerEvent().Signal();
  while (!mAudioChannel->WaitEvent().Wait(kRapAudioWaitStepMilliseconds)) {
    if (!CheckServer(kThreadRoleAudio, stopwatch.ElapsedMilliseconds())) {
      FallbackOutput(inputs, outputs, frames);
      return;
    }
    if (stopwatch.ElapsedMilliseconds() > deadline) {
      mAudioReplyLate.store(true);
      FallbackOutput(inputs, outputs, frames);
      // The exchange lets only the first overrun ask; later ones find the flag set.
      if (!mHangAsked.exchange(true)) {
        AskToTerminateServer();
      }
      return;
    }
  }
  for (int c = 0; c < outputCount; ++c) {
    const float* slot = AudioOutputSlot(block, c);
    // A call of 300 frames copies 256 from the slot and clears the last 44.
    if (slot && outputs[c]) {
      std::memcpy(outputs[c], slot, sizeof(float) * static_cast<size_t>(n));
      // A block holds 256 frames; callers hand no more, but a longer call gets silence after.
      std::memset(outputs[c] + n, 0, sizeof(float) * static_cast<size_t>(frames - n));
    }
  }
  // Channels beyond the block's 64 slots get silence.
  for (int c = outputCount; c < OutputChannelCount(); ++c) {
    if (outputs[c]) {
      std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    }
  }
}

void TRemoteAudioPlugin::SendMidiEvents(const TMidiEvent* events, int count) {
  // Each batch is an exchange of its own, with the lock released in between. When one fails, the
  // rest are dropped while earlier batches stay delivered. A count of zero sends nothing.
  for (int start = 0; start < count; start += kMidiBatchCapacity) {
    TRequestScope scope(this, ERequest::kSendMidiEvents);
    if (!scope.Ready()) {
      return;
    }
    WriteMidiBatch(scope.Request(), events + start, std::min(kMidiBatchCapacity, count - start));
    if (!scope.Send()) {
      return;
    }
  }
}
