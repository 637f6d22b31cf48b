/*
 * Manages an instrument's plug-in slot, its aliases to other plug-ins and the routings of the
 * plug-in's output buses. Filling or emptying the slot raises list events, which attach or detach
 * the device notifiers and send the assigned and removed events. Device notifiers then bring
 * routings, owner info and the instrument's name up to date. Writes to bus connections go through
 * OwnDeviceWithInstance, so a plug-in borrowed through an alias is left alone. The query hooks are
 * the one state here guarded by a lock.
 */
#include "model/instrument/InstrumentPluginGenerator.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/SongContext.h"

#include <array>

namespace {

constexpr float kPluginGeneratorStepMergeMilliseconds = 2000.0f;

TString PluginGeneratorElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

TString PluginGeneratorStepName(const char16_t* name) { return ExpandProductPlaceholders(TString(name)); }

// Index 0 gives "Bus #01" and index 9 gives "Bus #10". UpdateOutputRoutings recognises generated
// names by this prefix and at least two characters after it, so the format and that pattern must
// change together.
TString DefaultBusName(int index) { return TString(u"Bus #") + IntToString(index + 1, TString(u"%02d")); }

}  // namespace

// ---- events

TInstrumentPluginAssignedObservable::TInstrumentPluginAssignedObservable(TAudioPluginDevice* device)
    : mDevice(device) {}

TInstrumentPluginAssignedObservable::~TInstrumentPluginAssignedObservable() = default;

TAudioPluginDevice* TInstrumentPluginAssignedObservable::Device() const { return mDevice.Get(); }

// ---- construction

TInstrumentPluginGenerator::TInstrumentPluginGenerator()
    : mpOutputRoutings(new TDocumentList<TInstrumentPluginRouting>()),
      mpPluginDevice(new TDocumentSlot<TAudioPluginDevice>()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mChannel, PluginGeneratorElement(u"mChannel"), kSavedAndUndone);
  AddObservableMember(mTranspose, PluginGeneratorElement(u"mTranspose"), kSavedAndUndone);
  AddObservableMember(mVolume, PluginGeneratorElement(u"mVolume"), kSavedAndUndone);
  AddNodeMember(mpOutputRoutings.Get(), PluginGeneratorElement(u"mpOutputRoutings"), kSavedAndUndone);
  AddObservableMember(mMidiOutputRoutingIndex, PluginGeneratorElement(u"mMidiOutputRoutingIndex"), kSavedAndUndone);
  AddObservableMember(mAutoSuspend, PluginGeneratorElement(u"mAutoSuspend"), kSavedAndUndone);
  AddObservableMember(mAliasInstrumentIndex, PluginGeneratorElement(u"mAliasInstrumentIndex"), kSavedAndUndone);
  AddObservableMember(mAliasFxIndices, PluginGeneratorElement(u"mAliasFxIndices"), kSavedAndUndone);
  AddNodeMember(mpPluginDevice.Get(), PluginGeneratorElement(u"mpPluginDevice"), kSavedAndUndone);
  InitTypeName();

  // These notifiers must be in place before the first routing is appended below, because
  // OnRoutingAdded is what starts observing a routing's switches.
  mpOutputRoutings->AddedObservable().AddNotifier(this, &TInstrumentPluginGenerator::OnRoutingAdded);
  mpOutputRoutings->RemovedObservable().AddNotifier(this, &TInstrumentPluginGenerator::OnRoutingRemoved);
  mpPluginDevice->OptionalNodes().AddedObservable().AddNotifier(this, &TInstrumentPluginGenerator::OnSlotElementAdded);
  mpPluginDevice->OptionalNodes().RemovedObservable().AddNotifier(this,
                                                                   &TInstrumentPluginGenerator::OnSlotElementRemoved);
  mpPluginDevice->ChangedObservable().AddNotifier(this, &TInstrumentPluginGenerator::OnEffectiveSourceChanged);
  mAliasInstrumentIndex.AddNotifier(this, &TInstrumentPluginGenerator::OnEffectiveSourceChanged);
  mAliasFxIndices.AddNotifier(this, &TInstrumentPluginGenerator::OnEffectiveSourceChanged);

  // A new generator starts with one routing, the same count UpdateOutputRoutings keeps for a
  // plug-in with fewer than two buses.
  const TPtr<TInstrumentPluginRouting> first(new TInstrumentPluginRouting());
  first->mName = DefaultBusName(0);
  mpOutputRoutings->AppendNode(first.Get());
}

