/*
 * Keeps an instrument phrase's settings, cursor, note column states, trigger loop and file name
 * consistent while its shape changes. Setters write observable members, and notifiers registered
 * in the constructor pull the cursor back when the line count or column layout shrinks. Column
 * flags, swaps and resets go through the same cursor helpers, which turn a flat position into a
 * column and sub-column using the current widths, so a place must be read before a width changes
 * and written after it. The generator and instrument are looked up through the parent chain at
 * each use, and a phrase outside them still works with reduced effect. Loading and saving select
 * the phrase in the song for the duration of the call.
 */
#include "model/phrase/InstrumentPhrase.h"

#include "base/files/Path.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "document/DocumentList.h"
#include "document/NamingRules.h"
#include "model/GlobalSongData.h"
#include "model/SongContext.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/PhraseGeneratorParts.h"
#include "model/phrase/PhraseInstrumentContext.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

constexpr float kPhraseManeuverMergeInterval = 0.0f;
// Unlike a note column, an effect column has a width that depends on no visibility flag.
// RememberCursor's split at sub-column 2 relies on this being two equal halves.
constexpr int kPhraseEffectColumnPositions = 4;

// The XML element name is derived from this string, so a changed string means a changed element
// name in saved phrases.
TString PhraseElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

TString PhrasesFolderName() { return TString(u"Phrases"); }

// Numbers are shown one-based in hex with at least two digits: index 0 gives "01", index 9 gives
// "0A" and index 255 gives "100". The index -1 of a phrase outside a generator gives "00".
TString PhraseNumberText(int index) { return IntToString(index + 1, TString(u"%.2X")); }

bool IsPhraseHexDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'F') || (unit >= u'a' && unit <= u'f');
}

bool IsPhraseWhiteSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\v' || unit == u'\f';
}

// The name is the prefix followed by at least one character, all hex digits (or white space).
bool PhraseNameHasSuffixOf(const TString& name, const TString& prefix, bool whiteSpaceToo) {
  // The strict length test makes the bare prefix fail, so the loop below has at least one
  // character to check.
  if (name.Length() <= prefix.Length() || !name.StartsWith(prefix)) {
    return false;
  }
  for (int i = prefix.Length(); i < name.Length(); ++i) {
    const char16_t unit = name.Chars()[i];
    // With white space allowed, "Phrase 0A" passes against the prefix "Phrase". A word spelled
    // only with the letters a to f, as in "Phrase Bad", passes as well.
    if (!IsPhraseHexDigit(unit) && !(whiteSpaceToo && IsPhraseWhiteSpace(unit))) {
      return false;
    }
  }
  return true;
}

// Selects the phrase and its instrument in the song for the duration, and restores both (the
// phrase first).
class TPhraseSelectionScope {
public:
  // Initialisers run in member declaration order: the instrument is selected first, then the
  // generator's old phrase index is read, and only the body overwrites it. Reordering the members
  // would change this sequence.
  TPhraseSelectionScope(TSongContext& song, TPhraseInstrumentContext& instrument, int phraseIndex)
      : mInstrumentSelection(song, instrument.InstrumentIndex()),
        mGenerator(instrument.PhraseGeneratorParts()),
        mPreviousPhrase(mGenerator.StoredSelectedPhraseIndex()) {
    mGenerator.StoreSelectedPhraseIndex(phraseIndex);
  }
  // A destructor body runs before the members are destroyed, so the phrase index goes back while
  // the instrument selection is still in force.
  ~TPhraseSelectionScope() { mGenerator.StoreSelectedPhraseIndex(mPreviousPhrase); }
  // A copy would restore the old selection a second time, at the end of its own life.
  TPhraseSelectionScope(const TPhraseSelectionScope&) = delete;
  TPhraseSelectionScope& operator=(const TPhraseSelectionScope&) = delete;

private:
  const TSongInstrumentSelectionScope mInstrumentSelection;
  // Held by reference, so the generator must outlive the scope.
  TPhraseGeneratorParts& mGenerator;
  int mPreviousPhrase;
};

}  // namespace

// ---- construction

