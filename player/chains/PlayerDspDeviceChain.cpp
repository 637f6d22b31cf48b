/*
 * Plays a document's ordered device list as a row of audio devices, handing each block from one
 * device to the next together with a flag for signal. Processing walks mActivityTests, a flat copy
 * of mDevices that has to be rebuilt after every change to that list. Build makes the first
 * devices and subscribes to the document. From then on an insertion comes in two halves joined
 * through mPreparedDevices, one that makes the device and one that links it on the Audio role,
 * while a removal unlinks at once and leaves the observers to the GUI role.
 */
#include "player/chains/PlayerDspDeviceChain.h"

#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/chains/PlayerGroupTrackMixerDspDevice.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/chains/PlayerSampleMixerDspDevice.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/common/PlayerPreparedChange.h"
#include "player/devices/CurrentAudioSettings.h"

#include <algorithm>

// Only stores its arguments; devices and subscriptions wait for Build. The link base receives this
// before the chain's own members exist, which works because it merely keeps the pointer.
TPlayerDspDeviceChain::TPlayerDspDeviceChain(TPlayerChainSongContext* song, TPlayerTrack* track,
                                             TPlayerInstrument* instrument, TDspDevice* parentDevice,
                                             TFilterDeviceContainer* document)
    : TDspDeviceChainLink(this, parentDevice),
      mpSong(song),
      mpTrack(track),
      mpInstrument(instrument),
      mpDocument(document) {}

TPlayerDspDeviceChain::~TPlayerDspDeviceChain() {
  // The list is subscribed to only in Build, which sets mBuilt after testing mpDocument, so the
  // document needs no null test here.
  if (mBuilt) {
    TDocumentList<TFilterDevice>& list = mpDocument->Devices();
    list.AddedObservable().RemoveNotifier(this, &TPlayerDspDeviceChain::OnDocumentDeviceInsertedPrepare);
    list.AddedObservable().RemoveNotifier(this, &TPlayerDspDeviceChain::OnDocumentDeviceInserted);
    list.RemovedObservable().RemoveNotifier(this, &TPlayerDspDeviceChain::OnDocumentDeviceRemoved);
    list.SwappedObservable().RemoveNotifier(this, &TPlayerDspDeviceChain::OnDocumentDevicesSwapped);
  }
  mActivityTests.clear();
  // A device can outlive the chain through another counted reference, so its notifier and its
  // parent pointer must not keep leading here. A device that has since been given another parent
  // keeps that one.
  for (TPtr<TDspDevice>& device : mDevices) {
    device->ActivityChangedObservable().RemoveDidChangeNotifier<&TPlayerDspDeviceChain::RebuildActivityTests>(
        this);
    if (device->ParentChain() == this) {
      device->SetParentChain(nullptr);
    }
  }
  mDevices.clear();
}

// Unlike the factory's exact-kind creators, these casts also accept derived classes, so the order
// decides the result: a group document would pass the send and track casts too and get the wrong
// audio device if either came first. A null or unrelated document gives an empty pointer.
TPtr<TDspDevice> TPlayerDspDeviceChain::CreateMixerDevice(TFilterDevice* document) {
  // Group and master derive from the track mixer, the group from the send mixer: the most
  // derived kinds are tested first.
  if (auto* master = dynamic_cast<TMasterTrackMixerDevice*>(document)) {
    return TPtr<TDspDevice>(new TPlayerMasterTrackMixerDspDevice(master));
  }
  if (auto* group = dynamic_cast<TGroupTrackMixerDevice*>(document)) {
    return TPtr<TDspDevice>(new TPlayerGroupTrackMixerDspDevice(group));
  }
  if (auto* send = dynamic_cast<TSendTrackMixerDevice*>(document)) {
    return TPtr<TDspDevice>(new TPlayerSendTrackMixerDspDevice(send));
  }
  if (auto* track = dynamic_cast<TTrackMixerDevice*>(document)) {
    return TPtr<TDspDevice>(new TPlayerTrackMixerDspDevice(track));
  }
  if (auto* sampleMixer = dynamic_cast<TSampleMixerDevice*>(document)) {
    return TPtr<TDspDevice>(new TPlayerSampleMixerDspDevice(sampleMixer));
  }
  return TPtr<TDspDevice>();
}

