/*
 * Holds the outputs of a send device and keeps each output's receiver number on the same send
 * while tracks are inserted, removed or swapped. The Register methods add the outputs' members
 * under names that depend on the number of outputs. Once attached to a song, the device watches
 * the list and names observables of its container; a change there refreshes the outputs' statuses
 * and names, then the link target name, and is then told through the device's own bang. The track
 * callbacks turn list indices into receiver numbers through ToReceiverIndex, where -1 in an output
 * means no receiver.
 */
#include "model/devices/MultiSendDevice.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/SongContext.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"

namespace {
// No receiver index: a track that is no send track.
constexpr int kNoMultiSendReceiver = -2;
}  // namespace

TMultiSendDevice::TMultiSendDevice(const TString& identifier, int outputCount)
    : TEffectDevice(identifier, TString(), TString()) {
  // The outputs must exist before the Register methods run, since those reach them by index;
  // nothing is registered here.
  for (int i = 0; i < outputCount; ++i) {
    mOutputs.emplace_back(new TMultiSendDeviceOutput(*this, i));
  }
}

TMultiSendDevice::~TMultiSendDevice() { StopWatching(); }

TMultiSendDevice* TMultiSendDeviceOutput::Device() const {
  return static_cast<TMultiSendDevice*>(mDevice.Get());
}

TMultiSendDevice::TSendPlace TMultiSendDevice::Place() const {
  const TFilterDeviceContainer* container = GetOwningDeviceContainer(this);
  // A device without a container counts as kSendPlaceOther, where no receiver numbers exist.
  switch (container ? container->ChainPlace() : TFilterDeviceContainer::kChainPlaceNone) {
    case TFilterDeviceContainer::kChainPlaceTrack:
      return kSendPlaceTrackChain;
    case TFilterDeviceContainer::kChainPlaceSampleEffects:
      return kSendPlaceEffectChain;
    case TFilterDeviceContainer::kChainPlaceNone:
      break;
  }
  return kSendPlaceOther;
}

// ---- registration

TString TMultiSendDevice::OutputMemberName(const char16_t* name, int index) const {
  // A single output gives "mSendAmount"; with two or more, index 0 gives "mOut1SendAmount". Saved
  // element names derive from these, so a change here would lose values in existing documents.
  if (OutputCount() < 2) {
    return TString(u"m") + TString(name);
  }
  return TString(u"mOut") + IntToString(index + 1, TString(u"%d")) + TString(name);
}

void TMultiSendDevice::RegisterSendAmount(int index) {
  AddParameterMember(&Output(index).Amount(), OutputMemberName(u"SendAmount", index));
}

void TMultiSendDevice::RegisterSendPan() { AddParameterMember(&Output(0).Panning(), OutputMemberName(u"SendPan", 0)); }

void TMultiSendDevice::RegisterDestSendTrack(int index) {
  AddParameterMember(&Output(index).Receiver(), OutputMemberName(u"DestSendTrack", index));
}

void TMultiSendDevice::RegisterMuteSource(int index) {
  AddObservableMember(Output(index).mMuteSource, MemberNameToElementName(OutputMemberName(u"MuteSource", index)),
                      kXmlReadWrite | kUndoable);
}

void TMultiSendDevice::RegisterSmoothParameterChanges() {
  AddObservableMember(mSmoothParameterChanges, LUMBO_MEMBER_ELEMENT_NAME(mSmoothParameterChanges),
                      kXmlReadWrite | kUndoable);
}

void TMultiSendDevice::RegisterApplyPostVolume() {
  AddObservableMember(mApplyPostVolume, LUMBO_MEMBER_ELEMENT_NAME(mApplyPostVolume), kXmlReadWrite | kUndoable);
}

// ---- watching the receivers

void TMultiSendDevice::OnAttachedToRoot(TDocumentRoot* root) {
  TEffectDevice::OnAttachedToRoot(root);
  if (!dynamic_cast<TSongContext*>(root)) {
    return;
  }
  // Ending earlier watches first keeps a repeated attach from adding the notifiers twice.
  StopWatching();
  if (const TFilterDeviceContainer* container = GetOwningDeviceContainer(this)) {
    mpWatchedList = container->PlaceListObservable();
    mpWatchedNames = container->PlaceNamesObservable();
  }
  if (mpWatchedList && mpWatchedNames) {
    mpWatchedList->AddNotifier(this, &TMultiSendDevice::OnReceiversListChanged);
    mpWatchedNames->AddNotifier(this, &TMultiSendDevice::OnReceiversListChanged);
  }
  // The observables tell only of later changes, so the present state is read once here.
  UpdateReceiverStatuses();
  UpdateReceiverNames();
}

void TMultiSendDevice::OnDetachedFromRoot(TDocumentRoot* root) {
  StopWatching();
  // Each output watches its receiver's name by itself; StopWatching ends only the device's own two
  // watches.
  for (const TPtr<TMultiSendDeviceOutput>& output : mOutputs) {
    output->StopWatchingName();
  }
  TEffectDevice::OnDetachedFromRoot(root);
}

void TMultiSendDevice::StopWatching() {
  // Each pointer is cleared when its observable detaches (code 1), also when it dies first.
  for (TObservable* watched : {mpWatchedList, mpWatchedNames}) {
    // The loop runs over copies of both pointers, so a member cleared during RemoveNotifier does
    // not disturb it.
    if (watched) {
      watched->RemoveNotifier(this, &TMultiSendDevice::OnReceiversListChanged);
    }
  }
  mpWatchedList = nullptr;
  mpWatchedNames = nullptr;
}