TInstrumentPhrase::TInstrumentPhrase() {
  // Members registered with these flags are part of the saved phrase and of undo. The cursor's
  // line and position are registered with 0 instead, so moving the cursor belongs to neither.
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, PhraseElement(u"mName"), kSavedAndUndone);
  AddObservableMember(mAutoseek, PhraseElement(u"mAutoseek"), kSavedAndUndone);
  AddObservableMember(mLinesPerBeat, PhraseElement(u"mLinesPerBeat"), kSavedAndUndone);
  AddObservableMember(mShuffleIsActive, PhraseElement(u"mShuffleIsActive"), kSavedAndUndone);
  AddObservableListMember(mShuffleAmounts, PhraseElement(u"mShuffleAmounts"), kSavedAndUndone);
  AddObservableMember(mPlaybackMode, PhraseElement(u"mPlaybackMode"), kSavedAndUndone);
  AddObservableMember(mNumberOfLines, PhraseElement(u"mNumberOfLines"), kSavedAndUndone);
  AddObservableMember(mVisibleNoteColumns, PhraseElement(u"mVisibleNoteColumns"), kSavedAndUndone);
  AddObservableMember(mVisibleEffectColumns, PhraseElement(u"mVisibleEffectColumns"), kSavedAndUndone);
  AddObservableListMember(mNoteColumnNames, PhraseElement(u"mNoteColumnNames"), kSavedAndUndone);
  AddObservableListMember(mNoteColumnStates, PhraseElement(u"mNoteColumnStates"), kSavedAndUndone);
  AddObservableMember(mInstrumentColumnIsVisible, PhraseElement(u"mInstrumentColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mVolumeColumnIsVisible, PhraseElement(u"mVolumeColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mPanningColumnIsVisible, PhraseElement(u"mPanningColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mDelayColumnIsVisible, PhraseElement(u"mDelayColumnIsVisible"), kSavedAndUndone);
  AddObservableMember(mSampleEffectsColumnIsVisible, PhraseElement(u"mSampleEffectsColumnIsVisible"),
                      kSavedAndUndone);
  AddNodeMember(mpTriggerOptions.Get(), PhraseElement(u"mpTriggerOptions"), kSavedAndUndone);
  AddNodeMember(mpScriptDevice.Get(), PhraseElement(u"mpScriptDevice"), kSavedAndUndone);
  AddObservableMember(mCurrentLine, PhraseElement(u"mCurrentLine"), 0);
  AddObservableMember(mCursorPosition, PhraseElement(u"mCursorPosition"), 0);
  InitTypeName();
  // The lists start empty and get their full length here. Later code walks them by Count() or asks
  // At() for an entry, and sets values in place without appending.
  for (int i = 0; i < kShuffleAmountCount; ++i) {
    mShuffleAmounts.Append(0);
  }
  for (int i = 0; i < kMaxNoteColumns; ++i) {
    mNoteColumnNames.Append(TString());
    mNoteColumnStates.Append(TSequencerTrackTypes::kTrackStateActive);
  }
  mNumberOfLines.AddNotifier(this, &TInstrumentPhrase::OnNumberOfLinesChanged, TObservable::kDeliverDirect);
  // These are the members that CursorPositionCount depends on, directly or through the note column
  // width. A new member that affects the width belongs in this list and in the matching one in the
  // destructor.
  for (TObservable* layout : std::initializer_list<TObservable*>{
           &mVisibleNoteColumns, &mVisibleEffectColumns, &mInstrumentColumnIsVisible, &mVolumeColumnIsVisible,
           &mPanningColumnIsVisible, &mDelayColumnIsVisible, &mSampleEffectsColumnIsVisible}) {
    layout->AddNotifier(this, &TInstrumentPhrase::OnColumnLayoutChanged, TObservable::kDeliverDirect);
  }
}

TInstrumentPhrase::~TInstrumentPhrase() {
  // Mirrors the registrations in the constructor, one removal for each notifier added.
  mNumberOfLines.RemoveNotifier(this, &TInstrumentPhrase::OnNumberOfLinesChanged);
  for (TObservable* layout : std::initializer_list<TObservable*>{
           &mVisibleNoteColumns, &mVisibleEffectColumns, &mInstrumentColumnIsVisible, &mVolumeColumnIsVisible,
           &mPanningColumnIsVisible, &mDelayColumnIsVisible, &mSampleEffectsColumnIsVisible}) {
    layout->RemoveNotifier(this, &TInstrumentPhrase::OnColumnLayoutChanged);
  }
}

void TInstrumentPhrase::OnBeforeLoading() {
  TPatternLineContainer::OnBeforeLoading();
  // Only the values are blanked and the entries stay, so the list keeps its length for code that
  // indexes it by column.
  for (int i = 0; i < mNoteColumnNames.Count(); ++i) {
    mNoteColumnNames.At(i)->SetValue(TString());
  }
}

void TInstrumentPhrase::OnNumberOfLinesChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && mCurrentLine.Value() > mNumberOfLines.Value() - 1) {
    mCurrentLine = mNumberOfLines.Value() - 1;
  }
}

