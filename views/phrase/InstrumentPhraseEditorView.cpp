/*
 * Hosts the editing surface for one instrument's phrase and switches it between a pattern grid and
 * a script editor. Observers on the song, the selected instrument and the shown phrase lead
 * through BindInstrument and BindPhrase to Rebind, which refreshes the child views and ends in
 * OnResized. OnResized decides from the bound phrase's playback mode which children are visible
 * and places them, and the mouse and drawing code follow that visibility. Children read the
 * current line and length back through this view's methods, so a null phrase has to be tolerated
 * throughout. The bindings are weak in use: they are tested before observers are removed.
 */
#include "views/phrase/InstrumentPhraseEditorView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/GlobalSongData.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhrasePreviewStartCounter.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "model/song/KorvaneSong.h"
#include "views/common/KeyBindingHints.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/phrase/InstrumentPhraseEditorContentScrollerView.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorEditOnOffBoxView.h"
#include "views/phrase/InstrumentPhraseEditorHeaderView.h"
#include "views/phrase/InstrumentPhraseEditorLineNumbers.h"
#include "views/phrase/InstrumentPhraseEditorPropertiesView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

// Upper limit shared by the length box's range and its converter; the two must agree, or the box
// could hold a length its converter doesn't cover.
constexpr int kMaxLines = 512;
// A 40 ms period gives 25 ticks a second.
constexpr int kTimerMilliseconds = 40;
// The low note also becomes the base note of the first keymap phrase, see CreatePhrase.
constexpr int kKeymapLowNote = 48;
constexpr int kKeymapHighNote = 59;
const TColor kEditModeBorder{180, 30, 0};

// A one-pixel outline one pixel inside the rectangle.
void DrawInnerFrame(TSurface& port, const TRectT<int>& rect, const TColor& colour) {
  // A 10 × 10 rectangle at (0, 0) gives an inner one of 8 × 8 at (1, 1), so the outline lands on
  // rows and columns 1 and 8.
  const TRectT<int> inner{rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2};
  // A side of 2 or less leaves nothing inside the one-pixel inset; without this return the bars
  // would get zero or negative extents.
  if (inner.mWidth <= 0 || inner.mHeight <= 0) {
    return;
  }
  port.FillRect({inner.mX, inner.mY, inner.mWidth, 1}, colour, 1.0f);
  port.FillRect({inner.mX, inner.mY + inner.mHeight - 1, inner.mWidth, 1}, colour, 1.0f);
  port.FillRect({inner.mX, inner.mY, 1, inner.mHeight}, colour, 1.0f);
  port.FillRect({inner.mX + inner.mWidth - 1, inner.mY, 1, inner.mHeight}, colour, 1.0f);
}

// A button that keeps the modifiers of the release that runs its action.
class TModifierTrackingButton : public TButton {
public:
  bool OnLeftButtonUp(int x, int y, int modifiers) override {
    // Must be stored before the base call: the base runs the click action, which reads
    // ReleaseModifiers(). Stored afterwards, the action would see the previous click's modifiers.
    mReleaseModifiers = modifiers;
    return TButton::OnLeftButtonUp(x, y, modifiers);
  }
  int ReleaseModifiers() const { return mReleaseModifiers; }

private:
  int mReleaseModifiers = 0;
};

