/*
 * Shows the selected instrument's phrases as a scrolling grid of tiles in which they can be
 * selected, inserted, duplicated, deleted, dragged and previewed. The outer view arranges the
 * identicon, buttons, scroll bar and scroller, the content view inside the scroller owns the tiles
 * and takes keys, menu and drops, and a tile paints one phrase. Keys, menu entries, buttons and
 * tiles call the outer view's operations, which change the generator, while drops change it
 * directly. The generator then notifies the content view and the tiles, which bring themselves
 * back in line. The selection therefore lives in the generator, and the views look it up when they
 * need it. The outer and content views each subscribe to the song's selected instrument and move
 * their own notifiers when it changes.
 */
#include "views/phrase/InstrumentPhraseGridView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Color.h"
#include "document/DocumentList.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/InstrumentPhraseIdenticonView.h"

#include <algorithm>
#include <map>

namespace {

// Draw paints this many placeholder cells after the last tile, however many phrases there are.
constexpr int kPhraseGridEmptySlots = 12;
constexpr int kPhraseGridRepeatedRelease = 0x10;
constexpr int kPhraseGridMarkerWidth = 3;

// The result may be null; callers then leave the button without a bitmap.
TBitmap* PhraseGridIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TInstrumentPhraseGridView, 0>(TString(path));
}

// The plus button: Alt held at the click (the press's or the release's mouse flags, not the
// keyboard's state when the action runs) makes a script.
class TPhraseGridPlusButton : public TButton {
public:
  bool OnLeftButtonDown(int x, int y, int modifiers) override {
    // Stored afresh at each press, so an Alt click does not carry over to the next one.
    mAltAtPress = (modifiers & kMouseAlt) != 0;
    return TButton::OnLeftButtonDown(x, y, modifiers);
  }
  bool OnLeftButtonUp(int x, int y, int modifiers) override {
    // Alt counts at either end of the click: pressed with Alt and released without it still gives
    // true. The value is set before the base call, so a click action run from inside that call
    // already reads this click's state through AltAtClick().
    mAltAtClick = mAltAtPress || (modifiers & kMouseAlt) != 0;
    return TButton::OnLeftButtonUp(x, y, modifiers);
  }
  bool AltAtClick() const { return mAltAtClick; }

private:
  bool mAltAtPress = false;
  bool mAltAtClick = false;
};

// Used by the grid's own commands and by copying drops, so both refuse with the same words. The
// number comes from the same kMaxPhrases that the checks compare against, which keeps text and
// limit in step.
void PhraseGridShowLimitMessage() {
  ShowStatusMessage(
      FormatWithArguments(
          TString(u"Sorry, only up to %s phrases are supported per instrument. Please remove a phrase first."),
          IntToString(TInstrumentPhraseGenerator::kMaxPhrases)),
      1);
}

// A null generator counts as not selective, so callers can pass Generator() straight in when no
// instrument is selected.
bool PhraseGridIsSelective(const TInstrumentPhraseGenerator* generator) {
  return generator && generator->mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackSelective;
}

// The key given here is stored with the entry, but the content view's OnKeyDown keeps its own list
// of keys. A shortcut changed in one place has to be changed in the other too.
TPtr<TMenuEntry> PhraseGridMenuEntry(const char16_t* name, int keyCode, int modifiers, bool enabled,
                                     std::function<void()> action, bool beginsGroup = false) {
  TPtr<TMenuEntry> entry(new TMenuEntry(TMenuEntry::TAction(std::move(action))));
  entry->mName = TString(name);
  entry->mKey = TKeyboardKey(keyCode, modifiers);
  entry->mIsEnabled = enabled;
  entry->mBeginsGroup = beginsGroup;
  return entry;
}

}  // namespace

// ---- the grid

TInstrumentPhraseGridView::TInstrumentPhraseGridView(TKorvaneSong* song, int kind,
                                                     const TDoor<TEnginePlayPositions>& playPositions)
    : mSong(song), mKind(kind), mFrameBackground(new TBackgroundView(2)) {
  mIdenticon = new TInstrumentPhraseIdenticonView(song, playPositions);
  InsertChild(mIdenticon.Get(), ChildCount());

  mScroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kNoBar, TScrollerView::kPlainBar,
                                TScrollerView::kNoBar);
  mScroller->SetBackgroundStyle(0);
  mScroller->SetScrollQuantum(1, kScrollStep);
  // The content view builds its tiles in its constructor, before it has been given to the
  // scroller. ScrollSelectedTileIntoView copes with that through its Scroller() test, and
  // OnViewportChanged repeats the layout and the scrolling once there is a viewport to measure.
  mContent = new TInstrumentPhraseGridContentView(this, playPositions);
  mScroller->SetContentView(mContent.Get());
  InsertChild(mScroller.Get(), ChildCount());

  mMinus = new TButton();
  if (TBitmap* icon = PhraseGridIcon(u"Icons/Minus.bmp")) {
    mMinus->SetBitmaps(icon, icon, true);
  }
  mMinus->mStyle = 5;
  mMinus->mAutoRepeat = true;
  mMinus->SetTooltip(TString(u"Delete the selected phrase."));
  mMinus->SetEnableCondition([this] { return HasSelectedTile(); });
  mMinus->mLeftClickAction = [this] { Delete(); };
  InsertChild(mMinus.Get(), ChildCount());

  auto* plus = new TPhraseGridPlusButton();
  mPlus = plus;
  if (TBitmap* icon = PhraseGridIcon(u"Icons/Plus.bmp")) {
    mPlus->SetBitmaps(icon, icon, true);
  }
  mPlus->mStyle = 6;
  mPlus->mAutoRepeat = true;
  mPlus->SetTooltip(
      TString(u"Create and insert a new phrase\n\nHold down the 'Alt' keyboard key while pressing the button to create "
              u"a phrase script instead of a phrase pattern."));
  // The raw pointer refers to the button that stores this action, so the action cannot outlive
  // what it captures.
  mPlus->mLeftClickAction = [this, plus] { Insert(plus->AltAtClick()); };
  InsertChild(mPlus.Get(), ChildCount());

  // The bar is tied to the scroller through these links: the position can be read and written, the
  // viewport and content heights only read. Dragging the bar and turning the wheel thus move the
  // same scroll position.
  auto* position = new TLinkedViewValue<int>(this, {this, &TInstrumentPhraseGridView::ScrollPosition},
                                             {this, &TInstrumentPhraseGridView::SetScrollPosition});
  auto* visible = new TConstLinkedViewValue<int>(this, {this, &TInstrumentPhraseGridView::ViewportHeight});
  auto* total = new TConstLinkedViewValue<int>(this, {this, &TInstrumentPhraseGridView::ContentHeight});
  mScrollBar = new TScrollBar(position, visible, total, 1, 1);
  mScrollBar->mStep = kScrollStep;
  InsertChild(mScrollBar.Get(), ChildCount());

  song->SelectedInstrumentChangedObservable()
      .AddDidChangeNotifier<&TInstrumentPhraseGridView::FollowSelectedInstrument>(this, TObservable::kDeliverDirect);
  // The identicon's visibility is set directly here instead of through FollowSelectedInstrument,
  // so construction sends no mResized notification.
  AttachInstrument();
  mIdenticon->SetVisible(PhraseGridIsSelective(Generator()));
  // Sizing comes last because OnResized runs Layout, which uses the identicon, scroller, buttons,
  // scroll bar and content without null checks. ContentWidth() also needs the identicon's
  // visibility to be settled first.
  SetSize(ContentWidth(), kHeight);
}

