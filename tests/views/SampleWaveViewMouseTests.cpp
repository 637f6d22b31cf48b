// The wave view's mouse on the sample editor page: presses, drags and edge auto-scroll, Shift
// and right-button extension, the context menu click, double clicks, the wheel's reach and the
// draw tool's strokes with their undo, driven through the page's frame with synthetic events.

#include "views/sample_editor/SampleWaveView.h"

#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/MainFrameView.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/KorvaneSong.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleProcessingDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// What a middle click previews.
class TWaveMouseTestEngine : public TFakePlayerEngine {
public:
  // Claims a playing sample of 10000 frames, the same length as the buffer that SetUp creates.
  bool PlayingSampleInfo(int, int, TPlayingSampleInfo& info) const override {
    info.mFrames = 10000;
    return true;
  }
  // Keeps the start frame alone and drops the other arguments, so a test can compare where a
  // preview began and how many were started.
  void TriggerSamplePreview(int, int, int, int, int, float, float, int startFrame, bool, bool) override {
    mStarts.push_back(startFrame);
  }
  std::vector<int> mStarts;
};

constexpr int kWaveMousePageWidth = 1040;
constexpr int kWaveMousePageHeight = 240;
// Spread over a page 1040 pixels wide, 10000 frames put more than nine under each pixel. A click
// can't hit every frame exactly, so expected values go through F() instead of using the frame
// asked for.
constexpr int kWaveMouseFrames = 10000;

class SampleWaveViewMouseTest : public SampleEditorViewsTest {
protected:
  // Builds from the inside out: the song and its sample buffer first, then the frame and window,
  // then the page that shows them. The closing refresh runs once the page is in the frame, so that
  // its views take up the song's state before the first event.
  void SetUp() override {
    SampleEditorViewsTest::SetUp();
    RegisterSampleEditorRestorableStates();
    mSong = WithSelectedSample(new TKorvaneSong(4));
    ASSERT_TRUE(Sample().CreateSampleBuffer(kWaveMouseFrames, 1, 16, 44100));
    Sample().SetDisplayRange(0, kWaveMouseFrames);
    // Empties the undo chain after the sample is set up, so that tests can expect absolute counts:
    // 0 after selecting, 1 after a stroke.
    mSong->ClearUndoHistory();
    mFrame = new TMainFrameView();
    mFrame->SetSize(kWaveMousePageWidth, kWaveMousePageHeight);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mWindow->mDocumentRoot = mSong.Get();
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mPage = new TSampleEditorView(mSong.Get(), RegisteredEditorDoors());
    mPage->SetSize(kWaveMousePageWidth, kWaveMousePageHeight);
    mFrame->InsertChild(mPage.Get(), 0);
    mFrame->RefreshLinkedValues();
  }
  // Takes things down against the order of SetUp. The mouse driver was built on the frame and goes
  // before it, the page leaves the frame before it is dropped, and the window gives up its
  // document root before the song is released.
  void TearDown() override {
    CloseContextMenus();
    mMouse.reset();
    mFrame->RemoveChild(mPage.Get());
    mPage = nullptr;
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    SampleEditorViewsTest::TearDown();
  }

  // Looked up anew on every call, so after SelectSample(1) it means the second sample. A sample
  // must be selected.
  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  TSampleWaveView& Wave() const { return mPage->WaveView(); }
  TRectT<int> WaveRect() const { return Wave().AbsoluteRect(); }
  // The window x of a frame, and the middle of the view's height.
  int X(int frame) const { return WaveRect().mX + Wave().FrameToX(frame); }
  // The frame a press at X(frame) reaches: the one under that pixel.
  int F(int frame) const { return Wave().XToFrame(Wave().FrameToX(frame)); }
  int MidY() const { return WaveRect().mY + WaveRect().mHeight / 2; }
  // Start and end frame. A pair of -1 means no selection, and two equal values are a cursor.
  std::pair<int, int> Selection() const {
    return {Sample().mSelectionRangeStart.Value(), Sample().mSelectionRangeEnd.Value()};
  }
  // Start and length, not start and end: SetDisplayRange(5000, 7000) reads back as 5000 and 2000.
  std::pair<int, int> Display() const { return {Sample().mDisplayStart.Value(), Sample().mDisplayLength.Value()}; }

