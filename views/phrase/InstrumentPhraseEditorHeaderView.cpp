/*
 * Builds and lays out the strip above the phrase grid: a name field, plus and minus buttons, and a
 * mute button and title box for each column. The child views are created once for the largest
 * column counts, and Layout then places or hides them for the phrase shown. Changes of selection
 * come in through Reattach, changes of columns or font through OnColumnsChanged, and scrolling
 * through UpdateVisibleWindow; these lead to Layout, which takes its widths from the grid. Edits
 * go straight to the phrase, and its observables bring the header up to date.
 */
#include "views/phrase/InstrumentPhraseEditorHeaderView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/text/TextField.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"
#include "views/common/FollowObservables.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/phrase/InstrumentPhraseDragContents.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorPartsHost.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHoverBrightness = 1.25f;
constexpr int kButtonHeight = 10;
constexpr int kNoteButtonWidth = 10;
constexpr int kEffectButtonWidth = 8;
constexpr int kButtonsY = 20;
constexpr int kMuteButtonsY = 46;
constexpr int kTitlesY = 31;
constexpr int kTitleHeight = 12;
constexpr int kNameFieldHeight = 18;
constexpr int kFieldBackgroundStyle = 1;
constexpr int kCanDragCursor = 2;

const TColor kBlack{0, 0, 0};

// Takes a pointer to member so that callers name only the colour they want. Without a TSkinColors
// instance the result is a default TColor, so drawing code needs no null check.
TColor SkinColour(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? (colours->*member).Value() : TColor();
}

// A missing picture is reported once as a readable status and shows nothing; the header keeps
// working without it.
template <class TOwner, int kSlot>
TBitmap* LoadHeaderBitmap(const char16_t* path) {
  TBitmapCache* cache = TBitmapCache::Instance();
  if (!cache) {
    return nullptr;
  }
  try {
    return cache->GetRecolorableBitmap<TOwner, kSlot>(TString(path));
  } catch (const TReadableException& error) {
    ShowStatusMessage(error.Message(), 2);
    return nullptr;
  }
}

}  // namespace

// ---- title box

TInstrumentPhraseColumnHeaderView::TInstrumentPhraseColumnHeaderView(TInstrumentPhraseEditorPartsHost* editor,
                                                                     int kind, int index)
    : mKind(kind),
      mIndex(index),
      mEditor(editor),
      mEditorObject(editor ? editor->PartsHostObject() : nullptr) {
  SetCursor(kCanDragCursor);
  // An effect column's title is the constant "FX", so only note columns need a value that reports
  // changes. mTitle is otherwise left alone, which is why the destructor tests it.
  if (kind == kNoteColumn) {
    auto* title =
        new TConstLinkedViewValue<TString>(this, {this, &TInstrumentPhraseColumnHeaderView::TitleText});
    title->AddNotifier(this, &TInstrumentPhraseColumnHeaderView::OnTitleChanged, TObservable::kDeliverDirect);
    mTitle = title;
  }
}

TInstrumentPhraseColumnHeaderView::~TInstrumentPhraseColumnHeaderView() {
  // The linked value dies with the view base, after this part of the box.
  if (mTitle) {
    mTitle->RemoveNotifier(this, &TInstrumentPhraseColumnHeaderView::OnTitleChanged);
  }
}

TInstrumentPhrase* TInstrumentPhraseColumnHeaderView::Phrase() const {
  // The phrase is found through the parent, so it is null until the header has inserted this box,
  // and again if the parent is some other view. Callers must handle null.
  const auto* header = dynamic_cast<const TInstrumentPhraseEditorHeaderView*>(Parent());
  return header ? header->Phrase() : nullptr;
}

TString TInstrumentPhraseColumnHeaderView::TitleText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mKind == kEffectColumn) {
    return TString(u"FX");
  }
  const TInstrumentPhrase* phrase = Phrase();
  const TString name = phrase ? phrase->NoteColumnName(mIndex) : TString();
  // A column without a custom name reads "Note", and so does a box that finds no phrase.
  return name.IsEmpty() ? TString(u"Note") : name;
}

void TInstrumentPhraseColumnHeaderView::OnTitleChanged(TObservable*, int) { Invalidate(); }

