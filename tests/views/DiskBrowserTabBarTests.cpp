// The splitter between the editor and the disk browser, driven with synthetic drags of its
// separator: collapsing at 40 pixels, pulling a hidden browser out from the right edge, the
// widest browser, reopening at 280, the clamp of a narrow window and a hidden editor.

#include "views/browser/DiskBrowserTabBar.h"

#include "gui/widgets/ResizeSeparator.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Puts an editor row and a browser row into one splitter and checks that the layout and three
// observables (browser visible, browser width, editor visible) follow each other. The fixture owns
// the observables and hands their addresses to the splitter, so changes run both ways: a drag
// writes into them, and SetValue on one of them moves the rows. The browser's width counts from
// the right edge, so a drag to the left widens it.
constexpr int kSplitterWidth = 1000;
constexpr int kEditorMinimum = 400;

class DiskBrowserSplitterTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mFrame->SetSize(kSplitterWidth + 20, 300);
    mEditorRow = new TView();
    mBrowserRow = new TView();
    mSplitter = new TLumboDiskBrowserSplitterView(mEditorRow.Get(), mBrowserRow.Get(), kEditorMinimum,
                                                  {&mBrowserVisible, &mBrowserWidth, &mEditorVisible});
    Place(mSplitter.Get(), 0, 0);
    mSplitter->SetSize(kSplitterWidth, 300);
  }
  void TearDown() override {
    // The frame lets go of the splitter before the fixture's own reference goes, and both before
    // the base class tears down.
    mFrame->RemoveChild(mSplitter.Get());
    mSplitter = nullptr;
    ValueWidgetTest::TearDown();
  }

  // A press in the separator's middle, one move by dx, the release.
  void DragSeparator(int dx) {
    // Looked up anew for each drag, because the previous one moved the separator.
    const TPointT<int> at = CentreOf(mSplitter->Separator());
    Press(at.mX, at.mY);
    Drag(at.mX + dx, at.mY);
    Release(at.mX + dx, at.mY);
  }

  // Declared before the views, so they are destroyed after them: the splitter holds plain pointers
  // to these three.
  TObservableBaseType<bool> mBrowserVisible{true};
  TObservableBaseType<int> mBrowserWidth{228};
  TObservableBaseType<bool> mEditorVisible{true};
  TPtr<TView> mEditorRow;
  TPtr<TView> mBrowserRow;
  TPtr<TLumboDiskBrowserSplitterView> mSplitter;
};

TEST_F(DiskBrowserSplitterTest, TheRowsShareTheWidthWithTheSeparatorBetweenThem) {
  EXPECT_EQ(mSplitter->MinimumEditorWidth(), kEditorMinimum + 2);
  EXPECT_EQ(mEditorRow->Size(), (TPointT<int>{kSplitterWidth - 228 - 2, 300}));
  EXPECT_EQ(mBrowserRow->Position(), (TPointT<int>{kSplitterWidth - 228, 0}));
  EXPECT_EQ(mBrowserRow->Width(), 228);
  // The 6 pixel grab area starts at 768. It covers the editor's last 2 pixels, the 2 pixel gap
  // from 770 and the browser's first 2 from 772.
  EXPECT_EQ(mSplitter->Separator().Position(), (TPointT<int>{kSplitterWidth - 228 - 4, 0}));
  EXPECT_EQ(mSplitter->Separator().Width(), 6);
  EXPECT_EQ(mSplitter->Separator().mThickness, 2);
}

