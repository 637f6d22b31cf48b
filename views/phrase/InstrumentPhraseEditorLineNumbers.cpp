/*
 * Draws the column of line numbers beside the phrase grid, centred on the phrase's current line,
 * and repaints when something it shows changes. The phrase is looked up through the song on every
 * use, while a weak reference records the phrase whose values are being observed; Reattach brings
 * the two back together. Row height and the row counts above and below come from the editor's grid
 * at draw time, so the numbers follow its layout. Trigger options decide which rows count as
 * looped, and preferences decide the font, the width and hex or decimal digits. The methods that
 * draw, measure or reattach assert the GUI thread.
 */
#include "views/phrase/InstrumentPhraseEditorLineNumbers.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/KorvaneSong.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <cmath>

namespace {

constexpr int kDefaultLinesPerBeat = 4;
// Colour set indices for ordinary rows, passed to the font for both background and digits.
// ColourSetOfLine picks among these four.
constexpr int kPlainSet = 0;
constexpr int kBeatSet = 9;
constexpr int kLoopSet = 18;
constexpr int kLoopBeatSet = 19;
// These index the tall centre bar's sets, used with the tall drawing calls, so 0 here is separate
// from kPlainSet.
constexpr int kCentreBarFocusSet = 0;
constexpr int kCentreBarStandbySet = 1;
// Extra height of the centre bar over an ordinary row; the rows below it start this much lower.
constexpr int kTallExtra = 6;

// Decimal is the fallback when there is no preferences instance.
bool HexNumbers() {
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  return prefs && prefs->mPatternNrFormatIsHex.Value();
}

}  // namespace

TInstrumentPhraseEditorLineNumbers::TInstrumentPhraseEditorLineNumbers(
    TInstrumentPhraseLineNumbersOwner* editor, const TPtr<TPatternMasterFont>& master, TKorvaneSong* song)
    : mEditor(editor),
      mEditorObject(editor ? editor->LineNumbersOwnerObject() : nullptr),
      mFont(new TPatternFont(master)),
      mSong(song) {
  using TSelf = TInstrumentPhraseEditorLineNumbers;
  ObservePreferences(true);
  if (song) {
    song->SelectedPhraseChangedObservable().AddNotifier(this, &TSelf::OnSelectedPhraseChanged,
                                                        TObservable::kDeliverDirect);
  }
  // The options behind these getters can belong to the selected mapping or to the phrase,
  // depending on the playback mode, so there is no single fixed field to observe for the loop.
  auto* shown = new TConstLinkedViewValue<int>(this, {this, &TSelf::LoopShownValue});
  auto* start = new TConstLinkedViewValue<int>(this, {this, &TSelf::LoopStart});
  auto* end = new TConstLinkedViewValue<int>(this, {this, &TSelf::LoopEnd});
  for (TObservable* value :
       {static_cast<TObservable*>(shown), static_cast<TObservable*>(start), static_cast<TObservable*>(end)}) {
    value->AddNotifier(this, &TSelf::OnRedraw, TObservable::kDeliverDirect);
    mWatchedValues.push_back(value);
  }
  // The editor attaches the view once it is built (Reattach).
  SetSize(PreferredWidth(), Height());
}

TInstrumentPhraseEditorLineNumbers::~TInstrumentPhraseEditorLineNumbers() {
  // The linked values die with the view base, after this part of the view.
  for (TObservable* value : mWatchedValues) {
    value->RemoveNotifier(this, &TInstrumentPhraseEditorLineNumbers::OnRedraw);
  }
  // A phrase that has already died reads as null from the weak reference, and ObservePhrase then
  // does nothing.
  ObservePhrase(mAttachedPhrase.Get(), false);
  ObservePreferences(false);
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedPhraseChangedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorLineNumbers::OnSelectedPhraseChanged);
  }
}

// Read from the song: the editor is still being built while this is.
TInstrumentPhrase* TInstrumentPhraseEditorLineNumbers::Phrase() const {
  const TKorvaneSong* song = mSong.Get();
  const TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  return instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
}

// In keymap mode the selected mapping's options apply, otherwise the selected phrase's own. The
// result is null without an instrument, mapping or phrase, so callers must check it; LoopStart and
// LoopEnd turn null into 0.
const TInstrumentPhraseTriggerOptions* TInstrumentPhraseEditorLineNumbers::ShownTriggerOptions() const {
  const TKorvaneSong* song = mSong.Get();
  const TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (!instrument) {
    return nullptr;
  }
  const TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
  if (generator.mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    const TInstrumentPhraseMapping* mapping = generator.PhraseMap().GetSelectedMapping();
    return mapping ? &mapping->TriggerOptions() : nullptr;
  }
  const TInstrumentPhrase* phrase = generator.GetSelectedPhrase();
  return phrase ? &phrase->TriggerOptions() : nullptr;
}

