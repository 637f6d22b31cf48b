/*
 * Stores an envelope as points sorted by time, evaluates it between them and reports its changes
 * as snapshots. Editing methods snap times and values to the quanta, then change the point list
 * inside a change batch. Each change of a watched member reaches OnContentMemberChanged, which
 * marks it pending; the flush comes at once, at the end of the outermost batch, or after loading
 * or undo. Searching and evaluation rely on the time order, so code that inserts points must keep
 * it.
 */
#include "model/devices/Envelope.h"

#include "base/core/AssignIfChanged.h"
#include "base/files/File.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/NamingRules.h"
#include "model/devices/EnvelopeChangeBatch.h"
#include "model/devices/EnvelopeEvaluation.h"
#include "model/hooks/ApplicationClipboardHook.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>

namespace {

// Step names never merge; the interval completes the call.
constexpr float kEnvelopeManeuverMergeInterval = 2000.0f;

// A time computed in double, limited to the range of an int.
int EnvelopeTimeFromDouble(double time) {
  // Both limits are exact in a double, so the clamp keeps any finite time within what the cast can
  // convert; casting a value out of range is undefined.
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(time, kLowest, kHighest));
}

// a × b limited to the range of an int: file values may be anything.
int EnvelopeSaturatedProduct(int a, int b) {
  // The product is formed in double because it could overflow an int: 100000 × 50000 gives
  // 2147483647 here.
  return EnvelopeTimeFromDouble(static_cast<double>(a) * static_cast<double>(b));
}

}  // namespace

// Batches nest through the depth counter. The number of exceptions in flight is noted so that the
// destructor can tell whether a new one is ending this batch.
TEnvelopeChangeBatch::TEnvelopeChangeBatch(TEnvelope& envelope)
    : mEnvelope(envelope), mExceptions(std::uncaught_exceptions()) {
  ++envelope.mBatchDepth;
}

TEnvelopeChangeBatch::~TEnvelopeChangeBatch() noexcept(false) {
  if (--mEnvelope.mBatchDepth != 0) {
    return;
  }
  // Comparing counts, rather than testing for zero, lets a batch opened and closed normally during
  // another exception's unwinding still pass on a failure of its flush.
  if (std::uncaught_exceptions() == mExceptions) {
    mEnvelope.FlushContentChange();
    return;
  }
  // Leaving through an exception: that one goes on, a second one from the flush cannot.
  try {
    mEnvelope.FlushContentChange();
  } catch (...) {
  }
}

TEnvelope::TEnvelope()
    : mpContentChanged(new TEnvelopeContentChangedObservable()), mpSelection(new TEnvelopeSelection()) {
  // These flags make the five members below saved and undoable. mTimeQuantum is not registered, so
  // setting it sends no content event by itself; only the points it moves do.
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mPlayMode, MemberNameToElementName(TString(u"mPlayMode")), flags);
  AddObservableMember(mLength, MemberNameToElementName(TString(u"mLength")), flags);
  AddObservableMember(mValueQuantum, MemberNameToElementName(TString(u"mValueQuantum")), flags);
  AddObservableMember(mPolarity, MemberNameToElementName(TString(u"mPolarity")), flags);
  AddObservableListMember(mPoints, MemberNameToElementName(TString(u"mPoints")), flags);
  // Heard directly, whichever thread builds the envelope (a file thread reading an old file),
  // so that the batch sees each change at once. The polarity is the owner's: its changes send
  // no content event.
  for (TObservable* content : std::initializer_list<TObservable*>{
           &mPlayMode, &mLength, &mValueQuantum, &mPoints.AddedObservable(), &mPoints.RemovedObservable(),
           &mPoints.SwappedObservable(), &mPoints.ElementChangedObservable()}) {
    content->AddNotifier(this, &TEnvelope::OnContentMemberChanged, TObservable::kDeliverDirect);
  }
  InitTypeName();
}

// ---- batching and snapshots

void TEnvelope::OnContentMemberChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The selection is limited at once, even inside a batch, so it never waits for the flush with
  // positions past the end: a length of 16 limits it to 15.
  if (sender == &mLength) {
    mpSelection->ClampTo(mLength.Value() - 1);
  }
  // Marked even when the flush must wait; the batch's end, OnAfterLoading or OnEndUndoRedo picks
  // it up later.
  mChangePending = true;
  if (mBatchDepth == 0 && !IsLoading() && !IsInUndoRedo()) {
    FlushContentChange();
  }
}

