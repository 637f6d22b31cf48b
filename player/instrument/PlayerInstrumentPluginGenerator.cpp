/*
 * Keeps one instrument's plug-in playing on the audio side, with document notifications as its
 * main input. Each device change runs through AttachDevice or DropDevice, which keep the track
 * entries, the MIDI receiver, the latency watch and the document's query hooks in step. Notes find
 * their device through EffectiveDevice, which walks the alias instruments first, and the same walk
 * decides which track the generator reports. Routings are built where the document raises the
 * insertion and linked later, so the two halves must stay paired. MIDI coming out of the plug-in
 * is checked, shifted in time, posted as live input and remembered until its notes end.
 */
#include "player/instrument/PlayerInstrumentPluginGenerator.h"

#include "base/core/AssignIfChanged.h"
#include "base/core/CriticalSection.h"
#include "document/DocumentListEvents.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentPluginRouting.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/PlayerNoteInput.h"
#include "player/PlayerSongEngine.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/common/PlayerListSwap.h"
#include "player/common/PlayerPreparedChange.h"
#include "player/instrument/PlayerInstrumentParts.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/plugins/AudioPluginDspDevice.h"
#include "player/plugins/AudioPluginDspDeviceCreator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"

#include <algorithm>
#include <utility>

namespace {

// Null for a null device, for a device that hosts no plug-ins, and for a plug-in device whose
// plug-in is absent, so callers need a single test.
TAudioPlugin* PluginOf(const TDspDevice* device) {
  const auto* plugin = dynamic_cast<const TAudioPluginDspDevice*>(device);
  return plugin ? plugin->Plugin() : nullptr;
}

// Live input from a plug-in's MIDI output: option flags and source kind.
constexpr uint32_t kPluginMidiInputFlags = 1;
constexpr int kPluginMidiInputSource = TPlayerNoteInput::kSourceInstrument;

// What the editing thread builds for an inserted routing: the routing, and the list's grown
// storage when the insertion crosses into a larger capacity.
struct TPreparedRouting {
  TPtr<TPlayerInstrumentPluginRouting> mpRouting;
  // Stays null when the list's present capacity still has room for the insertion.
  TPtr<TPlayerListStorage<TPtr<TPlayerInstrumentPluginRouting>>> mpStorage;
};

}  // namespace

// ---- a routing

TPlayerInstrumentPluginRouting::TPlayerInstrumentPluginRouting(TInstrumentPluginRouting* document)
    : mEnabled(this, &document->mEnabled),
      mMixMode(this, &document->mMixMode),
      mAutoAssign(this, &document->mAutoAssign),
      mAssignedTrack(this, &document->mAssignedTrack),
      mpDocument(document) {}

// ---- construction

TPlayerInstrumentPluginGenerator::TPlayerInstrumentPluginGenerator(TPlayerInstrumentSongContext* song,
                                                                   TPlayerInstrumentParts* instrument,
                                                                   TInstrumentPluginGenerator* generator)
    : mChannel(this, &generator->mChannel),
      mTranspose(this, &generator->mTranspose),
      mVolume(this, &generator->mVolume),
      mAutoSuspend(this, &generator->mAutoSuspend),
      mpSong(song),
      mpInstrument(instrument),
      mpDocument(generator),
      mAliasInstrument(this, &generator->mAliasInstrumentIndex),
      mMidiOutputRouting(this, &generator->mMidiOutputRoutingIndex),
      mAliasFxTrack(generator->mAliasFxIndices.Value().mTrackIndex),
      mAliasFxDevice(generator->mAliasFxIndices.Value().mDeviceIndex),
      mRoutingTarget(generator->mMidiOutputRoutingIndex.Value()) {
  TDocumentList<TDocumentNode>& slot = generator->PluginDevice().OptionalNodes();
  slot.AddedObservable().AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnPluginSlotAdded);
  slot.RemovedObservable().AddDidChangeNotifier<&TPlayerInstrumentPluginGenerator::Detach>(this);
  generator->mAliasInstrumentIndex
      .AddDidChangeNotifier<&TPlayerInstrumentPluginGenerator::FollowAliasInstrument>(this);
  generator->mAliasFxIndices.AddDidChangeNotifier<&TPlayerInstrumentPluginGenerator::FollowAliasFx>(this);
  generator->mMidiOutputRoutingIndex
      .AddDidChangeNotifier<&TPlayerInstrumentPluginGenerator::FollowMidiOutputRouting>(this);
  generator->mAutoSuspend.AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnAutoSuspendChanged);
  TDocumentList<TInstrumentPluginRouting>& routings = generator->OutputRoutings();
  // The added observable gets two notifiers. This one is delivered directly, where the insertion
  // is raised, and builds the routing; the second links it in on the Audio role. The removed
  // observable is split the same way, into unwatching and unlinking.
  routings.AddedObservable().AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingInsertedPrepare,
                                         TObservable::kDeliverDirect);
  routings.AddedObservable().AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingInserted);
  routings.RemovedObservable().AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingRemovedPrepare,
                                           TObservable::kDeliverDirect);
  routings.RemovedObservable().AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingRemoved);
  routings.SwappedObservable().AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingsSwapped);
  // Reserving the rounded capacity rather than the bare count leaves the vector in the state the
  // insert path expects, where new storage is needed only when PlayerListGrows says so.
  mRoutings.reserve(PlayerListCapacity(static_cast<std::size_t>(routings.Count())));
  for (int index = 0; index < routings.Count(); ++index) {
    mRoutings.emplace_back(new TPlayerInstrumentPluginRouting(routings.At(index)));
    WatchRouting(*routings.At(index), true);
  }
  UpdateAssignedTrack();
  // Made off the Audio role, before the song holds the instrument: the song's lists are not to
  // be read here, so the first answer is the generator's own; the alias walk follows once the
  // instrument is in (AttachInitialDevice).
  mQueryAnswer = mAssignedTrack != -1 ? mAssignedTrack : mCurrentTrack;
  InstallQueries();
}

