/*
 * Builds the automation envelopes of a pattern slot, resolves the parameter they control and
 * passes on changes of their curves. Both constructors set up the curve first and then call
 * Register, which makes the members known to the document and subscribes to the curve; the
 * destructor ends that subscription. A curve change arrives in OnCurveChanged and leaves as a new
 * event that adds the envelope's position to the curve's snapshot. ReadLegacy fills an existing
 * envelope from one of four old binary layouts and converts old mixer parameter numbers on the
 * way.
 */
#include "model/pattern/PatternTrackEnvelope.h"

#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "document/NamingRules.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternSongContext.h"
#include "model/tracks/SequencerTrack.h"

#include <cstdint>
#include <vector>

namespace {

// Values of the old byte layouts run from 0 to this.
constexpr int kLegacyEnvelopeMaximum = 128;
// Bytes of value data of the layout without a chunk name.
constexpr int32_t kUnnamedLegacyEnvelopeValues = 256;

// The old mixer numbered its parameters differently.
int CurrentMixerParameterIndex(int legacyIndex) {
  // Three indices are moved and the others pass through: 10 becomes 2, while 5 stays 5.
  switch (legacyIndex) {
    case 8:
      return 0;
    case 10:
      return 2;
    case 12:
      return 1;
    default:
      return legacyIndex;
  }
}

}  // namespace

// The envelope's curve event (PatternTrackEnvelopeContentChangedObservable.h), which holds the
// envelope weakly, is made beside it.
TPatternTrackEnvelopeContentChangedObservable::TPatternTrackEnvelopeContentChangedObservable() = default;

TPatternTrackEnvelopeContentChangedObservable::TPatternTrackEnvelopeContentChangedObservable(
    int trackIndex, int patternIndex, int deviceIndex, int parameterIndex, TPatternTrackEnvelope* envelope,
    TEnvelopeData* data)
    : mTrackIndex(trackIndex),
      mPatternIndex(patternIndex),
      mDeviceIndex(deviceIndex),
      mParameterIndex(parameterIndex),
      mEnvelope(envelope),
      mpData(data) {}

TPatternTrackEnvelopeContentChangedObservable::~TPatternTrackEnvelopeContentChangedObservable() = default;

TPatternTrackEnvelope::TPatternTrackEnvelope() : mpEnvelope(new TEnvelope()) {
  // Set before Register subscribes to the curve, so this first setting does not reach
  // OnCurveChanged.
  mpEnvelope->mPlayMode.SetEnumValue(TEnvelope::kLines);
  Register();
}

TPatternTrackEnvelope::TPatternTrackEnvelope(int deviceIndex, int parameterIndex, TEnvelope::TPlayMode playMode,
                                             TEnvelope::TPolarity polarity, float valueQuantum, int timeQuantum,
                                             const std::vector<TEnvelopePoint>& points, int numberOfLines)
    : mDeviceIndex(deviceIndex), mParameterIndex(parameterIndex), mpEnvelope(new TEnvelope()) {
  mpEnvelope->mPlayMode.SetEnumValue(playMode);
  mpEnvelope->mPolarity.SetEnumValue(polarity);
  // Both quanta are set before the points are added, since the points are quantised as they go in.
  mpEnvelope->SetValueQuantum(valueQuantum);
  mpEnvelope->SetTimeQuantum(timeQuantum);
  // Curve time runs in 1/256 lines, so 64 lines give a length of 16384.
  mpEnvelope->mLength = numberOfLines * kUnitsPerLine;
  for (const TEnvelopePoint& point : points) {
    mpEnvelope->AddPoint(point.mTime, point.mValue, point.mCurve);
  }
  Register();
}

void TPatternTrackEnvelope::Register() {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mDeviceIndex, MemberNameToElementName(TString(u"mDeviceIndex")), flags);
  AddObservableMember(mParameterIndex, MemberNameToElementName(TString(u"mParameterIndex")), flags);
  AddNodeMember(mpEnvelope.Get(), MemberNameToElementName(TString(u"mpEnvelope")), flags);
  InitTypeName();
  mpEnvelope->ContentChangedObservable().AddNotifier(this, &TPatternTrackEnvelope::OnCurveChanged,
                                                     TObservable::kDeliverInObserverRole);
}

TPatternTrackEnvelope::~TPatternTrackEnvelope() {
  // The curve is a counted object and can outlive the envelope, so it must not keep a notifier to
  // a destroyed observer.
  mpEnvelope->ContentChangedObservable().RemoveNotifier(this, &TPatternTrackEnvelope::OnCurveChanged);
}

void TPatternTrackEnvelope::SetCachedIndices(int trackIndex, int patternIndex) {
  mCachedTrackIndex = trackIndex;
  mCachedPatternIndex = patternIndex;
}