void TEnvelope::FlushContentChange() {
  if (!mChangePending) {
    return;
  }
  // Cleared before anyone is told, so a change made by a notifier counts as a new one instead of
  // being wiped out afterwards. Without notifiers the change is simply dropped and no snapshot is
  // built.
  mChangePending = false;
  if (!mpContentChanged->HasNotifiers()) {
    return;
  }
  std::vector<TEnvelopePoint> points;
  GetPoints(points);
  const TPtr<TEnvelopeData> data(
      new TEnvelopeData(mPlayMode.Value(), mValueQuantum.Value(), mLength.Value(), std::move(points)));
  // Each flush gets its own event object with the notifiers copied over, so the next change cannot
  // replace the data this event carries.
  const TPtr<TEnvelopeContentChangedObservable> event(new TEnvelopeContentChangedObservable(data));
  event->CopyNotifiersFrom(*mpContentChanged);
  event->Notify(TObservable::kDidChange);
}

void TEnvelope::OnEndUndoRedo() { FlushContentChange(); }

void TEnvelope::OnAfterLoading(bool) { FlushContentChange(); }

// ---- queries

int TEnvelope::LowerBound(int time) const {
  // Binary search for the first point at or after `time`, or the count if there is none. With
  // points at 0, 4 and 8, time 4 gives 1, 5 gives 2 and 9 gives 3. The result is also the
  // insertion index that keeps the list sorted.
  int low = 0;
  int high = mPoints.Count();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (PointAt(middle).mTime < time) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int TEnvelope::IndexOfPoint(int time) const {
  const int index = LowerBound(time);
  return index < mPoints.Count() && PointAt(index).mTime == time ? index : -1;
}

TEnvelopePoint TEnvelope::GetPointAt(int time) const {
  const int index = IndexOfPoint(time);
  return index >= 0 ? PointAt(index) : TEnvelopePoint();
}

bool TEnvelope::HasPointsInLength() const {
  // The points are sorted, so if the first lies outside the length, all the others do too.
  return mPoints.Count() > 0 && PointAt(0).mTime < mLength.Value();
}

void TEnvelope::GetPoints(std::vector<TEnvelopePoint>& points) const {
  points.resize(static_cast<std::size_t>(mPoints.Count()));
  for (int i = 0; i < mPoints.Count(); ++i) {
    points[static_cast<std::size_t>(i)] = PointAt(i);
  }
}

std::vector<TEnvelopePoint> TEnvelope::Points() const {
  std::vector<TEnvelopePoint> points;
  GetPoints(points);
  return points;
}

void TEnvelope::CopyPoints(std::deque<TEnvelopePoint>& points) const {
  points.clear();
  for (int i = 0; i < mPoints.Count(); ++i) {
    points.push_back(PointAt(i));
  }
}

float TEnvelope::HeldPointAt(int time, int* pointTime) const {
  // Before the first point its value already applies; after it, the latest point at or before
  // `time` does. With points at 4 and 8, time 2 and time 6 both give the point at 4, and time 8
  // gives the one at 8. Without points, both the value and the reported time are -1.
  const int count = mPoints.Count();
  TEnvelopePoint held;
  if (count > 0) {
    const TEnvelopePoint first = PointAt(0);
    if (time <= first.mTime) {
      held = first;
    } else {
      const int index = LowerBound(time);
      // `time` is past the first point here, so LowerBound returns at least 1 and index - 1 is
      // valid.
      held = index < count && PointAt(index).mTime == time ? PointAt(index) : PointAt(index - 1);
    }
  }
  if (pointTime) {
    *pointTime = count > 0 ? held.mTime : -1;
  }
  return count > 0 ? held.mValue : -1.0f;
}

float TEnvelope::ValueAt(int time, float fraction) const {
  // A position between two whole times needs the next point after `time`. With points at 4 and 8,
  // time 4 and fraction 0.5 look at 5 and find the segment from 4 to 8; looking at 4 would find
  // the first point itself.
  const int lookedAt = fraction > 0.0f ? time + 1 : time;
  const int count = mPoints.Count();
  if (count == 0) {
    return -1.0f;
  }
  if (mPlayMode.Value() == kPoints) {
    return HeldPointAt(lookedAt);
  }
  const TEnvelopePoint first = PointAt(0);
  if (lookedAt <= first.mTime) {
    return first.mValue;
  }
  if (count == 1) {
    return first.mTime < mLength.Value() ? first.mValue : -1.0f;
  }
  const int nextIndex = LowerBound(lookedAt);
  if (nextIndex == count) {
    return PointAt(count - 1).mValue;  // the last value holds, whatever the length
  }
  const TEnvelopePoint previous = PointAt(nextIndex - 1);
  const TEnvelopePoint next = PointAt(nextIndex);
  if (previous.mTime >= next.mTime) {
    return previous.mValue;
  }
  const double span = static_cast<double>(next.mTime) - previous.mTime;
  // Position within the segment: time 4 plus 0.5 between points at 4 and 8 gives 0.125.
  const double u = (static_cast<double>(time) + fraction - previous.mTime) / span;
  if (mPlayMode.Value() == kLines) {
    // The left point's curve bends the segment, so the last point's curve has no effect on the
    // value.
    const double bent = ApplyCurve(u, previous.mCurve);
    return static_cast<float>(previous.mValue * (1.0 - bent) + next.mValue * bent);
  }
  // Curves: tangents in value per time unit, one-sided next to the first point.
  const double slope = (static_cast<double>(next.mValue) - previous.mValue) / span;
  double startTangent = slope;
  // The start tangent uses a neighbour only if that is not the first point: the segment from point
  // 1 to point 2 keeps its plain slope, the one from 2 to 3 looks back to point 1.
  if (nextIndex - 2 >= 1) {
    const TEnvelopePoint beforePrevious = PointAt(nextIndex - 2);
    startTangent = (static_cast<double>(next.mValue) - beforePrevious.mValue) /
                   (static_cast<double>(next.mTime) - beforePrevious.mTime);
  }
  double endTangent = slope;
  // The last segment has no point after it and keeps its slope. Otherwise the tangent spans both
  // neighbours: 0.2 at time 4 and 0.4 at time 12 give 0.025 for the point at 8.
  if (nextIndex + 1 < count && PointAt(nextIndex + 1).mTime > previous.mTime) {
    const TEnvelopePoint afterNext = PointAt(nextIndex + 1);
    endTangent = (static_cast<double>(afterNext.mValue) - previous.mValue) /
                 (static_cast<double>(afterNext.mTime) - previous.mTime);
  }
  return EvalHermite(u, previous.mValue, next.mValue, startTangent, endTangent);
}

float TEnvelope::QuantizeValue(float value) const {
  const double quantum = mValueQuantum.Value();
  if (quantum == 0.0) {
    return value;
  }
  const double v = value;
  // Rounds to the nearest step, halves away from zero, then limits the result to 0..1. With a
  // quantum of 0.25, 0.4 becomes 0.525 / 0.25 = 2.1, cut to 2, so 0.5. A quantum of 0 returned
  // earlier, with neither rounding nor limits.
  const double rounded = std::trunc((v > 0.0 ? v + quantum / 2.0 : v - quantum / 2.0) / quantum) * quantum;
  return rounded > 1.0 ? 1.0f : std::max(0.0f, static_cast<float>(rounded));
}

int TEnvelope::QuantizeTime(int time, bool clamp) const {
  const int quantum = mTimeQuantum;
  // A quantum of 1 returns the time untouched, even when `clamp` is set; a quantum of 0 skips only
  // the rounding.
  if (quantum == 1) {
    return time;
  }
  const double t = time;
  const double c = quantum;
  const double rounded = quantum == 0 ? t : std::trunc((t > 0.0 ? t + c / 2.0 : t - c / 2.0) / c) * c;
  if (!clamp) {
    return EnvelopeTimeFromDouble(rounded);
  }
  const double lastPosition = static_cast<double>(mLength.Value()) - 1.0;
  // The last allowed time is itself on the grid. For length 16 and quantum 4 it is 12, so time 15,
  // which rounds to 16, ends at 12.
  const double last = quantum == 0 ? lastPosition : std::floor(lastPosition / c) * c;
  return EnvelopeTimeFromDouble(rounded > last ? last : std::max(rounded, 0.0));
}

// ---- point changes

void TEnvelope::RemoveAllPoints() { RemovePointsFrom(0); }

void TEnvelope::RemovePointsFrom(int index) {
  for (int i = mPoints.Count() - 1; i >= index; --i) {
    mPoints.RemoveAt(i);
  }
}

void TEnvelope::AddPoint(int time, float value, float curve) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Add Point in Envelope")),
                  kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  const TEnvelopePoint point(QuantizeTime(time, true), QuantizeValue(value), curve);
  // Looked up by the snapped time, so two points never share one through this method: with a
  // quantum of 4, adding at 5 replaces the point at 4.
  const int index = IndexOfPoint(point.mTime);
  if (index >= 0) {
    SetPointAt(index, point);
  } else {
    mPoints.Insert(point, LowerBound(point.mTime));
  }
}

