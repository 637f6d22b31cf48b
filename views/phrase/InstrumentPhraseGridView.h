#pragma once

// The phrase grid: every phrase of the selected instrument as a numbered square tile, three per
// row, in a vertically scrolling area with a minus and a plus button and a scroll bar beside it,
// and in "Selective" playback mode the identicon of the selected phrase at its left. A click
// selects a tile's phrase, a double click opens the phrase editor, a drag moves (or with
// Control copies) the phrase to another place of the grid. Each tile shows where its phrase is
// playing now as thin bars.
//
//   TPtr<TInstrumentPhraseGridView> grid = new TInstrumentPhraseGridView(song, 0, doors.mPlayPositions);
//   grid->SetCompact(true);     // narrower; the owner notifies ResizeObservable (code 3)
//   grid->Insert(false);        // what the plus button and the Insert key do
//
// The play bars of all tiles come from one query of the playing song per frame, through the
// door to the engine's play positions (the identicon's too). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "document/Observable.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/hooks/Door.h"
#include "views/phrase/InstrumentPhraseDragContents.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class TBackgroundView;
class TButton;
class TEnginePlayPositions;
class TInstrumentPhrase;
class TInstrumentPhraseGenerator;
class TInstrumentPhraseGridContentView;
class TInstrumentPhraseIdenticonView;
class TKeyboardKey;
class TKorvaneInstrument;
class TKorvaneSong;
class TScrollBar;
class TScrollerView;

class TInstrumentPhraseGridView : public TFocusRootView {
public:
  static constexpr int kWidth = 168;
  static constexpr int kCompactWidth = 112;
  static constexpr int kHeight = 76;
  static constexpr int kIdenticonWidth = 22;
  static constexpr int kSpacing = 2;
  static constexpr int kMargin = 2;
  static constexpr int kButtonSize = 18;
  static constexpr int kScrollStep = 22;
  static constexpr int kColumns = 3;

  TInstrumentPhraseGridView(TKorvaneSong* song, int kind,
                            const TDoor<TEnginePlayPositions>& playPositions = {});

  int Kind() const { return mKind; }
  bool IsCompact() const { return mCompact; }
  // Resizes the grid to the presentation's content size.
  void SetCompact(bool compact);
  // The width of the grid's own presentation, with the identicon while it shows.
  int ContentWidth() const;
  bool TakesKeyboardFocus() const { return !mCompact; }
  // Notified with code 3 when the content width changed (by the grid for the identicon, by
  // its owner for the compact presentation).
  TObservableBang& ResizeObservable() { return mResized; }

  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnResized() override;
  TRectT<int> FocusRect() const override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;

  // ---- phrase operations (each one undo step of the generator)
  // A new phrase after the selected one (appended without one), a script with the flag.
  void Insert(bool script);
  void Duplicate();
  void Delete();
  void Select(int index);
  void OpenEditor();
  // Restarts the selected phrase's preview through the phrase editor.
  void Preview();
  bool HasSelectedTile() const;

  TInstrumentPhraseGenerator* Generator() const;
  TKorvaneInstrument* Instrument() const;
  TKorvaneSong* Song() const { return mSong.Get(); }
  TInstrumentPhraseIdenticonView& Identicon() const { return *mIdenticon; }
  TInstrumentPhraseGridContentView& Content() const { return *mContent; }
  TScrollerView& Scroller() const { return *mScroller; }
  TButton& MinusButton() const { return *mMinus; }
  TButton& PlusButton() const { return *mPlus; }
  TScrollBar& ScrollBar() const { return *mScrollBar; }

private:
  void Layout();
  void OnPlaybackModeChanged(TObservable* sender, int code);
  void FollowSelectedInstrument();
  void AttachInstrument();
  bool RefuseBeyondLimit() const;
  int ScrollPosition() const;
  void SetScrollPosition(int position);
  int ViewportHeight() const;
  int ContentHeight() const;

