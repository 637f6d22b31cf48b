/*
 * Passes a normalised value on to parameters of other devices, chosen by a table of links that
 * mirrors the document. Notifications from each link's observables keep the table's indices, range
 * and curve current. SendValue turns the indices into a device anew on each call, through
 * FindTargetChain and FindTargetDevice, and then queues a tempo change with the engine, schedules
 * a command on the target, or sets the parameter directly. A busy count per link, shared by
 * remapping and sending, makes SendValue drop values while it is above zero.
 */
#include "player/routing/MetaDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/PlayerSongEngine.h"
#include "player/routing/SubChainDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// Which member of a link a notification concerns.
enum TMetaLinkMember : int {
  // The first three members say where a link points and must stay in front: OnLinkValueChanged
  // announces changed targets for members up to kMetaLinkParameter.
  kMetaLinkTrack = 0,
  kMetaLinkDevice,
  kMetaLinkParameter,
  kMetaLinkMinimum,
  kMetaLinkMaximum,
  kMetaLinkScaling,
  kMetaLinkMemberCount,
};

// Attaching, detaching and looking up a sender all use this mapping, so notifiers come off the
// same observables they were put on.
TObservable* MetaLinkObservable(TMetaDeviceLink& link, int member) {
  switch (member) {
    case kMetaLinkTrack:
      return &link.Track().AudioValue();
    case kMetaLinkDevice:
      return &link.Effect().AudioValue();
    case kMetaLinkParameter:
      return &link.Parameter().AudioValue();
    case kMetaLinkMinimum:
      return &link.Min().AudioValue();
    case kMetaLinkMaximum:
      return &link.Max().AudioValue();
    default:
      return &link.mScaling;
  }
}

// Raises a link's busy count for a scope.
class TMetaBusyScope {
public:
  explicit TMetaBusyScope(std::atomic<int>& busy) : mBusy(busy) { mBusy.fetch_add(1, std::memory_order_acq_rel); }
  ~TMetaBusyScope() { mBusy.fetch_sub(1, std::memory_order_acq_rel); }
  // A copy would lower the count a second time without having raised it.
  TMetaBusyScope(const TMetaBusyScope&) = delete;
  TMetaBusyScope& operator=(const TMetaBusyScope&) = delete;

private:
  std::atomic<int>& mBusy;
};

}  // namespace

float TMetaDspDevice::ScalingCurve(int scaling) {
  static constexpr float kCurves[] = {0.1f, 0.2f, -1.0f, 1.0f, 2.0f};
  // Index 2 and everything outside 0 to 4 give -1.
  return scaling >= 0 && scaling < 5 ? kCurves[scaling] : -1.0f;
}

TMetaDspDevice::TMetaDspDevice(TMetaDevice* document, TSleepMode sleepMode)
    : TDspDevice(document, sleepMode),
      mpMetaDocument(document),
      mTargetCount(document->LinkCount()),
      mTargets(new TTarget[static_cast<std::size_t>(std::max(1, document->LinkCount()))]) {
  // The table must exist before this loop, because OnLinkValueChanged writes into it, also when it
  // is called with kNotifierAttached.
  for (int link = 0; link < mTargetCount; ++link) {
    TMetaDeviceLink& documentLink = document->Link(link);
    documentLink.RemapObservable().AddNotifier(this, &TMetaDspDevice::OnLinkRemap);
    for (int member = 0; member < kMetaLinkMemberCount; ++member) {
      MetaLinkObservable(documentLink, member)->AddNotifier(this, &TMetaDspDevice::OnLinkValueChanged);
    }
  }
}

// Walks the document's links again to detach, so the document must outlive this device and still
// have the links counted at construction.
TMetaDspDevice::~TMetaDspDevice() {
  for (int link = 0; link < mTargetCount; ++link) {
    TMetaDeviceLink& documentLink = mpMetaDocument->Link(link);
    documentLink.RemapObservable().RemoveNotifier(this, &TMetaDspDevice::OnLinkRemap);
    for (int member = 0; member < kMetaLinkMemberCount; ++member) {
      MetaLinkObservable(documentLink, member)->RemoveNotifier(this, &TMetaDspDevice::OnLinkValueChanged);
    }
  }
}

