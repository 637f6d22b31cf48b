/*
 * Mirrors a sub-chain document on the audio side by subscribing to its lists and values. Macro
 * values take two routes to their targets: a change of the value applies the macro's mappings at
 * once, while an edited mapping is marked dirty and waits for OnTick. Structure changes keep a
 * register of inner devices in step with the chains, and that register is what carries the
 * subscriptions to their latency and target changes. From the latencies come the delay per chain
 * and the offset per device. The remaining calls are handed on through ForEachInnerDevice, which
 * visits nothing until BuildInnerChains has run.
 */
#include "player/routing/SubChainDspDevice.h"

#include "document/DocumentListEvents.h"
#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>

namespace {

// Without a preferences instance compensation counts as on.
bool SubChainCompensationIsOn() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  return !prefs || prefs->mPluginDelayCompensationIsOn.Value();
}

}  // namespace

// ---- a macro's mapping

TSubChainPlayerMacroParameter::TMapping::TMapping(TSubChainDeviceMacroMapping* document)
    : mDestChainIndex(this, &document->mDestChainIndex),
      mDestDeviceIndex(this, &document->mDestDeviceIndex),
      mDestParameterIndex(this, &document->mDestParameterIndex),
      mMin(this, &document->mMin),
      mMax(this, &document->mMax),
      mpDocument(document) {
  // The destination chain index is left out here, so changing it alone does not mark the mapping
  // dirty; its new value is used the next time the mapping is applied for another reason.
  document->mDestDeviceIndex.AddDidChangeNotifier<&TMapping::FollowShape>(this);
  document->mDestParameterIndex.AddDidChangeNotifier<&TMapping::FollowShape>(this);
  document->mMin.AddDidChangeNotifier<&TMapping::FollowShape>(this);
  document->mMax.AddDidChangeNotifier<&TMapping::FollowShape>(this);
  document->mScaling.AddDidChangeNotifier<&TMapping::FollowShape>(this);
}

// Each subscription made in the constructor has its counterpart here; one added there needs one
// here too, or the document would keep a notifier to a deleted object.
TSubChainPlayerMacroParameter::TMapping::~TMapping() {
  mpDocument->mDestDeviceIndex.RemoveDidChangeNotifier<&TMapping::FollowShape>(this);
  mpDocument->mDestParameterIndex.RemoveDidChangeNotifier<&TMapping::FollowShape>(this);
  mpDocument->mMin.RemoveDidChangeNotifier<&TMapping::FollowShape>(this);
  mpDocument->mMax.RemoveDidChangeNotifier<&TMapping::FollowShape>(this);
  mpDocument->mScaling.RemoveDidChangeNotifier<&TMapping::FollowShape>(this);
}

// The curve has no audio value of its own: it is read from the document each time the mapping is
// applied.
int TSubChainPlayerMacroParameter::TMapping::Scaling() const { return static_cast<int>(mpDocument->mScaling.Value()); }

// Sets the flag without sending anything, so several edits between two ticks, say a new minimum
// and a new maximum, lead to a single parameter change.
void TSubChainPlayerMacroParameter::TMapping::FollowShape() {
  mDirty = true;
}

// ---- a macro

TSubChainPlayerMacroParameter::TSubChainPlayerMacroParameter(TSubChainDspDevice* owner,
                                                             TSubChainDeviceMacroParameter* macro)
    : mpOwner(owner), mpMacro(macro) {
  TDocumentList<TSubChainDeviceMacroMapping>& mappings = macro->Mappings();
  for (int index = 0; index < mappings.Count(); ++index) {
    mMappings.emplace_back(new TMapping(mappings.At(index)));
  }
  mappings.AddedObservable().AddNotifier(this, &TSubChainPlayerMacroParameter::OnMappingInserted);
  mappings.RemovedObservable().AddNotifier(this, &TSubChainPlayerMacroParameter::OnMappingRemoved);
  // A moved macro goes to its targets immediately, dirty or not. The dirty flags stay as they are,
  // so a mapping that was dirty is sent once more on the next tick.
  macro->AudioValue().AddDidChangeNotifier<&TSubChainPlayerMacroParameter::ApplyAllMappings>(this);
}

