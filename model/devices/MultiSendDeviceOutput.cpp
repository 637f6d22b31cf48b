/*
 * Gives one output of a sending device its three parameters, turns the receiver number into a
 * chain and keeps two texts about that chain current. A change of the receiver value or of the
 * watched name goes to the owner, which refreshes the statuses and names of its outputs, so one
 * change can reach several of them. ReceiverTarget is the shared lookup: the name and the status
 * both start from it. The device is held weakly and looked up again on each call, so without a
 * device, or without a song around it, there is no target and both texts end up empty.
 */
#include "model/devices/MultiSendDeviceOutput.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/SongContext.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"

namespace {

// Output 0 uses the plain names, output i >= 1 appends a blank and i + 1.
TString MultiSendParameterName(const char16_t* name, int index) {
  return index == 0 ? TString(name) : TString(name) + TString(u" ") + IntToString(index + 1, TString(u"%d"));
}

TFilterDeviceParameter* NewMultiSendParameter(const char16_t* name, int index, float maximum, float defaultValue,
                                              TFilterDeviceParameter::TParameterType type,
                                              TFilterDeviceParameter::TParameterPolarity polarity,
                                              TFilterDeviceParameter::TVisualizationMode visualization) {
  return new TFilterDeviceParameter(MultiSendParameterName(name, index), TRange<float>(0.0f, maximum), defaultValue,
                                    type, polarity, visualization);
}

void SetMultiSendStatus(TObservableBaseType<TString>& status, const char16_t* text) {
  status = ExpandProductPlaceholders(TString(text));
}

}  // namespace