TEST_F(DiskBrowserSplitterTest, DragsCollapseReopenAndLimitTheBrowser) {
  struct TStep {
    int mDelta;
    int mWidth;
    bool mVisible;
  };
  const TStep steps[] = {
      {150, 78, true},    // narrower
      {40, 0, false},     // 38 would be left: collapsed
      {-10, 40, true},    // pulled out of the right edge: 40, not the reopening 280
      {-60, 100, true},   // then it follows the pointer
      {-1000, 520, true}, // never wider than 520
      {470, 50, true},
      {-5, 55, true},
  };
  // Each step starts from the width the one before left: 228 - 150 = 78, 78 - 40 = 38 and so
  // collapsed to 0, and later 520 - 470 = 50.
  for (const TStep& step : steps) {
    DragSeparator(step.mDelta);
    EXPECT_EQ(mBrowserWidth.Value(), step.mWidth) << step.mDelta;
    EXPECT_EQ(mBrowserVisible.Value(), step.mVisible) << step.mDelta;
    EXPECT_EQ(mBrowserRow->IsVisible(), step.mVisible) << step.mDelta;
    EXPECT_TRUE(mSplitter->Separator().IsVisible()) << "draggable while the editor shows";
  }
  // Hidden, the separator waits undrawn at the right edge.
  DragSeparator(20);
  // 55 - 20 = 35 is below 40.
  ASSERT_FALSE(mBrowserVisible.Value());
  EXPECT_EQ(mSplitter->Separator().Position().mX, kSplitterWidth - 4);
  EXPECT_EQ(mSplitter->Separator().mThickness, 0);
  EXPECT_EQ(mEditorRow->Width(), kSplitterWidth);
}

TEST_F(DiskBrowserSplitterTest, ShowingACollapsedBrowserOpensItAt280AndHidingKeepsItsWidth) {
  DragSeparator(300);
  ASSERT_EQ(mBrowserWidth.Value(), 0);
  mBrowserVisible.SetValue(true);
  EXPECT_EQ(mBrowserWidth.Value(), 280);
  EXPECT_EQ(mBrowserRow->Width(), 280);
  mBrowserVisible.SetValue(false);
  EXPECT_EQ(mBrowserWidth.Value(), 280) << "a hidden browser keeps its width";
  EXPECT_FALSE(mBrowserRow->IsVisible());
  mBrowserVisible.SetValue(true);
  EXPECT_EQ(mBrowserWidth.Value(), 280);
}

TEST_F(DiskBrowserSplitterTest, ANarrowWindowClampsTheStoredWidthSilentlyAndAHiddenEditorHidesBoth) {
  // Fits as it is: 1000 - 402 - 6 leaves room for 592.
  mBrowserWidth.SetValue(520);
  int notifications = 0;
  struct TCounter : TObserver {
    TCounter() : TObserver(kThreadRoleGui) {}
    int* mCount = nullptr;
    void OnChanged(TObservable*, int code) { *mCount += code == TObservable::kDidChange ? 1 : 0; }
  };
  const TPtr<TCounter> counter = new TCounter();
  // Set before the counter is registered, since OnChanged writes through the pointer.
  counter->mCount = &notifications;
  mBrowserWidth.AddNotifier(counter.Get(), &TCounter::OnChanged);
  mSplitter->SetSize(700, 300);
  // 700 - 402 - 6 = 292, which leaves the editor row 700 - 292 - 2 = 406.
  EXPECT_EQ(mBrowserWidth.Value(), 700 - (kEditorMinimum + 2) - 6);
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(mEditorRow->Width(), kEditorMinimum + 2 + 6 - 2);
  // Narrower than the editor needs: still 40.
  mSplitter->SetSize(420, 300);
  // 420 - 402 - 6 would leave 12, so the lower limit of 40 wins.
  EXPECT_EQ(mBrowserWidth.Value(), 40);
  mSplitter->SetClampSuspended(true);
  mBrowserWidth.SetValue(300);
  EXPECT_EQ(mBrowserWidth.Value(), 300) << "no clamp while the editor's visibility switches";
  mSplitter->SetClampSuspended(false);
  // The counter dies with this test body while the observable lives on in the fixture.
  mBrowserWidth.RemoveNotifier(counter.Get(), &TCounter::OnChanged);

  mEditorVisible.SetValue(false);
  EXPECT_FALSE(mBrowserRow->IsVisible());
  EXPECT_FALSE(mSplitter->Separator().IsVisible());
  // The user's choice stays stored, which is why the browser returns with the editor.
  EXPECT_TRUE(mBrowserVisible.Value());
  EXPECT_EQ(mEditorRow->Width(), 420);
  mEditorVisible.SetValue(true);
  EXPECT_TRUE(mBrowserRow->IsVisible());
}

}  // namespace