// Halves go away from zero: 22.5 becomes 23 and -22.5 becomes -23.
int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// Song must not be null: it is dereferenced at once. The master font is built before the content
// view, line numbers and properties panel that share it, and the header and content view before
// the scroller that wraps them. Binding comes last, since it calls into all of these.
TInstrumentPhraseEditorView::TInstrumentPhraseEditorView(TKorvaneSong* song, const TEditorDoors& doors)
    : mSong(song),
      mLiveInput(doors.mLiveInput),
      mPhrasePreview(doors.mPhrasePreview),
      mTiming(doors.mTiming),
      mPlayPositions(doors.mPlayPositions) {
  mPhraseEditor = std::make_unique<TInstrumentPhraseEditor>(*song);
  mPreviewStarts = new TInstrumentPhrasePreviewStartCounter();
  mMasterFont = new TPatternMasterFont();
  mContentView = new TInstrumentPhraseEditorContentView(song, mMasterFont, doors.mPlayPositions);
  mHeader = new TInstrumentPhraseEditorHeaderView(this, song);

  // The concrete type matters: the click action below casts this member back to
  // TModifierTrackingButton, so replacing the button with another class would break that cast.
  mCreateButton = new TModifierTrackingButton();
  mCreateButton->SetText(TString(u"Create Phrase"));
  mCreateButton->SetSize(88, 22);
  mCreateButton->SetTooltip(TString(
      u"Create and insert a new phrase\n\nHold down the 'Alt' keyboard key while pressing the button to create a "
      u"phrase script instead of a phrase pattern."));
  // The click's own modifier state, not an asynchronous key query: the button remembers the
  // modifiers of the release that ran its action.
  mCreateButton->mLeftClickAction = [this] {
    CreatePhrase((static_cast<TModifierTrackingButton&>(*mCreateButton).ReleaseModifiers() & kMouseAlt) != 0);
  };
  InsertChild(mCreateButton.Get(), ChildCount());

  mScriptEditor = new TPhraseScriptEditorView(song, doors);
  InsertChild(mScriptEditor.Get(), ChildCount());

  // The linked value goes through NumberOfLines and SetNumberOfLines, which look the phrase up on
  // each call. The box therefore follows a change of phrase without being linked again.
  auto* length = new TLinkedViewValue<int>(this, {this, &TInstrumentPhraseEditorView::NumberOfLines},
                                           {this, &TInstrumentPhraseEditorView::SetNumberOfLines});
  mLengthBox = new TValueBox<int>(length, {1, kMaxLines});
  mLengthBox->SetTooltip(TString(u"Phrase length in lines."));
  InsertChild(mLengthBox.Get(), ChildCount());

  mEditBox = new TInstrumentPhraseEditorEditOnOffBoxView(song);
  {
    const TInstrumentPhraseEditorEditOnOffBoxView* box = mEditBox.Get();
    mEditBox->SetTooltipProvider([box] {
      return TooltipWithBindingKey(
          *box,
          TString(u"When enabled, notes and FX can be entered into the phrase via the computer keyboard. When "
                  u"disabled, the computer keyboard is used for note playback only."),
          TString(u"Phrase Editor"), TString(u"Record"), TString(u"Toggle Edit Mode"));
    });
  }
  InsertChild(mEditBox.Get(), ChildCount());

  mLeftLineNumbers = new TInstrumentPhraseEditorLineNumbers(this, mMasterFont, song);
  InsertChild(mLeftLineNumbers.Get(), ChildCount());
  mScroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kAutoHideBar, TScrollerView::kPlainBar,
                                TScrollerView::kNoBar);
  mScroller->SetBackgroundStyle(0);
  mContentScroller = new TInstrumentPhraseEditorContentScrollerView(mHeader.Get(), mContentView.Get());
  mScroller->SetContentView(mContentScroller.Get());
  // The content view keeps a link to the scroller that the destructor clears again.
  mContentView->SetScroller(mScroller.Get());
  InsertChild(mScroller.Get(), ChildCount());
  mRightLineNumbers = new TInstrumentPhraseEditorLineNumbers(this, mMasterFont, song);
  InsertChild(mRightLineNumbers.Get(), ChildCount());

  // The scroll bar's position is the phrase's cursor line itself. Its setter clamps, so a drag
  // past an end stops there, whereas the wheel handlers wrap around.
  auto* position = new TLinkedViewValue<int>(this, {this, &TInstrumentPhraseEditorView::CurrentLine},
                                             {this, &TInstrumentPhraseEditorView::SetCurrentLineClamped});
  auto* page = new TConstLinkedViewValue<int>(this, {this, &TInstrumentPhraseEditorView::ScrollBarPage});
  auto* total = new TConstLinkedViewValue<int>(this, {this, &TInstrumentPhraseEditorView::ScrollBarTotal});
  mScrollBar = new TScrollBar(position, page, total, 1, 0);
  InsertChild(mScrollBar.Get(), ChildCount());

  mProperties = new TInstrumentPhraseEditorPropertiesView(song, mMasterFont);
  InsertChild(mProperties.Get(), ChildCount());

  // The preferences object can be absent; the destructor makes the same check before removing the
  // observer.
  if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    prefs->mPatternNrFormatIsHex.AddNotifier(this, &TInstrumentPhraseEditorView::OnHexPreferenceChanged,
                                             TObservable::kDeliverDirect);
  }
  // Observers registered from here on need a matching removal in the destructor. Those on the
  // instrument and the phrase are added by the bind methods instead, because their targets change
  // during the view's life.
  song->GlobalSongData().GetEditMode().AddNotifier(this, &TInstrumentPhraseEditorView::OnEditModeChanged,
                                                   TObservable::kDeliverDirect);
  song->SelectedInstrumentChangedObservable().AddNotifier(
      this, &TInstrumentPhraseEditorView::OnSelectedInstrumentChanged, TObservable::kDeliverDirect);
  song->Instruments().GetAddedRemovedOrSwappedObservable().AddNotifier(
      this, &TInstrumentPhraseEditorView::OnInstrumentsChanged, TObservable::kDeliverDirect);
  // Runs after all children exist, because Rebind uses the header, both line number columns, the
  // properties panel and the create button. With no instrument selected it still runs the first
  // layout.
  BindInstrument();
  BuildLengthConverter();
  StartTimer(kTimerMilliseconds);
}