// Looked up on each call, so an operation works on the instrument selected at that moment and not
// on the one in mWatchedInstrument. Null when the song is gone or nothing is selected.
TKorvaneInstrument* TInstrumentPhraseGridView::Instrument() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mSong.Get();
  return song ? song->SelectedInstrument() : nullptr;
}

// Points into the instrument itself, so the pointer must not be kept beyond the instrument's life.
TInstrumentPhraseGenerator* TInstrumentPhraseGridView::Generator() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  return instrument ? &instrument->PhraseGenerator() : nullptr;
}

// The width the grid wants, not the one it has: the compact or normal width, plus the identicon
// and its spacing while that is visible. Changing the identicon's visibility changes the result at
// once, but Width() follows only after SetSize.
int TInstrumentPhraseGridView::ContentWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int own = mCompact ? kCompactWidth : kWidth;
  return mIdenticon && mIdenticon->IsVisible() ? own + kIdenticonWidth + kSpacing : own;
}

// Sends no mResized; that notification comes from OnPlaybackModeChanged. A caller that arranges
// neighbours around the grid has to read ContentWidth() again after this call.
void TInstrumentPhraseGridView::SetCompact(bool compact) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mCompact, compact)) {
    return;
  }
  SetSize(ContentWidth(), Height());
}

// The newly selected instrument may have another playback mode although no mode value changed, so
// no notification would arrive by itself. The handler is called by hand with the one code it acts
// on.
void TInstrumentPhraseGridView::FollowSelectedInstrument() {
  AttachInstrument();
  OnPlaybackModeChanged(nullptr, 3);
}

// Moves the playback mode notifier from the old instrument to the new one. The early return for an
// unchanged instrument prevents the notifier from being added twice.
void TInstrumentPhraseGridView::AttachInstrument() {
  TKorvaneInstrument* instrument = Instrument();
  TKorvaneInstrument* watched = mWatchedInstrument.Get();
  if (instrument == watched) {
    return;
  }
  if (watched) {
    watched->PhraseGenerator().mPlaybackMode.RemoveNotifier(this, &TInstrumentPhraseGridView::OnPlaybackModeChanged);
  }
  mWatchedInstrument = instrument;
  if (instrument) {
    instrument->PhraseGenerator().mPlaybackMode.AddNotifier(this, &TInstrumentPhraseGridView::OnPlaybackModeChanged,
                                                            TObservable::kDeliverDirect);
  }
}

void TInstrumentPhraseGridView::OnPlaybackModeChanged(TObservable*, int code) {
  if (code != 3) {
    return;
  }
  // Only the step into or out of selective mode matters here. A change from off to keymap leaves
  // the identicon hidden, so the method returns without resizing.
  const bool show = PhraseGridIsSelective(Generator());
  if (show == mIdenticon->IsVisible()) {
    return;
  }
  // Must be read before SetVisible, since ContentWidth() depends on the identicon's visibility;
  // read afterwards, the comparison below would find no difference.
  const int width = ContentWidth();
  mIdenticon->SetVisible(show);
  SetSize(ContentWidth(), Height());
  if (ContentWidth() != width) {
    // Sent after SetSize, so listeners already find the new size.
    mResized.Notify(3);
  }
}

void TInstrumentPhraseGridView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Layout();
}

// Places the children from left to right: the optional identicon, the scroller, then a column with
// minus, plus and scroll bar. Sizes are held at zero or above, so a view that is too small yields
// empty children and not negative extents.
void TInstrumentPhraseGridView::Layout() {
  int x = 0;
  if (mIdenticon->IsVisible()) {
    mIdenticon->SetPosition(0, 0);
    // At least as tall as it is wide, even where the grid is lower than that.
    mIdenticon->SetSize(kIdenticonWidth, std::max(kIdenticonWidth, Height()));
    x = kIdenticonWidth + kSpacing;
  }
  const int left = x + kMargin;
  const int top = kMargin;
  const int width = std::max(0, Width() - x - 2 * kMargin);
  const int height = std::max(0, Height() - 2 * kMargin);
  // The column sits at the right edge; if the width is less than one button, it falls back to the
  // left margin and the scroller gets no width.
  const int column = left + std::max(0, width - kButtonSize);
  mScroller->SetPosition(left, top);
  mScroller->SetSize(std::max(0, width - kButtonSize - 1), height);
  mMinus->SetPosition(column, top);
  mMinus->SetSize(kButtonSize, kButtonSize);
  // The buttons overlap by two pixels, and one pixel stays free above the scroll bar. With a 20
  // pixel button, minus begins at top, plus at top + 18 and ends before top + 38, and the bar
  // begins at top + 39.
  mPlus->SetPosition(column, top + kButtonSize - 2);
  mPlus->SetSize(kButtonSize, kButtonSize);
  const int barTop = top + 2 * kButtonSize - 2 + 1;
  mScrollBar->SetPosition(column, barTop);
  mScrollBar->SetSize(kButtonSize, std::max(0, top + height - barTop));
  // Tile sizes derive from the scroller's viewport, so the tiles can only be laid out after the
  // scroller has its new size.
  mContent->LayoutTiles();
}

