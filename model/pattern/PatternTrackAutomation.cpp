/*
 * Holds the automation envelopes of one pattern slot, found by device index and parameter index,
 * and carries them between slots whose device chains may differ. Additions and removals go through
 * the document list, whose events attach or detach the content listener and are sent on as the
 * automation's own added, removed and changed events. Copying and pasting first resolve where a
 * source envelope belongs in this track's chain and then write its points. Indices and line count
 * are set from outside; the line count must be current before envelopes are created or copied,
 * since their length is taken from it.
 */
#include "model/pattern/PatternTrackAutomation.h"

#include "base/core/AssignIfChanged.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternSongContext.h"
#include "model/tracks/SequencerTrack.h"

namespace {

// Null when the sender is no list element event or its node is another type; the list listeners
// then ignore the call.
TPatternTrackEnvelope* EnvelopeOfListEvent(TObservable* sender) {
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  return event ? dynamic_cast<TPatternTrackEnvelope*>(event->Node()) : nullptr;
}

}  // namespace

// An envelope that caches no indices takes those of the automation that holds it
// (PatternTrackEnvelope.h), asked beside the automation.
int TPatternTrackEnvelope::GetTrackIndex() const {
  // Zero is a real track, so only a negative value counts as not cached.
  if (mCachedTrackIndex >= 0) {
    return mCachedTrackIndex;
  }
  const auto* automation = dynamic_cast<const TPatternTrackAutomation*>(GetParentNode());
  return automation ? automation->GetTrackIndex() : -1;
}

// Falls back separately from the track index, so an envelope can cache one of the two and inherit
// the other.
int TPatternTrackEnvelope::GetPatternIndex() const {
  if (mCachedPatternIndex >= 0) {
    return mCachedPatternIndex;
  }
  const auto* automation = dynamic_cast<const TPatternTrackAutomation*>(GetParentNode());
  return automation ? automation->GetPatternIndex() : -1;
}

TPatternTrackAutomation::TPatternTrackAutomation() : mpEnvelopes(new TDocumentList<TPatternTrackEnvelope>()) {
  // The flags make the list part of the saved document and of undo.
  AddNodeMember(mpEnvelopes.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpEnvelopes), kXmlReadWrite | kUndoable);
  InitTypeName();
  // Listening to the list rather than hooking inside AddEnvelope and RemoveEnvelope lets changes
  // made directly on the list take the same path.
  mpEnvelopes->AddedObservable().AddNotifier(this, &TPatternTrackAutomation::OnEnvelopeAdded,
                                             TObservable::kDeliverInObserverRole);
  mpEnvelopes->RemovedObservable().AddNotifier(this, &TPatternTrackAutomation::OnEnvelopeRemoved,
                                               TObservable::kDeliverInObserverRole);
}

TPatternTrackAutomation::~TPatternTrackAutomation() {
  for (int i = 0; i < mpEnvelopes->Count(); ++i) {
    TPatternTrackEnvelope* envelope = mpEnvelopes->At(i);
    // An envelope still referenced elsewhere can outlive this object, and its listener would then
    // call into a destroyed automation.
    if (envelope->ContentChangedObservable().HasNotifier(this, &TPatternTrackAutomation::OnEnvelopeContentChanged)) {
      envelope->ContentChangedObservable().RemoveNotifier(this, &TPatternTrackAutomation::OnEnvelopeContentChanged);
    }
  }
}

TPatternSongContext* TPatternTrackAutomation::Song() const { return PatternSongContextOf(*this); }

void TPatternTrackAutomation::SetPatternIndex(int index, bool isExplicit) {
  mExplicitIndices = isExplicit;
  mPatternIndex = index;
  for (int i = 0; i < mpEnvelopes->Count(); ++i) {
    TPatternTrackEnvelope* envelope = mpEnvelopes->At(i);
    // SetCachedIndices takes both values, so the track index is read back and written again. An
    // inherited index becomes a cached one here: with nothing cached and an automation on track 3,
    // setting pattern 5 stores 3 and 5.
    envelope->SetCachedIndices(envelope->GetTrackIndex(), index);
  }
}