// Takes effect once; a second call, or a chain without a document, changes nothing.
void TPlayerDspDeviceChain::Build() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (mBuilt || !mpDocument) {
    return;
  }
  mBuilt = true;
  // Uses the same capacity rule as the insertion path, so that both lists start with the room that
  // path counts on.
  const std::size_t room = PlayerListCapacity(static_cast<std::size_t>(mpDocument->DeviceCount()));
  mDevices.reserve(room);
  mActivityTests.reserve(room);
  TDocumentList<TFilterDevice>& list = mpDocument->Devices();
  // Two observers share the insertion event. This one is delivered directly, in the thread that
  // changes the document, and makes the device there; the next one links it on the Audio role.
  list.AddedObservable().AddNotifier(this, &TPlayerDspDeviceChain::OnDocumentDeviceInsertedPrepare,
                                     TObservable::kDeliverDirect);
  list.AddedObservable().AddNotifier(this, &TPlayerDspDeviceChain::OnDocumentDeviceInserted);
  list.RemovedObservable().AddNotifier(this, &TPlayerDspDeviceChain::OnDocumentDeviceRemoved);
  list.SwappedObservable().AddNotifier(this, &TPlayerDspDeviceChain::OnDocumentDevicesSwapped);
  TPlayerDspDeviceFactory* factory = TPlayerDspDeviceFactory::Instance();
  for (int index = 0; index < mpDocument->DeviceCount(); ++index) {
    TFilterDevice* document = mpDocument->GetDevice(index);
    TPtr<TDspDevice> device;
    // The mixer at index 0 is made without the factory, so a chain still gets its mixer when no
    // factory exists.
    if (index == 0 && mpDocument->HasMixerDevice()) {
      device = CreateMixerDevice(document);
    } else if (factory) {
      device = factory->CreateDevice(document, 0);
    }
    // A document device without an audio side takes no place: the chain keeps the devices
    // it has in document order.
    if (device) {
      InsertDevice(device.Get(), DeviceCount());
    }
  }
}

// ---- processing

bool TPlayerDspDeviceChain::Process(bool signal, float* left, float* right, int frames) {
  bool ran = false;
  // Each test sees the signal as the devices before it left it. With signal false on entry, a
  // first device that runs and returns true lets the second be tested with true. Because of the
  // |=, a later device that returns false cannot clear the flag again.
  for (const auto& [test, device] : mActivityTests) {
    if (test(device, signal)) {
      ran = true;
      signal |= device->ProcessBlock(signal, left, right, frames);
    }
  }
  // Kept apart from the returned signal, since a device can run and still report none.
  mDevicesRan = ran;
  return signal;
}

bool TPlayerDspDeviceChain::ProcessBypassed(bool signal, float* left, float* right, int frames) {
  // The same walk with the devices' bypassed processing; mDevicesRan keeps the value of the last
  // Process call.
  for (const auto& [test, device] : mActivityTests) {
    if (test(device, signal)) {
      signal |= device->ProcessBlockBypassed(signal, left, right, frames);
    }
  }
  return signal;
}

// ---- structure

void TPlayerDspDeviceChain::InsertDevice(TDspDevice* device, int index) {
  // The detach hook runs while the device still names its old chain, and the attach hook after it
  // names the new one, so each hook can reach the right chain through ParentChain.
  if (device->ParentChain()) {
    device->OnDetachedFromChain();
  }
  device->SetParentChain(this);
  device->OnAttachedToChain();
  const int rate = CurrentSampleRate();
  device->ChangeSampleRate(rate);
  device->ChangeMaxBlockSize(CurrentBlockSize());
  device->ActivityChangedObservable().AddDidChangeNotifier<&TPlayerDspDeviceChain::RebuildActivityTests>(
      this);
  OnDevicePrepared(device);
  // The parent is already this chain, so LinkDevice skips its attach step and the hooks don't run
  // twice.
  LinkDevice(device, index);
}

// The common end of both insertion paths. A device from OnDocumentDeviceInsertedPrepare arrives
// without a parent and is attached here, on the Audio role, rather than while it was being made.
void TPlayerDspDeviceChain::LinkDevice(TDspDevice* device, int index) {
  if (device->ParentChain() != this) {
    if (device->ParentChain()) {
      device->OnDetachedFromChain();
    }
    device->SetParentChain(this);
    device->OnAttachedToChain();
  }
  // With three devices, an index of 7 becomes 3 and appends, and -1 becomes 0.
  index = std::clamp(index, 0, DeviceCount());
  mDevices.insert(mDevices.begin() + index, TPtr<TDspDevice>(device));
  // Rebuilt before the hook, so that OnDeviceInserted finds the list and the tests in agreement.
  RebuildActivityTests();
  OnDeviceInserted(device, index);
}

// Holds the chain, its song and the removed device until the GUI role has detached the
// observers; from the Audio role's command pool, so posting it allocates nothing.
class TPlayerDspDeviceChain::TDetachCommand : public TCommand {
public:
  // DetachRemovedDevice reaches the song through the chain's plain context pointer, so the command
  // must hold the song's counted object itself. A chain without a song holds none.
  TDetachCommand(TPlayerDspDeviceChain* chain, TDspDevice* device)
      : mpChain(chain), mpSong(chain->mpSong ? &chain->mpSong->SongObject() : nullptr), mpDevice(device) {}
  void Execute() override { mpChain->DetachRemovedDevice(mpDevice.Get()); }

private:
  TPtr<TPlayerDspDeviceChain> mpChain;
  TPtr<const TReferenceCountable> mpSong;
  TPtr<TDspDevice> mpDevice;
};

