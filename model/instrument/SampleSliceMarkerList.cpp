/*
 * Keeps the slice markers of a sample sorted by position, together with one slice sample per
 * marker in the generator: the master is sample 0, so the marker at index n belongs to sample n +
 * 1. Adding and deleting change both lists and then, if asked, carry slice commands and notes in
 * phrases and patterns over to the new numbering. Notes are matched through key tables, and the
 * old table has to be read before any sample changes. If the owning sample is not the generator's
 * first, Generator() is null and only the markers are edited. Changes to the list and to marker
 * positions are passed on through mMarkersChanged.
 */
#include "model/instrument/SampleSliceMarkerList.h"

#include "document/DocumentRoot.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentListEvents.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"

#include <algorithm>

namespace {

// The master is always the generator's first sample.
constexpr int kSliceMasterIndex = 0;
// Marks a note whose sample no longer has a key. It lies outside the table's notes, 0 to 119, so
// it can't be confused with a real target.
constexpr int kRemovedNote = 121;

void NameMarkerEdit(TDocumentNode& node, const char16_t* name) {
  node.SetManeuverName(ExpandProductPlaceholders(TString(name)), 0.0f);
}

TSampleSplitMap::TKeyTable MarkerKeyTable(const TInstrumentSampleGenerator* generator) {
  TSampleSplitMap::TKeyTable table;
  if (generator) {
    generator->SplitMap().GetNoteOnKeyTable(table);
  } else {
    // Without a generator no key has a sample, and NoteRemapList() then finds nothing to remap.
    table.fill(-1);
  }
  return table;
}

}  // namespace

TSampleSliceMarkerList::TSampleSliceMarkerList() {
  InitTypeName();
  AddedObservable().AddNotifier(this, &TSampleSliceMarkerList::OnListChanged);
  RemovedObservable().AddNotifier(this, &TSampleSliceMarkerList::OnListChanged);
}

TSampleSliceMarkerList::~TSampleSliceMarkerList() {
  // A marker can outlive the list through another reference, so the remaining ones must stop
  // notifying it.
  for (int i = 0; i < Count(); ++i) {
    At(i)->mSamplePosition.RemoveNotifier(this, &TSampleSliceMarkerList::OnMarkerMoved);
  }
}

// The edits rely on sorted markers and a limited number of them, which a loaded document need not
// provide. Markers are rewritten only if one of the two fails, and those with the lowest positions
// are kept.
void TSampleSliceMarkerList::OnAfterLoading(bool succeeded) {
  TDocumentList<TSampleSliceMarker>::OnAfterLoading(succeeded);
  const auto byPosition = [](const TPtr<TSampleSliceMarker>& a, const TPtr<TSampleSliceMarker>& b) {
    return a->mSamplePosition.Value() < b->mSamplePosition.Value();
  };
  // These references keep the markers alive while the list is emptied and filled again below.
  std::vector<TPtr<TSampleSliceMarker>> markers;
  for (int i = 0; i < Count(); ++i) {
    markers.emplace_back(At(i));
  }
  if (Count() <= kMaxMarkers && std::is_sorted(markers.begin(), markers.end(), byPosition)) {
    return;
  }
  std::stable_sort(markers.begin(), markers.end(), byPosition);
  if (markers.size() > static_cast<size_t>(kMaxMarkers)) {
    markers.resize(kMaxMarkers);
  }
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  while (Count() > 0) {
    RemoveAt(Count() - 1);
  }
  for (const TPtr<TSampleSliceMarker>& marker : markers) {
    AppendNode(marker.Get());
  }
}

// Serves both the added and the removed observable. It passes the change on first, then starts or
// stops listening to the position of the marker concerned, once the change is done.
void TSampleSliceMarkerList::OnListChanged(TObservable* sender, int code) {
  if (code != TObservable::kWillChange && code != TObservable::kDidChange) {
    return;
  }
  mMarkersChanged.Notify(code);
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  auto* marker = event ? dynamic_cast<TSampleSliceMarker*>(event->Node()) : nullptr;
  if (!marker || code != TObservable::kDidChange) {
    return;
  }
  if (dynamic_cast<TDocumentWasAddedObservable*>(sender)) {
    marker->mSamplePosition.AddNotifier(this, &TSampleSliceMarkerList::OnMarkerMoved);
  } else {
    marker->mSamplePosition.RemoveNotifier(this, &TSampleSliceMarkerList::OnMarkerMoved);
  }
}

void TSampleSliceMarkerList::OnMarkerMoved(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mMarkersChanged.Notify(code);
  }
}

