// The undoable tools of TEnvelope that work on a span of time: copy and paste of selection
// content, paste repeated to the end, deleting and inserting time, flip, mirror, amplify,
// shifts of values and times, humanize, generated shapes, scaling of the time axis and the
// re-sort that ends several of them. Each is one change batch (EnvelopeChangeBatch.h).

#include "model/devices/Envelope.h"

#include "base/system/RandomSeed.h"
#include "base/text/Placeholders.h"
#include "model/devices/EnvelopeChangeBatch.h"
#include "model/devices/EnvelopeSelectionContent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr float kToolManeuverMergeInterval = 2000.0f;
// 1 / (2^31 - 1): a seed of the shared generator as a value in 0..1.
constexpr double kToolRandomScale = 4.656612875245797e-10;
// The full width of the spread: a draw in 0..1 less 0.5, times this, moves a value by at most
// 0.025 either way.
constexpr double kToolHumanizeAmount = 0.05;
constexpr float kToolTwoPi = 6.2831855f;

// One draw of the program's shared generator: the seed steps and becomes the value.
double DrawToolRandom() {
  const uint32_t seed = NextRandomSeed(RandomSeed());
  // The seed must be stored back, or the next draw would repeat this value. Every draw therefore
  // also moves the sequence for the generator's other users.
  SetRandomSeed(seed);
  return static_cast<double>(seed) * kToolRandomScale;
}

