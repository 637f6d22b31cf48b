/*
 * Drives a list view with keys, mouse events, wheel steps and filter text inside a main frame, and
 * checks its selection, scrolling, dragging, tooltips and painting. The fixture sets up a fake
 * clock, a skin and icon files before it builds the frame. A recording subclass notes what the
 * list reports through its virtual methods, so tests can compare both the state and the number of
 * notifications. Most lists sit at (10, 10) with 14-px rows, and the mouse tests derive their
 * coordinates from that.
 */
#include "app/graphics/fonts/Font.h"
#include "app/keyboard/KeyboardKey.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/lists/ListView.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list whose rows may be dragged; it records what it was asked to drag.
class TDraggingList : public TListView {
public:
  using TListView::TListView;
  // Accepts every row, so whether a drag starts depends on the mouse gesture alone.
  bool CanDragRows(const std::vector<int>& rows) override { return true; }
  // Returns real content as well as recording the rows, because the drag test also expects
  // drag-and-drop to be running afterwards.
  TPtr<TDragContent> CreateDragContent(const std::vector<int>& rows) override {
    mDragged = rows;
    return new TDragContent(this, TString(u"Rows"), {});
  }
  void OnRowActivated(int row, int modifiers) override { mActivated.push_back(row); }
  void OnSelectionChanged() override { ++mSelectionChanges; }
  // Sets the inherited flag directly, for the test that compares both answers about opacity.
  void SetAlternatingRows(bool alternating) { mAlternatingRows = alternating; }
  std::vector<int> mDragged;
  std::vector<int> mActivated;
  int mSelectionChanges = 0;
};

class ListViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The fake time is static, so it is put back to 1000 for each test rather than carried over
    // from the one before.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    // The icons of the scroll bar's arrows and of the search field's clear button.
    for (const char* name : {"ArrowUp", "ArrowDown", "Clear"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 400);
  }
  void TearDown() override {
    // Input state such as focus, capture or a running drag can refer to views, so it is dropped
    // while the frame still exists. The frame then goes before the real clock and the base
    // fixture's state are restored.
    ForgetGuiInputState();
    mFrame = nullptr;
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  static std::vector<TString> Items(int count) {
    std::vector<TString> items;
    for (int i = 0; i < count; ++i) {
      items.push_back(TString(("Item " + std::to_string(i)).c_str()));
    }
    return items;
  }
  // A list of the items at (10, 10), 200 wide and ten 14-px rows high.
  TPtr<TDraggingList> AddList(std::vector<TString> items) {
    TPtr<TDraggingList> list = new TDraggingList(std::move(items));
    list->SetPosition(10, 10);
    // 140 px at 14 px a row gives exactly ten visible rows, the page size behind the expected
    // numbers in the key and wheel tests.
    list->SetSize(200, 140);
    mFrame->InsertChild(list.Get(), mFrame->ChildCount());
    // The update pass is run by hand once size and parent are set, so values that mirror the
    // list's state are current before a test asks for them.
    list->RefreshLinkedValues();
    return list;
  }
  static bool Key(TListView& list, int code, int modifiers = 0, int repeat = 0) {
    // Calls the handler directly, so the list needs no focus. The result tells whether the key was
    // handled; a non-zero repeat stands for a key held down.
    return list.OnKeyDown(TKeyboardKey(code, modifiers), 0, repeat);
  }
  // The y of a row's middle.
  static int RowY(int row) { return 10 + row * 14 + 7; }

  TPtr<TMainFrameView> mFrame;
};

constexpr int kShift = TKeyboardKey::kShiftModifier;
constexpr int kControl = TKeyboardKey::kControlModifier;

TEST_F(ListViewTest, NavigationKeysOnEmptyListsAndWithoutCursor) {
  TPtr<TDraggingList> empty = AddList({});
  // On an empty list the navigation keys are still taken, so they do not travel on to another
  // handler, and the selection stays at -1.
  for (int code : {93, 94, 97, 98, 99, 100}) {
    EXPECT_TRUE(Key(*empty, code)) << code;
    EXPECT_EQ(empty->SelectedIndex(), -1) << code;
  }
  EXPECT_FALSE(Key(*empty, 104)) << "Return with nothing selected";

  struct TCase {
    int mKey;
    int mExpected;
  };
  // A missing cursor is not used as a plain row number. Key 98 moves by a page, and -1 + 10 would
  // give row 9, but it lands on 0; key 93 steps back and lands on the last row, 29, rather than
  // being clamped to 0.
  for (const TCase& c : {TCase{94, 0}, TCase{93, 29}, TCase{97, 29}, TCase{98, 0}, TCase{99, 0}, TCase{100, 29}}) {
    TPtr<TDraggingList> list = AddList(Items(30));
    ASSERT_EQ(list->CursorRow(), -1);
    EXPECT_TRUE(Key(*list, c.mKey));
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{c.mExpected}) << "key " << c.mKey;
    // Each case adds its list at the same place, so the previous one has to go first.
    mFrame->RemoveChild(list.Get());
  }
}