bool TInstrumentPhraseColumnHeaderView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A right press never takes the capture: the release would move the cursor.
  if (IsRenaming() || (modifiers & kMouseRightHeld)) {
    return false;
  }
  return TControl::WantsMouseCapture(x, y, modifiers);
}

void TInstrumentPhraseColumnHeaderView::ClearDragHighlight() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Runs at both ends of a capture, so a highlight left by an earlier drag cannot make
  // OnLeftButtonUp refuse the next click.
  if (mDragHighlight) {
    mDragHighlight = false;
    Invalidate();
  }
}

void TInstrumentPhraseColumnHeaderView::OnCaptureStarted(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClearDragHighlight();
}

void TInstrumentPhraseColumnHeaderView::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ClearDragHighlight();
}

bool TInstrumentPhraseColumnHeaderView::OnLeftButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !IsRenaming();
}

bool TInstrumentPhraseColumnHeaderView::OnLeftButtonUp(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // mDragHighlight is set once the press has become a drag; its release must not also move the
  // cursor. The test works only while the capture is still held, because OnCaptureReleased clears
  // the flag.
  if (IsRenaming() || !IsEnabled() || !HasMouseCapture() || mDragHighlight) {
    return false;
  }
  if (modifiers & kMouseAutoRepeat) {
    return true;
  }
  if (TInstrumentPhrase* phrase = Phrase()) {
    const int subColumns = phrase->NoteColumnSubColumns();
    // The cursor counts sub-columns across the whole line: those of the visible note columns
    // first, then four for each effect column. With 2 note columns of 8 sub-columns, note title 1
    // gives 1 * 8 = 8 and effect title 1 gives 2 * 8 + 1 * 4 = 20.
    const int position =
        mKind == kNoteColumn ? mIndex * subColumns : phrase->VisibleNoteColumns() * subColumns + mIndex * 4;
    phrase->mCursorPosition = position;
  }
  return true;
}

bool TInstrumentPhraseColumnHeaderView::OnLeftDoubleClick(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Effect titles have no name to edit, but their double-click still counts as handled.
  if (mKind == kNoteColumn && Phrase()) {
    StartRenaming();
  }
  return true;
}

void TInstrumentPhraseColumnHeaderView::StartRenaming() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = Phrase();
  // The name list may be shorter than the column index, and At(mIndex) below needs an existing
  // entry.
  if (!phrase || mIndex >= phrase->mNoteColumnNames.Count()) {
    return;
  }
  if (mRenameField) {
    RemoveChild(mRenameField.Get());
  }
  // The field retired by the last rename is let go here, well outside its own callback. The new
  // field works directly on the phrase's name entry, so no code here copies the text back.
  mRetiredField = nullptr;
  mRenameField = new TTextField(phrase->mNoteColumnNames.At(mIndex), kFieldBackgroundStyle);
  mRenameField->SetPosition(0, 0);
  mRenameField->SetSize(Width(), Height());
  mRenameField->SetEditingCallback([this](TTextField& field) { OnRenameEditingChanged(field); });
  InsertChild(mRenameField.Get(), ChildCount());
  mRenameField->BeginEditing();
}

void TInstrumentPhraseColumnHeaderView::OnRenameEditingChanged(TTextField& field) {
  // The callback also arrives when editing begins, and only the end matters here. A call for any
  // field other than the current one is ignored.
  if (&field != mRenameField.Get() || field.IsEditing()) {
    return;
  }
  // This runs inside the field's own callback, so mRetiredField keeps the field alive until the
  // call has returned. mRenameField is cleared before RemoveChild, so a second callback caused by
  // the removal stops at the test above.
  mRetiredField = mRenameField;
  mRenameField = nullptr;
  RemoveChild(mRetiredField.Get());
  Invalidate();
}