TPlayerInstrumentPluginGenerator::~TPlayerInstrumentPluginGenerator() {
  // Under the document's spin lock: a query still running ends before anything here goes.
  mpDocument->ClearQueryHooks(this);
  mpDocument->mAutoSuspend.RemoveNotifier(this, &TPlayerInstrumentPluginGenerator::OnAutoSuspendChanged);
  if (mpDevice) {
    mpDevice->LatencyChangedObservable()
        .RemoveDidChangeNotifier<&TPlayerInstrumentPluginGenerator::RequestLatencyUpdate>(this);
    // The receiver is cleared only while it is still this generator, so a receiver that someone
    // else has since set on the same plug-in stays in place.
    if (TAudioPlugin* plugin = PluginOf(mpDevice.Get()); plugin && plugin->HasMidiOutputReceiver(this)) {
      plugin->SetMidiOutputReceiver(nullptr, nullptr);
    }
  }
  TDocumentList<TDocumentNode>& slot = mpDocument->PluginDevice().OptionalNodes();
  slot.AddedObservable().RemoveNotifier(this, &TPlayerInstrumentPluginGenerator::OnPluginSlotAdded);
  slot.RemovedObservable().RemoveDidChangeNotifier<&TPlayerInstrumentPluginGenerator::Detach>(this);
  mpDocument->mAliasInstrumentIndex
      .RemoveDidChangeNotifier<&TPlayerInstrumentPluginGenerator::FollowAliasInstrument>(this);
  mpDocument->mAliasFxIndices.RemoveDidChangeNotifier<&TPlayerInstrumentPluginGenerator::FollowAliasFx>(this);
  mpDocument->mMidiOutputRoutingIndex
      .RemoveDidChangeNotifier<&TPlayerInstrumentPluginGenerator::FollowMidiOutputRouting>(this);
  TDocumentList<TInstrumentPluginRouting>& routings = mpDocument->OutputRoutings();
  routings.AddedObservable().RemoveNotifier(this,
                                            &TPlayerInstrumentPluginGenerator::OnRoutingInsertedPrepare);
  routings.AddedObservable().RemoveNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingInserted);
  routings.RemovedObservable().RemoveNotifier(this,
                                              &TPlayerInstrumentPluginGenerator::OnRoutingRemovedPrepare);
  routings.RemovedObservable().RemoveNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingRemoved);
  routings.SwappedObservable().RemoveNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingsSwapped);
  // Unwatching a document that is no longer watched (its removal was raised, not yet linked
  // out) does nothing.
  for (const TPtr<TPlayerInstrumentPluginRouting>& routing : mRoutings) {
    WatchRouting(routing->Document(), false);
  }
  // Insertions that were prepared but not yet linked are missing from mRoutings, yet their
  // documents are already watched. They have to be unwatched here, or those documents would keep
  // notifying a destroyed object.
  TPlayerPreparedChange<TPreparedRouting>::TakeEach(mPreparedRoutings, [this](TPreparedRouting prepared) {
    if (prepared.mpRouting) {
      WatchRouting(prepared.mpRouting->Document(), false);
    }
  });
}

// Without an instrument the answer is -3, which stays clear of -2 and -1, the indices of the two
// instruments outside the list.
int TPlayerInstrumentPluginGenerator::InstrumentIndex() const { return mpInstrument ? mpInstrument->Index() : -3; }

// ---- the device notes go to

TPlayerInstrumentPluginGenerator* TPlayerInstrumentPluginGenerator::GeneratorOf(int index) const {
  TPlayerInstrumentParts* instrument = mpSong ? mpSong->ResolveInstrument(index) : nullptr;
  return instrument ? &instrument->PluginGenerator() : nullptr;
}