void TPatternTrackAutomation::SetTrackIndex(int index, bool isExplicit) {
  mExplicitIndices = isExplicit;
  // The explicit flag is already stored at this point, so a call with an unchanged index can still
  // alter it; only the pass over the envelopes is skipped.
  if (!AssignIfChanged(mTrackIndex, index)) {
    return;
  }
  for (int i = 0; i < mpEnvelopes->Count(); ++i) {
    TPatternTrackEnvelope* envelope = mpEnvelopes->At(i);
    envelope->SetCachedIndices(index, envelope->GetPatternIndex());
  }
}

void TPatternTrackAutomation::SetNumberOfLines(int count) {
  mNumberOfLines = count;
  const TInternalChangeScope internal(GetDocumentRoot());
  for (int i = 0; i < mpEnvelopes->Count(); ++i) {
    // Length is counted in envelope time units, not lines: 64 lines give 64 times kUnitsPerLine.
    mpEnvelopes->At(i)->Envelope().mLength = count * TPatternTrackEnvelope::kUnitsPerLine;
  }
}

bool TPatternTrackAutomation::HasEnvelope(int deviceIndex, int parameterIndex) const {
  return mpEnvelopes->Count() > 0 && FindEnvelope(deviceIndex, parameterIndex) != nullptr;
}

// Linear search in list order; if two envelopes share a device and parameter, the first one is
// returned.
TPatternTrackEnvelope* TPatternTrackAutomation::FindEnvelope(int deviceIndex, int parameterIndex) const {
  for (int i = 0; i < mpEnvelopes->Count(); ++i) {
    TPatternTrackEnvelope* envelope = mpEnvelopes->At(i);
    if (envelope->mDeviceIndex.Value() == deviceIndex && envelope->mParameterIndex.Value() == parameterIndex) {
      return envelope;
    }
  }
  return nullptr;
}

// Climbs from the parameter to its device and on to the chain, giving null if a link is absent.
// The chain is not compared with this track's, so the caller must pass a parameter of this track's
// devices.
TPatternTrackEnvelope* TPatternTrackAutomation::FindEnvelopeOfParameter(
    const TFilterDeviceParameter* parameter) const {
  const TFilterDevice* device = parameter ? TFilterDeviceParameter::GetOwningFilterDevice(parameter) : nullptr;
  const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  if (!chain) {
    return nullptr;
  }
  return FindEnvelope(chain->IndexOfDevice(device), parameter->IndexInDevice());
}

TPatternTrackEnvelope* TPatternTrackAutomation::CreateEnvelope(int deviceIndex, int parameterIndex,
                                                               TEnvelope::TPolarity polarity, float valueQuantum,
                                                               int timeQuantum,
                                                               const std::vector<TEnvelopePoint>& points) {
  // The local pointer owns the envelope until the list takes it; the returned raw pointer is valid
  // only while something else, normally the list, keeps it.
  const TPtr<TPatternTrackEnvelope> envelope(new TPatternTrackEnvelope(deviceIndex, parameterIndex,
                                                                       TEnvelope::kPoints, polarity,
                                                                       valueQuantum, timeQuantum, points,
                                                                       mNumberOfLines));
  AddEnvelope(envelope.Get());
  return envelope.Get();
}

// Does not look for an envelope with the same device and parameter; callers that need the pair to
// be unique check or remove first.
void TPatternTrackAutomation::AddEnvelope(TPatternTrackEnvelope* envelope) {
  // Set before the append because listeners hear of the coming change before the envelope is in
  // the list, when it has no automation to inherit indices from.
  envelope->SetCachedIndices(GetTrackIndex(), GetPatternIndex());
  mpEnvelopes->AppendNode(envelope);
}

void TPatternTrackAutomation::RemoveEnvelope(int deviceIndex, int parameterIndex) {
  if (TPatternTrackEnvelope* envelope = FindEnvelope(deviceIndex, parameterIndex)) {
    mpEnvelopes->RemoveAt(mpEnvelopes->IndexOf(envelope));
  }
}

