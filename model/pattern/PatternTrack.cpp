/*
 * Implements the slot of one track in one pattern: its lines, colour and automation, and the alias
 * through which it can show the slot of another pattern instead of its own lines. Reading and
 * writing rows first asks GetAliasTarget and goes to that slot when there is one, otherwise to the
 * base container. Column counts and visibility live in the sequencer track, not in the slot. The
 * searches for effect commands at the end read through the alias as well and give the automation
 * cache its events.
 */
#include "model/pattern/PatternTrack.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "model/GlobalSongData.h"
#include "model/pattern/PatternSongContext.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

// ---- the undo names of the slot operations: made with the first slot, released with the
// last. Slots are built on the GUI thread and on the file threads of several instances.

std::mutex sPatternTrackNamesLock;
// Changed under the lock only; outside the lock, the three names exist exactly while this is above
// zero.
std::atomic<int32_t> sLivePatternTracks{0};
const TString* sCreateAliasName = nullptr;
const TString* sReleaseAliasName = nullptr;
const TString* sUniqueCopyName = nullptr;

void AcquirePatternTrackNames() {
  const std::lock_guard<std::mutex> lock(sPatternTrackNamesLock);
  // fetch_add returns the count before the addition, so 0 means that this is the first slot.
  if (sLivePatternTracks.fetch_add(1, std::memory_order_acq_rel) == 0) {
    sCreateAliasName = new TString(ExpandProductPlaceholders(TString(u"Create Pattern Slot Alias")));
    sReleaseAliasName = new TString(ExpandProductPlaceholders(TString(u"Release Pattern Slot Alias")));
    sUniqueCopyName = new TString(ExpandProductPlaceholders(TString(u"Unique Pattern Slot Copy")));
  }
}

void ReleasePatternTrackNames() {
  const std::lock_guard<std::mutex> lock(sPatternTrackNamesLock);
  // A previous count of 1 means that the last slot is going. The pointers are reset so that a
  // later first slot starts from a clean state and makes the names anew.
  if (sLivePatternTracks.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete sCreateAliasName;
    delete sReleaseAliasName;
    delete sUniqueCopyName;
    sCreateAliasName = sReleaseAliasName = sUniqueCopyName = nullptr;
  }
}

constexpr float kPatternTrackStepMergeMilliseconds = 2000.0f;
constexpr int kPatternTrackEffectColumns = 8;
// The engine version a slot outside a song follows, and the first one that counts in lines per
// beat.
constexpr int kNewestPlaybackEngineVersion = 6;
constexpr int kFirstLinesPerBeatEngine = 3;

}  // namespace

// An automation that caches no indices takes those of the slot that holds it
// (PatternTrackAutomation.h), asked beside the slot.
int TPatternTrackAutomation::GetPatternIndex() const {
  // With mExplicitIndices set, even a negative index is returned as it is. Otherwise a negative
  // one means asking the parent, and -1 comes back when the parent is not a slot.
  if (mPatternIndex >= 0 || mExplicitIndices) {
    return mPatternIndex;
  }
  const auto* slot = dynamic_cast<const TPatternTrack*>(GetParentNode());
  return slot ? slot->GetPatternIndex() : -1;
}

int TPatternTrackAutomation::GetTrackIndex() const {
  if (mTrackIndex >= 0 || mExplicitIndices) {
    return mTrackIndex;
  }
  const auto* slot = dynamic_cast<const TPatternTrack*>(GetParentNode());
  return slot ? slot->GetTrackIndex() : -1;
}

// Delegates to the constructor below, so the names are acquired once per slot, matching the one
// release in the destructor.
TPatternTrack::TPatternTrack() : TPatternTrack(kNoteTrackColumns) {}

TPatternTrack::TPatternTrack(const TColumnLimits& columnLimits)
    : mColumnLimits(columnLimits),
      mpAutomations(new TPatternTrackAutomation()),
      mpAutomationCache(new TPatternTrackAutomationCacheImpl(this)) {
  AcquirePatternTrackNames();
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mAliasPatternIndex, LUMBO_MEMBER_ELEMENT_NAME(mAliasPatternIndex), flags);
  AddObservableMember(mColorEnabled, LUMBO_MEMBER_ELEMENT_NAME(mColorEnabled), flags);
  AddObservableMember(mColor, LUMBO_MEMBER_ELEMENT_NAME(mColor), flags);
  AddNodeMember(mpAutomations.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpAutomations), flags);
  InitTypeName();
  mAliasPatternIndex.AddNotifier(this, &TPatternTrack::OnAliasIndexChanged, TObservable::kDeliverInObserverRole);
}