// The focus frame surrounds the scroller alone, leaving out the buttons and the identicon.
TRectT<int> TInstrumentPhraseGridView::FocusRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mScroller->AbsoluteRect();
}

// Tests the whole view and not just FocusRect(), so a click on the button column counts as well.
// The view must also accept focus, and the focus lock must allow it for these modifiers.
bool TInstrumentPhraseGridView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!TakesKeyboardFocus()) {
    return false;
  }
  if (!FocusLockAllows(modifiers)) {
    return false;
  }
  return ContainsPoint(x, y);
}

bool TInstrumentPhraseGridView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With tiles present, a double click on a tile opens the editor through the tile's own handler.
  // In an empty grid only the identicon's handler is used here; unlike OpenEditor(), there is no
  // fallback to the instrument's editor flag.
  if (!mContent->Tiles().empty()) {
    return TFocusRootView::OnLeftDoubleClick(x, y, modifiers);
  }
  if (mIdenticon->HasOpenEditorHandler()) {
    mIdenticon->OpenEditor();
  }
  return true;
}

bool TInstrumentPhraseGridView::OnWheelUp(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mContent->CanScrollVertically(-kScrollStep)) {
    mContent->ScrollVerticallyBy(-kScrollStep);
  }
  // Reported as handled even when the grid can scroll no further, so the wheel does not start to
  // move something else at the end of the list.
  return true;
}

bool TInstrumentPhraseGridView::OnWheelDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mContent->CanScrollVertically(kScrollStep)) {
    mContent->ScrollVerticallyBy(kScrollStep);
  }
  return true;
}

int TInstrumentPhraseGridView::ScrollPosition() const { return mScroller->VerticalPosition(); }
void TInstrumentPhraseGridView::SetScrollPosition(int position) { mScroller->SetVerticalPosition(position, false); }
int TInstrumentPhraseGridView::ViewportHeight() const { return mScroller->VisibleHeight(); }
int TInstrumentPhraseGridView::ContentHeight() const { return mScroller->ContentHeight(); }

// ---- phrase operations

bool TInstrumentPhraseGridView::HasSelectedTile() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mContent->SelectedTile() != nullptr;
}

// True means the caller must stop, and the message has then already been shown. Without a
// generator the result is false, so callers check for that themselves.
bool TInstrumentPhraseGridView::RefuseBeyondLimit() const {
  const TInstrumentPhraseGenerator* generator = Generator();
  if (!generator || generator->Phrases().Count() < TInstrumentPhraseGenerator::kMaxPhrases) {
    return false;
  }
  PhraseGridShowLimitMessage();
  return true;
}

void TInstrumentPhraseGridView::Insert(bool script) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGenerator* generator = Generator();
  if (!generator || RefuseBeyondLimit()) {
    return;
  }
  const TInstrumentPhraseGridTileView* selected = mContent->SelectedTile();
  // A new phrase goes right after the selected one, or to the end when none is selected: with
  // index 2 selected it becomes index 3, and with five phrases and no selection it becomes index
  // 5.
  const int index = selected ? selected->Phrase()->GetIndex() + 1 : generator->Phrases().Count();
  TInstrumentPhrase* phrase = generator->InsertPhrase(index);
  if (!phrase) {
    return;
  }
  // The mode is set before the phrase is selected, so whatever reacts to the selection already
  // sees a script or a pattern as requested.
  phrase->mPlaybackMode.SetEnumValue(script ? TInstrumentPhrase::kPlaybackModeScript
                                            : TInstrumentPhrase::kPlaybackModePattern);
  generator->SelectPhrase(index);
}

void TInstrumentPhraseGridView::Duplicate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGenerator* generator = Generator();
  const TInstrumentPhraseGridTileView* selected = mContent->SelectedTile();
  // The limit is checked last, so the message does not appear when there is nothing to duplicate.
  if (!generator || !selected || RefuseBeyondLimit()) {
    return;
  }
  const int index = selected->Phrase()->GetIndex();
  // The copy lands directly behind its source and takes over the selection: duplicating index 4
  // selects index 5. If no copy was made, the selection stays where it was.
  if (generator->DuplicatePhrase(index, index + 1)) {
    generator->SelectPhrase(index + 1);
  }
}

void TInstrumentPhraseGridView::Delete() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGenerator* generator = Generator();
  const TInstrumentPhraseGridTileView* selected = mContent->SelectedTile();
  if (!generator || !selected) {
    return;
  }
  // Deleting notifies the content view directly, which drops the tile of the removed phrase. The
  // pointer in selected must therefore not be used after this call.
  generator->DeletePhrase(selected->Phrase()->GetIndex());
  // If the generator is left without a selected phrase, the first one is chosen. After the last
  // phrase has gone there is nothing to select, and the count test skips the call.
  if (generator->Phrases().Count() > 0 && !generator->GetSelectedPhrase()) {
    generator->SelectPhrase(0);
  }
}

// The index is passed on without a range check. SelectRelative clamps it beforehand, and tiles
// pass the current index of their own phrase.
void TInstrumentPhraseGridView::Select(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TInstrumentPhraseGenerator* generator = Generator()) {
    generator->SelectPhrase(index);
  }
}

// A handler installed on the identicon takes precedence; without one, the instrument's editor flag
// is set.
void TInstrumentPhraseGridView::OpenEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mIdenticon->HasOpenEditorHandler()) {
    mIdenticon->OpenEditor();
  } else if (TKorvaneInstrument* instrument = Instrument()) {
    instrument->mPhraseEditorVisible = true;
  }
}

void TInstrumentPhraseGridView::Preview() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGridTileView* selected = mContent->SelectedTile();
  if (!selected) {
    return;
  }
  Select(selected->Phrase()->GetIndex());
  // Playback goes through the phrase editor. When there is no editor instance, the call only
  // selects the phrase.
  if (TInstrumentPhraseEditorView* editor = TInstrumentPhraseEditorView::Instance()) {
    editor->PlayPhrase();
  }
}