TEST_F(ListViewTest, SelectingOneRowNotifiesUnlessThatRowAloneIsSelectedAlready) {
  TPtr<TDraggingList> list = AddList(Items(5));
  list->SetSelectedIndex(-1);
  EXPECT_EQ(list->mSelectionChanges, 1) << "clearing an empty selection is told too";
  EXPECT_EQ(list->SelectedIndex(), -1);
  EXPECT_EQ(list->CursorRow(), -1);
  list->SetSelectedIndex(3);
  list->SetSelectedIndex(3);
  EXPECT_EQ(list->mSelectionChanges, 2) << "the same single row again is quiet";
  // Too large an index is clamped, 99 to row 4, while a negative one clears the selection, as -7
  // does below.
  list->SetSelectedIndex(99);
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{4}) << "clamped to the last row";
  list->SetSelectedIndex(-7);
  EXPECT_EQ(list->SelectedIndex(), -1);
  // One change each for -1, the first 3, 99 and -7; the second 3 added none.
  EXPECT_EQ(list->mSelectionChanges, 4);
}

TEST_F(ListViewTest, ShiftExtendsFromTheAnchorAndOtherModifiersMoveOrPass) {
  TPtr<TDraggingList> list = AddList(Items(30));
  EXPECT_FALSE(Key(*list, 94, kShift)) << "Shift in single-select mode is not handled";
  list->SetMultiSelect(true);
  // Selecting a single row also sets the anchor and the cursor, so the extensions below grow from
  // row 3.
  list->SetSelectedIndex(3);
  EXPECT_TRUE(Key(*list, 94, kShift));
  EXPECT_TRUE(Key(*list, 94, kShift));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{3, 4, 5}));
  // The cursor goes back from 5 to 4 and the selection is again everything between anchor and
  // cursor, so row 5 drops out.
  EXPECT_TRUE(Key(*list, 93, kShift));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{3, 4})) << "the anchor stays at 3";
  EXPECT_TRUE(Key(*list, 94, kShift | kControl));
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{5}) << "Shift with Control moves without extending";
  // With Control alone the key is left to the caller and nothing moves.
  EXPECT_FALSE(Key(*list, 94, kControl));
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{5});
  EXPECT_TRUE(Key(*list, 104));
  EXPECT_TRUE(Key(*list, 104, 0, 1)) << "a repeated Return is taken without effect";
  EXPECT_EQ(list->mActivated, std::vector<int>{5});
  // Next moves by a page and the list scrolls the cursor into view.
  EXPECT_TRUE(Key(*list, 98));
  EXPECT_EQ(list->SelectedIndex(), 15);
  // The cursor goes from 5 to 5 + 10 = 15. With ten visible rows the smallest scroll that shows
  // row 15 starts at row 6, since 6 + 9 = 15.
  EXPECT_EQ(list->FirstRow(), 6);
}

TEST_F(ListViewTest, APressOnASelectedRunWaitsForTheReleaseAndADragTakesTheWholeSelection) {
  TPtr<TDraggingList> list = AddList(Items(30));
  list->SetMultiSelect(true);
  list->SetSelectedRows({2, 3, 4});
  TMouseDriver mouse(*mFrame);
  // The click that focuses a list with several selected rows only focuses it.
  mouse.Press(50, RowY(6));
  mouse.Release(50, RowY(6));
  ASSERT_TRUE(list->HasFocus());
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3, 4}));
  // The press cannot yet reduce the selection to row 3, because a drag that follows must still
  // find all three rows. The release without movement settles it as a click.
  mouse.Press(50, RowY(3));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3, 4})) << "nothing changes on the press";
  mouse.Release(50, RowY(3));
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{3});

  list->SetSelectedRows({2, 3, 4});
  mouse.Press(50, RowY(3));
  // Moving 20 px with the button down is far enough to count as a drag.
  mouse.Move(50, RowY(3) + 20);
  EXPECT_EQ(list->mDragged, (std::vector<int>{2, 3, 4}));
  EXPECT_TRUE(IsDragAndDropRunning());
  // Drag-and-drop takes over the mouse, so the list must have given up the capture it took on the
  // press.
  EXPECT_FALSE(list->HasMouseCapture());
  // No release was sent for this press, so cancelling ends the gesture before the next one starts.
  CancelDragAndDrop();

  // Control toggles on the release; Shift extends from the anchor on the press.
  list->SetSelectedIndex(1);
  mouse.Press(50, RowY(4), kMouseControl);
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
  mouse.Release(50, RowY(4), kMouseControl);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1, 4}));
  // Sets the anchor to row 6, from which the Shift press on row 8 extends.
  list->SetSelectedIndex(6);
  mouse.Press(50, RowY(8), kMouseShift);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{6, 7, 8}));
  mouse.Release(50, RowY(8), kMouseShift);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{6, 7, 8}));
}

