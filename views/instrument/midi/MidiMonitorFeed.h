#pragma once

// TMidiMonitorFeed: carries the MIDI traffic of the instance's TMidiIO to an incoming and an
// outgoing monitor. It sets the four monitor handlers of TMidiIO (received and sent, short and
// system-exclusive), the monitor taps behind the door it is made with, for its life. A handler
// runs on the thread that received or sent the message (a MIDI thread, the host's audio thread)
// and only copies the message into a pooled command (TMidiGeneratorViewAddMessageCommand,
// TMidiGeneratorViewAddSysExMessageCommand) that it posts to the GUI role: no lock, no heap
// allocation. Clock and active-sensing
// messages that the filters hide are dropped there already, so a clock flood does not post a
// command per tick. The GUI runs the commands when it drains its queue (every frame).
//
// TMidiIO copies a handler before it calls it, so a call may still arrive after the handler
// was removed: the handlers' context is a slot of a fixed table that lives as long as the
// program, never the feed itself. The feed's destructor empties its slot and waits for the
// calls in flight; a command already posted holds its monitor and logs nothing once the feed
// is gone. GUI thread (construction, destruction).

#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/threads/Command.h"
#include "document/Observer.h"
#include "model/hooks/Door.h"

#include <cstdint>

class TMidiMonitorTaps;
class TMidiMonitorView;
class TObservable;

class TMidiMonitorFeed : public TObserver {
public:
  // The longest system-exclusive message a command copies whole; longer ones are cut to it
  // and log their full length.
  static constexpr int kSysexBound = 1024;
  // Feeds alive at once (editor windows of all instances); a further one stays unfed.
  static constexpr int kSlotCount = 32;

  TMidiMonitorFeed(TMidiMonitorView* incoming, TMidiMonitorView* outgoing,
                   const TDoor<TMidiMonitorTaps>& taps = {});
  ~TMidiMonitorFeed() override;

  bool IsFeeding() const { return mSlot >= 0; }

  // The handlers as TMidiIO calls them; exposed for the tests that drive the feed without
  // ports. `context` is the handler's context.
  static void OnMessageReceived(void* context, const TString& portName, const TMidiMessage& message);
  static void OnSysexReceived(void* context, const TString& portName, const TMidiSysexMessage& sysex);
  static void OnMessageSent(void* context, const TString& portName, const TMidiMessage& message);
  static void OnSysexSent(void* context, const TString& portName, const TMidiSysexMessage& sysex);
  void* HandlerContext() const;

private:
  void OnFiltersChanged(TObservable* sender, int code);
  void ObserveFilters(bool observe);

  TPtr<TMidiMonitorView> mIncoming;
  TPtr<TMidiMonitorView> mOutgoing;
  TDoor<TMidiMonitorTaps> mTaps;
  int mSlot = -1;
};

class TMidiGeneratorViewAddMessageCommand : public TCommand {
public:
  TMidiGeneratorViewAddMessageCommand(TMidiMonitorView* monitor, const TString& deviceName,
                                      const TMidiMessage& message);
  void Execute() override;

private:
  TPtr<TMidiMonitorView> mMonitor;
  TString mDeviceName;
  TMidiMessage mMessage;
};

class TMidiGeneratorViewAddSysExMessageCommand : public TCommand {
public:
  // Copies the bytes (at most kSysexBound of them): the sender's buffer does not outlive the
  // call.
  TMidiGeneratorViewAddSysExMessageCommand(TMidiMonitorView* monitor, const TString& deviceName,
                                           const TMidiSysexMessage& sysex);
  void Execute() override;

private:
  TPtr<TMidiMonitorView> mMonitor;
  TString mDeviceName;
  TMidiSysexMessage mSysex;
  uint64_t mFullLength;
  uint8_t mBytes[TMidiMonitorFeed::kSysexBound];
};