  // One event in a maneuver of its own while a button is involved: the view itself must keep a
  // stroke together.
  void Send(int x, int y, int code, int modifiers) {
    const bool held = (modifiers & (kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld)) != 0;
    // The scope closes when this call returns, so a press, its drags and its release each get a
    // separate one. Only a move with no button held passes null instead of the song.
    const TManeuverScope maneuver(code != kMouseMove || held ? mSong.Get() : nullptr);
    mMouse->Send(x, y, code, modifiers);
  }
  // The pointer arrives before it presses, as a real one does.
  void Press(int x, int y, int modifiers = 0) {
    mMouse->Move(x, y, modifiers);
    Send(x, y, kMouseLeftDown, modifiers | kMouseLeftHeld);
  }
  void Drag(int x, int y, int modifiers = 0) { Send(x, y, kMouseMove, modifiers | kMouseLeftHeld); }
  // Sent without the held flag, which is what tells a real release from the auto-repeat below.
  void Release(int x, int y, int modifiers = 0) { Send(x, y, kMouseLeftUp, modifiers); }
  void Repeat(int x, int y, int modifiers = 0) {
    // An auto-repeat has the code of a release, but the held flag says that the button is still
    // down. It stands for the pointer resting in place during a drag.
    Send(x, y, kMouseLeftUp, modifiers | kMouseLeftHeld | kMouseAutoRepeat);
  }
  // Returns a copy, so a snapshot taken before a stroke stays as it was while the sample changes.
  // Channel 0 is enough, since SetUp creates a mono buffer.
  std::vector<float> Data() const {
    const float* data = Sample().ChannelData(0);
    return std::vector<float>(data, data + Sample().FrameCount());
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TSampleEditorView> mPage;
};

TEST_F(SampleWaveViewMouseTest, PressAndDragSelectAndShiftClickExtendsOnlyAnExistingSelection) {
  // Shift without a selection or cursor: nothing to extend.
  Press(X(4000), MidY(), kMouseShift);
  Release(X(4000), MidY(), kMouseShift);
  EXPECT_EQ(Selection(), std::make_pair(-1, -1));

  Press(X(2000), MidY());
  EXPECT_EQ(Selection(), std::make_pair(F(2000), F(2000))) << "a click is a cursor";
  Drag(X(3000), MidY());
  // Crosses the press point: the selection first runs from 2000 to 3000, then flips to 1000 to
  // 2000, with the pressed frame as its fixed end.
  Drag(X(1000), MidY());
  Release(X(1000), MidY());
  EXPECT_EQ(Selection(), std::make_pair(F(1000), F(2000))) << "ordered from the press";

  // Shift moves the nearer end.
  Press(X(5000), MidY(), kMouseShift);
  Release(X(5000), MidY(), kMouseShift);
  // Frame 5000 is about 3000 from the end and 4000 from the start, so the end moves. For the click
  // at 500 the start is nearer and moves instead.
  EXPECT_EQ(Selection(), std::make_pair(F(1000), F(5000)));
  Press(X(500), MidY(), kMouseShift);
  Release(X(500), MidY(), kMouseShift);
  EXPECT_EQ(Selection(), std::make_pair(F(500), F(5000)));
  EXPECT_EQ(mSong->UndoChain().Count(), 0) << "selections record no undo step";
}

TEST_F(SampleWaveViewMouseTest, HoldingAtTheEdgeWidensTheDisplayFourTimesAsFastWithControl) {
  struct TEdgeCase {
    const char* mName;
    int mModifiers;
    int mFactor;
  };
  int plainGrowth = 0;
  // The plain case has to run first, because the control case is measured against the growth it
  // leaves in plainGrowth.
  for (const TEdgeCase& test : {TEdgeCase{"plain", 0, 1}, TEdgeCase{"control", kMouseControl, 4}}) {
    SCOPED_TRACE(test.mName);
    // Leaves 5000 frames hidden on the left for the display to grow into. Both cases start from
    // this same range, otherwise their growths could not be compared.
    Sample().SetDisplayRange(5000, 7000);
    Sample().SetSelectionRange(-1, -1);
    // Taken before the display widens: F() depends on the current zoom and could round to another
    // frame afterwards.
    const int pressFrame = F(6000);
    Press(X(6000), MidY());
    const int edge = WaveRect().mX + 2;
    Drag(edge, MidY());
    // At 2000 frames over the view's width, two pixels in lies a few frames past 5000. The edge
    // zone still snaps the selection to the display start itself.
    EXPECT_EQ(Selection(), std::make_pair(5000, pressFrame)) << "dragged to the display start";
    const std::pair<int, int> before = Display();
    Repeat(edge, MidY(), test.mModifiers);
    const std::pair<int, int> once = Display();
    Repeat(edge, MidY(), test.mModifiers);
    const std::pair<int, int> twice = Display();
    Release(edge, MidY());
    // The display grows towards the pointer: its end stays, its start moves out.
    EXPECT_LT(once.first, before.first);
    EXPECT_EQ(once.first + once.second, before.first + before.second);
    EXPECT_LT(twice.first, once.first);
    EXPECT_EQ(Selection(), std::make_pair(twice.first, pressFrame)) << "the selection follows the display start";
    // Measures the first repeat only. As the display's end stays put, the added length equals the
    // distance its start moved.
    const int growth = once.second - before.second;
    if (test.mFactor == 1) {
      plainGrowth = growth;
      EXPECT_GT(growth, 0);
    } else {
      EXPECT_EQ(growth, 4 * plainGrowth);
    }
  }
  // A repeat away from the edges scrolls nothing.
  Sample().SetDisplayRange(5000, 7000);
  Press(X(6000), MidY());
  Repeat(X(6500), MidY());
  Release(X(6500), MidY());
  EXPECT_EQ(Display(), std::make_pair(5000, 2000));
}

TEST_F(SampleWaveViewMouseTest, AStillRightClickOpensTheMenuAndARightDragExtends) {
  const int x = X(3000);
  // Menus are counted against this baseline, so just the ones opened from here on matter.
  const int menus = OpenContextMenuCount();
  Send(x, MidY(), kMouseRightDown, kMouseRightHeld);
  Send(x + 1, MidY() + 1, kMouseRightUp, 0);
  EXPECT_EQ(OpenContextMenuCount(), menus + 1) << "one pixel of jitter is still a click";
  CloseContextMenus();
  Send(x, MidY(), kMouseRightDown, kMouseRightHeld);
  Send(x, MidY() - 3, kMouseRightUp, 0);
  EXPECT_EQ(OpenContextMenuCount(), menus + 1) << "three pixels are a move";

  Sample().SetSelectionRange(1000, 2000);
  Send(X(2500), MidY(), kMouseRightDown, kMouseRightHeld);
  Send(X(4000), MidY(), kMouseMove, kMouseRightHeld);
  Send(X(4000), MidY(), kMouseRightUp, 0);
  EXPECT_EQ(OpenContextMenuCount(), menus + 1) << "no second menu";
  // The press at 2500 is nearer to 2000, so that end follows the drag. The start was set directly
  // and never passed through a pixel, so it stays exactly 1000.
  EXPECT_EQ(Selection(), std::make_pair(1000, F(4000)));
}

TEST_F(SampleWaveViewMouseTest, DoubleClicksSelectTheVisibleRangeAndNeedShiftWithTheDrawTool) {
  Sample().SetDisplayRange(2000, 5000);
  const int x = X(3000);
  Send(x, MidY(), kMouseLeftDoubleClick, kMouseLeftHeld);
  Release(x, MidY());
  EXPECT_EQ(Selection(), std::make_pair(2000, 5000));

  Sample().SetSelectionRange(-1, -1);
  TSampleEditorPrefs::Instance()->mDrawToolEnabled = true;
  const std::vector<float> silence = Data();
  Send(x, MidY(), kMouseLeftDoubleClick, kMouseLeftHeld);
  Release(x, MidY());
  EXPECT_EQ(Selection(), std::make_pair(-1, -1));
  EXPECT_EQ(Data(), silence) << "a double click does not draw";
  Send(x, MidY(), kMouseLeftDoubleClick, kMouseLeftHeld | kMouseShift);
  Release(x, MidY(), kMouseShift);
  EXPECT_EQ(Selection(), std::make_pair(2000, 5000));
}

TEST_F(SampleWaveViewMouseTest, TheWheelReachesTenPixelsBesideTheViewAndNoFurther) {
  const TRectT<int> rect = WaveRect();
  struct TWheelCase {
    int mX;
    bool mZooms;
  };
  // The reach is ten pixels on both sides, but the right edge is exclusive. For a view from 0 to
  // 1000, -10 and 1009 still zoom while -11 and 1010 don't.
  for (const TWheelCase& test : {TWheelCase{rect.mX - 11, false}, TWheelCase{rect.mX - 10, true},
                                 TWheelCase{rect.mX + rect.mWidth + 9, true},
                                 TWheelCase{rect.mX + rect.mWidth + 10, false}}) {
    SCOPED_TRACE(test.mX);
    // Each case starts fully zoomed out, so a display shorter than the sample proves that this
    // very wheel event zoomed.
    Sample().SetDisplayRange(0, kWaveMouseFrames);
    EXPECT_EQ(Wave().OnWheelUp(test.mX, MidY(), 0), test.mZooms);
    EXPECT_EQ(Display().second < kWaveMouseFrames, test.mZooms);
  }
  EXPECT_FALSE(Wave().OnWheelUp(rect.mX + 100, rect.mY - 1, 0)) << "above the view";
  // Alt scrolls instead.
  Sample().SetDisplayRange(2000, 3000);
  EXPECT_TRUE(Wave().OnWheelUp(rect.mX + 100, MidY(), kMouseAlt));
  EXPECT_LT(Display().first, 2000);
  // The length is unchanged, which tells scrolling from zooming.
  EXPECT_EQ(Display().second, 1000);
}

TEST_F(SampleWaveViewMouseTest, ADrawStrokeIsOneUndoStepAndRightToLeftDrawsTheSameSegments) {
  TSampleEditorPrefs::Instance()->mDrawToolEnabled = true;
  // The segments the stroke hands to the processor, on their way.
  struct TSegment {
    int mChannel, mFirst, mLast;
    float mFirstValue, mLastValue;
    // Sorting looks at the frames alone, while equality also compares channel and values. A
    // segment with its two end values swapped would therefore still fail the comparison.
    bool operator<(const TSegment& o) const { return std::tie(mFirst, mLast) < std::tie(o.mFirst, o.mLast); }
    bool operator==(const TSegment&) const = default;
  };
  std::vector<TSegment> segments;
  // Keeps the view's own callback, which the wrapper below calls after recording, so that the
  // stroke still changes the sample and leaves an undo step.
  const auto draw = Wave().mDrawSegment;
  Wave().mDrawSegment = [&](int channel, int first, int last, float firstValue, float lastValue) {
    segments.push_back({channel, first, last, firstValue, lastValue});
    draw(channel, first, last, firstValue, lastValue);
  };
  const std::vector<float> silence = Data();
  const TRectT<int> rect = WaveRect();
  const int high = rect.mY + rect.mHeight / 4;
  const int low = rect.mY + 3 * rect.mHeight / 4;
  const std::vector<std::pair<int, int>> stroke{{X(1000), high}, {X(1500), low}, {X(2500), high}};
  const auto drawStroke = [&](const std::vector<std::pair<int, int>>& points) {
    segments.clear();
    Press(points.front().first, points.front().second);
    for (size_t i = 1; i < points.size(); ++i) {
      Drag(points[i].first, points[i].second);
    }
    Release(points.back().first, points.back().second);
    // Past the stroke's first dot, in frame order.
    std::vector<TSegment> lines(segments.begin() + 1, segments.end());
    // Drawn from the right, the segment 1500 to 2500 arrives before 1000 to 1500. Sorting brings
    // both directions into one order.
    std::sort(lines.begin(), lines.end());
    return lines;
  };

  const std::vector<TSegment> leftToRight = drawStroke(stroke);
  ASSERT_EQ(leftToRight.size(), 2u);
  EXPECT_EQ(leftToRight[0].mFirst, F(1000));
  EXPECT_EQ(leftToRight[1].mLast, F(2500));
  // Window y grows downwards, so a quarter of the height from the top is above the middle line.
  EXPECT_GT(leftToRight[0].mFirstValue, 0.0f) << "the upper half is positive";
  EXPECT_LT(leftToRight[0].mLastValue, 0.0f);
  const std::vector<float> drawn = Data();
  EXPECT_GT(drawn[size_t(F(1000))], 0.0f);
  EXPECT_LT(drawn[size_t(F(1500))], 0.0f);
  EXPECT_EQ(drawn[size_t(F(3000))], 0.0f) << "nothing beyond the stroke";
  // Press, drags and release each ran in a maneuver of their own, so a single step shows that the
  // view joined them.
  EXPECT_EQ(mSong->UndoChain().Count(), 1) << "the whole stroke";
  EXPECT_EQ(Utf8(mSong->UndoChain().UndoName()), "Draw in Sample");
  mSong->Undo();
  EXPECT_EQ(Data(), silence);

  const std::vector<TSegment> rightToLeft = drawStroke({stroke.rbegin(), stroke.rend()});
  EXPECT_EQ(rightToLeft, leftToRight);
  EXPECT_FALSE(Wave().IsDrawing()) << "the capture's end ends the stroke";
  mSong->Undo();
  EXPECT_EQ(Data(), silence) << "one step again";
}

TEST_F(SampleWaveViewMouseTest, ADrawToolClickOnASampleWithoutDataOpensOneCreateDialog) {
  // A second sample of the instrument, without data, becomes the shown one.
  mSong->SelectedInstrument()->SampleGenerator().InsertSample(1);
  mSong->SelectSample(1);
  mFrame->RefreshLinkedValues();
  ASSERT_FALSE(Wave().HasSampleData());
  Press(X(0) + 100, MidY());
  Release(X(0) + 100, MidY());
  EXPECT_EQ(TCreateOrAdjustSampleTypeDialog::Instance(), nullptr) << "not without the draw tool";

  // Dialogs get fake native windows, so that an open one counts as open.
  TFakeDialogWindowSystem windows;
  // Must be in place before the press that opens the dialog. It is taken out again at the end,
  // before the local object it points to goes away.
  InstallNativeWindowSystem(&windows);
  TSampleEditorPrefs::Instance()->mDrawToolEnabled = true;
  Press(X(0) + 100, MidY());
  Release(X(0) + 100, MidY());
  // Holds a reference, so that the second click can be checked against the very same dialog.
  const TPtr<TCreateOrAdjustSampleTypeDialog> dialog(TCreateOrAdjustSampleTypeDialog::Instance());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Mode(), TCreateOrAdjustSampleTypeDialog::kCreate);
  Press(X(0) + 200, MidY());
  Release(X(0) + 200, MidY());
  EXPECT_EQ(TCreateOrAdjustSampleTypeDialog::Instance(), dialog.Get()) << "one dialog at a time";
  EXPECT_FALSE(mSong->CanUndo()) << "opening it changes nothing";
  dialog->DestroyNativeWindow();
  InstallNativeWindowSystem(nullptr);
}

