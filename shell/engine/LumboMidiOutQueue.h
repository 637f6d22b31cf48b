#pragma once

// TLumboMidiOutQueue: the plug-in engine's queue of MIDI records for the host, as the engine's
// output port (LumboMidiOutDevice.h) fills, reads and edits it. The engine (TLumboPluginEngine)
// implements it; the port holds this interface instead of the engine's header.

#include "audio_io/midi/MidiMessage.h"
#include "shell/instance/HostMidiEvent.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TLumboMidiOutQueue {
public:
  // Any thread. In the Audio role the record goes into the queue at once, at the frame offset
  // of `milliseconds` from the block's start (rounded, halves away from zero), after every
  // record with an offset not above it. From any other thread it is posted to the Audio role
  // and queued there at offset 0: the sender's time does not carry over.
  virtual void QueueMidiOut(const TMidiMessage& message, const uint8_t (&senderData)[16], float milliseconds) = 0;
  // Removes the records for which the predicate answers true, keeping the order of the rest.
  // Audio role only.
  virtual void RemoveMidiOutIf(const std::function<bool(THostMidiEvent& event)>& predicate) = 0;

  // Audio role only.
  std::span<THostMidiEvent> PendingMidiOut() {
    std::vector<THostMidiEvent>& records = MidiOutRecords();
    return {records.data(), records.size()};
  }
  // The same as RemoveMidiOutIf for a predicate called directly (no function object is made,
  // nothing allocates).
  template <class TPredicate>
  void RemoveMidiOutWhere(TPredicate&& predicate) {
    std::erase_if(MidiOutRecords(), [&predicate](const THostMidiEvent& event) { return predicate(event); });
  }

protected:
  TLumboMidiOutQueue() = default;
  TLumboMidiOutQueue(const TLumboMidiOutQueue&) = default;
  TLumboMidiOutQueue& operator=(const TLumboMidiOutQueue&) = default;
  // Never deleted through the interface.
  ~TLumboMidiOutQueue() = default;

  // The queue, sorted by frame offset; equal offsets keep their arrival order.
  virtual std::vector<THostMidiEvent>& MidiOutRecords() = 0;
};