bool TInstrumentPhraseColumnHeaderView::OnMouseDrag(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseEditorPartsHost* editor = Editor();
  TInstrumentPhrase* phrase = Phrase();
  // A drag needs both the editor, as its source, and a phrase. Small movements that are not yet a
  // drag gesture return false, so the press can still end as a click.
  if (IsRenaming() || !editor || !phrase || IsDragAndDropRunning() || !IsDragGesture(x, y)) {
    return false;
  }
  const TPtr<TDragContent> content = new TInstrumentPhraseColumnDragContent(
      editor->PartsHostDragSource(), phrase, mIndex, mKind == kNoteColumn ? 1 : 0);
  // Besides changing the frame colour, this flag tells OnLeftButtonUp that the press has turned
  // into a drag.
  mDragHighlight = true;
  SetCurrentDragContent(content.Get());
  Invalidate();
  return true;
}

void TInstrumentPhraseColumnHeaderView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The text field covers the whole box during a rename, so nothing is painted beneath it.
  if (IsRenaming()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  if (rect.mWidth <= 0 || rect.mHeight <= 0) {
    return;
  }
  const TColor mainBack = SkinColour(&TSkinColors::mMain_Back);
  TColor fill = SkinColour(&TSkinColors::mBody_Back);
  // The larger blend amount sets effect titles apart from note titles, which use the same two skin
  // colours.
  fill.Blend(mainBack, mKind == kEffectColumn ? 0.35f : 0.1f);
  TColor frame = SkinColour(&TSkinColors::mBody_Back);
  frame.Blend(mainBack, 0.5f);
  if (mDragHighlight) {
    frame = SkinColour(&TSkinColors::mSelection_Back) * 0.85f;
  }
  if (TSkin* skin = TSkin::Current()) {
    skin->FillRoundedFrame(port, rect, fill, frame);
  }
  TGraphPort* graphPort = TGraphPort::Instance();
  const TPtr<TFont> font = graphPort ? graphPort->Font(0) : TPtr<TFont>();
  if (!font) {
    return;
  }
  // The text starts 2 units inside the box, so it may use only the width less 2 before it is
  // shortened.
  const TString text = AbbreviateTextToWidth(TitleText(), rect.mWidth - 2, *font);
  const int textHeight = font->TextHeight(port, text);
  font->DrawText(port, {rect.mX + 2, rect.mY + (rect.mHeight - textHeight) / 2}, text,
                 SkinColour(&TSkinColors::mMain_Font));
}

// ---- mute button

TInstrumentPhraseNoteColumnMuteStateView::TInstrumentPhraseNoteColumnMuteStateView(
    TInstrumentPhraseEditorHeaderView* header, int column)
    : mColumn(column), mHeader(header) {
  using TSelf = TInstrumentPhraseNoteColumnMuteStateView;
  std::vector<TPtr<TBitmap>> bitmaps;
  std::vector<TPtr<TBitmap>> hovers;
  // Order matters: ShownIndex picks entry 0 for a playing column and 1 for a silent one. A picture
  // that fails to load still adds a null entry, so the other keeps its index.
  bitmaps.emplace_back(LoadHeaderBitmap<TSelf, 0>(u"Icons/Transport_NoteColumnPlay.bmp"));
  bitmaps.emplace_back(LoadHeaderBitmap<TSelf, 1>(u"Icons/Transport_NoteColumnOff.bmp"));
  hovers.emplace_back(
      LoadHeaderBitmap<TInstrumentPhraseEditorHeaderView, 0>(u"Icons/Transport_NoteColumnPlay.bmp"));
  hovers.emplace_back(
      LoadHeaderBitmap<TInstrumentPhraseEditorHeaderView, 1>(u"Icons/Transport_NoteColumnOff.bmp"));
  auto* index = new TConstLinkedViewValue<int>(this, {this, &TSelf::ShownIndex});
  mButton = new TRecolorableMultiBitmapView(index, bitmaps);
  mButton->SetHoverBitmaps(hovers, kHoverBrightness);
  mButton->SetColorKey(true, kBlack);
  mButton->mLeftReleaseAction = [this] {
    if (TInstrumentPhrase* phrase = Phrase()) {
      phrase->ToggleNoteColumnMute(mColumn);
    }
  };
  mButton->mRightReleaseAction = [this] {
    if (TInstrumentPhrase* phrase = Phrase()) {
      phrase->ToggleNoteColumnSolo(mColumn);
    }
  };
  mButton->SetTooltip(TString(u"Left-click to mute note column, right-click to mute all others."));
  mButton->SetKeyBindingAction(PhraseEditorBindingFunction(u"Columns", u"Mute/Unmute Selected Column"));
  InsertChild(mButton.Get(), ChildCount());
  // The view takes its size from the button, whose size comes from its pictures, so this has to
  // follow the button's creation. OnSkinChanged also uses mButton without a null test.
  SetSize(mButton->Width(), mButton->Height());
  OnSkinChanged();
}