TMultiSendDeviceOutput::TMultiSendDeviceOutput(TMultiSendOutputOwner& device, int index)
    : TObserver(kThreadRoleGui),
      mIndex(index),
      mDevice(&device),
      mpAmount(NewMultiSendParameter(u"Amount", index, 1.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kUnipolar,
                                     TFilterDeviceParameter::kMixerAndDevice)),
      mpPanning(NewMultiSendParameter(u"Panning", index, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpReceiver(NewMultiSendParameter(u"Receiver", index, 255.0f, 0.0f, TFilterDeviceParameter::kQuantized,
                                       TFilterDeviceParameter::kUnipolar,
                                       TFilterDeviceParameter::kDeviceOnly)) {
  mpAmount->SetValueConverter(TPtr<TValueConverter<float>>(new TVolumeValueConverter(0.0f, 1.0f)));
  mpPanning->SetValueConverter(TPtr<TValueConverter<float>>(new TPanValueConverter()));
  // A new receiver number changes both texts, and the summary in the device's name depends on it
  // too, so this goes through the owner instead of updating this output alone.
  mpReceiver->mValue.AddDidChangeNotifier<&TMultiSendDeviceOutput::UpdateOwnerReceivers>(this);
}

// The watched name belongs to the target chain, which can outlive this output, so the notifier has
// to come off here.
TMultiSendDeviceOutput::~TMultiSendDeviceOutput() { StopWatchingName(); }

int TMultiSendDeviceOutput::ReceiverIndex() const {
  const float value = mpReceiver->mValue.Value();
  // Adding 0.5 before the truncating cast rounds: 2.4 gives 2 and 2.5 gives 3. Negative values are
  // sorted out first, because -1 + 0.5 = -0.5 would truncate to 0 and turn a deleted target into
  // the first send.
  return value < 0.0f ? -1 : static_cast<int>(value + 0.5f);
}

TFilterDeviceContainer* TMultiSendDeviceOutput::ReceiverTarget() const {
  TMultiSendOutputOwner* owner = mDevice.Get();
  const TFilterDevice* device = owner ? &owner->SendingDevice() : nullptr;
  const TSongContext* song = device ? OwningSongContext(*device) : nullptr;
  if (!song) {
    return nullptr;
  }
  const int receiver = ReceiverIndex();
  const TFilterDeviceContainer* container = TFilterDevice::GetOwningDeviceContainer(device);
  switch (container ? container->ChainPlace() : TFilterDeviceContainer::kChainPlaceNone) {
    case TFilterDeviceContainer::kChainPlaceTrack:
      // The send tracks follow the sequencer tracks and the master.
      if (receiver < 0 || receiver >= song->GetMasterAndSendTrackCount() - 1) {
        return nullptr;
      }
      // With 8 sequencer tracks the master sits at place 8, so send number 2 is found at 8 + 1 + 2
      // = 11.
      return container->PlaceChainAt(song->GetSequencerTrackCount() + 1 + receiver);
    case TFilterDeviceContainer::kChainPlaceSampleEffects:
      return receiver < 0 ? nullptr : container->PlaceChainAt(receiver);
    case TFilterDeviceContainer::kChainPlaceNone:
      break;
  }
  return nullptr;
}

TObservableBaseType<TString>* TMultiSendDeviceOutput::TargetName(TDocumentNode*& owner) const {
  if (TFilterDeviceContainer* target = ReceiverTarget()) {
    return target->ChainNameValue(owner);
  }
  owner = nullptr;
  return nullptr;
}

void TMultiSendDeviceOutput::UpdateReceiverName() {
  TDocumentNode* owner = nullptr;
  TObservableBaseType<TString>* name = TargetName(owner);
  TString text;
  if (name) {
    // "Track 05" becomes "05" and "FX Chain 2" becomes "2"; the trim removes the blank that the
    // cut leaves behind.
    text = name->Value();
    text.ReplaceAllNoCase(TString(u"Track"), TString());
    text.ReplaceAllNoCase(TString(u"FX Chain"), TString());
    text.Trim();
  }
  // The notifier moves only when the target is a different one, so repeated refreshes never
  // register twice. The old name is released first, since StopWatchingName also clears
  // mpWatchedName.
  if (name != mpWatchedName) {
    StopWatchingName();
    if (name) {
      name->AddNotifier(this, &TMultiSendDeviceOutput::OnWatchedNameChanged);
      mpWatchedName = name;
    }
  }
  mReceiverName = text;
}

void TMultiSendDeviceOutput::StopWatchingName() {
  // Works on a local copy because removing the notifier can call OnWatchedNameChanged with the
  // detached code, which clears the member meanwhile.
  if (TObservableBaseType<TString>* watched = mpWatchedName) {
    watched->RemoveNotifier(this, &TMultiSendDeviceOutput::OnWatchedNameChanged);
  }
  mpWatchedName = nullptr;
}

void TMultiSendDeviceOutput::UpdateReceiverStatus() {
  TMultiSendOutputOwner* owner = mDevice.Get();
  const TFilterDevice* device = owner ? &owner->SendingDevice() : nullptr;
  const TSongContext* song = device ? OwningSongContext(*device) : nullptr;
  if (!song) {
    // Outside a song no receiver can be judged, so an earlier message is cleared rather than left
    // standing.
    SetMultiSendStatus(mReceiverStatus, u"");
    return;
  }
  const int receiver = ReceiverIndex();
  const bool hasTarget = ReceiverTarget() != nullptr;
  // The device's place (TMultiSendDevice::Place): its chain's.
  const TFilterDeviceContainer* container = TFilterDevice::GetOwningDeviceContainer(device);
  const TFilterDeviceContainer::TChainPlace place =
      container ? container->ChainPlace() : TFilterDeviceContainer::kChainPlaceNone;
  const char16_t* status = u"";
  if (place == TFilterDeviceContainer::kChainPlaceTrack) {
    // A send track's own send number; below 0 for the other tracks.
    const int ownSend =
        TFilterDevice::GetOwningDeviceContainer(device)->PlaceIndex() - song->GetSequencerTrackCount() - 1;
    if (hasTarget) {
      // Sends accept only later sends as receivers: from send 1, receivers 0 and 1 get a message
      // and receiver 2 does not. Signal that only moves forward cannot loop back. Other tracks may
      // name any existing send.
      if (ownSend >= 0) {
        if (receiver == ownSend) {
          status = u"Sending a send to itself is not allowed.";
        } else if (receiver < ownSend) {
          status = u"Sending to a previous send track is not allowed.";
        }
      }
    } else if (song->GetMasterAndSendTrackCount() == 1) {
      status = u"No send tracks available.";
    } else if (receiver == -1) {
      status = u"Linked send track was deleted.";
    } else {
      status = u"Linked send track does not exist.";
    }
  } else if (place == TFilterDeviceContainer::kChainPlaceSampleEffects) {
    // Same forward-only rule as for sends, but here the chain's place is compared directly,
    // without an offset.
    const int own = TFilterDevice::GetOwningDeviceContainer(device)->PlaceIndex();
    if (hasTarget) {
      if (receiver == own) {
        status = u"Sending to same FX chain is not allowed.";
      } else if (receiver < own) {
        status = u"Sending to a previous FX chain is not allowed.";
      }
    } else if (receiver == -1) {
      status = u"Linked FX chain was deleted.";
    } else {
      status = u"Linked FX chain does not exist.";
    }
  }
  SetMultiSendStatus(mReceiverStatus, status);
}

void TMultiSendDeviceOutput::UpdateOwnerReceivers() {
  if (TMultiSendOutputOwner* device = mDevice.Get()) {
    device->UpdateReceiverStatuses();
    device->UpdateReceiverNames();
  }
}

void TMultiSendDeviceOutput::OnWatchedNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierDetached) {
    // A late detach message from a name watched earlier must not clear the pointer to the current
    // one, hence the comparison with the sender.
    if (sender == mpWatchedName) {
      mpWatchedName = nullptr;  // the name is gone, or no longer watched
    }
    return;
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  if (TMultiSendOutputOwner* device = mDevice.Get()) {
    device->UpdateReceiverNames();
    device->UpdateReceiverStatuses();
  }
}
