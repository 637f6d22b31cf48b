// The phrase grid and its identicon strip, driven with synthetic mouse and key events: tile
// selection, the limit of 126 phrases, insert/duplicate/delete/move as single undo steps,
// drops from this and another instrument, the playback-mode looks and the play bars.

#include "views/phrase/InstrumentPhraseGridView.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "base/desktop/StatusMessages.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhrasePreviewStartCounter.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/common/IdenticonViews.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/InstrumentPhraseIdenticonView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// These codes go unchanged into TKeyboardKey through Key(). They have to match what the grid's key
// handling compares against: a wrong value still compiles and just sends another key.
constexpr int kGridKeyPageDown = 98;
constexpr int kGridKeyHome = 99;
constexpr int kGridKeyEnd = 100;
constexpr int kGridKeyInsert = 101;
constexpr int kGridKeyDelete = 102;
constexpr int kGridKeyReturn = 104;
constexpr int kGridKeyD = 14;
constexpr int kGridKeyRight = 96;
constexpr int kGridKeyDown = 94;

// Adds a grid, a status recorder and input helpers to the phrase editor fixture. The usual path is
// MakeGrid(), then Click() or Key(), then a look at the model through Names(), Selected(),
// GeneratorXml() and UndoName(), and at the view through Content(). Helpers that go through
// Content() need MakeGrid() first, because mGrid is null until then. The tests of the identicon
// strip place that view alone and do without mGrid.
class InstrumentPhraseGridViewTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    CopyShippedIcons({"Minus.bmp", "Plus.bmp"});
    SetStatusHandler(&RecordStatus, this);
    // Set on the shared preferences instance, so each test of this fixture starts with the same
    // value, whatever ran before it.
    TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame = false;
  }
  void TearDown() override {
    // The handler was registered with this fixture as its context. It must be gone before the
    // fixture object is destroyed, or a later message would be written through a dangling pointer.
    SetStatusHandler(nullptr, nullptr);
    // The fixture gives up its reference to the grid before the base class takes down what the
    // grid was built on.
    mGrid = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  // Static because the handler is a plain function with a context pointer; the context is the
  // fixture passed in SetUp(). Text and severity are kept in the order of arrival, so tests can
  // count messages as well as read them.
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<InstrumentPhraseGridViewTest*>(context)->mGridStatus.push_back({text.ToStdString(TString::kEncodingUtf8), severity});
  }
  // Phrases made before the grid, the first one selected, the undo history cleared.
  TInstrumentPhraseGridView& MakeGrid(int phrases, int height = 200) {
    // Inserting at index i while the list holds i phrases appends, so the phrases end up at 0 to
    // phrases - 1.
    for (int i = 0; i < phrases; ++i) {
      Generator().InsertPhrase(i);
    }
    if (phrases > 0) {
      Generator().SelectPhrase(0);
    }
    // Clearing comes after the setup edits. From here on CanUndo() and UndoName() speak only of
    // what the test itself does.
    mSong->ClearUndoHistory();
    mGrid = PlaceView(new TInstrumentPhraseGridView(mSong.Get(), 0), {10, 10, 168, height});
    return *mGrid;
  }
  TInstrumentPhraseGridContentView& Content() const { return mGrid->Content(); }
  // The rectangle is read anew on each call, in the frame's coordinates that Press() takes. Fetch
  // the point again after scrolling or after a change to the list, as the tile may have moved.
  TPointT<int> TileCentre(int index) const {
    const TRectT<int> rect = Content().TileAt(index)->AbsoluteRect();
    return {rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2};
  }
  // Each event in its own maneuver, as the application delivers them.
  void Click(const TPointT<int>& at, int modifiers = 0) {
    // Press and release share one scope, so a click that edits the song gives a single undo step.
    // The modifiers go to the press alone; a test that needs them at the release can't use this
    // helper.
    const TManeuverScope step(mSong.Get());
    Press(at.mX, at.mY, modifiers);
    Release(at.mX, at.mY);
  }
  void Key(int code, int modifiers = 0) {
    {
      // The key is sent twice, with 0 and then 1 as the second argument, and only the first call
      // runs inside a maneuver. The tests rely on the pair acting once: at the phrase limit each
      // Key() brings one message, not two.
      const TManeuverScope step(mSong.Get());
      mFrame->OnKeyDown(TKeyboardKey(code, modifiers), 0, 0);
    }
    mFrame->OnKeyDown(TKeyboardKey(code, modifiers), 1, 0);
  }
  // Focus is gained by a real click on tile 0, which also selects phrase 0. Tests that need
  // another selection must therefore set it after this call. At least one phrase must exist. A
  // failed ASSERT here leaves only this helper, not the calling test.
  void FocusGrid() {
    const TPointT<int> at = TileCentre(0);
    Click(at);
    ASSERT_TRUE(mGrid->HasFocus());
  }
  // An index from 0, or -1 when no phrase is selected.
  int Selected() const { return Generator().mSelectedPhraseIndex.Value(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Generator().Phrases().Count(); ++i) {
      names.push_back(Generator().Phrases().At(i)->mName.Value().ToStdString(TString::kEncodingUtf8));
    }
    return names;
  }
  // The phrase list and the phrase map as saved. The selected index is left out: it is view
  // state that undo does not record, and it is checked on its own.
  std::string GeneratorXml() const {
    std::vector<uint8_t> bytes;
    Generator().SaveToXmlMemory(bytes, 0);
    std::string xml(bytes.begin(), bytes.end());
    // Cuts from the opening tag up to the line break, which relies on the element standing on a
    // line of its own. If the tag is missing, both searches give npos and the text is returned
    // whole.
    const size_t start = xml.find("<SelectedPhraseIndex>");
    const size_t end = xml.find('\n', start);
    if (start != std::string::npos && end != std::string::npos) {
      xml.erase(start, end - start);
    }
    return xml;
  }
  // Stricter than a range check: -1 is valid only for an empty list, so a list with phrases must
  // have one selected. Used after undo, where the exact index isn't promised but must not point
  // outside the restored list.
  bool SelectionIsValid() const {
    const int count = Generator().Phrases().Count();
    return count == 0 ? Selected() == -1 : Selected() >= 0 && Selected() < count;
  }
  std::string UndoName() const { return mSong->UndoChain().UndoName().ToStdString(TString::kEncodingUtf8); }
  // Names every phrase so that order changes show.
  void NamePhrases() {
    for (int i = 0; i < Generator().Phrases().Count(); ++i) {
      Generator().Phrases().At(i)->mName = TString(("P" + std::to_string(i)).c_str(), TString::kEncodingUtf8);
    }
    // The names are part of the starting state, so the first undo in a test must not reach them.
    mSong->ClearUndoHistory();
  }

  struct TShown {
    std::string mText;
    int mSeverity;
  };
  // Grows over the whole test. Clear it right before the steps whose messages are counted.
  std::vector<TShown> mGridStatus;
  // Null until MakeGrid() and again from TearDown() on.
  TPtr<TInstrumentPhraseGridView> mGrid;
};

}  // namespace

