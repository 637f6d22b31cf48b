#include "model/phrase/InstrumentPhrase.h"

#include "document/NamingRules.h"
#include "model/pattern/PatternLineCommands.h"

namespace {

TString PhraseElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

constexpr uint8_t kPhraseDefaultNote = 48;

}  // namespace

TInstrumentPhrase::TInstrumentPhrase() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, PhraseElement(u"mName"), kSavedAndUndone);
  AddObservableMember(mPlaybackMode, PhraseElement(u"mPlaybackMode"), kSavedAndUndone);
  AddObservableMember(mNumberOfLines, PhraseElement(u"mNumberOfLines"), kSavedAndUndone);
  AddObservableMember(mVisibleNoteColumns, PhraseElement(u"mVisibleNoteColumns"), kSavedAndUndone);
  AddObservableMember(mVisibleEffectColumns, PhraseElement(u"mVisibleEffectColumns"), kSavedAndUndone);
  AddObservableMember(mInstrumentColumnIsVisible, PhraseElement(u"mInstrumentColumnIsVisible"),
                      kSavedAndUndone);
  AddObservableMember(mVolumeColumnIsVisible, PhraseElement(u"mVolumeColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mPanningColumnIsVisible, PhraseElement(u"mPanningColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mDelayColumnIsVisible, PhraseElement(u"mDelayColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mSampleEffectsColumnIsVisible, PhraseElement(u"mSampleEffectsColumnIsVisible"),
                      kSavedAndUndone);
  AddNodeMember(mpTriggerOptions.Get(), PhraseElement(u"mpTriggerOptions"), kSavedAndUndone);
  InitTypeName();
}

TInstrumentPhrase::~TInstrumentPhrase() = default;

void TInstrumentPhrase::SetNumberOfLines(int count) { mNumberOfLines = count; }

void TInstrumentPhrase::SetVisibleNoteColumns(int count) {
  const int old = mVisibleNoteColumns.Value();
  mVisibleNoteColumns = count;
  MoveMidiCommandColumn(old - 1, count - 1);
}

// The standard commands of the volume, panning, pitch and sample classes, without the phrase's
// own "0L", "0P" and "0W".
bool TInstrumentPhrase::IsValidEffectColumnCommand(TCharacterPair number) const {
  if (FirstCharacter(number) != '0') {
    return false;
  }
  if (number == MakeCharacterPair('0', 'L') || number == MakeCharacterPair('0', 'P') ||
      number == MakeCharacterPair('0', 'W')) {
    return false;
  }
  const ECommandClass commandClass = EffectCommandClass(number);
  return commandClass == ECommandClass::kVolume || commandClass == ECommandClass::kPanning ||
         commandClass == ECommandClass::kPitch || commandClass == ECommandClass::kSampleAndTrigger;
}

bool TInstrumentPhrase::IsValidSampleEffectCommand(TCharacterPair number) const {
  return IsValidEffectColumnCommand(number);
}

void TInstrumentPhrase::ResetToDefaults() {
  ClearLines();
  TPatternLine line;
  line.SetNoteColumnNote(0, kPhraseDefaultNote);
  SetLine(0, line, false);
}