TInstrumentPhrase* TInstrumentPhraseNoteColumnMuteStateView::Phrase() const {
  // Uses the stored header rather than Parent(), so the phrase can be found before this view has
  // been inserted.
  const TInstrumentPhraseEditorHeaderView* header = mHeader.Get();
  return header ? header->Phrase() : nullptr;
}

int TInstrumentPhraseNoteColumnMuteStateView::ShownIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = Phrase();
  // Any state other than 0 shows the off picture; without a phrase the column shows as playing.
  return phrase && phrase->NoteColumnState(mColumn) != 0 ? 1 : 0;
}

void TInstrumentPhraseNoteColumnMuteStateView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mButton->SetColors(SkinColour(&TSkinColors::mMain_Font), SkinColour(&TSkinColors::mMain_Back));
}

// ---- header

TInstrumentPhraseEditorHeaderView::TInstrumentPhraseEditorHeaderView(TInstrumentPhraseEditorPartsHost* editor,
                                                                     TKorvaneSong* song)
    : mEditor(editor), mEditorObject(editor ? editor->PartsHostObject() : nullptr), mSong(song) {
  using TSelf = TInstrumentPhraseEditorHeaderView;
  // Slots 0 and 1 hold the minus and its hover picture, 2 and 3 the plus and its hover picture.
  // They must be filled before the NewButton calls below, which read them.
  mBitmaps[0] = LoadHeaderBitmap<TRecolorableBitmapView, 0>(u"Icons/MinusSmall.bmp");
  mBitmaps[1] = LoadHeaderBitmap<TRecolorableBitmapView, 1>(u"Icons/MinusSmall.bmp");
  mBitmaps[2] = LoadHeaderBitmap<TRecolorableBitmapView, 0>(u"Icons/PlusSmall.bmp");
  mBitmaps[3] = LoadHeaderBitmap<TRecolorableBitmapView, 1>(u"Icons/PlusSmall.bmp");

  // The field reads and writes through NameText and SetNameText, which look up the phrase on each
  // call. It therefore follows the selection without being bound again.
  mNameField = new TTextField(
      new TLinkedViewValue<TString>(this, {this, &TSelf::NameText}, {this, &TSelf::SetNameText}),
      kFieldBackgroundStyle);
  InsertChild(mNameField.Get(), ChildCount());

  mNotePlus =
      NewButton(mBitmaps[2].Get(), mBitmaps[3].Get(), kNoteButtonWidth, u"Append a note column.", true, 1);
  mNoteMinus = NewButton(mBitmaps[0].Get(), mBitmaps[1].Get(), kNoteButtonWidth,
                         u"Delete the last note column.", true, -1);
  mEffectPlus = NewButton(mBitmaps[2].Get(), mBitmaps[3].Get(), kEffectButtonWidth,
                          u"Append an effect column.", false, 1);
  mEffectMinus = NewButton(mBitmaps[0].Get(), mBitmaps[1].Get(), kEffectButtonWidth,
                           u"Delete the last effect column.", false, -1);

  // All views are made up to the maximum counts, so a change in the number of columns only moves,
  // shows or hides them. Layout relies on no entry in these arrays being null.
  for (int column = 0; column < kMaxNoteColumns; ++column) {
    mMuteButtons[size_t(column)] = new TInstrumentPhraseNoteColumnMuteStateView(this, column);
    InsertChild(mMuteButtons[size_t(column)].Get(), ChildCount());
  }
  for (int column = 0; column < kMaxNoteColumns; ++column) {
    auto* title =
        new TInstrumentPhraseColumnHeaderView(editor, TInstrumentPhraseColumnHeaderView::kNoteColumn, column);
    title->SetTooltip(TString(u"Drag to rearrange. Double-click to give column a custom name."));
    mNoteTitles[size_t(column)] = title;
    InsertChild(title, ChildCount());
  }
  for (int column = 0; column < kMaxEffectColumns; ++column) {
    auto* title = new TInstrumentPhraseColumnHeaderView(
        editor, TInstrumentPhraseColumnHeaderView::kEffectColumn, column);
    title->SetTooltip(TString(u"Drag to rearrange."));
    mEffectTitles[size_t(column)] = title;
    InsertChild(title, ChildCount());
  }

  ObservePreferences(true);
  if (song) {
    song->SelectedPhraseChangedObservable().AddNotifier(this, &TSelf::OnSelectedPhraseChanged,
                                                        TObservable::kDeliverDirect);
    song->SelectedInstrumentChangedObservable().AddNotifier(this, &TSelf::OnSelectedInstrumentChanged,
                                                            TObservable::kDeliverDirect);
  }
  // Gives the buttons their first colours, and can run only now because it uses all four without a
  // null test.
  OnSkinChanged();
  // The editor attaches the header once it is built (Reattach).
  SetSize(0, kHeight);
}

