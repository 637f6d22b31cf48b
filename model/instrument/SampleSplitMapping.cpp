/*
 * Registers a keyzone's values for saving and undo, tests whether a key or velocity falls inside
 * it, and picks a base note to suit its keys. Changes to either note end reach one handler and
 * changes to either velocity end another, and each handler passes them on as one range signal. The
 * range setters write the ends and so start that path. SetBaseNoteFromRange reads the ends as they
 * stand and writes only the base note, so call it after the range is set.
 */
#include "model/instrument/SampleSplitMapping.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "document/NamingRules.h"
#include "model/instrument/Sample.h"

#include <algorithm>

namespace {

// Lets through just the two halves of a value change, so range listeners get a matched before and
// after; other codes stop here.
bool IsSplitMappingChangeCode(int code) { return code == TObservable::kWillChange || code == TObservable::kDidChange; }

}  // namespace

bool IsBlackKey(int key) {
  // The remainder of a negative key is negative in C++, so 12 is added and the remainder taken
  // again: -2 becomes 10, a black key.
  switch (((key % 12) + 12) % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
      return true;
    default:
      return false;
  }
}

TSampleSplitMapping::TSampleSplitMapping() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  // The 10 matches the ten members added below; keep the two in step.
  ReserveMembers(10, 0);
  AddObservableMember(mLayer, LUMBO_MEMBER_ELEMENT_NAME(mLayer), kSavedAndUndone);
  AddObservableMember(mBaseNote, LUMBO_MEMBER_ELEMENT_NAME(mBaseNote), kSavedAndUndone);
  AddObservableMember(mNoteStart, LUMBO_MEMBER_ELEMENT_NAME(mNoteStart), kSavedAndUndone);
  AddObservableMember(mNoteEnd, LUMBO_MEMBER_ELEMENT_NAME(mNoteEnd), kSavedAndUndone);
  AddObservableMember(mMapKeyToPitch, LUMBO_MEMBER_ELEMENT_NAME(mMapKeyToPitch), kSavedAndUndone);
  AddObservableMember(mVelocityStart, LUMBO_MEMBER_ELEMENT_NAME(mVelocityStart), kSavedAndUndone);
  AddObservableMember(mVelocityEnd, LUMBO_MEMBER_ELEMENT_NAME(mVelocityEnd), kSavedAndUndone);
  AddObservableMember(mMapVelocityToVolume, LUMBO_MEMBER_ELEMENT_NAME(mMapVelocityToVolume), kSavedAndUndone);
  // These two have neither the write nor the undo flag, and their element names are spelled out
  // because they differ from the member names.
  AddObservableMember(mLegacyUseEnvelopes, TString(u"UseEnvelopes"), kXmlRead);
  AddObservableMember(mLegacySampleIndex, TString(u"SampleIndex"), kXmlRead);
  InitTypeName();
  mNoteStart.AddNotifier(this, &TSampleSplitMapping::OnNoteEndChanged);
  mNoteEnd.AddNotifier(this, &TSampleSplitMapping::OnNoteEndChanged);
  mVelocityStart.AddNotifier(this, &TSampleSplitMapping::OnVelocityEndChanged);
  mVelocityEnd.AddNotifier(this, &TSampleSplitMapping::OnVelocityEndChanged);
}

TSampleSplitMapping::~TSampleSplitMapping() {
  // Mirrors the four registrations in the constructor; a notifier added there needs its removal
  // here.
  mNoteStart.RemoveNotifier(this, &TSampleSplitMapping::OnNoteEndChanged);
  mNoteEnd.RemoveNotifier(this, &TSampleSplitMapping::OnNoteEndChanged);
  mVelocityStart.RemoveNotifier(this, &TSampleSplitMapping::OnVelocityEndChanged);
  mVelocityEnd.RemoveNotifier(this, &TSampleSplitMapping::OnVelocityEndChanged);
}

void TSampleSplitMapping::OnNoteEndChanged(TObservable* sender, int code) {
  if (IsSplitMappingChangeCode(code)) {
    mNoteRangeChanged.Notify(code);
  }
}

void TSampleSplitMapping::OnVelocityEndChanged(TObservable* sender, int code) {
  if (IsSplitMappingChangeCode(code)) {
    mVelocityRangeChanged.Notify(code);
  }
}

// Gives null both without a parent and when the parent is some other kind of node.
TSample* TSampleSplitMapping::GetSample() const { return dynamic_cast<TSample*>(GetParentNode()); }

bool TSampleSplitMapping::ContainsNote(int note) const {
  const int start = mNoteStart.Value();
  const int end = mNoteEnd.Value();
  return note >= std::min(start, end) && note <= std::max(start, end);
}

bool TSampleSplitMapping::ContainsVelocity(int velocity) const {
  const int start = mVelocityStart.Value();
  const int end = mVelocityEnd.Value();
  return velocity >= std::min(start, end) && velocity <= std::max(start, end);
}

void TSampleSplitMapping::SetNoteRange(const TRange<int>& range) {
  // Tested before the maneuver is named, so setting the same range again leaves no trace. A stored
  // start of 60 and end of 50 differ from a range of 50 to 60 and are rewritten in order.
  if (range.Min() == mNoteStart.Value() && range.Max() == mNoteEnd.Value()) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Update Sample Mapping")), 0.0f);
  // Between these two lines the zone has its new start and old end: going from 0-10 to 20-30
  // passes through 20-10.
  mNoteStart = range.Min();
  mNoteEnd = range.Max();
}

void TSampleSplitMapping::SetVelocityRange(const TRange<int>& range) {
  if (range.Min() == mVelocityStart.Value() && range.Max() == mVelocityEnd.Value()) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Update Sample Mapping")), 0.0f);
  mVelocityStart = range.Min();
  mVelocityEnd = range.Max();
}

void TSampleSplitMapping::SetBaseNoteFromRange() {
  const int start = mNoteStart.Value();
  const int end = mNoteEnd.Value();
  const int low = std::min(start, end);
  const int high = std::max(start, end);
  const int span = end - start;
  // Rounds half a key up: keys 61 to 64 have span 3 and middle 63.
  const int mid = start + (span + 1) / 2;
  const auto inZone = [low, high](int key) { return key >= low && key <= high; };

  int base = mid;
  const int octaveC = mid / 12 * 12;
  const int halfOctave = mid / 6 * 6;
  // From a span of 24 the middle is at least 12 keys above the start and the C at most 11 below
  // the middle, so the C is inside without a test.
  if (span >= 24 || inZone(octaveC)) {
    base = octaveC;
  } else if (span >= 12 || inZone(halfOctave)) {
    base = halfOctave;
    // Keys 50 to 57 have middle 54, an F sharp; 55 is inside too, so the base becomes 55.
    if (halfOctave % 12 == 6 && inZone(halfOctave + 1)) {
      base = halfOctave + 1;
    }
  } else if (mid + 1 < end && IsBlackKey(mid) && inZone(mid + 1)) {
    base = mid + 1;
  }
  mBaseNote = base;
}

TString TSampleSplitMapping::GetDisplayName() const {
  const TSample* sample = GetSample();
  if (sample && !sample->mName.Value().IsEmpty()) {
    return sample->mName.Value();
  }
  // Index 26 shows as "Sample 1A".
  return TString(u"Sample ") + IntToString(sample ? sample->SampleIndex() : -1, TString(u"%02X"));
}