TEST_F(InstrumentPhraseGridViewTest, TilesFollowThePhrasesThreePerRow) {
  TInstrumentPhraseGridView& grid = MakeGrid(5);
  ASSERT_EQ(Content().Tiles().size(), 5u);
  const int s = Content().TileSize();
  // Integer division, so up to two pixels of the viewport's width may stay unused at the right.
  EXPECT_EQ(s, Content().GetViewportRect().mWidth / 3);
  // With three tiles per row, index 3 is row 1, column 0, and index 4 is row 1, column 1.
  EXPECT_EQ(Content().TileAt(3)->Position(), (TPointT<int>{0, s}));
  EXPECT_EQ(Content().TileAt(4)->Position(), (TPointT<int>{s, s}));
  EXPECT_EQ(Content().TileAt(2)->TooltipText().ToStdString(TString::kEncodingUtf8),
            Generator().Phrases().At(2)->GetDisplayName().ToStdString(TString::kEncodingUtf8));
  Click(TileCentre(4));
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(Content().SelectedTile(), Content().TileAt(4));
  EXPECT_TRUE(grid.MinusButton().IsEnabled());
}

// Four routes are tried: the Insert key, the plus button, a direct call of Duplicate() and Ctrl+D.
// Each must be refused with one message of severity 1 and must leave no undo step behind, not even
// an empty one.
TEST_F(InstrumentPhraseGridViewTest, TheLimitOf126RefusesEveryWayOfAdding) {
  TInstrumentPhraseGridView& grid = MakeGrid(126);
  FocusGrid();
  // Focusing clicks a tile, so anything reported up to here is dropped and the count of 4 covers
  // the four attempts alone.
  mGridStatus.clear();
  Key(kGridKeyInsert);
  Click({grid.PlusButton().AbsoluteRect().mX + 9, grid.PlusButton().AbsoluteRect().mY + 9});
  grid.Duplicate();
  Key(kGridKeyD, TKeyboardKey::kControlModifier);
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  ASSERT_EQ(mGridStatus.size(), 4u);
  for (const TShown& shown : mGridStatus) {
    EXPECT_EQ(shown.mText, "Sorry, only up to 126 phrases are supported per instrument. Please remove a phrase first.");
    EXPECT_EQ(shown.mSeverity, 1);
  }
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(InstrumentPhraseGridViewTest, InsertAppendsWithoutSelectionAndInsertsAfterTheSelectedOne) {
  MakeGrid(4);
  FocusGrid();
  // Takes back the selection of phrase 0 that FocusGrid() made. With -1 the new phrase goes to the
  // end: four phrases, so index 4.
  Generator().SelectPhrase(-1);
  mSong->ClearUndoHistory();
  const std::string before = GeneratorXml();
  Key(kGridKeyInsert);
  ASSERT_EQ(Generator().Phrases().Count(), 5);
  EXPECT_EQ(Selected(), 4) << "appended and selected";
  EXPECT_EQ(UndoName(), "Insert Phrase");
  mSong->Undo();
  EXPECT_TRUE(GeneratorXml() == before);
  // Only validity is checked, since the selected index is not part of what undo restores.
  EXPECT_TRUE(SelectionIsValid());

  // The undo brought the list back to four phrases. With 2 selected the new one lands at 3, and
  // the old phrase 3 moves to 4.
  Generator().SelectPhrase(2);
  mSong->ClearUndoHistory();
  Key(kGridKeyInsert);
  EXPECT_EQ(Generator().Phrases().Count(), 5);
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Content().SelectedTile(), Content().TileAt(3));
  EXPECT_EQ(Content().Tiles().size(), 5u);
  EXPECT_EQ(Generator().Phrases().At(3)->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModePattern);
}

