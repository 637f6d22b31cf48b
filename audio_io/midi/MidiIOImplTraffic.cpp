// TMidiIOImpl: what travels through the manager while it runs: input dispatch on the ports'
// threads, sending on the senders' threads, the monitor handlers and the activity counters.

#include "audio_io/midi/MidiIOImpl.h"

#include "audio_io/midi/MidiInDevice.h"
#include "audio_io/midi/MidiInputRouter.h"
#include "audio_io/midi/MidiServer.h"
#include "base/core/LogEntry.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <utility>

namespace {

// How many polls report activity after one signal, for the pairs A to D: PollActivityA returns
// true four times after a signal, PollActivityC eight times.
constexpr int kMidiActivityLengths[4] = {4, 4, 8, 8};

// Kinds of sends the MIDI server times for ports that cannot: notes and what belongs to them.
constexpr int kMidiLastServerTimedKind = 2;

// The returned copy is made before the guard lets go, so context, owner and function belong to the
// same registration. The caller runs the function with the spin lock free, which lets a handler
// set or clear handlers itself.
template <class THandler>
THandler CopyMidiHandler(TSpinLock& lock, const THandler& handler) {
  const TSpinLockGuard guard(&lock);
  return handler;
}

template <class THandler>
void SetMidiHandler(TSpinLock& lock, THandler& handler, const THandler& replacement) {
  const TSpinLockGuard guard(&lock);
  handler = replacement;
}

// Clears only when both context and owner still match. If one owner has set its handler over
// another's, the late clear of the first finds different values and leaves the newer handler in
// place.
template <class THandler>
void ClearMidiHandler(TSpinLock& lock, THandler& handler, void* context, const void* owner) {
  const TSpinLockGuard guard(&lock);
  if (handler.mContext == context && handler.mOwner == owner) {
    handler = THandler();
  }
}

// A handler without a function means that nobody monitors; the event is then passed over silently.
template <class TEvent>
void CallMidiHandler(const TMidiIO::TMonitorHandler<TEvent>& handler, const TString& portName, const TEvent& event) {
  if (handler.mFunction) {
    handler.mFunction(handler.mContext, portName, event);
  }
}

// Counts a callback as in flight for DisableProcessing, for the scope's lifetime.
class TMidiInputCallbackCount {
public:
  explicit TMidiInputCallbackCount(std::atomic<int>& count) : mCount(count) { mCount.fetch_add(1); }
  ~TMidiInputCallbackCount() { mCount.fetch_sub(1); }
  // A copy would count down a second time without having counted up, and the total would no longer
  // match the callbacks inside.
  TMidiInputCallbackCount(const TMidiInputCallbackCount&) = delete;
  TMidiInputCallbackCount& operator=(const TMidiInputCallbackCount&) = delete;

private:
  std::atomic<int>& mCount;
};

// What differs between a short message and a system-exclusive record on their ways in and out.
template <class TEvent>
struct TMidiEventWay;

template <>
struct TMidiEventWay<TMidiMessage> {
  // True means that the listener has consumed the event. A listener that has no function for this
  // kind of event counts as not having taken it, so the event goes on to the next one.
  static bool OfferToListener(const TMidiIO::TInputListener& listener, const TMidiMessage& message) {
    return listener.mOnMessage && listener.mOnMessage(listener.mContext, message);
  }
  static void Route(TMidiInputRouter& router, const TString& port, int bits, const TMidiMessage& message, bool enabled) {
    router.ReceiveMessage(port, bits, message, 0, enabled);
  }
  static TMidiIO::TMessageHandler ReceivedHandler(const TMidiIO& manager) { return manager.MessageReceivedHandler(); }
  static TMidiIO::TMessageHandler SentHandler(const TMidiIO& manager) { return manager.MessageSentHandler(); }
  static void Send(TMidiOutDevice& port, const TMidiMessage& message, void* context, float delay) {
    port.SendMessage(message, context, delay);
  }
  // Always reports success, so a short message never falls back to the direct send in SendNow
  // while the server runs; only a sysex can be refused.
  static bool Queue(TMidiServer& server, TMidiOutDevice* port, const TMidiMessage& message, void* context,
                    float delay) {
    server.QueueMessage(port, message, context, delay);
    return true;
  }
};

template <>
struct TMidiEventWay<TMidiSysexMessage> {
  static bool OfferToListener(const TMidiIO::TInputListener& listener, const TMidiSysexMessage& sysex) {
    return listener.mOnSysex && listener.mOnSysex(listener.mContext, sysex);
  }
  static void Route(TMidiInputRouter& router, const TString& port, int bits, const TMidiSysexMessage& sysex,
                    bool enabled) {
    router.ReceiveSysex(port, bits, sysex, 0, enabled);
  }
  static TMidiIO::TSysexHandler ReceivedHandler(const TMidiIO& manager) { return manager.SysexReceivedHandler(); }
  static TMidiIO::TSysexHandler SentHandler(const TMidiIO& manager) { return manager.SysexSentHandler(); }
  static void Send(TMidiOutDevice& port, const TMidiSysexMessage& sysex, void* context, float delay) {
    port.SendSysex(sysex, context, delay);
  }
  // A sysex too large to be copied into a command is not queued.
  static bool Queue(TMidiServer& server, TMidiOutDevice* port, const TMidiSysexMessage& sysex, void* context,
                    float delay) {
    return server.QueueSysex(port, sysex, context, delay);
  }
};

}  // namespace