TInstrumentPluginGenerator::~TInstrumentPluginGenerator() {
  {
    // The inner block frees the lock before the notifiers are taken down. Once it ends, a query
    // answers -1.
    const TSpinLockGuard lock(&mQueryLock);
    mLevelQuery = {};
    mTrackQuery = {};
  }
  StopWatchingInstrumentName();
  // The device and the routings are reference-counted and may outlive the generator, so their
  // notifiers to it are removed one by one. The list and slot events cannot do this later, since
  // their own notifiers go next.
  if (TAudioPluginDevice* device = mpPluginDevice->Node()) {
    ObserveDevice(*device, false);
  }
  for (int i = 0; i < mpOutputRoutings->Count(); ++i) {
    ObserveRouting(*mpOutputRoutings->At(i), false);
  }
  mAliasFxIndices.RemoveNotifier(this, &TInstrumentPluginGenerator::OnEffectiveSourceChanged);
  mAliasInstrumentIndex.RemoveNotifier(this, &TInstrumentPluginGenerator::OnEffectiveSourceChanged);
  mpPluginDevice->ChangedObservable().RemoveNotifier(this, &TInstrumentPluginGenerator::OnEffectiveSourceChanged);
  mpPluginDevice->OptionalNodes().RemovedObservable().RemoveNotifier(
      this, &TInstrumentPluginGenerator::OnSlotElementRemoved);
  mpPluginDevice->OptionalNodes().AddedObservable().RemoveNotifier(this,
                                                                    &TInstrumentPluginGenerator::OnSlotElementAdded);
  mpOutputRoutings->RemovedObservable().RemoveNotifier(this, &TInstrumentPluginGenerator::OnRoutingRemoved);
  mpOutputRoutings->AddedObservable().RemoveNotifier(this, &TInstrumentPluginGenerator::OnRoutingAdded);
}

// ---- the song and the instrument

TSongContext* TInstrumentPluginGenerator::Song() const { return OwningSongContext(*this); }

// ---- what the instrument plays

TAudioPluginDevice* TInstrumentPluginGenerator::GetEffectivePluginDevice() const {
  const TInstrumentPluginGenerator* end = AliasWalkEnd();
  if (!end) {
    return nullptr;
  }
  // The FX alias is read from the generator where the walk ends, not from this one. If this
  // instrument aliases instrument 5, and that one has the FX alias (2, 1), the result is the
  // device at position 1 of track 2.
  const TInstrumentPluginFxAlias alias = end->mAliasFxIndices.Value();
  if (!alias.IsSet()) {
    return end->mpPluginDevice->Node();
  }
  const TSongContext* song = Song();
  // A device at that position that is not a plug-in device fails the cast and counts as none.
  return song ? dynamic_cast<TAudioPluginDevice*>(song->TrackDeviceAt(alias.mTrackIndex, alias.mDeviceIndex)) : nullptr;
}

bool TInstrumentPluginGenerator::PlaysHostedPlugin() const {
  const TAudioPluginDevice* device = GetEffectivePluginDevice();
  return device && device->HasPluginInstance();
}

// Both aliases are ruled out first, because the effective device would then belong to another
// instrument or a track. Callers may use PluginInstance() on the result without a further check.
TAudioPluginDevice* TInstrumentPluginGenerator::OwnDeviceWithInstance() const {
  if (HasInstrumentAlias() || HasFxAlias()) {
    return nullptr;
  }
  TAudioPluginDevice* device = GetEffectivePluginDevice();
  return device && device->HasPluginInstance() ? device : nullptr;
}

