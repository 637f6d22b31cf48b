/*
 * Tests how a TMainFrameView queues, merges and paints dirty rectangles, and how it passes focus,
 * keys and clicks between its window and its views. Rectangles enter through AddDirtyRect, show in
 * DirtyRects and leave through PaintDirtyRects, which merges them, returns what it painted and
 * empties the queue. The merge and the TDirtyRectGrid lookup are compared with plain scans over
 * random rectangles from fixed seeds, so a failing round can be repeated. The window tests share a
 * fixture whose fake dispatcher and focus view write to one journal, which gives the order in
 * which they were asked.
 */
#include "app/application/Application.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "gui/core/FocusRootView.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/SkinColors.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <typeindex>

namespace {

class MainFrameViewTest : public GuiToolkitTest {};

// A rectangle that a queued one already contains is dropped on arrival, as the copy of {10, 10,
// 20, 20} and the inner {12, 12, 5, 5} are, and so is one with a zero or negative side.
TEST_F(MainFrameViewTest, DirtyListSkipsContainedAndEmptyRectanglesAndGroupsLargeLists) {
  TPtr<TMainFrameView> frame = MakeFrame(2000, 2000);
  frame->AddDirtyRect({10, 10, 20, 20});
  frame->AddDirtyRect({10, 10, 20, 20});
  frame->AddDirtyRect({12, 12, 5, 5});
  frame->AddDirtyRect({50, 50, 0, 10});
  frame->AddDirtyRect({50, 50, 10, -1});
  EXPECT_EQ(frame->DirtyRects(), (std::vector<TRectT<int>>{{10, 10, 20, 20}}));
  // A larger one queued after a smaller one swallows it in the merge.
  frame->AddDirtyRect({0, 0, 40, 40});
  TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(64, 64);
  EXPECT_EQ(frame->PaintDirtyRects(*surface), (std::vector<TRectT<int>>{{0, 0, 40, 40}}));
  EXPECT_TRUE(frame->DirtyRects().empty());
  EXPECT_TRUE(frame->PaintDirtyRects(*surface).empty());

  struct TCase {
    int mCount;
    size_t mPainted;
  };
  // The squares are 10 wide and 40 apart, so none contains another and a smaller count can only
  // come from grouping. 127 are painted one for one, 128 are already grouped, here into 40, and
  // 1000 become 60.
  for (const TCase c : {TCase{127, 127}, TCase{128, 40}, TCase{1000, 60}}) {
    for (int i = 0; i < c.mCount; ++i) {
      frame->AddDirtyRect({(i % 40) * 40, (i / 40) * 40, 10, 10});
    }
    const std::vector<TRectT<int>> painted = frame->PaintDirtyRects(*surface);
    EXPECT_EQ(painted.size(), c.mPainted) << c.mCount;
    // Every queued rectangle lies inside one that was painted.
    for (int i = 0; i < c.mCount; i += 7) {
      const TRectT<int> queued((i % 40) * 40, (i / 40) * 40, 10, 10);
      bool covered = false;
      for (const TRectT<int>& rect : painted) {
        covered = covered || rect.Contains(queued);
      }
      EXPECT_TRUE(covered) << c.mCount << " " << i;
    }
  }
}

// The merge as every pair compares, the result the place-sorted merge must give.
std::vector<TRectT<int>> AllPairsMerge(std::vector<TRectT<int>> rects) {
  // Largest area first, so a container is met before what lies inside it. The sort is stable
  // because the tests compare the order too, and equal areas must keep their queue order. The
  // areas are computed as long long, where the product of two int sides cannot overflow.
  std::stable_sort(rects.begin(), rects.end(), [](const TRectT<int>& a, const TRectT<int>& b) {
    return static_cast<long long>(a.mWidth) * a.mHeight > static_cast<long long>(b.mWidth) * b.mHeight;
  });
  std::vector<bool> removed(rects.size(), false);
  for (size_t i = 0; i < rects.size(); ++i) {
    // A removed rectangle need not remove others: what it contains is also inside the one that
    // removed it. Skipping j == i keeps a rectangle from removing itself, and of two equal ones
    // the earlier stays, because it marks the later one before that one has its turn.
    for (size_t j = 0; j < rects.size() && !removed[i]; ++j) {
      if (j != i && !removed[j] && rects[i].Contains(rects[j])) {
        removed[j] = true;
      }
    }
  }
  std::vector<TRectT<int>> kept;
  for (size_t i = 0; i < rects.size(); ++i) {
    if (!removed[i]) {
      kept.push_back(rects[i]);
    }
  }
  return kept;
}

TEST(MainFrameDirtyMergeTest, KeepsWhatNoOtherContainsInTheOrderOfAllPairs) {
  std::mt19937 random(230);
  // Dense small ones, duplicates, ones reaching outside the area, empty ones and a few large
  // ones that swallow many.
  for (int round = 0; round < 40; ++round) {
    std::vector<TRectT<int>> rects;
    // From 2 to 121 rectangles, which stays under the 128 at which the test above sees grouping.
    const int count = 2 + int(random() % 120);
    for (int i = 0; i < count; ++i) {
      const int kind = int(random() % 10);
      if (kind == 0 && !rects.empty()) {
        rects.push_back(rects[random() % rects.size()]);
      } else if (kind == 1) {
        rects.push_back({int(random() % 200) - 100, int(random() % 200) - 100, int(random() % 500), int(random() % 400)});
      } else if (kind == 2) {
        rects.push_back({int(random() % 300), int(random() % 300), int(random() % 3) - 1, int(random() % 3)});
      } else {
        rects.push_back({int(random() % 300), int(random() % 300), 1 + int(random() % 40), 1 + int(random() % 40)});
      }
    }
    std::vector<TRectT<int>> merged = rects;
    // Below the grouping threshold the merge is only the containment cut.
    merged.resize(std::min<size_t>(merged.size(), 127));
    const std::vector<TRectT<int>> expected = AllPairsMerge(merged);
    TMainFrameView::MergeDirtyRects(merged);
    EXPECT_EQ(merged, expected) << round;
  }
}

TEST(DirtyRectGridTest, AnswersAsAScanOfTheRegisteredRectangles) {
  std::mt19937 random(41);
  constexpr int kHigh = std::numeric_limits<int>::max();
  constexpr int kLow = std::numeric_limits<int>::min();
  // Near an int's ends a registered rectangle may reach past the largest one; a tested one
  // ends inside the range, as TRectT::Contains needs.
  const auto draw = [&](bool tested, int origin) {
    const int kind = int(random() % 8);
    if (kind == 0) {
      const int width = 1 + int(random() % 60);
      // A tested rectangle starts at least its own width below the largest int, so its right edge
      // still fits. A registered one may start 5 below it with a width of 30 and reach 25 past it,
      // where adding the two as ints would overflow.
      const int x = tested ? kHigh - width - int(random() % 40) : kHigh - int(random() % 40);
      return TRectT<int>(x, origin + int(random() % 200), width, 1 + int(random() % 30));
    }
    if (kind == 1) {
      return TRectT<int>(kLow + int(random() % 40), kLow + int(random() % 40), 1 + int(random() % 60),
                         1 + int(random() % 60));
    }
    if (kind == 2) {
      // Empty ones: tested, they answer as TRectT::Contains does; registered, they hold nothing.
      return TRectT<int>(origin + int(random() % 300), origin + int(random() % 300), int(random() % 3) - 1,
                         int(random() % 3) - 1);
    }
    if (kind == 3) {
      return TRectT<int>(origin - 150 + int(random() % 600), origin - 150 + int(random() % 600),
                         1 + int(random() % 400), 1 + int(random() % 300));
    }
    return TRectT<int>(origin + int(random() % 300), origin + int(random() % 300), 1 + int(random() % 40),
                       1 + int(random() % 40));
  };
  TDirtyRectGrid grid;
  for (int round = 0; round < 60; ++round) {
    const int origin = round % 3 == 0 ? -100 : 0;
    const TRectT<int> bounds(origin, origin, 1 + int(random() % 400), 1 + int(random() % 400));
    const size_t count = 1 + random() % 400;
    // The grid is laid out anew, or only emptied and filled with another set.
    if (round % 4 != 3) {
      // Round 0 comes through here, so the grid is laid out before its first insertion. In odd
      // rounds the count passed is a separate draw from 1 to 50, so far more rectangles than that
      // may follow, and the answers must not depend on it.
      grid.Reset(bounds, round % 2 == 0 ? count : 1 + random() % 50);
    } else {
      // The layout of the round before stays in use even where the origin has moved. Round 2 lays
      // out from 0 and round 3 draws around -100, so part of the new set can lie outside the
      // bounds.
      grid.Clear();
    }
    std::vector<TRectT<int>> registered;
    for (size_t i = 0; i < count; ++i) {
      const TRectT<int> rect = random() % 6 == 0 && !registered.empty()
                                   ? registered[random() % registered.size()]
                                   : draw(false, origin);
      registered.push_back(rect);
      grid.Insert(rect);
    }
    for (int probe = 0; probe < 200; ++probe) {
      // Registered ones (which contain themselves), their insides and fresh ones.
      TRectT<int> rect = draw(true, origin);
      const int kind = int(random() % 3);
      const TRectT<int> picked = registered[random() % registered.size()];
      // A picked rectangle that reaches the largest int is not used as a probe, and the fresh draw
      // stays in its place. The sum is taken as long long because it may exceed an int.
      if (static_cast<long long>(picked.mX) + picked.mWidth < kHigh) {
        if (kind == 0) {
          rect = picked;
        } else if (kind == 1 && picked.mWidth > 2 && picked.mHeight > 2) {
          // One unit in from each side, so picked contains it without being equal to it: {10, 10,
          // 20, 20} gives {11, 11, 18, 18}. The size check above keeps both sides at least 1.
          rect = TRectT<int>(picked.mX + 1, picked.mY + 1, picked.mWidth - 2, picked.mHeight - 2);
        }
      }
      size_t containers = 0;
      for (const TRectT<int>& other : registered) {
        // Empty registered rectangles do not count as containers, whatever Contains says of them.
        containers += !other.IsEmpty() && other.Contains(rect) ? 1 : 0;
      }
      EXPECT_EQ(grid.AnyContains(rect), containers >= 1) << round << " " << probe;
      // A probe that is itself registered and not empty finds itself once, so a second container
      // means that another entry holds it. An equal duplicate counts as that other entry.
      EXPECT_EQ(grid.AnyOtherContains(rect), containers >= 2) << round << " " << probe;
    }
  }
}

// A paint merges the queue as MergeDirtyRects merges a copy of it, for queues below and above
// the grouping threshold, queued across resizes of the frame.
TEST_F(MainFrameViewTest, PaintMergesTheQueueAsTheMergeOfItsCopy) {
  TPtr<TMainFrameView> frame = MakeFrame(640, 480);
  TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(64, 64);
  std::mt19937 random(512);
  for (int round = 0; round < 40; ++round) {
    // Even rounds make 1 to 126 calls and odd rounds up to 3000, to reach both sides of the
    // grouping threshold.
    const int count = 1 + int(random() % (round % 2 == 0 ? 126 : 3000));
    for (int i = 0; i < count; ++i) {
      // Rounds 4, 9, 14 and so on resize the frame halfway through the calls, so what was queued
      // before the resize has to reach the merge together with what comes after it.
      if (i == count / 2 && round % 5 == 4) {
        frame->SetSize(320 + int(random() % 640), 240 + int(random() % 480));
      }
      const int kind = int(random() % 10);
      const std::vector<TRectT<int>>& queued = frame->DirtyRects();
      if (kind == 0 && !queued.empty()) {
        // One that contains a queued one, which the merge drops.
        const TRectT<int> inner = queued[random() % queued.size()];
        // Growing a queued rectangle by 0 to 4 on each side gives one that contains it. When all
        // four draws are 0 the two are equal, and AddDirtyRect drops the new one.
        const int left = int(random() % 5);
        const int top = int(random() % 5);
        frame->AddDirtyRect({inner.mX - left, inner.mY - top, inner.mWidth + left + int(random() % 5),
                             inner.mHeight + top + int(random() % 5)});
      } else if (kind == 1) {
        frame->AddDirtyRect({int(random() % 900) - 100, int(random() % 700) - 100, 1 + int(random() % 500),
                             1 + int(random() % 400)});
      } else {
        frame->AddDirtyRect(
            {int(random() % 700), int(random() % 500), 1 + int(random() % 40), 1 + int(random() % 30)});
      }
    }
    // Taken before the paint, which empties the queue. This holds the paint against
    // MergeDirtyRects, whose own rule is held against AllPairsMerge above.
    std::vector<TRectT<int>> expected = frame->DirtyRects();
    TMainFrameView::MergeDirtyRects(expected);
    EXPECT_EQ(frame->PaintDirtyRects(*surface), expected) << round;
  }
}

TEST_F(MainFrameViewTest, DirtyListFiltersAsAScanOfTheQueueAcrossResizes) {
  TPtr<TMainFrameView> frame = MakeFrame(320, 240);
  std::mt19937 random(7);
  std::vector<TRectT<int>> expected = frame->DirtyRects();
  for (int i = 0; i < 600; ++i) {
    if (i == 300) {
      ASSERT_EQ(frame->DirtyRects(), expected);
      // The grid is laid out anew over the new size with the queued ones in it (and what the
      // resize itself queued).
      frame->SetSize(640, 480);
      expected = frame->DirtyRects();
    }
    const TRectT<int> rect(int(random() % 700) - 30, int(random() % 500) - 20, 1 + int(random() % 90),
                           1 + int(random() % 70));
    // The filter works one way: a newcomer inside a queued rectangle is left out, but an older,
    // smaller one stays when a larger one arrives. Removing that one is the work of the merge at
    // paint time.
    if (std::none_of(expected.begin(), expected.end(), [&](const TRectT<int>& queued) { return queued.Contains(rect); })) {
      expected.push_back(rect);
    }
    frame->AddDirtyRect(rect);
  }
  EXPECT_EQ(frame->DirtyRects(), expected);
}

class MainFramePaintGoldenTest : public GuiToolkitTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainFramePaintGoldenTest, SurfaceLargerThanTheFrameShowsMainBackInTheMargins) {
  const int scale = GetParam();
  TSkinColors::CreateInstance()->OnCreated();
  TPtr<TMainFrameView> frame = MakeFrame(30, 20);
  TPtr<TRecordingView> content = AddView(*frame, {0, 0, 30, 20});
  content->mFill = true;
  content->mColour = {30, 60, 120};
  TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(40 * scale, 30 * scale);
  // The ratio of 8 * scale to 8 makes one unit scale pixels wide, so the 40 by 30 area fills the
  // surface at both scales, 80 by 60 pixels at scale 2.
  surface->SetScaleRatio({8 * scale, 8});
  surface->SetClipRect({0, 0, 40, 30});
  frame->AddDirtyRect({0, 0, 40, 30});
  frame->PaintDirtyRects(*surface);
  // The bottom right unit of the margin, outside the 30 by 20 that the content view fills.
  EXPECT_EQ(surface->GetPixel({39, 29}), TSkinColors::DefaultMainBack());
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/MainFrameMargins@" + std::to_string(scale) + "x");
  TSkinColors::DestroyInstance();
}