void TInstrumentPhrase::OnColumnLayoutChanged(TObservable* sender, int code) {
  // Catches layout changes that do not go through SetColumnFlag, such as a smaller column count.
  // It only pulls the cursor to the last position and does not try to keep its column.
  if (code == TObservable::kDidChange && mCursorPosition.Value() > CursorPositionCount() - 1) {
    mCursorPosition = CursorPositionCount() - 1;
  }
}

// ---- place and names

TPhraseGeneratorParts* TInstrumentPhrase::GeneratorParts() const {
  // The expected chain is phrase, phrase list, generator. A phrase without a parent, or in a list
  // owned by something else, gives null, so callers have to test the result.
  const TDocumentNode* list = Parent();
  return list ? dynamic_cast<TPhraseGeneratorParts*>(list->Parent()) : nullptr;
}

TPhraseInstrumentContext* TInstrumentPhrase::OwningInstrument() const {
  return FindOwningInstrumentContext(this);
}

int TInstrumentPhrase::GetIndex() const {
  const TPhraseGeneratorParts* generator = GeneratorParts();
  return generator ? generator->IndexOfPhrase(this) : -1;
}

bool TInstrumentPhrase::IsDefaultPhraseName(const TString& name) {
  // The prefix has no trailing space, so "Phrase0A", "Phrase 0A" and "Phrase " all count as
  // default names.
  return PhraseNameHasSuffixOf(name, TString(u"Phrase"), true);
}

bool TInstrumentPhrase::IsNumberedPhraseName(const TString& name) {
  // The space is part of the prefix and no further white space is accepted, so this is stricter
  // than IsDefaultPhraseName: "Phrase 0A" passes, "Phrase0A" and "Phrase " do not.
  return PhraseNameHasSuffixOf(name, TString(u"Phrase "), false);
}

TString TInstrumentPhrase::GetDisplayName() const {
  const TString number = PhraseNumberText(GetIndex());
  const TString& name = mName.Value();
  if (name.IsEmpty()) {
    return number;
  }
  // A default name is returned without the number in front, which would mostly repeat it. The name
  // is not compared with the phrase's present index.
  if (IsDefaultPhraseName(name)) {
    return name;
  }
  return number + TString(u" - ") + name;
}

TString TInstrumentPhrase::GetShortDisplayName() const {
  const TString number = PhraseNumberText(GetIndex());
  const TString& name = mName.Value();
  if (name.IsEmpty() || IsDefaultPhraseName(name)) {
    return number;
  }
  return number + TString(u" - ") + name;
}

// The trigger options' clamp to a phrase's lines, built beside the phrase whose line count it
// reads (InstrumentPhraseTriggerOptions.h).
void TInstrumentPhraseTriggerOptions::ClampLoopToPhrase(const TInstrumentPhrase& phrase) {
  // The end is limited first because the start is then measured against it. For a loop from 20 to
  // 32 in a phrase cut to 16 lines, the end becomes 16 and the start 15, which leaves one line.
  // The max keeps the start at 0 when the end is 0.
  mLoopEnd = std::min(mLoopEnd.Value(), phrase.NumberOfLines());
  if (mLoopStart.Value() >= mLoopEnd.Value()) {
    mLoopStart = std::max(mLoopEnd.Value() - 1, 0);
  }
}

// ---- lines and columns

void TInstrumentPhrase::SetNumberOfLines(int count) {
  const int old = mNumberOfLines.Value();
  if (count == old) {
    return;
  }
  // Stored before the loops are adjusted, because ClampLoopToPhrase reads the count back from the
  // phrase.
  mNumberOfLines = count;
  const auto follow = [this, old, count](TInstrumentPhraseTriggerOptions& options) {
    // A loop end equal to the old count is taken as "to the end of the phrase" and follows in both
    // directions: from 32 to 64 lines, an end of 32 becomes 64, while an end of 16 stays 16.
    if (options.mLoopEnd.Value() == old) {
      options.mLoopEnd = count;
    }
    options.ClampLoopToPhrase(*this);
  };
  follow(*mpTriggerOptions);
  if (TPhraseGeneratorParts* generator = GeneratorParts()) {
    // Several mappings may refer to this phrase, each with trigger options of its own, so the
    // search goes on after a match.
    for (int i = 0; i < generator->MappingCount(); ++i) {
      TInstrumentPhraseMapping& mapping = generator->MappingAt(i);
      if (mapping.GetPhrase() == this) {
        follow(mapping.TriggerOptions());
      }
    }
  }
}

void TInstrumentPhrase::SetVisibleNoteColumns(int count) {
  const int old = mVisibleNoteColumns.Value();
  mVisibleNoteColumns = count;
  // The arguments are zero-based column indexes: going from 4 to 6 visible columns moves the
  // commands from column 3 to column 5. The old count has to be read before the member is
  // overwritten.
  MoveMidiCommandColumn(old - 1, count - 1);
}