TPatternTrack::~TPatternTrack() { ReleasePatternTrackNames(); }

void TPatternTrack::OnAfterLoading(bool succeeded) {
  TPatternLineContainer::OnAfterLoading(succeeded);
  if (IsAlias()) {
    mpAutomationCache->Rebuild();
  }
}

// ---- place (the slot's pattern, pool and indices: PatternTrackPlace.cpp)

TSequencerTrack* TPatternTrack::GetSequencerTrack() const {
  // Null for a slot outside a song. The layout methods below all rely on this check: their getters
  // fall back to a default and their setters do nothing.
  const TPatternSongContext* song = SongContext();
  return song ? song->Tracks().At(GetTrackIndex()) : nullptr;
}

// ---- layout

int TPatternTrack::VisibleNoteColumns() const {
  const TSequencerTrack* track = GetSequencerTrack();
  // Without a track the container's own minimum is reported, so callers still get a usable column
  // count.
  return track ? track->mNumberOfVisibleNoteColumns.Value() : MinNoteColumns();
}

void TPatternTrack::SetVisibleNoteColumns(int count) {
  if (TSequencerTrack* track = GetSequencerTrack()) {
    track->SetNumberOfVisibleNoteColumns(count);
  }
}

int TPatternTrack::VisibleEffectColumns() const {
  const TSequencerTrack* track = GetSequencerTrack();
  return track ? track->mNumberOfVisibleEffectColumns.Value() : MinEffectColumns();
}

void TPatternTrack::SetVisibleEffectColumns(int count) {
  if (TSequencerTrack* track = GetSequencerTrack()) {
    track->mNumberOfVisibleEffectColumns = count;
  }
}

bool TPatternTrack::VolumeColumnIsVisible() const {
  const TSequencerTrack* track = GetSequencerTrack();
  // A slot without a track reports the column as hidden; the other visibility getters do the same.
  return track && track->mVolumeColumnIsVisible.Value();
}

void TPatternTrack::SetVolumeColumnIsVisible(bool visible) {
  if (TSequencerTrack* track = GetSequencerTrack()) {
    track->SetVolumeColumnVisible(visible);
  }
}

bool TPatternTrack::PanningColumnIsVisible() const {
  const TSequencerTrack* track = GetSequencerTrack();
  return track && track->mPanningColumnIsVisible.Value();
}

void TPatternTrack::SetPanningColumnIsVisible(bool visible) {
  if (TSequencerTrack* track = GetSequencerTrack()) {
    track->SetPanningColumnVisible(visible);
  }
}

bool TPatternTrack::DelayColumnIsVisible() const {
  const TSequencerTrack* track = GetSequencerTrack();
  return track && track->mDelayColumnIsVisible.Value();
}

void TPatternTrack::SetDelayColumnIsVisible(bool visible) {
  if (TSequencerTrack* track = GetSequencerTrack()) {
    track->SetDelayColumnVisible(visible);
  }
}

bool TPatternTrack::SampleEffectsColumnIsVisible() const {
  const TSequencerTrack* track = GetSequencerTrack();
  return track && track->mSampleEffectColumnIsVisible.Value();
}

void TPatternTrack::SetSampleEffectsColumnIsVisible(bool visible) {
  if (TSequencerTrack* track = GetSequencerTrack()) {
    track->SetSampleEffectColumnVisible(visible);
  }
}

bool TPatternTrack::IsValidSampleEffectCommand(TCharacterPair number) const {
  // Only numbers of 0 followed by a listed letter pass: 0G is valid, 0F is not in the list, and ZT
  // already fails on its first character.
  if (FirstCharacter(number) != '0') {
    return false;
  }
  switch (SecondCharacter(number)) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'G': case 'I': case 'M': case 'N':
    case 'O': case 'Q': case 'R': case 'S': case 'T': case 'U': case 'V': case 'Y': case 'Z':
      return true;
    default:
      return false;
  }
}