// ---- the link table

int TMetaDspDevice::RoundIndex(float value) {
  // Halves round up: 2.4 gives 2 and 2.5 gives 3. Any negative value gives -1, even -0.3, which
  // rounding alone would turn into 0. NaN needs its own test, since it fails every comparison and
  // has no defined conversion to int.
  return value < 0.0f || std::isnan(value) ? -1 : static_cast<int>(std::floor(value + 0.5f));
}

int TMetaDspDevice::LinkOf(TObservable* sender, int member) const {
  for (int link = 0; link < mTargetCount; ++link) {
    if (MetaLinkObservable(mpMetaDocument->Link(link), member) == sender) {
      return link;
    }
  }
  return -1;
}

void TMetaDspDevice::StoreLinkValue(int link, int member) {
  TMetaDeviceLink& documentLink = mpMetaDocument->Link(link);
  TTarget& target = mTargets[static_cast<std::size_t>(link)];
  switch (member) {
    case kMetaLinkTrack:
      target.mTrack = RoundIndex(documentLink.Track().AudioValue().Value());
      break;
    case kMetaLinkDevice:
      target.mDevice = RoundIndex(documentLink.Effect().AudioValue().Value());
      break;
    case kMetaLinkParameter:
      target.mParameter = RoundIndex(documentLink.Parameter().AudioValue().Value());
      break;
    case kMetaLinkMinimum:
      target.mMinimum = documentLink.Min().AudioValue().Value();
      break;
    case kMetaLinkMaximum:
      target.mMaximum = documentLink.Max().AudioValue().Value();
      break;
    default:
      // The curve is looked up together with the scaling, so the two in the table always match.
      target.mScaling = static_cast<int>(documentLink.mScaling.Value());
      target.mCurve = ScalingCurve(target.mScaling);
      break;
  }
}

void TMetaDspDevice::OnLinkValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  for (int member = 0; member < kMetaLinkMemberCount; ++member) {
    const int link = LinkOf(sender, member);
    if (link < 0) {
      continue;
    }
    StoreLinkValue(link, member);
    // Attaching only fills the table; the handlers and mTargetsChanged are kept for real changes.
    // The value is stored before either runs, so they already read the new one.
    if (code != TObservable::kDidChange) {
      return;
    }
    switch (member) {
      case kMetaLinkTrack:
        OnTargetTrackChanged(link);
        break;
      case kMetaLinkDevice:
        OnTargetDeviceChanged(link);
        break;
      case kMetaLinkParameter:
        OnTargetParameterChanged(link);
        break;
      case kMetaLinkMinimum:
        OnTargetMinChanged(link);
        break;
      case kMetaLinkMaximum:
        OnTargetMaxChanged(link);
        break;
      default:
        OnTargetScalingChanged(link);
        break;
    }
    if (member <= kMetaLinkParameter) {
      mTargetsChanged.Notify(TObservable::kDidChange);
    }
    return;
  }
}

