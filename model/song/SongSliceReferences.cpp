// The pattern side of a sample's slice markers: when markers are added, removed or moved, the
// song's patterns follow the slices they play. Declared with the marker list in instrument/ and
// built here, above the pattern pool the song owns.

#include "model/instrument/SampleSliceMarkerList.h"
#include "model/pattern/PatternPool.h"
#include "model/song/KorvaneSong.h"

namespace {

// Slices are numbered after the master, the generator's first sample.
constexpr int kMasterOfSlices = 0;

TPatternPool* PatternsOfSongOf(const TDocumentNode& node) {
  auto* song = dynamic_cast<TKorvaneSong*>(node.GetDocumentRoot());
  return song ? &song->PatternPool() : nullptr;
}

}  // namespace

void TSampleSliceMarkerList::ShiftSliceReferencesInPatterns(int instrument, int first, int last, int delta) {
  if (TPatternPool* patterns = PatternsOfSongOf(*this)) {
    patterns->ShiftSliceMarkerReferences(instrument, kMasterOfSlices, first, last, delta);
  }
}

void TSampleSliceMarkerList::RemapNotesInPatterns(int instrument, const TNoteRemap& remap) {
  if (TPatternPool* patterns = PatternsOfSongOf(*this)) {
    patterns->RampSliceMarkerReferences(instrument, remap);
  }
}

void TSampleSliceMarkerList::RemoveSliceReferencesInPatterns(int instrument, int slice) {
  if (TPatternPool* patterns = PatternsOfSongOf(*this)) {
    patterns->RemoveSliceMarkerReferences(instrument, kMasterOfSlices, slice);
  }
}

void TSampleSliceMarkerList::SwapSliceReferencesInPatterns(int instrument, int first, int second) {
  if (TPatternPool* patterns = PatternsOfSongOf(*this)) {
    patterns->SwapSliceMarkerReferences(instrument, kMasterOfSlices, first, second);
  }
}
