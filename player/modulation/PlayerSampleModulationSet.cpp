/*
 * Keeps a list of audio-side devices in step with the device list of a document's modulation set.
 * The constructor builds the list from the document, then subscribes to insertions, removals and
 * swaps. An insertion takes two steps: OnDeviceInsertedPrepare makes the audio device and parks it
 * in mPreparedDevices under its event, and OnDeviceInserted takes it out by the same event and
 * links it. If nothing was parked, the second step makes the device itself. Removals and swaps
 * change the list directly.
 */
#include "player/modulation/PlayerSampleModulationSet.h"

#include "document/DocumentListEvents.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/common/PlayerListSwap.h"
#include "player/common/PlayerPreparedChange.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/modulation/ModulationSlotStock.h"
#include "player/modulation/PlayerSampleModulationDevice.h"

#include <algorithm>
#include <utility>

namespace {

// The audio side of a document device, tested in the set's order of kinds; null for another
// kind. It follows the document from now on.
TPlayerSampleModulationDevice* NewAudioModulationDevice(TPlayerSampleModulationSet* set,
                                                        TSampleModulationDevice* device) {
  // The first matching cast wins, so a document class derived from another one in this chain has
  // to be tested before its base.
  if (auto* mixer = dynamic_cast<TSampleMixerModulationDevice*>(device)) {
    return new TPlayerSampleMixerModulationDevice(set, mixer);
  }
  if (auto* compatibility = dynamic_cast<TSampleCompatibilityModulationDevice*>(device)) {
    return new TPlayerSampleCompatibilityModulationDevice(set, compatibility);
  }
  if (auto* operand = dynamic_cast<TSampleOperandModulationDevice*>(device)) {
    return new TPlayerSampleOperandModulationDevice(set, operand);
  }
  if (auto* keys = dynamic_cast<TSampleKeyTrackingModulationDevice*>(device)) {
    return new TPlayerSampleKeyTrackingModulationDevice(set, keys);
  }
  if (auto* velocity = dynamic_cast<TSampleVelocityTrackingModulationDevice*>(device)) {
    return new TPlayerSampleVelocityTrackingModulationDevice(set, velocity);
  }
  if (auto* ahdsr = dynamic_cast<TSampleAhdsrModulationDevice*>(device)) {
    return new TPlayerSampleAhdsrModulationDevice(set, ahdsr);
  }
  if (auto* envelope = dynamic_cast<TSampleEnvelopeModulationDevice*>(device)) {
    return new TPlayerSampleEnvelopeModulationDevice(set, envelope);
  }
  if (auto* stepper = dynamic_cast<TSampleStepperModulationDevice*>(device)) {
    return new TPlayerSampleStepperModulationDevice(set, stepper);
  }
  if (auto* lfo = dynamic_cast<TSampleLfoModulationDevice*>(device)) {
    return new TPlayerSampleLfoModulationDevice(set, lfo);
  }
  if (auto* fader = dynamic_cast<TSampleFaderModulationDevice*>(device)) {
    return new TPlayerSampleFaderModulationDevice(set, fader);
  }
  if (auto* follower = dynamic_cast<TSampleAutoAmpModulationDevice*>(device)) {
    return new TPlayerSampleAutoAmpModulationDevice(set, follower);
  }
  // Callers accept null: LinkDevice ignores it and OnDeviceInsertedPrepare parks nothing.
  return nullptr;
}

// Room for a full set: the mixer and 12 devices at each of the six targets.
constexpr std::size_t kModulationSetCapacity = 1 + 6 * 12;

// The most processors a voice of the document's set may run: every device but the mixer (a
// device of a kind without an audio side counts too). Not limited per target: an audio-side
// device keeps the target it was inserted with until it is inserted again, so only the whole
// count bounds the audio side's at every target.
int ProcessorSlotsOf(TSampleModulationSet& document) {
  int slots = 0;
  TDocumentList<TFilterDevice>& devices = document.Devices();
  for (int index = 0; index < devices.Count(); ++index) {
    // The list is typed for TFilterDevice, so an entry that is not a modulation device casts to
    // null and is not counted.
    auto* device = dynamic_cast<TSampleModulationDevice*>(devices.At(index));
    if (device && !dynamic_cast<TSampleMixerModulationDevice*>(device)) {
      ++slots;
    }
  }
  return slots;
}

}  // namespace

// Asks for the total the document needs now, not for the increase: a mixer, an LFO and an envelope
// ask for 2. Without a context, or when it has no stock, nothing is requested. Removals do not
// call this, so a smaller set never asks for less.
void TPlayerSampleModulationSet::EnsureVoiceRoom() {
  if (TModulationSlotStock* stock = mpContext ? mpContext->ModulationSlots() : nullptr) {
    stock->Ensure(ProcessorSlotsOf(*mpDocument));
  }
}