TInstrumentPhraseEditorView::~TInstrumentPhraseEditorView() {
  // The header and both line number columns were handed a pointer to this view, so they are cut
  // loose first, before anything here is torn down.
  mHeader->DetachEditor();
  mLeftLineNumbers->DetachEditor();
  mRightLineNumbers->DetachEditor();
  // Observers come off the instrument they were added to, which need not be the one selected now.
  // A null here means there is nothing left to remove from.
  if (TKorvaneInstrument* instrument = mBoundInstrument.Get()) {
    instrument->PhraseGenerator().Phrases().GetAddedRemovedOrSwappedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorView::OnPhraseListChanged);
    instrument->PhraseGenerator().SelectedPhraseObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorView::OnPhraseListChanged);
  }
  if (TInstrumentPhrase* phrase = mBoundPhrase.Get()) {
    phrase->mPlaybackMode.RemoveNotifier(this, &TInstrumentPhraseEditorView::OnPlaybackModeChanged);
  }
  if (TKorvaneSong* song = mSong.Get()) {
    song->GlobalSongData().GetEditMode().RemoveNotifier(this, &TInstrumentPhraseEditorView::OnEditModeChanged);
    song->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorView::OnSelectedInstrumentChanged);
    song->Instruments().GetAddedRemovedOrSwappedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorView::OnInstrumentsChanged);
  }
  if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    prefs->mPatternNrFormatIsHex.RemoveNotifier(this, &TInstrumentPhraseEditorView::OnHexPreferenceChanged);
  }
  mContentView->SetScroller(nullptr);
}

// ---- the phrase

TInstrumentPhrase* TInstrumentPhraseEditorView::GetPhrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Looked up afresh on each call and null when no phrase is shown. mBoundPhrase is the remembered
  // counterpart, kept so that its observer can be removed later.
  return ShownPhraseOf(mSong.Get());
}

int TInstrumentPhraseEditorView::CurrentLine() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  return phrase ? phrase->mCurrentLine.Value() : 0;
}

