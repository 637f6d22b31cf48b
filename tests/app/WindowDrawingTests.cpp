/*
 * Follows a window from Redraw to the rectangles handed to the graph port, and through changes of
 * the UI scale. TRecordingWindow notes its paints in mJournal, and TPresentingGraphPort records
 * what is presented and how often a surface is asked for, so tests compare the two records. A
 * window's first redraw adds a presentation of the whole surface, which is why some tests redraw
 * once and clear the records before the part they check. The scale tests write the preference and
 * then read sizes and positions from the fake native windows.
 */
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Global because the observer is a plain function without a context argument. SetUp empties it for
// each test.
std::vector<std::string> gDrawingLog;
// Keeps the "GraphPort" entries only, so log lines of other categories cannot upset the exact
// comparison of the log.
void DrawingLogObserver(const TString& category, const TString& text) {
  if (category == TString(u"GraphPort")) gDrawingLog.push_back(category.ToStdString(TString::kEncodingUtf8) + ": " + text.ToStdString(TString::kEncodingUtf8));
}

class WindowDrawingTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    // Installed before the base SetUp so that the application starts on this screen. The 40 comes
    // off the height: windows have a work area of 1000 x 760.
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1000, 800}}, 40, 96));
    AppFrameworkTest::SetUp();
    StartWindowing();
    mPort = &TPresentingGraphPort::Create();
    gDrawingLog.clear();
    SetLogEntryObserver(&DrawingLogObserver);
  }
  void TearDown() override {
    // Detached first, so that nothing logged while the port and the application go down reaches
    // the log.
    SetLogEntryObserver(nullptr);
    TGraphPort::DestroyInstance();
    AppFrameworkTest::TearDown();
  }

  // Writes the client pixels straight into the fake native window instead of calling SetSize, so
  // mSetSizeCalls counts just the calls a test or a scale change makes.
  TPtr<TRecordingWindow> Make(TWindow* parent, TWindow::TKind kind, const std::string& name,
                              TPointT<int> pixels = {40, 30}) {
    TPtr<TRecordingWindow> window(new TRecordingWindow(parent, kind, mJournal, name));
    window->Native().mClientPixels = pixels;
    return window;
  }

  TPresentingGraphPort* mPort = nullptr;
  TWindowJournal mJournal;
};

TEST_F(WindowDrawingTest, ARedrawPresentsExactlyThePaintedRectanglesThenTheChildren) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> child = Make(main.Get(), TWindow::kDialog, "child");
  main->mDirty = {{1, 2, 3, 4}, {10, 10, 5, 5}};
  child->mDirty = {{0, 0, 2, 2}};

  // One call on the parent gives four presentations: main whole, main's dirty list, child whole,
  // child's dirty list. The list must arrive as it is, neither merged nor clipped.
  main->Redraw();
  // Each window's first redraw makes its surface (and presents all of it), then draws.
  ASSERT_EQ(mPort->mPresented.size(), 4u);
  EXPECT_EQ(mPort->mPresented[0].mWindow, main.Get());
  EXPECT_EQ(mPort->mPresented[0].mRects, (std::vector<TRectT<int>>{{0, 0, 40, 30}}));
  EXPECT_EQ(mPort->mPresented[1].mWindow, main.Get());
  EXPECT_EQ(mPort->mPresented[1].mRects, main->mDirty);
  EXPECT_EQ(mPort->mPresented[3].mWindow, child.Get());
  EXPECT_EQ(mPort->mPresented[3].mRects, child->mDirty);
  EXPECT_FALSE(main->Surface()->IsLocked());
  EXPECT_FALSE(main->Surface()->IsOffscreenMarked());

  mPort->mPresented.clear();
  main->mDirty.clear();
  main->Redraw();
  // One presentation for each of the two windows, as neither has to make a surface any more.
  ASSERT_EQ(mPort->mPresented.size(), 2u) << "an empty list is still handed over";
  EXPECT_TRUE(mPort->mPresented[0].mRects.empty());
  EXPECT_EQ(mPort->mSurfacesMade, 2) << "surfaces are kept";
}

TEST_F(WindowDrawingTest, WithoutASurfaceNothingIsPresentedAndTheChildrenAreSkipped) {
  mPort->mMakesSurfaces = false;
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> child = Make(main.Get(), TWindow::kDialog, "child");
  main->mDirty = {{1, 2, 3, 4}};
  main->Redraw();
  EXPECT_TRUE(mPort->mPresented.empty());
  // The counter goes up for the failed attempt too; a visit to the child would have made it 2.
  EXPECT_EQ(mPort->mSurfacesMade, 1) << "the child was not visited";
  EXPECT_TRUE(mJournal.empty());

  // A hidden window draws nothing itself but its children still draw.
  mPort->mMakesSurfaces = true;
  main->Native().ShownFlag() = false;
  main->Redraw();
  // Both presentations are the child's, the whole new surface and then its dirty list. The hidden
  // parent adds none.
  ASSERT_EQ(mPort->mPresented.size(), 2u);
  EXPECT_EQ(mPort->mPresented[0].mWindow, child.Get());
}