TEST_F(ListViewTest, SearchPatternsAndMatching) {
  // Stars that the user already typed are not doubled, so all four spellings lead to the same
  // pattern.
  for (const char16_t* text : {u"ab", u"ab*", u"*ab", u"*ab*"}) {
    EXPECT_EQ(ListSearchPattern(TString(text)), TString(u"*ab*")) << int(text[0]) << " " << int(text[1]);
  }
  struct TCase {
    const char16_t* mText;
    const char16_t* mPattern;
    bool mMatches;
  };
  // A pattern has to cover the whole text and ignores case, also for Ä and ä. A question mark
  // stands for exactly one character, so "ac" fails against "a?c", and square brackets are
  // literal. In "aaab" against "*a*ab" the first star takes nothing and the second takes one a,
  // which leaves "ab" for the end.
  const TCase cases[] = {
      {u"xaby", u"*ab*", true},  {u"XABY", u"*ab*", true},   {u"axb", u"*ab*", false}, {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},    {u"Ärger", u"*ä*", true},   {u"ab", u"*", true},      {u"", u"*", true},
      {u"a[b]", u"*[b]*", true}, {u"aaab", u"*a*ab", true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ListPatternMatches(TString(cases[i].mText), TString(cases[i].mPattern)), cases[i].mMatches)
        << "case " << i;
  }
}

TEST_F(ListViewTest, TheFilterKeepsASurvivingSingleSelectionAndMapsRowsToItems) {
  TPtr<TDraggingList> list = AddList({TString(u"Kick"), TString(u"Snare"), TString(u"Hat"), TString(u"Hi Tom")});
  list->ShowSearchField();
  list->SetSelectedIndex(1);
  // The search text becomes "*SN*" and leaves Snare alone. The selection follows the item from row
  // 1 to row 0, and SourceIndexOfRow leads back to item 1.
  list->SearchText().SetValue(TString(u"SN"));
  EXPECT_EQ(list->Items(), std::vector<TString>{TString(u"Snare")});
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(list->SourceIndexOfRow(0), 1);
  // Hat fits "*h?t*", but Hi Tom does not, because a blank stands where the t is needed.
  list->SearchText().SetValue(TString(u"h?t"));
  EXPECT_EQ(list->Items(), std::vector<TString>{TString(u"Hat")});
  EXPECT_EQ(list->SelectedIndex(), -1) << "the selected row was filtered out";
  EXPECT_EQ(list->SourceIndexOfRow(0), 2);
  // Row 1 does not exist in the filtered list, so there is no item to map to.
  EXPECT_EQ(list->SourceIndexOfRow(1), -1);
  list->HideSearchField();
  EXPECT_EQ(list->ItemCount(), 4) << "a hidden search field filters nothing";
  EXPECT_EQ(list->SourceIndexOfRow(3), 3);
}

TEST_F(ListViewTest, SwitchingMultiSelectOffKeepsTheHighestRow) {
  TPtr<TDraggingList> list = AddList(Items(10));
  list->SetMultiSelect(true);
  // Rows may be given in any order and are reported in ascending order.
  list->SetSelectedRows({5, 2, 7});
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 5, 7}));
  EXPECT_EQ(list->CursorRow(), 7);
  list->SetMultiSelect(false);
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{7});
  // Row 7 is beyond the new last row 4 and is dropped, not clamped as SetSelectedIndex would do.
  list->SetItems(Items(5));
  EXPECT_EQ(list->SelectedIndex(), -1) << "a selection past the new end is dropped";
}

TEST_F(ListViewTest, ARowTextWiderThanTheRowAreaGetsItsTooltip) {
  const TString text(u"A rather long row text");
  // The width is measured, not fixed, so the test finds the exact border with whatever font the
  // skin supplies: equal width needs no tooltip, one pixel less does.
  const int width = TGraphPort::Instance()->Font(0)->TextWidth(text);
  TPtr<TDraggingList> list = AddList({text});
  // A visible scroll bar would take its share of the width, and the row area would no longer equal
  // the list's width.
  ASSERT_TRUE(list->ScrollBar()->IsCollapsed());
  list->SetSize(width, 140);
  EXPECT_EQ(list->RowAreaWidth(), width);
  EXPECT_EQ(list->RowTooltipText(0), TString());
  list->SetSize(width - 1, 140);
  EXPECT_EQ(list->RowTooltipText(0), text);
}