void TInstrumentPhraseEditorView::SetCurrentLine(int line, int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = GetPhrase();
  if (!phrase) {
    return;
  }
  // At least 1 even for an empty phrase: a count of 0 would make the wrapping loop below endless
  // and give clamp an upper bound below its lower one.
  const int count = std::max(1, phrase->NumberOfLines());
  // Mode 0 wraps, mode 1 clamps, and another mode stores the line unchanged. With 64 lines in mode
  // 0, -1 becomes 63, 64 becomes 0 and 130 becomes 2.
  if (mode == 0) {
    // A negative line is wrapped by one length and then clamped: with 64 lines, -70 becomes -6 and
    // ends at 0. Positive lines are reduced by as many lengths as needed.
    if (line < 0) {
      line = std::clamp(line + count, 0, count - 1);
    }
    while (line >= count) {
      line -= count;
    }
  } else if (mode == 1) {
    line = std::clamp(line, 0, count - 1);
  }
  phrase->mCurrentLine = line;
}

void TInstrumentPhraseEditorView::SetCurrentLineClamped(int line) { SetCurrentLine(line, 1); }

int TInstrumentPhraseEditorView::ScrollBarPage() const { return mContentView->RowsBelow(); }

// Total minus page equals the last line's index, which lets the bar's position stand for the
// cursor line. With 64 lines and 20 rows below, the total is 83, and 83 - 20 = 63.
int TInstrumentPhraseEditorView::ScrollBarTotal() const { return NumberOfLines() + mContentView->RowsBelow() - 1; }

int TInstrumentPhraseEditorView::NumberOfLines() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  return phrase ? phrase->NumberOfLines() : 0;
}

void TInstrumentPhraseEditorView::SetNumberOfLines(int count) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a phrase the new length is dropped, and NumberOfLines goes on returning 0.
  if (TInstrumentPhrase* phrase = GetPhrase()) {
    phrase->SetNumberOfLines(count);
  }
}

// Adds a phrase in one of two ways, depending on the generator's playback mode. The alt flag,
// which asks for a script, has an effect only outside keymap mode.
void TInstrumentPhraseEditorView::CreatePhrase(bool alt) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mSong.Get();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (!instrument) {
    return;
  }
  // Lives until the method returns, so the change of mode, the insertion and the selection, or the
  // whole mapping setup, fall within one scope.
  const TManeuverScope step(song);
  TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
  // Whatever mode other than keymap was set before, creating a phrase here leaves the generator in
  // selective mode.
  if (generator.mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackKeymap) {
    generator.mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
    // The count before the insertion is the index of the appended phrase: with three phrases
    // present, the new one goes to index 3 and is fetched from there.
    const int index = generator.Phrases().Count();
    generator.InsertPhrase(index);
    if (TInstrumentPhrase* phrase = generator.Phrases().At(index)) {
      phrase->SetPlaybackMode(alt ? TInstrumentPhrase::kPlaybackModeScript : TInstrumentPhrase::kPlaybackModePattern);
    }
    // Selected after its playback mode is set, so a layout triggered by the selection already
    // finds the final choice between script and grid.
    generator.SelectPhrase(index);
  } else if (TInstrumentPhraseMapping* mapping = generator.PhraseMap().CreateInitialPhrase()) {
    mapping->SetNoteRange(kKeymapLowNote, kKeymapHighNote);
    mapping->TriggerOptions().mBaseNote = kKeymapLowNote;
  }
}

// ---- binding

void TInstrumentPhraseEditorView::BindInstrument() {
  TKorvaneSong* song = mSong.Get();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  // Comparing with the bound instrument keeps the observers from being added twice, since this
  // method also runs when the instrument list changes but the selection doesn't.
  if (instrument != mBoundInstrument.Get()) {
    if (TKorvaneInstrument* old = mBoundInstrument.Get()) {
      old->PhraseGenerator().Phrases().GetAddedRemovedOrSwappedObservable().RemoveNotifier(
          this, &TInstrumentPhraseEditorView::OnPhraseListChanged);
      old->PhraseGenerator().SelectedPhraseObservable().RemoveNotifier(
          this, &TInstrumentPhraseEditorView::OnPhraseListChanged);
    }
    // Remembered even when null, so the next call and the destructor don't touch the old
    // instrument again.
    mBoundInstrument = instrument;
    if (instrument) {
      instrument->PhraseGenerator().Phrases().GetAddedRemovedOrSwappedObservable().AddNotifier(
          this, &TInstrumentPhraseEditorView::OnPhraseListChanged, TObservable::kDeliverDirect);
      instrument->PhraseGenerator().SelectedPhraseObservable().AddNotifier(
          this, &TInstrumentPhraseEditorView::OnPhraseListChanged, TObservable::kDeliverDirect);
    }
  }
  // Runs for an unchanged instrument too, because the phrase it shows may have changed.
  BindPhrase();
}