TSubChainPlayerMacroParameter::~TSubChainPlayerMacroParameter() {
  TDocumentList<TSubChainDeviceMacroMapping>& mappings = mpMacro->Mappings();
  mappings.AddedObservable().RemoveNotifier(this, &TSubChainPlayerMacroParameter::OnMappingInserted);
  mappings.RemovedObservable().RemoveNotifier(this, &TSubChainPlayerMacroParameter::OnMappingRemoved);
  mpMacro->AudioValue().RemoveDidChangeNotifier<&TSubChainPlayerMacroParameter::ApplyAllMappings>(this);
}

float TSubChainPlayerMacroParameter::Value() const { return mpMacro->AudioValue().Value(); }

// Keeps mMappings in the order of the document's list, which OnMappingRemoved depends on because
// it erases by index alone. The new mapping starts dirty, so the next tick sends the macro's
// current value to its target.
void TSubChainPlayerMacroParameter::OnMappingInserted(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const auto* event = static_cast<TDocumentListElementEvent*>(sender);
  auto* document = dynamic_cast<TSubChainDeviceMacroMapping*>(event->Node());
  if (!document) {
    return;
  }
  // The index is limited to 0..size: with two mappings, an event index of 5 appends at 2 and a
  // negative one inserts at 0.
  const std::size_t index = std::min(static_cast<std::size_t>(std::max(0, event->Index())), mMappings.size());
  mMappings.insert(mMappings.begin() + static_cast<std::ptrdiff_t>(index), TPtr<TMapping>(new TMapping(document)));
}

void TSubChainPlayerMacroParameter::OnMappingRemoved(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const int index = static_cast<TDocumentListElementEvent*>(sender)->Index();
  if (index >= 0 && index < MappingCount()) {
    mMappings.erase(mMappings.begin() + index);
  }
}

void TSubChainPlayerMacroParameter::ApplyAllMappings() {
  for (int index = 0; index < MappingCount(); ++index) {
    ApplyMapping(index);
  }
}

void TSubChainPlayerMacroParameter::ApplyDirtyMappings() {
  for (int index = 0; index < MappingCount(); ++index) {
    TMapping& mapping = Mapping(index);
    if (mapping.mDirty) {
      ApplyMapping(index);
      mapping.mDirty = false;
    }
  }
}

// Scales the macro value into the mapping's range, finds the target by its indices and sets the
// parameter. The target is looked up on every call and never stored, so a mapping cannot hold on
// to a device that has left its chain.
void TSubChainPlayerMacroParameter::ApplyMapping(int index) {
  // While the device is inactive the value is dropped, not queued; ResendAllOutputs sends every
  // mapping again once the device is active.
  if (index < 0 || index >= MappingCount() || !mpOwner->IsEffectivelyActive()) {
    return;
  }
  const TMapping& mapping = Mapping(index);
  const float x = Value() / 100.0f;
  const float y = ApplyScalingCurve(x, mapping.Scaling());
  // The maximum may lie below the minimum, which inverts the macro: with y = 0.25, minimum 0.8 and
  // maximum 0.2 the result is 0.25 * -0.6 + 0.8 = 0.65. The clamp keeps the result a valid
  // normalized value whatever the curve and range give.
  const float v = std::clamp(y * (mapping.mMax - mapping.mMin) + mapping.mMin, 0.0f, 1.0f);

  TDspDevice* target = nullptr;
  // A macro can also drive a parameter of the sub-chain device itself; the device index is then
  // ignored. For other values Chain() returns null when the index is out of range, which leaves
  // the target null.
  if (mapping.mDestChainIndex == TSubChainDeviceMacroMapping::kHoldingDevice) {
    target = mpOwner;
  } else if (TPlayerDspDeviceChain* chain = mpOwner->Chain(mapping.mDestChainIndex)) {
    const int device = mapping.mDestDeviceIndex;
    target = device >= 0 && device < chain->DeviceCount() ? chain->Device(device) : nullptr;
  }
  const int parameter = mapping.mDestParameterIndex;
  if (!target || parameter < 0 || parameter >= target->ParameterCount()) {
    return;
  }
  // The value is set directly only when there is an engine and its mSamplesDoneInBlock is -1. In
  // all other cases, also without an engine, it is sent with the pending line delay of the chain
  // that holds this device, or 0 when there is no such chain.
  const TPlayerSongEngine* engine = mpOwner->Engine();
  if (engine && engine->mSamplesDoneInBlock == -1) {
    target->Parameter(parameter)->SetAudioValueNormalized(v);
    return;
  }
  const TPlayerDspDeviceChain* holder = mpOwner->ParentChain();
  target->SetParameterNormalizedAt(parameter, v, holder ? holder->PendingLineDelay() : 0);
}