INSTANTIATE_TEST_SUITE_P(UIScales, MainFramePaintGoldenTest, ::testing::Values(1, 2));

// Records the keys that reach it and the last state it was told. mJournal must be set before a key
// arrives, since OnKeyDown writes through it.
class TFocusTestView : public TFocusRootView {
public:
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override {
    mJournal->push_back("view " + std::to_string(key.KeyCode()));
    return mHandlesKeys;
  }
  void OnStateChanged(int state) override { mLastState = state; }

  std::vector<std::string>* mJournal = nullptr;
  bool mHandlesKeys = false;
  int mLastState = 0;
};

// Takes the place of the binding lookup: it notes which category was asked for and answers from
// its flags, without looking at the bindings passed in. A category that is both main and frame is
// journalled as main, but the answer then still follows mFrameHandles.
class TFakeKeyBindings : public TKeyBindingDispatcher {
public:
  bool HasCategories(const TKeyboardBindings&) const override { return mHasCategories; }
  bool InvokeBindings(TKeyboardBindings&, std::type_index category, const TKeyboardKey& key, int released,
                      int repeat) override {
    const bool frame = category == std::type_index(typeid(TMainFrameView));
    const bool main = mMainCategory && category == *mMainCategory;
    mJournal.push_back(std::string(main ? "main" : frame ? "frame" : "view") + " bindings " +
                       std::to_string(key.KeyCode()));
    return frame ? mFrameHandles : mViewHandles;
  }

