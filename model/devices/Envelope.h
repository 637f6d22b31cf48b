#pragma once

// TEnvelope: the document of an automation curve: points (time, value 0..1, scaling) in time
// order over a length in time units, a play mode that decides how the points are joined, a
// value quantum and a polarity. Times are kept on a grid (the time quantum, not saved).
//
// This form holds what pattern automation uses: adding and removing points, re-quantising,
// copying and pasting the points of another curve as one undo step, the value at a time, the
// point at or before a time, reading the old binary body and filling a curve from byte values.
// The content-changed bang is notified with 2 and 3 around every change of points, length or
// play mode.
//
// Everything runs on the document's GUI thread; TEnvelopeData gives other threads a snapshot.

#include "base/core/ReferenceCountable.h"
#include "document/DocumentNode.h"
#include "document/EnvelopePoint.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"

#include <cstdint>
#include <vector>

class TFile;

struct TEnvelopeEnums {
  enum TPlayMode : int { kPlayModePoints = 0, kPlayModeLines = 1, kPlayModeCurves = 2 };
  enum TPolarity : int { kPolarityUnipolar = 0, kPolarityBipolar = 1 };
};

template <>
struct TEnumValueNames<TEnvelopeEnums::TPlayMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Points", "Lines", "Curves"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TEnvelopeEnums::TPolarity> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Unipolar", "Bipolar"};
    return kNames;
  }
};

// Codes 2 and 3 around a change of an envelope's content.
class TEnvelopeContentChangedObservable : public TObservableBang {};

class TEnvelope : public TDocumentNode, public TEnvelopeEnums {
public:
  TEnvelope();
  ~TEnvelope() override;

  // ---- points
  std::vector<TEnvelopePoint> Points() const;
  int PointCount() const { return mPoints.Count(); }
  // Undoable "Add Point in Envelope": the time on the grid, the value quantised and kept in
  // 0..1; a point at that time takes the value, else a point is inserted in time order.
  void AddPoint(int time, float value, float scaling = 0.0f);
  // Undoable: the point at the (quantised) time; nothing when there is none.
  void RemovePoint(int time);
  void RemoveAllPoints();
  // Stores the quantum and re-quantises every value.
  void SetValueQuantum(float quantum);
  float ValueQuantum() const { return mValueQuantum.Value(); }
  int TimeQuantum() const { return mTimeQuantum; }
  void SetTimeQuantum(int quantum) { mTimeQuantum = quantum > 0 ? quantum : 1; }

  // One undo step "Change Envelope" that gives this curve the other's points (values on this
  // curve's quantum); nothing when the points are equal.
  void CopyPointsFrom(const TEnvelope& other);
  // One undo step "Change Envelope": the points from the (quantised, below the length) start
  // over the other's length are replaced by the other's points shifted there; nothing when
  // length, play mode and points are equal.
  void PastePointsFrom(const TEnvelope& other, int startTime);

  // The curve's value at the time for "Lines" and "Curves" (held before the first and after
  // the last point); -1 without points or in "Points" mode.
  float ValueAt(int time) const;
  // The last point at or before the time, or the first point when the time lies before it;
  // false (value and time -1) without points.
  bool PointAtOrBefore(int time, float& value, int& pointTime) const;

  // ---- the old binary formats
  // Length in lines, play mode (0 "Lines", 1 "Points", 2 "Curves", clamped), point count, then
  // per point its line and value; times in `unitsPerLine`. A short read throws.
  void ReadLegacyBody(TFile& file, int unitsPerLine);
  // Play mode and length lines * units; then a point at i * units with min(byte, maximum) /
  // maximum for each of the first min(lines, count) bytes that is not 255.
  void FillFromBytes(int lines, const uint8_t* bytes, int count, TPlayMode playMode, int maximum = 128,
                     int unitsPerLine = 256);

  TEnvelopeContentChangedObservable& ContentChangedObservable() { return mContentChanged; }

  TObservableEnum<TPlayMode> mPlayMode{kPlayModeLines};
  TObservableBaseType<int> mLength{1};
  TObservableEnum<TPolarity> mPolarity;
  TObservableList<TObservableBaseType<TEnvelopePoint>> mPoints;

private:
  int QuantisedTime(int time) const;
  float QuantisedValue(float value) const;
  // Stores a point without naming a step.
  void StorePoint(int time, float value, float scaling);
  int IndexOfPointAt(int time) const;
  void OnContentChanged(TObservable* sender, int code);

  TObservableBaseType<float> mValueQuantum{0.0f};
  int mTimeQuantum = 1;
  TEnvelopeContentChangedObservable mContentChanged;
};

// An immutable copy of a curve for readers on other threads.
class TEnvelopeData : public TReferenceCountable {
public:
  explicit TEnvelopeData(const TEnvelope& envelope);

  TEnvelope::TPlayMode mPlayMode;
  int mLength;
  std::vector<TEnvelopePoint> mPoints;
};