void TEnvelope::AddPoints(const std::deque<TEnvelopePoint>& points) {
  if (!points.empty()) {
    SetManeuverName(ExpandProductPlaceholders(TString(u"Add Points in Envelope")),
                    kEnvelopeManeuverMergeInterval);
  }
  // AddPoint opens a batch of its own for each point; this outer one holds the flush back until
  // all are in.
  const TChangeBatch batch(*this);
  for (const TEnvelopePoint& point : points) {
    AddPoint(point.mTime, point.mValue, point.mCurve);
  }
}

void TEnvelope::DeletePoint(int time) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Delete Point in Envelope")),
                  kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  const int index = IndexOfPoint(time);
  if (index >= 0) {
    mPoints.RemoveAt(index);
  }
}

void TEnvelope::DeletePoints(int from, int to) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Delete Points in Envelope")),
                  kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  // Runs backwards so that a removal does not shift the points still to be checked. `to` itself is
  // kept, unlike in Clear, which removes both ends.
  for (int i = mPoints.Count() - 1; i >= 0; --i) {
    const int time = PointAt(i).mTime;
    if (from <= time && time < to) {
      mPoints.RemoveAt(i);
    }
  }
}

void TEnvelope::DeleteAllPoints() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Delete All Points in Envelope")),
                  kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  RemoveAllPoints();
}

