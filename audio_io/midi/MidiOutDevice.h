#pragma once

// TMidiOutDevice: a MIDI output port. The MIDI device manager sends to it from whatever thread
// sends (the audio thread during playback), so SendMessage and SendSysex of a port take no
// blocking lock. A port that delays a message itself by the delay given answers true to
// SchedulesByTime; the messages of one that does not are timed by the MIDI server thread.

#include "audio_io/midi/MidiDevice.h"
#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "model/hooks/MidiSourceTag.h"

#include <functional>

// Events an output port keeps for a later block (the plug-in's port to the host); their form
// is the host event record of the plug-in shell (THostMidiEvent), which the manager only
// passes on by pointer.
struct THostMidiEvent;
using TPendingMidiEvent = THostMidiEvent;
struct TPendingMidiEvents {
  TPendingMidiEvent* mFirst = nullptr;
  int mCount = 0;
};
// Edits a port's pending events: called for each, answers true for those to remove.
using TPendingMidiEventEditor = std::function<bool(TPendingMidiEvent& event)>;

class TMidiOutDevice : public TMidiDevice {
public:
  explicit TMidiOutDevice(const TString& name) : TMidiDevice(name) {}

  virtual bool SchedulesByTime() const = 0;
  virtual bool SendsWhileRenderingOffline() const = 0;
  virtual bool HasEventQueue() const { return false; }
  virtual TPendingMidiEvents PendingEvents() { return {}; }
  // A port without a queue has nothing to edit: the editor is only released.
  virtual void EditPendingEvents(TPendingMidiEventEditor editor) {}
  // The record, the sender's context value and the delay in milliseconds.
  virtual void SendSysex(const TMidiSysexMessage& sysex, void* context, float delayMilliseconds) = 0;
  virtual void SendMessage(const TMidiMessage& message, void* context, float delayMilliseconds) = 0;
  // A note's message with its whole source tag, so that a port with an event queue can hand
  // the note's queued events back (TakeQueuedEvents); a port without one keeps the sender as
  // the context.
  virtual void SendTaggedMessage(const TMidiMessage& message, const TMidiSourceTag& tag, float delayMilliseconds) {
    SendMessage(message, const_cast<void*>(tag.mSender), delayMilliseconds);
  }
  // A port with an event queue, in the Audio role: takes the queued events of the tag whose
  // frame offset lies after `afterFrame` out of the queue, in queue order, at most `capacity`
  // of them, into `removed`, and answers how many it took; the others stay queued for the next
  // call. Allocates nothing. Without a queue 0.
  virtual int TakeQueuedEvents(const TMidiSourceTag& tag, int afterFrame, TQueuedMidiEvent* removed, int capacity) {
    return 0;
  }
};