// ---- activity

bool TMidiIOImpl::PollActivity(int index) {
  std::atomic<int>& counter = mActivity[index];
  int value = counter.load(std::memory_order_relaxed);
  // A failed exchange reloads value, so the test runs again on the current count. The counter
  // therefore stops at zero even when several threads poll at once, and a signal that arrives in
  // between is not overwritten.
  while (value >= 1) {
    if (counter.compare_exchange_weak(value, value - 1, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

void TMidiIOImpl::SignalActivity(int index) {
  // Restarts the count instead of adding to it: with 2 polls left of 4, a new signal gives 4
  // again, not 6. Relaxed order is enough because no other data is published through the counter.
  mActivity[index].store(kMidiActivityLengths[index], std::memory_order_relaxed);
}

// ---- monitor handlers

TMidiIO::TMessageHandler TMidiIOImpl::MessageReceivedHandler() const {
  return CopyMidiHandler(mHandlerLock, mMessageReceivedHandler);
}
void TMidiIOImpl::SetMessageReceivedHandler(const TMessageHandler& handler) {
  SetMidiHandler(mHandlerLock, mMessageReceivedHandler, handler);
}
void TMidiIOImpl::ClearMessageReceivedHandler(void* context, const void* owner) {
  ClearMidiHandler(mHandlerLock, mMessageReceivedHandler, context, owner);
}
TMidiIO::TSysexHandler TMidiIOImpl::SysexReceivedHandler() const {
  return CopyMidiHandler(mHandlerLock, mSysexReceivedHandler);
}
void TMidiIOImpl::SetSysexReceivedHandler(const TSysexHandler& handler) {
  SetMidiHandler(mHandlerLock, mSysexReceivedHandler, handler);
}
void TMidiIOImpl::ClearSysexReceivedHandler(void* context, const void* owner) {
  ClearMidiHandler(mHandlerLock, mSysexReceivedHandler, context, owner);
}
TMidiIO::TMessageHandler TMidiIOImpl::MessageSentHandler() const {
  return CopyMidiHandler(mHandlerLock, mMessageSentHandler);
}
void TMidiIOImpl::SetMessageSentHandler(const TMessageHandler& handler) {
  SetMidiHandler(mHandlerLock, mMessageSentHandler, handler);
}
void TMidiIOImpl::ClearMessageSentHandler(void* context, const void* owner) {
  ClearMidiHandler(mHandlerLock, mMessageSentHandler, context, owner);
}
TMidiIO::TSysexHandler TMidiIOImpl::SysexSentHandler() const { return CopyMidiHandler(mHandlerLock, mSysexSentHandler); }
void TMidiIOImpl::SetSysexSentHandler(const TSysexHandler& handler) {
  SetMidiHandler(mHandlerLock, mSysexSentHandler, handler);
}
void TMidiIOImpl::ClearSysexSentHandler(void* context, const void* owner) {
  ClearMidiHandler(mHandlerLock, mSysexSentHandler, context, owner);
}

// ---- the router and the listeners

TMidiInputRouter* TMidiIOImpl::InputRouter() const {
  const TCriticalSection::TScopedLock lock(mInputLock);
  return mpInputRouter.Get();
}

void TMidiIOImpl::SetInputRouter(TMidiInputRouter* router) {
  // Declared outside the locked block so that, after the swap, the reference to the old router is
  // dropped with the lock already released. If it is the last reference, the router's destruction
  // does not hold up input dispatch.
  TPtr<TMidiInputRouter> previous(router);
  {
    const TCriticalSection::TScopedLock lock(mInputLock);
    std::swap(previous, mpInputRouter);
  }
}

void TMidiIOImpl::AddInputListener(const TInputListener& listener) {
  const TCriticalSection::TScopedLock lock(mInputLock);
  mInputListeners.push_back(listener);
}

void TMidiIOImpl::RemoveInputListener(const TString& portName, void* context) {
  const TCriticalSection::TScopedLock lock(mInputLock);
  // Removes every entry with this port name and context, so a listener added twice is gone after
  // one call. No match is not an error.
  std::erase_if(mInputListeners, [&](const TInputListener& listener) {
    return listener.mPortName == portName && listener.mContext == context;
  });
}

// ---- input dispatch (the port's callback thread)

template <class TEvent>
void TMidiIOImpl::DispatchFromPort(TMidiInDevice& port, const TEvent& event) {
  using TWay = TMidiEventWay<TEvent>;
  // Counted before the lock is requested, so a callback that still waits for the lock is already
  // visible in the count. Being declared first, it is also counted down last, after the role and
  // the lock are given back.
  const TMidiInputCallbackCount inFlight(mInputCallbacksInFlight);
  const TCriticalSection::TScopedLock lock(mInputLock);
  const TScopedThreadRole midi(kThreadRoleMidi);
  try {
    // Pending commands run before the listeners and the router are read, so whatever they change
    // there already applies to this event.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->ProcessCommands();
    }
    // A copy: a handler may add or remove listeners.
    const std::vector<TInputListener> listeners = mInputListeners;
    // The first listener that takes the event ends the dispatch: neither later listeners, the
    // router nor the received handler see it. Changes that a handler makes to the list count from
    // the next event on.
    for (const TInputListener& listener : listeners) {
      if (listener.mPortName == port.Name() && TWay::OfferToListener(listener, event)) {
        return;
      }
    }
    // The local reference keeps the router alive through this block, even if something called from
    // here replaces it through SetInputRouter. Without a router the received handler is not called
    // either.
    if (const TPtr<TMidiInputRouter> router = mpInputRouter) {
      // Disabled processing does not stop the event here; the router gets the state as an argument
      // along with the port's routing bits.
      TWay::Route(*router, port.Name(), RoutingBits(port.Name()), event, IsProcessingEnabled());
      CallMidiHandler(TWay::ReceivedHandler(*this), port.Name(), event);
    }
  } catch (...) {
    // No exception may travel on into the port's callback thread. The rest of the dispatch is
    // given up for this event, and the next one starts afresh.
    WriteLogEntry(TString(u"MIDI"), TString(u"Caught an exception in the MIDI callback!"));
  }
}

void TMidiIOImpl::DispatchMessageFromPort(TMidiInDevice& port, const TMidiMessage& message) {
  DispatchFromPort(port, message);
}

void TMidiIOImpl::DispatchSysexFromPort(TMidiInDevice& port, const TMidiSysexMessage& sysex) {
  DispatchFromPort(port, sysex);
}

void TMidiIOImpl::SyncWithInputDispatch() {
  if (mInputLock.TryEnter()) {
    mInputLock.Leave();
  }
}

// ---- sending (the sender's thread)

TMidiOutDevice* TMidiIOImpl::OutputAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= mAllOutputs.size()) {
    return nullptr;
  }
  return mAllOutputs[static_cast<std::size_t>(index)].Get();
}

bool TMidiIOImpl::OutputHasEventQueue(int outputIndex) {
  const TOutputListReader reader(*this);
  // A list that is being changed looks the same as a missing port, so the answer is false in both
  // cases. The reader stays in scope until the port has been asked.
  TMidiOutDevice* port = reader ? OutputAt(outputIndex) : nullptr;
  return port && port->HasEventQueue();
}

TPendingMidiEvents TMidiIOImpl::OutputPendingEvents(int outputIndex) {
  const TOutputListReader reader(*this);
  TMidiOutDevice* port = reader ? OutputAt(outputIndex) : nullptr;
  // An empty result can mean that nothing is pending, that the index is invalid or that the lists
  // are changing just now.
  return port ? port->PendingEvents() : TPendingMidiEvents();
}

void TMidiIOImpl::EditOutputPendingEvents(int outputIndex, TPendingMidiEventEditor editor) {
  const TOutputListReader reader(*this);
  // The editor is not called at all when no port can be reached; callers get no sign of that.
  if (TMidiOutDevice* port = reader ? OutputAt(outputIndex) : nullptr) {
    port->EditPendingEvents(std::move(editor));
  }
}

bool TMidiIOImpl::EnterSendLock() {
  // The audio thread never waits: when the lock is held it sends straight to the port.
  if (CurrentThreadRole() == kThreadRoleAudio) {
    return mSendLock.TryEnter();
  }
  mSendLock.Enter();
  return true;
}

template <class TEvent>
void TMidiIOImpl::SendNow(TMidiOutDevice* port, const TEvent& event, void* context, float delayMilliseconds) {
  using TWay = TMidiEventWay<TEvent>;
  if (!EnterSendLock()) {
    TWay::Send(*port, event, context, delayMilliseconds);
    return;
  }
  // The lock is held until the event is queued, because the server may only be taken out under it;
  // the pointer is not used after Leave.
  TMidiServer* server = mpMidiServer.Get();
  // The order matters: the server is tested before it is asked, and Queue comes last because it
  // has an effect. If it refuses, the event has not been queued, so sending it directly does not
  // double it.
  if (!server || !server->IsRunning() || !TWay::Queue(*server, port, event, context, delayMilliseconds)) {
    TWay::Send(*port, event, context, delayMilliseconds);
  }
  mSendLock.Leave();
}

template <class TEvent>
void TMidiIOImpl::SendToOutput(int outputIndex, const TEvent& event, void* context, int kind, float delayMilliseconds,
                               bool renderingOffline) {
  using TWay = TMidiEventWay<TEvent>;
  // Events are dropped silently here and below, without a call of the sent handler: when
  // processing is off, the lists are changing, the index is invalid, the port is closed, or an
  // offline rendering meets a port that does not send during one.
  if (!IsProcessingEnabled()) {
    return;
  }
  const TOutputListReader reader(*this);
  TMidiOutDevice* port = reader ? OutputAt(outputIndex) : nullptr;
  if (!port || !port->IsOpen() || (renderingOffline && !port->SendsWhileRenderingOffline())) {
    return;
  }
  // Three ways to treat a delay of, say, 12 ms: a port that schedules by time gets the 12 ms
  // itself; otherwise an event of kind 0 to 2 goes through SendNow with the 12 ms; any other kind,
  // such as 3 or -1, goes out at once with a delay of 0.
  if (port->SchedulesByTime()) {
    TWay::Send(*port, event, context, delayMilliseconds);
  } else if (kind >= 0 && kind <= kMidiLastServerTimedKind) {
    SendNow(port, event, context, delayMilliseconds);
  } else {
    TWay::Send(*port, event, context, 0.0f);
  }
  // Reports the event when it is handed over, not when its delay has passed, and runs on the
  // sender's thread while the list reader is still entered.
  CallMidiHandler(TWay::SentHandler(*this), port->Name(), event);
}

void TMidiIOImpl::SendMessage(int outputIndex, const TMidiMessage& message, void* context, int kind,
                              float delayMilliseconds, bool renderingOffline) {
  SendToOutput(outputIndex, message, context, kind, delayMilliseconds, renderingOffline);
}

void TMidiIOImpl::SendTaggedMessage(int outputIndex, const TMidiMessage& message, const TMidiSourceTag& tag, int kind,
                                    float delayMilliseconds, bool renderingOffline) {
  if (IsProcessingEnabled()) {
    const TOutputListReader reader(*this);
    TMidiOutDevice* port = reader ? OutputAt(outputIndex) : nullptr;
    // The tag is kept only by an open port that has an event queue and schedules by time;
    // TakeQueuedOutputEvents can later ask that queue for events by tag. The offline condition is
    // the same as in SendToOutput.
    if (port && port->IsOpen() && port->HasEventQueue() && port->SchedulesByTime() &&
        (!renderingOffline || port->SendsWhileRenderingOffline())) {
      port->SendTaggedMessage(message, tag, delayMilliseconds);
      CallMidiHandler(TMidiEventWay<TMidiMessage>::SentHandler(*this), port->Name(), message);
      return;
    }
  }
  // Otherwise only the tag's sender survives, as the plain context. The reader above has already
  // left its scope, and SendToOutput enters its own and repeats the checks, so with processing off
  // the message is dropped there.
  SendToOutput(outputIndex, message, const_cast<void*>(tag.mSender), kind, delayMilliseconds, renderingOffline);
}

int TMidiIOImpl::TakeQueuedOutputEvents(int outputIndex, const TMidiSourceTag& tag, int afterFrame,
                                        TQueuedMidiEvent* removed, int capacity) {
  const TOutputListReader reader(*this);
  TMidiOutDevice* port = reader ? OutputAt(outputIndex) : nullptr;
  // Returns 0 and leaves the removed array untouched when the port is not reachable or has no
  // queue.
  return port && port->HasEventQueue() ? port->TakeQueuedEvents(tag, afterFrame, removed, capacity) : 0;
}

void TMidiIOImpl::SendSysex(int outputIndex, const TMidiSysexMessage& sysex, void* context, int kind,
                            float delayMilliseconds, bool renderingOffline) {
  SendToOutput(outputIndex, sysex, context, kind, delayMilliseconds, renderingOffline);
}

void TMidiIOImpl::WaitForSenders() {
  if (IsProcessingEnabled()) {
    // Entering blocks until a sender that holds the lock in SendNow has left it; nothing needs
    // doing inside. With processing off, SendToOutput turns new events away before they reach the
    // lock, and the wait is skipped.
    mSendLock.Enter();
    mSendLock.Leave();
  }
}