bool TPlayerInstrumentPluginGenerator::IsAliased() const {
  // An FX alias counts only when both indices are set: track 2 with device -1 is no alias, and the
  // generator keeps using its own device.
  return mAliasInstrument.Value() != -1 || (mAliasFxTrack >= 0 && mAliasFxDevice >= 0);
}

// Without a song no alias can be resolved, so an aliased generator then gets null while one
// without an alias still gets itself.
const TPlayerInstrumentPluginGenerator* TPlayerInstrumentPluginGenerator::AliasTarget() const {
  const TPlayerInstrumentPluginGenerator* reached = this;
  // Each step reaches another generator; more steps than the song has instruments (the two
  // outside the list included) mean a cycle.
  const int limit =
      (mpSong ? mpSong->PlayerInstrumentCount() : 0) + TPlayerInstrumentSongContext::kInternalInstrumentCount;
  for (int steps = 0; reached->mAliasInstrument.Value() != -1; ++steps) {
    const TPlayerInstrumentPluginGenerator* next = GeneratorOf(reached->mAliasInstrument.Value());
    // Comparing with this catches a cycle that returns to the start. A cycle further along needs
    // the step limit: if A leads to B, B to C and C back to B, the walk from A does not meet A
    // again and ends only when steps reaches the limit.
    if (!next || next == this || steps >= limit) {
      return nullptr;
    }
    reached = next;
  }
  return reached;
}

// The position is checked against the chain on each call, since devices can come and go under a
// stored alias. Devices of other kinds and instrument plug-in devices give null, so an FX alias
// cannot reach the device another instrument plays.
TDspDevice* TPlayerInstrumentPluginGenerator::FxAliasDevice(int track, int device) const {
  const TPlayerDspDeviceChain* chain = mpSong && device >= 0 ? mpSong->TrackDeviceChain(track) : nullptr;
  if (!chain || device >= chain->DeviceCount()) {
    return nullptr;
  }
  auto* effect = dynamic_cast<TAudioPluginDspDevice*>(chain->Device(device));
  return effect && !effect->IsInstrumentDevice() ? effect : nullptr;
}

TDspDevice* TPlayerInstrumentPluginGenerator::EffectiveDevice() const {
  const TPlayerInstrumentPluginGenerator* reached = AliasTarget();
  if (!reached) {
    return nullptr;
  }
  // The FX alias of the reached generator takes precedence over its own device, and there is no
  // fallback: if the position holds no plug-in effect the result is null, even when mpDevice is
  // set. For an alias to instrument 5 whose FX alias is track 2, device 3, the answer is that
  // effect.
  if (reached->mAliasFxTrack >= 0 && reached->mAliasFxDevice >= 0) {
    return FxAliasDevice(reached->mAliasFxTrack, reached->mAliasFxDevice);
  }
  return reached->mpDevice.Get();
}

TAudioPlugin* TPlayerInstrumentPluginGenerator::PluginInstance() const {
  return PluginOf(EffectiveDevice());
}

TAudioPlugin* TPlayerInstrumentPluginGenerator::OwnPluginInstance() const { return PluginOf(mpDevice.Get()); }

// ---- attaching

void TPlayerInstrumentPluginGenerator::AttachInitialDevice() {
  // Comes before the alias test because an aliased generator needs its answer too, and the
  // constructor could only give one that ignored the alias.
  RefreshQueryAnswers();
  if (IsAliased()) {
    return;
  }
  if (TAudioPluginDevice* document = mpDocument->GetEffectivePluginDevice()) {
    Attach(document);
  }
}

void TPlayerInstrumentPluginGenerator::Attach(TAudioPluginDevice* document) {
  // The same document again keeps the running device, with its plug-in state and track entries,
  // instead of building a second one.
  if (!document || (mpDevice && mpDevice->Document() == document)) {
    return;
  }
  TPlayerDspDeviceFactory* factory = TPlayerDspDeviceFactory::Instance();
  // The counted pointer keeps the new device alive until AttachDevice has taken its own reference.
  // If there is no factory, or it makes nothing, null is passed on and the previous device is
  // dropped.
  const TPtr<TDspDevice> made = factory ? factory->CreateDevice(document, kAudioPluginInstrumentFlag) : nullptr;
  AttachDevice(made.Get());
}