// Removes one at a time so that each envelope passes through OnEnvelopeRemoved.
void TPatternTrackAutomation::RemoveAllEnvelopes() {
  while (mpEnvelopes->Count() > 0) {
    mpEnvelopes->RemoveAt(0);
  }
}

// Merges rather than replaces: envelopes here without a counterpart in the other automation stay,
// and source envelopes with no matching device are skipped.
void TPatternTrackAutomation::CopyEnvelopesFrom(const TPatternTrackAutomation& other) {
  for (int i = 0; i < other.mpEnvelopes->Count(); ++i) {
    CopyEnvelope(*other.mpEnvelopes->At(i));
  }
}

// Has three outcomes: an existing envelope, only a device index where one may be created, or
// neither, which makes the callers skip the source. For a source on device 2 named "Bass EQ", a
// chain with "Bass EQ" at 4 and another name at 2 gives index 4.
TPatternTrackAutomation::TEnvelopeDestination TPatternTrackAutomation::ResolveDestination(
    const TPatternTrackEnvelope& source) const {
  TEnvelopeDestination destination;
  // The source device is looked up in the source's song and the destination in this one's, so the
  // two songs may differ.
  const TFilterDevice* sourceDevice = source.GetDevice(PatternSongContextOf(source));
  const TPatternSongContext* song = Song();
  const int track = GetTrackIndex();
  if (!sourceDevice || !source.GetParameter() || !song || track < 0 || track >= song->Tracks().Count()) {
    return destination;
  }
  const TTrackFilterDeviceChain& chain = song->Tracks().At(track)->FilterDevices();
  const int sourceIndex = source.mDeviceIndex.Value();
  const TFilterDevice* atSameIndex = chain.GetDevice(sourceIndex);
  // The index alone is not enough, as another track can hold a different device at that position.
  const bool sameName = atSameIndex && atSameIndex->DisplayName() == sourceDevice->DisplayName();
  if (sameName) {
    if (TPatternTrackEnvelope* existing = FindEnvelope(sourceIndex, source.mParameterIndex.Value())) {
      destination.mEnvelope = existing;
      return destination;
    }
    destination.mDeviceIndex = sourceIndex;
    return destination;
  }
  // The first pass compares display names, the second device names. The loop ends once an index is
  // found, so a device name match cannot override a display name match; within a pass the lowest
  // index wins.
  for (int pass = 0; pass < 2 && destination.mDeviceIndex < 0; ++pass) {
    for (int i = 0; i < chain.DeviceCount(); ++i) {
      const TFilterDevice* device = chain.GetDevice(i);
      const bool matches = pass == 0 ? device->DisplayName() == sourceDevice->DisplayName()
                                     : device->DeviceName() == sourceDevice->DeviceName();
      if (matches) {
        destination.mDeviceIndex = i;
        break;
      }
    }
  }
  return destination;
}

// Takes play mode, polarity and quanta from the source but starts without points; the caller fills
// them in.
TPatternTrackEnvelope* TPatternTrackAutomation::AddNewEnvelopeFor(const TPatternTrackEnvelope& source,
                                                                  int deviceIndex) {
  const TEnvelope& curve = source.Envelope();
  const TPtr<TPatternTrackEnvelope> envelope(new TPatternTrackEnvelope(
      deviceIndex, source.mParameterIndex.Value(), curve.mPlayMode.EnumValue(), curve.mPolarity.EnumValue(),
      curve.ValueQuantum(), curve.TimeQuantum(), {}, mNumberOfLines));
  AddEnvelope(envelope.Get());
  return envelope.Get();
}