// ---- the device

TSubChainDspDevice::TSubChainDspDevice(TSubChainDevice* document)
    : TDspDevice(document, kNeverSleep), mpSubChainDocument(document) {
  // Macros exist from construction on, but the chains wait for the first attachment, because they
  // take their song context from the parent chain.
  for (int index = 0; index < document->MacroCount(); ++index) {
    mMacros.emplace_back(new TSubChainPlayerMacroParameter(this, &document->Macro(index)));
  }
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mPluginDelayCompensationIsOn.AddDidChangeNotifier<&TSubChainDspDevice::UpdateAlignmentAndOffsets>(
        this);
  }
}

TSubChainDspDevice::~TSubChainDspDevice() {
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mPluginDelayCompensationIsOn
        .RemoveDidChangeNotifier<&TSubChainDspDevice::UpdateAlignmentAndOffsets>(this);
  }
  // Counts the chains that were built, not those of the document: a device that was never attached
  // has none, and so has no list notifiers to remove.
  for (int index = 0; index < ChainCount(); ++index) {
    TDocumentList<TFilterDevice>& list = mpSubChainDocument->Chain(index).Devices();
    list.AddedObservable().RemoveNotifier(this, &TSubChainDspDevice::OnInnerDeviceInserted);
    list.RemovedObservable().RemoveDidChangeNotifier<&TSubChainDspDevice::DropRemovedInnerDevice>(this);
    list.SwappedObservable().RemoveDidChangeNotifier<&TSubChainDspDevice::UpdateLatencyOffsets>(this);
  }
  // Removes the notifiers from the inner devices while the register still holds them; going from
  // the end means no entry has to move.
  while (!mRegister.empty()) {
    UnregisterDevice(mRegister.size() - 1);
  }
  mAlignments.clear();
  mChains.clear();
  mMacros.clear();
}

int TSubChainDspDevice::ChainIndexOf(const TPlayerDspDeviceChain* chain) const {
  for (int index = 0; index < ChainCount(); ++index) {
    if (mChains[static_cast<std::size_t>(index)].Get() == chain) {
      return index;
    }
  }
  return -1;
}

void TSubChainDspDevice::BuildInnerChains() {
  // Runs on every attachment but builds only once, so a device attached again keeps its inner
  // chains and their state.
  if (!mChains.empty()) {
    return;
  }
  TPlayerChainSongContext* song = ParentChain() ? ParentChain()->SongContext() : nullptr;
  for (int index = 0; index < mpSubChainDocument->ChainCount(); ++index) {
    TSubChainDeviceChain& document = mpSubChainDocument->Chain(index);
    // One delay line is added per chain, in the same order: the alignment code uses one index for
    // both vectors.
    mAlignments.push_back(std::make_unique<TStereoSampleDelayLine>());
    mAlignments.back()->SetGrowthOwner(this);
    TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(song, nullptr, nullptr, this, &document));
    chain->Build();
    mChains.push_back(chain);
    TDocumentList<TFilterDevice>& list = document.Devices();
    // Both the insert and the remove handler expect the inner chain to have updated its own
    // devices already: the first looks for the new audio device in the chains, the second for one
    // that is no longer there.
    list.AddedObservable().AddNotifier(this, &TSubChainDspDevice::OnInnerDeviceInserted);
    list.RemovedObservable().AddDidChangeNotifier<&TSubChainDspDevice::DropRemovedInnerDevice>(this);
    list.SwappedObservable().AddDidChangeNotifier<&TSubChainDspDevice::UpdateLatencyOffsets>(this);
    // The chain has to be in mChains by now, since RegisterInnerDevice searches there for the
    // audio device of each document.
    for (int device = 0; device < document.DeviceCount(); ++device) {
      RegisterInnerDevice(document.GetDevice(device));
    }
  }
  UpdateChainAlignment();
  UpdateLatencyOffsets();
}

