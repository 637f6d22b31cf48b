/*
 * Edits an instrument's modulation sets and its samples' set indices on behalf of the matrix, and
 * works out rows and scroll positions from plain numbers. Nothing is kept between calls:
 * selection, count and order are read from the generator each time. Functions that can refuse a
 * request test it before they open a TManeuverScope, so a refusal opens no undo step; Navigate
 * opens none at all. Index -1 means the "None" row, both as the selection and as a sample's set.
 * ReferenceSample and AssignSamplesToSet filter the list selection alike, so a click changes the
 * sample whose lamp is shown.
 */
#include "views/modulation/SampleModulationMatrixEdits.h"

#include "base/text/String.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleModulationSet.h"

#include <algorithm>
#include <cstdlib>

TSampleModulationSetDragContent::TSampleModulationSetDragContent(TGuiEventTarget* source, TSampleModulationSet* set)
    : TDragContent(source, TString(kContentType), {}), mSet(set) {}

namespace sample_modulation_matrix {

namespace {

void AssignEverySampleToSet(TInstrumentSampleGenerator& generator, int index) {
  for (int i = 0; i < generator.GetSampleCount(); ++i) {
    generator.GetSample(i)->mModulationSetIndex = index;
  }
}

}  // namespace

void CreateFirstSet(TInstrumentSampleGenerator& generator) {
  const TManeuverScope step(generator.GetDocumentRoot());
  generator.InsertModulationSet(0);
  generator.SelectModulationSet(0);
  AssignEverySampleToSet(generator, 0);
}

int InsertNewSet(TInstrumentSampleGenerator& generator) {
  const TManeuverScope step(generator.GetDocumentRoot());
  // The "None" row is index -1 and gives 0; with set 2 selected the new set goes to 3.
  const int index = std::max(0, generator.GetSelectedModulationSetIndex() + 1);
  generator.InsertModulationSet(index);
  generator.SelectModulationSet(index);
  // The count is read after the insertion, so 1 means there was no set before. Later sets leave
  // the samples' assignments alone.
  if (generator.GetModulationSetCount() == 1) {
    AssignEverySampleToSet(generator, 0);
  }
  return index;
}

bool DeleteSelectedSet(TInstrumentSampleGenerator& generator) {
  const int selected = generator.GetSelectedModulationSetIndex();
  if (selected < 0 || selected >= generator.GetModulationSetCount()) {
    return false;
  }
  const TManeuverScope step(generator.GetDocumentRoot());
  generator.DeleteModulationSet(selected);
  return true;
}

bool DuplicateSelectedSet(TInstrumentSampleGenerator& generator) {
  const int selected = generator.GetSelectedModulationSetIndex();
  if (selected < 0 || selected >= generator.GetModulationSetCount()) {
    return false;
  }
  const TManeuverScope step(generator.GetDocumentRoot());
  generator.DuplicateModulationSet(selected, selected + 1);
  return true;
}

TSample* ReferenceSample(const TInstrumentSampleGenerator& generator, const std::vector<TSample*>* listSelection) {
  if (listSelection) {
    for (TSample* sample : *listSelection) {
      // Null entries and samples of another instrument are passed over; the first one left in list
      // order wins.
      if (sample && generator.Samples().IndexOf(sample) >= 0) {
        return sample;
      }
    }
  }
  return generator.GetSelectedSample();
}

bool IsReferenceSampleOnSet(const TInstrumentSampleGenerator& generator, const std::vector<TSample*>* listSelection,
                            int setIndex) {
  const TSample* sample = ReferenceSample(generator, listSelection);
  return sample && sample->mModulationSetIndex.Value() == std::max(-1, setIndex);
}

bool AssignSamplesToSet(TInstrumentSampleGenerator& generator, const std::vector<TSample*>* listSelection,
                        int setIndex) {
  // Collected before anything is written, so that the maneuver opens only when there is a sample
  // to change.
  std::vector<TSample*> samples;
  if (listSelection) {
    for (TSample* sample : *listSelection) {
      if (sample && generator.Samples().IndexOf(sample) >= 0) {
        samples.push_back(sample);
      }
    }
  }
  if (samples.empty()) {
    // A linked list without selection still shows the selected sample's lamp: a click on a
    // lit row must act on what it shows rather than do nothing.
    if (TSample* sample = generator.GetSelectedSample()) {
      samples.push_back(sample);
    }
  }
  if (samples.empty()) {
    return false;
  }
  const TManeuverScope step(generator.GetDocumentRoot());
  for (TSample* sample : samples) {
    sample->mModulationSetIndex = std::max(-1, setIndex);
  }
  return true;
}

bool DropSet(TInstrumentSampleGenerator& generator, TSampleModulationSet& set, int k, bool copy) {
  const int count = generator.GetModulationSetCount();
  const int i = generator.IndexOfModulationSet(&set);
  if (k < 0 || k > count || i < 0) {
    return false;
  }
  if (!copy && i == k) {
    return false;
  }
  // All swaps in one maneuver: a move by several rows is undone as one.
  const TManeuverScope step(generator.GetDocumentRoot());
  if (copy) {
    generator.DuplicateModulationSet(i, k);
  } else if (i < k) {
    // k counts gaps before the move, so the set ends at k - 1. With A B C D, i = 0 and k = 3, the
    // swaps 0-1 and 1-2 give B C A D and k becomes 2. With k = i + 1 no swap runs and the set is
    // only selected.
    for (int at = i; at < k - 1; ++at) {
      generator.SwapModulationSets(at, at + 1);
    }
    k -= 1;
  } else {
    for (int at = i; at > k; --at) {
      generator.SwapModulationSets(at, at - 1);
    }
  }
  // In all three branches k is by now the final index of the moved or copied set.
  generator.SelectModulationSet(k);
  return true;
}

bool Navigate(TInstrumentSampleGenerator& generator, int direction, int& target) {
  const int selected = generator.GetSelectedModulationSetIndex();
  const int count = generator.GetModulationSetCount();
  const auto select = [&generator, selected](int index) {
    if (index == selected) {
      return false;
    }
    generator.SelectModulationSet(index);
    return true;
  };
  switch (direction) {
    case kPreviousTarget:
      if (selected >= 0 && target > 0) {
        --target;
        return true;
      }
      return false;
    case kNextTarget:
      if (selected >= 0 && target < kTargetCount - 1) {
        ++target;
        return true;
      }
      return false;
    case kPreviousSet:
      // From set 0 this reaches -1, the "None" row, and stops there.
      return selected >= 0 && select(selected - 1);
    case kNextSet:
      return selected < count - 1 && select(selected + 1);
    case kNoneRow:
      return select(-1);
    case kLastSet:
      // Without sets this is -1, so the "None" row is selected.
      return select(count - 1);
    default:
      return false;
  }
}

int DropInsertionIndex(const std::vector<TRowSpan>& rows, int y) {
  const int n = int(rows.size());
  // Row 0 is left out, so a height over it falls through to 0. Both edges count as inside: with
  // set rows at 20 and 40, each 20 high, y = 40 lies in both and the upper one gives 0, while y =
  // 61 gives 2.
  for (int row = 1; row < n; ++row) {
    if (rows[row].mTop <= y && y <= rows[row].mTop + rows[row].mHeight) {
      return row - 1;
    }
  }
  if (n > 0 && y > rows[n - 1].mTop) {
    return n - 1;
  }
  return 0;
}

bool IsContextMenuRelease(const TPointT<int>& press, const TPointT<int>& release, int modifiers) {
  return (modifiers & kMouseAutoRepeat) == 0 && std::abs(release.mX - press.mX) < 4 &&
         std::abs(release.mY - press.mY) < 4;
}

int ScrollPositionShowingRow(int top, int height, int scrollPosition, int viewportHeight, int quantum) {
  // The quantum is a divisor below, so zero must not get past here.
  if (quantum <= 0) {
    return scrollPosition;
  }
  if (top < scrollPosition) {
    return top - top % quantum;
  }
  const int bottom = top + height;
  if (bottom > scrollPosition + viewportHeight) {
    const int t = bottom - viewportHeight;
    // Rounds up so that the row's bottom stays in view: a bottom of 150 in a viewport of 100 gives
    // t = 50, and a quantum of 20 makes it 60. An exact multiple moves one quantum further, 40 to
    // 60.
    return t + quantum - t % quantum;
  }
  return scrollPosition;
}

}  // namespace sample_modulation_matrix
