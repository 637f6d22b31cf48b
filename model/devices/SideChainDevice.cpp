/*
 * Sends to a device in a later chain, addressed by two saved indices: the chain and the device in
 * it. The target pointer is derived from them and looked up again when an index changes, when the
 * song's chains change, and on attaching or loading. The link name and the status text are then
 * rebuilt from the result. The handlers at the end adjust the indices when tracks or devices are
 * inserted, removed or swapped, so that the send keeps naming the same device.
 */
#include "model/devices/SideChainDevice.h"

#include "base/text/NumberFormatting.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/SongContext.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"

#include <cmath>

namespace {

// A destination index: 0 to 255, -1 shown as "None"; tracks are shown counting from 1.
TPtr<TFilterDeviceParameter> NewSideChainDestination(const char16_t* name, float firstShown) {
  // The default of -1 lies below the range and stands for "no destination".
  TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
      TString(name), TRange<float>(0.0f, 255.0f), -1.0f, TFilterDeviceParameter::kQuantized,
      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly));
  // With firstShown 1, index 0 is shown as 1 and index 255 as 256; with 0 the index is shown
  // unchanged.
  parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TSpecialValueValueConverter<float>(
      TRange<float>(firstShown, firstShown + 255.0f), TString(), TString(), -1.0f, TString(u"None"),
      TString(u"%.0f"), TString(u"%f"))));
  // A meta device that moves it re-targets the send through the document at once.
  parameter->SetAppliedImmediately(1);
  return parameter;
}

// Parameters store floats, so the index is rounded: 2.4 gives 2 and 2.6 gives 3. Any negative
// value gives -1, which lets callers test for that one value.
int SideChainIndexOf(const TFilterDeviceParameter& parameter) {
  const float value = parameter.mValue.Value();
  return value < 0.0f ? -1 : static_cast<int>(std::floor(value + 0.5f));
}

// Both ends of the range are included.
bool SideChainIndexInRange(int index, const TRange<int>& range) { return index >= range.Min() && index <= range.Max(); }

}  // namespace

TSideChainDevice::TSideChainDevice()
    : TEffectDevice(TString(u"#Sidechain"), TString(u"#Sidechain"), TString()),
      mpSendAmount(new TFilterDeviceParameter(TString(u"Amount"), TRange<float>(0.0f, 1.0f), 1.0f,
                                              TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                              TFilterDeviceParameter::kMixerAndDevice)),
      mpSendPan(new TFilterDeviceParameter(TString(u"Panning"), TRange<float>(0.0f, 1.0f), 0.5f,
                                           TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar,
                                           TFilterDeviceParameter::kDeviceOnly)),
      mpDestChainIndex(NewSideChainDestination(u"Dest. Track", 1.0f)),
      mpDestEffectIndex(NewSideChainDestination(u"Dest. Effect", 0.0f)) {
  mpSendAmount->SetValueConverter(TPtr<TValueConverter<float>>(new TVolumeValueConverter(0.0f, 1.0f)));
  mpSendPan->SetValueConverter(TPtr<TValueConverter<float>>(new TPanValueConverter()));
  AddObservableMember(mMuteSource, LUMBO_MEMBER_ELEMENT_NAME(mMuteSource), kXmlReadWrite | kUndoable);
  AddParameterMember(mpSendAmount.Get(), TString(u"mpSendAmount"));
  AddParameterMember(mpSendPan.Get(), TString(u"mpSendPan"));
  AddParameterMember(mpDestChainIndex.Get(), TString(u"mpDestChainIndex"));
  AddParameterMember(mpDestEffectIndex.Get(), TString(u"mpDestEffectIndex"));
  // With these notifiers, a changed index leads to a new lookup whoever sets it, be it an
  // automation, an undo or the index upkeep below.
  mpDestChainIndex->mValue.AddDidChangeNotifier<&TSideChainDevice::OnDestinationChanged>(this);
  mpDestEffectIndex->mValue.AddDidChangeNotifier<&TSideChainDevice::OnDestinationChanged>(this);
  InitTypeName();
  // No destination is set yet, so the first name is "#SC>None".
  UpdateLinkName();
}

// ---- the destination

int TSideChainDevice::GetDestTrack() const { return SideChainIndexOf(*mpDestChainIndex); }

int TSideChainDevice::GetDestEffect() const { return SideChainIndexOf(*mpDestEffectIndex); }

void TSideChainDevice::SetDestTrack(int index) { mpDestChainIndex->mValue = static_cast<float>(index); }

void TSideChainDevice::SetDestEffect(int index) { mpDestEffectIndex->mValue = static_cast<float>(index); }

void TSideChainDevice::ClearDestination() {
  // Each assignment can run OnDestinationChanged. After the first one, the lookup asks the old
  // chain for device -1 and gets null.
  SetDestEffect(-1);
  SetDestTrack(-1);
}

