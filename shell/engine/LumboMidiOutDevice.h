#pragma once

// TLumboMidiOutDevice: the plug-in's one MIDI output port, "Plugin: Output". What the MIDI
// device manager sends to it lands in the plug-in engine's output queue and leaves for the
// host with the block in which its time falls; system-exclusive data is not passed to the
// host. The port times its messages itself (the manager hands each over with its delay in
// milliseconds) and keeps sending while the song renders offline.
//
// Threads: SendMessage from any sending thread (the engine queues at once on the audio thread
// and posts to the Audio role from any other); the pending-event calls in the Audio role only.

#include "audio_io/midi/MidiOutDevice.h"

#include <atomic>

class TLumboMidiOutQueue;

class TLumboMidiOutDevice : public TMidiOutDevice {
public:
  // The engine's queue (TLumboPluginEngine).
  explicit TLumboMidiOutDevice(TLumboMidiOutQueue* engine);

  // The engine's last word before it dies: the MIDI device manager may keep the port in its
  // lists, and from then on the port drops what reaches it.
  void DetachEngine() { mpEngine.store(nullptr, std::memory_order_release); }

  // "Internal Plugin MIDI-IO".
  TString KindName() const override;
  bool IsOpen() const override { return mIsOpen.load(std::memory_order_acquire); }
  bool Open() override;
  void Close() override;
  bool SchedulesByTime() const override { return true; }
  bool SendsWhileRenderingOffline() const override { return true; }
  bool HasEventQueue() const override { return true; }
  TPendingMidiEvents PendingEvents() override;
  void EditPendingEvents(TPendingMidiEventEditor editor) override;
  void SendSysex(const TMidiSysexMessage& sysex, void* context, float delayMilliseconds) override {}
  // The context pointer becomes the first bytes of the record's sender data.
  void SendMessage(const TMidiMessage& message, void* context, float delayMilliseconds) override;
  // The record's sender data holds the tag: the sender, then its column and phrase column as
  // two 32-bit fields.
  void SendTaggedMessage(const TMidiMessage& message, const TMidiSourceTag& tag, float delayMilliseconds) override;
  // The queued records of the tag after the frame, handed back in the model's form.
  int TakeQueuedEvents(const TMidiSourceTag& tag, int afterFrame, TQueuedMidiEvent* removed, int capacity) override;

private:
  std::atomic<TLumboMidiOutQueue*> mpEngine;
  std::atomic<bool> mIsOpen{false};
};