// ---- the content

TInstrumentPhraseGridContentView::TInstrumentPhraseGridContentView(
    TInstrumentPhraseGridView* grid, const TDoor<TEnginePlayPositions>& playPositions)
    : mSong(grid->Song()), mGrid(grid), mPlayPositions(playPositions) {
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedInstrumentChangedObservable().AddDidChangeNotifier<&TInstrumentPhraseGridContentView::Attach>(
        this, TObservable::kDeliverDirect);
  }
  Attach();
  // The timer drives OnTimerTick, which polls the engine for play positions.
  StartFrameTimer(1);
}

// Counterpart of Attach: each notifier added there has to be removed here with the same member
// function, or the old instrument would go on calling this view after the switch.
void TInstrumentPhraseGridContentView::Detach() {
  TKorvaneInstrument* instrument = mInstrument.Get();
  if (!instrument) {
    return;
  }
  TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
  generator.mPlaybackMode.RemoveNotifier(this, &TInstrumentPhraseGridContentView::OnPlaybackModeChanged);
  generator.mSelectedPhraseIndex.RemoveDidChangeNotifier<&TInstrumentPhraseGridContentView::ScrollSelectedTileIntoView>(
      this);
  generator.Phrases().GetAddedRemovedOrSwappedObservable()
      .RemoveDidChangeNotifier<&TInstrumentPhraseGridContentView::FollowPhraseList>(this);
  mInstrument = nullptr;
}

void TInstrumentPhraseGridContentView::Attach() {
  TKorvaneSong* song = mSong.Get();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (instrument == mInstrument.Get()) {
    return;
  }
  const bool wasEmpty = mTiles.empty();
  Detach();
  // The old tiles belong to the previous instrument's generator and are also subscribed to it, so
  // they are dropped outright and SyncTiles starts from an empty list.
  for (const TPtr<TInstrumentPhraseGridTileView>& tile : mTiles) {
    RemoveChild(tile.Get());
  }
  mTiles.clear();
  mInstrument = instrument;
  if (instrument) {
    TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
    generator.mPlaybackMode.AddNotifier(this, &TInstrumentPhraseGridContentView::OnPlaybackModeChanged,
                                        TObservable::kDeliverDirect);
    generator.mSelectedPhraseIndex.AddDidChangeNotifier<&TInstrumentPhraseGridContentView::ScrollSelectedTileIntoView>(
        this, TObservable::kDeliverDirect);
    generator.Phrases().GetAddedRemovedOrSwappedObservable()
        .AddDidChangeNotifier<&TInstrumentPhraseGridContentView::FollowPhraseList>(this, TObservable::kDeliverDirect);
  }
  SyncTiles();
  // Comes after SyncTiles, because scrolling needs the new tiles and their positions.
  ScrollSelectedTileIntoView();
  if (wasEmpty != mTiles.empty()) {
    Invalidate();
  }
}

// The tiles follow the phrase list in order: a tile stays with its phrase through moves and
// swaps, new phrases get new tiles, tiles of removed phrases go.
void TInstrumentPhraseGridContentView::SyncTiles() {
  TKorvaneInstrument* instrument = mInstrument.Get();
  // Holds the tiles not yet matched to a phrase. With tiles A, B, C and a list that is now C, A,
  // D, the loop takes C and A out of the map, creates a tile for D and leaves B, which is then
  // removed. Without an instrument nothing is matched and the whole set goes.
  std::map<const TInstrumentPhrase*, TPtr<TInstrumentPhraseGridTileView>> existing;
  for (const TPtr<TInstrumentPhraseGridTileView>& tile : mTiles) {
    existing[tile->Phrase()] = tile;
  }
  std::deque<TPtr<TInstrumentPhraseGridTileView>> tiles;
  if (instrument) {
    TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
    for (int index = 0; index < generator.Phrases().Count(); ++index) {
      TInstrumentPhrase* phrase = generator.Phrases().At(index);
      auto found = existing.find(phrase);
      if (found != existing.end()) {
        tiles.push_back(found->second);
        existing.erase(found);
      } else {
        const TPtr<TInstrumentPhraseGridTileView> tile(
            new TInstrumentPhraseGridTileView(mGrid.Get(), &generator, phrase));
        // New tiles go to the end of the child list, so child order can differ from phrase order.
        // The order in mTiles is the one that counts: elsewhere a tile's place in it is used as
        // the phrase index.
        InsertChild(tile.Get(), ChildCount());
        tiles.push_back(tile);
      }
    }
  }
  for (const auto& [phrase, tile] : existing) {
    RemoveChild(tile.Get());
  }
  mTiles = std::move(tiles);
  // Must follow the assignment above, since the layout walks mTiles.
  LayoutTiles();
}

void TInstrumentPhraseGridContentView::FollowPhraseList() {
  const bool wasEmpty = mTiles.empty();
  SyncTiles();
  if (wasEmpty != mTiles.empty()) {
    Invalidate();
  }
}

// The mode decides whether DrawOverlay dims the grid; positions do not depend on it, so a repaint
// is enough.
void TInstrumentPhraseGridContentView::OnPlaybackModeChanged(TObservable*, int code) {
  if (code == 3) {
    Invalidate();
  }
}

// Integer division, so a few pixels can stay unused at the right: four columns in 203 pixels would
// give 50 with 3 left over. The result is 0 while the viewport has no usable width, which drawing,
// scrolling and drop code test for.
int TInstrumentPhraseGridContentView::TileSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return GetViewportRect().mWidth / TInstrumentPhraseGridView::kColumns;
}

