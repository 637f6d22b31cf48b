#pragma once

// TInstrumentMidiSlotsDspDevice: what the audio sides of the devices that send MIDI from value
// slots to a linked instrument share. A full resend is pending after creation, after a link
// change and after a rescan of the MIDI devices, and runs on the next tick; MIDI re-enabling and
// the engine's resend request (while the device is effectively active) run one at once. Reset,
// playback start and a new play position forget the slots' last-sent keys. A change of a slot's
// value sends that slot; its controller number is kept as it changes. The subclass sends one
// slot (SendSlot) and owns the slots' other settings.
//
// The link is copied from the document on the Audio role. Audio role; nothing here allocates.

#include "document/ObservableValue.h"
#include "player/chains/DspDevice.h"

#include <array>
#include <cstddef>

class TFilterDeviceParameter;

class TInstrumentMidiSlotsDspDevice : public TDspDevice {
public:
  // The most slots a device has.
  static constexpr int kMaximumSlotCount = 35;

  // ---- TDspDevice
  void OnTick() override;
  void ResendAllOutputs() override;
  void OnMidiIoReenabled() override;
  void Reset() override;
  void OnPlaybackStarted(double position) override;
  void OnPlayPositionChanged(double position) override;

  // A value change of the slot (not forced) or a full resend's send (forced).
  virtual void SendSlot(int slot, bool forced) = 0;
  // Every slot, forced.
  void SendAll();

  bool ResendPending() const { return mResendPending; }
  int LastSent(int slot) const { return mLastSent[static_cast<std::size_t>(slot)]; }
  int LinkedIndex() const { return mLinkedIndex; }

protected:
  // Observes the document's link and the MIDI device list; `slotCount` at most
  // kMaximumSlotCount.
  TInstrumentMidiSlotsDspDevice(TFilterDevice* document, TObservableBaseType<int>& linkedInstrument, int slotCount);

  int& LastSentAt(int slot) { return mLastSent[static_cast<std::size_t>(slot)]; }
  // The slot's controller number (taken now and on every change) and value parameter (its audio
  // value's changes send the slot).
  void FollowSlot(int slot, TObservableBaseType<int>& number, TFilterDeviceParameter& value);
  // -1: none.
  int SlotNumber(int slot) const { return mNumbers[static_cast<std::size_t>(slot)]; }

private:
  void OnSlotNumberChanged(TObservable* sender, int code);
  void OnSlotValueChanged(TObservable* sender, int code);
  void FollowLink();
  void FollowMidiDevices() { mResendPending = true; }
  void ForgetLastSent();

  TObservableBaseType<int>& mLinkedInstrument;
  int mSlotCount;
  bool mResendPending = true;
  int mLinkedIndex = 0;
  std::array<int, kMaximumSlotCount> mLastSent;
  std::array<int, kMaximumSlotCount> mNumbers{};
  std::array<TObservableBaseType<int>*, kMaximumSlotCount> mpSlotNumbers{};
  std::array<const TObservable*, kMaximumSlotCount> mpSlotValues{};
};
