#pragma once

// The GUI thread's window messages: the window system's side of the message pump, and the
// quit message.
//
// The X11 layer installs a TWindowSystemMessages that dispatches its events and waits for its
// connection; tests install a fake. Without one (no display) there are no messages: nothing is
// dispatched, and a wait for input only lets its time pass. Installing also hands the pump's
// step to the system base (SetPendingMessagePump), so that the pumps after message boxes and
// file dialogs dispatch the same messages.
//
// PostQuitMessage leaves a quit message for the calling thread: it comes after every message
// that was already waiting, ends the frame loop's pump (TakeNextMessage answers kQuit and takes
// it) and stops the pumps of the system base without being taken, so that the frame loop still
// sees it.
//
// GUI thread only.

#include "base/system/OperatingSystem.h"

class TThreadEvent;

class TWindowSystemMessages {
public:
  virtual ~TWindowSystemMessages() = default;

  // Takes one waiting message, translates and dispatches it; false when none was waiting.
  virtual bool DispatchOneMessage() = 0;
  // Waits up to the time-out for input or paint messages; true when such a message arrived
  // before the time-out.
  virtual bool WaitForInputOrPaint(int timeoutMilliseconds) = 0;
  // Waits up to the time-out for the event to be signalled (and resets it); true when it was.
  // The window system may end the wait early for its own messages.
  virtual bool WaitForEvent(TThreadEvent& event, int timeoutMilliseconds) = 0;
};

// Null uninstalls. The messages must outlive their installation.
void InstallWindowSystemMessages(TWindowSystemMessages* messages);
TWindowSystemMessages* InstalledWindowSystemMessages();

// One step of the frame loop's pump: a waiting message is dispatched (kDispatched); with none
// waiting, a posted quit message is taken (kQuit); else kNone.
EPendingMessage TakeNextMessage();

bool WaitForInputOrPaint(int timeoutMilliseconds);
bool WaitForEvent(TThreadEvent& event, int timeoutMilliseconds);

void PostQuitMessage();
// A quit message waits on the calling thread.
bool IsQuitMessagePending();
// Drops a waiting quit message (a new run of the frame loop starts without one).
void DiscardQuitMessage();