TEST_F(InstrumentPhraseGridViewTest, ThePlusButtonWithAltAtTheClickMakesAScript) {
  TInstrumentPhraseGridView& grid = MakeGrid(1);
  const TRectT<int> plus = grid.PlusButton().AbsoluteRect();
  // Click() passes Alt to the press only, so the button has to take note of the modifier there and
  // not at the release.
  Click({plus.mX + 9, plus.mY + 9}, kMouseAlt);
  ASSERT_EQ(Generator().Phrases().Count(), 2);
  EXPECT_EQ(Generator().Phrases().At(1)->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(UndoName(), "Insert Phrase");
  // The second click has no Alt and must give an ordinary pattern phrase: the modifier of the
  // earlier click may not linger. Phrase 1 is selected by now, so the new one is at index 2.
  Click({plus.mX + 9, plus.mY + 9});
  ASSERT_EQ(Generator().Phrases().Count(), 3);
  EXPECT_EQ(Generator().Phrases().At(2)->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModePattern);
}

TEST_F(InstrumentPhraseGridViewTest, DuplicateAndDeleteAreSingleUndoSteps) {
  MakeGrid(3);
  NamePhrases();
  FocusGrid();
  Generator().SelectPhrase(1);
  mSong->ClearUndoHistory();
  const std::string before = GeneratorXml();
  Key(kGridKeyD, TKeyboardKey::kControlModifier);
  // The copy goes directly behind its source, 1 to 2, and its name gets a "#" in front; P2 moves
  // on to 3.
  EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "P1", "#P1", "P2"}));
  EXPECT_EQ(Selected(), 2) << "the copy is selected";
  EXPECT_EQ(UndoName(), "Duplicate Phrase");
  mSong->Undo();
  EXPECT_TRUE(GeneratorXml() == before);
  EXPECT_EQ(Content().Tiles().size(), 3u);
  EXPECT_TRUE(SelectionIsValid());

  // Selected again by hand, because the undo above doesn't promise which phrase is selected
  // afterwards.
  Generator().SelectPhrase(1);
  Key(kGridKeyDelete);
  EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "P2"}));
  EXPECT_EQ(UndoName(), "Delete Phrase");
  // Index 1 was deleted, so the selection steps back to 0 rather than on to P2, which has taken
  // over index 1.
  EXPECT_EQ(Selected(), 0) << "the phrase before the deleted one";
  mSong->Undo();
  EXPECT_TRUE(GeneratorXml() == before);
  EXPECT_TRUE(SelectionIsValid());
}