int TInstrumentPhrase::ClampedVisibleNoteColumns() const {
  // The stored count may lie outside the range, and VisibleNoteColumns returns it as it is. Cursor
  // arithmetic uses this value instead, so a stored 40 counts as 12 and a stored 0 as 1.
  return std::clamp(mVisibleNoteColumns.Value(), 1, kMaxNoteColumns);
}

int TInstrumentPhrase::ClampedVisibleEffectColumns() const {
  return std::clamp(mVisibleEffectColumns.Value(), 0, kMaxEffectColumns);
}

bool TInstrumentPhrase::IsAllowedEffectNumber(TCharacterPair number) const {
  static constexpr char kAllowed[] = "ABCDEGIMNOQRSTUVY";
  if (FirstCharacter(number) != '0') {
    return false;
  }
  const char second = SecondCharacter(number);
  for (const char allowed : kAllowed) {
    // The array includes the string's terminating zero. Skipping it keeps a number whose second
    // character is zero from matching. The comparison is exact, so "0A" is accepted while "0a",
    // "0L" and "1A" are not.
    if (allowed != '\0' && allowed == second) {
      return true;
    }
  }
  return false;
}

// ---- the cursor

int TInstrumentPhrase::NoteColumnSubColumns() const { return NoteColumnWidth(); }

int TInstrumentPhrase::CursorPositionCount() const {
  // Note columns come first and effect columns follow without a gap. With 4 note columns of width
  // 7 and 1 effect column there are 28 + 4 = 32 positions, 0 to 31.
  return ClampedVisibleNoteColumns() * NoteColumnSubColumns() +
         ClampedVisibleEffectColumns() * kPhraseEffectColumnPositions;
}

bool TInstrumentPhrase::IsCursorInNoteColumn() const {
  const int position = mCursorPosition.Value();
  return position >= 0 && position < ClampedVisibleNoteColumns() * NoteColumnSubColumns();
}

bool TInstrumentPhrase::IsCursorOnNote() const { return IsCursorInNoteColumn() && CursorNoteSubColumn() == 0; }

int TInstrumentPhrase::CursorNoteColumn() const {
  // With a width of 7, position 16 is column 2, and CursorNoteSubColumn gives 2 for it. The range
  // test comes first because a position among the effect columns would also divide into a
  // plausible column number.
  return IsCursorInNoteColumn() ? mCursorPosition.Value() / NoteColumnSubColumns() : -1;
}

int TInstrumentPhrase::CursorNoteSubColumn() const {
  return IsCursorInNoteColumn() ? mCursorPosition.Value() % NoteColumnSubColumns() : -1;
}

void TInstrumentPhrase::SetCursorInNoteColumn(int column, int subColumn) {
  // Nothing is checked here: the caller passes a visible column and a sub-column below the present
  // width, otherwise the position falls into a neighbouring column.
  mCursorPosition = column * NoteColumnSubColumns() + subColumn;
}

bool TInstrumentPhrase::IsCursorInEffectColumn() const {
  const int position = mCursorPosition.Value();
  return position >= ClampedVisibleNoteColumns() * NoteColumnSubColumns() && position < CursorPositionCount();
}

int TInstrumentPhrase::CursorEffectColumn() const {
  if (!IsCursorInEffectColumn()) {
    return -1;
  }
  // Positions are taken relative to the first one after the note columns. With 28 note positions,
  // position 30 is effect column 0, sub-column 2.
  return (mCursorPosition.Value() - ClampedVisibleNoteColumns() * NoteColumnSubColumns()) /
         kPhraseEffectColumnPositions;
}

int TInstrumentPhrase::CursorEffectSubColumn() const {
  if (!IsCursorInEffectColumn()) {
    return -1;
  }
  return (mCursorPosition.Value() - ClampedVisibleNoteColumns() * NoteColumnSubColumns()) %
         kPhraseEffectColumnPositions;
}

void TInstrumentPhrase::SetCursorInEffectColumn(int column, int subColumn) {
  // The offset uses the present note column width, so after a flag change this gives the column's
  // new place.
  mCursorPosition = ClampedVisibleNoteColumns() * NoteColumnSubColumns() + column * kPhraseEffectColumnPositions +
                    subColumn;
}

TInstrumentPhrase::TCursorPlace TInstrumentPhrase::RememberCursor() const {
  TCursorPlace place;
  if (IsCursorInNoteColumn()) {
    place.mInNoteColumn = true;
    place.mColumn = CursorNoteColumn();
    place.mPart = GetNoteColumnPartAt(CursorNoteSubColumn());
  } else if (IsCursorInEffectColumn()) {
    place.mInEffectColumn = true;
    place.mColumn = CursorEffectColumn();
    // Only the half is remembered, not the digit, so a cursor on sub-column 3 comes back to
    // sub-column 2, the start of the amount.
    place.mPart = CursorEffectSubColumn() < 2 ? 0 : 1;
  }
  return place;
}