void TInstrumentPhraseGridContentView::LayoutTiles() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> viewport = GetViewportRect();
  const int size = TileSize();
  int x = 0;
  int y = 0;
  for (const TPtr<TInstrumentPhraseGridTileView>& tile : mTiles) {
    tile->SetPosition(x, y);
    tile->SetSize(size, size);
    // Wraps when the next tile, which would end at x + 2 * size, no longer fits. In a 203 pixel
    // viewport with size 50, x runs through 0, 50, 100 and 150, then returns to 0. This agrees
    // with the kColumns arithmetic used for drawing and drops as long as the leftover pixels are
    // fewer than a tile.
    if (viewport.mWidth < 2 * size + x) {
      x = 0;
      y += size;
    } else {
      x += size;
    }
  }
  // Rounds up, so a partly filled row counts in full: with four columns, 5 tiles give (5 + 3) / 4
  // = 2 rows and 8 tiles give 2 as well.
  const int rows = (static_cast<int>(mTiles.size()) + TInstrumentPhraseGridView::kColumns - 1) /
                   TInstrumentPhraseGridView::kColumns;
  // The content is at least as tall as the viewport, so the free area below the last row still
  // belongs to it and can take drops and right clicks.
  SetSize(viewport.mWidth, std::max(viewport.mHeight, size * rows));
  Invalidate();
}

void TInstrumentPhraseGridContentView::OnViewportChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The tile size follows the viewport width, so the layout has to be renewed before the selected
  // tile's position can be used for scrolling.
  LayoutTiles();
  ScrollSelectedTileIntoView();
}

TInstrumentPhraseGridTileView* TInstrumentPhraseGridContentView::TileAt(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return index >= 0 && index < static_cast<int>(mTiles.size()) ? mTiles[static_cast<size_t>(index)].Get() : nullptr;
}

// Maps the generator's selected phrase to its tile by comparing pointers. The result is null
// without an instrument, without a selection, or when no tile stands for the selected phrase.
TInstrumentPhraseGridTileView* TInstrumentPhraseGridContentView::SelectedTile() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mInstrument.Get();
  const TInstrumentPhrase* selected = instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
  for (const TPtr<TInstrumentPhraseGridTileView>& tile : mTiles) {
    if (selected && tile->Phrase() == selected) {
      return tile.Get();
    }
  }
  return nullptr;
}

void TInstrumentPhraseGridContentView::ScrollSelectedTileIntoView() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGridTileView* tile = SelectedTile();
  const int size = TileSize();
  if (!tile || size <= 0 || !Scroller()) {
    return;
  }
  const TRectT<int> viewport = GetViewportRect();
  const TPointT<int> scroll = GetScrollPosition();
  const int top = tile->Position().mY - scroll.mY;
  // A tile that is already fully visible causes no scrolling, so moving the selection within view
  // does not make the grid jump.
  if (top >= 0 && top + size <= viewport.mHeight) {
    return;
  }
  // Centres the tile. For a tile at y 300 with size 50 in a viewport 200 high, the target is 300 -
  // 75 = 225, which shows the tile from 75 to 125. The outer max keeps tiles near the top from
  // asking for a negative position.
  const int y = std::max(0, std::min(tile->Position().mY - (viewport.mHeight - size) / 2, Height() - size));
  ScrollTo({scroll.mX, y});
}

// ---- play positions

void TInstrumentPhraseGridContentView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RefreshPlayPositions();
}

void TInstrumentPhraseGridContentView::RefreshPlayPositions() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSnapshot.clear();
  const TEnginePlayPositions* engine = mPlayPositions.Open();
  TKorvaneSong* song = mSong.Get();
  TKorvaneInstrument* instrument = mInstrument.Get();
  // The engine is asked only while the grid is on screen and has tiles. Otherwise the snapshot
  // stays empty, and passing it on below clears markers left from earlier playback.
  if (IsVisibleInTree() && engine && song && instrument && !mTiles.empty()) {
    ++mPositionQueries;
    engine->InstrumentPhrasePlayPositions(song->Instruments().IndexOf(instrument), mSnapshot);
  }
  ApplyPlayPositions(mSnapshot);
}

// Pairs in the snapshot hold a phrase index and a line. They are matched against positions in
// mTiles, which works because SyncTiles keeps the tiles in phrase order. One phrase may occur
// several times and then gets several markers.
void TInstrumentPhraseGridContentView::ApplyPlayPositions(const std::vector<std::pair<int, int32_t>>& snapshot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t index = 0; index < mTiles.size(); ++index) {
    TInstrumentPhraseGridTileView& tile = *mTiles[index];
    std::vector<float> positions;
    const float lines = static_cast<float>(std::max(1, tile.Phrase()->NumberOfLines()));
    for (const auto& [phrase, line] : snapshot) {
      if (phrase == static_cast<int>(index)) {
        positions.push_back(static_cast<float>(line) / lines);
      }
    }
    tile.SetPlayPositions(std::move(positions));
  }
}

// ---- drops

int TInstrumentPhraseGridContentView::DropIndexAt(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  const int size = TileSize();
  if (!rect.ContainsPoint({x, y}) || size <= 0) {
    return -1;
  }
  const int count = static_cast<int>(mTiles.size());
  // At least one row, so the clamp below has a valid range in an empty grid, where the result is
  // then 0.
  const int rows = std::max(1, (count + TInstrumentPhraseGridView::kColumns - 1) / TInstrumentPhraseGridView::kColumns);
  const int row = std::clamp((y - rect.mY) / size, 0, rows - 1);
  // Half a tile is added so that the right half of a tile means the gap behind it. With size 50
  // and x measured from the content's left edge, x 20 gives column 0 and x 30 gives column 1. The
  // column may equal kColumns, which is the same gap as the start of the next row.
  const int column = std::clamp((size / 2 + x - rect.mX) / size, 0, TInstrumentPhraseGridView::kColumns);
  return std::clamp(column + row * TInstrumentPhraseGridView::kColumns, 0, count);
}

bool TInstrumentPhraseGridContentView::AcceptsDrop(int, int, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Operation 0 moves and operation 1 copies, as OnDrop carries them out. Whether the phrase
  // belongs to this instrument is decided only there.
  return content && content->ContentType() == TString(TInstrumentPhraseDragContent::kContentType) &&
         (operation == 0 || operation == 1);
}

// Drag moves arrive often, so the grid repaints only when the gap really changes. An index of -1
// hides the marker.
void TInstrumentPhraseGridContentView::SetDropIndex(int index) {
  if (AssignIfChanged(mDropIndex, index)) {
    Invalidate();
  }
}