TEST_F(InstrumentPhraseGridViewTest, DeletingTheLastPhraseShowsTheEmptyText) {
  TInstrumentPhraseGridView& grid = MakeGrid(1);
  const TRectT<int> minus = grid.MinusButton().AbsoluteRect();
  Click({minus.mX + 9, minus.mY + 9});
  EXPECT_EQ(Generator().Phrases().Count(), 0);
  EXPECT_TRUE(Content().Tiles().empty());
  EXPECT_FALSE(grid.MinusButton().IsEnabled());
  // The text is drawn in two lines: the middle of the grid holds text pixels above and below
  // its centre line.
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->PaintDirtyRects(*surface);
  // The first paint handles what the deletion left dirty; after Invalidate() the second one covers
  // the whole frame, so the empty grid is drawn in full.
  mFrame->Invalidate();
  mFrame->PaintDirtyRects(*surface);
  const TRectT<int> viewport = Content().AbsoluteRect();
  // With no tiles there is nothing to drop before or behind, so a point in the viewport must map
  // to 0, the one index at which an empty list can take a phrase.
  EXPECT_EQ(Content().DropIndexAt(viewport.mX + 5, viewport.mY + 5), 0);
  mSong->Undo();
  // The tile must come back from the model's change alone; the test doesn't refresh the view.
  EXPECT_EQ(Content().Tiles().size(), 1u);
}

// One pass for each operation, on the same list. This works because each pass ends by undoing its
// edit, which also keeps the points computed before the loop valid for the second pass.
TEST_F(InstrumentPhraseGridViewTest, DraggingTileZeroBehindTheLastMovesOrCopiesIt) {
  MakeGrid(4);
  NamePhrases();
  const TPointT<int> grab = TileCentre(0);
  const TRectT<int> last = Content().TileAt(3)->AbsoluteRect();
  // Tile 3 is the first of the second row, so two pixels to its right lies the empty slot after
  // it. Dropping there means index 4, one past the last phrase.
  const TPointT<int> behind{last.mX + last.mWidth + 2, last.mY + last.mHeight / 2};
  for (const int operation : {kDragMove, kDragCopy}) {
    const std::string before = GeneratorXml();
    {
      const TManeuverScope step(mSong.Get());
      Press(grab.mX, grab.mY);
    }
    // The pointer must move away from the press before a drag begins; 12 pixels each way are
    // enough here.
    Drag(grab.mX + 12, grab.mY + 12);
    ASSERT_TRUE(IsDragAndDropRunning());
    // Holding a reference keeps the content alive for the calls below, also once the current drag
    // content is reset.
    const TPtr<TDragContent> content = CurrentDragContent();
    ASSERT_EQ(content->ContentType().ToStdString(TString::kEncodingUtf8), "InstrumentPhrase");
    ASSERT_TRUE(Content().AcceptsDrop(behind.mX, behind.mY, content.Get(), operation));
    {
      // Enter and drop are called directly on the content view, within one maneuver, so the whole
      // drop must be a single undo step.
      const TManeuverScope step(mSong.Get());
      Content().OnDragEnter(behind.mX, behind.mY, content.Get());
      EXPECT_EQ(Content().DropIndex(), 4);
      Content().OnDrop(behind.mX, behind.mY, content.Get(), operation);
    }
    // As the test delivered the drop itself, it must also end the drag and let go of the mouse
    // capture. Otherwise the second pass would start with the first drag still running.
    SetCurrentDragContent(nullptr);
    ReleaseMouseCapture(behind.mX, behind.mY, 0);
    EXPECT_EQ(Content().DropIndex(), -1);
    if (operation == kDragMove) {
      // A move counts the target index before the phrase is taken out: P0 dropped at 4 ends at 3,
      // as the other three close the gap.
      EXPECT_EQ(Names(), (std::vector<std::string>{"P1", "P2", "P3", "P0"}));
      EXPECT_EQ(UndoName(), "Move Phrase");
    } else {
      EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "P1", "P2", "P3", "#P0"}));
      EXPECT_EQ(UndoName(), "Duplicate Phrase");
    }
    EXPECT_EQ(Content().Tiles().size(), Names().size());
    mSong->Undo();
    EXPECT_TRUE(GeneratorXml() == before) << "one undo step restores the list";
    EXPECT_TRUE(SelectionIsValid());
    // Gives the copy pass a fresh history, without the undone move.
    mSong->ClearUndoHistory();
  }
}

