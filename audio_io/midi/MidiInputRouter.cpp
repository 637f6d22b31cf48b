/*
 * Moves on-screen keyboard input onto the MIDI role: PostRouterMessage packs its arguments into a
 * command and posts it, and the command calls the router's ReceiveMessage when that role executes
 * it.
 */
#include "audio_io/midi/MidiInputRouter.h"

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"

namespace {

// Delivers one message to the router on the MIDI role.
class TMidiInputRouterReceiveMidiCommand : public TCommand {
public:
  TMidiInputRouterReceiveMidiCommand(TMidiInputRouter* router, const TString& portName, int routingBits,
                                     const TMidiMessage& message, bool processingEnabled)
      : mpRouter(router),
        mPortName(portName),
        mRoutingBits(routingBits),
        mMessage(message),
        mProcessingEnabled(processingEnabled) {}

  void Execute() override {
    mpRouter->ReceiveMessage(mPortName, mRoutingBits, mMessage, mFrameOffset, mProcessingEnabled);
  }

private:
  // The command may run after the caller has returned, so it holds the router through a TPtr and
  // the name and message as its own copies.
  TPtr<TMidiInputRouter> mpRouter;
  TString mPortName;
  int mRoutingBits;
  TMidiMessage mMessage;
  int mFrameOffset = 0;
  // The state at the time of posting; a change before execution is not seen.
  bool mProcessingEnabled;
};

}  // namespace

void PostRouterMessage(TMidiInputRouter* router, const TString& portName, const TMidiMessage& message,
                       bool processingEnabled) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Without a router or a communicator the message is dropped silently.
  if (!router || !communicator) {
    return;
  }
  if (TCommand* command = new TMidiInputRouterReceiveMidiCommand(router, portName, kMidiRoutingOnScreenKeyboard,
                                                                  message, processingEnabled)) {
    communicator->PostCommand(kThreadRoleMidi, command);
  }
}