void TPlayerInstrumentPluginGenerator::AttachDevice(TDspDevice* device) {
  if (device == mpDevice.Get()) {
    return;
  }
  // Takes a reference before the old device goes, so a device whose other owners let go during
  // DropDevice survives until mpDevice holds it.
  const TPtr<TDspDevice> held(device);
  // The old device has to go before the new one is registered. DropDevice removes track entries by
  // instrument index alone, so run later it would take out the new device's entries as well.
  if (mpDevice) {
    DropDevice();
  }
  // Reached with null only when there was a device to drop, as null over null has already returned
  // above; the notification therefore reports a real change.
  if (!device) {
    mPluginChanged.Notify(TObservable::kDidChange);
    return;
  }
  mpDevice = device;
  device->SetAutoSuspend(mAutoSuspend);
  auto* instrumentDevice = dynamic_cast<TAudioPluginInstrumentDspDevice*>(device);
  if (mpSong) {
    if (instrumentDevice) {
      mpSong->AddPluginDeviceEntries(InstrumentIndex(), instrumentDevice);
    }
    const TPlayerSongEngine& engine = mpSong->SongEngine();
    // Rate and block size are handed over together, and only when the engine has a positive rate
    // that differs from the device's. A device made at 44100 under an engine at 48000 gets both
    // calls; one already at 48000 gets neither.
    if (engine.PlayerSampleRate() > 0 && device->SampleRate() != engine.PlayerSampleRate()) {
      device->ChangeSampleRate(engine.PlayerSampleRate());
      device->ChangeMaxBlockSize(engine.PlayerBlockSize());
    }
  }
  device->LatencyChangedObservable()
      .AddDidChangeNotifier<&TPlayerInstrumentPluginGenerator::RequestLatencyUpdate>(this);
  RequestLatencyUpdate();
  if (!device->IsActive() || !device->IsAwake()) {
    device->WakeUp();
  }
  if (TAudioPlugin* plugin = PluginOf(device)) {
    plugin->SetMidiOutputReceiver(this, &TPlayerInstrumentPluginGenerator::OnPluginMidiOutput);
  }
  // The level query carries the device as a bare pointer, so it has to be installed again now that
  // mpDevice has changed. The notification comes last, when listeners find the device registered,
  // awake and answering.
  InstallQueries();
  RefreshQueryAnswers();
  mPluginChanged.Notify(TObservable::kDidChange);
}

void TPlayerInstrumentPluginGenerator::Detach() {
  // Note-offs go out before the device is dropped, because SendPluginMidi still looks up the
  // effective device. Afterwards the bookkeeping is empty, so nothing is released twice.
  ReleaseMidiOutputNotes(mMidiOutputRouting);
  const int index = InstrumentIndex();
  if (mpSong) {
    for (int other = 0; other < mpSong->PlayerInstrumentCount(); ++other) {
      TPlayerInstrumentPluginGenerator& aliasing = mpSong->ResolveInstrument(other)->PluginGenerator();
      // Generators that name this instrument directly lose their track entries too. Resetting the
      // followed index to -1 lets them register again: if instrument 7 aliases 3 and 3 detaches, a
      // later change of 7's alias to 5 takes the registering branch of FollowAliasInstrument.
      if (&aliasing != this && aliasing.mAliasInstrument.Value() == index) {
        aliasing.RegisterAliasEntries(false);
        aliasing.mFollowedAliasInstrument = -1;
      }
    }
  }
  if (mpDevice) {
    DropDevice();
    mPluginChanged.Notify(TObservable::kDidChange);
  }
}

// Needs an attached device, as mpDevice is dereferenced without a test; both callers check first.
// It sends no plug-in change notification, which is left to them so that replacing a device raises
// just one.
void TPlayerInstrumentPluginGenerator::DropDevice() {
  if (TAudioPlugin* plugin = PluginOf(mpDevice.Get()); plugin && plugin->HasMidiOutputReceiver(this)) {
    plugin->SetMidiOutputReceiver(nullptr, nullptr);
  }
  if (mpSong) {
    mpSong->RemovePluginDeviceEntries(InstrumentIndex());
  }
  mpDevice->LatencyChangedObservable()
      .RemoveDidChangeNotifier<&TPlayerInstrumentPluginGenerator::RequestLatencyUpdate>(this);
  // Emptying mpDevice first makes InstallQueries store a zero word, which answers -1. The local
  // reference keeps the device alive until the function ends, after the old query has been
  // replaced.
  const TPtr<TDspDevice> dropped = std::exchange(mpDevice, TPtr<TDspDevice>());
  // The level query lets go of the device before it may go.
  InstallQueries();
  RequestLatencyUpdate();
  RefreshQueryAnswers();
}

void TPlayerInstrumentPluginGenerator::RequestLatencyUpdate() {
  if (mpSong) {
    mpSong->SongEngine().RequestLatencyUpdate();
  }
}

void TPlayerInstrumentPluginGenerator::OnPluginSlotAdded(TObservable* sender, int code) {
  const auto* event = static_cast<TDocumentWasAddedObservable*>(sender);
  // An aliased generator ignores a device put in its slot. A node that is not a plug-in device
  // becomes null in the cast, and Attach then returns without touching the present device.
  if (code == TObservable::kDidChange && !IsAliased()) {
    Attach(dynamic_cast<TAudioPluginDevice*>(event->Node()));
  }
}