void TInstrumentPhraseEditorView::BindPhrase() {
  TInstrumentPhrase* phrase = GetPhrase();
  // Moves the playback mode observer from the old phrase to the new one. GetPhrase supplies the
  // new phrase, while the old one is known only through mBoundPhrase.
  if (phrase != mBoundPhrase.Get()) {
    if (TInstrumentPhrase* old = mBoundPhrase.Get()) {
      old->mPlaybackMode.RemoveNotifier(this, &TInstrumentPhraseEditorView::OnPlaybackModeChanged);
    }
    mBoundPhrase = phrase;
    if (phrase) {
      phrase->mPlaybackMode.AddNotifier(this, &TInstrumentPhraseEditorView::OnPlaybackModeChanged,
                                        TObservable::kDeliverDirect);
    }
  }
  // Outside the comparison on purpose: adding or removing another phrase leaves the shown one in
  // place, yet can change the phrase count that the create button depends on.
  Rebind();
}

void TInstrumentPhraseEditorView::Rebind() {
  // The children take over the new phrase before OnResized runs, because the layout reads the
  // content view's total width and the heights of the header and properties panel.
  mContentView->RebindPhrase();
  mHeader->Reattach();
  mLeftLineNumbers->Reattach();
  mProperties->Reattach();
  mRightLineNumbers->Reattach();
  const TKorvaneInstrument* instrument = mBoundInstrument.Get();
  // Offered when there is no instrument or when it has no phrases. If phrases exist but none is
  // shown, DrawOverlay writes a message instead.
  mCreateButton->SetVisible(!instrument || instrument->PhraseGenerator().Phrases().Count() == 0);
  OnResized();
  Invalidate();
}

void TInstrumentPhraseEditorView::OnPhraseListChanged(TObservable*, int) { BindPhrase(); }

void TInstrumentPhraseEditorView::OnPlaybackModeChanged(TObservable*, int) {
  // The phrase stays the same, so a new layout is enough to swap grid and script editor; the
  // children need no reattaching.
  OnResized();
  Invalidate();
}

void TInstrumentPhraseEditorView::OnHexPreferenceChanged(TObservable*, int) { BuildLengthConverter(); }

void TInstrumentPhraseEditorView::OnEditModeChanged(TObservable*, int) { Invalidate(); }

void TInstrumentPhraseEditorView::OnSelectedInstrumentChanged(TObservable*, int) {
  if (Width() > 0 && Height() > 0) {
    BindInstrument();
  }
}

void TInstrumentPhraseEditorView::OnInstrumentsChanged(TObservable*, int) { BindInstrument(); }

void TInstrumentPhraseEditorView::BuildLengthConverter() {
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  const bool hex = prefs && prefs->mPatternNrFormatIsHex.Value();
  // The number format is fixed when the converter is made, so a changed preference needs a new
  // converter. A length of 10 reads "0A" in hexadecimal and "10" in decimal; without preferences
  // decimal is used.
  mLengthBox->SetValueConverter(new TValueConverter<int>({1, kMaxLines}, TString(), TString(),
                                                         TString(hex ? u"%.2X" : u"%.2d"),
                                                         TString(hex ? u"%X" : u"%d")));
}

// ---- layout

bool TInstrumentPhraseEditorView::IsScriptShown() const {
  // Asks the bound phrase, whose mode is being observed, so a change of mode reaches OnResized
  // through the same object that is read here.
  const TInstrumentPhrase* phrase = mBoundPhrase.Get();
  return phrase && phrase->mPlaybackMode.Value() == TInstrumentPhrase::kPlaybackModeScript;
}