void TInstrumentPhrase::RestoreCursor(const TCursorPlace& place) {
  // Effect columns keep their own width when a note column flag changes and only shift, so column
  // and half can be restored directly.
  if (place.mInEffectColumn) {
    SetCursorInEffectColumn(place.mColumn, place.mPart == 0 ? 0 : 2);
    return;
  }
  if (!place.mInNoteColumn) {
    return;
  }
  // The nearest part at or before the remembered one that is still shown.
  const bool effects = SampleEffectsColumnIsVisible();
  // The order matters: the parts run from last to first, so the first visible match is the nearest
  // one. The note entry is always visible and serves as the final fallback. If the volume part is
  // hidden under the cursor, the cursor goes to the instrument part when that is shown, else to
  // the note.
  const struct {
    int mPart;
    bool mVisible;
  } candidates[] = {
      {kPartEffectValue, effects},
      {kPartEffectNumber, effects},
      {kPartDelay, DelayColumnIsVisible()},
      {kPartPanning, PanningColumnIsVisible()},
      {kPartVolume, VolumeColumnIsVisible()},
      {kPartInstrument, InstrumentColumnIsVisible()},
      {kPartNote, true},
  };
  for (const auto& candidate : candidates) {
    if (candidate.mPart <= place.mPart && candidate.mVisible) {
      SetCursorInNoteColumn(place.mColumn, NoteColumnPartStart(candidate.mPart));
      return;
    }
  }
}

void TInstrumentPhrase::SetColumnFlag(TObservableBaseType<bool>& flag, bool visible) {
  if (flag.Value() == visible) {
    return;
  }
  // The place must be taken while the old width still applies, because the same position means
  // another column afterwards. RestoreCursor writes last, so its result stands over any clamping
  // done by OnColumnLayoutChanged as the flag changes.
  const TCursorPlace place = RememberCursor();
  flag = visible;
  RestoreCursor(place);
}

void TInstrumentPhrase::SetInstrumentColumnIsVisible(bool visible) { SetColumnFlag(mInstrumentColumnIsVisible, visible); }
void TInstrumentPhrase::SetVolumeColumnIsVisible(bool visible) { SetColumnFlag(mVolumeColumnIsVisible, visible); }
void TInstrumentPhrase::SetPanningColumnIsVisible(bool visible) { SetColumnFlag(mPanningColumnIsVisible, visible); }
void TInstrumentPhrase::SetDelayColumnIsVisible(bool visible) { SetColumnFlag(mDelayColumnIsVisible, visible); }
void TInstrumentPhrase::SetSampleEffectsColumnIsVisible(bool visible) {
  SetColumnFlag(mSampleEffectsColumnIsVisible, visible);
}

// ---- instrument column

void TInstrumentPhrase::SetInstrumentColumnWithConversion(bool show) {
  if (mInstrumentColumnIsVisible.Value() == show) {
    return;
  }
  // The flag changes even when no instrument is found. In that case the stored notes and
  // instruments stay as they are.
  SetInstrumentColumnIsVisible(show);
  const TPhraseInstrumentContext* instrument = OwningInstrument();
  if (!instrument) {
    return;
  }
  const int sampleCount = instrument->SampleCount();
  int table[TPhraseInstrumentContext::kKeyCount];
  instrument->GetNoteOnKeyTable(table);
  // Lines are stored back while the walk goes on: walk a copy.
  std::vector<TPatternLine> stored;
  for (int i = 0; i < Lines().Count(); ++i) {
    stored.push_back(*Lines().At(i));
  }
  for (const TPatternLine& original : stored) {
    TPatternLine line = original;
    bool changed = false;
    for (int c = 0; c < line.NoteColumnCount(); ++c) {
      const TPatternLineNoteColumn& column = line.NoteColumn(c);
      const int note = column.mNote;
      // Values above 119 are left untouched and do not index the key table.
      if (note > 119) {
        continue;
      }
      if (show) {
        const int sample = table[note];
        // A negative entry means that no sample answers this key, so the column keeps its note and
        // gets no instrument.
        if (sample < 0) {
          continue;
        }
        line.SetNoteColumnInstrument(c, static_cast<uint8_t>(sample));
        if (sample < sampleCount) {
          const int base = instrument->SampleZone(sample).mBaseNote;
          // The note is rewritten relative to the sample's base note, with 48 standing for the
          // base itself. Note 64 on a sample with base 60 becomes 64 - 60 + 48 = 52.
          line.SetNoteColumnNote(c, static_cast<uint8_t>(std::clamp(note - base + 48, 0, 120)));
        }
        changed = true;
      } else {
        const int sample = column.mInstrument;
        // Without an instrument number there is no zone to convert through, so the note stays as
        // written.
        if (sample == TPatternLineNoteColumn::kEmptyInstrument) {
          continue;
        }
        line.SetNoteColumnInstrument(c, TPatternLineNoteColumn::kEmptyInstrument);
        if (sample < sampleCount) {
          const TPhraseSampleZone zone = instrument->SampleZone(sample);
          // The zone's two ends may come in either order.
          const int low = std::min(zone.mNoteStart, zone.mNoteEnd);
          const int high = std::max(zone.mNoteStart, zone.mNoteEnd);
          // Reverses the shift made when the column is shown: 52 with base 60 becomes 52 + 60 - 48
          // = 64. The result is then held inside the sample's key range, because once the number
          // is gone the key alone selects the sample. A note outside the range therefore changes
          // pitch, and showing the column again does not bring the old note back.
          int played = note + zone.mBaseNote - 48;
          if (played > high) {
            played = high;
          } else if (played < low) {
            played = low;
          }
          line.SetNoteColumnNote(c, static_cast<uint8_t>(std::clamp(played, 0, 119)));
        }
        changed = true;
      }
    }
    if (changed) {
      // The line is addressed by its own LineIndex, not by its place in the stored list. Lines in
      // which no column was converted are not written.
      SetLine(original.LineIndex(), line, false);
    }
  }
}