TPlayerSampleModulationSet::TPlayerSampleModulationSet(TPlayerVoiceContext* context,
                                                       TPlayerInstrumentSampleGenerator* generator,
                                                       TSampleModulationSet* document)
    : mpContext(context),
      mpGenerator(generator),
      mpDocument(document),
      mFilterType(this, &document->mFilterType),
      mFilterBankVersion(this, &document->mFilterBankVersion) {
  TDocumentList<TFilterDevice>& devices = document->Devices();
  // Inserting within the reserved capacity moves pointers but does not reallocate the vector,
  // which matters when OnDeviceInserted links a device. The floor is 1 + 6 * 12 = 73 places; a
  // document that already holds 80 devices gets 80.
  mDevices.reserve(std::max(kModulationSetCapacity, static_cast<std::size_t>(devices.Count())));
  for (int index = 0; index < devices.Count(); ++index) {
    InsertDevice(dynamic_cast<TSampleModulationDevice*>(devices.At(index)), index);
  }
  EnsureVoiceRoom();
  // Has to be registered ahead of OnDeviceInserted, which looks in mPreparedDevices for what this
  // notifier put there.
  devices.AddedObservable().AddNotifier(this, &TPlayerSampleModulationSet::OnDeviceInsertedPrepare,
                                        TObservable::kDeliverDirect);
  devices.AddedObservable().AddNotifier(this, &TPlayerSampleModulationSet::OnDeviceInserted);
  devices.RemovedObservable().AddNotifier(this, &TPlayerSampleModulationSet::OnDeviceRemoved);
  devices.SwappedObservable().AddNotifier(this, &TPlayerSampleModulationSet::OnDevicesSwapped);
}

// Devices are made with a pointer to this set, and a voice's counted reference can keep one alive
// after the set is gone. Each is therefore dropped from the set before the list releases it.
TPlayerSampleModulationSet::~TPlayerSampleModulationSet() {
  for (const TPtr<TPlayerSampleModulationDevice>& device : mDevices) {
    device->DropFromSet();
  }
}

// Looks at the front entry only, so a mixer at any other place is not found. The IsMixer test is
// what justifies the static_cast.
TPlayerSampleMixerModulationDevice* TPlayerSampleModulationSet::Mixer() const {
  if (mDevices.empty() || !mDevices.front()->IsMixer()) {
    return nullptr;
  }
  return static_cast<TPlayerSampleMixerModulationDevice*>(mDevices.front().Get());
}

void TPlayerSampleModulationSet::InsertDevice(TSampleModulationDevice* device, int index) {
  LinkDevice(TPtr<TPlayerSampleModulationDevice>(device ? NewAudioModulationDevice(this, device) : nullptr), index);
}

void TPlayerSampleModulationSet::LinkDevice(TPtr<TPlayerSampleModulationDevice> device, int index) {
  if (!device) {
    return;
  }
  // The index counts document entries, and this list can be shorter because some kinds add
  // nothing. With a mixer, a device without an audio side and an LFO, the LFO arrives with index 2
  // while the list holds 1 device, so it is clamped to 1 and appended.
  const int at = std::clamp(index, 0, DeviceCount());
  mDevices.insert(mDevices.begin() + at, std::move(device));
}

void TPlayerSampleModulationSet::OnDeviceInsertedPrepare(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* device = event ? dynamic_cast<TSampleModulationDevice*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !device) {
    return;
  }
  // Before the Audio role links the device in (its notifier is told after this one).
  EnsureVoiceRoom();
  TPtr<TPlayerSampleModulationDevice> made(NewAudioModulationDevice(this, device));
  // When nothing is parked for a kind without an audio side, OnDeviceInserted falls back to
  // InsertDevice, which gets null again and links nothing.
  if (made) {
    mPreparedDevices.Push(new TPlayerPreparedChange<TPtr<TPlayerSampleModulationDevice>>(event, std::move(made)));
  }
}

void TPlayerSampleModulationSet::OnDeviceInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* device = event ? dynamic_cast<TSampleModulationDevice*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !device) {
    return;
  }
  // The event's address is the key, so this finds the device made for this very insertion even if
  // several are waiting.
  TPtr<TPlayerSampleModulationDevice> prepared =
      TPlayerPreparedChange<TPtr<TPlayerSampleModulationDevice>>::Take(mPreparedDevices, event);
  if (prepared) {
    LinkDevice(std::move(prepared), event->Index());
  } else {
    // Makes the device on the spot, at the cost of allocating here, so that an insertion with
    // nothing prepared is still followed.
    InsertDevice(device, event->Index());
  }
}

void TPlayerSampleModulationSet::OnDeviceRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  // A sender of another type gives -1, which the range test below rejects together with indexes
  // past the end of the list.
  const int index = event ? event->Index() : -1;
  if (code == TObservable::kDidChange && index >= 0 && index < DeviceCount()) {
    // Voices that still hold the device keep it alive; the last release goes to the GUI role.
    mDevices[static_cast<std::size_t>(index)]->DropFromSet();
    // Erasing gives up the list's reference, possibly the last one, so DropFromSet has to come
    // first.
    mDevices.erase(mDevices.begin() + index);
  }
}

void TPlayerSampleModulationSet::OnDevicesSwapped(TObservable* sender, int code) {
  // An empty result means there is no completed swap to follow, and the list stays as it is. The
  // entries are counted pointers, so reordering them leaves the devices at their addresses and the
  // voices' references valid.
  if (const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code)) {
    SwapPlayerListElements(mDevices, *swap);
  }
}
