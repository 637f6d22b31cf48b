/*
 * Keeps an ordered list of note ranges that each name a phrase by index, and turns every change of
 * that list into one notification stream. List events and the values of each mapping in the list
 * reach the map through direct notifiers, which forward them to mMappingsChanged. The selection is
 * stored as an index; a weak reference follows it, so that listeners hear when another object
 * comes to stand at that index. The generator is reached only through the parent chain and the
 * TPhraseGeneratorParts interface, so a detached map or mapping has none. Queries and edits read
 * neighbouring mappings to find gaps and therefore rely on ascending note order.
 */
#include "model/phrase/InstrumentPhraseMap.h"

#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/PhraseGeneratorParts.h"

#include <vector>

namespace {

constexpr float kPhraseMapManeuverMergeInterval = 0.0f;

void NamePhraseMapStep(TDocumentNode& node, const char16_t* name) {
  node.SetManeuverName(ExpandProductPlaceholders(TString(name)), kPhraseMapManeuverMergeInterval);
}

// The base note moves with its range only when it lay inside it.
void MoveMappingBy(TInstrumentPhraseMapping& mapping, int delta) {
  TInstrumentPhraseTriggerOptions& options = mapping.TriggerOptions();
  // Tested before SetNoteRange, because the test needs the old range: 48..59 with base note 48
  // moved by 12 gives 60..71 with base note 60, while a base note of 30 stays 30.
  if (mapping.ContainsNote(options.mBaseNote.Value())) {
    options.mBaseNote = options.mBaseNote.Value() + delta;
  }
  mapping.SetNoteRange(mapping.mNoteRangeStart.Value() + delta, mapping.mNoteRangeEnd.Value() + delta);
}

}  // namespace

TInstrumentPhraseMap::TInstrumentPhraseMap() : mpMappings(new TDocumentList<TInstrumentPhraseMapping>()) {
  AddNodeMember(mpMappings.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMappings), kXmlReadWrite | kUndoable);
  // Saved but, unlike the list, not registered as undoable, which is why the loading hooks record
  // its value themselves.
  AddObservableMember(mSelectedMappingIndex, LUMBO_MEMBER_ELEMENT_NAME(mSelectedMappingIndex), kXmlReadWrite);
  InitTypeName();
  mpMappings->AddedObservable().AddNotifier(this, &TInstrumentPhraseMap::OnMappingAdded, TObservable::kDeliverDirect);
  mpMappings->RemovedObservable().AddNotifier(this, &TInstrumentPhraseMap::OnMappingRemoved,
                                              TObservable::kDeliverDirect);
  mpMappings->SwappedObservable().AddNotifier(this, &TInstrumentPhraseMap::OnMappingsSwapped,
                                              TObservable::kDeliverDirect);
}

TInstrumentPhraseMap::~TInstrumentPhraseMap() {
  mpMappings->AddedObservable().RemoveNotifier(this, &TInstrumentPhraseMap::OnMappingAdded);
  mpMappings->RemovedObservable().RemoveNotifier(this, &TInstrumentPhraseMap::OnMappingRemoved);
  mpMappings->SwappedObservable().RemoveNotifier(this, &TInstrumentPhraseMap::OnMappingsSwapped);
  // The handlers on the values of each mapping go too, since a mapping held elsewhere can outlive
  // the map and would still call it.
  for (int i = 0; i < mpMappings->Count(); ++i) {
    Watch(*mpMappings->At(i), false);
  }
}

void TInstrumentPhraseMap::OnBeforeLoading() {
  TDocumentNode::OnBeforeLoading();
  // Must run before reading overwrites the index, or the old selection would be lost to the undo
  // step.
  RecordValueAsItIs(mSelectedMappingIndex);
}

void TInstrumentPhraseMap::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // Only the reference is brought up to date; going through SelectMapping would also change the
  // generator's selected phrase.
  UpdateSelectedMappingReference();
  RecordValueAsItIs(mSelectedMappingIndex);
}

TPhraseGeneratorParts* TInstrumentPhraseMap::OwningGenerator() const {
  return dynamic_cast<TPhraseGeneratorParts*>(Parent());
}

// The mapping's generator and phrase, built beside the map that holds the mapping and knows its
// generator, so that the mapping includes neither.
TPhraseGeneratorParts* TInstrumentPhraseMapping::OwningGenerator() const {
  // mapping -> mapping list -> map -> generator
  const TDocumentNode* list = Parent();
  const TDocumentNode* map = list ? list->Parent() : nullptr;
  // A detached mapping, or one whose list belongs to another kind of node, has no generator.
  if (!dynamic_cast<const TInstrumentPhraseMap*>(map)) {
    return nullptr;
  }
  return dynamic_cast<TPhraseGeneratorParts*>(map->Parent());
}