TInstrumentPhraseEditorHeaderView::~TInstrumentPhraseEditorHeaderView() {
  // Detaches from the phrase that was attached, not from Phrase(), since the selection may already
  // point to another one.
  ObservePhrase(mAttachedPhrase.Get(), false);
  ObservePreferences(false);
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedPhraseChangedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorHeaderView::OnSelectedPhraseChanged);
    song->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TInstrumentPhraseEditorHeaderView::OnSelectedInstrumentChanged);
  }
}

TRecolorableBitmapView* TInstrumentPhraseEditorHeaderView::NewButton(TBitmap* bitmap, TBitmap* hover,
                                                                     int width, const char16_t* tooltip,
                                                                     bool noteColumns, int delta) {
  auto* button = new TRecolorableBitmapView(bitmap);
  if (hover) {
    button->SetHoverBitmap(hover, kHoverBrightness);
  }
  button->SetSize(width, kButtonHeight);
  button->SetTooltip(TString(tooltip));
  // One handler serves all four buttons: the flag chooses note or effect columns, and delta is 1
  // to append or -1 to delete.
  button->mLeftReleaseAction = [this, noteColumns, delta] { StepColumns(noteColumns, delta); };
  InsertChild(button, ChildCount());
  return button;
}

// Read from the song, as the editor reads it: the editor is still being built while the header
// is.
TInstrumentPhrase* TInstrumentPhraseEditorHeaderView::Phrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TInstrumentPhraseEditorPartsHost::ShownPhraseOf(mSong.Get());
}

TString TInstrumentPhraseEditorHeaderView::NameText() const {
  const TInstrumentPhrase* phrase = Phrase();
  return phrase ? phrase->mName.Value() : TString();
}

void TInstrumentPhraseEditorHeaderView::SetNameText(TString text) {
  if (TInstrumentPhrase* phrase = Phrase()) {
    phrase->mName = text;
  }
}

void TInstrumentPhraseEditorHeaderView::StepColumns(bool noteColumns, int delta) {
  TInstrumentPhrase* phrase = Phrase();
  if (!phrase) {
    return;
  }
  const int count = noteColumns ? phrase->VisibleNoteColumns() : phrase->VisibleEffectColumns();
  const int low = noteColumns ? phrase->MinNoteColumns() : phrase->MinEffectColumns();
  const int high = noteColumns ? phrase->MaxNoteColumns() : phrase->MaxEffectColumns();
  // At a limit the click does nothing. With a minimum of 1 and a count of 1, minus returns here,
  // while plus goes on to set 2 if the maximum allows it.
  if ((delta > 0 && count >= high) || (delta < 0 && count <= low)) {
    return;
  }
  // No layout is done here: the header observes both visible counts and lays itself out in
  // OnColumnsChanged.
  if (noteColumns) {
    phrase->SetVisibleNoteColumns(count + delta);
  } else {
    phrase->SetVisibleEffectColumns(count + delta);
  }
}

bool TInstrumentPhraseEditorHeaderView::BeginNameEditing() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The false result tells the caller that there was no phrase to name and that no editing began.
  if (!Phrase()) {
    return false;
  }
  mNameField->BeginEditing();
  return true;
}

// ---- attaching