void TInstrumentPhraseGridContentView::OnDragEnter(int x, int y, TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetDropIndex(DropIndexAt(x, y));
}
void TInstrumentPhraseGridContentView::OnDragMove(int x, int y, TDragContent* content) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  OnDragEnter(x, y, content);
}
void TInstrumentPhraseGridContentView::OnDragLeave(int, int, TDragContent*) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetDropIndex(-1);
}

void TInstrumentPhraseGridContentView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Takes the gap the marker showed, and works it out from the point only if no marker was set.
  // This has to happen before the marker is cleared, which is done ahead of the checks so that a
  // refused drop leaves none behind.
  const int target = mDropIndex != -1 ? mDropIndex : DropIndexAt(x, y);
  SetDropIndex(-1);
  // The content type is what justifies the static_cast; content of another type becomes null and
  // is turned away below.
  auto* phrases = content && content->ContentType() == TString(TInstrumentPhraseDragContent::kContentType)
                      ? static_cast<TInstrumentPhraseDragContent*>(content)
                      : nullptr;
  TKorvaneInstrument* instrument = mInstrument.Get();
  if (!phrases || !instrument || target < 0 || phrases->PhraseCount() != 1) {
    return;
  }
  const std::vector<TInstrumentPhrase*> dropped = phrases->Phrases();
  TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
  // Indices are meaningful only within one generator, so a phrase from another instrument is
  // ignored.
  if (dropped.size() != 1 || dropped.front()->OwningGenerator() != &generator) {
    return;
  }
  const int index = dropped.front()->GetIndex();
  if (operation == 0) {
    // The gap after the last tile is not a valid index to move to, so it is capped: with five
    // phrases, target 5 becomes 4.
    const int to = std::min(target, generator.Phrases().Count() - 1);
    if (to != index) {
      generator.MovePhrase(index, to);
    }
  } else if (operation == 1) {
    // A copy may not take the instrument beyond its limit, as no other way of adding does.
    if (generator.Phrases().Count() >= TInstrumentPhraseGenerator::kMaxPhrases) {
      PhraseGridShowLimitMessage();
      return;
    }
    // The target is used uncapped here, because for a copy the gap behind the last phrase means
    // appending.
    generator.DuplicatePhrase(index, target);
  }
}

// ---- menu and keys

bool TInstrumentPhraseGridContentView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A release carrying this flag is left unhandled; it neither changes the selection nor opens the
  // menu.
  if (modifiers & kPhraseGridRepeatedRelease) {
    return false;
  }
  TInstrumentPhraseGridView* grid = mGrid.Get();
  if (!grid) {
    return false;
  }
  // The tile under the pointer is selected before the menu is built, because the entries take
  // their enabled state from the selection and act on it. A click beside the tiles keeps the
  // current selection and still opens the menu.
  for (size_t index = 0; index < mTiles.size(); ++index) {
    if (mTiles[index]->AbsoluteRect().ContainsPoint({x, y})) {
      grid->Select(static_cast<int>(index));
      break;
    }
  }
  ShowContextMenu(x, y);
  return true;
}

void TInstrumentPhraseGridContentView::ShowContextMenu(int x, int y) {
  new TContextMenu(mGrid.Get(), TString(u"Phrase Grid"), ContextMenuEntries(), {x, y}, true);
}

TContextMenuEntries TInstrumentPhraseGridContentView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGridView* grid = mGrid.Get();
  const bool selected = SelectedTile() != nullptr;
  // The actions can run after the grid has gone, so they hold a weak pointer and do nothing once
  // it is empty.
  TWeakPtr<TInstrumentPhraseGridView> weak(grid);
  // Wraps operations without parameters. Insert takes a flag and therefore has its own lambda,
  // which makes a pattern; a script comes from the plus button with Alt.
  auto run = [weak](void (TInstrumentPhraseGridView::*operation)()) {
    return [weak, operation] {
      if (TInstrumentPhraseGridView* view = weak.Get()) {
        (view->*operation)();
      }
    };
  };
  const TContextMenuEntries entries = {
      PhraseGridMenuEntry(u"Start/Stop Preview", key_code::kReturn, 0, selected,
                          run(&TInstrumentPhraseGridView::Preview)),
      PhraseGridMenuEntry(u"Insert", key_code::kInsert, 0, true,
                          [weak] {
                            if (TInstrumentPhraseGridView* view = weak.Get()) {
                              view->Insert(false);
                            }
                          },
                          true),
      PhraseGridMenuEntry(u"Duplicate", key_code::Letter('D'), TKeyboardKey::kControlModifier, selected,
                          run(&TInstrumentPhraseGridView::Duplicate)),
      PhraseGridMenuEntry(u"Delete", key_code::kDelete, 0, selected, run(&TInstrumentPhraseGridView::Delete)),
  };
  return entries;
}

// Takes the index to select, already computed by the caller, and clamps it to the list. With six
// phrases, -1 becomes 0 and 8 becomes 5; an empty grid is left alone.
void TInstrumentPhraseGridContentView::SelectRelative(int target) {
  if (TInstrumentPhraseGridView* grid = mGrid.Get(); grid && !mTiles.empty()) {
    grid->Select(std::clamp(target, 0, static_cast<int>(mTiles.size()) - 1));
  }
}

