#pragma once

// The MIDI device manager as the editors see it, in three narrow interfaces that TMidiIO
// (midi/MidiIO.h) implements; the views are handed a door (model/hooks/Door.h) to the one they
// use, which the shell opens to the instance's manager.
//
//   TMidiOutputPorts  the output ports an editor offers to choose from (the MIDI generator's
//                     output, the MIDI file import's device)
//   TMidiMonitorTaps  the monitor handlers and the clock of the MIDI monitors
//   TMidiInputFeed    the input router that the on-screen keyboard plays into as a MIDI port
//
// Threads as TMidiIO names them: the port lists on the GUI role, the monitor handlers swapped
// under a spin lock and called on the ports' and the sending threads.

#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "document/Observable.h"

class TMidiInputRouter;
class TString;

class TMidiOutputPorts {
public:
  // Notified with 2 before and 3 after the port lists change.
  virtual TObservableBang& DevicesChangedObservable() = 0;
  virtual int NumOutputDevices() const = 0;
  // The empty string outside the list.
  virtual TString OutputDeviceName(int index) const = 0;
  // The port with exactly that name (case-sensitive); -1 for none or an empty name.
  virtual int FindOutputDevice(const TString& name) const = 0;

protected:
  virtual ~TMidiOutputPorts() = default;
};

class TMidiMonitorTaps {
public:
  // A monitor handler: called with the port's name and the event (on the port's thread for
  // received events, on the sending thread for sent ones). Its owner and context identify it
  // when it is cleared.
  template <class TEvent>
  struct TMonitorHandler {
    void (*mFunction)(void* context, const TString& portName, const TEvent& event) = nullptr;
    void* mContext = nullptr;
    const void* mOwner = nullptr;
  };
  using TMessageHandler = TMonitorHandler<TMidiMessage>;
  using TSysexHandler = TMonitorHandler<TMidiSysexMessage>;

  // Milliseconds since the manager was made: the time base of every message stamp.
  virtual float Time() const = 0;
  // The monitor handlers; clearing resets one to none only when context and owner match.
  virtual TMessageHandler MessageReceivedHandler() const = 0;
  virtual void SetMessageReceivedHandler(const TMessageHandler& handler) = 0;
  virtual void ClearMessageReceivedHandler(void* context, const void* owner) = 0;
  virtual TSysexHandler SysexReceivedHandler() const = 0;
  virtual void SetSysexReceivedHandler(const TSysexHandler& handler) = 0;
  virtual void ClearSysexReceivedHandler(void* context, const void* owner) = 0;
  virtual TMessageHandler MessageSentHandler() const = 0;
  virtual void SetMessageSentHandler(const TMessageHandler& handler) = 0;
  virtual void ClearMessageSentHandler(void* context, const void* owner) = 0;
  virtual TSysexHandler SysexSentHandler() const = 0;
  virtual void SetSysexSentHandler(const TSysexHandler& handler) = 0;
  virtual void ClearSysexSentHandler(void* context, const void* owner) = 0;

protected:
  virtual ~TMidiMonitorTaps() = default;
};

class TMidiInputFeed {
public:
  virtual TMidiInputRouter* InputRouter() const = 0;
  virtual bool IsProcessingEnabled() const = 0;

protected:
  virtual ~TMidiInputFeed() = default;
};