// AcceptsDrop() is left out on purpose of the calls below: entering and dropping must each turn
// down a foreign phrase on their own. Copying is used, which would leave the other instrument
// intact even if it were allowed, so this instrument's XML is what shows the refusal.
TEST_F(InstrumentPhraseGridViewTest, APhraseOfAnotherInstrumentIsNotDropped) {
  MakeGrid(2);
  const TPtr<TKorvaneInstrument> other(new TKorvaneInstrument());
  mSong->Instruments().AppendNode(other.Get());
  other->PhraseGenerator().InsertPhrase(0);
  mSong->ClearUndoHistory();
  const std::string before = GeneratorXml();
  const TPtr<TDragContent> content(
      new TInstrumentPhraseDragContent(mGrid.Get(), other->PhraseGenerator().Phrases().At(0), {}));
  const TPointT<int> at = TileCentre(1);
  Content().OnDragEnter(at.mX, at.mY, content.Get());
  Content().OnDrop(at.mX, at.mY, content.Get(), kDragCopy);
  EXPECT_TRUE(GeneratorXml() == before);
  EXPECT_EQ(other->PhraseGenerator().Phrases().Count(), 1);
  EXPECT_FALSE(mSong->CanUndo());
  // No insertion mark may remain from the enter that was refused.
  EXPECT_EQ(Content().DropIndex(), -1);
}

TEST_F(InstrumentPhraseGridViewTest, KeysNavigateTheTiles) {
  MakeGrid(10);
  FocusGrid();
  struct TCase {
    int mFrom;
    int mKey;
    int mExpected;
  };
  // Ten tiles make rows 0-2, 3-5, 6-8 and a last row with 9 alone. Down from 8 would reach 11 and
  // is held at 9; Right from 9 has nowhere to go and stays.
  for (const TCase& c : {TCase{5, kGridKeyHome, 0}, TCase{2, kGridKeyEnd, 9}, TCase{2, kGridKeyPageDown, 9},
                         TCase{0, kGridKeyRight, 1}, TCase{8, kGridKeyDown, 9}, TCase{9, kGridKeyRight, 9}}) {
    Generator().SelectPhrase(c.mFrom);
    Key(c.mKey);
    EXPECT_EQ(Selected(), c.mExpected) << "key " << c.mKey << " from " << c.mFrom;
  }
}

TEST_F(InstrumentPhraseGridViewTest, ReturnPreviewsTheSelectedTileThroughThePhraseEditor) {
  const TFakePlayerEngine engine;
  const TPtr<TInstrumentPhraseEditorView> editor =
      PlaceView(new TInstrumentPhraseEditorView(mSong.Get(), RegisteredEditorDoors()), {200, 10, 180, 200});
  MakeGrid(3);
  FocusGrid();
  Generator().SelectPhrase(2);
  // Start from zero, so that the 1 after the key stands for this preview and nothing earlier.
  ASSERT_EQ(editor->PreviewStartCounter()->Pending(), 0);
  Key(kGridKeyReturn);
  EXPECT_EQ(editor->PreviewStartCounter()->Pending(), 1) << "one start asked of the engine";
  // One request although Key() sends the code twice: the second call must not start the preview
  // again.
  ASSERT_EQ(engine.mPhrasePreviews.size(), 1u);
  EXPECT_EQ(engine.mPhrasePreviews[0].mPhrase, 2);
  EXPECT_EQ(Selected(), 2);
}

// Without a handler the double click sets the instrument's visibility flag; with one, the handler
// runs instead. The flag is put back to false in between, or the last check couldn't tell that it
// was left alone.
TEST_F(InstrumentPhraseGridViewTest, DoubleClickOpensTheEditorThroughTheHandlerOrTheInstrument) {
  TInstrumentPhraseGridView& grid = MakeGrid(2);
  {
    const TManeuverScope step(mSong.Get());
    DoubleClick(TileCentre(1).mX, TileCentre(1).mY);
  }
  EXPECT_TRUE(mSong->SelectedInstrument()->mPhraseEditorVisible.Value());
  mSong->SelectedInstrument()->mPhraseEditorVisible = false;
  int opened = 0;
  // The handler is set on the identicon strip, yet a double click on a tile has to use it as well.
  grid.Identicon().SetOpenEditorHandler([&opened] { ++opened; });
  DoubleClick(TileCentre(0).mX, TileCentre(0).mY);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(mSong->SelectedInstrument()->mPhraseEditorVisible.Value());
}