bool TInstrumentPhraseEditorView::IsGridShown() const { return mScroller->IsVisible() && GetPhrase(); }

void TInstrumentPhraseEditorView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int w = Width();
  const int h = Height();
  // Centred and then moved 18 pixels down. In a 400 × 300 view, an 88 × 22 button goes to (156,
  // 157). It is placed before the early returns, so its position is right whichever layout
  // follows.
  mCreateButton->SetPosition((w - mCreateButton->Width()) / 2, (h - mCreateButton->Height()) / 2 + 18);
  TView* children[] = {mLengthBox.Get(), mEditBox.Get(),  mLeftLineNumbers.Get(), mRightLineNumbers.Get(),
                       mScroller.Get(),  mScrollBar.Get(), mProperties.Get()};
  if (IsScriptShown()) {
    // The grid's parts would lie over the script editor's toolbar and take its clicks.
    for (TView* child : children) {
      child->SetVisible(false);
    }
    // Leaves a two-pixel border: a 400 × 300 view gives the script editor 396 × 296 at (2, 2).
    if (w > 0 && h > 0) {
      mScriptEditor->SetVisible(true);
      mScriptEditor->SetPosition(2, 2);
      mScriptEditor->SetSize(w - 4, h - 4);
    }
    return;
  }
  mScriptEditor->SetVisible(false);
  const int hh = mHeader->Height();
  const int ph = mProperties->Height();
  // The height test guarantees that h - 8 - hh, the line number columns' height further down,
  // isn't negative.
  const bool show = GetPhrase() && w > 7 && h >= hh + 8;
  for (TView* child : children) {
    child->SetVisible(show);
  }
  // Hidden children keep their old geometry; they are placed again by the next layout that shows
  // them.
  if (!show) {
    return;
  }
  // The line numbers' digits step by the advance (the cell plus the spacing), so their column
  // is three advances wide.
  const int margin = RoundHalfAway(3.0 * mMasterFont->CharAdvance());
  // The length box occupies the corner above the left line numbers: both start at x = 4, and the
  // numbers begin below the header's height.
  mLengthBox->SetPosition(4, 4);
  mLengthBox->SetSize(margin + 2, margin + 8);
  // Starting at w - 30 with a width of 26, the box ends 4 pixels from the right edge, level with
  // the scroll bar under it.
  mEditBox->SetPosition(w - 8 - 22, 1);
  mEditBox->SetSize(26, 26);
  mLeftLineNumbers->SetPosition(4, hh + 4);
  mLeftLineNumbers->SetSize(margin, h - 8 - hh);
  mScroller->SetPosition(margin + 17, 4);
  // No wider than the grid's content, so the right line numbers sit close to a narrow phrase. With
  // w = 600 and a margin of 21, at most 496 pixels remain; wider content has to scroll.
  mScroller->SetSize(std::max(0, std::min(mContentView->TotalWidthPx(), w - 8 - 2 * margin - 54)),
                     std::max(0, h - 8 - ph - 2));
  // Called once the scroller has its new position and size, not earlier in the layout.
  mHeader->UpdateVisibleWindow();
  // Depends on the scroller's final position and width, so it must follow the two calls that set
  // them.
  mRightLineNumbers->SetPosition(mScroller->Position().mX + mScroller->Width() + 13, hh + 4);
  mRightLineNumbers->SetSize(mRightLineNumbers->Width(), h - 8 - hh);
  // Works out to h - ph - 2, so the panel's bottom edge is two pixels above the view's.
  mProperties->SetPosition(0, h - 8 - ph + 6);
  mProperties->SetSize(w, ph);
  // Uses the edit box's height set above, so the box must be sized first. At 26 pixels the bar
  // starts at y = 30 and ends 6 pixels above the properties panel.
  mScrollBar->SetPosition(w - 8 - 12, mEditBox->Height() + 4);
  mScrollBar->SetSize(16, std::max(0, h - 8 - mEditBox->Height() - ph - 4));
  Invalidate();
}