void TEnvelope::MovePoint(int from, int to) {
  // Only the target is snapped; `from` must be the exact time of a point, otherwise nothing moves.
  const int target = QuantizeTime(to, true);
  if (target == from) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Move Point in Envelope")),
                  kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  const int index = IndexOfPoint(from);
  if (index < 0) {
    return;
  }
  // Copied before the removal, as the index is no longer valid for it afterwards. AddPoint then
  // replaces any point already at the target.
  const TEnvelopePoint moved = PointAt(index);
  mPoints.RemoveAt(index);
  AddPoint(target, moved.mValue, moved.mCurve);
}

void TEnvelope::Clear(int from, int to) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Clear in Envelope")), kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  for (int i = mPoints.Count() - 1; i >= 0; --i) {
    const int time = PointAt(i).mTime;
    if (from <= time && time <= to) {
      mPoints.RemoveAt(i);
    }
  }
}

// ---- snapping

void TEnvelope::SnapPointTimes(std::vector<TEnvelopePoint>& points) const {
  // Compacts in place: `write` never passes `i`, so no point is overwritten before it is read.
  // With a quantum of 4, times 3, 5 and 9 become 4, 4 and 8, and two points remain. Only the last
  // written point is compared, so the input must be sorted.
  std::size_t write = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TEnvelopePoint point = points[i];
    const TEnvelopePoint snapped(QuantizeTime(point.mTime, true), point.mValue, point.mCurve);
    if (write > 0 && points[write - 1].mTime == snapped.mTime) {
      points[write - 1] = snapped;  // the later point wins
    } else {
      points[write++] = snapped;
    }
  }
  points.resize(write);
}