// ---- undoable operations

void TInstrumentPluginGenerator::AssignPlugin(TAudioPluginDevice* device) {
  SetManeuverName(PluginGeneratorStepName(u"Assign Plugin"), kPluginGeneratorStepMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  // Holds a reference for the whole method, so the device stays alive through the notifications
  // sent along the way.
  const TPtr<TAudioPluginDevice> held(device);
  if (device) {
    mAutoSuspend = device->AutoSuspendSetting();
  }
  // The alias has to go before the slot is filled: OwnDeviceWithInstance returns null while one is
  // set, and the routings would not be fitted to the new plug-in.
  mAliasInstrumentIndex = -1;
  // The MIDI routing is dropped only when an opened plug-in reports no MIDI output. With no
  // device, or one without an instance, that is unknown and the routing stays.
  if (mMidiOutputRoutingIndex.Value() != -1 && device && device->PluginInstance() &&
      !device->PluginInstance()->HasMidiOutput()) {
    mMidiOutputRoutingIndex = -1;
  }
  mpPluginDevice->SetNode(device);
  UpdateOutputRoutings();
  // A negative index means the instrument has no place in the song's list, so there is no owner to
  // report.
  if (mInstrumentIndex >= 0) {
    UpdateOwnerInfo();
  }
}

void TInstrumentPluginGenerator::ReleasePlugin() {
  // Leaving before the step is named keeps an empty slot from producing an undo step.
  if (!mpPluginDevice->Node()) {
    return;
  }
  SetManeuverName(PluginGeneratorStepName(u"Release Plugin"), kPluginGeneratorStepMergeMilliseconds);
  // The other instruments let go of this one while the slot still holds its plug-in.
  ReleaseAliasesOfThis();
  mpPluginDevice->SetNode(nullptr);
  ResetToOneRouting();
  ApplyReleaseNameRule();
}

// Trims from the end, so the first routing node survives and is reset in place. The result is one
// enabled routing named "Bus #01" that assigns its track automatically and has no fixed track.
void TInstrumentPluginGenerator::ResetToOneRouting() {
  while (mpOutputRoutings->Count() > 1) {
    mpOutputRoutings->RemoveAt(mpOutputRoutings->Count() - 1);
  }
  // The list can be empty, and At(0) below needs an element.
  if (mpOutputRoutings->Count() == 0) {
    mpOutputRoutings->AppendNode(TPtr<TInstrumentPluginRouting>(new TInstrumentPluginRouting()).Get());
  }
  TInstrumentPluginRouting& routing = *mpOutputRoutings->At(0);
  routing.mEnabled = true;
  routing.mName = DefaultBusName(0);
  routing.mAutoAssign = true;
  routing.mAssignedTrack = -1;
}

void TInstrumentPluginGenerator::ReleaseInstrumentAlias() {
  SetManeuverName(PluginGeneratorStepName(u"Release Plugin Instrument Alias"), kPluginGeneratorStepMergeMilliseconds);
  // The name rule runs while the alias is still set; the alias is cleared only afterwards.
  ApplyReleaseNameRule();
  mAliasInstrumentIndex = -1;
}

void TInstrumentPluginGenerator::ReleaseFxAlias() {
  SetManeuverName(PluginGeneratorStepName(u"Release Plugin FX Alias"), kPluginGeneratorStepMergeMilliseconds);
  ApplyReleaseNameRule();
  mAliasFxIndices = TInstrumentPluginFxAlias();
}

// ---- index upkeep

void TInstrumentPluginGenerator::OnInstrumentsShifted(TIndexRange range, int delta) {
  // Both ends of the range are included. With the range (4, 9) and a delta of -1, an alias to
  // instrument 6 becomes 5 and one to instrument 3 stays. The range must not include -1, or the
  // value for "none" would be shifted as well.
  const auto inRange = [range](int index) { return index >= range.first && index <= range.second; };
  if (inRange(mAliasInstrumentIndex.Value())) {
    mAliasInstrumentIndex = mAliasInstrumentIndex.Value() + delta;
    RenumberInstrumentAliasName();
  }
  if (inRange(mMidiOutputRoutingIndex.Value())) {
    mMidiOutputRoutingIndex = mMidiOutputRoutingIndex.Value() + delta;
  }
}

void TInstrumentPluginGenerator::OnTracksShifted(TIndexRange range, int delta) {
  const auto inRange = [range](int index) { return index >= range.first && index <= range.second; };
  for (int i = 0; i < mpOutputRoutings->Count(); ++i) {
    TObservableBaseType<int>& track = mpOutputRoutings->At(i)->mAssignedTrack;
    // A routing without a track holds -1 and must keep it, whatever the range.
    if (track.Value() != -1 && inRange(track.Value())) {
      track = track.Value() + delta;
    }
  }
  // The pair is one observable value, so it is copied, changed and written back whole. The write
  // is what tells listeners and the undo history.
  TInstrumentPluginFxAlias alias = mAliasFxIndices.Value();
  if (alias.mTrackIndex != -1 && inRange(alias.mTrackIndex)) {
    alias.mTrackIndex += delta;
    mAliasFxIndices = alias;
    RenumberFxAliasName();
  }
}

void TInstrumentPluginGenerator::OnTrackDevicesShifted(int track, TIndexRange range, int delta) {
  TInstrumentPluginFxAlias alias = mAliasFxIndices.Value();
  // Only a shift in the alias's own track matters. For track 2, range (1, 4) and delta 1, the
  // alias (2, 3) becomes (2, 4), while (3, 3) is untouched.
  if (alias.mTrackIndex == track && alias.mDeviceIndex >= range.first && alias.mDeviceIndex <= range.second) {
    alias.mDeviceIndex += delta;
    mAliasFxIndices = alias;
    RenumberFxAliasName();
  }
}

// ---- routings and owner

void TInstrumentPluginGenerator::UpdateOutputRoutings() {
  // Without an opened plug-in of its own the bus count is unknown, so stored routings, names and
  // switches are kept as they are.
  TAudioPluginDevice* device = OwnDeviceWithInstance();
  if (!device) {
    return;
  }
  const TAudioPlugin& plugin = *device->PluginInstance();
  const int buses = plugin.OutputBusCount();
  // A plug-in with no bus or one bus gets one routing; four buses get four.
  const int wanted = buses < 2 ? 1 : buses;
  // Surplus routings are removed from the end, so the remaining ones keep their bus index and
  // settings.
  while (mpOutputRoutings->Count() > wanted) {
    mpOutputRoutings->RemoveAt(mpOutputRoutings->Count() - 1);
  }
  while (mpOutputRoutings->Count() < wanted) {
    const TPtr<TInstrumentPluginRouting> routing(new TInstrumentPluginRouting());
    // The count is read before the append, so only a routing added to an empty list starts
    // enabled. Growing from one to four buses adds three disabled ones.
    routing->mEnabled = mpOutputRoutings->Count() == 0;
    mpOutputRoutings->AppendNode(routing.Get());
  }
  for (int i = 0; i < mpOutputRoutings->Count(); ++i) {
    TInstrumentPluginRouting& routing = *mpOutputRoutings->At(i);
    const TString current = routing.mName.Value();
    // Only empty or generated-looking names are rewritten. "Bus #02 - Kick" follows the plug-in's
    // bus name, while "Drums" is taken as the user's and kept.
    if (!current.IsEmpty() && !WildcardMatch(current, TString(u"Bus #??*"), false)) {
      continue;
    }
    TString name = DefaultBusName(i);
    // A plug-in without buses still has one routing, and there is no bus to ask for its name.
    if (i < buses) {
      if (const TString busName = plugin.OutputBusName(i); !busName.IsEmpty()) {
        name += TString(u" - ") + busName;
      }
    }
    // Writing only a differing name avoids change notices and undo entries when nothing has
    // changed.
    if (!(current == name)) {
      routing.mName = name;
    }
  }
  // The switches are pushed to the device last, once routings and buses line up by index.
  for (int i = 0; i < buses && i < mpOutputRoutings->Count(); ++i) {
    device->SetOutputBusConnected(i, mpOutputRoutings->At(i)->mEnabled.Value());
  }
}

// ---- query hooks

void TInstrumentPluginGenerator::SetQueryHooks(const void* owner, const TInstrumentPluginQuery<float>& levelQuery,
                                               const TInstrumentPluginQuery<int>& trackQuery) {
  // Owner and both queries change together under the lock, so a reader cannot meet a function
  // paired with another hook's words.
  const TSpinLockGuard lock(&mQueryLock);
  mpQueryOwner = owner;
  mLevelQuery = levelQuery;
  mTrackQuery = trackQuery;
}

void TInstrumentPluginGenerator::ClearQueryHooks(const void* owner) {
  const TSpinLockGuard lock(&mQueryLock);
  // A late call from an earlier owner finds another owner stored and changes nothing.
  if (owner == mpQueryOwner) {
    mpQueryOwner = nullptr;
    mLevelQuery = {};
    mTrackQuery = {};
  }
}

float TInstrumentPluginGenerator::QueryLevel() const {
  // The hook runs with the lock held, so it has to be short and must not call back into these four
  // methods.
  const TSpinLockGuard lock(&mQueryLock);
  return mLevelQuery();
}

int TInstrumentPluginGenerator::QueryTrack() const {
  const TSpinLockGuard lock(&mQueryLock);
  return mTrackQuery();
}

// ---- reactions

void TInstrumentPluginGenerator::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // Runs after the base class has finished loading, and fits the loaded routings to the plug-in's
  // actual buses inside an internal-change scope.
  const TInternalChangeScope internal(GetDocumentRoot());
  UpdateOutputRoutings();
}