TSample* TSampleSliceMarkerList::Master() const { return dynamic_cast<TSample*>(GetParentNode()); }

// Returns the generator only if the parent sample is its first sample, the one slices are cut
// from. Callers treat null as having no slices to maintain.
TInstrumentSampleGenerator* TSampleSliceMarkerList::Generator() const {
  TSample* master = Master();
  TInstrumentSampleGenerator* generator = master ? master->GetSampleGenerator() : nullptr;
  return generator && generator->GetSampleCount() > 0 && generator->GetSample(kSliceMasterIndex) == master
             ? generator
             : nullptr;
}

// Lists for each note whose sample changed where that sample is now. If sample 2 moves from key 49
// to key 50, the result holds the pair 49, 50. Both tables must use the same sample numbering, and
// of several keys with the same sample the lowest is taken.
TSampleSliceMarkerList::TNoteRemap TSampleSliceMarkerList::NoteRemapList(const std::array<int, 120>& oldTable,
                                                                           const std::array<int, 120>& newTable) {
  TNoteRemap remap;
  for (int note = 0; note < 120; ++note) {
    // Notes without a sample, or with the same one as before, keep their place.
    if (oldTable[note] == -1 || oldTable[note] == newTable[note]) {
      continue;
    }
    const auto found = std::find(newTable.begin(), newTable.end(), oldTable[note]);
    remap.emplace_back(note, found == newTable.end() ? kRemovedNote : static_cast<int>(found - newTable.begin()));
  }
  return remap;
}

// Moves references to slices first to last by delta, in the instrument's phrases and in the song's
// patterns alike, so the two stay consistent.
void TSampleSliceMarkerList::ShiftSliceReferences(int first, int last, int delta) {
  TInstrumentSampleGenerator* generator = Generator();
  TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr;
  if (!instrument) {
    return;
  }
  instrument->PhraseGenerator().ShiftSliceCommandsInPhrases(kSliceMasterIndex, first, last, delta);
  ShiftSliceReferencesInPatterns(instrument->InstrumentIndex(), first, last, delta);
}

void TSampleSliceMarkerList::RemapNotes(const TNoteRemap& remap) {
  TInstrumentSampleGenerator* generator = Generator();
  TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr;
  if (!instrument || remap.empty()) {
    return;
  }
  instrument->PhraseGenerator().RemapNotesInPhrases(remap);
  RemapNotesInPatterns(instrument->InstrumentIndex(), remap);
}

// ---- edits

void TSampleSliceMarkerList::AddMarker(TSampleSliceMarker* marker, bool updateReferences) {
  const TQueueFlushHold hold(kThreadRoleGui);
  NameMarkerEdit(*this, u"Add Marker");
  const TPtr<TSampleSliceMarker> added(marker);
  TSample* master = Master();
  const TSampleSplitMap::TKeyTable oldTable = MarkerKeyTable(master ? master->GetSampleGenerator() : nullptr);
  // The first marker turns an ordinary sample into a sliced one. The old key table is read before
  // this, and Generator() is asked after it.
  if (master && Count() == 0) {
    master->PrepareForSlicing();
  }
  TInstrumentSampleGenerator* generator = Generator();
  int n = 0;
  // The comparison includes equal positions, so a new marker goes behind those already at the same
  // place.
  while (n < Count() && At(n)->mSamplePosition.Value() <= added->mSamplePosition.Value()) {
    ++n;
  }
  InsertNode(added.Get(), n);
  const int slice = n + 1;
  if (!generator) {
    return;
  }
  generator->InsertSample(slice, updateReferences, true, 0)->MakeSliceSample();
  RenameSlicesFrom(slice);
  if (!updateReferences) {
    return;
  }
  // The new keys in the numbering before the insertion.
  TSampleSplitMap::TKeyTable modified = MarkerKeyTable(generator);
  // The comparison needs old numbers: for a new slice 2, the entries 1, 2, 3 become 1, -1, 2. Old
  // slice 2 is then found on the key that now plays slice 3.
  for (int& entry : modified) {
    entry = entry == slice ? -1 : (entry > slice ? entry - 1 : entry);
  }
  // Count() includes the new marker, so this is the highest old slice number. With four markers
  // now and slice 2 new, old slices 2 and 3 move up.
  const int last = Count() - 1;
  if (last >= slice) {
    ShiftSliceReferences(slice, last, +1);
  }
  RemapNotes(NoteRemapList(oldTable, modified));
}