TEST_F(SampleWaveViewMouseTest, TheSliceToolAddsMarkersUnlessShiftSelects) {
  mPage->ToggleSliceTool();
  Press(X(3000), MidY());
  Drag(X(3500), MidY());
  Release(X(3500), MidY());
  ASSERT_EQ(Sample().SliceMarkers().Count(), 1);
  // The marker sits at the pressed frame and the drag to 3500 does not move it.
  EXPECT_EQ(int(Sample().SliceMarkers().At(0)->mSamplePosition.Value()), F(3000));
  EXPECT_EQ(Selection(), std::make_pair(-1, -1)) << "the drag selects nothing";
  Press(X(6000), MidY(), kMouseShift);
  Drag(X(7000), MidY(), kMouseShift);
  Release(X(7000), MidY(), kMouseShift);
  EXPECT_EQ(Sample().SliceMarkers().Count(), 1);
  EXPECT_EQ(Selection(), std::make_pair(F(6000), F(7000))) << "with Shift a press starts a selection";
}

TEST_F(SampleWaveViewMouseTest, AMiddleClickSetsTheCursorAndPlaysFromThere) {
  const auto engine = std::make_unique<TWaveMouseTestEngine>();
  Send(X(4000), MidY(), kMouseMiddleDown, kMouseMiddleHeld);
  Send(X(4000), MidY(), kMouseMiddleUp, 0);
  EXPECT_EQ(Selection(), std::make_pair(F(4000), F(4000)));
  // The preview is started in the audio role, so that role's work has to run here before the
  // engine has anything recorded.
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(engine->mStarts, std::vector<int>{F(4000)});
}

