#include "model/instrument/InstrumentMidiGenerator.h"

#include "base/core/WeakPtr.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

namespace {

TString MidiGeneratorElement(const char16_t* memberName) {
  return MemberNameToElementName(TString(memberName));
}

}  // namespace

TInstrumentMidiGenerator::TInstrumentMidiGenerator() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mChannel, MidiGeneratorElement(u"mChannel"), kSavedAndUndone);
  AddObservableMember(mDeviceName, MidiGeneratorElement(u"mDeviceName"), kSavedAndUndone);
  AddObservableMember(mInstrumentType, MidiGeneratorElement(u"mInstrumentType"), kSavedAndUndone);
  AddObservableMember(mDelay, MidiGeneratorElement(u"mDelay"), kSavedAndUndone);
  AddObservableMember(mProgram, MidiGeneratorElement(u"mProgram"), kSavedAndUndone);
  AddObservableMember(mBank, MidiGeneratorElement(u"mBank"), kSavedAndUndone);
  AddObservableMember(mBankOrder, MidiGeneratorElement(u"mBankOrder"), kSavedAndUndone);
  AddObservableMember(mTranspose, MidiGeneratorElement(u"mTranspose"), kSavedAndUndone);
  AddObservableMember(mLength, MidiGeneratorElement(u"mLength"), kSavedAndUndone);
  InitTypeName();
}

TInstrumentMidiGenerator::~TInstrumentMidiGenerator() = default;

void TInstrumentMidiGenerator::SendProgramChanges(bool deferred) {
  if (!HasOutputDevice() || (mBank.Value() == -1 && mProgram.Value() == -1)) {
    return;
  }
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  const int device = devices ? devices->MidiOutputDeviceIndex(mDeviceName.Value()) : -1;
  if (device < 0) {
    return;
  }
  if (deferred) {
    // Sent from the calling role's queue once the work in hand is done; the generator may be
    // gone by then.
    const EThreadRole role = CurrentThreadRole();
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    if (role >= 0 && communicator) {
      const TWeakPtr<TInstrumentMidiGenerator> generator(this);
      communicator->PostCommand(role, new TInvokeFunctionCommand([generator]() {
                                  if (TInstrumentMidiGenerator* alive = generator.Get()) {
                                    alive->SendProgramChanges(false);
                                  }
                                }));
      return;
    }
  }
  // Delivered at once (timing kind 3), without delay.
  constexpr int kImmediateTiming = 3;
  const uint8_t channel = static_cast<uint8_t>(mChannel.Value() & 0x0F);
  if (const int bank = mBank.Value(); bank != -1) {
    const uint8_t msb[3] = {static_cast<uint8_t>(0xB0 + channel), 0,
                            static_cast<uint8_t>((bank >> 7) & 0x7F)};
    const uint8_t lsb[3] = {static_cast<uint8_t>(0xB0 + channel), 32, static_cast<uint8_t>(bank & 0x7F)};
    const bool msbFirst = mBankOrder.EnumValue() == TInstrumentTypes::kMidiBankOrderMsbLsb;
    devices->SendMidiMessage(device, msbFirst ? msb : lsb, 3, this, kImmediateTiming, 0.0f, false);
    devices->SendMidiMessage(device, msbFirst ? lsb : msb, 3, this, kImmediateTiming, 0.0f, false);
  }
  if (const int program = mProgram.Value(); program != -1) {
    const uint8_t change[2] = {static_cast<uint8_t>(0xC0 + channel), static_cast<uint8_t>(program & 0xFF)};
    devices->SendMidiMessage(device, change, 2, this, kImmediateTiming, 0.0f, false);
  }
}