void TSampleSliceMarkerList::DeleteMarker(int index, bool updateReferences) {
  const TQueueFlushHold hold(kThreadRoleGui);
  NameMarkerEdit(*this, u"Delete Marker");
  TInstrumentSampleGenerator* generator = Generator();
  const TSampleSplitMap::TKeyTable oldTable = MarkerKeyTable(generator);
  const int slice = index + 1;
  // The sample is deleted while its marker still exists, so index and slice number still match.
  if (generator && slice < generator->GetSampleCount()) {
    generator->GetSample(slice)->mIsAlias = false;
    generator->DeleteSample(slice, updateReferences, true);
    RenameSlicesFrom(slice);
  }
  RemoveMarkerAt(index);
  if (generator && updateReferences) {
    TSampleSplitMap::TKeyTable modified = oldTable;
    // The keys are taken to keep their slice numbers, so a key for slice k now plays what was
    // slice k + 1. When slice 2 goes, the key of 2 holds old 3, and notes for old 3 move there.
    for (int& entry : modified) {
      if (entry >= slice) {
        ++entry;
      }
    }
    if (TKorvaneInstrument* instrument = generator->GetInstrument()) {
      // Commands for the deleted slice go before the shift; otherwise they would mix with those of
      // the slice that takes over its number.
      instrument->PhraseGenerator().RemoveSliceCommandsFromPhrases(kSliceMasterIndex, slice);
      RemoveSliceReferencesInPatterns(instrument->InstrumentIndex(), slice);
    }
    const int remaining = Count();
    // False if the last slice was deleted, as nothing follows it. With five markers and slice 2
    // deleted, remaining is 4 and the range is 2 to 5.
    if (remaining - slice + 1 > 0) {
      ShiftSliceReferences(slice, remaining + 1, -1);
    }
    RemapNotes(NoteRemapList(oldTable, modified));
  }
  if (generator && Count() == 0) {
    generator->SplitMap().ResetSampleMappings();
  }
}

// Takes the marker out and adds it again, then rewrites the references as a move instead of a
// deletion and an insertion. AddMarker() chooses the place by position, so the caller must pass as
// to the index that the marker's position leads to.
void TSampleSliceMarkerList::MoveMarker(int from, int to) {
  const TQueueFlushHold hold(kThreadRoleGui);
  NameMarkerEdit(*this, u"Move Marker");
  TInstrumentSampleGenerator* generator = Generator();
  const TSampleSplitMap::TKeyTable oldTable = MarkerKeyTable(generator);
  // Keeps the marker alive between its removal and its return.
  const TPtr<TSampleSliceMarker> marker(At(from));
  DeleteMarker(from, false);
  AddMarker(marker.Get(), false);
  const int fromSlice = from + 1;
  const int toSlice = to + 1;
  TSampleSplitMap::TKeyTable modified = oldTable;
  // Writes the old slice number that each key now plays. Moving slice 2 to 4 turns the entries 2,
  // 3, 4 into 3, 4, 2.
  for (int& entry : modified) {
    if (entry == toSlice) {
      entry = fromSlice;
    } else if (from < to && entry >= fromSlice && entry < toSlice) {
      ++entry;
    } else if (from > to && entry > toSlice && entry <= fromSlice) {
      --entry;
    }
  }
  TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr;
  const auto swap = [&](int first, int second) {
    if (instrument) {
      instrument->PhraseGenerator().SwapSliceCommandsInPhrases(kSliceMasterIndex, first, second);
      SwapSliceReferencesInPatterns(instrument->InstrumentIndex(), first, second);
    }
  };
  // A move is a chain of swaps of neighbours. For slice 2 to 4 these are 2 with 3, then 3 with 4,
  // which brings old 3 to 2 and old 4 to 3. The order matters, as each swap carries the moved
  // slice one step on.
  if (from < to) {
    for (int k = from + 2; k <= to + 1; ++k) {
      swap(k - 1, k);
    }
  } else {
    for (int k = from; k >= to + 1; --k) {
      swap(k + 1, k);
    }
  }
  RemapNotes(NoteRemapList(oldTable, modified));
}