  TWeakPtr<TKorvaneSong> mSong;
  int mKind;
  bool mCompact = false;
  TObservableBang mResized;
  TPtr<TBackgroundView> mFrameBackground;
  TPtr<TInstrumentPhraseIdenticonView> mIdenticon;
  TPtr<TScrollerView> mScroller;
  TPtr<TInstrumentPhraseGridContentView> mContent;
  TPtr<TButton> mMinus;
  TPtr<TButton> mPlus;
  TPtr<TScrollBar> mScrollBar;
  TWeakPtr<TKorvaneInstrument> mWatchedInstrument;
};

class TInstrumentPhraseGridTileView;

class TInstrumentPhraseGridContentView : public TScrollableContentView {
public:
  TInstrumentPhraseGridContentView(TInstrumentPhraseGridView* grid,
                                   const TDoor<TEnginePlayPositions>& playPositions);

  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragEnter(int x, int y, TDragContent* content) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragLeave(int x, int y, TDragContent* content) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void Draw(TSurface& port) override;
  void DrawOverlay(TSurface& port) override;
  void OnTimerTick() override;
  void OnViewportChanged() override;

  // Window coordinates; -1 outside the view.
  int DropIndexAt(int x, int y) const;
  int DropIndex() const { return mDropIndex; }
  int TileSize() const;
  const std::deque<TPtr<TInstrumentPhraseGridTileView>>& Tiles() const { return mTiles; }
  TInstrumentPhraseGridTileView* TileAt(int index) const;
  // The tile of the generator's selected phrase, or null.
  TInstrumentPhraseGridTileView* SelectedTile() const;
  void ScrollSelectedTileIntoView();
  void LayoutTiles();
  // The menu's own entries as they are at this moment (the scripting tools' entries follow
  // when it opens).
  TContextMenuEntries ContextMenuEntries();
  // How often the playing song was asked for positions (once per frame at most).
  int PositionQueryCount() const { return mPositionQueries; }
  // One frame's play positions for every tile, from one query of the playing song: the timer
  // calls it.
  void RefreshPlayPositions();
  // Hands each tile the lines of the snapshot that play its phrase, as fractions of the
  // phrase's length.
  void ApplyPlayPositions(const std::vector<std::pair<int, int32_t>>& snapshot);
  TInstrumentPhraseGridView* Grid() const { return mGrid.Get(); }

private:
  void Attach();
  void Detach();
  void SyncTiles();
  void FollowPhraseList();
  void OnPlaybackModeChanged(TObservable* sender, int code);
  void SetDropIndex(int index);
  void ShowContextMenu(int x, int y);
  void SelectRelative(int target);

  std::deque<TPtr<TInstrumentPhraseGridTileView>> mTiles;
  int mDropIndex = -1;
  TWeakPtr<TKorvaneSong> mSong;
  TWeakPtr<TInstrumentPhraseGridView> mGrid;
  TWeakPtr<TKorvaneInstrument> mInstrument;
  // (phrase index, line) of every note column that plays the instrument's phrases now.
  std::vector<std::pair<int, int32_t>> mSnapshot;
  int mPositionQueries = 0;
  TDoor<TEnginePlayPositions> mPlayPositions;
};

class TInstrumentPhraseGridTileView : public TControl {
public:
  TInstrumentPhraseGridTileView(TInstrumentPhraseGridView* grid, TInstrumentPhraseGenerator* generator,
                                TInstrumentPhrase* phrase);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  TString TooltipText() const override;

  TInstrumentPhrase* Phrase() const { return mPhrase.Get(); }
  bool IsSelectedPhrase() const;
  // True when the positions differ from the shown ones (then the tile redraws).
  bool SetPlayPositions(std::vector<float> positions);
  const std::vector<float>& PlayPositions() const { return mPlayPositions; }
  // Whether a key mapping of the phrase map plays this tile's phrase.
  bool IsMapped() const;

private:
  std::vector<float> mPlayPositions;
  TWeakPtr<TInstrumentPhraseGenerator> mGenerator;
  TPtr<TInstrumentPhrase> mPhrase;
  TWeakPtr<TInstrumentPhraseGridView> mGrid;
  TPointT<int> mPressPoint{0, 0};
};