TEST_F(InstrumentPhraseGridViewTest, SelectiveModeShowsTheIdenticonAndNotifiesTheWiderSize) {
  // Set before MakeGrid(), so the grid is built with the strip hidden and the width measured below
  // is the narrow one.
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackOff);
  TInstrumentPhraseGridView& grid = MakeGrid(3);
  EXPECT_FALSE(grid.Identicon().IsVisible());
  const int width = grid.ContentWidth();
  int notified = 0;
  struct TCounter : TObserver {
    TCounter() : TObserver(kThreadRoleGui) {}
    int* mCount = nullptr;
    // Adds 1 for code 3 and 0 for other codes, so unrelated notifications don't disturb the count.
    void On(TObservable*, int code) { *mCount += code == 3; }
  };
  const TPtr<TCounter> counter(new TCounter());
  counter->mCount = &notified;
  // Direct delivery calls the observer within the mode change, so the count can be read right
  // after it.
  grid.ResizeObservable().AddNotifier(counter.Get(), &TCounter::On, TObservable::kDeliverDirect);
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
  EXPECT_TRUE(grid.Identicon().IsVisible());
  EXPECT_EQ(grid.ContentWidth(), width + TInstrumentPhraseGridView::kIdenticonWidth + 2);
  EXPECT_EQ(notified, 1);
  EXPECT_LT(grid.Identicon().AbsoluteRect().mX, Content().AbsoluteRect().mX) << "left of the grid";
}

TEST_F(InstrumentPhraseGridViewTest, PlayBarsComeFromOneQueryAndSkipTheSelectedTileInSelectiveMode) {
  MakeGrid(3);
  TInstrumentPhraseGridTileView& tile = *Content().TileAt(1);
  // The return value tells whether the positions changed.
  EXPECT_TRUE(tile.SetPlayPositions({0.5f}));
  EXPECT_FALSE(tile.SetPlayPositions({0.5f})) << "unchanged positions do not redraw";
  // Without a player engine every tile's list empties, and the playing song is not asked.
  Content().RefreshPlayPositions();
  EXPECT_TRUE(tile.PlayPositions().empty());
  EXPECT_EQ(Content().PositionQueryCount(), 0);
  // One snapshot of (phrase, line) pairs feeds every tile.
  Generator().Phrases().At(2)->SetNumberOfLines(16);
  // Pairs are matched to tiles by phrase index, and the position is the line divided by the
  // phrase's number of lines. Phrase 2 has 16 lines, so 4 and 12 give 0.25 and 0.75, in the order
  // given. Phrase 0 gives 8 / 32 = 0.25. No pair names phrase 1, so its list is empty.
  Content().ApplyPlayPositions({{2, 4}, {0, 8}, {2, 12}});
  EXPECT_EQ(Content().TileAt(0)->PlayPositions(), (std::vector<float>{0.25f}));
  EXPECT_TRUE(Content().TileAt(1)->PlayPositions().empty());
  EXPECT_EQ(Content().TileAt(2)->PlayPositions(), (std::vector<float>{0.25f, 0.75f}));
  // The selected tile in "Selective" mode draws no bars (the identicon shows them): its pixels
  // equal those of the same tile without positions.
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
  Generator().SelectPhrase(2);
  // Draws the whole frame and cuts out tile 2, so the comparison sees the tile as it appears among
  // its parents and neighbours.
  const auto drawTile = [this] {
    const TRectT<int> rect = Content().TileAt(2)->AbsoluteRect();
    const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*full);
    const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
    surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
    return CaptureSurfaceImage(*surface);
  };
  const auto withBars = drawTile();
  Content().ApplyPlayPositions({});
  EXPECT_TRUE(drawTile() == withBars);
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  // A new reference picture is taken because the mode itself may change the look of the tile. Only
  // the bar may differ between this and the next one.
  const auto keymapWithout = drawTile();
  Content().ApplyPlayPositions({{2, 4}});
  EXPECT_FALSE(drawTile() == keymapWithout) << "other modes draw the bars of the selected tile";
}

// ---- the identicon strip

TEST_F(InstrumentPhraseGridViewTest, TheIdenticonFollowsTheSelectedPhraseAndItsName) {
  AddPhrase(16);
  TInstrumentPhrase& second = AddPhrase(32);
  Generator().SelectPhrase(0);
  const TPtr<TInstrumentPhraseIdenticonView> strip =
      PlaceView(new TInstrumentPhraseIdenticonView(mSong.Get()), {10, 10, 22, 200});
  TTrackIdenticonView* first = strip->Identicon();
  ASSERT_NE(first, nullptr);
  // Keeps the old identicon alive. Were it freed, the new one could be created at the same address
  // and the comparison of pointers below would fail by chance.
  const TPtr<TTrackIdenticonView> held(first);
  Generator().SelectPhrase(1);
  EXPECT_EQ(strip->AttachedPhrase(), &second);
  EXPECT_NE(strip->Identicon(), first) << "a new identicon at once";
  EXPECT_EQ(strip->Identicon()->Parent(), strip.Get());
  // Clears what the change of selection left dirty, so the check sees the effect of the renaming
  // only.
  ClearDirty();
  second.mName = TString(u"Lead");
  EXPECT_TRUE(Dirty(*strip)) << "renaming redraws the name";
  EXPECT_EQ(strip->DisplayedName().ToStdString(TString::kEncodingUtf8),
            second.GetDisplayName().ToStdString(TString::kEncodingUtf8));
  second.mName = TString(u"A very long phrase name that cannot fit into the strip at all, not even turned");
  // A name too long for the 200 pixel strip is shortened for display and ends in a dot; the phrase
  // keeps its full name.
  const std::string cut = strip->DisplayedName().ToStdString(TString::kEncodingUtf8);
  EXPECT_LT(cut.size(), second.GetDisplayName().ToStdString(TString::kEncodingUtf8).size());
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut.back(), '.') << cut;
}