// The phrase is looked up by index on each call and not held, so the index has to be shifted
// whenever phrases change places (see ShiftPhraseIndices).
TInstrumentPhrase* TInstrumentPhraseMapping::GetPhrase() const {
  const TPhraseGeneratorParts* generator = OwningGenerator();
  return generator ? generator->PhraseAt(mPhraseIndex.Value()) : nullptr;
}

// ---- list handling

void TInstrumentPhraseMap::Watch(TInstrumentPhraseMapping& mapping, bool watch) {
  // Trigger options are not among the watched values, so a changed base note alone does not raise
  // mMappingsChanged. The HasNotifier test makes repeated calls harmless: no handler is added
  // twice or removed when absent.
  for (TObservable* value : {static_cast<TObservable*>(&mapping.mPhraseIndex),
                             static_cast<TObservable*>(&mapping.mNoteRangeStart),
                             static_cast<TObservable*>(&mapping.mNoteRangeEnd)}) {
    const bool watching = value->HasNotifier(this, &TInstrumentPhraseMap::OnMappingValueChanged);
    if (watch && !watching) {
      value->AddNotifier(this, &TInstrumentPhraseMap::OnMappingValueChanged, TObservable::kDeliverDirect);
    } else if (!watch && watching) {
      value->RemoveNotifier(this, &TInstrumentPhraseMap::OnMappingValueChanged);
    }
  }
}

void TInstrumentPhraseMap::OnMappingAdded(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    if (auto* event = dynamic_cast<TDocumentListElementEvent*>(sender)) {
      if (auto* mapping = dynamic_cast<TInstrumentPhraseMapping*>(event->Node())) {
        Watch(*mapping, true);
      }
    }
    // An insertion at or before the selected index puts another mapping there although the index
    // itself is unchanged.
    UpdateSelectedMappingReference();
  }
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mMappingsChanged.Notify(code);
  }
}

void TInstrumentPhraseMap::OnMappingRemoved(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    if (auto* event = dynamic_cast<TDocumentListElementEvent*>(sender)) {
      if (auto* mapping = dynamic_cast<TInstrumentPhraseMapping*>(event->Node())) {
        Watch(*mapping, false);
      }
    }
    // Needed for removals that bypass RemoveMapping, as in MoveMappings. With three mappings and
    // index 2 selected, removing one gives index 1; an emptied list gives -1.
    if (mSelectedMappingIndex.Value() >= mpMappings->Count()) {
      mSelectedMappingIndex = mpMappings->Count() - 1;
    }
    UpdateSelectedMappingReference();
  }
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mMappingsChanged.Notify(code);
  }
}

void TInstrumentPhraseMap::OnMappingsSwapped(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mMappingsChanged.Notify(code);
  }
}

void TInstrumentPhraseMap::OnMappingValueChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mMappingsChanged.Notify(code);
  }
}

// ---- queries

TInstrumentPhraseMapping* TInstrumentPhraseMap::GetSelectedMapping() const {
  return mpMappings->At(mSelectedMappingIndex.Value());
}

int TInstrumentPhraseMap::FindMappingForPreviewNote() const {
  for (int i = 0; i < mpMappings->Count(); ++i) {
    if (mpMappings->At(i)->ContainsNote(kPreviewNote)) {
      return i;
    }
  }
  return -1;
}

// Relies on ascending order: with 0..47 and 60..119, note 48 gives 1, the place of a new mapping
// in the gap, and note 60 gives 1 as well.
int TInstrumentPhraseMap::InsertionIndexForNote(int note) const {
  for (int i = 0; i < mpMappings->Count(); ++i) {
    if (mpMappings->At(i)->mNoteRangeEnd.Value() >= note) {
      return i;
    }
  }
  return mpMappings->Count();
}

int TInstrumentPhraseMap::IndexOfMapping(const TInstrumentPhraseMapping* mapping) const {
  return mpMappings->IndexOf(mapping);
}

