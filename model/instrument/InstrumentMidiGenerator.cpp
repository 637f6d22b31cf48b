/*
 * Holds an instrument's MIDI output settings as saved, undoable members, keeps the named device
 * open, and sends it bank and program messages. Opening and closing hang on the change notices of
 * mDeviceName, so assigning the name is all it takes to switch devices. SendProgramChanges either
 * talks to the device layer at once or posts a command that later calls it again for immediate
 * sending.
 */
#include "model/instrument/InstrumentMidiGenerator.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/PlayerEngineHook.h"

#include <algorithm>

TInstrumentMidiGenerator::TInstrumentMidiGenerator() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mChannel, LUMBO_MEMBER_ELEMENT_NAME(mChannel), kSavedAndUndone);
  AddObservableMember(mDeviceName, LUMBO_MEMBER_ELEMENT_NAME(mDeviceName), kSavedAndUndone);
  AddObservableMember(mInstrumentType, LUMBO_MEMBER_ELEMENT_NAME(mInstrumentType), kSavedAndUndone);
  AddObservableMember(mDelay, LUMBO_MEMBER_ELEMENT_NAME(mDelay), kSavedAndUndone);
  AddObservableMember(mProgram, LUMBO_MEMBER_ELEMENT_NAME(mProgram), kSavedAndUndone);
  AddObservableMember(mBank, LUMBO_MEMBER_ELEMENT_NAME(mBank), kSavedAndUndone);
  AddObservableMember(mBankOrder, LUMBO_MEMBER_ELEMENT_NAME(mBankOrder), kSavedAndUndone);
  AddObservableMember(mTranspose, LUMBO_MEMBER_ELEMENT_NAME(mTranspose), kSavedAndUndone);
  AddObservableMember(mLength, LUMBO_MEMBER_ELEMENT_NAME(mLength), kSavedAndUndone);
  InitTypeName();
  // The name is still empty, so there is no device to open yet.
  mDeviceName.AddNotifier(this, &TInstrumentMidiGenerator::OnDeviceNameChanged);
}

TInstrumentMidiGenerator::~TInstrumentMidiGenerator() {
  // With the notifier gone, the close below is made by hand and balances the open made when the
  // present name was set.
  mDeviceName.RemoveNotifier(this, &TInstrumentMidiGenerator::OnDeviceNameChanged);
  if (HasOutputDevice()) {
    if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
      devices->CloseMidiOutputDevice(mDeviceName.Value());
    }
  }
}

void TInstrumentMidiGenerator::OnDeviceNameChanged(TObservable* sender, int code) {
  // HasOutputDevice sees the old name before the change and the new one after it. Going from A to
  // B closes A, then opens B; from empty to B only opens, and from A to empty only closes.
  if ((code != TObservable::kWillChange && code != TObservable::kDidChange) || !HasOutputDevice()) {
    return;
  }
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    if (code == TObservable::kWillChange) {
      devices->CloseMidiOutputDevice(mDeviceName.Value());
    } else {
      devices->OpenMidiOutputDevice(mDeviceName.Value());
    }
  }
}

void TInstrumentMidiGenerator::OnBeforeLoading() {
  TDocumentNode::OnBeforeLoading();
  // Emptying the name closes the current device through OnDeviceNameChanged, so the load starts
  // with none open.
  mDeviceName = TString();
}

namespace {

bool IsSystemPortName(const TString& name) {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  // Without a devices hook the mode is taken as 2, whose lowest bit is clear, so no name then
  // counts as a system port.
  const int runMode = devices ? devices->MidiLayerRunMode() : 2;
  return (runMode & 1) != 0 && !name.StartsWith(TString(u"Plugin: "));
}

}  // namespace

bool TInstrumentMidiGenerator::IsHardwareDevice() const {
  return HasOutputDevice() && IsSystemPortName(mDeviceName.Value());
}