TFilterDevice* TPatternTrackEnvelope::GetDevice(const TPatternSongContext* song) const {
  const int track = GetTrackIndex();
  // The null test of the song comes first because the last condition reads its tracks. The track
  // index is checked against both bounds here; for the device only an unset index is caught, and
  // the chain answers for one that is too high.
  if (!song || track < 0 || mDeviceIndex.Value() < 0 || mParameterIndex.Value() < 0 ||
      track >= song->Tracks().Count()) {
    return nullptr;
  }
  return song->Tracks().At(track)->FilterDevices().GetDevice(mDeviceIndex.Value());
}

TFilterDeviceParameter* TPatternTrackEnvelope::GetParameter(const TPatternSongContext* song) const {
  const TFilterDevice* device = GetDevice(song);
  return device ? device->ParameterAt(mParameterIndex.Value()) : nullptr;
}

TFilterDeviceParameter* TPatternTrackEnvelope::GetParameter() const {
  // A null song context is fine here, as GetDevice turns it into a null device and so a null
  // parameter.
  return GetParameter(PatternSongContextOf(*this));
}

void TPatternTrackEnvelope::OnCurveChanged(TObservable* sender, int code) {
  // Other codes are dropped, and without observers no event is allocated.
  if ((code != TObservable::kWillChange && code != TObservable::kDidChange) || !mContentChanged.HasNotifiers()) {
    return;
  }
  // The curve's own event carries the snapshot of its content as it was sent.
  const TPtr<TEnvelopeData>& data = static_cast<TEnvelopeContentChangedObservable*>(sender)->Data();
  // A new event is made for each code, so the will-change and did-change events are separate
  // objects, each with the indices as they stand at that moment. The counted pointer keeps the
  // event alive through Notify.
  const TPtr<TPatternTrackEnvelopeContentChangedObservable> event(new TPatternTrackEnvelopeContentChangedObservable(
      GetTrackIndex(), GetPatternIndex(), mDeviceIndex.Value(), mParameterIndex.Value(), this, data.Get()));
  // Observers are attached to the long-lived mContentChanged, so the new event reaches nobody
  // until their notifiers are copied over.
  event->CopyNotifiersFrom(mContentChanged);
  event->Notify(code);
}

void TPatternTrackEnvelope::ReadLegacy(TFile& file, int trackIndex, int patternIndex, int numberOfLines) {
  SetCachedIndices(trackIndex, patternIndex);
  // The chunk names are tried one after another on the same file, so a failed match must leave the
  // read position for the next attempt.
  if (ReadChunkName(TString(u"TrackEnvelope03"), file)) {
    int32_t device = 0;
    int32_t parameter = 0;
    file.ReadInt32(device);
    file.ReadInt32(parameter);
    mDeviceIndex = device;
    mParameterIndex = parameter;
    // This layout stores real points and not one byte per value, and its parameter index is taken
    // as it is, without the mixer conversion below.
    mpEnvelope->ReadLegacyPoints(file, kUnitsPerLine);
    return;
  }
  // The number of value bytes depends on the layout: 256 without a name, a stored count for
  // TrackEnvelope02, and the pattern's number of lines for TrackEnvelope01.
  int32_t count = kUnnamedLegacyEnvelopeValues;
  if (ReadChunkName(TString(u"TrackEnvelope02"), file)) {
    file.ReadInt32(count);
  } else if (ReadChunkName(TString(u"TrackEnvelope01"), file)) {
    count = numberOfLines;
  }
  uint8_t mode = 0;
  file.ReadByte(mode);
  // Mode 0 and unknown modes fall back to lines.
  const TEnvelope::TPlayMode playMode = mode == 1   ? TEnvelope::kPoints
                                        : mode == 2 ? TEnvelope::kCurves
                                                    : TEnvelope::kLines;
  int32_t device = 0;
  int32_t parameter = 0;
  file.ReadInt32(device);
  file.ReadInt32(parameter);
  // A count from the file is checked against what is left before anything is allocated.
  const int64_t left = static_cast<int64_t>(file.Size()) - file.Position();
  // This covers all three sources of the count. A negative one would become a huge size in the
  // cast below, and 256 values with 200 bytes left throw here; a count equal to the rest of the
  // file is accepted.
  if (count < 0 || count > left) {
    throw TReadableException(TString(u"Unexpected end of file!"));
  }
  std::vector<uint8_t> values(static_cast<std::size_t>(count));
  if (count > 0) {
    file.ReadExactly(values.data(), values.size());
  }
  // The byte count and the number of lines can differ, as with 256 unnamed values for a 64-line
  // pattern, so both are passed.
  mpEnvelope->SetPointsFromLegacyBytes(numberOfLines, values, playMode, kLegacyEnvelopeMaximum, kUnitsPerLine);
  // Assigned only after the values are read, so a throw above leaves the old device and parameter
  // in place.
  mDeviceIndex = device;
  // Only device 0 used the old mixer numbering: parameter 12 becomes 1 there but stays 12 on
  // device 3.
  mParameterIndex = device == 0 ? CurrentMixerParameterIndex(parameter) : parameter;
}
