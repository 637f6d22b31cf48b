#pragma once

// TSampleSliceMarkerList: the slice markers of a sample, in ascending order of position (a new
// marker goes after those at its position or before it), at most 255. The sample holding them
// is the master of a sliced instrument: the first sample of its generator, whose slice k is
// the generator's sample k, an alias starting at marker k - 1.
//
// The undoable operations insert, delete and renumber the slice samples with the markers and,
// on request, rewrite what refers to the slices: the "0S" values and the notes of the
// instrument's phrases and, inside a song, its patterns (notes move with the keys the drum-kit
// layout gives the slices). Each holds the GUI role's queues and names its step.
//
// GUI thread.

#include "base/values/Range.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "model/instrument/SampleSliceMarker.h"

#include <array>
#include <utility>
#include <vector>

class TInstrumentSampleGenerator;
class TSample;

class TSampleSliceMarkerList : public TDocumentList<TSampleSliceMarker> {
public:
  static constexpr int kMaxMarkers = 255;
  using TNoteRemap = std::vector<std::pair<int, int>>;

  TSampleSliceMarkerList();
  ~TSampleSliceMarkerList() override;

  // "Add Marker": the marker and its slice sample.
  void AddMarker(TSampleSliceMarker* marker, bool updateReferences);
  // "Delete Marker": the marker at the index and its slice sample.
  void DeleteMarker(int index, bool updateReferences);
  // "Move Marker": the marker at `from` (its position already changed) sorts to `to`.
  void MoveMarker(int from, int to);
  // "Set Markers": every marker and slice replaced; references are not touched.
  void SetMarkers(const std::vector<TPtr<TSampleSliceMarker>>& markers);
  // "Delete All Markers": every marker and slice; no step when there is none.
  void DeleteAllMarkers(bool updateReferences);
  // Frames start .. end deleted: the markers inside go, those after move back.
  void DeleteMarkersInRange(const TRange<int>& frames);
  // Frames inserted at range.Min(): the markers after it move to range.Max() + their offset.
  void ShiftMarkersAfter(const TRange<int>& frames);
  // The drum-kit layout with the notes of phrases and patterns moved along.
  void LayOutKeyzones(int startNote, bool whiteKeysOnly, bool firstOctave);
  // The slice samples from the generator index on take their names anew.
  void RenameSlicesFrom(int index);
  // Removes the marker at the index (with the list's notifications), nothing else.
  void RemoveMarkerAt(int index);

  // A read document may list its markers out of order or more than kMaxMarkers of them: they
  // are sorted by position (stable) and those past kMaxMarkers dropped, unrecorded.
  void OnAfterLoading(bool succeeded) override;

  // Codes 2 and 3 around every marker added or removed and every marker moved.
  TObservableBang& MarkersChangedObservable() { return mMarkersChanged; }

  // The pairs (note, new note) for keys whose sample moved: for each key in ascending order
  // whose old sample is not on it any more, the first key of that sample now, or 121.
  static TNoteRemap NoteRemapList(const std::array<int, 120>& oldTable, const std::array<int, 120>& newTable);

private:
  TSample* Master() const;
  TInstrumentSampleGenerator* Generator() const;
  void OnListChanged(TObservable* sender, int code);
  void OnMarkerMoved(TObservable* sender, int code);
  // The instrument's phrases and, inside a song, its patterns.
  void ShiftSliceReferences(int first, int last, int delta);
  void RemapNotes(const TNoteRemap& remap);
  // The same in the patterns of the song the list belongs to (nothing outside a song). They
  // reach the song's pattern pool and are built above it, in song/SongSliceReferences.cpp.
  void ShiftSliceReferencesInPatterns(int instrument, int first, int last, int delta);
  void RemapNotesInPatterns(int instrument, const TNoteRemap& remap);
  void RemoveSliceReferencesInPatterns(int instrument, int slice);
  void SwapSliceReferencesInPatterns(int instrument, int first, int second);

  TObservableBang mMarkersChanged;
};