float LimitToolValue(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

// Adds in 64 bits and limits the result to int, so that a time near the end of the int range stays
// there instead of overflowing.
int ToolTimeSum(int a, int b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int>(
      std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Halves away from zero, in single precision.
int RoundToolTime(float time) {
  // Limited before the cast, because converting a float outside the int range is undefined.
  const float rounded = std::round(time);
  constexpr float kLowest = static_cast<float>(std::numeric_limits<int>::min());
  constexpr float kHighest = 2147483520.0f;  // the largest float below 2^31
  return static_cast<int>(std::clamp(rounded, kLowest, kHighest));
}

}  // namespace

// Both ends of the result are inclusive, while the selection's end is exclusive unless it is the
// last position. With length 16, a selection from 4 to 8 gives 4..7, and one from 4 to 15 gives
// 4..15.
void TEnvelope::ToolRange(int& from, int& to) const {
  const int last = mLength.Value() - 1;
  if (mpSelection->HasRange()) {
    from = mpSelection->mCursorPos.Value();
    const int rangePos = mpSelection->mRangePos.Value();
    to = rangePos == last ? rangePos : rangePos - 1;
  } else {
    from = 0;
    to = last;
  }
}

// ---- copying

void TEnvelope::CopySelectedPoints(std::deque<TEnvelopePoint>& points, bool includeEnd) const {
  points.clear();
  const int cursor = mpSelection->mCursorPos.Value();
  const int range = mpSelection->mRangePos.Value();
  // -1 in either position means no selection; the caller's list has already been emptied.
  if (cursor == -1 || range == -1) {
    return;
  }
  const int low = std::min(cursor, range);
  const int high = std::max(cursor, range);
  // The end is exclusive from here on. A single position has equal ends and would otherwise cover
  // nothing, so it is widened to one unit.
  const int end = includeEnd || low == high ? ToolTimeSum(high, 1) : high;
  for (int i = 0; i < mPoints.Count(); ++i) {
    const TEnvelopePoint point = PointAt(i);
    if (low <= point.mTime && point.mTime < end) {
      points.push_back(point);
    }
  }
}

TPtr<TEnvelopeSelectionContent> TEnvelope::CopySelection() const {
  const int cursor = mpSelection->mCursorPos.Value();
  const int range = mpSelection->mRangePos.Value();
  if (cursor == -1 || range == -1) {
    return TPtr<TEnvelopeSelectionContent>();
  }
  // The selection's end joins the copy only for a single position or at the last position, the
  // same reading as in ToolRange. From 4 to 8 the content covers 4..7 and is 4 units long.
  const bool includeEnd = mpSelection->IsSinglePosition() || range == mLength.Value() - 1;
  std::deque<TEnvelopePoint> points;
  CopySelectedPoints(points, includeEnd);
  const int start = cursor;
  const int end = includeEnd ? ToolTimeSum(range, 1) : range;
  // A span drawn between points carries its boundary values.
  if (mPlayMode.Value() != kPoints) {
    const float startValue = ValueAt(start, 0.0f);
    const float endValue = ValueAt(end - 1, 0.0f);
    if (startValue != -1.0f && endValue != -1.0f) {
      // The start goes in first, so points.back() below is valid even when the selection held no
      // point. In a span of one unit the start point also serves as the end point, and no second
      // one is added.
      if (points.empty() || points.front().mTime != start) {
        points.push_front(TEnvelopePoint(start, startValue, 0.0f));
      }
      if (points.back().mTime != end - 1) {
        points.push_back(TEnvelopePoint(end - 1, endValue, 0.0f));
      }
    }
  }
  if (points.empty()) {
    return TPtr<TEnvelopeSelectionContent>();
  }
  const TPtr<TEnvelopeSelectionContent> content(new TEnvelopeSelectionContent());
  // The gap before the first point is passed separately: in Points mode, a selection from 4 to 8
  // whose first point is at 6 gives a gap of 2 and a length of 4.
  content->Fill(points, points.front().mTime - start, end - start);
  return content;
}

// ---- pasting

void TEnvelope::Paste(const TEnvelopeSelectionContent& content, int time) { PasteSpan(content, time, true); }

void TEnvelope::PasteIntoInsertedTime(const TEnvelopeSelectionContent& content, int time) {
  PasteSpan(content, time, false);
}

void TEnvelope::PasteSpan(const TEnvelopeSelectionContent& content, int time, bool clearEnd) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Paste in Envelope")), kToolManeuverMergeInterval);
  // Clear and SortPoints open batches of their own; this outer one holds the event back until the
  // whole paste is done.
  const TChangeBatch batch(*this);
  const int begin = QuantizeTime(time, true);
  const int rangeLength = content.mRangeLength.Value();
  // Clear includes its last time. For a content of 4 units at 8, the first form clears 8..12 and
  // the second 8..11, which leaves the point at 12 that the inserted time has moved there.
  if (clearEnd) {
    Clear(begin, ToolTimeSum(begin, rangeLength));
  } else if (rangeLength > 0) {
    Clear(begin, ToolTimeSum(begin, rangeLength) - 1);
  }
  std::vector<TEnvelopePoint> points;
  for (int i = 0; i < content.mPoints.Count(); ++i) {
    points.push_back(content.mPoints.At(i)->Value());
  }
  int write = LowerBound(ToolTimeSum(begin, 1));
  for (const TEnvelopePoint& point : points) {
    const TEnvelopePoint pasted(QuantizeTime(ToolTimeSum(begin, point.mTime), true),
                                QuantizeValue(point.mValue), point.mCurve);
    // Snapping can bring a pasted point onto the time of the point at the write index; that point
    // is then replaced rather than doubled.
    if (write < mPoints.Count() && PointAt(write).mTime == pasted.mTime) {
      SetPointAt(write, pasted);
    } else {
      mPoints.Insert(pasted, write);
    }
    ++write;
  }
  // A coarse time quantum can still leave several points at one time, and this pass keeps the
  // first of them in list order. Negative times go as well.
  SortPoints(true);
  mpSelection->SetRange(begin, std::min(ToolTimeSum(begin, rangeLength), mLength.Value() - 1));
}

void TEnvelope::PasteContinuously(const TEnvelopeSelectionContent& content, int time) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Paste Continuously in Envelope")),
                  kToolManeuverMergeInterval);
  const TChangeBatch batch(*this);
  const int step = QuantizeTime(content.mRangeLength.Value(), true);
  if (step < 1) {
    // A content without length (it may come from the clipboard) would never reach the end.
    Paste(content, time);
  } else {
    // Counted in 64 bits, so that adding the step near the top of the int range cannot wrap. From
    // 2 with a step of 4 and length 16, the pastes start at 2, 6, 10 and 14.
    for (int64_t at = time; at < mLength.Value(); at += step) {
      Paste(content, static_cast<int>(at));
    }
  }
  // Each Paste has selected just its own span, so the selection is set again to run from the first
  // paste to the end.
  mpSelection->SetRange(time, mLength.Value());
}

// ---- time

void TEnvelope::DeleteSelection() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Delete in Envelope")), kToolManeuverMergeInterval);
  const int cursor = mpSelection->mCursorPos.Value();
  const int range = mpSelection->mRangePos.Value();
  if (cursor == -1 || range == -1 || mpSelection->IsSinglePosition()) {
    return;
  }
  // DeleteTime takes an inclusive end: a selection from 4 to 8 deletes 4..7, and the last position
  // is included when the selection reaches it.
  DeleteTime(cursor, range == mLength.Value() - 1 ? range : range - 1);
}

