/*
 * Checks the shared cursor state and the scoped busy guard against a recording cursor installed as
 * the instance. A test sets shapes through the static calls of TCursor, then compares the shape
 * reported as shown, the pinned flag and the list of shapes that reached ApplyCursor. Taking that
 * list empties it, so a test takes it once after its set-up to see later changes alone. A busy
 * guard acts only with a running application that has a main window, so the tests of its effect
 * bring both up first.
 */
#include "app/application/BusyCursor.h"
#include "app/windows/Cursor.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A cursor that records the shapes it is asked to show.
class TRecordingCursor : public TCursor {
public:
  void ApplyCursor(int index) override { mApplied.push_back(index); }
  // Hands over the shapes recorded since the last call and leaves the list empty, so an
  // expectation sees only what was applied after the one before it.
  std::vector<int> Take() { return std::exchange(mApplied, {}); }

private:
  std::vector<int> mApplied;
};

class CursorTest : public ApplicationTest {
protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    mCursor = static_cast<TRecordingCursor*>(TCursor::CreateInstanceOf<TRecordingCursor>());
  }
  void TearDown() override {
    TCursor::DestroyInstance();
    ApplicationTest::TearDown();
  }
  // A started application with its main window, so that busy guards act.
  void StartWithMainWindow() {
    StartApplication();
    ShowMainWindow();
    TakeJournal();
  }

  // Points at the instance that TCursor holds and owns nothing. It is valid only until
  // DestroyInstance; a test that destroys the cursor has to make a new one and set this again.
  TRecordingCursor* mCursor = nullptr;
};

TEST_F(CursorTest, ModesSetPinAndUnpinAsTheTableSays) {
  struct TStep {
    int mShape;
    int mMode;
    int mIndexAfter;
    bool mPinnedAfter;
    bool mApplied;
  };
  // The rows run in order on one cursor, so each starts from the state the row before it left. Row
  // three asks for 12 while 3 is pinned: the shown shape stays 3, the pin stays, and nothing is
  // applied.
  const std::vector<TStep> steps = {
      {10, TCursor::kSetUnlessPinned, 10, false, true},
      {3, TCursor::kSetAndPin, 3, true, true},
      {12, TCursor::kSetUnlessPinned, 3, true, false},  // a pinned shape stays
      {4, TCursor::kSetAndPin, 4, true, true},          // pinning again replaces the pinned shape
      {-1, TCursor::kSetAndUnpin, -1, false, true},     // no cursor image
      {9, TCursor::kSetUnlessPinned, 9, false, true},
      {7, 3, 9, false, false},  // an unknown mode does nothing
      {7, -1, 9, false, false},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE("shape " + std::to_string(step.mShape) + " mode " + std::to_string(step.mMode));
    TCursor::SetCursor(step.mShape, step.mMode);
    EXPECT_EQ(TCursor::ShownCursor(), step.mIndexAfter);
    EXPECT_EQ(TCursor::IsCursorPinned(), step.mPinnedAfter);
    // An ignored call must not reach the cursor at all, not even to apply the current shape again,
    // hence the empty list.
    EXPECT_EQ(mCursor->Take(), step.mApplied ? std::vector<int>{step.mShape} : std::vector<int>{});
  }
}

TEST_F(CursorTest, WhileBusyIsPinnedViewsChangeNothingAndThePreviousShapeReturns) {
  StartWithMainWindow();
  TCursor::SetCursor(10, TCursor::kSetUnlessPinned);
  mCursor->Take();
  {
    const TBusyCursor busy;
    EXPECT_EQ(TCursor::ShownCursor(), TCursor::kBusyCursor);
    EXPECT_TRUE(TCursor::IsCursorPinned());
    TCursor::SetCursor(12, TCursor::kSetUnlessPinned);
    TCursor::SetCursor(0, TCursor::kSetUnlessPinned);
    EXPECT_EQ(TCursor::ShownCursor(), TCursor::kBusyCursor);
    // One entry, from the guard's start: the refused 12 and 0 never reached the cursor.
    EXPECT_EQ(mCursor->Take(), std::vector<int>{TCursor::kBusyCursor});
  }
  EXPECT_EQ(TCursor::ShownCursor(), 10);
  EXPECT_FALSE(TCursor::IsCursorPinned());
  EXPECT_EQ(mCursor->Take(), std::vector<int>{10});
}