// The removing branch must mirror the adding one. A notifier missing there would stay on a device
// that has left the slot and could call a generator that is gone.
void TInstrumentPluginGenerator::ObserveDevice(TAudioPluginDevice& device, bool observe) {
  if (observe) {
    device.mActiveProgram.AddDidChangeNotifier<&TInstrumentPluginGenerator::OnDeviceActiveProgramChanged>(
        this);
    device.PluginInstanceChangedObservable()
        .AddDidChangeNotifier<&TInstrumentPluginGenerator::FollowDevicePluginInstance>(this);
    device.BusLayoutChangedObservable()
        .AddDidChangeNotifier<&TInstrumentPluginGenerator::OnDevicePluginEvent>(this);
  } else {
    device.BusLayoutChangedObservable()
        .RemoveDidChangeNotifier<&TInstrumentPluginGenerator::OnDevicePluginEvent>(this);
    device.PluginInstanceChangedObservable()
        .RemoveDidChangeNotifier<&TInstrumentPluginGenerator::FollowDevicePluginInstance>(this);
    device.mActiveProgram.RemoveDidChangeNotifier<&TInstrumentPluginGenerator::OnDeviceActiveProgramChanged>(
        this);
  }
}

void TInstrumentPluginGenerator::OnSlotElementAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* device = event ? dynamic_cast<TAudioPluginDevice*>(event->Node()) : nullptr;
  if (!device || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  if (code == TObservable::kDidChange) {
    ObserveDevice(*device, true);
    // A device that arrives with its plug-in already open may send no instance change later, so
    // the catch-up is done here.
    if (device->HasPluginInstance()) {
      UpdateOutputRoutings();
      UpdateOwnerInfo();
    }
  }
  if (mAssigned.HasNotifiers()) {
    // mAssigned itself carries no device and serves only as the place where listeners register.
    // Each code gets a fresh event that holds the device and borrows those listeners.
    const TPtr<TInstrumentPluginAssignedObservable> assigned(new TInstrumentPluginAssignedObservable(device));
    assigned->CopyNotifiersFrom(mAssigned);
    assigned->Notify(code);
  }
}

