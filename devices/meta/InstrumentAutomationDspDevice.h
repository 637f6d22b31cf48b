#pragma once

// TInstrumentAutomationDspDevice: the audio side of the "*Instr. Automation". A slot's value
// change goes to the linked instrument's hosted plug-in as a TInstrumentAutomationParameterChangeCommand,
// scheduled on the plug-in device at the chain's pending line delay (the plug-in device is
// woken as incoming signal would); the command drives the parameter the slot names when it
// runs. Each tick reads the active plug-in's cached values back into the slots that have no
// command pending; a value read back is not sent again (the slot's read-back counter is raised
// while the value is set, and the value listener runs synchronously inside that call on the
// Audio role). The engine's resend request sends every slot. Nothing is sent, run or read back
// while the device or a container above it is bypassed, without an instrument that plays a
// hosted plug-in, or for a number outside the plug-in's parameters.
//
// Audio role; sending and reading back allocate nothing but the commands (from the command
// pool). The counters are atomic: commands may run on the mixing thread that processes the
// plug-in. The audio passes untouched.

#include "base/threads/Command.h"
#include "player/chains/DspDevice.h"

#include <array>
#include <atomic>

class TAudioPluginDspDevice;
class TInstrumentAutomationDevice;

class TInstrumentAutomationDspDevice : public TDspDevice {
public:
  static constexpr int kSlotCount = 35;

  explicit TInstrumentAutomationDspDevice(TInstrumentAutomationDevice* document);
  ~TInstrumentAutomationDspDevice() override;

  // ---- TDspDevice
  void OnTick() override;
  void ResendAllOutputs() override;

  void SendValue(int slot, float value);
  // The plug-in device the linked instrument plays; null for none.
  TAudioPluginDspDevice* FindTargetPluginDevice() const;

  int ParameterNumber(int slot) const { return mNumbers[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed); }
  int LinkedIndex() const { return mLinkedIndex.load(std::memory_order_relaxed); }
  int PendingChanges(int slot) const { return mPending[static_cast<std::size_t>(slot)].load(); }

private:
  friend class TInstrumentAutomationParameterChangeCommand;

  void FollowLink();
  void OnNumberChanged(TObservable* sender, int code);
  void OnValueChanged(TObservable* sender, int code);
  // What the command does when it falls due.
  void ApplyChange(int slot, float value);

  TInstrumentAutomationDevice* mpAutomation;
  // Copies of the link and the numbers, written on the Audio role and read by the commands on
  // the thread that processes the plug-in.
  std::atomic<int> mLinkedIndex{0};
  std::array<std::atomic<int>, kSlotCount> mNumbers{};
  std::array<std::atomic<int>, kSlotCount> mPending{};
  std::array<std::atomic<int>, kSlotCount> mReadBack{};
};

// Carries one slot value to the plug-in on the thread that processes the plug-in device. It
// keeps the automation device alive; one dropped unrun (a flushed plug-in device) still takes
// its slot's pending change back, so that the slot follows the plug-in again.
class TInstrumentAutomationParameterChangeCommand : public TCommand {
public:
  TInstrumentAutomationParameterChangeCommand(TInstrumentAutomationDspDevice* device, int slot, float value);
  ~TInstrumentAutomationParameterChangeCommand() override;

  void Execute() override;

private:
  TInstrumentAutomationDspDevice* mpDevice;
  TPtr<TInstrumentAutomationDspDevice> mpDeviceReference;
  int mSlot;
  float mValue;
  bool mExecuted = false;
};