bool TInstrumentPhraseMap::CanInsertMappingAt(int position) const {
  // 0, not -1, before the first mapping: a free note 0 alone is no room.
  const int lowerEnd = position <= 0 ? 0 : mpMappings->At(position - 1)->mNoteRangeEnd.Value();
  // 120 is one past the highest note. Neighbours ending at 47 and starting at 49 leave note 48
  // free (49 > 48); a start at 48 leaves nothing (48 > 48 fails).
  const int upperStart = position >= mpMappings->Count() ? 120 : mpMappings->At(position)->mNoteRangeStart.Value();
  return upperStart > lowerEnd + 1;
}

// ---- selection

void TInstrumentPhraseMap::SelectMapping(int index) {
  if (index == mSelectedMappingIndex.Value()) {
    return;
  }
  // Stored before the generator is told, so that a call back into SelectMapping with the same
  // index ends at the test above.
  mSelectedMappingIndex = index;
  UpdateSelectedMappingReference();
  TPhraseGeneratorParts* generator = OwningGenerator();
  const TInstrumentPhraseMapping* mapping = GetSelectedMapping();
  if (generator && index != -1 && mapping) {
    generator->SelectPhrase(mapping->mPhraseIndex.Value());
  }
}

void TInstrumentPhraseMap::UpdateSelectedMappingReference() {
  TInstrumentPhraseMapping* selected = GetSelectedMapping();
  // Compares objects, not indices: an index that changes along with its mapping's position raises
  // nothing.
  if (!AssignIfChanged(mpSelectedMapping, selected)) {
    return;
  }
  mSelectedMappingChanged.Notify(TObservable::kDidChange);
}

// ---- editing

TInstrumentPhraseMapping* TInstrumentPhraseMap::CreateInitialPhrase() {
  NamePhraseMapStep(*this, u"Create Initial Phrase");
  // From the end, so that the remaining positions stay valid. The phrases stay in the generator,
  // and the new one is appended after them. Once the last mapping is gone the index is -1, so
  // SelectMapping(0) below does not return early.
  for (int i = mpMappings->Count() - 1; i >= 0; --i) {
    RemoveMapping(i);
  }
  TInstrumentPhraseMapping* mapping = InsertNewPhrase(0, nullptr);
  SelectMapping(0);
  return mapping;
}

TInstrumentPhraseMapping* TInstrumentPhraseMap::InsertNewPhrase(int position, TInstrumentPhrase* phrase) {
  NamePhraseMapStep(*this, u"Insert New Phrase");
  const TQueueFlushHold hold(kThreadRoleGui);
  // Exclusive bounds of the gap: between 0..47 and 60..119 they are 47 and 60, giving 48..59; an
  // empty map gives -1 and 120, so 0..119. Without a free note the start would pass the end (47
  // and 48 give 48..47), so ask CanInsertMappingAt first.
  const int lower = position < 1 ? -1 : mpMappings->At(position - 1)->mNoteRangeEnd.Value();
  const int upper = position >= mpMappings->Count() ? 120 : mpMappings->At(position)->mNoteRangeStart.Value();
  TPhraseGeneratorParts* generator = OwningGenerator();
  if (!phrase && generator) {
    // Appended at the end, so that no existing phrase index has to move. It must exist before the
    // mapping, which stores its index.
    phrase = generator->InsertPhrase(generator->PhraseCount());
  }
  const TPtr<TInstrumentPhraseMapping> mapping(new TInstrumentPhraseMapping());
  mapping->mPhraseIndex = phrase && generator ? generator->IndexOfPhrase(phrase) : 0;
  mapping->SetNoteRange(lower + 1, upper - 1);
  if (phrase) {
    mapping->TriggerOptions().CopyFrom(phrase->TriggerOptions());
  }
  // Inserted only when fully set up: the handlers called from here see the final phrase index and
  // range, and the assignments above notify nobody through the map, as it is not yet watched.
  mpMappings->InsertNode(mapping.Get(), position);
  return mapping.Get();
}

void TInstrumentPhraseMap::RemoveMapping(int position) {
  NamePhraseMapStep(*this, u"Remove Phrase");
  const TQueueFlushHold hold(kThreadRoleGui);
  const int count = mpMappings->Count();
  // Applies whichever position is removed, since the last index is about to vanish: with four
  // mappings 3 becomes 2, and with a single one 0 becomes -1, which leaves the generator's
  // selection alone.
  if (GetSelectedMapping() && mSelectedMappingIndex.Value() == count - 1) {
    SelectMapping(mSelectedMappingIndex.Value() - 1);
  }
  mpMappings->RemoveAt(position);
}