// Finds the audio device made for this document and subscribes to its changes. A document without
// an audio device in the chains is left out of the register.
void TSubChainDspDevice::RegisterInnerDevice(TFilterDevice* document) {
  TDspDevice* found = nullptr;
  ForEachInnerDevice([&](TDspDevice& device) {
    if (!found && device.Document() == document) {
      found = &device;
    }
  });
  if (!found) {
    return;
  }
  // The register's own references keep a device alive after its chain has dropped it, so that
  // UnregisterDevice can still remove the notifiers from it.
  mRegister.push_back({TPtr<TFilterDevice>(document), TPtr<TDspDevice>(found)});
  // Null for a device that offers no such observable; UnregisterDevice makes the same test.
  if (TObservable* send = found->SendTargetsChangedObservable()) {
    send->AddNotifier(this, &TSubChainDspDevice::OnInnerSendTargetsChanged);
  }
  if (TObservable* modulation = found->ModulationTargetsChangedObservable()) {
    modulation->AddNotifier(this, &TSubChainDspDevice::OnInnerModulationTargetsChanged);
  }
  found->LatencyChangedObservable().AddDidChangeNotifier<&TSubChainDspDevice::FollowInnerLatency>(this);
}

// Erasing moves the later entries down by one, so callers work from the end or stop after one
// call.
void TSubChainDspDevice::UnregisterDevice(std::size_t entry) {
  TDspDevice& device = *mRegister[entry].mDevice;
  if (TObservable* send = device.SendTargetsChangedObservable()) {
    send->RemoveNotifier(this, &TSubChainDspDevice::OnInnerSendTargetsChanged);
  }
  if (TObservable* modulation = device.ModulationTargetsChangedObservable()) {
    modulation->RemoveNotifier(this, &TSubChainDspDevice::OnInnerModulationTargetsChanged);
  }
  device.LatencyChangedObservable().RemoveDidChangeNotifier<&TSubChainDspDevice::FollowInnerLatency>(this);
  mRegister.erase(mRegister.begin() + static_cast<std::ptrdiff_t>(entry));
}