TEST_F(CursorTest, NestedGuardsRestoreInReverseOrder) {
  StartWithMainWindow();
  TCursor::SetCursor(3, TCursor::kSetAndPin);  // a drag cursor, pinned
  mCursor->Take();
  {
    const TBusyCursor outer;
    {
      const TBusyCursor inner;
      EXPECT_EQ(TBusyCursor::OpenScopes(), 2);
      // Each guard applies the busy shape, 8, when it starts, even the inner one that finds it
      // already shown.
      EXPECT_EQ(mCursor->Take(), (std::vector<int>{8, 8}));
    }
    EXPECT_EQ(TCursor::ShownCursor(), TCursor::kBusyCursor);
    EXPECT_TRUE(TCursor::IsCursorPinned()) << "the inner guard found Busy pinned";
    TCursor::SetCursor(12, TCursor::kSetUnlessPinned);
    EXPECT_EQ(TCursor::ShownCursor(), TCursor::kBusyCursor);
    // This 8 comes from the end of the inner guard, which puts back the shape it found. The 12
    // asked for after it was refused by the pin.
    EXPECT_EQ(mCursor->Take(), std::vector<int>{8});
  }
  EXPECT_EQ(TCursor::ShownCursor(), 3);
  EXPECT_TRUE(TCursor::IsCursorPinned()) << "the outer guard found the drag cursor pinned";
  EXPECT_EQ(mCursor->Take(), std::vector<int>{3});
  EXPECT_EQ(TBusyCursor::OpenScopes(), 0);
}

TEST_F(CursorTest, AGuardDoesNothingBeforeTheStartOrWithoutAMainWindow) {
  TCursor::SetCursor(10, TCursor::kSetUnlessPinned);
  mCursor->Take();
  // Runs the same check in each state where the guard has nothing to act on. It expects shape 10
  // shown and unpinned on entry and sets 10 again at its end, so the calls can follow one another.
  const auto expectUntouched = [this](const char* when) {
    SCOPED_TRACE(when);
    {
      const TBusyCursor busy;
      EXPECT_EQ(TBusyCursor::OpenScopes(), 1) << "the scope counts all the same";
      EXPECT_EQ(TCursor::ShownCursor(), 10);
      EXPECT_FALSE(TCursor::IsCursorPinned());
      // A shape set meanwhile is not undone by the guard's end.
      TCursor::SetCursor(11, TCursor::kSetUnlessPinned);
    }
    EXPECT_EQ(TCursor::ShownCursor(), 11);
    // Only the 11 set inside the scope was applied, so neither the start nor the end of the guard
    // touched the cursor.
    EXPECT_EQ(mCursor->Take(), std::vector<int>{11});
    TCursor::SetCursor(10, TCursor::kSetUnlessPinned);
    mCursor->Take();
  };
  expectUntouched("no application");
  MakeApplication();
  expectUntouched("not started");
  // The application does run after this, so the missing main window is the one thing left that
  // keeps the guard idle.
  mApplication->SetMainWindow(nullptr);
  ASSERT_TRUE(mApplication->Start(TStringDeque{TString(u"/usr/bin/host")}));
  ASSERT_TRUE(mApplication->IsRunning());
  expectUntouched("started without a main window");
}

TEST_F(CursorTest, ASavedShapeWithoutImageIsRestored) {
  StartWithMainWindow();
  TCursor::SetCursor(TCursor::kNoCursor, TCursor::kSetAndUnpin);
  mCursor->Take();
  { const TBusyCursor busy; }
  EXPECT_EQ(TCursor::ShownCursor(), TCursor::kNoCursor);
  // Having no image is a state to restore like any other. If the guard took it for "nothing
  // saved", the busy shape would stay up after the scope.
  EXPECT_EQ(mCursor->Take(), (std::vector<int>{8, TCursor::kNoCursor}));
}