void TPatternTrackAutomation::CopyEnvelope(const TPatternTrackEnvelope& source) {
  const TEnvelopeDestination destination = ResolveDestination(source);
  TPatternTrackEnvelope* target = destination.mEnvelope;
  if (!target && destination.mDeviceIndex >= 0) {
    // A device found by name may already have an envelope for this parameter, which
    // ResolveDestination does not report on that path. It is replaced whole, so the pair stays
    // unique.
    RemoveEnvelope(destination.mDeviceIndex, source.mParameterIndex.Value());
    target = AddNewEnvelopeFor(source, destination.mDeviceIndex);
  }
  if (!target) {
    return;
  }
  target->Envelope().AssignPoints(source.Envelope());
  // The source may come from a pattern of another length: copied from 128 lines into 64, the
  // envelope ends at 64 lines.
  target->Envelope().mLength = mNumberOfLines * TPatternTrackEnvelope::kUnitsPerLine;
}

void TPatternTrackAutomation::PasteEnvelope(const TPatternTrackEnvelope& source, int line) {
  const TEnvelopeDestination destination = ResolveDestination(source);
  TPatternTrackEnvelope* target = destination.mEnvelope;
  if (!target && destination.mDeviceIndex >= 0) {
    // Unlike CopyEnvelope, keeps an envelope already there, since removing it would lose the
    // points the paste is to be merged with.
    target = FindEnvelope(destination.mDeviceIndex, source.mParameterIndex.Value());
    if (!target) {
      target = AddNewEnvelopeFor(source, destination.mDeviceIndex);
    }
  }
  if (!target) {
    return;
  }
  target->Envelope().PasteEnvelopeAt(source.Envelope(), line * TPatternTrackEnvelope::kUnitsPerLine);
  target->Envelope().mLength = mNumberOfLines * TPatternTrackEnvelope::kUnitsPerLine;
}

// The source only holds the observers; each notification goes out on a fresh event with its own
// indices, parameter and envelope, and nothing is built when nobody listens.
template <class TEvent>
void TPatternTrackAutomation::SendAutomationEvent(TEvent& source, TFilterDeviceParameter* parameter,
                                                  TPatternTrackEnvelope* envelope, int code) {
  if (!source.HasNotifiers()) {
    return;
  }
  const TPtr<TEvent> event(new TEvent(GetPatternIndex(), GetTrackIndex(), parameter, envelope));
  event->CopyNotifiersFrom(source);
  event->Notify(code);
}

void TPatternTrackAutomation::OnEnvelopeAdded(TObservable* sender, int code) {
  TPatternTrackEnvelope* envelope = EnvelopeOfListEvent(sender);
  if (!envelope || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  if (code == TObservable::kDidChange) {
    // Repeated for envelopes that reached the list without AddEnvelope.
    envelope->SetCachedIndices(GetTrackIndex(), GetPatternIndex());
    envelope->ContentChangedObservable().AddNotifier(this, &TPatternTrackAutomation::OnEnvelopeContentChanged,
                                                     TObservable::kDeliverInObserverRole);
  }
  SendAutomationEvent(mAdded, envelope->GetParameter(), envelope, code);
}

void TPatternTrackAutomation::OnEnvelopeRemoved(TObservable* sender, int code) {
  TPatternTrackEnvelope* envelope = EnvelopeOfListEvent(sender);
  if (!envelope || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  // The content listener stays attached through the will-change call and goes only once the
  // removal has happened.
  if (code == TObservable::kDidChange &&
      envelope->ContentChangedObservable().HasNotifier(this, &TPatternTrackAutomation::OnEnvelopeContentChanged)) {
    envelope->ContentChangedObservable().RemoveNotifier(this, &TPatternTrackAutomation::OnEnvelopeContentChanged);
  }
  // A removed envelope has no document of its own any more: its parameter is found through
  // the automation's song.
  SendAutomationEvent(mRemoved, envelope->GetParameter(Song()), envelope, code);
}

// Passes on both the call before and the one after a content change, so observers of mChanged can
// compare the two states.
void TPatternTrackAutomation::OnEnvelopeContentChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TPatternTrackEnvelopeContentChangedObservable*>(sender);
  TPatternTrackEnvelope* envelope = event ? event->mEnvelope.Get() : nullptr;
  if (!envelope || (code != TObservable::kWillChange && code != TObservable::kDidChange)) {
    return;
  }
  SendAutomationEvent(mChanged, envelope->GetParameter(), envelope, code);
}