void TMultiSendDevice::OnReceiversListChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierDetached) {
    if (sender == mpWatchedList) {
      mpWatchedList = nullptr;
    }
    if (sender == mpWatchedNames) {
      mpWatchedNames = nullptr;
    }
    return;
  }
  // The refresh waits for the change to be done, since before that the old state would be read
  // again.
  if (code != TObservable::kDidChange) {
    return;
  }
  UpdateReceiverStatuses();
  UpdateReceiverNames();
  // Sent last, so that observers find the statuses and names already refreshed.
  mReceiversChanged.Notify(TObservable::kDidChange);
}

void TMultiSendDevice::OnAfterLoading(bool succeeded) {
  TEffectDevice::OnAfterLoading(succeeded);
  // Loading may have set other receiver numbers, so what was derived from them is computed again.
  UpdateReceiverStatuses();
  UpdateReceiverNames();
}

void TMultiSendDevice::UpdateReceiverStatuses() {
  for (const TPtr<TMultiSendDeviceOutput>& output : mOutputs) {
    output->UpdateReceiverStatus();
  }
}

void TMultiSendDevice::UpdateReceiverNames() {
  for (const TPtr<TMultiSendDeviceOutput>& output : mOutputs) {
    output->UpdateReceiverName();
  }
  // Must follow the loop, as it joins the names the outputs have just updated.
  UpdateLinkTargetName();
}

void TMultiSendDevice::UpdateLinkTargetName() {
  TString list;
  bool any = false;
  for (const TPtr<TMultiSendDeviceOutput>& output : mOutputs) {
    const int receiver = output->ReceiverIndex();
    if (receiver == -1) {
      continue;
    }
    const TString& name = output->ReceiverName().Value();
    list += any ? TString(u",") : TString();
    // A receiver without a name is shown by its number counted from 1, with two digits: receivers
    // 0, named "Reverb", and 2, unnamed, give "#S>Reverb,03". Outputs without a receiver are left
    // out.
    list += name.IsEmpty() ? IntToString(receiver + 1, TString(u"%.2d")) : name;
    any = true;
  }
  SetLinkTargetName(TString(u"#S>") + (any ? list : ExpandProductPlaceholders(TString(u"None"))));
}

// ---- following the receivers' lists

int TMultiSendDevice::ToReceiverIndex(int index) const {
  switch (Place()) {
    case kSendPlaceTrackChain:
      if (const TSongContext* song = OwningSongContext(*this)) {
        // The sends come after the sequencer tracks and one more entry: with 8 sequencer tracks,
        // index 9 is receiver 0 and index 10 is receiver 1. Earlier indices give negative numbers,
        // so callers must not take those for sends.
        return index - (song->GetSequencerTrackCount() + 1);
      }
      return kNoMultiSendReceiver;
    case kSendPlaceEffectChain:
      return index;
    case kSendPlaceOther:
      break;
  }
  return kNoMultiSendReceiver;
}

void TMultiSendDevice::OnTrackInserted(const TRange<int>& range, int delta) {
  if (Place() == kSendPlaceOther) {
    return;
  }
  const int offset = ToReceiverIndex(0);
  // The range holds the list indices that move by delta. With 8 sequencer tracks the offset is -9,
  // so the range 10 to 12 with delta 1 covers receivers 1 to 3: receiver 2 becomes 3 and receiver
  // 0 stays. For a negative delta, first must be above 0, or receiver 0 would become -1, which
  // means none.
  const int first = range.Min() + offset;
  const int last = range.Max() + offset;
  // Tracks before the sends move no send number.
  if (!((delta > 0 && first >= 0) || (delta < 0 && first > 0))) {
    return;
  }
  for (const TPtr<TMultiSendDeviceOutput>& output : mOutputs) {
    const int receiver = output->ReceiverIndex();
    if (receiver != -1 && receiver >= first && receiver <= last) {
      output->Receiver().mValue = static_cast<float>(receiver + delta);
    }
  }
}

void TMultiSendDevice::OnTrackRemoved(int index) {
  const int removed = ToReceiverIndex(index);
  // This also keeps the -1 of the entry before the first send from matching outputs that have no
  // receiver.
  if (removed < 0) {
    return;
  }
  for (const TPtr<TMultiSendDeviceOutput>& output : mOutputs) {
    if (output->ReceiverIndex() == removed) {
      // Only the outputs that pointed at the removed send are cleared; higher numbers move down
      // through OnTrackInserted with a negative delta. That shift has to come after this call, or
      // the next send would already have the removed number and lose its outputs.
      output->Receiver().mValue = -1.0f;
    }
  }
}

void TMultiSendDevice::OnTracksSwapped(int first, int second) {
  const int a = ToReceiverIndex(first);
  const int b = ToReceiverIndex(second);
  for (const TPtr<TMultiSendDeviceOutput>& output : mOutputs) {
    const int receiver = output->ReceiverIndex();
    // Without this, an output with no receiver would match an index that maps to -1 and be given a
    // send.
    if (receiver == -1) {
      continue;
    }
    // The number read before the swap decides, so each output changes at most once: with a 1 and b
    // 2, receiver 1 becomes 2 and receiver 2 becomes 1.
    if (receiver == a) {
      output->Receiver().mValue = static_cast<float>(b);
    } else if (receiver == b) {
      output->Receiver().mValue = static_cast<float>(a);
    }
  }
}