void TPlayerDspDeviceChain::RemoveDevice(int index) {
  if (index < 0 || index >= DeviceCount()) {
    return;
  }
  // This counted copy keeps the device alive once the erase below has dropped the chain's own
  // reference.
  const TPtr<TDspDevice> device = mDevices[index];
  if (device->ParentChain()) {
    device->OnDetachedFromChain();
  }
  device->SetParentChain(nullptr);
  mDevices.erase(mDevices.begin() + index);
  RebuildActivityTests();
  OnDeviceRemoved(device.Get(), index);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // The observers are detached right here when the caller is not on the Audio role, when there is
  // no communicator, or when the post is refused.
  if (CurrentThreadRole() != kThreadRoleAudio || !communicator ||
      !communicator->PostCommand(kThreadRoleGui, new TDetachCommand(this, device.Get()))) {
    DetachRemovedDevice(device.Get());
  }
}

// Undoes what the insertion registered: the activity notifier, the preparation hook's work and,
// for a top-level track chain, the song's notifiers.
void TPlayerDspDeviceChain::DetachRemovedDevice(TDspDevice* device) {
  device->ActivityChangedObservable().RemoveDidChangeNotifier<&TPlayerDspDeviceChain::RebuildActivityTests>(
      this);
  OnDeviceDetached(device);
  if (IsTopLevelTrackChain()) {
    mpSong->DetachDeviceNotifiers(device);
  }
}

void TPlayerDspDeviceChain::SwapDevices(int first, int second) {
  if (first < 0 || second < 0 || first >= DeviceCount() || second >= DeviceCount()) {
    return;
  }
  std::swap(mDevices[first], mDevices[second]);
  // Process follows the tests and not mDevices, so without this the devices would go on playing in
  // their old order.
  RebuildActivityTests();
  OnDevicesSwapped(first, second);
}

// Also the handler for a device's activity change, because SelectActivityTest may then pick
// another test. The entries take uncounted pointers, so none may stay behind after its device has
// left mDevices.
void TPlayerDspDeviceChain::RebuildActivityTests() {
  mActivityTests.clear();
  for (const TPtr<TDspDevice>& device : mDevices) {
    mActivityTests.emplace_back(device->SelectActivityTest(), device.Get());
  }
}

// ---- broadcasts

void TPlayerDspDeviceChain::StopProcessing() {
  for (const TPtr<TDspDevice>& device : mDevices) {
    device->StopProcessing();
  }
}

void TPlayerDspDeviceChain::Flush() {
  for (const TPtr<TDspDevice>& device : mDevices) {
    device->Flush();
  }
}

void TPlayerDspDeviceChain::SetMaxBlockSize(int frames) {
  // The chain's own hook runs before any device learns the new size; SetSampleRate keeps the same
  // order.
  OnMaxBlockSizeChanged(frames);
  for (const TPtr<TDspDevice>& device : mDevices) {
    device->ChangeMaxBlockSize(frames);
  }
}

void TPlayerDspDeviceChain::SetSampleRate(int rate) {
  OnSampleRateChanged(rate);
  for (const TPtr<TDspDevice>& device : mDevices) {
    device->ChangeSampleRate(rate);
  }
}

// An inactive device doesn't count against the chain, and an empty chain answers true.
bool TPlayerDspDeviceChain::SupportsMultiProcessing() const {
  return std::all_of(mDevices.begin(), mDevices.end(), [](const TPtr<TDspDevice>& device) {
    return !device->IsActive() || device->SupportsMultiProcessing();
  });
}

// Climbs to the outermost chain and answers with its track, which may be null. For a chain inside
// a device of chain B, itself inside a device of chain A, two steps lead to A; the mpTrack of the
// inner chains is not consulted. The climb also ends at a parent device that is in no chain.
TPlayerTrack* TPlayerDspDeviceChain::FindTrack() const {
  const TPlayerDspDeviceChain* chain = this;
  while (chain->ParentDevice() && chain->ParentDevice()->ParentChain()) {
    chain = chain->ParentDevice()->ParentChain();
  }
  return chain->mpTrack;
}

TPlayerInstrument* TPlayerDspDeviceChain::FindInstrument() const {
  const TPlayerDspDeviceChain* chain = this;
  while (chain->ParentDevice() && chain->ParentDevice()->ParentChain()) {
    chain = chain->ParentDevice()->ParentChain();
  }
  return chain->mpInstrument;
}

// ---- the document's device list (Audio role)