bool TInstrumentPhraseEditorView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While the script editor is visible this view claims no point for its own keyboard focus, so a
  // click there doesn't turn on phrase note entry.
  return !mScriptEditor->IsVisible() && TFocusRootView::ContainsFocusPoint(x, y, modifiers);
}

// Notes typed or played while the editor holds the keyboard are entered into the phrase, so the
// live input must know; a hidden editor holds nothing.
void TInstrumentPhraseEditorView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnVisibilityChanged();
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    input->mPhraseEditorFocused = IsVisibleInTree() && HasFocus();
  }
}

void TInstrumentPhraseEditorView::OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnFocusChanged(previous, next, inFocusChain);
  if (TLiveNoteInputHook* input = mLiveInput.Open()) {
    // Both handlers recompute the whole condition instead of setting or clearing the flag, so the
    // result doesn't depend on whether hiding or the loss of focus is reported first.
    input->mPhraseEditorFocused = IsVisibleInTree() && HasFocus();
  }
}

void TInstrumentPhraseEditorView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnSkinChanged();
  // The one master font is shared by the content view, both line number columns and the properties
  // panel, so a single call rescales them together.
  mMasterFont->FollowUiScale();
}

void TInstrumentPhraseEditorView::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::OnFontsChanged();
  mMasterFont->FollowUiScale();
}

// ---- mouse

bool TInstrumentPhraseEditorView::IsPointInGrid(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // x and y are absolute coordinates, as they are compared with AbsoluteRect. The accepted area is
  // the whole view minus the strips below, so it includes the line number columns and the gaps
  // beside the grid.
  if (!GetPhrase() || mScriptEditor->IsVisible() || !mScroller->IsVisible()) {
    return false;
  }
  const TRectT<int> view = AbsoluteRect();
  const TRectT<int> header{view.mX, view.mY, view.mWidth, mHeader->Height()};
  const TRectT<int> bar = mScrollBar->AbsoluteRect();
  // Takes the scroll bar's horizontal extent over the full height of the view, so points above and
  // below the bar are excluded as well.
  const TRectT<int> barColumn{bar.mX, view.mY, bar.mWidth, view.mHeight};
  const auto inside = [x, y](const TRectT<int>& rect) {
    // Left and top edges belong to the rectangle, right and bottom don't: with x = 10 and a width
    // of 5, columns 10 to 14 are inside.
    return x >= rect.mX && x < rect.mX + rect.mWidth && y >= rect.mY && y < rect.mY + rect.mHeight;
  };
  if (!inside(view) || inside(header) || inside(barColumn) || inside(mProperties->AbsoluteRect())) {
    return false;
  }
  // The horizontal bar may be missing or hidden; its area then counts as grid.
  const TView* horizontal = mScroller->HorizontalBar();
  return !(horizontal && horizontal->IsVisible() && inside(horizontal->AbsoluteRect()));
}

bool TInstrumentPhraseEditorView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Covers the same area in which the vertical wheel moves the cursor; the modifiers play no part.
  return IsPointInGrid(x, y);
}

void TInstrumentPhraseEditorView::ScrollGrid(int direction) {
  // At least one pixel, so a wheel notch still moves the grid when the scroller reports a step of
  // 0.
  const int step = std::max(1, mContentScroller->ScrollSteps().mX);
  mContentScroller->ScrollHorizontallyBy(direction * step);
}

bool TInstrumentPhraseEditorView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsPointInGrid(x, y)) {
    return false;
  }
  // With Alt the vertical wheel scrolls the grid sideways and leaves the cursor alone.
  if (modifiers & kMouseAlt) {
    ScrollGrid(-1);
  } else {
    SetCurrentLine(CurrentLine() - 1, 0);
  }
  return true;
}

bool TInstrumentPhraseEditorView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsPointInGrid(x, y)) {
    return false;
  }
  if (modifiers & kMouseAlt) {
    ScrollGrid(1);
  } else {
    SetCurrentLine(CurrentLine() + 1, 0);
  }
  return true;
}