// ---- rows

bool TPatternTrack::HasContent() const {
  // The call on the target goes no further than one step, because GetAliasTarget never returns a
  // slot that is itself an alias.
  const TPatternTrack* target = GetAliasTarget();
  return target ? target->HasContent() : TPatternLineContainer::HasContent();
}

TObservableList<TPatternLine>& TPatternTrack::Lines() {
  TPatternTrack* target = GetAliasTarget();
  return target ? target->Lines() : TPatternLineContainer::Lines();
}

bool TPatternTrack::IsLineEmpty(int row) const {
  const TPatternTrack* target = GetAliasTarget();
  return target ? target->IsLineEmpty(row) : TPatternLineContainer::IsLineEmpty(row);
}

const TPatternLine& TPatternTrack::GetLine(int row) const {
  const TPatternTrack* target = GetAliasTarget();
  return target ? target->GetLine(row) : TPatternLineContainer::GetLine(row);
}

void TPatternTrack::SetLine(int row, const TPatternLine& line, bool notify) {
  // Writing to an alias changes the target's row, so the other slots that show this target show
  // the new line too.
  if (TPatternTrack* target = GetAliasTarget()) {
    target->SetLine(row, line, notify);
    return;
  }
  TPatternLineContainer::SetLine(row, line, notify);
}

void TPatternTrack::ClearLines() {
  if (TPatternTrack* target = GetAliasTarget()) {
    target->ClearLines();
    return;
  }
  TPatternLineContainer::ClearLines();
}

void TPatternTrack::SwapNoteColumns(int first, int second) {
  if (TPatternTrack* target = GetAliasTarget()) {
    target->SwapNoteColumns(first, second);
    return;
  }
  TPatternLineContainer::SwapNoteColumns(first, second);
}

void TPatternTrack::SwapEffectColumns(int first, int second) {
  if (TPatternTrack* target = GetAliasTarget()) {
    target->SwapEffectColumns(first, second);
    return;
  }
  TPatternLineContainer::SwapEffectColumns(first, second);
}

void TPatternTrack::Reset() {
  // Tests the stored index and not the target: an index that leads nowhere, such as one naming a
  // missing pattern, has to be removed as well.
  if (mAliasPatternIndex.Value() != -1) {
    ReleaseSlotAlias();
  }
  mColorEnabled = false;
  mColor = TColor();
  // Named with the base class to clear this slot's own lines directly, without asking for an
  // alias.
  TPatternLineContainer::ClearLines();
  mpAutomations->RemoveAllEnvelopes();
}

void TPatternTrack::CopyRowsFrom(const TPatternLineContainer& other) {
  // Goes through all rows, empty ones included, so nothing of the former content is left between
  // the copied lines. SetLine forwards through an alias, so callers release theirs first.
  for (int row = 0; row < kNumberOfRows; ++row) {
    SetLine(row, other.GetLine(row), false);
  }
}

void TPatternTrack::CopyContentFrom(const TPatternTrack& other) {
  // The alias has to go before the rows are copied; otherwise SetLine would write them into the
  // target slot and change the other pattern.
  if (mAliasPatternIndex.Value() != -1) {
    ReleaseSlotAlias();
  }
  mColorEnabled = other.mColorEnabled.Value();
  mColor = other.mColor.Value();
  CopyRowsFrom(other);
}

void TPatternTrack::CopyAllLinesFrom(const TPatternLineContainer& other) {
  const auto* otherSlot = dynamic_cast<const TPatternTrack*>(&other);
  if (!otherSlot) {
    TPatternLineContainer::CopyAllLinesFrom(other);
    return;
  }
  // Copying an alias gives another alias of the same target, not a copy of the lines it shows. A
  // source with its own lines is copied row by row.
  if (otherSlot->mAliasPatternIndex.Value() != -1) {
    CreateSlotAlias(otherSlot->mAliasPatternIndex.Value());
  } else {
    CopyContentFrom(*otherSlot);
  }
  // Envelopes belong to the slot itself and are not shared through an alias, so they are replaced
  // in both cases.
  mpAutomations->RemoveAllEnvelopes();
  mpAutomations->CopyEnvelopesFrom(otherSlot->Automation());
}