void TEnvelope::DeleteTime(int from, int to) {
  const TChangeBatch batch(*this);
  const int start = QuantizeTime(from, true);
  const int end = QuantizeTime(to, true);
  // Both ends count, so deleting 4..7 removes 4 units and, with a time quantum of 1, a point at 10
  // moves to 6.
  const int removed = end - start + 1;
  int i = LowerBound(start);
  while (i < mPoints.Count()) {
    const TEnvelopePoint point = PointAt(i);
    if (point.mTime <= end) {
      // The next point slides into index i, so the index must not advance after a removal.
      mPoints.RemoveAt(i);
      continue;
    }
    SetPointAt(i, TEnvelopePoint(QuantizeTime(ToolTimeSum(point.mTime, -removed), true), point.mValue,
                                 point.mCurve));
    ++i;
  }
}

void TEnvelope::InsertTime(int time, int amount) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Insert Time in Envelope")), kToolManeuverMergeInterval);
  const TChangeBatch batch(*this);
  const int start = QuantizeTime(time, true);
  const int inserted = QuantizeTime(amount, true);
  // Points from the start on all move by the same amount, so their order holds without a re-sort,
  // and LowerBound can find the cut below. With quantum 1 and length 16, inserting 4 units at 8
  // takes a point from 13 to 17, and it is removed.
  for (int i = LowerBound(start); i < mPoints.Count(); ++i) {
    const TEnvelopePoint point = PointAt(i);
    SetPointAt(i, TEnvelopePoint(QuantizeTime(ToolTimeSum(point.mTime, inserted), true), point.mValue,
                                 point.mCurve));
  }
  RemovePointsFrom(LowerBound(mLength.Value()));
}

// ---- the selection-based entry points: each names its step, then works on the tool range

void TEnvelope::RunOnToolRange(const char16_t* stepName, const std::function<void(int from, int to)>& tool) {
  SetManeuverName(ExpandProductPlaceholders(TString(stepName)), kToolManeuverMergeInterval);
  int from = 0;
  int to = 0;
  ToolRange(from, to);
  tool(from, to);
}

void TEnvelope::Flip() {
  RunOnToolRange(u"Flip in Envelope", [this](int from, int to) { FlipRange(from, to); });
}

void TEnvelope::Mirror() {
  RunOnToolRange(u"Mirror in Envelope", [this](int from, int to) { MirrorRange(from, to); });
}

void TEnvelope::Amplify(float factor) {
  RunOnToolRange(u"Amplify in Envelope",
                 [this, factor](int from, int to) { AmplifyRange(from, to, factor); });
}

void TEnvelope::ShiftValues(float delta) {
  RunOnToolRange(u"Shift in Envelope",
                 [this, delta](int from, int to) { ShiftValuesRange(from, to, delta); });
}

void TEnvelope::ShiftTime(int amount) {
  RunOnToolRange(u"Shift in Envelope",
                 [this, amount](int from, int to) { ShiftTimeRange(from, to, amount); });
}

void TEnvelope::Humanize() {
  RunOnToolRange(u"Humanize in Envelope", [this](int from, int to) { HumanizeRange(from, to); });
}

void TEnvelope::Generate(int shape, int step) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Generate in Envelope")), kToolManeuverMergeInterval);
  // The selection's own end is passed on, not the shortened one of ToolRange. GenerateRange
  // includes its end, so a ramp over a selection from 4 to 8 with step 1 reaches its full value at
  // 8.
  if (mpSelection->HasRange()) {
    GenerateRange(mpSelection->mCursorPos.Value(), mpSelection->mRangePos.Value(), shape, step);
  } else {
    GenerateRange(0, mLength.Value() - 1, shape, step);
  }
}

// ---- the range tools

void TEnvelope::FlipRange(int from, int to) {
  const TChangeBatch batch(*this);
  const int start = QuantizeTime(from, true);
  const int end = QuantizeTime(to, true);
  // Reversing a segment mirrors its shape: each point takes the negated curve of the point
  // before it, so that every segment keeps its look.
  const int first = LowerBound(start);
  std::deque<float> curves;
  // All curves are read before any point is written, because each point needs the original curve
  // of its predecessor, which the loop below overwrites.
  for (int i = first; i < mPoints.Count() && PointAt(i).mTime <= end; ++i) {
    curves.push_back(i == 0 ? 0.0f : -PointAt(i - 1).mCurve);
  }
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const int index = first + static_cast<int>(k);
    const TEnvelopePoint point = PointAt(index);
    // Times are reflected about the middle of the range: in 2..6 a point at 3 goes to 5. The
    // points then stand in descending order until SortPoints puts them right.
    SetPointAt(index, TEnvelopePoint(ToolTimeSum(start + end, -point.mTime), point.mValue, curves[k]));
  }
  SortPoints(false);
}