TEST_F(ListViewTest, WheelScrollsByRowsOrPagesAndRowsAreFoundUnderThePointer) {
  TPtr<TDraggingList> list = AddList(Items(30));
  EXPECT_EQ(list->VisibleRowCount(), 10);
  TMouseDriver mouse(*mFrame);
  EXPECT_TRUE(mouse.Send(50, 50, kMouseWheelDown));
  EXPECT_EQ(list->FirstRow(), 1);
  EXPECT_TRUE(mouse.Send(50, 50, kMouseWheelDown, kMouseShift));
  // The first step moved one row; with Shift it is a page, so 1 + 10 = 11.
  EXPECT_EQ(list->FirstRow(), 11);
  EXPECT_EQ(list->RowAtPoint(50, RowY(2)), 13);
  // Five more pages would reach row 61, but the last useful first row is 30 - 10 = 20.
  for (int i = 0; i < 5; ++i) {
    mouse.Send(50, 50, kMouseWheelDown, kMouseShift);
  }
  EXPECT_EQ(list->FirstRow(), 20) << "clamped to the last page";

  TPtr<TDraggingList> few = AddList(Items(3));
  EXPECT_EQ(few->VisibleRowCount(), 10) << "rows mode ignores the item count";
  few->mScrollByRows = false;
  EXPECT_EQ(few->VisibleRowCount(), 3);
}

TEST_F(ListViewTest, SelectionLooksFollowTheFocus) {
  TPtr<TDraggingList> list = new TDraggingList({TString(u"Kick"), TString(u"Snare"), TString(u"Hat"), TString(u"Tom")});
  // 56 px holds exactly four rows. The list stays at the origin, unlike those of AddList, so its
  // drawing fills the small canvas.
  list->SetSize(80, 56);
  mFrame->InsertChild(list.Get(), 0);
  list->RefreshLinkedValues();
  list->SetMultiSelect(true);
  list->SetSelectedRows({1, 2});
  list->TakeFocus();
  ASSERT_TRUE(list->IsInFocusChain());
  TPtr<TSurface> surface = Canvas(80, 56);
  list->Draw(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ListViewSelection", "rows 1 and 2 in one selection bar");
  TPtr<TFocusRootView> other = new TFocusRootView();
  other->SetSize(10, 10);
  other->SetPosition(300, 300);
  mFrame->InsertChild(other.Get(), mFrame->ChildCount());
  // Focus in another focus root takes the list out of the focus chain while its selection stays,
  // which is the state of the second picture.
  other->TakeFocus();
  ASSERT_FALSE(list->IsInFocusChain());
  surface = Canvas(80, 56);
  list->Draw(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ListViewStandBySelection", "the stand-by selection colours");
}

// A list without alternating rows answers as opaque throughout (its parent then leaves its
// area to it), and its drawing indeed covers every pixel of it, rows or none; with alternating
// rows it leaves the answer to its children.
TEST_F(ListViewTest, AListAnswersOpaqueWhereItsDrawingCoversEveryPixel) {
  // Three items fill three of the ten rows, so the check includes the empty area below them.
  TPtr<TDraggingList> list = AddList(Items(3));
  const TRectT<int> area = list->AbsoluteRect();
  EXPECT_TRUE(list->IsCoveredOpaque(area));
  // One pixel beyond the right edge is enough for a no: the whole rectangle has to lie inside the
  // list.
  EXPECT_FALSE(list->IsCoveredOpaque({area.mX, area.mY, area.mWidth + 1, area.mHeight}));
  // A pixel still in this colour counts as unpainted, so the check holds as long as the list
  // itself draws nothing in it.
  const TColor ground(1, 2, 3);
  TPtr<TSurface> surface = Canvas(400, 400, 8, ground);
  list->Draw(*surface);
  int uncovered = 0;
  for (int y = area.mY; y < area.mY + area.mHeight; ++y) {
    for (int x = area.mX; x < area.mX + area.mWidth; ++x) {
      uncovered += PixelAt(*surface, x, y) == ground ? 1 : 0;
    }
  }
  EXPECT_EQ(uncovered, 0);
  // The pixel just left of the list must be untouched, which shows that the drawing stays inside
  // and does not simply fill the surface.
  EXPECT_EQ(PixelAt(*surface, area.mX - 1, area.mY), ground);
  list->SetAlternatingRows(true);
  EXPECT_FALSE(list->IsCoveredOpaque(area));
}

}  // namespace