TEST_F(InstrumentPhraseGridViewTest, WithoutASelectedPhraseTheStripShowsOnlyItsBackground) {
  const TPtr<TInstrumentPhraseIdenticonView> strip =
      PlaceView(new TInstrumentPhraseIdenticonView(mSong.Get()), {10, 10, 22, 200});
  EXPECT_EQ(strip->Identicon(), nullptr);
  // An update without a phrase must return before it counts, so the counter stays at 0 here and
  // moves to 1 only once a phrase is there.
  strip->OnUpdate();
  EXPECT_EQ(strip->PositionUpdateCount(), 0);
  EXPECT_EQ(strip->DisplayedName().ToStdString(TString::kEncodingUtf8), "");
  // The strip already exists at this point and has to pick up the first phrase by itself.
  AddPhrase(16);
  EXPECT_NE(strip->Identicon(), nullptr);
  strip->OnUpdate();
  EXPECT_EQ(strip->PositionUpdateCount(), 1);
}

TEST_F(InstrumentPhraseGridViewTest, TheStripsDoubleClickUsesTheHandlerElseShowsTheEditor) {
  AddPhrase(16);
  const TPtr<TInstrumentPhraseIdenticonView> strip =
      PlaceView(new TInstrumentPhraseIdenticonView(mSong.Get()), {10, 10, 22, 200});
  // The point lies inside the strip, which spans x 10 to 31 and y 10 to 209.
  DoubleClick(20, 50);
  EXPECT_TRUE(mSong->SelectedInstrument()->mPhraseEditorVisible.Value());
  mSong->SelectedInstrument()->mPhraseEditorVisible = false;
  int opened = 0;
  strip->SetOpenEditorHandler([&opened] { ++opened; });
  DoubleClick(20, 50);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(mSong->SelectedInstrument()->mPhraseEditorVisible.Value());
}

TEST_F(InstrumentPhraseGridViewTest, TheGridMatchesItsGoldenImage) {
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
  TInstrumentPhraseGridView& grid = MakeGrid(10, 160);
  Generator().SelectPhrase(3);
  const TPtr<TInstrumentPhraseMapping> mapping(new TInstrumentPhraseMapping());
  // Indices start at 0 while the tiles count from 1: index 6 is tile 07, just as the selected 3 is
  // 04 and the playing 5 is 06.
  mapping->mPhraseIndex = 6;
  Generator().PhraseMap().Mappings().AppendNode(mapping.Get());
  Content().TileAt(5)->SetPlayPositions({0.25f, 0.625f});
  mFrame->RefreshLinkedValues();
  const TRectT<int> rect = grid.AbsoluteRect();
  const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
  // Drawn as a full frame and then cut to the grid's rectangle, so the image also holds what the
  // parents paint behind it.
  mFrame->DrawTree(*full);
  const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
  surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/PhraseGrid",
                                  "10 phrase tiles in \"Keymap\" mode: 04 selected, 06 playing at two lines, 07 "
                                  "mapped, empty slots after the last, in the skin's faces (DejaVu)");
}