void TInstrumentPluginGenerator::OnSlotElementRemoved(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  auto* device = event ? dynamic_cast<TAudioPluginDevice*>(event->Node()) : nullptr;
  if (!device || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  // Observation stops before the device leaves, the mirror of starting it after the device has
  // entered.
  if (code == TObservable::kWillChange) {
    ObserveDevice(*device, false);
  }
  if (mRemoved.HasNotifiers()) {
    const TPtr<TInstrumentPluginRemovedObservable> removed(new TInstrumentPluginRemovedObservable(device));
    removed->CopyNotifiersFrom(mRemoved);
    removed->Notify(code);
  }
}

void TInstrumentPluginGenerator::OnDeviceActiveProgramChanged() {
  const TInternalChangeScope internal(GetDocumentRoot());
  UpdateInstrumentName();
}

// An instance that opens or goes away affects both the bus count and the owner info. A mere change
// of bus layout takes OnDevicePluginEvent, which updates the routings alone.
void TInstrumentPluginGenerator::FollowDevicePluginInstance() {
  const TInternalChangeScope internal(GetDocumentRoot());
  UpdateOutputRoutings();
  UpdateOwnerInfo();
}

void TInstrumentPluginGenerator::OnDevicePluginEvent() {
  const TInternalChangeScope internal(GetDocumentRoot());
  UpdateOutputRoutings();
}

void TInstrumentPluginGenerator::ObserveRouting(TInstrumentPluginRouting& routing, bool observe) {
  if (observe) {
    routing.mEnabled.AddNotifier(this, &TInstrumentPluginGenerator::OnRoutingEnabledChanged);
    routing.mAutoAssign.AddNotifier(this, &TInstrumentPluginGenerator::OnRoutingAutoAssignChanged);
  } else {
    routing.mAutoAssign.RemoveNotifier(this, &TInstrumentPluginGenerator::OnRoutingAutoAssignChanged);
    routing.mEnabled.RemoveNotifier(this, &TInstrumentPluginGenerator::OnRoutingEnabledChanged);
  }
}

void TInstrumentPluginGenerator::OnRoutingAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  if (auto* routing = event ? dynamic_cast<TInstrumentPluginRouting*>(event->Node()) : nullptr;
      routing && code == TObservable::kDidChange) {
    ObserveRouting(*routing, true);
  }
}