// Delays and offsets are brought up to date before anyone is notified, so a listener that queries
// the device in its callback finds the new state.
void TSubChainDspDevice::AfterStructureChange() {
  UpdateChainAlignment();
  UpdateLatencyOffsets();
  mSendTargetsRelay.Notify(TObservable::kDidChange);
  mModulationTargetsRelay.Notify(TObservable::kDidChange);
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TSubChainDspDevice::OnInnerDeviceInserted(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  if (auto* document = dynamic_cast<TFilterDevice*>(static_cast<TDocumentListElementEvent*>(sender)->Node())) {
    RegisterInnerDevice(document);
  }
  AfterStructureChange();
}

void TSubChainDspDevice::DropRemovedInnerDevice() {
  // The inner chain dropped the audio device before this runs: the pair whose device left the
  // chains goes, searched from the end.
  for (std::size_t entry = mRegister.size(); entry-- > 0;) {
    if (ChainIndexOf(mRegister[entry].mDevice->ParentChain()) < 0) {
      // One notification stands for one removed device, so the search ends with the first match.
      UnregisterDevice(entry);
      break;
    }
  }
  AfterStructureChange();
}

// Passes the code on unchanged, so listeners of this device hear an inner device's change as if it
// were its own.
void TSubChainDspDevice::OnInnerSendTargetsChanged(TObservable* sender, int code) {
  mSendTargetsRelay.Notify(code);
}

void TSubChainDspDevice::OnInnerModulationTargetsChanged(TObservable* sender, int code) {
  mModulationTargetsRelay.Notify(code);
}

void TSubChainDspDevice::FollowInnerLatency() {
  UpdateChainAlignment();
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TSubChainDspDevice::UpdateAlignmentAndOffsets() {
  UpdateChainAlignment();
  UpdateLatencyOffsets();
}

// ---- latency

void TSubChainDspDevice::UpdateChainAlignment() {
  // A single chain has nothing to be aligned with, so its delay is 0 whatever its latency.
  if (mChains.size() == 1) {
    mAlignments[0]->SetLatency(0, false);
    return;
  }
  // A few chains: the sums fit the stack.
  constexpr std::size_t kStackChains = 8;
  int stackSums[kStackChains] = {};
  std::vector<int> heapSums;
  int* sums = stackSums;
  // With nine chains or more the sums move to the heap; both stores start at zero because the loop
  // below adds to them.
  if (mChains.size() > kStackChains) {
    heapSums.assign(mChains.size(), 0);
    sums = heapSums.data();
  }
  int largest = 0;
  for (std::size_t chain = 0; chain < mChains.size(); ++chain) {
    for (int index = 0; index < mChains[chain]->DeviceCount(); ++index) {
      sums[chain] += mChains[chain]->Device(index)->LatencyInSamples();
    }
    largest = std::max(largest, sums[chain]);
  }
  for (std::size_t chain = 0; chain < mChains.size(); ++chain) {
    // With latency sums of 100 and 340 samples the first chain is delayed by 240 and the second by
    // 0, so both come out 340 samples late.
    mAlignments[chain]->SetLatency(largest - sums[chain], true);
  }
}

// Gives each device the latency that has built up before it. With an own offset of 64 and devices
// of 10, 20 and 5 samples the offsets are 64, 74 and 94; with compensation off all three get 64.
void TSubChainDspDevice::UpdateLatencyOffsets() {
  const bool compensation = SubChainCompensationIsOn();
  for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
    // Starts again for each chain, because the chains run side by side and do not add to each
    // other's latency.
    int offset = LatencyOffset();
    for (int index = 0; index < chain->DeviceCount(); ++index) {
      TDspDevice& device = *chain->Device(index);
      device.SetLatencyOffset(offset);
      if (compensation) {
        offset += device.LatencyInSamples();
      }
    }
  }
}

// The chains run in parallel, so the longest sum counts, not the total: 100 and 340 give 340.
// Without chains it is 0.
int TSubChainDspDevice::LatencyInSamples() const {
  int largest = 0;
  for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
    int sum = 0;
    for (int index = 0; index < chain->DeviceCount(); ++index) {
      sum += chain->Device(index)->LatencyInSamples();
    }
    largest = std::max(largest, sum);
  }
  return largest;
}

// The index is not checked: it must belong to a built chain.
bool TSubChainDspDevice::AlignChainOutput(int index, bool signal, float* left, float* right, int frames) {
  return mAlignments[static_cast<std::size_t>(index)]->Process(signal, left, right, frames);
}

// ---- passed on

int TSubChainDspDevice::InnerDeviceCount() const {
  int count = 0;
  // Counts nested devices too: a plain device and a sub-chain device holding three plain ones give
  // 1 + (1 + 3) = 5.
  ForEachInnerDevice([&](TDspDevice& device) { count += 1 + device.InnerDeviceCount(); });
  return count;
}

// All inner devices add to the same vector, and duplicates are not filtered here.
void TSubChainDspDevice::CollectSendTargetTracks(std::vector<int>& tracks) {
  ForEachInnerDevice([&](TDspDevice& device) { device.CollectSendTargetTracks(tracks); });
}

void TSubChainDspDevice::CollectAffectedTracks(std::pmr::vector<TDspDevice*>& devices,
                                               std::pmr::vector<int32_t>& tracks) {
  ForEachInnerDevice([&](TDspDevice& device) { device.CollectAffectedTracks(devices, tracks); });
}

void TSubChainDspDevice::SetMaxBlockSize(int frames) {
  ForEachInnerDevice([&](TDspDevice& device) { device.ChangeMaxBlockSize(frames); });
}