// ---- playback mode

void TInstrumentPhrase::SetPlaybackMode(int mode) {
  if (mode == kPlaybackModeScript && !mpScriptDevice->HasScriptText()) {
    // Done before the mode is set, so whoever reacts to the mode change finds the script already
    // initialised.
    mpScriptDevice->InitializeScript();
  }
  mPlaybackMode.SetValue(mode);
}

// ---- mute and solo

TSequencerTrackTypes::TTrackState TInstrumentPhrase::NoteColumnState(int column) const {
  const auto* state = mNoteColumnStates.At(column);
  // A column without an entry in the list reads as active, and NoteColumnName likewise gives an
  // empty name.
  return state ? state->EnumValue() : TSequencerTrackTypes::kTrackStateActive;
}

TString TInstrumentPhrase::NoteColumnName(int column) const {
  const auto* name = mNoteColumnNames.At(column);
  return name ? name->Value() : TString();
}

void TInstrumentPhrase::ToggleNoteColumnMute(int column) {
  auto* state = mNoteColumnStates.At(column);
  if (!state) {
    return;
  }
  if (state->EnumValue() != TSequencerTrackTypes::kTrackStateActive) {
    SetManeuverName(ExpandProductPlaceholders(TString(u"Unmute Note Column")), kPhraseManeuverMergeInterval);
    state->SetEnumValue(TSequencerTrackTypes::kTrackStateActive);
  } else {
    SetManeuverName(ExpandProductPlaceholders(TString(u"Mute Note Column")), kPhraseManeuverMergeInterval);
    state->SetEnumValue(TSequencerTrackTypes::kTrackStateOff);
  }
  // One column has changed by hand, so the states may no longer be those of a solo. Forgetting it
  // makes the next solo on that column start afresh instead of ending.
  mSoloNoteColumn = -1;
}

void TInstrumentPhrase::ToggleNoteColumnSolo(int column) {
  // Ending a solo activates every column. States from before the solo are not remembered, so
  // earlier mutes do not return.
  if (column == mSoloNoteColumn) {
    for (int i = 0; i < mNoteColumnStates.Count(); ++i) {
      mNoteColumnStates.At(i)->SetEnumValue(TSequencerTrackTypes::kTrackStateActive);
    }
    mSoloNoteColumn = -1;
    return;
  }
  for (int i = 0; i < mNoteColumnStates.Count(); ++i) {
    mNoteColumnStates.At(i)->SetEnumValue(i == column ? TSequencerTrackTypes::kTrackStateActive
                                                      : TSequencerTrackTypes::kTrackStateOff);
  }
  mSoloNoteColumn = column;
}

// ---- swapping columns