// ---- aliases

void TPlayerInstrumentPluginGenerator::RegisterAliasEntries(bool add) {
  if (!mpSong) {
    return;
  }
  if (add) {
    mpSong->AddPluginAliasEntries(InstrumentIndex());
  } else {
    // Alias entries and device entries share this removal, which knows them only by the instrument
    // index.
    mpSong->RemovePluginDeviceEntries(InstrumentIndex());
  }
}

// Compares the new alias with the one followed so far. Going from -1 to 4 registers entries, 4 to
// 6 keeps them and only waits for the tracks, and 6 to -1 removes them. The entries can stay
// across a change of target because they are added with this instrument's index, not the target's.
void TPlayerInstrumentPluginGenerator::FollowAliasInstrument() {
  const int alias = mAliasInstrument.Value();
  if (alias == -1) {
    RegisterAliasEntries(false);
    mFollowedAliasInstrument = -1;
  } else if (mFollowedAliasInstrument == -1) {
    RegisterAliasEntries(true);
    mFollowedAliasInstrument = alias;
  } else if (mpSong) {
    mpSong->AwaitTrackProcessing();
    mFollowedAliasInstrument = alias;
  }
  // Needed in all three cases, since the tracks reported here, and by generators that alias this
  // one, depend on where the walk now ends.
  RefreshQueryAnswers();
}

void TPlayerInstrumentPluginGenerator::FollowAliasFx() {
  const TInstrumentPluginFxAlias alias = mpDocument->mAliasFxIndices.Value();
  mAliasFxTrack = alias.mTrackIndex;
  mAliasFxDevice = alias.mDeviceIndex;
  // A half-set pair counts as no alias: moving from track 2, device 3 to track 2, device -1
  // removes the entries. The followed track is stored only from a complete pair, so it is -1
  // exactly when nothing is followed.
  const bool set = alias.mTrackIndex >= 0 && alias.mDeviceIndex >= 0;
  if (!set) {
    if (mFollowedFxTrack != -1) {
      RegisterAliasEntries(false);
    }
    mFollowedFxTrack = -1;
    mFollowedFxDevice = -1;
    return;
  }
  if (mFollowedFxTrack == -1) {
    RegisterAliasEntries(true);
  } else if (mpSong) {
    mpSong->AwaitTrackProcessing();
  }
  // The track answers need no refresh here, because ComputeQueryAnswer follows alias instruments
  // and does not look at FX aliases.
  mFollowedFxTrack = alias.mTrackIndex;
  mFollowedFxDevice = alias.mDeviceIndex;
}

// ---- routings

void TPlayerInstrumentPluginGenerator::WatchRouting(TInstrumentPluginRouting& document, bool watch) {
  // The mix mode is left out, so changing it raises no routing notification; OutputRouting reads
  // its value afresh at each call.
  TObservable* values[] = {&document.mEnabled, &document.mAutoAssign, &document.mAssignedTrack};
  for (TObservable* value : values) {
    if (watch) {
      value->AddNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingValueChanged);
    } else {
      value->RemoveNotifier(this, &TPlayerInstrumentPluginGenerator::OnRoutingValueChanged);
    }
  }
}

void TPlayerInstrumentPluginGenerator::OnRoutingInsertedPrepare(TObservable* sender, int code) {
  const auto* event = static_cast<TDocumentWasAddedObservable*>(sender);
  auto* document = dynamic_cast<TInstrumentPluginRouting*>(event->Node());
  if (code != TObservable::kDidChange || !document) {
    return;
  }
  // Private until the Audio role links it; a change of its values before then finds the
  // generator's assigned track as it was, and the link counts it in.
  TPreparedRouting prepared;
  prepared.mpRouting = new TPlayerInstrumentPluginRouting(document);
  WatchRouting(*document, true);
  const std::size_t count = static_cast<std::size_t>(mpDocument->OutputRoutings().Count());
  // The larger storage is allocated here so that the insertion on the Audio role can move into it
  // instead of letting the vector reallocate.
  if (PlayerListGrows(count)) {
    prepared.mpStorage =
        new TPlayerListStorage<TPtr<TPlayerInstrumentPluginRouting>>(PlayerListCapacity(count));
  }
  // The event serves as the key under which OnRoutingInserted finds this routing again, which
  // keeps several pending insertions apart.
  mPreparedRoutings.Push(new TPlayerPreparedChange<TPreparedRouting>(event, std::move(prepared)));
}