void TSubChainDspDevice::SetSampleRate(int rate) {
  ForEachInnerDevice([&](TDspDevice& device) { device.ChangeSampleRate(rate); });
}

// Empties the alignment delays, so that no old samples come out of them later; their lengths stay,
// and the inner devices are not called.
void TSubChainDspDevice::Reset() {
  for (const std::unique_ptr<TStereoSampleDelayLine>& alignment : mAlignments) {
    alignment->Clear();
  }
}

// Inner devices get the full WakeUp call, not the OnWakeUp hook. The same goes for StopProcessing,
// Flush and NotifyPlaybackStarted below, while tick, tempo, position and note calls go straight to
// the inner hooks.
void TSubChainDspDevice::OnWakeUp() {
  ForEachInnerDevice([](TDspDevice& device) { device.WakeUp(); });
}

void TSubChainDspDevice::OnProcessingStopped() {
  ForEachInnerDevice([](TDspDevice& device) { device.StopProcessing(); });
}

void TSubChainDspDevice::OnFlushed() {
  ForEachInnerDevice([](TDspDevice& device) { device.Flush(); });
}

void TSubChainDspDevice::OnPlaybackStarted(double position) {
  ForEachInnerDevice([&](TDspDevice& device) { device.NotifyPlaybackStarted(position); });
}

// The own macros write first and the inner devices resend afterwards, so a nested sub-chain device
// sends its macros after this device has sent its own.
void TSubChainDspDevice::ResendAllOutputs() {
  if (IsEffectivelyActive()) {
    for (const TPtr<TSubChainPlayerMacroParameter>& macro : mMacros) {
      macro->ApplyAllMappings();
    }
  }
  ForEachInnerDevice([](TDspDevice& device) { device.ResendAllOutputs(); });
}

// Inner devices tick before the dirty mappings are applied, so an edited mapping reaches its
// target after that target's tick.
void TSubChainDspDevice::OnTick() {
  ForEachInnerDevice([](TDspDevice& device) { device.OnTick(); });
  for (const TPtr<TSubChainPlayerMacroParameter>& macro : mMacros) {
    macro->ApplyDirtyMappings();
  }
}

void TSubChainDspDevice::OnTempoChanged(double beatsPerMinute) {
  ForEachInnerDevice([&](TDspDevice& device) { device.OnTempoChanged(beatsPerMinute); });
}

void TSubChainDspDevice::OnTickTimingChanged(int linesPerBeat, int ticksPerLine) {
  ForEachInnerDevice([&](TDspDevice& device) { device.OnTickTimingChanged(linesPerBeat, ticksPerLine); });
}

void TSubChainDspDevice::OnLineStarted() {
  ForEachInnerDevice([](TDspDevice& device) { device.OnLineStarted(); });
}

void TSubChainDspDevice::OnPlaybackStopped() {
  ForEachInnerDevice([](TDspDevice& device) { device.OnPlaybackStopped(); });
}

void TSubChainDspDevice::OnPlayPositionChanged(double position) {
  ForEachInnerDevice([&](TDspDevice& device) { device.OnPlayPositionChanged(position); });
}

void TSubChainDspDevice::OnMidiIoReenabled() {
  ForEachInnerDevice([](TDspDevice& device) { device.OnMidiIoReenabled(); });
}

// Every device in every chain gets the note with the same line delay; no chain's alignment is
// added to it.
void TSubChainDspDevice::OnNoteOn(int source, int note, int velocity, int lineDelay) {
  ForEachInnerDevice([&](TDspDevice& device) { device.OnNoteOn(source, note, velocity, lineDelay); });
}

// Carries no note number: the receiver has to match the release to its note by the source.
void TSubChainDspDevice::OnNoteOff(int source, int releaseVelocity, int lineDelay) {
  ForEachInnerDevice([&](TDspDevice& device) { device.OnNoteOff(source, releaseVelocity, lineDelay); });
}

void TSubChainDspDevice::OnAftertouch(int source, int pressure, int lineDelay) {
  ForEachInnerDevice([&](TDspDevice& device) { device.OnAftertouch(source, pressure, lineDelay); });
}