void TInstrumentPhrase::SwapNoteColumns(int first, int second) {
  TPatternLineContainer::SwapNoteColumns(first, second);
  const int visible = ClampedVisibleNoteColumns();
  // The cursor travels with its column, but only when both columns are visible, since otherwise
  // its new position would lie outside the note columns.
  if (IsCursorInNoteColumn() && first < visible && second < visible && first >= 0 && second >= 0) {
    const int column = CursorNoteColumn();
    const int subColumn = CursorNoteSubColumn();
    if (column == first) {
      SetCursorInNoteColumn(second, subColumn);
    } else if (column == second) {
      SetCursorInNoteColumn(first, subColumn);
    }
  }
  auto* firstState = mNoteColumnStates.At(first);
  auto* secondState = mNoteColumnStates.At(second);
  if (firstState && secondState) {
    const int state = firstState->Value();
    firstState->SetValue(secondState->Value());
    secondState->SetValue(state);
  }
  auto* firstName = mNoteColumnNames.At(first);
  auto* secondName = mNoteColumnNames.At(second);
  if (firstName && secondName) {
    const TString name = firstName->Value();
    firstName->SetValue(secondName->Value());
    secondName->SetValue(name);
  }
  // The else matters: with two separate tests, a solo moved from first to second would at once be
  // moved back.
  if (mSoloNoteColumn == first) {
    mSoloNoteColumn = second;
  } else if (mSoloNoteColumn == second) {
    mSoloNoteColumn = first;
  }
}

void TInstrumentPhrase::SwapEffectColumns(int first, int second) {
  TPatternLineContainer::SwapEffectColumns(first, second);
  const int visible = ClampedVisibleEffectColumns();
  // Effect columns have no states, names or solo, so besides the lines only the cursor has to
  // follow.
  if (IsCursorInEffectColumn() && first < visible && second < visible && first >= 0 && second >= 0) {
    const int column = CursorEffectColumn();
    const int subColumn = CursorEffectSubColumn();
    if (column == first) {
      SetCursorInEffectColumn(second, subColumn);
    } else if (column == second) {
      SetCursorInEffectColumn(first, subColumn);
    }
  }
}

// ---- reset and copy

void TInstrumentPhrase::ResetPhrase() {
  const TSongContext* song = OwningSongContext(*this);
  // Outside a song there is no setting to take over, and 4 is used.
  mLinesPerBeat = song ? song->GlobalSongData().mLinesPerBeat.Value() : 4;
  const int index = GetIndex();
  if (index >= 0) {
    // The name has the form that IsNumberedPhraseName accepts: index 9 gives "Phrase 0A". Outside
    // a generator the old name stays.
    mName = TString(u"Phrase ") + PhraseNumberText(index);
  }
  if (mPlaybackMode.EnumValue() == kPlaybackModeScript) {
    mpScriptDevice->InitializeScript();
  }
  // This also clamps the loops of the mappings that use the phrase. Their other trigger options
  // are not reset.
  SetNumberOfLines(32);
  SetVisibleNoteColumns(4);
  SetVisibleEffectColumns(1);
  SetInstrumentColumnIsVisible(false);
  SetVolumeColumnIsVisible(true);
  SetPanningColumnIsVisible(false);
  SetDelayColumnIsVisible(false);
  SetSampleEffectsColumnIsVisible(true);
  for (int i = 0; i < mNoteColumnStates.Count(); ++i) {
    mNoteColumnStates.At(i)->SetEnumValue(TSequencerTrackTypes::kTrackStateActive);
  }
  for (int i = 0; i < mNoteColumnNames.Count(); ++i) {
    mNoteColumnNames.At(i)->SetValue(TString());
  }
  mShuffleIsActive = false;
  for (int i = 0; i < mShuffleAmounts.Count(); ++i) {
    mShuffleAmounts.At(i)->SetValue(0);
  }
  TInstrumentPhraseTriggerOptions& options = *mpTriggerOptions;
  options.mBaseNote = TInstrumentPhraseTriggerOptions::kDefaultBaseNote;
  options.mKeyTracking.SetEnumValue(TInstrumentTypes::kPhraseKeyTrackingTranspose);
  options.mLoop = true;
  options.mLoopStart = 0;
  // Read after the line count was set above, so the loop covers all 32 lines.
  options.mLoopEnd = mNumberOfLines.Value();
  ClearLines();
}

void TInstrumentPhrase::ResetToDefaults() {
  // The reset has to come first because it ends by clearing all lines, which would remove the note
  // set below.
  ResetPhrase();
  TPatternLine line;
  line.SetNoteColumnNote(0, static_cast<uint8_t>(kDefaultNote));
  SetLine(0, line, false);
}

