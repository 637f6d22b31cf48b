#pragma once

// What the modulation matrix does to an instrument's modulation sets, apart from its rows:
// creating the first set, inserting after the selection, dropping a dragged set at a row,
// stepping the selection and the page's target, and where a drag over the rows would insert.
// Every edit is one undo step (a move by several rows is several swaps in one maneuver).
//
//   TPtr<TSampleModulationSetDragContent> drag(new TSampleModulationSetDragContent(scroller, set));
//   sample_modulation_matrix::DropSet(generator, *drag->Set(), 2, false);   // set 0 → index 1
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "gui/core/DragContent.h"

#include <vector>

class TGuiEventTarget;
class TInstrumentSampleGenerator;
class TSample;
class TSampleModulationSet;

// A set dragged by its header in the matrix: copied with Control, never aliased or cloned.
class TSampleModulationSetDragContent : public TDragContent {
public:
  static constexpr const char16_t* kContentType = u"SampleModulationSet";

  TSampleModulationSetDragContent(TGuiEventTarget* source, TSampleModulationSet* set);

  bool AllowsCopy() const override { return true; }
  bool AllowsAlias() const override { return false; }
  bool AllowsClone() const override { return false; }

  // Null once the set is gone.
  TSampleModulationSet* Set() const { return mSet.Get(); }

private:
  TWeakPtr<TSampleModulationSet> mSet;
};

namespace sample_modulation_matrix {

// The number of targets a set row shows a cell for (volume … drive).
inline constexpr int kTargetCount = 6;

// The Navigate directions of the matrix's key bindings.
enum ENavigation : int {
  kPreviousTarget = 0,
  kNextTarget = 1,
  kPreviousSet = 2,
  kNextSet = 3,
  kNoneRow = 4,
  kLastSet = 5,
};

// "Create Modulation": "Set 01" at index 0, selected, and every sample assigned to it.
void CreateFirstSet(TInstrumentSampleGenerator& generator);
// "Insert New Set": a new set after the selected one (at 0 with the "None" row selected),
// selected; the instrument's first set takes every sample. The new set's index.
int InsertNewSet(TInstrumentSampleGenerator& generator);
// "Delete Set" and "Duplicate Set": nothing without a selected set.
bool DeleteSelectedSet(TInstrumentSampleGenerator& generator);
bool DuplicateSelectedSet(TInstrumentSampleGenerator& generator);

// ---- assignment of samples to sets (the rows' lamps). The list selection is the linked
// sample list's selected samples, or null when the matrix has no linked list.
// The sample whose set the lamps show: the list selection's first sample, else (no list, or
// nothing selected in it) the instrument's selected sample; null when there is none.
TSample* ReferenceSample(const TInstrumentSampleGenerator& generator, const std::vector<TSample*>* listSelection);
// The reference sample uses the set (-1: the "None" row); false without a reference sample.
bool IsReferenceSampleOnSet(const TInstrumentSampleGenerator& generator, const std::vector<TSample*>* listSelection,
                            int setIndex);
// Every sample of the list selection (the reference sample when the list selects none) takes
// the set, in one undo step. False when there was no sample to assign.
bool AssignSamplesToSet(TInstrumentSampleGenerator& generator, const std::vector<TSample*>* listSelection,
                        int setIndex);

// A drop of the set at insertion index k (0 … set count): a copy duplicates it to k; a move
// brings it before the set that stood at k (after the last for k = count) by neighbour swaps,
// in one undo step. The set at its new place is selected. False (nothing changed) for an
// index out of range, a set of another generator, or a move onto its own place.
bool DropSet(TInstrumentSampleGenerator& generator, TSampleModulationSet& set, int k, bool copy);

// Moves the selection (ENavigation); the target directions step the page's target (0 … 5) and
// need a selected set. True when the selection or the target changed.
bool Navigate(TInstrumentSampleGenerator& generator, int direction, int& target);

// The insertion index of a drag at height y over the rows (row 0 the "None" row, row i + 1
// set i), given as their tops and heights: the first set row that holds y gives its set index;
// below the last row's top the index after the last set; else 0.
struct TRowSpan {
  int mTop = 0;
  int mHeight = 0;
};
int DropInsertionIndex(const std::vector<TRowSpan>& rows, int y);

// A right release opens a set row's menu only when it is a real release (no automatic
// repeat) less than 4 px away from the press on both axes: a right drag is no click.
bool IsContextMenuRelease(const TPointT<int>& press, const TPointT<int>& release, int modifiers);

// Where the vertical scroll position must go so that the row [top, top + height) shows in a
// viewport of the height at the scroll position, snapped to the quantum; the position itself
// when the row is visible already.
int ScrollPositionShowingRow(int top, int height, int scrollPosition, int viewportHeight, int quantum);

}  // namespace sample_modulation_matrix