// Replaces all markers at once without touching notes or slice commands, and lays out the keys
// from the drumkit settings at the end. An empty vector just clears the list.
void TSampleSliceMarkerList::SetMarkers(const std::vector<TPtr<TSampleSliceMarker>>& markers) {
  const TQueueFlushHold hold(kThreadRoleGui);
  NameMarkerEdit(*this, u"Set Markers");
  TSample* master = Master();
  if (master && Count() == 0) {
    master->PrepareForSlicing();
  } else {
    DeleteAllMarkers(false);
  }
  if (markers.empty()) {
    return;
  }
  std::vector<TPtr<TSampleSliceMarker>> sorted = markers;
  // Sorting first lets the loop append, so marker i pairs with sample i + 1 without a search.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TPtr<TSampleSliceMarker>& a, const TPtr<TSampleSliceMarker>& b) {
    return a->mSamplePosition.Value() < b->mSamplePosition.Value();
  });
  TInstrumentSampleGenerator* generator = Generator();
  for (size_t i = 0; i < sorted.size(); ++i) {
    AppendNode(sorted[i].Get());
    if (generator) {
      generator->InsertSample(static_cast<int>(i) + 1, false, false, 0)->MakeSliceSample();
    }
  }
  if (generator) {
    const TInstrumentSampleGenerator::TDrumkitSettings kit = TInstrumentSampleGenerator::DrumkitSettings();
    generator->SplitMap().GenerateDrumkitSampleMap(kit.mStartNote, kit.mWhiteKeysOnly, kit.mFirstOctave);
  }
}

void TSampleSliceMarkerList::DeleteAllMarkers(bool updateReferences) {
  if (Count() == 0) {
    return;
  }
  NameMarkerEdit(*this, u"Delete All Markers");
  const TQueueFlushHold hold(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  // Working from the end leaves the numbers of the remaining slices unchanged. Here last is both
  // the marker count and the slice number of the last marker.
  while (Count() > 0) {
    const int last = Count();
    if (generator && last < generator->GetSampleCount()) {
      generator->GetSample(last)->mIsAlias = false;
      generator->DeleteSample(last, updateReferences, false);
    }
    RemoveMarkerAt(last - 1);
  }
  if (generator) {
    generator->SplitMap().ResetSampleMappings();
  }
}

// Follows the removal of a stretch of frames: markers inside it, both ends included, are deleted,
// and later ones move back by its length. For frames 100 to 200 a marker at 250 goes to 150.
void TSampleSliceMarkerList::DeleteMarkersInRange(const TRange<int>& frames) {
  const TQueueFlushHold hold(kThreadRoleGui);
  const auto start = static_cast<uint32_t>(frames.Min());
  const auto end = static_cast<uint32_t>(frames.Max());
  // Runs backwards because DeleteMarker() shifts the indices behind the deleted one.
  for (int i = Count() - 1; i >= 0; --i) {
    const uint32_t position = At(i)->mSamplePosition.Value();
    if (position >= start && position <= end) {
      DeleteMarker(i, true);
    }
  }
  for (int i = Count() - 1; i >= 0 && At(i)->mSamplePosition.Value() > end; --i) {
    At(i)->mSamplePosition = At(i)->mSamplePosition.Value() + start - end;
  }
}

// Follows an insertion of frames: markers behind the start move by the length of the range, while
// one exactly at the start stays. For a range of 100 to 150 a marker at 250 goes to 300.
void TSampleSliceMarkerList::ShiftMarkersAfter(const TRange<int>& frames) {
  const TQueueFlushHold hold(kThreadRoleGui);
  const auto position = static_cast<uint32_t>(frames.Min());
  const auto newPosition = static_cast<uint32_t>(frames.Max());
  // The markers are sorted, so the first one at or before the start ends the loop.
  for (int i = Count() - 1; i >= 0 && At(i)->mSamplePosition.Value() > position; --i) {
    At(i)->mSamplePosition = newPosition + At(i)->mSamplePosition.Value() - position;
  }
}

// Lays the slices out on the keyboard anew and moves the existing notes along, so that they go on
// playing the same slices. The sample numbers don't change, so the two tables can be compared
// directly.
void TSampleSliceMarkerList::LayOutKeyzones(int startNote, bool whiteKeysOnly, bool firstOctave) {
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator) {
    return;
  }
  const TSampleSplitMap::TKeyTable oldTable = MarkerKeyTable(generator);
  generator->SplitMap().GenerateDrumkitSampleMap(startNote, whiteKeysOnly, firstOctave);
  RemapNotes(NoteRemapList(oldTable, MarkerKeyTable(generator)));
}

void TSampleSliceMarkerList::RenameSlicesFrom(int index) {
  TInstrumentSampleGenerator* generator = Generator();
  // Starts at 1 at the earliest, since sample 0 is the master and has no slice name.
  for (int i = std::max(index, 1); generator && i < generator->GetSampleCount(); ++i) {
    generator->GetSample(i)->UpdateSliceName();
  }
}

void TSampleSliceMarkerList::RemoveMarkerAt(int index) { RemoveAt(index); }