void TEnvelope::SnapStoredPointTimes() {
  // Same merging as SnapPointTimes, but on the live list, whose leftover tail is cut off at the
  // end.
  int write = 0;
  for (int i = 0; i < mPoints.Count(); ++i) {
    const TEnvelopePoint point = PointAt(i);
    const TEnvelopePoint snapped(QuantizeTime(point.mTime, true), point.mValue, point.mCurve);
    if (write > 0 && PointAt(write - 1).mTime == snapped.mTime) {
      SetPointAt(write - 1, snapped);
    } else {
      SetPointAt(write++, snapped);
    }
  }
  RemovePointsFrom(write);
}

void TEnvelope::SetValueQuantum(float quantum) {
  if (quantum == mValueQuantum.Value()) {
    return;
  }
  mValueQuantum = quantum;
  // A quantum of 0 leaves values free, so the stored ones need no rounding.
  if (quantum == 0.0f) {
    return;
  }
  const TChangeBatch batch(*this);
  for (int i = 0; i < mPoints.Count(); ++i) {
    const TEnvelopePoint point = PointAt(i);
    SetPointAt(i, TEnvelopePoint(point.mTime, QuantizeValue(point.mValue), point.mCurve));
  }
}

void TEnvelope::SetTimeQuantum(int quantum) {
  if (!AssignIfChanged(mTimeQuantum, quantum)) {
    return;
  }
  // With a quantum of 1 QuantizeTime returns every time as it is, so there is nothing to snap.
  if (quantum != 1) {
    const TChangeBatch batch(*this);
    SnapStoredPointTimes();
  }
}

// ---- whole envelopes

void TEnvelope::Assign(const TEnvelope& other) {
  if (&other == this) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Envelope")), kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  // The length and both quanta must be taken over before AssignPoints, which snaps the points by
  // them.
  mLength = other.mLength.Value();
  mPlayMode.SetValue(other.mPlayMode.Value());
  mPolarity.SetValue(other.mPolarity.Value());
  mValueQuantum = other.mValueQuantum.Value();
  mTimeQuantum = other.mTimeQuantum;
  mpSelection->mCursorPos = other.mpSelection->mCursorPos.Value();
  mpSelection->mRangePos = other.mpSelection->mRangePos.Value();
  AssignPoints(other);
}

void TEnvelope::AssignPoints(const TEnvelope& other) {
  std::vector<TEnvelopePoint> source;
  other.GetPoints(source);
  std::vector<TEnvelopePoint> own;
  GetPoints(own);
  if (source == own) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Envelope")), kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  // Snapped to this envelope's own grid, which may differ from the other's; points that fall
  // together are merged before the list is touched.
  SnapPointTimes(source);
  // With nobody listening, the list is rebuilt outright instead of being matched point by point.
  if (!mpContentChanged->HasNotifiers()) {
    RemoveAllPoints();
    for (const TEnvelopePoint& point : source) {
      mPoints.Append(TEnvelopePoint(point.mTime, QuantizeValue(point.mValue), point.mCurve));
    }
    return;
  }
  // Observers see the points change in place where the times allow it.
  std::size_t i = 0;
  // `d` walks the own points while `i` walks the source. An own point is overwritten if the new
  // time keeps the list sorted; otherwise the own point behind it goes and the test repeats. Own
  // times 0, 4, 8 and source 0, 8: 0 is set, the old 8 is removed, then 4 becomes 8.
  int d = 0;
  while (i < source.size()) {
    const TEnvelopePoint s(source[i].mTime, QuantizeValue(source[i].mValue), source[i].mCurve);
    const int count = mPoints.Count();
    if (d == count) {
      mPoints.Append(s);
      ++i;
      ++d;
    } else if (PointAt(d).mTime == s.mTime || d == count - 1 || s.mTime < PointAt(d + 1).mTime) {
      SetPointAt(d, s);
      ++i;
      ++d;
    } else {
      mPoints.RemoveAt(d + 1);
    }
  }
  RemovePointsFrom(d);
}