TEST_F(WindowDrawingTest, AThrowingPaintLeavesItsSurfaceUnlockedAndTheSiblingDrawn) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  const TPtr<TRecordingWindow> broken = Make(main.Get(), TWindow::kDialog, "broken");
  const TPtr<TRecordingWindow> sibling = Make(main.Get(), TWindow::kDialog, "sibling");
  // Makes the three surfaces beforehand, so the redraw under test presents each window at most
  // once.
  main->Redraw();
  mPort->mPresented.clear();
  mJournal.clear();

  broken->mPaint = [] { throw TReadableException(TString(u"Font file vanished")); };
  sibling->mDirty = {{3, 3, 1, 1}};
  // The readable exception ends at the window that threw it: it is logged, the surface is unlocked
  // and unmarked, and the loop over the children goes on.
  EXPECT_NO_THROW(main->Redraw());
  EXPECT_EQ(mJournal, (TWindowJournal{"main paints", "broken paints", "sibling paints"}));
  EXPECT_FALSE(broken->Surface()->IsLocked());
  EXPECT_FALSE(broken->Surface()->IsOffscreenMarked());
  ASSERT_EQ(mPort->mPresented.size(), 2u) << "the broken window presents nothing";
  EXPECT_EQ(mPort->mPresented[1].mWindow, sibling.Get());
  EXPECT_EQ(mPort->mPresented[1].mRects, sibling->mDirty);
  EXPECT_EQ(gDrawingLog, (std::vector<std::string>{"GraphPort: Failed to draw a window: Font file vanished"}));
}

// Unlike a TReadableException, this one leaves Redraw and reaches the caller. The surface must be
// unlocked and unmarked on the way out all the same, or the next redraw would find it still
// locked.
TEST_F(WindowDrawingTest, AnyOtherExceptionStillPutsTheSurfaceBack) {
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  main->Redraw();
  main->mPaint = [] { throw std::runtime_error("bad"); };
  EXPECT_THROW(main->Redraw(), std::runtime_error);
  EXPECT_FALSE(main->Surface()->IsLocked());
  EXPECT_FALSE(main->Surface()->IsOffscreenMarked());
}

// The surface takes the client size in pixels, 60 x 45, while presented rectangles are in UI
// units: at 12/8 that is 60 · 8 / 12 = 40 by 45 · 8 / 12 = 30. CreateSurface paints and presents
// by itself, without a Redraw.
TEST_F(WindowDrawingTest, ASurfaceIsMadeAtTheClientPixelsWithTheWindowsScale) {
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(TGraphPort::kScale150);
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main", {60, 45});
  main->CreateSurface();
  ASSERT_NE(main->Surface(), nullptr);
  EXPECT_EQ(main->Surface()->Size(), (TPointT<int>{60, 45}));
  EXPECT_EQ(main->Surface()->ScaleRatio().mNumerator, 12);
  ASSERT_EQ(mPort->mPresented.size(), 1u);
  EXPECT_EQ(mPort->mPresented[0].mRects, (std::vector<TRectT<int>>{{0, 0, 40, 30}})) << "in UI units";
  EXPECT_EQ(mJournal, (TWindowJournal{"main paints"})) << "the whole window was drawn first";
}

// ---- UI-scale changes

class WindowScaleTest : public WindowDrawingTest {
protected:
  // Changing the preference is enough: the open windows adjust during this call, and the tests
  // trigger nothing further.
  void SetScale(TGraphPort::TScaleFactor factor) { TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(factor); }
};