void TInstrumentPhrase::CopyFrom(const TInstrumentPhrase& other) {
  if (&other == this) {
    return;
  }
  mName = other.mName.Value();
  mLinesPerBeat = other.mLinesPerBeat.Value();
  TInstrumentPhraseScriptDevice& script = *mpScriptDevice;
  script.SetParagraphs(other.mpScriptDevice->Paragraphs());
  script.CommitScript();
  if (&script != other.mpScriptDevice.Get()) {
    script.mEditorVisible = other.mpScriptDevice->mEditorVisible.Value();
  }
  SetNumberOfLines(other.mNumberOfLines.Value());
  // Counts read from a file may lie outside the ranges; the copy takes them clamped.
  SetVisibleNoteColumns(std::min(other.mVisibleNoteColumns.Value(), kMaxNoteColumns));
  SetVisibleEffectColumns(std::min(other.mVisibleEffectColumns.Value(), kMaxEffectColumns));
  // The flags go through their setters, so this phrase's cursor keeps its column and nearest shown
  // part instead of taking the other phrase's position.
  SetInstrumentColumnIsVisible(other.InstrumentColumnIsVisible());
  SetVolumeColumnIsVisible(other.VolumeColumnIsVisible());
  SetPanningColumnIsVisible(other.PanningColumnIsVisible());
  SetDelayColumnIsVisible(other.DelayColumnIsVisible());
  SetSampleEffectsColumnIsVisible(other.SampleEffectsColumnIsVisible());
  // The two lists may differ in length, so only the entries that both have are copied. The same
  // holds for the names and shuffle amounts below.
  for (int i = 0; i < mNoteColumnStates.Count() && i < other.mNoteColumnStates.Count(); ++i) {
    mNoteColumnStates.At(i)->SetValue(other.mNoteColumnStates.At(i)->Value());
  }
  for (int i = 0; i < mNoteColumnNames.Count() && i < other.mNoteColumnNames.Count(); ++i) {
    mNoteColumnNames.At(i)->SetValue(other.mNoteColumnNames.At(i)->Value());
  }
  mAutoseek = other.mAutoseek.Value();
  mShuffleIsActive = other.mShuffleIsActive.Value();
  for (int i = 0; i < mShuffleAmounts.Count() && i < other.mShuffleAmounts.Count(); ++i) {
    mShuffleAmounts.At(i)->SetValue(other.mShuffleAmounts.At(i)->Value());
  }
  // Copied after the line count, because SetNumberOfLines may move this phrase's own loop. In this
  // order the other phrase's loop values are the ones that remain.
  mpTriggerOptions->CopyFrom(*other.mpTriggerOptions);
  CopyAllLinesFrom(other);
}

// ---- presets

TPresetKind TInstrumentPhrase::PresetKind() const {
  return {.typeName = TString(u"Phrase"), .folder = PhrasesFolderName(),
          .factoryFolders = TPresetKind::kUserAndInstalledLibraries, .fileFilter = TString(u"*.xkvz"),
          .fileHandlerKind = TFileHandlerHook::kFileKindPhrase};
}

bool TInstrumentPhrase::LoadPreset(const TString& path) {
  TSongContext* song = OwningSongContext(*this);
  TPhraseInstrumentContext* instrument = OwningInstrument();
  if (!song || !instrument) {
    return false;
  }
  bool loaded = false;
  {
    // The inner block ends the selection before the method returns, so the song's previous
    // instrument and phrase are back whether or not the load worked.
    const TPhraseSelectionScope selection(*song, *instrument, GetIndex());
    loaded = LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), TFileHandlerHook::kFileKindPhrase,
                                    0, false, false);
    // A failed load leaves the phrase as it was, its name included.
    if (loaded) {
      // Set after the load, so the file's name wins over any name that the load itself brought in.
      mName = ExtractFileBaseName(path);
    }
  }
  return loaded;
}

bool TInstrumentPhrase::SavePreset(const TString& path) {
  TSongContext* song = OwningSongContext(*this);
  TPhraseInstrumentContext* instrument = OwningInstrument();
  if (!song || !instrument) {
    return false;
  }
  bool written = false;
  {
    const TPhraseSelectionScope selection(*song, *instrument, GetIndex());
    written = WritePhraseFileThroughHook(ExtractDirectory(path), ExtractFileName(path));
  }
  // Only a file saved directly in the preset folder renames the phrase. A save to another place, a
  // subfolder included, leaves the name alone.
  if (written && ExtractDirectory(path).Path() == PresetFolderName().Path()) {
    mName = ExtractFileBaseName(path);
  }
  return written;
}

bool TInstrumentPhrase::MovePresetFile(const TString& oldPath, const TString& newPath) {
  // Compared before the move, against the old path. A phrase that was given a name of its own
  // keeps it, and a failed move changes no name.
  const bool namedAfterFile = mName.Value() == ExtractFileBaseName(oldPath);
  if (!TPatternLineContainer::MovePresetFile(oldPath, newPath)) {
    return false;
  }
  if (namedAfterFile) {
    mName = ExtractFileBaseName(newPath);
  }
  return true;
}