void TInstrumentPhraseEditorHeaderView::ObservePreferences(bool observe) {
  TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  if (!prefs) {
    return;
  }
  // These three settings affect the grid's font and spacing, so the header has to measure again
  // when one changes. The same call adds or removes the notifiers, which keeps the two lists
  // alike.
  FollowObservables({&prefs->mPatternFont, &prefs->mPatternHSpacing, &prefs->mPatternVSpacing}, observe, this,
                    &TInstrumentPhraseEditorHeaderView::OnFontPreferencesChanged, TObservable::kDeliverDirect);
}

void TInstrumentPhraseEditorHeaderView::ObservePhrase(TInstrumentPhrase* phrase, bool observe) {
  if (!phrase) {
    return;
  }
  // The list holds what changes the number of columns or the width of one. A new phrase property
  // that affects a width belongs here too, or the titles would no longer line up with the grid.
  FollowObservables({&phrase->mVisibleEffectColumns, &phrase->mVisibleNoteColumns, &phrase->mVolumeColumnIsVisible,
                     &phrase->mPanningColumnIsVisible, &phrase->mDelayColumnIsVisible,
                     &phrase->mSampleEffectsColumnIsVisible, &phrase->mInstrumentColumnIsVisible},
                    observe, this, &TInstrumentPhraseEditorHeaderView::OnColumnsChanged, TObservable::kDeliverDirect);
}

void TInstrumentPhraseEditorHeaderView::Attach() {
  TInstrumentPhrase* phrase = Phrase();
  // A phrase change and an instrument change can both end here for the same phrase; the test keeps
  // its notifiers from being added twice. The old phrase must be released before mAttachedPhrase
  // is overwritten. Either side may be null, which ObservePhrase accepts.
  if (phrase != mAttachedPhrase.Get()) {
    ObservePhrase(mAttachedPhrase.Get(), false);
    mAttachedPhrase = phrase;
    ObservePhrase(phrase, true);
  }
  // Runs even when the phrase is unchanged, because UpdateVisibleWindow stores nothing while no
  // phrase is shown and may have a scroll to catch up on.
  UpdateVisibleWindow();
}

void TInstrumentPhraseEditorHeaderView::Reattach() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Attach();
  UpdateSize();
  // Laid out explicitly because the new phrase may have the same total width but different
  // columns, in which case the size does not change.
  Layout();
  Invalidate();
}

void TInstrumentPhraseEditorHeaderView::UpdateSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseEditorPartsHost* editor = Editor();
  // Without an editor or a phrase the header shrinks to width 0, and Draw then paints nothing.
  const int width = editor && Phrase() ? editor->PartsHostGrid().TotalWidthPx() : 0;
  SetSize(width, kHeight);
}

void TInstrumentPhraseEditorHeaderView::OnColumnsChanged(TObservable*, int) {
  UpdateSize();
  Layout();
  Invalidate();
}

void TInstrumentPhraseEditorHeaderView::OnFontPreferencesChanged(TObservable*, int) {
  OnColumnsChanged(nullptr, 0);
}

void TInstrumentPhraseEditorHeaderView::OnSelectedPhraseChanged(TObservable*, int) { Reattach(); }

void TInstrumentPhraseEditorHeaderView::OnSelectedInstrumentChanged(TObservable*, int) { Reattach(); }

// ---- geometry

void TInstrumentPhraseEditorHeaderView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Layout();
}

void TInstrumentPhraseEditorHeaderView::OnClipRectChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateVisibleWindow();
}

