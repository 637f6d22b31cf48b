#include "model/devices/Envelope.h"

#include "base/files/File.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEnvelopeStepMergeMilliseconds = 2000.0f;

}  // namespace

TEnvelope::TEnvelope() {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mPlayMode, MemberNameToElementName(TString(u"mPlayMode")), flags);
  AddObservableMember(mLength, MemberNameToElementName(TString(u"mLength")), flags);
  AddObservableMember(mValueQuantum, MemberNameToElementName(TString(u"mValueQuantum")), flags);
  AddObservableMember(mPolarity, MemberNameToElementName(TString(u"mPolarity")), flags);
  AddObservableListMember(mPoints, MemberNameToElementName(TString(u"mPoints")), flags);
  InitTypeName();
  for (TObservable* content : {static_cast<TObservable*>(&mPoints.GetListChangedObservable()),
                               static_cast<TObservable*>(&mPoints.ElementChangedObservable()),
                               static_cast<TObservable*>(&mLength), static_cast<TObservable*>(&mPlayMode)}) {
    content->AddNotifier(this, &TEnvelope::OnContentChanged, TObservable::kDeliverInObserverRole);
  }
}

TEnvelope::~TEnvelope() = default;

void TEnvelope::OnContentChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mContentChanged.Notify(code);
  }
}

std::vector<TEnvelopePoint> TEnvelope::Points() const {
  std::vector<TEnvelopePoint> points;
  points.reserve(static_cast<std::size_t>(mPoints.Count()));
  for (int i = 0; i < mPoints.Count(); ++i) {
    points.push_back(mPoints.At(i)->Value());
  }
  return points;
}

int TEnvelope::QuantisedTime(int time) const {
  const int quantum = std::max(1, mTimeQuantum);
  return static_cast<int>(std::lround(static_cast<double>(time) / quantum)) * quantum;
}

float TEnvelope::QuantisedValue(float value) const {
  float quantised = value;
  if (const float quantum = mValueQuantum.Value(); quantum > 0.0f) {
    quantised = static_cast<float>(std::round(static_cast<double>(value) / quantum) * quantum);
  }
  return std::clamp(quantised, 0.0f, 1.0f);
}

int TEnvelope::IndexOfPointAt(int time) const {
  for (int i = 0; i < mPoints.Count(); ++i) {
    if (mPoints.At(i)->Value().mTime == time) {
      return i;
    }
  }
  return -1;
}

void TEnvelope::StorePoint(int time, float value, float scaling) {
  const int quantisedTime = QuantisedTime(time);
  const TEnvelopePoint point(quantisedTime, QuantisedValue(value), scaling);
  if (const int existing = IndexOfPointAt(quantisedTime); existing >= 0) {
    mPoints.At(existing)->SetValue(point);
    return;
  }
  int index = 0;
  while (index < mPoints.Count() && mPoints.At(index)->Value().mTime < quantisedTime) {
    ++index;
  }
  mPoints.Insert(point, index);
}

void TEnvelope::AddPoint(int time, float value, float scaling) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Add Point in Envelope")), kEnvelopeStepMergeMilliseconds);
  StorePoint(time, value, scaling);
}

void TEnvelope::RemovePoint(int time) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Remove Point from Envelope")),
                  kEnvelopeStepMergeMilliseconds);
  if (const int index = IndexOfPointAt(QuantisedTime(time)); index >= 0) {
    mPoints.RemoveAt(index);
  }
}

void TEnvelope::RemoveAllPoints() {
  while (mPoints.Count() > 0) {
    mPoints.RemoveAt(mPoints.Count() - 1);
  }
}

void TEnvelope::SetValueQuantum(float quantum) {
  mValueQuantum = quantum;
  for (int i = 0; i < mPoints.Count(); ++i) {
    TEnvelopePoint point = mPoints.At(i)->Value();
    point.mValue = QuantisedValue(point.mValue);
    mPoints.At(i)->SetValue(point);
  }
}