TSideChainDevice::TOwnChainKind TSideChainDevice::OwnChainKind() const {
  const TFilterDeviceContainer* chain = GetOwningDeviceContainer(this);
  // A device that is in no container is treated like one whose chain has no place.
  switch (chain ? chain->ChainPlace() : TFilterDeviceContainer::kChainPlaceNone) {
    case TFilterDeviceContainer::kChainPlaceTrack:
      return TOwnChainKind::kTrack;
    case TFilterDeviceContainer::kChainPlaceSampleEffects:
      return TOwnChainKind::kSampleChain;
    case TFilterDeviceContainer::kChainPlaceNone:
      break;
  }
  return TOwnChainKind::kNone;
}

bool TSideChainDevice::IsOwnChainNested() const {
  const TFilterDeviceContainer* chain = GetOwningDeviceContainer(this);
  return chain && IsInsideDeviceChain(chain);
}

int TSideChainDevice::GetOwnChainIndex() const {
  const TFilterDeviceContainer* chain = GetOwningDeviceContainer(this);
  // -1 means that there is no chain or no song, so the callers must test for it before comparing
  // positions.
  if (!chain || !OwningSongContext(*this)) {
    return -1;
  }
  return chain->PlaceIndex();
}

TFilterDeviceContainer* TSideChainDevice::GetTargetChain() const {
  const int destination = GetDestTrack();
  // The last test refuses the own chain and those before it: from chain 2, the first destination
  // that can be reached is 3.
  if (destination < 0 || !OwningSongContext(*this) || IsOwnChainNested() || GetOwnChainIndex() >= destination) {
    return nullptr;
  }
  // Chains that sit nowhere have no chain at any index.
  return GetOwningDeviceContainer(this)->PlaceChainAt(destination);
}

TFilterDevice* TSideChainDevice::GetTargetDevice() const {
  const TFilterDeviceContainer* chain = GetTargetChain();
  // Null outside the chain.
  return chain ? chain->GetDevice(GetDestEffect()) : nullptr;
}

// ---- the target, the shown name and the status

void TSideChainDevice::SetTarget(TFilterDevice* target) {
  // The notifier must come off the old target before the pointer is replaced, or a rename of that
  // device would still call this one.
  if (TFilterDevice* current = mTarget.Get()) {
    current->NameChangedObservable().RemoveDidChangeNotifier<&TSideChainDevice::OnTargetNameChanged>(this);
  }
  mTarget = target;
  if (target) {
    target->NameChangedObservable().AddDidChangeNotifier<&TSideChainDevice::OnTargetNameChanged>(this);
  }
}

void TSideChainDevice::RefreshTarget() {
  TFilterDevice* target = GetTargetDevice();
  // Song changes often leave the target as it is, and then nothing is rebuilt. A caller that needs
  // a new status in that case must call UpdateStatusText itself, as OnAttachedToRoot does.
  if (target == mTarget.Get()) {
    return;
  }
  SetTarget(target);
  UpdateLinkName();
  UpdateStatusText();
}

void TSideChainDevice::OnTargetNameChanged() {
  UpdateLinkName();
  UpdateStatusText();
}

void TSideChainDevice::UpdateLinkName() {
  TString text;
  const int destination = GetDestTrack();
  if (destination != -1) {
    const TFilterDevice* target = mTarget.Get();
    // A destination that finds no device is named "None". A device with an empty title is named by
    // its chain number instead: index 4 gives "#SC>05".
    text = target ? target->GetViewTitle() : TString(u"None");
    if (text.IsEmpty()) {
      text = FormatInt(destination + 1, TString(u"%.2d"));
    }
  }
  // Reached with an empty text when no destination is set.
  if (text.IsEmpty()) {
    text = TString(u"None");
  }
  SetLinkTargetName(TString(u"#SC>") + text);
}

