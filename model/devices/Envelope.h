#pragma once

// TEnvelope: the document of every point envelope: automation envelopes of pattern tracks, the
// envelopes of sample modulation devices, the custom waveform of the LFO meta device, whatever
// the envelope editor shows. Its owner keeps it as a child node and reads it back by value
// (ValueAt), as a table (RenderEnvelopeTable, EnvelopeEvaluation.h), or through immutable
// snapshots (TEnvelopeData) sent with its content-changed event, which is how the audio side
// learns about edits.
//
//   envelope->ContentChangedObservable().AddNotifier(voice, &TVoice::OnEnvelopeChanged);
//   envelope->AddPoint(0, 0.0f, 0.0f);     // "Add Point in Envelope"; one event, one snapshot
//   float v = envelope->ValueAt(5, 0.5f);  // between the points, as the play mode draws it
//
// The points stay in ascending time order, normally one per time: inserting operations insert
// at LowerBound, replacing ones overwrite the point at a time, and the range tools re-sort at
// their end; points read from files or the old readers are taken as stored. Times are in the
// owner's unit, positions 0 .. mLength - 1; the time quantum (not saved) and the value quantum
// snap edits.
//
// Change batching: the envelope follows its play mode, length, value quantum and points; every
// change marks the content changed and, outside a batch, loading and undo, sends it at once.
// Every changing operation is one batch, however many points it touches, so it sends one
// event; loading and undo send theirs at their end. A change is sent only when the event has
// notifiers: without observers no snapshot is made. An exception inside an operation still
// ends its batch and sends what changed.
//
// The range tools of the selection (flip, mirror, paste and the like) are in
// EnvelopeRangeTools.cpp. Everything runs on the GUI thread; the audio side never reads the
// envelope, only the snapshots, whose notifications reach it as posted commands.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/EnvelopePoint.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/EnvelopeContentChangedObservable.h"
#include "model/devices/EnvelopeSelection.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class TApplicationClipboard;
class TEnvelopeChangeBatch;
class TEnvelopeSelectionContent;
class TFile;

// The enumerations of an envelope, named TEnvelope::TPlayMode and TEnvelope::TPolarity.
struct TEnvelopeEnums {
  enum TPlayMode : int { kPoints, kLines, kCurves };
  enum TPolarity : int { kUnipolar, kBipolar };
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

class TEnvelope : public TDocumentNode, public TEnvelopeEnums {
public:
  using TPointList = TObservableList<TObservableBaseType<TEnvelopePoint>>;

  TEnvelope();

  // Both send a pending content change.
  void OnEndUndoRedo() override;
  void OnAfterLoading(bool succeeded) override;

  // ---- queries
  // The value at time + fraction as the play mode draws it; -1 where the envelope has none.
  float ValueAt(int time, float fraction) const;
  // The value of the point in effect at the time: the first point's at or before it, else the
  // point at the time or the last one before it; -1 (and point time -1) without points.
  float HeldPointAt(int time, int* pointTime = nullptr) const;
  // The index of the first point at or after the time; the count when there is none.
  int LowerBound(int time) const;
  // The point at exactly the time: its index, else -1.
  int IndexOfPoint(int time) const;
  bool HasPointAt(int time) const { return IndexOfPoint(time) >= 0; }
  // {-1, -1, 0} when there is none.
  TEnvelopePoint GetPointAt(int time) const;
  // There is a point and the first one lies before mLength.
  bool HasPointsInLength() const;
  void GetPoints(std::vector<TEnvelopePoint>& points) const;
  void CopyPoints(std::deque<TEnvelopePoint>& points) const;
  int PointCount() const { return mPoints.Count(); }
  TEnvelopePoint PointAt(int index) const { return mPoints.At(index)->Value(); }
  // The value snapped to the value quantum (halves away from zero) and limited to 0..1; with
  // quantum 0 the value itself, not limited.
  float QuantizeValue(float value) const;
  // The time snapped to the time quantum; with clamping limited to 0 and the last position on
  // the quantum's grid. With quantum 1 the time itself, never clamped.
  int QuantizeTime(int time, bool clamp) const;
  int TimeQuantum() const { return mTimeQuantum; }
  float ValueQuantum() const { return mValueQuantum.Value(); }
  TEnvelopeSelection* Selection() const { return mpSelection.Get(); }
  // Observers attach here; each change arrives from a one-shot event holding the snapshot.
  TEnvelopeContentChangedObservable& ContentChangedObservable() { return *mpContentChanged; }
  TPointList& PointList() { return mPoints; }
  // GetPoints as a value.
  std::vector<TEnvelopePoint> Points() const;