TEST_F(SampleWaveViewMouseTest, TheCursorShowsTheToolOrASelectionEdge) {
  Sample().SetSelectionRange(2000, 6000);
  // One pixel beside the edge is close enough to grab it.
  mMouse->Move(X(2000) + 1, MidY());
  EXPECT_EQ(Wave().Cursor(), TSampleWaveView::kCursorResizeEdge);
  // A press on the edge extends instead of starting anew.
  Press(X(2000) + 1, MidY());
  Drag(X(1000), MidY());
  Release(X(1000), MidY());
  EXPECT_EQ(Selection(), std::make_pair(F(1000), 6000));
  mMouse->Move(X(4000), MidY());
  EXPECT_EQ(Wave().Cursor(), TSampleWaveView::kCursorDefault);
  mPage->ToggleSliceTool();
  EXPECT_EQ(Wave().Cursor(), TSampleWaveView::kCursorPlaceMarker);
  // The slice tool is still on here: with both tools enabled, the draw tool decides the cursor.
  TSampleEditorPrefs::Instance()->mDrawToolEnabled = true;
  EXPECT_EQ(Wave().Cursor(), TSampleWaveView::kCursorPencil);
  Wave().SetShiftHeld(true);
  EXPECT_EQ(Wave().Cursor(), TSampleWaveView::kCursorDefault) << "Shift selects whatever tool is on";
}

}  // namespace