TEST_F(CursorTest, WithoutACursorNothingIsShownAndNoButtonIsHeld) {
  TCursor::DestroyInstance();
  // Without an instance the setters have no effect, and the getters answer with shape 0, false and
  // the origin.
  TCursor::SetCursor(4, TCursor::kSetAndPin);
  TCursor::SetScreenPosition({100, 100});
  TCursor::SetDragCursorShown(true);
  EXPECT_EQ(TCursor::ShownCursor(), 0);
  EXPECT_FALSE(TCursor::IsCursorPinned());
  EXPECT_FALSE(TCursor::IsDragCursorShown());
  EXPECT_FALSE(TCursor::IsPrimaryButtonDown() || TCursor::IsSecondaryButtonDown() || TCursor::IsMiddleButtonDown());
  EXPECT_EQ(TCursor::ScreenPosition(), (TPointT<int>{0, 0}));
  { const TBusyCursor busy; }
  // Leaves the fixture as SetUp did, with an instance for TearDown to destroy.
  mCursor = static_cast<TRecordingCursor*>(TCursor::CreateInstanceOf<TRecordingCursor>());
}

TEST(CursorTableTest, EveryShapeLoadsOnceInTheLoadOrder) {
  std::vector<int> seen(TCursor::kCursorCount, 0);
  for (const int index : TCursor::kCursorLoadOrder) {
    ASSERT_GE(index, 0);
    ASSERT_LT(index, TCursor::kCursorCount);
    ++seen[static_cast<std::size_t>(index)];
  }
  // A count of one for each index means that the load order is a permutation of the shapes: none
  // is missing and none comes twice.
  EXPECT_EQ(seen, std::vector<int>(TCursor::kCursorCount, 1));
  // The order is not simply ascending: 5 and 6 change places and 17 comes last.
  EXPECT_EQ(TCursor::kCursorLoadOrder[5], 6);
  EXPECT_EQ(TCursor::kCursorLoadOrder[6], 5);
  EXPECT_EQ(TCursor::kCursorLoadOrder[TCursor::kCursorCount - 1], 17);
  EXPECT_STREQ(TCursor::kCursorFileNames[TCursor::kBusyCursor], "Busy.cur");
  EXPECT_STREQ(TCursor::kCursorFileNames[TCursor::kEmptyCursor], "Empty.cur");
  EXPECT_STREQ(TCursor::kCursorFileNames[22], "ResizeEdgeDiagonalLeft.cur");
  EXPECT_STREQ(TCursor::kCursorFileNames[34], "ExtendBottomAlias.cur");
}

}  // namespace

namespace {

TEST_F(CursorTest, AModalDialogShowsTheDefaultCursorUnlessOneIsPinned) {
  TCursor::SetCursor(10, TCursor::kSetUnlessPinned);
  // Making the window is enough to bring up shape 0. It is set without a pin, since the 10 asked
  // for next is shown.
  TPtr<TFakeWindow> first = new TFakeWindow(nullptr, TWindow::kModalDialog, mJournal, "modal");
  EXPECT_EQ(TCursor::ShownCursor(), 0);
  TCursor::SetCursor(10, TCursor::kSetUnlessPinned);
  TPtr<TFakeWindow> plain = new TFakeWindow(nullptr, TWindow::kDialog, mJournal, "dialog");
  EXPECT_EQ(TCursor::ShownCursor(), 10) << "only modal dialogs";
  TCursor::SetCursor(3, TCursor::kSetAndPin);
  mCursor->Take();
  TPtr<TFakeWindow> second = new TFakeWindow(nullptr, TWindow::kModalDialog, mJournal, "modal");
  EXPECT_EQ(TCursor::ShownCursor(), 3);
  EXPECT_EQ(mCursor->Take(), std::vector<int>{});
}

}  // namespace