void TPatternTrack::CopyLinesFrom(const TPatternLineContainer& other, int firstRow) {
  // Pasting into an alias first turns it into a copy of what it shows, so the paste stays in this
  // pattern and the rows before firstRow keep their visible content.
  if (IsAlias()) {
    MakeSlotUnique();
  }
  TPatternLineContainer::CopyLinesFrom(other, firstRow);
  if (const auto* otherSlot = dynamic_cast<const TPatternTrack*>(&other)) {
    for (int i = 0; i < otherSlot->Automation().EnvelopeCount(); ++i) {
      // The envelopes go in at the same row as the lines, so the two stay aligned.
      mpAutomations->PasteEnvelope(*otherSlot->Automation().EnvelopeAt(i), firstRow);
    }
  }
}

// ---- aliases

TPatternTrack* TPatternTrack::GetAliasTarget() const {
  const int alias = mAliasPatternIndex.Value();
  // An index naming the slot's own pattern counts as no alias; following it would make the
  // forwarding methods call themselves without end. Whenever null is returned, they work on the
  // slot's own lines.
  if (alias == -1 || alias == GetPatternIndex()) {
    return nullptr;
  }
  TPatternTrack* target = SlotInPattern(alias);
  // An alias of an alias (from a file) shows nothing of either: forwarding takes one step only.
  return target && target != this && target->mAliasPatternIndex.Value() == -1 ? target : nullptr;
}