void TPlayerDspDeviceChain::MarkEngineRecomputation() const {
  // Uses mpSong without a test, so it is called only for top-level track chains.
  TPlayerSongEngine& engine = mpSong->SongEngine();
  engine.RequestMixerReplan();
  engine.RequestLatencyUpdate();
}

namespace {

using TDspDeviceListStorage = TPlayerListStorage<TPtr<TDspDevice>>;
using TActivityTestStorage = TPlayerListStorage<TPlayerDspDeviceChain::TActivityTestEntry>;

// What the preparing half hands to the Audio role. The two storages stay null when the lists need
// not grow.
struct TPreparedDspDevice {
  TPtr<TDspDevice> mpDevice;
  TPtr<TDspDeviceListStorage> mpDevices;
  TPtr<TActivityTestStorage> mpActivityTests;
};

}  // namespace

void TPlayerDspDeviceChain::OnDocumentDeviceInsertedPrepare(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  auto* document = event ? dynamic_cast<TFilterDevice*>(event->Node()) : nullptr;
  TPlayerDspDeviceFactory* factory = TPlayerDspDeviceFactory::Instance();
  if (code != TObservable::kDidChange || !document || !factory) {
    return;
  }
  TPreparedDspDevice prepared;
  prepared.mpDevice = factory->CreateDevice(document, 0);
  // With nothing pushed, the Audio half finds no prepared device for this event and leaves the
  // chain as it is.
  if (!prepared.mpDevice) {
    return;
  }
  // Not linked anywhere yet: the device is sized, and its observers registered, before the
  // Audio role sees it.
  TDspDevice& device = *prepared.mpDevice;
  device.ChangeSampleRate(CurrentSampleRate());
  device.ChangeMaxBlockSize(CurrentBlockSize());
  device.ActivityChangedObservable().AddDidChangeNotifier<&TPlayerDspDeviceChain::RebuildActivityTests>(this);
  OnDevicePrepared(&device);
  if (IsTopLevelTrackChain()) {
    mpSong->AttachDeviceNotifiers(&device);
  }
  // The size comes from the document, not from mDevices, which belongs to the Audio role.
  const std::size_t count = static_cast<std::size_t>(mpDocument->DeviceCount());
  if (PlayerListGrows(count)) {
    prepared.mpDevices = new TDspDeviceListStorage(PlayerListCapacity(count));
    prepared.mpActivityTests = new TActivityTestStorage(PlayerListCapacity(count));
  }
  // Stored under its event, by which the Audio half picks out the matching entry.
  mPreparedDevices.Push(new TPlayerPreparedChange<TPreparedDspDevice>(event, std::move(prepared)));
}

void TPlayerDspDeviceChain::OnDocumentDeviceInserted(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const auto* event = static_cast<TDocumentListElementEvent*>(sender);
  TPreparedDspDevice prepared = TPlayerPreparedChange<TPreparedDspDevice>::Take(mPreparedDevices, event);
  if (!prepared.mpDevice) {
    return;
  }
  // The larger storage goes in before LinkDevice, so that its insert and the rebuild of the tests
  // need not allocate on the Audio role.
  AdoptPlayerListStorage(mDevices, prepared.mpDevices.Get());
  AdoptPlayerListStorage(mActivityTests, prepared.mpActivityTests.Get());
  const int index = event->Index();
  LinkDevice(prepared.mpDevice.Get(), index);
  if (IsTopLevelTrackChain()) {
    // Inserting at 2 moves envelopes for devices 2 and 3 to 3 and 4, so they stay with their
    // devices.
    mpSong->MoveTrackAutomationDeviceIndices(mpTrack, index, 1);
    MarkEngineRecomputation();
  }
}

void TPlayerDspDeviceChain::OnDocumentDeviceRemoved(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const int index = static_cast<TDocumentListElementEvent*>(sender)->Index();
  // RemoveDevice makes the same test, but a return there would not stop the automation shift
  // below.
  if (index < 0 || index >= DeviceCount()) {
    return;
  }
  RemoveDevice(index);
  if (IsTopLevelTrackChain()) {
    // Starts after the removed device: removing 2 turns index 3 into 2, and envelopes below stay
    // put.
    mpSong->MoveTrackAutomationDeviceIndices(mpTrack, index + 1, -1);
    MarkEngineRecomputation();
  }
}

void TPlayerDspDeviceChain::OnDocumentDevicesSwapped(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const auto* event = static_cast<TDocumentListElementsSwappedObservable*>(sender);
  SwapDevices(event->FirstIndex(), event->SecondIndex());
  if (IsTopLevelTrackChain()) {
    // After a swap of 1 and 3, envelopes for device 1 address 3 and the reverse, so automation
    // follows the devices.
    mpSong->SwapTrackAutomationDeviceIndices(mpTrack, event->FirstIndex(), event->SecondIndex());
    MarkEngineRecomputation();
  }
}