void TPlayerInstrumentPluginGenerator::OnRoutingInserted(TObservable* sender, int code) {
  const auto* event = static_cast<TDocumentWasAddedObservable*>(sender);
  auto* document = dynamic_cast<TInstrumentPluginRouting*>(event->Node());
  if (code != TObservable::kDidChange || !document) {
    return;
  }
  TPreparedRouting prepared = TPlayerPreparedChange<TPreparedRouting>::Take(mPreparedRoutings, event);
  if (!prepared.mpRouting) {
    // Raised where no notifier prepared it (the document's own thread is the Audio role).
    prepared.mpRouting = new TPlayerInstrumentPluginRouting(document);
    WatchRouting(*document, true);
  }
  // Keeps the position within the list: with two routings linked, an index of 5 inserts at 2, the
  // end.
  const int at = std::clamp(event->Index(), 0, RoutingCount());
  // The new storage must be in place before the insert, otherwise the vector would grow by itself
  // and allocate on the Audio role.
  AdoptPlayerListStorage(mRoutings, prepared.mpStorage.Get());
  mRoutings.insert(mRoutings.begin() + at, std::move(prepared.mpRouting));
  UpdateAssignedTrack();
}

void TPlayerInstrumentPluginGenerator::OnRoutingRemovedPrepare(TObservable* sender, int code) {
  auto* document =
      dynamic_cast<TInstrumentPluginRouting*>(static_cast<TDocumentWasRemovedObservable*>(sender)->Node());
  if (code == TObservable::kDidChange && document) {
    WatchRouting(*document, false);
  }
}

void TPlayerInstrumentPluginGenerator::OnRoutingRemoved(TObservable* sender, int code) {
  const int index = static_cast<TDocumentWasRemovedObservable*>(sender)->Index();
  if (code != TObservable::kDidChange || index < 0 || index >= RoutingCount()) {
    return;
  }
  // The routing's last reference goes back to the GUI role, which frees it.
  mRoutings.erase(mRoutings.begin() + index);
  UpdateAssignedTrack();
}

void TPlayerInstrumentPluginGenerator::OnRoutingsSwapped(TObservable* sender, int code) {
  if (const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code)) {
    // Output pair n reads the routing at position n, so this list has to keep the document's
    // order.
    SwapPlayerListElements(mRoutings, *swap);
  }
}

void TPlayerInstrumentPluginGenerator::OnRoutingValueChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange) {
    mRoutingChanged.Notify(TObservable::kWillChange);
  } else if (code == TObservable::kDidChange) {
    // The assigned track is brought up to date first, so listeners told of the finished change
    // read the new one.
    UpdateAssignedTrack();
    mRoutingChanged.Notify(TObservable::kDidChange);
  }
}

void TPlayerInstrumentPluginGenerator::UpdateAssignedTrack() {
  int assigned = -1;
  for (const TPtr<TPlayerInstrumentPluginRouting>& routing : mRoutings) {
    // Auto-assigned routings are passed over whatever track they store. With fixed tracks 5 and 3
    // and an auto-assigned routing that stores 1, assigned becomes 5, then 3, and stays 3.
    if (!routing->mAutoAssign.Value() && (assigned == -1 || routing->mAssignedTrack.Value() < assigned)) {
      assigned = routing->mAssignedTrack.Value();
    }
  }
  // An unchanged result ends here, so toggling a routing's enabled flag neither clears the
  // conflict flag nor notifies the tracks.
  if (!AssignIfChanged(mAssignedTrack, assigned)) {
    return;
  }
  mpDocument->SetTrackConflict(false);
  RefreshQueryAnswers();
  mCurrentTrackChanged.Notify(TObservable::kDidChange);
}

TPlayerInstrumentPluginGenerator::TOutputRouting TPlayerInstrumentPluginGenerator::OutputRouting(int pair) const {
  if (pair < 0 || pair >= RoutingCount()) {
    return TOutputRouting();
  }
  const TPlayerInstrumentPluginRouting& routing = Routing(pair);
  TOutputRouting result;
  result.mEnabled = routing.mEnabled.Value();
  // Clamping makes the cast land on a named mode: a stored 7 becomes 2, both channels, and -1
  // becomes 0, the left one.
  result.mMixMode = static_cast<TMixMode>(std::clamp(routing.mMixMode.Value(), 0, 2));
  result.mAutoAssign = routing.mAutoAssign.Value();
  result.mAssignedTrack = routing.mAssignedTrack.Value();
  return result;
}

// ---- tracks

void TPlayerInstrumentPluginGenerator::SetCurrentTrack(int track, bool fromNote) {
  // Further notes on the same track stop here, so they neither notify nor reach the conflict
  // check; only a move between tracks counts.
  if (!AssignIfChanged(mCurrentTrack, track)) {
    return;
  }
  if (mAssignedTrack != -1) {
    // The tracks still decide by the current track which of them processes the plug-in, so
    // the mixer hears of the move; no conflict check while the routings assign a track.
    mCurrentTrackChanged.Notify(TObservable::kDidChange);
    return;
  }
  if (fromNote) {
    CheckTrackConflict();
  } else {
    mpDocument->SetTrackConflict(false);
  }
  RefreshQueryAnswers();
  mCurrentTrackChanged.Notify(TObservable::kDidChange);
}