bool TInstrumentPhraseGridContentView::OnKeyDown(const TKeyboardKey& key, int released, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGridView* grid = mGrid.Get();
  if (!grid) {
    return false;
  }
  const int modifiers = key.Modifiers();
  const int code = key.KeyCode();
  // The listed keys count only without modifiers. Shift with an arrow, for example, is reported as
  // unhandled and left to others.
  const bool plain = modifiers == 0;
  const bool handled =
      (plain && (code == key_code::kInsert || code == key_code::kDelete || code == key_code::kReturn ||
                 code == key_code::kLeft || code == key_code::kRight || code == key_code::kUp ||
                 code == key_code::kDown || code == key_code::kPrior || code == key_code::kNext ||
                 code == key_code::kHome || code == key_code::kEnd || code == key_code::kTab)) ||
      (modifiers == TKeyboardKey::kControlModifier && code == key_code::Letter('D'));
  if (!handled) {
    return false;
  }
  // The release of a handled key is claimed too but does nothing, so the action runs on the press
  // alone.
  if (released != 0) {
    return true;
  }
  const TInstrumentPhraseGridTileView* selected = SelectedTile();
  // With no selection, movement counts from the first phrase: Right then aims at index 1 and Left
  // stays at 0.
  const int b = selected ? selected->Phrase()->GetIndex() : 0;
  // This is -1 in an empty grid, which does no harm because SelectRelative returns before using
  // it.
  const int last = static_cast<int>(mTiles.size()) - 1;
  switch (code) {
    case key_code::kInsert:
      grid->Insert(false);
      break;
    case key_code::kDelete:
      grid->Delete();
      break;
    case key_code::Letter('D'):
      grid->Duplicate();
      break;
    case key_code::kReturn:
      grid->Preview();
      break;
    case key_code::kLeft:
      SelectRelative(b - 1);
      break;
    case key_code::kRight:
      SelectRelative(b + 1);
      break;
    case key_code::kUp:
      SelectRelative(b - TInstrumentPhraseGridView::kColumns);
      break;
    case key_code::kDown:
      SelectRelative(b + TInstrumentPhraseGridView::kColumns);
      break;
    case key_code::kPrior:
      // Page keys move by three rows, staying in the same column unless the clamp cuts the step
      // short.
      SelectRelative(b - 3 * TInstrumentPhraseGridView::kColumns);
      break;
    case key_code::kNext:
      SelectRelative(b + 3 * TInstrumentPhraseGridView::kColumns);
      break;
    case key_code::kHome:
      SelectRelative(0);
      break;
    case key_code::kEnd:
      SelectRelative(last);
      break;
    // Tab arrives here: it is claimed above but has no action, so it is consumed without effect.
    default:
      break;
  }
  return true;
}

// ---- drawing

void TInstrumentPhraseGridContentView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  const int size = TileSize();
  if (!colours || size <= 0) {
    return;
  }
  TColor fill = colours->mBody_Back.Value();
  fill.Blend(colours->mMain_Back.Value(), 0.25f);
  TSkin* skin = TSkin::Current();
  const float radius = skin ? skin->ScaledLength(2.0f, port) : 2.0f;
  const TRectT<int> rect = AbsoluteRect();
  const int count = static_cast<int>(mTiles.size());
  // Placeholders continue the grid where the tiles stop. With six tiles and four columns, the
  // first is cell 6 in column 2 of row 1, and the last is cell 17.
  for (int cell = count; cell < count + kPhraseGridEmptySlots; ++cell) {
    const int column = cell % TInstrumentPhraseGridView::kColumns;
    const int row = cell / TInstrumentPhraseGridView::kColumns;
    // Inset by one pixel on each side, as tiles are in their own Draw, so placeholders and tiles
    // line up with two pixels between neighbours.
    const TRectT<int> slot{rect.mX + column * size + 1, rect.mY + row * size + 1, size - 2, size - 2};
    port.FillRoundRect(slot, fill, 1.0f, radius, radius, radius, radius);
  }
}

void TInstrumentPhraseGridContentView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  const TKorvaneInstrument* instrument = mInstrument.Get();
  if (!colours) {
    return;
  }
  // Limits painting to the part of the content inside the current clip, so the message for an
  // empty grid is fitted to the visible width.
  TRectT<int> visible = port.ClipRect();
  visible.Intersect(AbsoluteRect());
  // An empty grid shows only this message; dimming and the drop marker are skipped.
  if (mTiles.empty()) {
    TColor text = colours->mMain_Font.Value();
    text.Blend(colours->mMain_Back.Value(), 0.5f);
    const TString empty(u"No phrases\npresent");
    DrawTextInRect(port, visible, AbbreviateTextToWidth(empty, visible.mWidth, 0), 2, text, 0);
    return;
  }
  // With phrase playback off, the background colour is laid over the tiles at 65 percent, so they
  // stay readable but look inactive.
  if (instrument && instrument->PhraseGenerator().mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackOff) {
    port.FillRect(visible, colours->mMain_Back.Value(), 0.65f);
  }
  const int size = TileSize();
  if (mDropIndex >= 0 && size > 0) {
    const TRectT<int> rect = AbsoluteRect();
    // The marker stands at the left edge of the cell that the gap index names. With four columns,
    // index 4 is drawn at the start of the second row even if the pointer is at the right end of
    // the first.
    const int column = mDropIndex % TInstrumentPhraseGridView::kColumns;
    const int row = mDropIndex / TInstrumentPhraseGridView::kColumns;
    port.FillRect({rect.mX + column * size, rect.mY + row * size, kPhraseGridMarkerWidth, size},
                  colours->mSelection_Back.Value(), 1.0f);
  }
}

// ---- a tile

TInstrumentPhraseGridTileView::TInstrumentPhraseGridTileView(TInstrumentPhraseGridView* grid,
                                                             TInstrumentPhraseGenerator* generator,
                                                             TInstrumentPhrase* phrase)
    : mGenerator(generator), mPhrase(phrase), mGrid(grid) {
  // The tile's look depends on the selection, the playback mode and the key mappings, so it
  // repaints itself when one of these notifies. The grid may be null, as it is for a drag image.
  generator->mSelectedPhraseIndex.AddDidChangeNotifier<&TInstrumentPhraseGridTileView::Invalidate>(
      this, TObservable::kDeliverDirect);
  generator->mPlaybackMode.AddDidChangeNotifier<&TInstrumentPhraseGridTileView::Invalidate>(
      this, TObservable::kDeliverDirect);
  generator->PhraseMap().Mappings().GetAddedRemovedOrSwappedObservable()
      .AddDidChangeNotifier<&TInstrumentPhraseGridTileView::Invalidate>(this, TObservable::kDeliverDirect);
}

// Compares the phrase itself and not its index, so the answer stays right after phrases have
// moved.
bool TInstrumentPhraseGridTileView::IsSelectedPhrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mGenerator.Get();
  return generator && generator->GetSelectedPhrase() == mPhrase.Get();
}

