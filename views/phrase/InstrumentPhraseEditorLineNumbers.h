#pragma once

// The line numbers on either side of the phrase editor's grid: the same window of lines the
// grid shows around its centre row, three digits each (hexadecimal or decimal after the
// pattern editor preference, a leading zero left blank), beat rows and the rows of a shown
// loop range in their own colour sets. Everything is drawn as cell copies of the view's own
// pattern font, with no text rendering per frame.
//
// The numbers ask the editor that holds them as TInstrumentPhraseLineNumbersOwner, which the
// editor (TInstrumentPhraseEditorView) implements, so that the editor includes its line numbers
// and they never include the editor:
//
//   the numbers ask                  for
//   LineNumbersOwnerObject()         the object whose death ends the ownership
//   LineNumbersGrid()                the grid whose window of rows they follow
//   IsLineNumbersOwnerFocused()      whether the editor holds the focus (the centre bar's colours)
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

#include <array>
#include <vector>

class TInstrumentPhrase;
class TInstrumentPhraseEditorContentView;
class TInstrumentPhraseTriggerOptions;
class TKorvaneSong;
class TObservable;
class TPatternFont;
class TPatternMasterFont;
class TWeakReferenceable;

class TInstrumentPhraseLineNumbersOwner {
public:
  // ---- slots, in order
  virtual TWeakReferenceable* LineNumbersOwnerObject() = 0;
  virtual const TInstrumentPhraseEditorContentView& LineNumbersGrid() const = 0;
  virtual bool IsLineNumbersOwnerFocused() const = 0;

protected:
  TInstrumentPhraseLineNumbersOwner() = default;
  virtual ~TInstrumentPhraseLineNumbersOwner() = default;
};

class TInstrumentPhraseEditorLineNumbers : public TView {
public:
  static constexpr int kBlankDigit = -1;

  TInstrumentPhraseEditorLineNumbers(TInstrumentPhraseLineNumbersOwner* editor,
                                     const TPtr<TPatternMasterFont>& master, TKorvaneSong* song);
  ~TInstrumentPhraseEditorLineNumbers() override;

  void Draw(TSurface& port) override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;

  // The three glyphs of the line's number; a leading zero is kBlankDigit.
  static std::array<int, 3> DigitGlyphs(int line, bool hex);
  // The pattern font's colour set of a row other than the centre row.
  int ColourSetOfLine(int line) const;
  // The loop range of the shown trigger options, when it does not cover the whole phrase.
  bool IsLoopShown() const;
  // round(3 × the master font's character advance).
  int PreferredWidth() const;
  // Re-attaches to the editor's phrase when it changed, and takes the preferred width.
  void Reattach();
  void DetachEditor() {
    mEditor = nullptr;
    mEditorObject = nullptr;
  }
  TPatternFont& Font() const { return *mFont; }

private:
  TInstrumentPhrase* Phrase() const;
  const TInstrumentPhraseTriggerOptions* ShownTriggerOptions() const;
  int LoopStart() const;
  int LoopEnd() const;
  int LoopShownValue() const { return IsLoopShown() ? 1 : 0; }
  void DrawRow(TSurface& port, int line, int y, int rowHeight);
  void DrawDigits(TSurface& port, int line, int y, int set, bool tall);
  void ObservePhrase(TInstrumentPhrase* phrase, bool observe);
  void ObservePreferences(bool observe);
  void OnRedraw(TObservable* sender, int code);
  void OnFontChanged(TObservable* sender, int code);
  void OnSelectedPhraseChanged(TObservable* sender, int code);

  TInstrumentPhraseLineNumbersOwner* mEditor = nullptr;
  TWeakPtr<TWeakReferenceable> mEditorObject;
  TPtr<TPatternFont> mFont;
  TWeakPtr<TInstrumentPhrase> mAttachedPhrase;
  TWeakPtr<TKorvaneSong> mSong;
  std::vector<TObservable*> mWatchedValues;
};