  bool mHasCategories = true;
  bool mViewHandles = false;
  bool mFrameHandles = false;
  // A pointer because std::type_index has no empty state; while it is null, no category is
  // journalled as main.
  const std::type_index* mMainCategory = nullptr;
  std::vector<std::string> mJournal;
};

class MainFrameWindowTest : public GuiToolkitTest {
protected:
  // The screen and the windowing are in place before the window is created. The view writes into
  // the dispatcher's journal, so the entries of both stand in one list in call order.
  void SetUp() override {
    GuiToolkitTest::SetUp();
    InstallFakeScreen(MakeFullHdScreen());
    StartWindowing();
    mFrame = MakeFrame(200, 100);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mView = AddView<TFocusTestView>(*mFrame, {10, 10, 50, 50});
    mView->mJournal = &mBindings.mJournal;
    InstallKeyBindingDispatcher(&mBindings);
  }
  // The dispatcher is uninstalled first because it is a member of this fixture. The frame is then
  // detached before the native window is destroyed, and the fixture drops its own references
  // before the toolkit is torn down.
  void TearDown() override {
    InstallKeyBindingDispatcher(nullptr);
    mView = nullptr;
    if (mWindow) {
      mWindow->SetFrame(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    GuiToolkitTest::TearDown();
  }

  TFakeKeyBindings mBindings;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  TPtr<TFocusTestView> mView;
};

// A popup owned by the window leaves the focus where it is. An unrelated window makes the frame
// save the focused view and take it out of the focus chain until HandleWindowActivated restores
// it.
TEST_F(MainFrameWindowTest, PopupOfTheWindowKeepsTheFocusAndAnotherWindowSavesIt) {
  mView->TakeFocus();
  TPtr<TWindowWithFakeNative> popup = new TWindowWithFakeNative(mWindow.Get(), TWindow::kPopupList);
  mFrame->HandleWindowDeactivated(popup.Get());
  EXPECT_TRUE(mView->HasFocus());
  TPtr<TWindowWithFakeNative> other = new TWindowWithFakeNative(nullptr, TWindow::kMainWindow);
  mFrame->HandleWindowDeactivated(other.Get());
  EXPECT_FALSE(mView->HasFocus());
  EXPECT_FALSE(mView->IsInFocusChain());
  mFrame->HandleWindowActivated();
  EXPECT_TRUE(mView->HasFocus());
  EXPECT_TRUE(mView->IsInFocusChain());
  // Without a saved focus view, activation gives the initial one (the frame) the focus.
  mView->ReleaseFocus();
  mFrame->HandleWindowDeactivated(other.Get());
  mFrame->HandleWindowActivated();
  EXPECT_EQ(mFrame->FocusView(), mFrame.Get());
  popup->DestroyNativeWindow();
  other->DestroyNativeWindow();
}

// While a transient window is open, both halves of the click return true although the view under
// the mouse hears nothing, and the press alone leaves the popup open.
TEST_F(MainFrameWindowTest, ClickWithATransientWindowOpenClosesItOnTheReleaseAndReachesNoView) {
  TPtr<TRecordingView> target = AddView(*mFrame, {100, 10, 50, 50});
  TPtr<TWindowWithFakeNative> popup = new TWindowWithFakeNative(mWindow.Get(), TWindow::kPopupList);
  popup->SetTransient(true);
  TMouseDriver mouse(*mFrame);
  EXPECT_TRUE(mouse.Press(110, 20));
  EXPECT_TRUE(popup->HasNativeWindow());
  EXPECT_TRUE(mouse.Release(110, 20));
  EXPECT_FALSE(popup->HasNativeWindow());
  EXPECT_EQ(target->Take(), std::vector<std::string>{});
  // With no transient window left, the next click reaches the view.
  mouse.Press(110, 20);
  EXPECT_EQ(target->Take(), std::vector<std::string>{"down 110,20"});
}

// A stage that returns true ends the chain. With all flags off the key passes the three stages and
// OnKeyDown returns false; a view that handles it keeps it from the frame category, and a handling
// view category keeps it from the view.
TEST_F(MainFrameWindowTest, KeysGoToTheFocusedCategoryThenTheViewThenTheFrameCategory) {
  mView->TakeFocus();
  const TKeyboardKey key(30, 0);
  EXPECT_FALSE(mFrame->OnKeyDown(key, 0, 0));
  EXPECT_EQ(mBindings.mJournal, (std::vector<std::string>{"view bindings 30", "view 30", "frame bindings 30"}));
  mBindings.mJournal.clear();
  mView->mHandlesKeys = true;
  EXPECT_TRUE(mFrame->OnKeyDown(key, 1, 0));
  EXPECT_EQ(mBindings.mJournal, (std::vector<std::string>{"view bindings 30", "view 30"}));
  mBindings.mJournal.clear();
  mBindings.mViewHandles = true;
  EXPECT_TRUE(mFrame->OnKeyDown(key, 0, 0));
  EXPECT_EQ(mBindings.mJournal, (std::vector<std::string>{"view bindings 30"}));
}

// A binding run with kind 0 adds 1 and one with another kind adds 10, so a single total tells how
// many presses and releases ran.
int gMainFrameDocumentBindingRuns = 0;
void MainFrameDocumentBinding(uint32_t kind, bool) { gMainFrameDocumentBindingRuns += kind == 0 ? 1 : 10; }

TEST_F(MainFrameWindowTest, WithoutAnInstalledDispatcherTheWindowsDocumentRunsItsBindings) {
  InstallKeyBindingDispatcher(nullptr);
  gMainFrameDocumentBindingRuns = 0;
  TKeyboardBindings& bindings = *mWindow->KeyBindings();
  // The category is registered under the frame's own focus type, so a key comes to it after the
  // focused view has declined it. That is why the view is journalled for all four keys, the two
  // handled ones included.
  bindings.AddCategory(TString(u"Frame"), mFrame->FocusTypeId());
  bindings.AddBinding(TString(u"Frame"), TString(u"Topic"), TString(u"Run"),
                      TKeyBindingAction(&MainFrameDocumentBinding), TKeyboardKey(30, 0), false);
  mView->TakeFocus();
  EXPECT_TRUE(mFrame->OnKeyDown(TKeyboardKey(30, 0), 0, 0));
  EXPECT_TRUE(mFrame->OnKeyDown(TKeyboardKey(30, 0), 1, 0));
  EXPECT_FALSE(mFrame->OnKeyDown(TKeyboardKey(30, 0), 0, 1)) << "a repeat of a binding without repeats";
  EXPECT_FALSE(mFrame->OnKeyDown(TKeyboardKey(31, 0), 0, 0));
  EXPECT_EQ(gMainFrameDocumentBindingRuns, 11);
  EXPECT_EQ(mBindings.mJournal, (std::vector<std::string>{"view 30", "view 30", "view 30", "view 31"}));
}

// Shift alone is reported as unhandled, yet its state goes to the focused view and, exactly once,
// to a view without the focus.
TEST_F(MainFrameWindowTest, ModifierKeyAlonePropagatesItsStateWithoutABinding) {
  mView->TakeFocus();
  TPtr<TRecordingView> other = AddView(*mFrame, {100, 10, 50, 50});
  const TKeyboardKey shift(105, TKeyboardKey::kShiftModifier);
  ASSERT_TRUE(shift.IsModifierKey());
  EXPECT_FALSE(mFrame->HandleRawKey(shift, 0, 0));
  EXPECT_EQ(mView->mLastState, TKeyboardKey::kShiftModifier);
  EXPECT_EQ(other->ModifierState(), TKeyboardKey::kShiftModifier);
  EXPECT_EQ(other->mStateChanges, 1);
}

TEST_F(MainFrameWindowTest, FocusCyclesThroughTheFramesList) {
  class TCyclingFrame : public TMainFrameView {
  public:
    void FocusCycleViews(std::vector<TFocusRootView*>& views) override { views = mViews; }
    std::vector<TFocusRootView*> mViews;
  };
  TPtr<TCyclingFrame> frame = new TCyclingFrame();
  frame->SetSize(100, 100);
  TPtr<TFocusTestView> a = AddView<TFocusTestView>(*frame, {0, 0, 10, 10});
  TPtr<TFocusTestView> b = AddView<TFocusTestView>(*frame, {20, 0, 10, 10});
  // With an empty list the call does nothing, so no view has the focus before the first real step.
  frame->FocusNextView();
  frame->mViews = {a.Get(), b.Get()};
  EXPECT_EQ(frame->FocusView(), nullptr);
  // Stepping back without a focused view starts at the end of the list, at b. From there the next
  // step wraps round to a, and the one back from a wraps to b.
  frame->FocusPreviousView();
  EXPECT_TRUE(b->HasFocus());
  frame->FocusNextView();
  EXPECT_TRUE(a->HasFocus());
  frame->FocusPreviousView();
  EXPECT_TRUE(b->HasFocus());
}

}  // namespace

namespace {

// Adds nothing but a type of its own, so its typeid differs from that of TMainFrameView and the
// fake dispatcher can tell the main category from the frame one.
class TMainWindowFrame : public TMainFrameView {};

class TKeysApplication : public TApplication {
public:
  void SetMain(TWindow* window) { mMainWindow = window; }
};

// With HasCategories answering false, the dialog's key is looked up once, under the type of the
// main window's frame instead of its own. No view has taken the focus here, so no view entry
// appears in the journal.
TEST_F(MainFrameWindowTest, WindowWithoutOwnBindingsUsesTheMainWindowsInItsFramesCategory) {
  const TScopedThreadRole gui(kThreadRoleGui);
  TPtr<TKeysApplication> application = new TKeysApplication();
  TPtr<TMainWindowFrame> mainFrame = new TMainWindowFrame();
  TPtr<TViewTestWindow> main = new TViewTestWindow(nullptr, TWindow::kMainWindow, mainFrame.Get());
  application->SetMain(main.Get());
  const std::type_index mainCategory(typeid(TMainWindowFrame));
  mBindings.mMainCategory = &mainCategory;
  mBindings.mHasCategories = false;
  EXPECT_FALSE(mFrame->OnKeyDown(TKeyboardKey(30, 0), 0, 0));
  EXPECT_EQ(mBindings.mJournal, std::vector<std::string>{"main bindings 30"});
  // A pop-up kind window always runs its own bindings.
  mBindings.mJournal.clear();
  TPtr<TMainFrameView> popupFrame = new TMainFrameView();
  TPtr<TViewTestWindow> popup = new TViewTestWindow(main.Get(), TWindow::kPopupList, popupFrame.Get());
  EXPECT_FALSE(popupFrame->OnKeyDown(TKeyboardKey(30, 0), 0, 0));
  EXPECT_EQ(mBindings.mJournal, std::vector<std::string>{"frame bindings 30"});
  popup->SetFrame(nullptr);
  popup->DestroyNativeWindow();
  application->SetMain(nullptr);
  main->SetFrame(nullptr);
  main->DestroyNativeWindow();
}

}  // namespace