void TPlayerInstrumentPluginGenerator::CheckTrackConflict() {
  // The flag of the generator the alias instruments lead to.
  const TPlayerInstrumentPluginGenerator* reached = AliasTarget();
  TInstrumentPluginGenerator& document = reached ? *reached->mpDocument : *mpDocument;
  // Once the flag is up the check returns without restarting the stopwatch, until something clears
  // the flag.
  if (mAssignedTrack != -1 || document.HasTrackConflict()) {
    return;
  }
  // Times the gap between moves. With moves at 0, 1200 and 1700 ms, the first only starts the
  // stopwatch, the second sees 1200 and restarts it, and the third sees 500 and raises the flag. A
  // gap of exactly 1000 ms does not count. The running flag keeps a stopwatch that was never
  // started from being read.
  if (mStopwatchRunning && mStopwatch.ElapsedMilliseconds() < kTrackConflictMilliseconds) {
    document.SetTrackConflict(true);
  }
  mStopwatch.Restart();
  mStopwatchRunning = true;
}

int TPlayerInstrumentPluginGenerator::ComputeQueryAnswer() const {
  const TPlayerInstrumentPluginGenerator* reached = AliasTarget();
  // When the walk ends in a cycle or out of reach, the generator answers for itself. A target with
  // assigned track 4 and current track 7 answers 4.
  const TPlayerInstrumentPluginGenerator& generator = reached ? *reached : *this;
  return generator.mAssignedTrack != -1 ? generator.mAssignedTrack : generator.mCurrentTrack;
}

void TPlayerInstrumentPluginGenerator::RefreshQueryAnswers() {
  // Sets its own answer first, which covers a generator without a song or outside the listed
  // instruments. The loop then redoes the listed ones, since an alias anywhere in the song may
  // lead here.
  mQueryAnswer = ComputeQueryAnswer();
  if (!mpSong) {
    return;
  }
  for (int index = 0; index < mpSong->PlayerInstrumentCount(); ++index) {
    TPlayerInstrumentPluginGenerator& generator = mpSong->ResolveInstrument(index)->PluginGenerator();
    generator.mQueryAnswer = generator.ComputeQueryAnswer();
  }
}

int TPlayerInstrumentPluginGenerator::AnswerTrackQuery(uintptr_t generator, uintptr_t, uintptr_t) {
  return reinterpret_cast<const TPlayerInstrumentPluginGenerator*>(generator)->QueryTrack();
}

float TPlayerInstrumentPluginGenerator::AnswerLevelQuery(uintptr_t device, uintptr_t, uintptr_t) {
  return device != 0 ? reinterpret_cast<const TDspDevice*>(device)->OutputLevel() : -1.0f;
}

// Has to run after each change of mpDevice, because the words hold plain addresses and keep
// nothing alive. The track query carries this generator's address, which is why the destructor
// clears the hooks before anything else.
void TPlayerInstrumentPluginGenerator::InstallQueries() {
  TInstrumentPluginQuery<float> level;
  level.mFunction = &TPlayerInstrumentPluginGenerator::AnswerLevelQuery;
  level.mWords[0] = reinterpret_cast<uintptr_t>(mpDevice.Get());
  TInstrumentPluginQuery<int> track;
  track.mFunction = &TPlayerInstrumentPluginGenerator::AnswerTrackQuery;
  track.mWords[0] = reinterpret_cast<uintptr_t>(this);
  mpDocument->SetQueryHooks(this, level, track);
}

void TPlayerInstrumentPluginGenerator::OnAutoSuspendChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && mpDevice) {
    mpDevice->SetAutoSuspend(mAutoSuspend);
  }
}

// ---- the plug-in's own MIDI output

void TPlayerInstrumentPluginGenerator::OnPluginMidiOutput(void* receiver, int status, int data1, int data2,
                                                          int frameOffset) {
  static_cast<TPlayerInstrumentPluginGenerator*>(receiver)->HandlePluginMidi(status, data1, data2, frameOffset);
}