int TInstrumentPhraseEditorLineNumbers::LoopStart() const {
  const TInstrumentPhraseTriggerOptions* options = ShownTriggerOptions();
  return options ? options->mLoopStart.Value() : 0;
}

int TInstrumentPhraseEditorLineNumbers::LoopEnd() const {
  const TInstrumentPhraseTriggerOptions* options = ShownTriggerOptions();
  return options ? options->mLoopEnd.Value() : 0;
}

bool TInstrumentPhraseEditorLineNumbers::IsLoopShown() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseTriggerOptions* options = ShownTriggerOptions();
  const TInstrumentPhrase* phrase = Phrase();
  if (!options || !phrase || !options->mLoop.Value()) {
    return false;
  }
  // A loop over the whole phrase is not marked. With 64 lines, 0 to 64 gives false, while 16 to 64
  // and 0 to 32 give true.
  return options->mLoopStart.Value() != 0 || options->mLoopEnd.Value() < phrase->NumberOfLines();
}

int TInstrumentPhraseEditorLineNumbers::ColourSetOfLine(int line) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = Phrase();
  const int linesPerBeat = phrase ? phrase->mLinesPerBeat.Value() : kDefaultLinesPerBeat;
  // The test for a positive value comes first because the modulo would otherwise divide by zero.
  const bool beat = linesPerBeat > 0 && line % linesPerBeat == 0;
  if (IsLoopShown() && line >= LoopStart() && line < LoopEnd()) {
    return beat ? kLoopBeatSet : kLoopSet;
  }
  return beat ? kBeatSet : kPlainSet;
}

std::array<int, 3> TInstrumentPhraseEditorLineNumbers::DigitGlyphs(int line, bool hex) {
  int first = 0;
  int second = 0;
  int third = 0;
  if (hex) {
    first = (line >> 8) & 15;
    second = (line >> 4) & 15;
    third = line & 15;
  } else {
    const int n = line >= 1000 ? line % 1000 : line;
    first = n / 100;
    second = (n % 100) / 10;
    third = n % 10;
  }
  return {first == 0 ? kBlankDigit : first, second, third};
}

int TInstrumentPhraseEditorLineNumbers::PreferredWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Rounded after multiplying, whereas DrawDigits rounds a single advance: 7.4 gives a width of 22
  // and digit steps of 7.
  return static_cast<int>(std::lround(3.0 * mFont->MasterFont()->CharAdvance()));
}

// ---- attaching

void TInstrumentPhraseEditorLineNumbers::ObservePreferences(bool observe) {
  TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  if (!prefs) {
    return;
  }
  using TSelf = TInstrumentPhraseEditorLineNumbers;
  // These three affect the character advance or the glyphs, so they go through OnFontChanged,
  // which also resizes; the number format only needs a redraw.
  for (TObservable* value :
       {static_cast<TObservable*>(&prefs->mPatternFont), static_cast<TObservable*>(&prefs->mPatternHSpacing),
        static_cast<TObservable*>(&prefs->mPatternVSpacing)}) {
    observe ? value->AddNotifier(this, &TSelf::OnFontChanged, TObservable::kDeliverDirect)
            : value->RemoveNotifier(this, &TSelf::OnFontChanged);
  }
  observe ? prefs->mPatternNrFormatIsHex.AddNotifier(this, &TSelf::OnRedraw, TObservable::kDeliverDirect)
          : prefs->mPatternNrFormatIsHex.RemoveNotifier(this, &TSelf::OnRedraw);
}

void TInstrumentPhraseEditorLineNumbers::ObservePhrase(TInstrumentPhrase* phrase, bool observe) {
  if (!phrase) {
    return;
  }
  // The current line is included because the rows are laid out around it, so moving it shifts
  // every number.
  for (TObservable* value :
       {static_cast<TObservable*>(&phrase->mLinesPerBeat), static_cast<TObservable*>(&phrase->mCurrentLine),
        static_cast<TObservable*>(&phrase->mNumberOfLines)}) {
    observe
        ? value->AddNotifier(this, &TInstrumentPhraseEditorLineNumbers::OnRedraw, TObservable::kDeliverDirect)
        : value->RemoveNotifier(this, &TInstrumentPhraseEditorLineNumbers::OnRedraw);
  }
}