void TEnvelope::CopyPointsFrom(const TEnvelope& other) {
  if (Points() == other.Points()) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Envelope")), kEnvelopeStepMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  RemoveAllPoints();
  for (const TEnvelopePoint& point : other.Points()) {
    StorePoint(point.mTime, point.mValue, point.mScaling);
  }
}

void TEnvelope::PastePointsFrom(const TEnvelope& other, int startTime) {
  if (mLength.Value() == other.mLength.Value() && mPlayMode.Value() == other.mPlayMode.Value() &&
      Points() == other.Points()) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Envelope")), kEnvelopeStepMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  const int start = std::clamp(QuantisedTime(startTime), 0, std::max(0, mLength.Value() - 1));
  const int end = start + other.mLength.Value() - 1;
  for (int i = mPoints.Count() - 1; i >= 0; --i) {
    const int time = mPoints.At(i)->Value().mTime;
    if (time >= start && time <= end) {
      mPoints.RemoveAt(i);
    }
  }
  for (const TEnvelopePoint& point : other.Points()) {
    if (point.mTime < other.mLength.Value()) {
      StorePoint(point.mTime + start, point.mValue, point.mScaling);
    }
  }
}

float TEnvelope::ValueAt(int time) const {
  const int count = mPoints.Count();
  if (count == 0 || mPlayMode.Value() == kPlayModePoints) {
    return -1.0f;
  }
  const TEnvelopePoint first = mPoints.At(0)->Value();
  if (time <= first.mTime) {
    return first.mValue;
  }
  for (int i = 1; i < count; ++i) {
    const TEnvelopePoint next = mPoints.At(i)->Value();
    if (time < next.mTime) {
      const TEnvelopePoint previous = mPoints.At(i - 1)->Value();
      const double position = static_cast<double>(time - previous.mTime) / (next.mTime - previous.mTime);
      return static_cast<float>(previous.mValue + position * (next.mValue - previous.mValue));
    }
  }
  return mPoints.At(count - 1)->Value().mValue;
}

bool TEnvelope::PointAtOrBefore(int time, float& value, int& pointTime) const {
  value = -1.0f;
  pointTime = -1;
  if (mPoints.Count() == 0) {
    return false;
  }
  TEnvelopePoint found = mPoints.At(0)->Value();
  for (int i = 1; i < mPoints.Count() && mPoints.At(i)->Value().mTime <= time; ++i) {
    found = mPoints.At(i)->Value();
  }
  value = found.mValue;
  pointTime = found.mTime;
  return true;
}

void TEnvelope::ReadLegacyBody(TFile& file, int unitsPerLine) {
  int32_t lines = 0;
  int32_t mode = 0;
  int32_t count = 0;
  file.ReadInt32(lines);
  file.ReadInt32(mode);
  file.ReadInt32(count);
  // The old format numbered the modes differently.
  static constexpr TPlayMode kLegacyModes[] = {kPlayModeLines, kPlayModePoints, kPlayModeCurves};
  mPlayMode.SetEnumValue(kLegacyModes[std::clamp(mode, 0, 2)]);
  mLength = lines * unitsPerLine;
  RemoveAllPoints();
  for (int32_t i = 0; i < count; ++i) {
    int32_t line = 0;
    float value = 0.0f;
    file.ReadInt32(line);
    file.ReadFloat(value);
    StorePoint(line * unitsPerLine, value, 0.0f);
  }
}

void TEnvelope::FillFromBytes(int lines, const uint8_t* bytes, int count, TPlayMode playMode, int maximum,
                              int unitsPerLine) {
  mPlayMode.SetEnumValue(playMode);
  mLength = lines * unitsPerLine;
  RemoveAllPoints();
  const int used = std::min(lines, count);
  for (int i = 0; i < used; ++i) {
    if (bytes[i] != 255) {
      StorePoint(i * unitsPerLine, static_cast<float>(std::min<int>(bytes[i], maximum)) / maximum, 0.0f);
    }
  }
}

TEnvelopeData::TEnvelopeData(const TEnvelope& envelope)
    : mPlayMode(envelope.mPlayMode.EnumValue()), mLength(envelope.mLength.Value()), mPoints(envelope.Points()) {}