void TSideChainDevice::UpdateStatusText() {
  // Outside a song the chain positions mean nothing, so the last text is kept.
  if (!OwningSongContext(*this)) {
    return;
  }
  const int destination = GetDestTrack();
  const TFilterDeviceContainer* ownChain = GetOwningDeviceContainer(this);
  const TFilterDeviceContainer* targetChain = nullptr;
  TString status;
  switch (OwnChainKind()) {
    case TOwnChainKind::kTrack: {
      const int own = GetOwnChainIndex();
      if (destination == -1) {
        status = TString(u"No target track selected.");
      } else if (own >= 0) {
        // With own chain 2 of 5 chains, destination 2 is the same chain, 0 and 1 are previous
        // ones, 3 and 4 are looked up, and 5 or more no longer exists. The count is tested before
        // the lookup.
        if (destination == own) {
          status = TString(u"Can't send to same tracks.");
        } else if (destination < own) {
          status = TString(u"Can't send to previous tracks.");
        } else if (destination >= ownChain->PlaceChainCount()) {
          status = TString(u"Invalid target track (no longer exists).");
        } else {
          targetChain = ownChain->PlaceChainAt(destination);
        }
      }
      break;
    }
    case TOwnChainKind::kSampleChain: {
      // The own chain cannot be null here, since this kind is returned just for a chain that was
      // found.
      const int own = ownChain->PlaceIndex();
      if (destination == -1) {
        status = TString(u"No target chain selected.");
      } else if (own >= 0) {
        if (destination == own) {
          status = TString(u"Can't send to same FX chain.");
        } else if (destination < own) {
          status = TString(u"Can't send to a previous FX chain.");
        } else if (destination >= ownChain->PlaceChainCount()) {
          status = TString(u"Invalid target chain (no longer exists).");
        } else {
          targetChain = ownChain->PlaceChainAt(destination);
        }
      }
      break;
    }
    case TOwnChainKind::kNone:
      break;
  }
  // Placed after the switch so that it replaces whatever was found there; the filled text also
  // skips the device checks below.
  if (IsOwnChainNested()) {
    status = TString(u"Can't side-chain from nested FX chains.");
  }
  // The device is checked once the chain is known to be reachable. An empty text at the end means
  // that there is nothing to report.
  if (targetChain && status.IsEmpty()) {
    const int effect = GetDestEffect();
    if (effect == -1) {
      status = TString(u"No target device selected.");
    } else if (effect < targetChain->DeviceCount()) {
      // The index is 0 or more here, because negative values were all read as -1. A device that is
      // not an effect device fails the cast and gets the same message as one without the input.
      const auto* device = dynamic_cast<const TEffectDevice*>(targetChain->GetDevice(effect));
      if (!device || !device->HasSideChainInput()) {
        status = TString(u"Target device has no side-chain input.");
      }
    } else {
      status = TString(u"Invalid target device (no longer exists).");
    }
  }
  mStatusText = status;
}

void TSideChainDevice::OnDestinationChanged() {
  // A new destination addresses a new device at once: the shown name must not keep naming the
  // old one until the song next changes.
  TFilterDevice* target = GetTargetDevice();
  // Unlike RefreshTarget, the name and the status are rebuilt even when the target stays the same.
  // Going from a previous track to a missing one keeps the target null but changes the message.
  if (target != mTarget.Get()) {
    SetTarget(target);
  }
  UpdateLinkName();
  UpdateStatusText();
  if (TSongContext* song = OwningSongContext(*this)) {
    song->UpdateLinkedDeviceHighlights(this);
  }
}

// ---- the song

void TSideChainDevice::ObserveSong(TSongContext& song, bool observe) {
  // Adds or removes one notifier. Removal first checks that it is there, so stopping twice does no
  // harm.
  auto watch = [this, observe](TObservable& observable) {
    if (observe) {
      observable.AddDidChangeNotifier<&TSideChainDevice::RefreshTarget>(this);
    } else if (observable.HasDidChangeNotifier<&TSideChainDevice::RefreshTarget>(this)) {
      observable.RemoveDidChangeNotifier<&TSideChainDevice::RefreshTarget>(this);
    }
  };
  // Stopping uses the kind remembered from the start, since the chain may have lost or changed its
  // place by then and the wrong observables would be released.
  const TOwnChainKind kind = observe ? OwnChainKind() : mObservedSongKind;
  if (kind == TOwnChainKind::kTrack) {
    watch(song.TrackList().GetAddedRemovedOrSwappedObservable());
    watch(song.TrackDevicesChangedObservable());
  } else if (kind == TOwnChainKind::kSampleChain) {
    watch(song.SampleDeviceChainsChangedObservable());
    watch(song.SampleDevicesChangedObservable());
  }
  // The remembered kind also serves as the "observing" mark that OnAttachedToRoot tests.
  mObservedSongKind = observe ? kind : TOwnChainKind::kNone;
}

void TSideChainDevice::OnWillDetach() {
  TEffectDevice::OnWillDetach();
  // Takes the name notifier off the target before this device leaves the document.
  SetTarget(nullptr);
}

void TSideChainDevice::OnAttachedToRoot(TDocumentRoot* root) {
  TEffectDevice::OnAttachedToRoot(root);
  // A root that is not a song has no tracks or sample chains to follow.
  auto* song = dynamic_cast<TSongContext*>(root);
  if (!song) {
    return;
  }
  RefreshTarget();
  // Needed besides RefreshTarget, which returns early when the target was null and still is.
  UpdateStatusText();
  // The test on the remembered kind prevents a second registration. A nested device has no
  // reachable target, so it does not observe the song.
  if (!IsOwnChainNested() && mObservedSongKind == TOwnChainKind::kNone) {
    ObserveSong(*song, true);
  }
}

