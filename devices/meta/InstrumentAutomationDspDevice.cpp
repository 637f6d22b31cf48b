/*
 * Moves values both ways between the device's slots and a linked plug-in's parameters. Outward, a
 * changed slot schedules a command on the plug-in device, which looks the target up again when it
 * runs and sets the parameter. Inward, each tick copies the plug-in's cached values into the
 * slots. Two counters per slot keep the directions apart: a pending change blocks reading back,
 * and a read-back in progress blocks sending.
 */
#include "devices/meta/InstrumentAutomationDspDevice.h"

#include "devices/meta/LinkedPlayerInstrument.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/InstrumentAutomationDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/plugins/AudioPluginDspDevice.h"

// ---- the command

TInstrumentAutomationParameterChangeCommand::TInstrumentAutomationParameterChangeCommand(
    TInstrumentAutomationDspDevice* device, int slot, float value)
    : mpDevice(device), mpDeviceReference(device), mSlot(slot), mValue(value) {}

TInstrumentAutomationParameterChangeCommand::~TInstrumentAutomationParameterChangeCommand() {
  // Execute has already taken the count back if it ran, so each command lowers it exactly once.
  if (!mExecuted) {
    mpDevice->mPending[static_cast<std::size_t>(mSlot)].fetch_sub(1, std::memory_order_acq_rel);
  }
}

void TInstrumentAutomationParameterChangeCommand::Execute() {
  if (mExecuted) {
    return;
  }
  // Set before the work, so a second call neither lowers the count again nor repeats the change.
  mExecuted = true;
  mpDevice->mPending[static_cast<std::size_t>(mSlot)].fetch_sub(1, std::memory_order_acq_rel);
  // Outside a chain the value is dropped, but the pending count has already been released.
  if (mpDevice->ParentChain()) {
    mpDevice->ApplyChange(mSlot, mValue);
  }
}

// ---- the device

TInstrumentAutomationDspDevice::TInstrumentAutomationDspDevice(TInstrumentAutomationDevice* document)
    : TDspDevice(document, kControlOnly), mpAutomation(document) {
  document->mLinkedInstrument.AddAttachAndDidChangeNotifier<&TInstrumentAutomationDspDevice::FollowLink>(this);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    document->mParameterNumbers[static_cast<std::size_t>(slot)].AddNotifier(
        this, &TInstrumentAutomationDspDevice::OnNumberChanged);
    document->ParameterValue(slot).AudioValue().AddNotifier(this, &TInstrumentAutomationDspDevice::OnValueChanged);
  }
}

TInstrumentAutomationDspDevice::~TInstrumentAutomationDspDevice() = default;

void TInstrumentAutomationDspDevice::FollowLink() {
  mLinkedIndex.store(mpAutomation->mLinkedInstrument.Value(), std::memory_order_relaxed);
}

void TInstrumentAutomationDspDevice::OnNumberChanged(TObservable* sender, int code) {
  // Accepting the attach code as well fills the slot's copy from the current number when the
  // listener is added, not first at a change.
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    if (sender == &mpAutomation->mParameterNumbers[at]) {
      mNumbers[at].store(mpAutomation->mParameterNumbers[at].Value(), std::memory_order_relaxed);
      return;
    }
  }
}

void TInstrumentAutomationDspDevice::OnValueChanged(TObservable* sender, int code) {
  // Unlike the numbers, values ignore the attach code, so adding the listeners sends nothing.
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const TFilterDeviceParameter& parameter = mpAutomation->ParameterValue(slot);
    if (sender == &parameter.AudioValue()) {
      SendValue(slot, parameter.AudioValue().Value());
      return;
    }
  }
}

TAudioPluginDspDevice* TInstrumentAutomationDspDevice::FindTargetPluginDevice() const {
  TPlayerInstrument* instrument = ResolveLinkedPlayerInstrument(ParentChain(), LinkedIndex());
  if (!instrument) {
    return nullptr;
  }
  // The cast gives null both for no device and for one that is not a hosted plug-in.
  return dynamic_cast<TAudioPluginDspDevice*>(instrument->PluginGenerator().EffectiveDevice());
}

void TInstrumentAutomationDspDevice::SendValue(int slot, float value) {
  const auto at = static_cast<std::size_t>(slot);
  if (!ParentChain() || !IsEffectivelyActive()) {
    return;
  }
  TAudioPluginDspDevice* target = FindTargetPluginDevice();
  TAudioPlugin* plugin = target ? target->Plugin() : nullptr;
  const int number = ParameterNumber(slot);
  // With 12 parameters the numbers 0 to 11 pass and 12 is refused. A raised read-back count means
  // the change came from OnTick itself.
  if (!plugin || number < 0 || number >= plugin->ParameterCount() ||
      mReadBack[at].load(std::memory_order_acquire) != 0) {
    return;
  }
  // Raised before the command is scheduled, since it may run on another thread at once and lower
  // the count.
  mPending[at].fetch_add(1, std::memory_order_acq_rel);
  auto* command = new TInstrumentAutomationParameterChangeCommand(this, slot, value);
  if (!command) {
    // The command pool is exhausted: the change is lost, the slot follows the plug-in again.
    mPending[at].fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  target->ScheduleCommandAt(command, ParentChain()->PendingLineDelay());
  if (target->IsActive()) {
    target->WakeUp();
  }
}

// Resolves link, plug-in and number afresh, because they may have changed since the value was
// scheduled. The value then goes to the current target, or nowhere if none fits.
void TInstrumentAutomationDspDevice::ApplyChange(int slot, float value) {
  const TAudioPluginDspDevice* target = FindTargetPluginDevice();
  TAudioPlugin* plugin = target ? target->Plugin() : nullptr;
  const int number = ParameterNumber(slot);
  if (plugin && number >= 0 && number < plugin->ParameterCount()) {
    plugin->HandleParameterAutomated(number, value);
  }
}

void TInstrumentAutomationDspDevice::OnTick() {
  if (!ParentChain() || !IsEffectivelyActive()) {
    return;
  }
  const TAudioPluginDspDevice* target = FindTargetPluginDevice();
  const TAudioPlugin* plugin = target ? target->Plugin() : nullptr;
  // Reading back also needs the plug-in itself to be active, a condition SendValue does not set.
  if (!plugin || !plugin->IsActive()) {
    return;
  }
  const int count = plugin->ParameterCount();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    const int number = ParameterNumber(slot);
    // If a slot moved from 0.2 to 0.8 and its command is still waiting, the plug-in's cache may
    // still say 0.2; reading it now would undo the move.
    if (mPending[at].load(std::memory_order_acquire) != 0 || number < 0 || number >= count) {
      continue;
    }
    // Without this guard the value listener would schedule the value just read as a new change to
    // the same plug-in.
    mReadBack[at].fetch_add(1, std::memory_order_acq_rel);
    mpAutomation->ParameterValue(slot).AudioValue().SetValue(plugin->CachedParameterValue(number));
    mReadBack[at].fetch_sub(1, std::memory_order_acq_rel);
  }
}

void TInstrumentAutomationDspDevice::ResendAllOutputs() {
  if (!ParentChain() || !IsEffectivelyActive() || !FindTargetPluginDevice()) {
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // SendValue repeats its checks for each slot, so slots without a valid parameter number are
    // passed over.
    SendValue(slot, mpAutomation->ParameterValue(slot).AudioValue().Value());
  }
}