void TInstrumentMidiGenerator::SetDeviceName(const TString& name) {
  // The assignment already switches the device through its notices; what follows only settles the
  // instrument type. An empty name leaves the type as it was.
  mDeviceName = name;
  if (name.IsEmpty()) {
    return;
  }
  if (IsSystemPortName(name)) {
    if (mInstrumentType.EnumValue() == TInstrumentTypes::kMidiInstrumentInternal) {
      mInstrumentType.SetEnumValue(TInstrumentTypes::kMidiInstrumentExternal);
    }
  } else {
    mInstrumentType.SetEnumValue(TInstrumentTypes::kMidiInstrumentInternal);
  }
}

void TInstrumentPropertiesSendProgramChangesCommand::Execute() {
  if (TInstrumentMidiGenerator* generator = mGenerator.Get()) {
    // Passing false makes the call send now; true would post another command instead.
    generator->SendProgramChanges(false);
  }
}

void TInstrumentMidiGenerator::SendProgramChanges(bool deferred) {
  if (!HasOutputDevice() || (mBank.Value() == -1 && mProgram.Value() == -1)) {
    return;
  }
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  // The device is looked up by name at each send, since only the name is stored. A name with no
  // matching device ends the request here.
  const int device = devices ? devices->MidiOutputDeviceIndex(mDeviceName.Value()) : -1;
  if (device < 0) {
    return;
  }
  if (deferred) {
    // Through the GUI role and back to this role: the request runs once both have done the
    // work in hand. The command holds the generator weakly; it may be gone by then.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance(); communicator && IsThreadRole(CurrentThreadRole())) {
      // The command carries only the generator, so device, channel, bank and program are read when
      // it runs, and changes made in the meantime are the ones sent.
      TCommand* send = new TInstrumentPropertiesSendProgramChangesCommand(this);
      TCommand* delayer = send ? new TCommandDelayer(send) : nullptr;
      // Returning only after a post means that every other case, such as a missing communicator,
      // falls through to immediate sending.
      if (delayer) {
        communicator->PostCommand(kThreadRoleGui, delayer);
        return;
      }
      if (send) {
        TPtr<TCommand> release(send);
      }
    }
  }
  // Delivered at once (timing kind 3), without delay. The program change carries the bank
  // selects' time stamp, so that a timing output never puts it before them.
  constexpr int kImmediateTiming = 3;
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  const bool rendering = engine && engine->IsRenderingOffline();
  const float now = devices->MidiClockMilliseconds();
  // A channel from a damaged or foreign song must not turn the status into another message's.
  const uint8_t channel = static_cast<uint8_t>(std::clamp(mChannel.Value(), 0, 15));
  // MIDI splits the bank over controllers 0 and 32, seven bits each. Bank 300 gives 300 >> 7 = 2
  // for the first and 300 & 0x7F = 44 for the second, as 2 * 128 + 44 = 300. Both go out before
  // the program change, because a bank selection takes effect with the program change that follows
  // it.
  if (const int bank = mBank.Value(); bank != -1) {
    const uint8_t msb[3] = {static_cast<uint8_t>(0xB0 | channel), 0, static_cast<uint8_t>((bank >> 7) & 0x7F)};
    const uint8_t lsb[3] = {static_cast<uint8_t>(0xB0 | channel), 32, static_cast<uint8_t>(bank & 0x7F)};
    const bool msbFirst = mBankOrder.EnumValue() == TInstrumentTypes::kMidiBankOrderMsbLsb;
    devices->SendStampedMidiMessage(device, msbFirst ? msb : lsb, now, this, kImmediateTiming, 0.0f, rendering);
    devices->SendStampedMidiMessage(device, msbFirst ? lsb : msb, now, this, kImmediateTiming, 0.0f, rendering);
  }
  if (const int program = mProgram.Value(); program != -1) {
    // A program change has a single data byte; the last 0 only fills the three-byte array. With a
    // bank but no program set, the bank messages go out alone.
    const uint8_t change[3] = {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program & 0x7F), 0};
    devices->SendStampedMidiMessage(device, change, now, this, kImmediateTiming, 0.0f, rendering);
  }
}