void TInstrumentPhraseEditorHeaderView::UpdateVisibleWindow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ++mVisibleWindowUpdates;
  const TInstrumentPhraseEditorPartsHost* editor = Editor();
  if (!editor || !Phrase()) {
    return;
  }
  const TRectT<int>& clip = ClipRect();
  const TPointT<int>& origin = AbsolutePosition();
  const int first = editor->PartsHostGrid().ColumnsWidthPx(0, 1);
  // The window is as wide as the clip, but not narrower than the first column, or than the header
  // if that is smaller. This leaves the name field and buttons usable room in a very narrow view.
  const int w = std::max(clip.mWidth, std::min(Width(), first));
  // If the last window started at the left edge, the new one begins at the clip's left; otherwise
  // it ends at the clip's right. With origin -100, a clip from 0 to 60 and a first column of 80, w
  // is 80 and x is 100 in the first case, 60 + 100 - 80 = 80 in the second. Once the clip is at
  // least as wide as the first column, both forms give the same x.
  const int x = mVisibleWindow.mX < 1 ? clip.mX - origin.mX : clip.mX + clip.mWidth - origin.mX - w;
  const TRectT<int> window{x, clip.mY - origin.mY, w, clip.mHeight};
  if (window.mX == mVisibleWindow.mX && window.mY == mVisibleWindow.mY &&
      window.mWidth == mVisibleWindow.mWidth && window.mHeight == mVisibleWindow.mHeight) {
    return;
  }
  // Stored before Layout, which reads it to place the field and the buttons. A header without a
  // size yet skips the layout here and gets it from OnResized.
  mVisibleWindow = window;
  if (!IsUnsized()) {
    Layout();
  }
}

bool TInstrumentPhraseEditorHeaderView::IsInsideWindow(const TView& child) const {
  // A child counts only if it fits entirely. In a window from 100 to 180, a button 10 wide is
  // shown at 170 and hidden at 171.
  return child.Position().mX >= mVisibleWindow.mX &&
         child.Position().mX + child.Width() <= mVisibleWindow.mX + mVisibleWindow.mWidth;
}

void TInstrumentPhraseEditorHeaderView::ShowAt(TView& child, int x, int y, bool shown) {
  // The position has to be set first, because IsInsideWindow reads it back from the child.
  child.SetPosition(x, y);
  child.SetVisible(shown && IsInsideWindow(child));
}

void TInstrumentPhraseEditorHeaderView::Layout() {
  const TInstrumentPhraseEditorPartsHost* editor = Editor();
  const TInstrumentPhrase* phrase = Phrase();
  // An empty window means there is nothing to lay out against yet. Returning here also keeps such
  // early calls from asking the editor for its grid.
  if (!editor || !phrase || (mVisibleWindow.mWidth == 0 && mVisibleWindow.mHeight == 0)) {
    return;
  }
  const int vx = mVisibleWindow.mX;
  const int vw = mVisibleWindow.mWidth;
  mNameField->SetPosition(vx + 2, 2);
  mNameField->SetSize(std::max(0, vw - 4), kNameFieldHeight);

  // The clamps keep the loops within the fixed arrays and guarantee at least one note title.
  const int notes = std::clamp(phrase->VisibleNoteColumns(), 1, kMaxNoteColumns);
  const int effects = std::clamp(phrase->VisibleEffectColumns(), 0, kMaxEffectColumns);
  if (notes == 1) {
    // Both branches put the plus at vx + 10: 8 + 2 here, and 2 + 10 - 2 behind the minus below.
    // The plus thus stays under the pointer when the count goes from 1 to 2. In the other branch
    // the minus must be placed first, as its position is read.
    ShowAt(*mNotePlus, vx + kEffectButtonWidth + 2, kButtonsY, true);
    mNoteMinus->SetVisible(false);
  } else {
    ShowAt(*mNoteMinus, vx + 2, kButtonsY, true);
    ShowAt(*mNotePlus, mNoteMinus->Position().mX + mNoteMinus->Width() - 2, kButtonsY,
           notes < kMaxNoteColumns);
  }
  // These two are placed from the window's right edge. With vx 0 and vw 100 the plus, 8 wide, sits
  // at 90 and the minus at 82. The minus keeps that place even when the plus is hidden at the
  // maximum.
  ShowAt(*mEffectPlus, vx + vw - mEffectPlus->Width() - 2, kButtonsY, effects < kMaxEffectColumns);
  ShowAt(*mEffectMinus, vx + vw - mEffectPlus->Width() - mEffectMinus->Width() - 2, kButtonsY, effects > 0);

  // The grid's widths are font pixels: view units are pixels × 8 / n at the UI scale n / 8.
  const TInstrumentPhraseEditorContentView& grid = editor->PartsHostGrid();
  const int n =
      std::max(1, static_cast<int>(std::lround(grid.Font().MasterFont()->Scale().Quotient() * 8.0)));
  // Offsets are summed in font pixels and converted once, so truncation does not build up across
  // columns. At n = 10 and g = 33, mute button 3 lies at (2 + 99) * 8 / 10 = 80.
  const auto units = [n](int pixels) { return pixels * 8 / n; };
  const int g = grid.NoteColumnWidth();
  const int l = grid.EffectColumnWidth();
  for (int i = 0; i < kMaxNoteColumns; ++i) {
    TView& mute = *mMuteButtons[size_t(i)];
    if (i < notes) {
      ShowAt(mute, units(2 + i * g), kMuteButtonsY, true);
    } else {
      mute.SetVisible(false);
    }
  }
  // half is half the 6 pixels, scaled, by which the grid's total falls short of its columns' sum;
  // one is the gap between titles. Both are whole font pixels: n = 8 gives 3 and 1, n = 12 gives 4
  // and 1, n = 16 gives 6 and 2.
  const int half = (6 * n / 8) / 2;
  const int one = n / 8;
  // Titles do not go through ShowAt, so one that is partly scrolled out stays visible, unlike the
  // buttons.
  const auto placeTitle = [&](TView& title, int x, int width) {
    title.SetPosition(units(x), kTitlesY);
    title.SetSize(std::max(0, units(width)), kTitleHeight);
    title.SetVisible(true);
  };
  for (int j = 0; j < kMaxNoteColumns; ++j) {
    TView& title = *mNoteTitles[size_t(j)];
    if (j >= notes) {
      title.SetVisible(false);
      continue;
    }
    // Each title ends half before the next column starts, and the last one in the row gives up
    // another half to end with the grid. With n = 8, g = 40, two note columns and no effects,
    // title 0 covers 0 to 37 and title 1 covers 38 to 74, which is 80 - 6.
    int width = j == 0 ? g - half : g - one;
    if (j == notes - 1 && effects == 0) {
      width -= half;
    }
    placeTitle(title, j == 0 ? 0 : j * g + one - half, width);
  }
  for (int k = 0; k < kMaxEffectColumns; ++k) {
    TView& title = *mEffectTitles[size_t(k)];
    if (k >= effects) {
      title.SetVisible(false);
      continue;
    }
    // Continues the same pattern after the note columns. With n = 8, one note column of 40 and two
    // effect columns of 30, the titles cover 38 to 67 and 68 to 94, which is 100 - 6.
    placeTitle(title, notes * g + k * l + one - half, k == effects - 1 ? l - half - one : l - one);
  }
}