void TPlayerInstrumentPluginGenerator::HandlePluginMidi(int status, int data1, int data2, int frameOffset) {
  // The ranges also protect the bookkeeping below, where data1 picks the bit of the held note.
  if (status < 0x80 || status > 0xFF || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127) {
    return;
  }
  int offset = frameOffset;
  const auto* device = dynamic_cast<const TAudioPluginDspDevice*>(EffectiveDevice());
  if (device && device->StaticBuffering() && device->Plugin()) {
    // With static buffering the plug-in's block does not line up with the engine's, so the offset
    // is moved to the engine's count. For a frame offset of 10, a static block of 256, a block
    // start of 64 and a base offset of 32, the result is 10 + 256 + 64 - 32 = 298.
    offset += device->Plugin()->StaticBlockSize() + device->PluginBlockStart() - device->BaseOffset();
  }
  SendPluginMidi(mRoutingTarget, status, data1, data2, offset);
  const int kind = status & 0xF0;
  const std::size_t channel = static_cast<std::size_t>(status & 0x0F);
  if (kind == 0x90 && data2 > 0) {
    mHeldNotes[channel].set(static_cast<std::size_t>(data1));
    // Keeps the latest note-on offset while the channel holds notes: note-ons at 100 and then 40
    // leave 100. A release sent with that offset cannot fall ahead of a note-on it ends.
    mChannelOffsets[channel] = std::max(mChannelOffsets[channel], offset);
  } else if (kind == 0x80 || kind == 0x90) {
    mHeldNotes[channel].reset(static_cast<std::size_t>(data1));
    if (mHeldNotes[channel].none()) {
      mChannelOffsets[channel] = 0;
    }
  }
}

void TPlayerInstrumentPluginGenerator::SendPluginMidi(int routing, int status, int data1, int data2,
                                                      int frameOffset) {
  // Messages go only to an instrument with a higher index: instrument 3 may feed 4, but not itself
  // or 2. Chains of plug-ins feeding each other therefore run upwards and cannot form a loop.
  if (!mpSong || routing < 0 || routing >= mpSong->PlayerInstrumentCount() || routing <= InstrumentIndex()) {
    return;
  }
  auto* device = dynamic_cast<TAudioPluginDspDevice*>(EffectiveDevice());
  if (device && device->AutoSuspend()) {
    device->CountAudible();
  }
  // Before the instrument has played on any track, its messages go to the master track.
  const int track = mCurrentTrack != -1 ? mCurrentTrack : mpSong->MasterTrackIndex();
  TPlayerNoteInput* input = TPlayerNoteInput::Instance();
  if (!input) {
    return;
  }
  const uint32_t flags = kPluginMidiInputFlags;
  const int source = kPluginMidiInputSource;
  switch (status & 0xF0) {
    case 0x80:
      input->PostNoteOff(routing, track, data1, flags, source, frameOffset);
      break;
    case 0x90:
      if (data2 == 0) {
        input->PostNoteOff(routing, track, data1, flags, source, frameOffset);
      } else {
        input->PostNoteOn(routing, track, -1, data1, data2, flags, source, frameOffset);
      }
      break;
    case 0xA0:
      input->PostAftertouch(routing, track, data1, data2, flags, source, frameOffset);
      break;
    case 0xB0:
      // Controllers and channel-mode messages alike.
      input->PostController(routing, track, data1, data2, flags, source, frameOffset);
      break;
    case 0xC0:
      // Program change and channel pressure carry a single data byte, so data2 is not passed on.
      input->PostProgramChange(routing, track, data1, flags, source, frameOffset);
      break;
    case 0xD0:
      input->PostChannelPressure(routing, track, data1, flags, source, frameOffset);
      break;
    case 0xE0:
      input->PostPitchBend(routing, track, data1, data2, flags, source, frameOffset);
      break;
    default:
      // System common, real-time and system exclusive messages.
      break;
  }
}

void TPlayerInstrumentPluginGenerator::ReleaseMidiOutputNotes(int routing) {
  for (std::size_t channel = 0; channel < mHeldNotes.size(); ++channel) {
    if (mHeldNotes[channel].none()) {
      continue;
    }
    for (int note = 0; note < kMidiNotes; ++note) {
      if (mHeldNotes[channel].test(static_cast<std::size_t>(note))) {
        // Calls SendPluginMidi directly, because the stored offset already includes the buffering
        // shift that HandlePluginMidi would add again. Channel 2 gives status 0x82.
        SendPluginMidi(routing, 0x80 + static_cast<int>(channel), note, 0, mChannelOffsets[channel]);
      }
    }
    // The channel is cleared even if the routing was out of range and nothing was sent.
    mHeldNotes[channel].reset();
    mChannelOffsets[channel] = 0;
  }
}

bool TPlayerInstrumentPluginGenerator::HoldsMidiOutputNote(int channel, int note) const {
  // The range tests come first because the array index is unchecked and std::bitset::test throws
  // for a position out of range.
  return channel >= 0 && channel < kMidiChannels && note >= 0 && note < kMidiNotes &&
         mHeldNotes[static_cast<std::size_t>(channel)].test(static_cast<std::size_t>(note));
}

void TPlayerInstrumentPluginGenerator::FollowMidiOutputRouting() {
  const int routing = mMidiOutputRouting.Value();
  if (routing != mRoutingTarget) {
    // Held notes are ended at the instrument that received their note-ons, which is why the old
    // target is remembered apart from the document's value. Switching first would send the
    // note-offs to the new instrument and leave the old one sounding.
    ReleaseMidiOutputNotes(mRoutingTarget);
    mRoutingTarget = routing;
  }
}