  // ---- changes, each one batch; the names are their undo steps
  // "Add Point in Envelope": replaces the point at the quantized time or inserts one.
  void AddPoint(int time, float value, float curve = 0.0f);
  // "Add Points in Envelope" (only when there are points).
  void AddPoints(const std::deque<TEnvelopePoint>& points);
  // "Delete Point in Envelope": the point at exactly the time.
  void DeletePoint(int time);
  // "Delete Points in Envelope": from <= time < to.
  void DeletePoints(int from, int to);
  // "Delete All Points in Envelope".
  void DeleteAllPoints();
  // "Move Point in Envelope"; nothing, not even the name, when the quantized target is the
  // source.
  void MovePoint(int from, int to);
  // "Clear in Envelope": from <= time <= to.
  void Clear(int from, int to);
  // "Change Envelope": length, play mode, polarity, value and time quanta, the selection, then
  // the points.
  void Assign(const TEnvelope& other);
  // "Change Envelope": the points become the other's, snapped to this envelope's quanta; with
  // observers changed in place, so that they see value changes more than removals.
  void AssignPoints(const TEnvelope& other);
  // "Change Envelope": the other's points into the span that starts at the time.
  void PasteEnvelopeAt(const TEnvelope& other, int time);
  // A change of the value quantum, then, in one batch, every value snapped to it.
  void SetValueQuantum(float quantum);
  // Not saved; any quantum but 1 snaps the point times, the later of two points that meet
  // winning.
  void SetTimeQuantum(int quantum);
  // The old binary readers: length, mode and points from the file (little-endian int32
  // length, mode and count, then count pairs of int32 time and float32 value), times scaled.
  // A count beyond the bytes left fails with "Unexpected end of file!" before anything is
  // made for it.
  void ReadLegacyPoints(TFile& file, int timeScale);
  // One byte per position at step; 255 is no point, others become min(byte, maxValue) /
  // maxValue.
  void SetPointsFromLegacyBytes(int count, const std::vector<uint8_t>& bytes, int mode, int maxValue,
                                int step);

  // ---- range tools and selection content (EnvelopeRangeTools.cpp)
  // The selection as content with times from its start; in Lines and Curves modes it carries
  // the values at its ends. Null when nothing is selected or there is nothing to copy.
  TPtr<TEnvelopeSelectionContent> CopySelection() const;
  void CopySelectedPoints(std::deque<TEnvelopePoint>& points, bool includeEnd) const;
  // "Paste in Envelope": the content at the time, the span it covers selected; a point at the
  // span's end goes with the span.
  void Paste(const TEnvelopeSelectionContent& content, int time);
  // The same into time InsertTime has just made for the content: the span is open at its end,
  // so the point that was at the time, and moved to the span's end, stays.
  void PasteIntoInsertedTime(const TEnvelopeSelectionContent& content, int time);
  // "Paste Continuously in Envelope": pasted again and again up to the end; a content shorter
  // than one unit is pasted once.
  void PasteContinuously(const TEnvelopeSelectionContent& content, int time);
  // "Delete in Envelope": the selected time, the points behind it moving up.
  void DeleteSelection();
  void DeleteTime(int from, int to);
  // "Insert Time in Envelope": the points from the time on move back by the amount; those
  // pushed past the end go.
  void InsertTime(int time, int amount);
  // The selection-based tools work on the tool range (ToolRange); the range forms on what they
  // are given.
  void Flip();
  void FlipRange(int from, int to);
  void Mirror();
  void MirrorRange(int from, int to);
  void Amplify(float factor);
  void AmplifyRange(int from, int to, float factor);
  void ShiftValues(float delta);
  void ShiftValuesRange(int from, int to, float delta);
  // The points of the range rotate inside it by the amount; an empty or inverted range does
  // nothing.
  void ShiftTime(int amount);
  void ShiftTimeRange(int from, int to, int amount);
  // Each value moved by up to 0.025 either way, drawn from the program's shared generator.
  void Humanize();
  void HumanizeRange(int from, int to);
  // Shapes 0 ramp, 1 exponential, 2 random, 3 sine, every step units; a step below 1 counts
  // as 1.
  void Generate(int shape, int step);
  void GenerateRange(int from, int to, int shape, int step);
  // The times 0..end scaled by the factor; points that meet merge.
  void ScaleTime(int end, float factor);
  // Re-sorts by time (of two points at one time the later lands first); with dropInvalid,
  // negative times and all but the first point of a time go.
  void SortPoints(bool dropInvalid);
  // The selection's span, or the whole envelope without one.
  void ToolRange(int& from, int& to) const;

  TObservableEnum<TPlayMode> mPlayMode{kLines};
  TObservableBaseType<int> mLength{1};
  TObservableBaseType<float> mValueQuantum{0.0f};
  TObservableEnum<TPolarity> mPolarity{kUnipolar};
  // Not saved: while set, the envelope editor leaves the envelope as it is (no edits,
  // generation or deletion through the view's owner).
  bool mLocked = false;

private:
  friend class TEnvelopeChangeBatch;
  using TChangeBatch = TEnvelopeChangeBatch;

  void OnContentMemberChanged(TObservable* sender, int code);
  // Names the step and runs the tool on the tool range.
  void RunOnToolRange(const char16_t* stepName, const std::function<void(int from, int to)>& tool);
  // Each point with from <= time <= to gets the quantized value that the change gives.
  void ChangeValuesInRange(int from, int to, const std::function<double(float value)>& change);
  void FlushContentChange();
  // Paste and PasteIntoInsertedTime: with clearEnd the point at the span's end is removed too.
  void PasteSpan(const TEnvelopeSelectionContent& content, int time, bool clearEnd);
  // Point i becomes the point.
  void SetPointAt(int index, const TEnvelopePoint& point) { mPoints.At(index)->SetValue(point); }
  // The point times snapped in place (SnapPointTimes).
  void SnapStoredPointTimes();
  void SnapPointTimes(std::vector<TEnvelopePoint>& points) const;
  // Removes from the last to the first.
  void RemoveAllPoints();
  void RemovePointsFrom(int index);

  TPointList mPoints;
  int mTimeQuantum = 1;
  int mBatchDepth = 0;
  bool mChangePending = false;
  TPtr<TEnvelopeContentChangedObservable> mpContentChanged;
  TPtr<TEnvelopeSelection> mpSelection;
};

// The application's clipboard of envelope content (the document type "Envelope"); null
// without one.
TApplicationClipboard* EnvelopeClipboard();