bool TInstrumentPhraseGridTileView::IsMapped() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mGenerator.Get();
  if (!generator) {
    return false;
  }
  // Read at each call, since a phrase's index shifts when others are inserted, moved or removed.
  // One mapping that refers to it is enough.
  const int index = mPhrase->GetIndex();
  const TDocumentList<TInstrumentPhraseMapping>& mappings = generator->PhraseMap().Mappings();
  for (int i = 0; i < mappings.Count(); ++i) {
    if (mappings.At(i)->mPhraseIndex.Value() == index) {
      return true;
    }
  }
  return false;
}

bool TInstrumentPhraseGridTileView::SetPlayPositions(std::vector<float> positions) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The timer leads here again and again, so equal positions return early and save the repaint.
  // The result tells the caller whether something changed.
  if (positions == mPlayPositions) {
    return false;
  }
  mPlayPositions = std::move(positions);
  Invalidate();
  return true;
}

bool TInstrumentPhraseGridTileView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without capture by the tile, a right click is left to the content view, whose OnRightButtonUp
  // selects the phrase and opens the menu.
  if (modifiers & kMouseRightHeld) {
    return false;
  }
  return TControl::WantsMouseCapture(x, y, modifiers);
}

bool TInstrumentPhraseGridTileView::OnLeftButtonDown(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGridView* grid = mGrid.Get();
  if (!IsEnabled() || !HasMouseCapture() || !grid) {
    return false;
  }
  // Kept in the same absolute coordinates the drag uses, so OnMouseDrag can work out where the
  // tile was grabbed. The phrase is selected on the press, so a drag starts with its phrase
  // already selected.
  mPressPoint = {x, y};
  grid->Select(mPhrase->GetIndex());
  return true;
}

bool TInstrumentPhraseGridTileView::OnLeftDoubleClick(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGridView* grid = mGrid.Get();
  if (!grid || !IsEnabled()) {
    return false;
  }
  grid->OpenEditor();
  return true;
}

bool TInstrumentPhraseGridTileView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseGridView* grid = mGrid.Get();
  TInstrumentPhraseGenerator* generator = mGenerator.Get();
  // No new drag starts while one is running, or before the pointer movement counts as a drag
  // gesture.
  if (!grid || !generator || IsDragAndDropRunning() || !IsDragGesture(x, y)) {
    return false;
  }
  // The image is a tile of the same phrase, held where the press grabbed this one.
  TPtr<TView> image(new TInstrumentPhraseGridTileView(nullptr, generator, mPhrase.Get()));
  image->SetSize(Width(), Height());
  const TPointT<int> origin = AbsolutePosition();
  std::vector<TDragContent::TDragImage> images;
  // The offset is the press point relative to the tile: a tile at (100, 40) pressed at (112, 55)
  // gives (12, 15).
  images.push_back({image, {mPressPoint.mX - origin.mX, mPressPoint.mY - origin.mY}, false});
  const TPtr<TDragContent> content(new TInstrumentPhraseDragContent(grid, mPhrase.Get(), std::move(images)));
  if (HasMouseCapture()) {
    // The tile gives up the mouse before the drag content is set, so it no longer holds the
    // capture while the phrase is dragged.
    ReleaseMouseCapture(x, y, modifiers);
  }
  SetCurrentDragContent(content.Get());
  return true;
}

TString TInstrumentPhraseGridTileView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The tile paints only the phrase number, so the name is offered here.
  return mPhrase->GetDisplayName();
}

void TInstrumentPhraseGridTileView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  const TInstrumentPhraseGenerator* generator = mGenerator.Get();
  const TRectT<int> tile = AbsoluteRect();
  const TRectT<int> r{tile.mX + 1, tile.mY + 1, tile.mWidth - 2, tile.mHeight - 2};
  if (!colours || !generator || r.mWidth <= 0 || r.mHeight <= 0) {
    return;
  }
  TSkin* skin = TSkin::Current();
  const float radius = skin ? skin->ScaledLength(2.0f, port) : 2.0f;
  const float frame = skin ? skin->UnscaledLength(1.0f, port) : 1.0f;
  const bool selected = IsSelectedPhrase();
  const int mode = generator->mPlaybackMode.Value();
  // Selection shows in the fill alone: full strength for the selected phrase, 35 percent for the
  // others.
  port.FillRoundRect(r, colours->mAutomation_Line_Fill.Value(), selected ? 1.0f : 0.35f, radius, radius, radius,
                     radius);
  // In selective mode the selected tile draws no play markers; the identicon beside the grid is
  // visible in that mode.
  if (!mPlayPositions.empty() && !(selected && mode == TInstrumentTypes::kPhrasePlaybackSelective)) {
    const TRectT<int> clip = port.ClipRect();
    // A marker is two pixels high, so one near the end of the phrase could reach below the tile.
    // The clip cuts it off, and the former clip is put back afterwards for the edge and the text.
    port.IntersectClipRect(r);
    for (const float p : mPlayPositions) {
      // The fraction becomes a distance from the top, cut to whole pixels: 0.25 in a tile 48 high
      // puts the marker 12 pixels down.
      port.FillRect({r.mX + 1, r.mY + static_cast<int>(static_cast<float>(r.mHeight) * p), r.mWidth - 2, 2},
                    colours->mAutomation_Marker_Play.Value(), 1.0f);
    }
    port.SetClipRect(clip);
  }
  port.DrawRoundRect(r, colours->mAutomation_Line_Edge.Value(), 1.0f, frame, radius, radius, radius, radius);
  // Numbers shown start at one and are hexadecimal with at least two digits, so index 9 reads 0A
  // and index 15 reads 10.
  DrawTextInRect(port, r, IntToString(mPhrase->GetIndex() + 1, TString(u"%.2X")), 2,
                 colours->mAutomation_Point.Value(), 0);
  // The thin line near the lower edge marks a phrase with at least one key mapping, and appears
  // only in keymap mode.
  if (mode == TInstrumentTypes::kPhrasePlaybackKeymap && IsMapped()) {
    port.FillRect({tile.mX + 4, tile.mY + tile.mHeight - 5, tile.mWidth - 8, 1}, colours->mAutomation_Point.Value(),
                  1.0f);
  }
}