// The ends are compared as given, without snapping to the time quantum. Times and curves stay as
// they are, so no re-sort is needed.
void TEnvelope::ChangeValuesInRange(int from, int to, const std::function<double(float value)>& change) {
  const TChangeBatch batch(*this);
  for (int i = 0; i < mPoints.Count(); ++i) {
    const TEnvelopePoint point = PointAt(i);
    if (from <= point.mTime && point.mTime <= to) {
      SetPointAt(i, TEnvelopePoint(point.mTime, QuantizeValue(static_cast<float>(change(point.mValue))),
                                   point.mCurve));
    }
  }
}

// A value in 0..1 stays there when mirrored, 0.25 becoming 0.75, so no limit is applied.
void TEnvelope::MirrorRange(int from, int to) {
  ChangeValuesInRange(from, to, [](float value) { return 1.0f - value; });
}

void TEnvelope::AmplifyRange(int from, int to, float factor) {
  ChangeValuesInRange(from, to,
                      [factor](float value) { return LimitToolValue(static_cast<double>(value) * factor); });
}

void TEnvelope::ShiftValuesRange(int from, int to, float delta) {
  ChangeValuesInRange(from, to,
                      [delta](float value) { return LimitToolValue(static_cast<double>(value) + delta); });
}

void TEnvelope::HumanizeRange(int from, int to) {
  // In time order, one draw per point of the range.
  ChangeValuesInRange(from, to, [](float value) {
    return LimitToolValue(static_cast<double>(value) + (DrawToolRandom() - 0.5) * kToolHumanizeAmount);
  });
}

void TEnvelope::ShiftTimeRange(int from, int to, int amount) {
  const int start = QuantizeTime(from, true);
  const int end = QuantizeTime(to, true);
  // Not clamped, so that a negative amount, a shift towards the start, keeps its sign.
  const int shift = QuantizeTime(amount, false);
  const int64_t span = static_cast<int64_t>(end) - start + 1;
  // An empty range, or one that ends before it starts, has nothing to rotate.
  if (span <= 0) {
    return;
  }
  const TChangeBatch batch(*this);
  for (int i = 0; i < mPoints.Count(); ++i) {
    const TEnvelopePoint point = PointAt(i);
    if (start <= point.mTime && point.mTime <= end) {
      // The remainder of a negative number is negative in C++, so the span is added and the
      // remainder taken again. In 4..7, a point at 5 shifted by -3 has offset -2, which becomes 2
      // and puts it at 6.
      const int64_t offset = ((static_cast<int64_t>(point.mTime) + shift - start) % span + span) % span;
      SetPointAt(i, TEnvelopePoint(QuantizeTime(static_cast<int>(start + offset), true), point.mValue,
                                   point.mCurve));
    }
  }
  // Points that wrapped around now stand out of time order in the list.
  SortPoints(false);
}

void TEnvelope::GenerateRange(int from, int to, int shape, int step) {
  if (static_cast<int64_t>(to) - from <= 0) {
    return;
  }
  const TChangeBatch batch(*this);
  const int start = QuantizeTime(from, true);
  int end = QuantizeTime(to, true);
  // A step below one unit would never reach the end.
  const int stride = std::max(QuantizeTime(step, true), 1);
  Clear(start, end);
  int write = LowerBound(start);
  const int length = mLength.Value();
  // A coarser step that runs to the last position is measured against the full length, so its grid
  // fits. With length 16 and step 4 the points fall at 0, 4, 8, 12 and 16, and the last is placed
  // at 15, where a ramp has the value 15/16.
  if (stride > 1 && end == length - 1) {
    end = length;
  }
  const double span = static_cast<double>(end) - start;
  for (int64_t at = start; at <= end; at += stride) {
    const int time = at == length ? length - 1 : static_cast<int>(at);
    const float position = static_cast<float>(time - start) / static_cast<float>(span);
    double value = 0.0;
    switch (shape) {
      case 0:
        value = position;
        break;
      case 1:
        // Rises from 0 to 1 over the span, slowly at first: halfway, 16 to the power 0.5 is 4,
        // which gives 3/15 or 0.2.
        value = (std::exp(std::log(16.0) * (time - start) / span) - 1.0) / 15.0;
        break;
      case 2:
        value = DrawToolRandom();
        break;
      case 3:
        // One full period that starts at 0.5 and is moved from -1..1 into 0..1.
        value = (std::sin(position * kToolTwoPi) + 1.0f) * 0.5f;
        break;
      default:
        return;
    }
    // The range was cleared and the times ascend, so inserting at a growing index keeps the list
    // in order.
    mPoints.Insert(TEnvelopePoint(time, QuantizeValue(static_cast<float>(value)), 0.0f), write++);
  }
}