bool TInstrumentPhraseEditorView::OnWheelLeft(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Unlike the vertical wheel, sideways scrolling isn't tied to the pointer being over the grid
  // and reports the event as handled in any case.
  ScrollGrid(-1);
  return true;
}

bool TInstrumentPhraseEditorView::OnWheelRight(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScrollGrid(1);
  return true;
}

// ---- drawing

void TInstrumentPhraseEditorView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The script editor covers the area, so no background is filled under it.
  if (GetPhrase() && IsScriptShown()) {
    return;
  }
  const TRectT<int> view = AbsoluteRect();
  // The fill is inset by two pixels on each side: 5 pixels leave one to fill, 4 leave none.
  if (view.mWidth >= 5 && view.mHeight >= 5) {
    const TSkinColors* colours = TSkinColors::Instance();
    port.FillRect({view.mX + 2, view.mY + 2, view.mWidth - 4, view.mHeight - 4},
                  colours ? colours->mMain_Back.Value() : TColor(), 1.0f);
  }
}

void TInstrumentPhraseEditorView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  const bool scriptCovers = phrase && IsScriptShown();
  if (scriptCovers) {
    return;
  }
  const TRectT<int> view = AbsoluteRect();
  const TColor dimmed = PhraseEditorDimmedBodyColour();
  // Drawn whether or not a phrase is shown; just the script editor suppresses it.
  if (TSkin* skin = TSkin::Current()) {
    skin->StrokeRoundedFrame(port, view, dimmed);
  }
  const bool gridShown = phrase && mScroller->IsVisible();
  const TKorvaneSong* song = mSong.Get();
  if (gridShown && song && song->GlobalSongData().GetEditMode().Value()) {
    // Two one-pixel outlines make a two-pixel border. In a view 100 wide at x = 0, this one draws
    // columns 2 and 97, and the next one columns 1 and 98.
    DrawInnerFrame(port, {view.mX + 1, view.mY + 1, view.mWidth - 2, view.mHeight - 2}, kEditModeBorder);
    DrawInnerFrame(port, view, kEditModeBorder);
  }
  if (gridShown) {
    const TRectT<int> left = mLeftLineNumbers->AbsoluteRect();
    port.DrawVerticalLine({left.mX + left.mWidth + 6, left.mY}, view.mHeight - 10, dimmed, 1.0f);
    const TRectT<int> right = mRightLineNumbers->AbsoluteRect();
    // Lies 6 pixels past the scroller's right edge. The column itself runs down beside the
    // properties panel, so the panel's height is taken off to end the line above it.
    port.DrawVerticalLine({right.mX - 7, right.mY}, right.mHeight - mProperties->Height() - 2, dimmed, 1.0f);
    const TRectT<int> properties = mProperties->AbsoluteRect();
    port.DrawHorizontalLine({properties.mX, properties.mY - 2}, properties.mWidth - 2, dimmed, 1.0f);
  }
  const TKorvaneInstrument* instrument = mBoundInstrument.Get();
  // Needs phrases to choose from; with none, the create button stands in the middle of the view
  // instead.
  if (!phrase && instrument && instrument->PhraseGenerator().Phrases().Count() > 0) {
    TGraphPort* graphPort = TGraphPort::Instance();
    const TPtr<TFont> font = graphPort ? graphPort->Font(0) : TPtr<TFont>();
    if (font) {
      const TString text(u"No Phrase selected.");
      const TSkinColors* colours = TSkinColors::Instance();
      font->DrawText(port,
                     {view.mX + (view.mWidth - font->TextWidth(port, text)) / 2,
                      view.mY + (view.mHeight - font->TextHeight(port, text)) / 2},
                     text, colours ? colours->mMain_Font.Value() : TColor());
    }
  }
  // Drop marks refer to positions in the grid, so they are left out when it is hidden.
  if (gridShown) {
    DrawSelectionDropTarget(port);
    DrawColumnDropMarker(port);
  }
  // Called last, so what the base class draws lies on top of the frames, lines and drop marks.
  TFocusRootView::DrawOverlay(port);
}
