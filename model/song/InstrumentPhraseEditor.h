#pragma once

// TInstrumentPhraseEditor: the commands of the phrase editor on the selected phrase of the
// song's selected instrument: cut, copy, paste and paste continuously through the pattern
// pool's clipboard of the selected clipboard slot, the line operations of the line editor,
// and the choice of the selected phrase. Each command works on one of three scopes: the
// editor's selection, the column under the phrase's cursor, or the whole phrase; the
// `parts` mask (the editor's note, instrument, volume ... switches) says which parts of the
// columns it may touch.
//
//   TInstrumentPhraseEditor editor(song);
//   editor.CopyInPhrase(TInstrumentPhraseEditor::kScopeSelection, selection, parts);
//   editor.PasteInPhrase(TInstrumentPhraseEditor::kScopeSelection, selection, parts, false);
//
// Every changing command is one undo step of the song with the command's own name ("Cut in
// Phrase", "Paste Continuously in Phrase" ...), never merged with the one before. Each reads
// the selected phrase anew and does nothing without one.
//
// One editor per song, which must outlive it. GUI thread only.

#include "model/phrase/PatternLineEditor.h"

class TInstrumentPhrase;
class TKorvaneSong;
class TPatternClipboard;

class TInstrumentPhraseEditor : public TPatternLineEditor {
public:
  enum TScope : int { kScopeSelection = 0, kScopeColumn = 1, kScopePhrase = 2 };

  // The lines, columns and parts of one phrase that one command touches. The selection is
  // kept as it was brought into the phrase when the iterator was made.
  class TPhraseEditorLineIterator : public TLineIterator {
  public:
    TPhraseEditorLineIterator(TInstrumentPhrase& phrase, int scope, const TPatternSelection& selection);

    TIndexRange PatternRange() const override { return {0, 1}; }
    TIndexRange TrackRange() const override { return {0, 1}; }
    TIndexRange LineRange(int) const override { return mLines; }
    TIndexRange NoteColumnRange(int) const override { return mNoteColumns; }
    TIndexRange EffectColumnRange(int) const override { return mEffectColumns; }
    // In the selection scope, the requested parts whose first position the selection covers
    // in that column; in the other scopes the requested parts as they are.
    TPatternSubColumnMask NoteColumnParts(const TPatternLineContainer& container, int column,
                                          const TPatternSubColumnMask& requested) const override;
    TPatternSubColumnMask EffectColumnParts(const TPatternLineContainer& container, int column,
                                            const TPatternSubColumnMask& requested) const override;
    bool IsWholeContainer(int) const override { return mScope == kScopePhrase; }
    TPatternLineContainer* Container(int, int) const override;
    bool SkipContainer(const TPatternLineContainer&) const override { return false; }

  private:
    static constexpr TIndexRange kEmptyRange{-1, -1};

    TInstrumentPhrase& mPhrase;
    const int mScope;
    TPatternSelection mSelection;
    // When the iterator was made: an operation may show more columns as it goes.
    int mNoteColumnCount = 0;
    TIndexRange mLines = kEmptyRange;
    TIndexRange mNoteColumns = kEmptyRange;
    TIndexRange mEffectColumns = kEmptyRange;
  };

  explicit TInstrumentPhraseEditor(TKorvaneSong& song);

  // The selected instrument's selected phrase; null when it has none selected.
  TInstrumentPhrase* SelectedPhrase() const;
  // The pattern pool's numbered clipboard of the application's selected clipboard slot.
  TPatternClipboard& CurrentClipboard() const;

  // ---- clipboard commands; the selection scope pastes at the cursor's column and line, the
  // column scope into the cursor's column, the phrase scope over the whole phrase (a paste
  // does not read the selection). `mix`
  // leaves the target's values where the clipboard's are empty. A paste ends, with what it
  // pasted so far kept, when the clipboard's content does not read.
  void CutInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts);
  void CopyInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts);
  void PasteInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts, bool mix);
  // The selection clipboard again and again from the cursor line down, as often as it fits
  // whole into the phrase.
  void PasteContinuouslyInPhrase(const TPatternSelection& selection, const TPatternSubColumnMask& parts, bool mix);

  // ---- line operations
  void ClearInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts);
  void RandomizeInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts);
  void FlipInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts);
  // In the selection scope a set selection follows the lines: halved, or doubled.
  void ShrinkInPhrase(int scope, TPatternSelection& selection, const TPatternSubColumnMask& parts);
  void ExpandInPhrase(int scope, TPatternSelection& selection, const TPatternSubColumnMask& parts);
  // Curve 0 linear, 1 logarithmic, 2 exponential.
  void InterpolateInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts,
                           int curve);
  void HumanizeInPhrase(int scope, const TPatternSelection& selection, const TPatternSubColumnMask& parts);
  // The grid in 1/256 line; every instrument's notes, whole (the parts are not read).
  void QuantizeNotesInPhrase(int grid, int scope, const TPatternSelection& selection,
                             const TPatternSubColumnMask& parts, bool preserveLengths);
  // Every instrument's notes; with `checkRangeFirst` nothing moves when one note would leave
  // the note range.
  void TransposeNotesInPhrase(int semitones, int scope, const TPatternSelection& selection, bool checkRangeFirst);

  // ---- the phrase selection of the selected instrument; nothing without phrases
  // The last one when none is selected; never before the first.
  void SelectPreviousPhrase();
  // The first one when none is selected; never past the last.
  void SelectNextPhrase();
  void SelectFirstPhrase();
  void SelectLastPhrase();

private:
  // The operation with the iterator of the scope inside one undo step of that name; nothing
  // without a selected phrase.
  template <class TOperation>
  void RunLineOperation(const char16_t* name, int scope, const TPatternSelection& selection,
                        const TOperation& operation);
  // The index the choice gives for (selected index or -1, count), kept in the list.
  template <class TChoice>
  void SelectPhraseBy(const TChoice& choice);

  TKorvaneSong& mSong;
};