void TMetaDspDevice::OnLinkRemap(TObservable* sender, int code) {
  for (int link = 0; link < mTargetCount; ++link) {
    if (&mpMetaDocument->Link(link).RemapObservable() != sender) {
      continue;
    }
    // The count stays raised from will-change to did-change, so SendValue cannot use indices that
    // are only partly remapped. A did-change that finds the count at 0 leaves it there; at -1 it
    // would cancel out the next raise.
    std::atomic<int>& busy = mTargets[static_cast<std::size_t>(link)].mBusy;
    if (code == TObservable::kWillChange) {
      busy.fetch_add(1, std::memory_order_acq_rel);
    } else if (code == TObservable::kDidChange && busy.load(std::memory_order_acquire) > 0) {
      busy.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
}

// ---- finding the target

bool TMetaDspDevice::TargetsMustFollow() const { return mpMetaDocument->TargetsOnlyFollowingDevices(); }

// The track index of -1 means the own chain. Otherwise its meaning depends on where this device
// sits: inside a sub-chain device it counts that device's chains, on a track it counts the song's
// tracks.
TPlayerDspDeviceChain* TMetaDspDevice::FindTargetChain(int link) const {
  if (link < 0 || link >= mTargetCount) {
    return nullptr;
  }
  TPlayerDspDeviceChain* own = ParentChain();
  const int track = mTargets[static_cast<std::size_t>(link)].mTrack;
  if (track == -1 || !own) {
    return own;
  }
  const bool follow = TargetsMustFollow();
  if (TDspDevice* holder = own->ParentDevice()) {
    auto* subChain = dynamic_cast<TSubChainDspDevice*>(holder);
    // With no sibling chains to choose from, the track index is ignored and the own chain is used.
    if (!subChain || subChain->ChainCount() <= 1) {
      return own;
    }
    // When targets must follow, earlier chains are refused: from chain 2, index 1 gives null,
    // while 2 and above are reachable.
    if (track < 0 || track >= subChain->ChainCount() || (follow && track < subChain->ChainIndexOf(own))) {
      return nullptr;
    }
    return subChain->Chain(track);
  }
  if (own->Track()) {
    TPlayerSong* song = own->Song();
    if (!song || track < 0 || track >= song->TrackCount() || (follow && track < own->Track()->Index())) {
      return nullptr;
    }
    return song->Track(track)->DeviceChain();
  }
  // Sample effect chains reach their instrument's other chains once the instrument's audio
  // side lists them; until then nothing is reached from there.
  return nullptr;
}

TDspDevice* TMetaDspDevice::FindTargetDevice(int link) const {
  TPlayerDspDeviceChain* chain = FindTargetChain(link);
  if (!chain) {
    return nullptr;
  }
  const int device = mTargets[static_cast<std::size_t>(link)].mDevice;
  if (device < 0 || device >= chain->DeviceCount()) {
    return nullptr;
  }
  // Order inside a chain matters only for the own chain; FindTargetChain has already refused
  // earlier ones. With this device at index 3, index 2 is refused, but 3, the device itself, is
  // allowed.
  if (TargetsMustFollow() && chain == ParentChain()) {
    for (int index = 0; index < chain->DeviceCount(); ++index) {
      if (chain->Device(index) == this) {
        if (device < index) {
          return nullptr;
        }
        break;
      }
    }
  }
  return chain->Device(device);
}

// Covers the routing parameters of all links, not just the sending one. Minimum and maximum are
// not included, so a link may drive those.
bool TMetaDspDevice::IsOwnRoutingParameter(const TFilterDeviceParameter* parameter) const {
  for (int link = 0; link < mTargetCount; ++link) {
    const TMetaDeviceLink& documentLink = mpMetaDocument->Link(link);
    if (parameter == &documentLink.Track() || parameter == &documentLink.Effect() ||
        parameter == &documentLink.Parameter()) {
      return true;
    }
  }
  return false;
}

bool TMetaDspDevice::IsMasterTempoParameter(TDspDevice& target, const TFilterDeviceParameter* parameter) {
  const auto* master = dynamic_cast<const TMasterTrackMixerDevice*>(target.Document());
  const TPlayerDspDeviceChain* chain = target.ParentChain();
  // The mixer counts only as the first device of its chain; the document type alone is not enough.
  if (!master || !chain || chain->DeviceCount() == 0 || chain->Device(0) != &target) {
    return false;
  }
  return parameter == &master->BpmAutomator() || parameter == &master->LpbAutomator() ||
         parameter == &master->TplAutomator();
}

// ---- sending

void TMetaDspDevice::SendValue(float normalized, int lineDelay, int link) {
  if (link < 0 || link >= mTargetCount || !IsEffectivelyActive()) {
    return;
  }
  TTarget& record = mTargets[static_cast<std::size_t>(link)];
  // A value that arrives while the link is busy is dropped, not kept for later. This also ends
  // loops: if setting the target leads back to this link within the same call, the count is
  // already 1 and the inner call returns.
  if (record.mBusy.load(std::memory_order_acquire) > 0) {
    return;
  }
  const TMetaBusyScope busy(record.mBusy);
  TDspDevice* target = FindTargetDevice(link);
  const int parameter = record.mParameter;
  if (!target || parameter < 0 || parameter >= target->ParameterCount()) {
    return;
  }
  const TFilterDeviceParameter* targetParameter = target->Parameter(parameter);
  // Sending to these would re-aim the links from within a send.
  if (target == this && IsOwnRoutingParameter(targetParameter)) {
    return;
  }
  TPlayerSongEngine* engine = Engine();
  if (engine && IsMasterTempoParameter(*target, targetParameter)) {
    // The command holds a reference, so the device stays alive until the engine's queue is done
    // with it. Without an engine, a tempo parameter is set directly like any other.
    if (auto* command = new TMetaDeviceAudioTimeAutomationCommand(target, true, parameter, normalized)) {
      engine->SubmitAudioTimeAutomation(command);
    }
    return;
  }
  if (engine && engine->mSamplesDoneInBlock == -1) {
    const TPlayerDspDeviceChain* own = ParentChain();
    // Shifts the frame by the difference between the two latency offsets. With a sub-block offset
    // of 64, a target at 100 and this device at 30 give 134; a target at 0 and this device at 100
    // give -36, which is clamped to 0.
    const int offset = (own ? own->CurrentSubBlockOffset() : 0) + target->LatencyOffset() - LatencyOffset();
    if (auto* command = new TMetaDeviceAudioTimeAutomationCommand(target, false, parameter, normalized)) {
      target->ScheduleCommandAtFrame(command, std::max(0, offset));
    }
    return;
  }
  // Only this direct path uses lineDelay; the two command paths ignore it.
  target->SetParameterNormalizedAt(parameter, normalized, lineDelay);
}

void TMetaDspDevice::CollectAffectedTracks(std::pmr::vector<TDspDevice*>& devices, std::pmr::vector<int32_t>& tracks) {
  // Without the follow rule, the walk goes on only if this device is already listed. Nested calls
  // meet that condition, because a target is listed before its own collection starts.
  if (!TargetsMustFollow() && std::find(devices.begin(), devices.end(), this) == devices.end()) {
    return;
  }
  for (int link = 0; link < mTargetCount; ++link) {
    TDspDevice* target = FindTargetDevice(link);
    const int parameter = mTargets[static_cast<std::size_t>(link)].mParameter;
    if (!target || parameter < 0 || parameter >= target->ParameterCount()) {
      continue;
    }
    // A device was found for this link, so its chain is not null here.
    const TPlayerTrack* track = FindTargetChain(link)->FindTrack();
    if (!track) {
      continue;
    }
    if (std::find(tracks.begin(), tracks.end(), track->Index()) == tracks.end()) {
      tracks.push_back(track->Index());
    }
    if (std::find(devices.begin(), devices.end(), target) == devices.end()) {
      // Listing the target before descending ends cycles: two devices that point at each other are
      // each entered from here once at most.
      devices.push_back(target);
      target->CollectAffectedTracks(devices, tracks);
    }
  }
}

// ---- the command

TMetaDeviceAudioTimeAutomationCommand::TMetaDeviceAudioTimeAutomationCommand(TDspDevice* device, bool holdReference,
                                                                             int parameter, float value)
    : mpDevice(device), mHoldsReference(holdReference), mParameter(parameter), mValue(value) {
  if (mHoldsReference) {
    mpDevice->AddReference();
  }
}

TMetaDeviceAudioTimeAutomationCommand::~TMetaDeviceAudioTimeAutomationCommand() {
  if (mHoldsReference) {
    mpDevice->Release();
  }
}

void TMetaDeviceAudioTimeAutomationCommand::Execute() {
  // Checked again at execution, because the device may have left its chain since the command was
  // made. The value is then dropped.
  if (mpDevice->ParentChain() && mParameter >= 0 && mParameter < mpDevice->ParameterCount()) {
    mpDevice->Parameter(mParameter)->SetAudioValueNormalized(mValue);
  }
}