TEST_F(InstrumentPhraseGridViewTest, TheMenuOffersTheOperationsOfTheSelectedTile) {
  MakeGrid(3);
  const auto enabled = [this] {
    std::vector<std::string> shown;
    for (const TPtr<TMenuEntry>& entry : Content().ContextMenuEntries()) {
      // Packs name and state into one string, "+" for enabled and "-" for disabled, so one
      // comparison checks order, names and states together.
      shown.push_back(entry->mName.ToStdString(TString::kEncodingUtf8) + (entry->IsEnabled() ? "+" : "-"));
    }
    return shown;
  };
  EXPECT_EQ(enabled(), (std::vector<std::string>{"Start/Stop Preview+", "Insert+", "Duplicate+", "Delete+"}));
  EXPECT_TRUE(Content().ContextMenuEntries()[1]->mBeginsGroup) << "a separator before Insert";
  Generator().SelectPhrase(-1);
  // Insert stays available without a selection because it can append; the other three need a
  // phrase to act on.
  EXPECT_EQ(enabled(), (std::vector<std::string>{"Start/Stop Preview-", "Insert+", "Duplicate-", "Delete-"}));
  // A repeated release while the right button stays held opens nothing and selects nothing.
  const TPointT<int> at = TileCentre(2);
  EXPECT_FALSE(Content().OnRightButtonUp(at.mX, at.mY, kMouseAutoRepeat));
  EXPECT_EQ(Selected(), -1);
  // The entries act on the grid: Delete removes the selected phrase as one step.
  Generator().SelectPhrase(2);
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    // Entry 3 is Delete in the order checked above. Adding or moving a menu entry means changing
    // this index too.
    Content().ContextMenuEntries()[3]->Invoke();
  }
  EXPECT_EQ(Generator().Phrases().Count(), 2);
  EXPECT_EQ(UndoName(), "Delete Phrase");
}

TEST_F(InstrumentPhraseGridViewTest, TheSelectedTileIsScrolledIntoViewAndTheWheelScrolls) {
  MakeGrid(30, 120);
  const int s = Content().TileSize();
  // 30 tiles at three per row fill 10 rows, far more than the 120 pixel high view can show.
  EXPECT_EQ(Content().Height(), s * 10);
  EXPECT_EQ(Content().GetScrollPosition().mY, 0);
  Generator().SelectPhrase(28);
  // Tile 28 is in row 9, the last one. Its position within the content less the scroll offset
  // gives its place in the viewport; both edges must lie inside.
  const int top = Content().TileAt(28)->Position().mY - Content().GetScrollPosition().mY;
  EXPECT_GE(top, 0);
  EXPECT_LE(top + s, Content().GetViewportRect().mHeight) << "the selected tile is in view";
  const int scrolled = Content().GetScrollPosition().mY;
  const TPointT<int> at = TileCentre(28);
  Wheel(at.mX, at.mY, kMouseWheelUp);
  // One step of 22 up, snapped to the scroller's quantum of 22.
  const int after = Content().GetScrollPosition().mY;
  EXPECT_LT(after, scrolled);
  EXPECT_GE(after, scrolled - TInstrumentPhraseGridView::kScrollStep);
  // Together with the two bounds this leaves exactly one possible value, the only multiple of 22
  // in the 22 positions below the old one. From 385, for example, that is 374: less than a full
  // step, because of the snapping.
  EXPECT_EQ(after % TInstrumentPhraseGridView::kScrollStep, 0);
}

TEST_F(InstrumentPhraseGridViewTest, OffModeVeilsTheTiles) {
  MakeGrid(2);
  const auto drawGrid = [this] {
    // Tile 1 is used because tile 0 is the selected one, whose look differs.
    const TRectT<int> rect = Content().TileAt(1)->AbsoluteRect();
    const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*full);
    const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
    surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
    return CaptureSurfaceImage(*surface);
  };
  const TGoldenImage shown = drawGrid();
  Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackOff);
  const TGoldenImage veiled = drawGrid();
  ASSERT_EQ(shown.mRgb.size(), veiled.mRgb.size());
  // The veil pulls every pixel towards the main background: the tile's contrast drops.
  const auto spread = [](const TGoldenImage& image) {
    const auto [low, high] = std::minmax_element(image.mRgb.begin(), image.mRgb.end());
    return int(*high) - int(*low);
  };
  EXPECT_LT(spread(veiled), spread(shown));
}

// Here the phrase belongs to this instrument, so the limit alone is the reason to refuse. Enter
// and drop together must bring one message, not one each.
TEST_F(InstrumentPhraseGridViewTest, ACopyDropAtTheLimitAddsNothing) {
  MakeGrid(126);
  const TPtr<TDragContent> content(new TInstrumentPhraseDragContent(mGrid.Get(), Generator().Phrases().At(0), {}));
  const TPointT<int> at = TileCentre(1);
  mGridStatus.clear();
  Content().OnDragEnter(at.mX, at.mY, content.Get());
  Content().OnDrop(at.mX, at.mY, content.Get(), kDragCopy);
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  ASSERT_EQ(mGridStatus.size(), 1u);
  EXPECT_EQ(mGridStatus[0].mSeverity, 1);
  EXPECT_FALSE(mSong->CanUndo());
}