void TInstrumentPhraseMap::ShiftPhraseIndices(int first, int last, int delta) {
  for (int i = 0; i < mpMappings->Count(); ++i) {
    TInstrumentPhraseMapping& mapping = *mpMappings->At(i);
    const int index = mapping.mPhraseIndex.Value();
    if (index >= first && index <= last) {
      mapping.mPhraseIndex = index + delta;
    }
  }
}

int TInstrumentPhraseMap::MoveMappings(int first, int last, int delta) {
  if (delta == 0) {
    return 0;
  }
  NamePhraseMapStep(*this, u"Move Phrase Mappings");
  const TQueueFlushHold hold(kThreadRoleGui);
  TDocumentList<TInstrumentPhraseMapping>& mappings = *mpMappings;
  // Counts gaps inside the block too: 48..51 and 54..59 span 12 notes.
  const int span = mappings.At(last)->mNoteRangeEnd.Value() - mappings.At(first)->mNoteRangeStart.Value() + 1;
  const int newStart = mappings.At(first)->mNoteRangeStart.Value() + delta;
  std::vector<TPtr<TInstrumentPhraseMapping>> block;
  for (int i = first; i <= last; ++i) {
    block.emplace_back(mappings.At(i));
  }
  // With no other mapping to collide with, the ranges move in place and keep their objects; delta
  // is not clamped here.
  if (first == 0 && last == mappings.Count() - 1) {
    for (const TPtr<TInstrumentPhraseMapping>& mapping : block) {
      MoveMappingBy(*mapping, delta);
    }
    return 0;
  }
  for (int i = last; i >= first; --i) {
    mappings.RemoveAt(i);
  }
  // Searched after the block is out of the list, so that it is placed against the other mappings
  // only.
  const int position = InsertionIndexForNote(newStart);
  int applied = delta;
  if (delta > 0) {
    const int gap = position >= mappings.Count() ? 120 : mappings.At(position)->mNoteRangeStart.Value();
    if (gap - newStart < span) {
      // Puts the block's end directly before the next mapping. A block 40..51 moved by 10 would
      // start at 50; with the next mapping at 60 only 10 of its 12 notes fit, so it moves by 8 to
      // 48..59.
      applied -= span - (gap - newStart);
    }
  }
  for (std::size_t k = 0; k < block.size(); ++k) {
    // The block returns as copies, so pointers to the old mappings do not follow the move. Each
    // copy is shifted before insertion, so that listeners see it at its final range.
    const TPtr<TDocumentNode> copy = block[k]->Clone();
    auto* clone = dynamic_cast<TInstrumentPhraseMapping*>(copy.Get());
    if (!clone) {
      continue;
    }
    MoveMappingBy(*clone, applied);
    mappings.InsertNode(clone, position + static_cast<int>(k));
  }
  if (delta > 0) {
    // Mappings the block has jumped over are pushed down, nearest first. With 0..11, 12..23 and
    // 24..35, moving the first by 24 is clamped to 12..23, and the old second becomes 0..11. The
    // first pair without overlap ends the loop, as those below it were already in order.
    for (int k = position; k > 0; --k) {
      TInstrumentPhraseMapping& before = *mappings.At(k - 1);
      const TInstrumentPhraseMapping& after = *mappings.At(k);
      const int overlap = before.mNoteRangeEnd.Value() - after.mNoteRangeStart.Value() + 1;
      if (overlap <= 0) {
        break;
      }
      before.mNoteRangeStart = before.mNoteRangeStart.Value() - overlap;
      before.mNoteRangeEnd = before.mNoteRangeEnd.Value() - overlap;
    }
  } else {
    // Moving down is not clamped; the mappings after the block give way instead. In the same map,
    // moving the third by -24 puts it at 0..11 and pushes the others to 12..23 and 24..35.
    for (int k = position + static_cast<int>(block.size()) - 1; k + 1 < mappings.Count(); ++k) {
      const TInstrumentPhraseMapping& before = *mappings.At(k);
      TInstrumentPhraseMapping& after = *mappings.At(k + 1);
      const int overlap = before.mNoteRangeEnd.Value() - after.mNoteRangeStart.Value() + 1;
      if (overlap <= 0) {
        break;
      }
      // End before start here, and start before end in the downward push, so that the direct
      // notifications in between never show a start beyond the end.
      after.mNoteRangeEnd = after.mNoteRangeEnd.Value() + overlap;
      after.mNoteRangeStart = after.mNoteRangeStart.Value() + overlap;
    }
  }
  // A distance in list positions, not notes: 1 and -2 in the two examples above. The selected
  // index is not adjusted to the block's new place, so a caller can use this to do it.
  return position - first;
}