void TInstrumentPhraseEditorHeaderView::DetachEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mEditor = nullptr;
  mEditorObject = nullptr;
  // Each title keeps an editor pointer of its own for dragging, so clearing only the header's
  // would leave theirs set.
  for (const TPtr<TInstrumentPhraseColumnHeaderView>& title : mNoteTitles) {
    title->DetachEditor();
  }
  for (const TPtr<TInstrumentPhraseColumnHeaderView>& title : mEffectTitles) {
    title->DetachEditor();
  }
}

void TInstrumentPhraseEditorHeaderView::InvalidateTitles() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TInstrumentPhraseColumnHeaderView>& title : mNoteTitles) {
    title->Invalidate();
  }
  for (const TPtr<TInstrumentPhraseColumnHeaderView>& title : mEffectTitles) {
    title->Invalidate();
  }
}

// ---- drawing

void TInstrumentPhraseEditorHeaderView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  if (rect.mWidth > 0 && rect.mHeight > 0) {
    // Only the background is painted here; the field, buttons and titles are child views that draw
    // themselves.
    port.FillRect(rect, SkinColour(&TSkinColors::mMain_Back), 1.0f);
  }
}

void TInstrumentPhraseEditorHeaderView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TColor font = SkinColour(&TSkinColors::mMain_Font);
  const TColor back = SkinColour(&TSkinColors::mMain_Back);
  // Only the four step buttons hold colours set from here. The mute views have their own
  // OnSkinChanged, and the titles read the skin each time they draw.
  for (TRecolorableBitmapView* button :
       {mNotePlus.Get(), mNoteMinus.Get(), mEffectPlus.Get(), mEffectMinus.Get()}) {
    button->SetColors(font, back);
  }
}