void TEnvelope::ScaleTime(int end, float factor) {
  if (factor == 1.0f) {
    return;
  }
  const TChangeBatch batch(*this);
  const int start = QuantizeTime(0, true);
  const int last = QuantizeTime(end, true);
  const auto scaled = [&](int time) {
    return QuantizeTime(RoundToolTime(static_cast<float>(start) + static_cast<float>(time - start) * factor),
                        true);
  };
  // Moves point i to the time; a different point already there takes its value and curve,
  // and point i goes. True when point i went.
  const auto moveOrMerge = [this](int i, int time) {
    const TEnvelopePoint point = PointAt(i);
    const int there = IndexOfPoint(time);
    if (there >= 0 && there != i) {
      SetPointAt(there, TEnvelopePoint(time, point.mValue, point.mCurve));
      mPoints.RemoveAt(i);
      return true;
    }
    SetPointAt(i, TEnvelopePoint(time, point.mValue, point.mCurve));
    return false;
  };
  // Shrinking moves points towards the start, so they are taken from the front, and a target time
  // can only meet points already moved. With factor 0.5 and quantum 1, points at 3 and 4 both land
  // on 2, and the later one's value stays.
  if (factor < 1.0f) {
    int i = LowerBound(start);
    while (i < mPoints.Count() && PointAt(i).mTime <= last) {
      const int time = scaled(PointAt(i).mTime);
      // When the point merged into another it has left the list, so index i already names the next
      // one.
      if (time == PointAt(i).mTime || !moveOrMerge(i, time)) {
        ++i;
      }
    }
    SortPoints(false);
    return;
  }
  // The stretched span now covers the time up to its new end: the points that lay there go;
  // those at or beyond the new end stay where they are.
  const int scaledEnd =
      RoundToolTime(static_cast<float>(start) + static_cast<float>(last - start + 1) * factor);
  // The span is counted with its last unit: 0..7 doubled covers 0..15, so scaledEnd is 16 and the
  // points at 8 to 15 are removed, from the back so that the remaining indices hold.
  const int firstBehind = LowerBound(ToolTimeSum(last, 1));
  for (int k = LowerBound(scaledEnd) - 1; k >= firstBehind; --k) {
    mPoints.RemoveAt(k);
  }
  // From the back, so that moved points never land on points still to be moved.
  for (int i = firstBehind - 1; i >= 0 && PointAt(i).mTime >= start; --i) {
    const int time = scaled(PointAt(i).mTime);
    if (time != PointAt(i).mTime) {
      // The result can be ignored here: a removal at i does not move the lower indices still to be
      // visited.
      moveOrMerge(i, time);
    }
  }
  SortPoints(false);
}

void TEnvelope::SortPoints(bool dropInvalid) {
  const TChangeBatch batch(*this);
  std::vector<TEnvelopePoint> sorted;
  sorted.reserve(static_cast<std::size_t>(mPoints.Count()));
  for (int i = 0; i < mPoints.Count(); ++i) {
    const TEnvelopePoint point = PointAt(i);
    // The lower bound puts a point before those already placed at its time, which is what reverses
    // points of equal time.
    const auto position =
        std::lower_bound(sorted.begin(), sorted.end(), point.mTime,
                         [](const TEnvelopePoint& placed, int time) { return placed.mTime < time; });
    if (dropInvalid && (point.mTime < 0 || (position != sorted.end() && position->mTime == point.mTime))) {
      continue;
    }
    sorted.insert(position, point);
  }
  std::vector<TEnvelopePoint> current;
  GetPoints(current);
  // Rebuilding would mark the content as changed, so a list already in order is left alone and
  // sends nothing.
  if (sorted == current) {
    return;
  }
  RemoveAllPoints();
  for (const TEnvelopePoint& point : sorted) {
    mPoints.Append(point);
  }
}
