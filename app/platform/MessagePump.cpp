#include "app/platform/MessagePump.h"

#include "base/threads/ThreadEvent.h"

#include <chrono>
#include <thread>

namespace {

TWindowSystemMessages* gWindowSystemMessages = nullptr;

// The quit message belongs to the thread's message queue, like every window message.
thread_local bool tQuitMessagePending = false;

// The system base's pump step: the quit message stops it but stays for the frame loop.
EPendingMessage PendingMessageStep() {
  if (gWindowSystemMessages && gWindowSystemMessages->DispatchOneMessage()) {
    return EPendingMessage::kDispatched;
  }
  return tQuitMessagePending ? EPendingMessage::kQuit : EPendingMessage::kNone;
}

}  // namespace

void InstallWindowSystemMessages(TWindowSystemMessages* messages) {
  gWindowSystemMessages = messages;
  SetPendingMessagePump(messages ? &PendingMessageStep : nullptr);
}

TWindowSystemMessages* InstalledWindowSystemMessages() { return gWindowSystemMessages; }

EPendingMessage TakeNextMessage() {
  const EPendingMessage step = PendingMessageStep();
  if (step == EPendingMessage::kQuit) {
    tQuitMessagePending = false;
  }
  return step;
}

bool WaitForInputOrPaint(int timeoutMilliseconds) {
  if (gWindowSystemMessages) {
    return gWindowSystemMessages->WaitForInputOrPaint(timeoutMilliseconds);
  }
  // No window system: no input can arrive, only the time passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMilliseconds));
  return false;
}

bool WaitForEvent(TThreadEvent& event, int timeoutMilliseconds) {
  if (gWindowSystemMessages) {
    return gWindowSystemMessages->WaitForEvent(event, timeoutMilliseconds);
  }
  return event.Wait(timeoutMilliseconds);
}

void PostQuitMessage() { tQuitMessagePending = true; }

bool IsQuitMessagePending() { return tQuitMessagePending; }

void DiscardQuitMessage() { tQuitMessagePending = false; }