void TPatternTrack::CreateSlotAlias(int patternIndex) {
  if (patternIndex == -1) {
    ReleaseSlotAlias();
    return;
  }
  // The name can be dereferenced without a check, since this slot is itself counted among the live
  // ones.
  SetManeuverName(*sCreateAliasName, kPatternTrackStepMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  int target = patternIndex;
  // An alias of an alias is resolved before it is stored: when the slot in pattern 5 aliases
  // pattern 2, asking for 5 stores 2.
  if (const TPatternTrack* slot = SlotInPattern(patternIndex); slot && slot->mAliasPatternIndex.Value() != -1) {
    target = slot->mAliasPatternIndex.Value();
  }
  // Checked after resolving: if this slot is in pattern 2 and pattern 5 aliases it, asking for 5
  // leads back to 2 and nothing changes. A target without a slot is refused too.
  if (target == GetPatternIndex() || !SlotInPattern(target)) {
    return;
  }
  // Slots that alias this one move on to the target before this slot becomes an alias, or they
  // would point at an alias and show none of its lines. If pattern 7 aliases 3 and 3 is to alias
  // 1, then 7 is set to 1 first.
  for (const int aliasing : CollectAliasingPatterns()) {
    SlotInPattern(aliasing)->CreateSlotAlias(target);
  }
  const bool wasAlias = mAliasPatternIndex.Value() != -1;
  if (!wasAlias) {
    // The own lines go before the slot shows the target's, so the flag below reads the target.
    TPatternLineContainer::ClearLines();
  }
  mAliasPatternIndex = target;
}

void TPatternTrack::ReleaseSlotAlias() {
  SetManeuverName(*sReleaseAliasName, kPatternTrackStepMergeMilliseconds);
  // The slot now shows its own lines again. CreateSlotAlias cleared those when it made the alias,
  // so callers that want to keep the visible content use MakeSlotUnique.
  mAliasPatternIndex = -1;
}

void TPatternTrack::MakeSlotUnique() {
  SetManeuverName(*sUniqueCopyName, kPatternTrackStepMergeMilliseconds);
  // Fetched before the release, since afterwards the index is -1 and the target can no longer be
  // found.
  const TPatternTrack* target = GetAliasTarget();
  if (mAliasPatternIndex.Value() == -1) {
    return;
  }
  ReleaseSlotAlias();
  // An alias that led nowhere has nothing to copy and just loses its index. Rows alone are copied,
  // as the slot has kept its own colour and envelopes.
  if (target) {
    CopyRowsFrom(*target);
  }
}

void TPatternTrack::SendAliasEvent(int aliasIndex, int code) {
  // Without observers no event is built at all.
  if (!mAliasChanged.HasNotifiers()) {
    return;
  }
  const TPtr<TPatternTrackAliasChangedObservable> event(
      new TPatternTrackAliasChangedObservable(GetPatternIndex(), GetTrackIndex(), aliasIndex));
  // The one-shot event carries the indices, while mAliasChanged holds the observers; copying them
  // over is what makes the event reach anyone.
  event->CopyNotifiersFrom(mAliasChanged);
  event->Notify(code);
}

// ---- line changes (heard and held: PatternTrackPlace.cpp)

void TPatternTrack::UpdateCacheForColumns(TPatternTrack& slot, const TPatternLine& oldLine,
                                          const TPatternLine& newLine) {
  // Runs over all columns the cache knows, not just those the lines have. A missing column or a
  // MIDI command line counts as empty, so going from 2 columns to 3 reports column 2 as changing
  // from empty to its new value.
  for (int column = 0; column < kPatternTrackEffectColumns; ++column) {
    const TPatternLineEffectColumn& oldValue = column < oldLine.EffectColumnCount() &&
                                                       !slot.IsMidiCommandLine(oldLine, column)
                                                   ? oldLine.EffectColumn(column)
                                                   : TPatternLineEffectColumn::Empty();
    const TPatternLineEffectColumn& newValue = column < newLine.EffectColumnCount() &&
                                                       !slot.IsMidiCommandLine(newLine, column)
                                                   ? newLine.EffectColumn(column)
                                                   : TPatternLineEffectColumn::Empty();
    slot.AutomationCache().OnEffectColumnChanged(column, oldValue, newValue);
  }
}

void TPatternTrack::ReportHeldLineChange(int row, const TPatternLine& before) {
  // Reads the slot's own line past any alias and compares it with the one from before, so a row
  // that ended up as it began is not reported.
  const TPatternLine& now = TPatternLineContainer::GetLine(row);
  if (!(now == before)) {
    TPatternLineContainer::OnLineChanged(row, before, now);
  }
}

// ---- the scans behind the automation cache

bool TPatternTrack::IsValidCommandAmount(TCharacterPair number, uint8_t amount) const {
  // Only commands starting with Z have limits here; the others accept every amount.
  if (FirstCharacter(number) != 'Z') {
    return true;
  }
  const TPatternSongContext* song = SongContext();
  const int version = song ? song->GlobalSongData().mPlaybackEngineVersion.Value() : kNewestPlaybackEngineVersion;
  // Decides the ranges below. An amount of 0x20 for ZL is refused in version 2, where 0x1F is the
  // highest, but accepted from version 3 on. ZK takes any amount before version 3 and 1 to 16 from
  // then on.
  const bool speedBased = version < kFirstLinesPerBeatEngine;
  switch (SecondCharacter(number)) {
    case 'T':
      return amount >= 0x14;
    case 'L':
      return speedBased ? amount >= 1 && amount <= 0x1F : amount >= 1;
    case 'K':
      return speedBased || (amount >= 1 && amount <= 16);
    default:
      return true;
  }
}

bool TPatternTrack::IsEffectEventAt(const TPatternLine& line, int column, TCharacterPair number) const {
  // Has to come first, because the column is read right after it. Callers may therefore pass any
  // column from 0 up, even one this line lacks.
  if (column >= line.EffectColumnCount()) {
    return false;
  }
  const TPatternLineEffectColumn& effect = line.EffectColumn(column);
  return effect.mNumber == number && IsValidCommandAmount(number, effect.mValue) && !IsMidiCommandLine(line, column);
}

// Forwards the end row is excluded, backwards it is included: 4 to 8 forwards looks at rows 4 to
// 7, while 8 to 4 backwards looks at 8 down to 4. Without a match an empty event is returned.
TPatternTrackAutomationCache::TEffectEvent TPatternTrack::FindEffectEventInColumn(TCharacterPair number, int column,
                                                                                  int start, int end,
                                                                                  bool backwards) const {
  // GetLine reads the target's lines, so the length has to come from the same slot; the own table
  // of an alias may be shorter.
  const TPatternTrack* shown = GetAliasTarget();
  // Rows past the last stored one hold nothing.
  const int stored = (shown ? shown : this)->LineTableLength();
  if (backwards) {
    // With 6 stored rows a backward search from row 20 begins at row 5.
    for (int row = std::min(start, stored - 1); row >= std::max(end, 0); --row) {
      const TPatternLine& line = GetLine(row);
      if (IsEffectEventAt(line, column, number)) {
        return {static_cast<int16_t>(row), line.EffectColumn(column).mValue};
      }
    }
    return {};
  }
  for (int row = std::max(start, 0); row < std::min(end, stored); ++row) {
    const TPatternLine& line = GetLine(row);
    if (IsEffectEventAt(line, column, number)) {
      return {static_cast<int16_t>(row), line.EffectColumn(column).mValue};
    }
  }
  return {};
}

TPatternTrackAutomationCache::TEffectEvent TPatternTrack::FindEffectEvent(TCharacterPair number, int start, int end,
                                                                          bool backwards) const {
  const TPatternTrack* shown = GetAliasTarget();
  const int stored = (shown ? shown : this)->LineTableLength();
  // Unlike the search in a single column, this one leaves hidden columns out.
  const int visible = std::clamp(VisibleEffectColumns(), 0, kPatternTrackEffectColumns);
  const auto findInLine = [&](int row) -> TPatternTrackAutomationCache::TEffectEvent {
    const TPatternLine& line = GetLine(row);
    // From right to left, so the rightmost visible column wins when a row holds the command more
    // than once: with it in columns 0 and 2, the value of column 2 is returned.
    for (int column = visible - 1; column >= 0; --column) {
      if (IsEffectEventAt(line, column, number)) {
        return {static_cast<int16_t>(row), line.EffectColumn(column).mValue};
      }
    }
    return {};
  };
  if (backwards) {
    // The nearest row decides before any column does, since each row is searched completely before
    // the next. The row limits are those of FindEffectEventInColumn.
    for (int row = std::min(start, stored - 1); row >= std::max(end, 0); --row) {
      if (const auto event = findInLine(row); event.IsEvent()) {
        return event;
      }
    }
    return {};
  }
  for (int row = std::max(start, 0); row < std::min(end, stored); ++row) {
    if (const auto event = findInLine(row); event.IsEvent()) {
      return event;
    }
  }
  return {};
}

std::pair<TCharacterPair, TCharacterPair> TPatternTrack::EffectNumberRange() const {
  constexpr TCharacterPair kNone = TPatternLineEffectColumn::kEmptyNumber;
  TCharacterPair lowest = kNone;
  TCharacterPair highest = kNone;
  // Lines() has no const form, hence the cast; the loop just reads. For an alias these are the
  // target's lines.
  TObservableList<TPatternLine>& lines = const_cast<TPatternTrack*>(this)->Lines();
  for (int i = 0; i < lines.Count(); ++i) {
    const TPatternLine& line = *lines.At(i);
    for (int column = 0; column < std::min(line.EffectColumnCount(), kPatternTrackEffectColumns); ++column) {
      const TCharacterPair number = line.EffectColumn(column).mNumber;
      // Empty columns are left out, so kNone in the result means that no number was found at all.
      // Amounts are not checked, so the range may include commands that VisitEffectEvents leaves
      // out.
      if (number == kNone) {
        continue;
      }
      // kNone doubles as the mark for nothing found yet, so the first number is taken without
      // comparing.
      lowest = lowest == kNone ? number : std::min(lowest, number);
      highest = highest == kNone ? number : std::max(highest, number);
    }
  }
  return {lowest, highest};
}

void TPatternTrack::VisitEffectEvents(TPatternTrackAutomationCache::TEffectEventVisitor& visitor) const {
  TObservableList<TPatternLine>& lines = const_cast<TPatternTrack*>(this)->Lines();
  const int rows = NumberOfLines();
  for (int i = 0; i < lines.Count(); ++i) {
    const TPatternLine& line = *lines.At(i);
    const int row = line.LineIndex();
    if (row < 0 || row >= rows) {
      continue;
    }
    for (int column = 0; column < std::min(line.EffectColumnCount(), kPatternTrackEffectColumns); ++column) {
      const TPatternLineEffectColumn& effect = line.EffectColumn(column);
      // Hidden columns are visited too, but empty numbers, invalid amounts and MIDI command lines
      // are not.
      if (effect.mNumber != TPatternLineEffectColumn::kEmptyNumber && IsEffectEventAt(line, column, effect.mNumber)) {
        visitor.Visit(row, column, effect.mNumber, effect.mValue);
      }
    }
  }
}