// At 200 % the fixed dialog keeps 300 x 200 units and doubles its pixels. The resizable one keeps
// its 400 x 300 pixels, which are now 200 x 150 units, and its minimum width lifts 200 to 250.
TEST_F(WindowScaleTest, FixedDialogsKeepTheirUISizeResizableOnesTheirPixels) {
  SetScale(TGraphPort::kScale100);
  const TPtr<TRecordingWindow> fixed = Make(nullptr, TWindow::kDialog, "fixed");
  const TPtr<TRecordingWindow> resizable = Make(nullptr, TWindow::kDialog, "resizable");
  const TPtr<TRecordingWindow> large = Make(nullptr, TWindow::kDialog, "large");
  const TPtr<TRecordingWindow> maximised = Make(nullptr, TWindow::kMainWindow, "maximised");
  const TPtr<TRecordingWindow> embedded = Make(nullptr, TWindow::kEmbeddedWindow, "embedded");
  resizable->Native().SetResizable(true);
  resizable->Native().SetMinimumSize({250, 10});
  large->Native().SetResizable(true);
  maximised->Native().SetMaximized(true);
  fixed->Native().SetSize({300, 200});
  resizable->Native().SetSize({400, 300});
  large->Native().SetSize({900, 700});
  maximised->Native().SetSize({500, 500});
  embedded->Native().SetSize({100, 100});

  SetScale(TGraphPort::kScale200);
  EXPECT_EQ(fixed->UIScale().mNumerator, 16);
  EXPECT_EQ(fixed->GetSize(), (TPointT<int>{300, 200}));
  EXPECT_EQ(fixed->Native().ClientPixelSize(), (TPointT<int>{600, 400})) << "grown in pixels";
  EXPECT_EQ(resizable->GetSize(), (TPointT<int>{250, 150})) << "same pixels, raised to the minimum width";
  // 900 x 700 pixels fit into the work area of 1000 x 760 as they are.
  EXPECT_EQ(large->GetSize(), (TPointT<int>{450, 350}));
  EXPECT_EQ(maximised->Native().mSetSizeCalls, 1) << "only its own SetSize: a maximised window stays";
  EXPECT_EQ(embedded->Native().mSetSizeCalls, 1) << "embedded windows follow their host";
  EXPECT_EQ(maximised->Surface(), nullptr) << "every window drops its surface";
  // Searched for anywhere in the journal, so the order in which windows hear of the change is left
  // open.
  EXPECT_NE(std::find(mJournal.begin(), mJournal.end(), "maximised scale changed"), mJournal.end());

  // Back to 100 %: the resizable one is limited by the work area.
  large->Native().SetSize({700, 500});
  SetScale(TGraphPort::kScale100);
  EXPECT_EQ(large->GetSize(), (TPointT<int>{1000, 760}));
}

// While shown, the size comes from the client pixels: 150 x 90 at 12/8 is 100 x 60 units. The
// frame is added unscaled, 2 + 3 to the width and 20 + 4 to the height. Once hidden, the 10 x 10
// given to SetSize counts, already in units.
TEST_F(WindowScaleTest, GetFrameSizeAddsTheFrameToTheUISize) {
  SetScale(TGraphPort::kScale150);
  const TPtr<TRecordingWindow> dialog = Make(nullptr, TWindow::kDialog, "dialog", {150, 90});
  dialog->Native().mFrame = {2, 20, 3, 4};
  EXPECT_EQ(dialog->GetFrameSize(), (TPointT<int>{100 + 5, 60 + 24}));
  dialog->Native().ShownFlag() = false;
  dialog->Native().SetSize({10, 10});
  EXPECT_EQ(dialog->GetFrameSize(), (TPointT<int>{15, 34})) << "hidden: the stored size";
}

TEST_F(WindowScaleTest, CentreOnParentPlacesTheWindowInTheMiddle) {
  SetScale(TGraphPort::kScale100);
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main", {600, 400});
  main->Native().SetPosition({100, 50});
  main->Native().SetSize({600, 400});
  const TPtr<TRecordingWindow> dialog = Make(main.Get(), TWindow::kDialog, "dialog");
  dialog->ShowCentered({200, 100}, false);
  // 100 + (600 - 200) / 2 = 300 and 50 + (400 - 100) / 2 = 200.
  EXPECT_EQ(dialog->Native().StoredPosition(), (TPointT<int>{300, 200}));
  EXPECT_EQ(dialog->Native().mCentredOnScreen, 0);

  const TPtr<TRecordingWindow> wide = Make(main.Get(), TWindow::kDialog, "wide");
  wide->ShowCentered({800, 100}, false);
  // The same sum would give 100 + (600 - 800) / 2 = 0 across, so the parent's left edge at 100 is
  // the lower limit. The height still fits and is centred as usual.
  EXPECT_EQ(wide->Native().StoredPosition(), (TPointT<int>{100, 200})) << "wider than the parent: its left edge";

  // Half the dialog would lie right of the work area.
  main->Native().SetPosition({800, 50});
  // A position that no sum over the parent's place and size gives here, so finding it proves that
  // the screen's centre was used.
  dialog->Native().mScreenCentre = {7, 7};
  dialog->CentreOnParent();
  EXPECT_EQ(dialog->Native().StoredPosition(), (TPointT<int>{7, 7}));
  EXPECT_EQ(dialog->Native().mCentredOnScreen, 1);

  main->Native().ShownFlag() = false;
  dialog->CentreOnParent();
  EXPECT_EQ(dialog->Native().mCentredOnScreen, 2) << "a hidden parent: the screen";
}

// The window's position stays in pixels and only the offset inside it is scaled: 100 + 10 · 12 / 8
// = 115 and 200 + 20 · 12 / 8 = 230. These offsets divide evenly, so the way back is exact.
TEST_F(WindowScaleTest, ScreenAndWindowPointsConvertThroughTheScale) {
  SetScale(TGraphPort::kScale150);
  const TPtr<TRecordingWindow> main = Make(nullptr, TWindow::kMainWindow, "main");
  main->Native().SetPosition({100, 200});
  EXPECT_EQ(main->WindowToScreen({10, 20}), (TPointT<int>{115, 230}));
  EXPECT_EQ(main->ScreenToWindow({115, 230}), (TPointT<int>{10, 20}));
}

}  // namespace
