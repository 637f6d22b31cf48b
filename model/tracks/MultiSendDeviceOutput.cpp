/*
 * Resolves an output's receiver number to the chain it feeds, and derives a short name and a
 * warning text from it. The target is looked up anew on each call, among the song's send tracks or
 * a sample generator's effect chains, depending on where the device sits. A change of the number
 * or of the target's name is passed to the device, which is asked to update names and statuses as
 * a whole. One target name is watched at a time, and mpWatchedName remembers it so that the
 * notifier can be removed again.
 */
#include "model/tracks/MultiSendDeviceOutput.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/MultiSendDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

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

// The amount starts at full and the panning at 0.5, the middle of its bipolar 0 to 1 range. The
// receiver is a quantized number up to 255 that starts at 0, the first send track or effect chain.
TMultiSendDeviceOutput::TMultiSendDeviceOutput(TMultiSendDevice& device, int index)
    : TObserver(kThreadRoleGui),
      mIndex(index),
      mDevice(&device),
      mpAmount(NewMultiSendParameter(u"Amount", index, 1.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kMixerAndDevice)),
      mpPanning(NewMultiSendParameter(u"Panning", index, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpReceiver(NewMultiSendParameter(u"Receiver", index, 255.0f, 0.0f, TFilterDeviceParameter::kQuantized,
                                       TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {
  mpAmount->SetValueConverter(TPtr<TValueConverter<float>>(new TVolumeValueConverter(0.0f, 1.0f)));
  mpPanning->SetValueConverter(TPtr<TValueConverter<float>>(new TPanValueConverter()));
  mpReceiver->mValue.AddNotifier(this, &TMultiSendDeviceOutput::OnReceiverChanged);
}

// The watched name belongs to another track or chain, so the notifier there has to go before this
// output does.
TMultiSendDeviceOutput::~TMultiSendDeviceOutput() { StopWatchingName(); }

// 2.4 gives 2 and 2.5 gives 3. The test for negative values comes first because the cast cuts
// toward zero: -0.7 would otherwise become 0, a real receiver.
int TMultiSendDeviceOutput::ReceiverIndex() const {
  const float value = mpReceiver->mValue.Value();
  return value < 0.0f ? -1 : static_cast<int>(value + 0.5f);
}

// Null means that the number leads nowhere: no song, a number out of range, or a device that sits
// in neither kind of chain.
TFilterDeviceContainer* TMultiSendDeviceOutput::ReceiverTarget() const {
  const TMultiSendDevice* device = Device();
  const TKorvaneSong* song = device ? dynamic_cast<const TKorvaneSong*>(device->GetDocumentRoot()) : nullptr;
  if (!song) {
    return nullptr;
  }
  const int receiver = ReceiverIndex();
  TFilterDeviceContainer* container = TFilterDevice::GetOwningDeviceContainer(device);
  if (dynamic_cast<TTrackFilterDeviceChain*>(container)) {
    // The count includes the master, so there is one send fewer. With 8 sequencer tracks, the
    // master and 2 sends, the count is 3, receivers 0 and 1 are valid, and they stand at track
    // indices 9 and 10, after the master at 8.
    if (receiver < 0 || receiver >= song->GetMasterAndSendTrackCount() - 1) {
      return nullptr;
    }
    return &song->Tracks().At(song->GetSequencerTrackCount() + 1 + receiver)->FilterDevices();
  }
  if (dynamic_cast<TSampleFilterDeviceChain*>(container)) {
    const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(container);
    if (!generator || receiver < 0 || receiver >= generator->DeviceChains().Count()) {
      return nullptr;
    }
    return generator->DeviceChains().At(receiver);
  }
  return nullptr;
}

// The owner and the returned name are set together, and both are null when the target is missing
// or its chain has no track.
TObservableBaseType<TString>* TMultiSendDeviceOutput::TargetName(TDocumentNode*& owner) const {
  TFilterDeviceContainer* target = ReceiverTarget();
  if (auto* trackChain = dynamic_cast<TTrackFilterDeviceChain*>(target)) {
    if (TSequencerTrack* track = trackChain->OwningTrack()) {
      owner = track;
      return &track->mName;
    }
  } else if (auto* effectChain = dynamic_cast<TSampleFilterDeviceChain*>(target)) {
    owner = effectChain;
    return &effectChain->mName;
  }
  owner = nullptr;
  return nullptr;
}

void TMultiSendDeviceOutput::UpdateReceiverName() {
  TDocumentNode* owner = nullptr;
  TObservableBaseType<TString>* name = TargetName(owner);
  TString text;
  if (name) {
    text = name->Value();
    // Shortens the name for display: "Track 03" becomes "03" and "FX Chain 2" becomes "2". A name
    // made of nothing but these words ends up empty.
    text.ReplaceAllNoCase(TString(u"Track"), TString());
    text.ReplaceAllNoCase(TString(u"FX Chain"), TString());
    text.Trim();
  }
  // A mere rename keeps the existing notifier. This matters because the update can be running
  // inside that notifier's own call.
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
  if (TObservableBaseType<TString>* watched = mpWatchedName) {
    watched->RemoveNotifier(this, &TMultiSendDeviceOutput::OnWatchedNameChanged);
  }
  mpWatchedName = nullptr;
}

// An empty text means there is nothing to report. The text does not block anything: ReceiverTarget
// still returns a target that is reported here as not allowed.
void TMultiSendDeviceOutput::UpdateReceiverStatus() {
  const TMultiSendDevice* device = Device();
  const TKorvaneSong* song = device ? dynamic_cast<const TKorvaneSong*>(device->GetDocumentRoot()) : nullptr;
  if (!song) {
    SetMultiSendStatus(mReceiverStatus, u"");
    return;
  }
  const int receiver = ReceiverIndex();
  const bool hasTarget = ReceiverTarget() != nullptr;
  const TMultiSendDevice::TSendPlace place = device->Place();
  const char16_t* status = u"";
  if (place == TMultiSendDevice::kSendPlaceTrackChain) {
    // The cast is unchecked and relies on Place() having reported a track chain.
    const auto* chain = static_cast<const TTrackFilterDeviceChain*>(TFilterDevice::GetOwningDeviceContainer(device));
    const TSequencerTrack* own = chain->OwningTrack();
    if (hasTarget) {
      if (own && own->TrackKind() == TSequencerTrack::kTrackKindSend && own->TrackIndex() >= 0) {
        // Converts the track index to the receiver's numbering: with 8 sequencer tracks, track 10
        // is send 1. From there receiver 1 is the send itself, 0 is an earlier one, and 2 passes
        // without a text.
        const int ownSend = own->TrackIndex() - song->GetSequencerTrackCount() - 1;
        if (receiver == ownSend) {
          status = u"Sending a send to itself is not allowed.";
        } else if (receiver < ownSend) {
          status = u"Sending to a previous send track is not allowed.";
        }
      }
    } else if (song->GetMasterAndSendTrackCount() == 1) {
      // A count of 1 is the master alone.
      status = u"No send tracks available.";
    } else if (receiver == -1) {
      status = u"Linked send track was deleted.";
    } else {
      status = u"Linked send track does not exist.";
    }
  } else if (place == TMultiSendDevice::kSendPlaceEffectChain) {
    const auto* chain =
        static_cast<const TSampleFilterDeviceChain*>(TFilterDevice::GetOwningDeviceContainer(device));
    // Effect chains share the receiver's numbering directly, so no offset is needed as for tracks.
    const int own = GetSampleFxChainIndex(chain);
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

void TMultiSendDeviceOutput::OnReceiverChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  if (TMultiSendDevice* device = Device()) {
    // The whole device is updated, not just the output whose receiver changed.
    device->UpdateReceiverStatuses();
    device->UpdateReceiverNames();
  }
}

void TMultiSendDeviceOutput::OnWatchedNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kNotifierDetached) {
    // A late detach from a formerly watched name must not clear the pointer to the current one. No
    // RemoveNotifier call is needed here, as the link is already gone.
    if (sender == mpWatchedName) {
      mpWatchedName = nullptr;  // the name is gone, or no longer watched
    }
    return;
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  if (TMultiSendDevice* device = Device()) {
    device->UpdateReceiverNames();
    device->UpdateReceiverStatuses();
  }
}