void TSideChainDevice::OnDetachedFromRoot(TDocumentRoot* root) {
  if (auto* song = dynamic_cast<TSongContext*>(root)) {
    // Does nothing to the observables when none were being watched, as the remembered kind is then
    // kNone.
    ObserveSong(*song, false);
  }
  TEffectDevice::OnDetachedFromRoot(root);
}

void TSideChainDevice::OnAfterLoading(bool succeeded) {
  TEffectDevice::OnAfterLoading(succeeded);
  // Looks again once loading is over, because a lookup made earlier may have missed devices that
  // were not there yet.
  RefreshTarget();
}

// ---- copies and presets

void TSideChainDevice::OnClonedFrom(TFilterDevice* source) {
  TEffectDevice::OnClonedFrom(source);
  // The indices were chosen for the source's place; from the copy's place they could name an
  // unrelated device or a chain that cannot be reached.
  ClearDestination();
}

// As with a copy, the old indices do not carry over to the new chain.
void TSideChainDevice::OnMovedToOtherChain() { ClearDestination(); }

void TSideChainDevice::PrepareForPresetData(int mode) {
  TEffectDevice::PrepareForPresetData(mode);
  // Destination indices have meaning within one song, so a preset file is written without them.
  // Other modes keep both members.
  if (mode == kStripForPresetFile) {
    RemoveNodeMember(mpDestChainIndex.Get());
    RemoveNodeMember(mpDestEffectIndex.Get());
  }
}

// ---- index upkeep

void TSideChainDevice::OnTrackInserted(const TRange<int>& range, int delta) {
  const int destination = GetDestTrack();
  // The range holds the indices that move. With range 2 to 255 and delta 1, destination 3 becomes
  // 4 while destination 1 stays.
  if (destination != -1 && SideChainIndexInRange(destination, range)) {
    SetDestTrack(destination + delta);
  }
}

void TSideChainDevice::OnTrackRemoved(int index) {
  // Losing the track also clears the effect index, which would mean nothing without it.
  // Destinations behind the removed track are not moved here.
  if (GetDestTrack() == index) {
    ClearDestination();
  }
}

void TSideChainDevice::OnTracksSwapped(int first, int second) {
  // Swapping 2 and 5 turns destination 2 into 5 and 5 into 2; others stay.
  const int destination = GetDestTrack();
  if (destination == first) {
    SetDestTrack(second);
  } else if (destination == second) {
    SetDestTrack(first);
  }
}

void TSideChainDevice::ShiftDestEffect(int chainIndex, const TRange<int>& range, int delta) {
  const int destination = GetDestTrack();
  const int effect = GetDestEffect();
  // The change concerns this send if it happened in the destination chain. An unset effect of -1
  // stays unset as long as the range starts at 0 or above.
  if (destination != -1 && destination == chainIndex && SideChainIndexInRange(effect, range)) {
    SetDestEffect(effect + delta);
  }
}

void TSideChainDevice::RemoveDestEffect(int chainIndex, int index) {
  const int destination = GetDestTrack();
  if (destination != -1 && destination == chainIndex && GetDestEffect() == index) {
    // The destination chain is kept, so for a reachable chain the status becomes "No target device
    // selected."
    SetDestEffect(-1);
  }
}

void TSideChainDevice::SwapDestEffect(int chainIndex, int first, int second) {
  const int destination = GetDestTrack();
  // An unset destination is ruled out explicitly, as the chain index passed in may itself be -1.
  if (destination == -1 || destination != chainIndex) {
    return;
  }
  const int effect = GetDestEffect();
  if (effect == first) {
    SetDestEffect(second);
  } else if (effect == second) {
    SetDestEffect(first);
  }
}

void TSideChainDevice::OnDevicesShifted(const TRange<int>& range, int delta) {
  // The own chain is no valid destination, but the index can still name it, so its effect index is
  // kept up to date too. Without a place the chain index is -1 and nothing matches.
  ShiftDestEffect(GetOwnChainIndex(), range, delta);
}

void TSideChainDevice::OnDeviceRemoved(int index) { RemoveDestEffect(GetOwnChainIndex(), index); }

void TSideChainDevice::OnDevicesSwapped(int first, int second) { SwapDestEffect(GetOwnChainIndex(), first, second); }

void TSideChainDevice::OnChainDevicesShifted(int chainIndex, const TRange<int>& range, int delta) {
  // The caller names the changed chain here, while the handlers above use this device's own chain;
  // the matching is shared.
  ShiftDestEffect(chainIndex, range, delta);
}

void TSideChainDevice::OnChainDeviceRemoved(int chainIndex, int index) { RemoveDestEffect(chainIndex, index); }

void TSideChainDevice::OnChainDevicesSwapped(int chainIndex, int first, int second) {
  SwapDestEffect(chainIndex, first, second);
}