void TInstrumentPhraseEditorLineNumbers::Reattach() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = Phrase();
  // Swapping only on a real change keeps the notifiers from being added twice to the same phrase.
  // The old phrase must be released before the reference is overwritten, or it could no longer be
  // reached.
  if (phrase != mAttachedPhrase.Get()) {
    ObservePhrase(mAttachedPhrase.Get(), false);
    mAttachedPhrase = phrase;
    ObservePhrase(phrase, true);
  }
  SetSize(PreferredWidth(), Height());
  Invalidate();
}

void TInstrumentPhraseEditorLineNumbers::OnRedraw(TObservable*, int) { Invalidate(); }

void TInstrumentPhraseEditorLineNumbers::OnFontChanged(TObservable*, int) {
  SetSize(PreferredWidth(), Height());
  Invalidate();
}

void TInstrumentPhraseEditorLineNumbers::OnSelectedPhraseChanged(TObservable*, int) { Reattach(); }

void TInstrumentPhraseEditorLineNumbers::OnFocusChanged(TFocusRootView*, TFocusRootView*, bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The centre bar's colour set depends on the editor's focus.
  Invalidate();
}

// ---- drawing

void TInstrumentPhraseEditorLineNumbers::DrawRow(TSurface& port, int line, int y, int rowHeight) {
  const TRectT<int> rect = AbsoluteRect();
  const TInstrumentPhrase* phrase = Phrase();
  if (line < 0 || !phrase || line >= phrase->NumberOfLines()) {
    const TSkinColors* colours = TSkinColors::Instance();
    port.FillRect({rect.mX, y, rect.mWidth, rowHeight}, colours ? colours->mMain_Back.Value() : TColor(),
                  1.0f);
    return;
  }
  const int set = ColourSetOfLine(line);
  mFont->FillBackground(port, {rect.mX, y}, rect.mWidth, set);
  DrawDigits(port, line, y, set, false);
}

void TInstrumentPhraseEditorLineNumbers::DrawDigits(TSurface& port, int line, int y, int set, bool tall) {
  const int x = AbsolutePosition().mX;
  const int advance = static_cast<int>(std::lround(mFont->MasterFont()->CharAdvance()));
  const std::array<int, 3> digits = DigitGlyphs(line, HexNumbers());
  for (int i = 0; i < 3; ++i) {
    const int glyph = digits[size_t(i)];
    if (glyph == kBlankDigit) {
      continue;
    }
    if (tall) {
      mFont->DrawTallGlyph(port, {x + i * advance, y}, glyph, set);
    } else {
      mFont->DrawGlyph(port, {x + i * advance, y}, glyph, set);
    }
  }
}

void TInstrumentPhraseEditorLineNumbers::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The raw editor pointer is used only while the weak reference shows that the editor is alive.
  const TInstrumentPhraseLineNumbersOwner* editor = mEditorObject ? mEditor : nullptr;
  const TInstrumentPhrase* phrase = Phrase();
  const TRectT<int> rect = AbsoluteRect();
  if (!editor || !phrase || rect.mWidth <= 0 || rect.mHeight <= 0) {
    return;
  }
  // Rows are confined to this view, and the caller's clip is put back at the end; a return added
  // in between must restore it too.
  const TRectT<int> savedClip = port.ClipRect();
  port.IntersectClipRect(rect);
  const TInstrumentPhraseEditorContentView& grid = editor->LineNumbersGrid();
  const int h = grid.RowHeight();
  const int above = grid.RowsAbove();
  const int below = grid.RowsBelow();
  const int current = phrase->mCurrentLine.Value();
  for (int i = current - 1; i >= current - above; --i) {
    DrawRow(port, i, rect.mY + (above - 1 - (current - 1 - i)) * h, h);
  }
  const int centreY = rect.mY + above * h;
  // The current line shows focus only; its beat or loop colouring is not used.
  const int tallSet = editor->IsLineNumbersOwnerFocused() ? kCentreBarFocusSet : kCentreBarStandbySet;
  mFont->FillTallBackground(port, {rect.mX, centreY}, rect.mWidth, tallSet);
  DrawDigits(port, current, centreY, tallSet, true);
  for (int j = current + 1; j < current + below; ++j) {
    DrawRow(port, j, centreY + h + kTallExtra + (j - current - 1) * h, h);
  }
  port.SetClipRect(savedClip);
}