void TEnvelope::PasteEnvelopeAt(const TEnvelope& other, int time) {
  std::vector<TEnvelopePoint> source;
  other.GetPoints(source);
  std::vector<TEnvelopePoint> own;
  GetPoints(own);
  if (other.mLength.Value() == mLength.Value() && other.mPlayMode.Value() == mPlayMode.Value() &&
      source == own) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Envelope")), kEnvelopeManeuverMergeInterval);
  const TChangeBatch batch(*this);
  const int begin = QuantizeTime(time, true);
  const int otherLength = other.mLength.Value();
  // Clear includes its end, hence the - 1: 16 positions pasted at 8 clear 8 to 23. The sum is
  // formed in double so that it cannot overflow.
  Clear(begin, EnvelopeTimeFromDouble(static_cast<double>(begin) + otherLength - 1));
  SnapPointTimes(source);
  // The cleared stretch is empty now, so the pasted points go in one after another from here.
  // Those at or past the other's length are skipped, as nothing was cleared for them. This
  // envelope's own length and play mode stay.
  int position = LowerBound(begin);
  for (const TEnvelopePoint& point : source) {
    if (point.mTime < otherLength) {
      mPoints.Insert(TEnvelopePoint(EnvelopeTimeFromDouble(static_cast<double>(point.mTime) + begin),
                                    QuantizeValue(point.mValue), point.mCurve),
                     position++);
    }
  }
}

// ---- the old binary forms

void TEnvelope::ReadLegacyPoints(TFile& file, int timeScale) {
  // Reads the length, the mode and the count, then a time and a value per point. If a check below
  // throws, the batch still flushes what has changed so far and the exception goes on.
  const TChangeBatch batch(*this);
  int32_t length = 0;
  file.ReadInt32(length);
  // No envelope has fewer than no positions: a damaged file is refused before the length is set.
  if (length < 0) {
    throw TReadableException(UnexpectedEndOfFileText());
  }
  mLength = EnvelopeSaturatedProduct(length, timeScale);
  int32_t mode = 0;
  file.ReadInt32(mode);
  static constexpr TPlayMode kLegacyModes[] = {kLines, kPoints, kCurves};
  // Clamping maps unknown modes to the nearest known one: -1 reads as lines, 7 as curves.
  mPlayMode.SetEnumValue(kLegacyModes[std::clamp(mode, 0, 2)]);
  int32_t count = 0;
  file.ReadInt32(count);
  // Each record holds 8 bytes: a count the file cannot hold is refused before it is used.
  const int64_t left = static_cast<int64_t>(file.Size()) - file.Position();
  // Multiplied in 64 bits, since a large count times 8 would overflow 32. A negative count passes
  // and yields no points.
  if (count > 0 && static_cast<int64_t>(count) * 8 > left) {
    throw TReadableException(UnexpectedEndOfFileText());
  }
  RemoveAllPoints();
  for (int32_t i = 0; i < count; ++i) {
    int32_t time = 0;
    float value = 0.0f;
    file.ReadInt32(time);
    file.ReadFloat(value);
    // Points are appended in the file's order with their values unrounded; the records hold no
    // curve, so it is 0.
    mPoints.Append(TEnvelopePoint(EnvelopeSaturatedProduct(time, timeScale), value, 0.0f));
  }
}

void TEnvelope::SetPointsFromLegacyBytes(int count, const std::vector<uint8_t>& bytes, int mode, int maxValue,
                                         int step) {
  const TChangeBatch batch(*this);
  mPlayMode.SetValue(mode);
  mLength = EnvelopeSaturatedProduct(count, step);
  RemoveAllPoints();
  // If there are fewer bytes than `count`, the remaining positions get no point, while the length
  // still covers them.
  const int used = std::min(count, static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
  for (int i = 0; i < used; ++i) {
    const uint8_t byte = bytes[static_cast<std::size_t>(i)];
    // 255 marks a position without a point. Otherwise byte 50 with maxValue 100 at i = 3 and step
    // 2 becomes 0.5 at time 6; a byte above maxValue counts as 1.
    if (byte != 255) {
      const float value = static_cast<float>(std::min<int>(byte, maxValue)) / static_cast<float>(maxValue);
      mPoints.Append(TEnvelopePoint(EnvelopeSaturatedProduct(i, step), value, 0.0f));
    }
  }
}

// ---- the clipboard

TApplicationClipboard* EnvelopeClipboard() {
  // The class name is a plain string here, so the compiler will not notice if the class is
  // renamed.
  return FindClipboardOfType(DocumentTypeNameFromClassName(TString(u"TEnvelope")));
}