void TInstrumentPluginGenerator::OnRoutingRemoved(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  if (auto* routing = event ? dynamic_cast<TInstrumentPluginRouting*>(event->Node()) : nullptr;
      routing && code == TObservable::kWillChange) {
    // Done before the removal, so a routing that someone else still holds no longer reaches this
    // generator.
    ObserveRouting(*routing, false);
  }
}

void TInstrumentPluginGenerator::OnRoutingEnabledChanged(TObservable* sender, int code) {
  if (code != TObservable::kWillChange && code != TObservable::kDidChange) {
    return;
  }
  if (code == TObservable::kDidChange) {
    if (TAudioPluginDevice* device = OwnDeviceWithInstance()) {
      for (int i = 0; i < mpOutputRoutings->Count(); ++i) {
        TInstrumentPluginRouting& routing = *mpOutputRoutings->At(i);
        // The sender is only the switch, so its address is compared to find the bus index. The bus
        // count check skips the single routing of a plug-in without buses.
        if (&routing.mEnabled == sender && i < device->PluginInstance()->OutputBusCount()) {
          device->SetOutputBusConnected(i, routing.mEnabled.Value());
        }
      }
    }
  }
  // On the code after the change, the device's bus has already been switched when listeners hear
  // of it.
  mRoutingChanged.Notify(code);
}

void TInstrumentPluginGenerator::OnRoutingAutoAssignChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mRoutingChanged.Notify(code);
  }
}

// The slot and both aliases share this reaction. Codes are passed on unmerged, so an operation
// that changes an alias and the slot can give listeners more than one pair.
void TInstrumentPluginGenerator::OnEffectiveSourceChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mEffectivePluginChanged.Notify(code);
  }
}
