// Point editing on the envelope graph with synthetic mouse events: each gesture of the edit
// table against the envelope's points, one "Change Envelope" step per event, and undo and redo
// of a long drag.

#include "tests/views/EnvelopeGraphViewTestSupport.h"

#include "dsp/converters/VolumeValueConverter.h"

#include <gtest/gtest.h>

namespace {

// Ticks every 4 units, for draw runs on a coarser grid.
class TFourUnitGrid : public TPixelTimeConverter {
public:
  // Steps are fixed whatever the zoom, so the expected snap positions can be worked out by hand:
  // multiples of 4.
  void GetGridSteps(double& labelStep, double& tickStep) override {
    labelStep = 16;
    tickStep = 4;
  }
  int LabelWidth() override { return 10; }
  TString TimeToText(double time) override { return {}; }
};

// One row of the edit table. mPrepare may be null, mGesture may not. mExpected lists the points as
// time:value, with the segment's bend as a third number when it is not zero. The functions take
// the base fixture because the derived one is declared further down, so each row casts back to it.
struct TEditCase {
  const char* mName;
  std::vector<TEnvelopePoint> mPoints;
  int mMode;
  std::function<void(EnvelopeGraphTest&)> mPrepare;
  std::function<void(EnvelopeGraphTest&)> mGesture;
  std::string mExpected;
};

// The helpers are public because the table's lambdas call them through a reference to this class.
class EnvelopeGraphEditingTest : public EnvelopeGraphTest {
public:
  TEnvelopeGraphView& Graph() { return *mGraph; }
  TEnvelopeView& View() { return *mEnvelopeView; }
  void Bipolar() { Envelope().mPolarity.SetEnumValue(TEnvelope::kBipolar); }
  // Drags the handle of the segment after point index by dy pixels, positive being down. The
  // modifiers are held from press to release.
  void Handle(int index, int dy, int modifiers) {
    const TPointT<int> middle = mGraph->SegmentMidpoint(index);
    Press(middle.mX, middle.mY, modifiers);
    Drag(middle.mX, middle.mY + dy, modifiers);
    Release(middle.mX, middle.mY + dy, modifiers);
  }
  // The start is given as time and value, but the target height as a pixel row, so that a row can
  // say "one pixel above the centre". The whole move is one drag event, which is what makes the
  // draw runs fast.
  void DragPoint(double fromTime, double fromValue, double toTime, int toY, int modifiers = 0) {
    Press(X(fromTime), Y(fromValue), modifiers);
    Drag(X(toTime), toY, modifiers);
    Release(X(toTime), toY, modifiers);
  }
};

TEST_F(EnvelopeGraphEditingTest, EachGestureEditsThePointsAsExpected) {
  using T = EnvelopeGraphEditingTest;
  const std::vector<TEditCase> cases{
      {"a point stops one unit right of the neighbour it would pass",
       {{10, 0.5f}, {20, 0.5f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(20, 0.5, 5, T::Y(0.5)); }, "10:0.5 11:0.5"},
      {"on a time step of 4 it stops on the step after the neighbour",
       {{12, 0.5f}, {40, 0.5f}}, TEnvelope::kLines, [](EnvelopeGraphTest& t) {
         // Dragging to 2 would pass the neighbour at 12. The first free time after it is 13, and
         // the next multiple of 4 is 16.
         static_cast<T&>(t).Graph().Envelope()->SetTimeQuantum(4);
       },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(40, 0.5, 2, T::Y(0.5)); }, "12:0.5 16:0.5"},
      {"with Shift the neighbour is erased",
       {{10, 0.5f}, {20, 0.5f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) {
         auto& test = static_cast<T&>(t);
         test.Press(T::X(20), T::Y(0.5));
         // Shift joins after a plain press has taken hold of the point at 20. On its way to 5 the
         // point passes the neighbour at 10, which is erased, leaving one point.
         test.Drag(T::X(5), T::Y(0.5), kMouseShift);
         test.Release(T::X(5), T::Y(0.5), kMouseShift);
       },
       "5:0.5"},
      {"with Control the time stays and the value moves 1/1024 a pixel",
       {{20, 0.5f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(20, 0.5, 30, T::Y(0.5) - 10, kMouseControl); },
       "20:0.509766"},
      {"a bipolar point snaps to the centre within a pixel",
       {{20, 0.7f}}, TEnvelope::kLines, [](EnvelopeGraphTest& t) { static_cast<T&>(t).Bipolar(); },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(20, 0.7, 20, T::Y(0.5) - 1); }, "20:0.5"},
      {"but not two pixels away",
       {{20, 0.7f}}, TEnvelope::kLines, [](EnvelopeGraphTest& t) { static_cast<T&>(t).Bipolar(); },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(20, 0.7, 20, T::Y(0.5) - 2); }, "20:0.51"},
      {"with the line tool within four pixels",
       {{20, 0.7f}}, TEnvelope::kLines,
       [](EnvelopeGraphTest& t) {
         static_cast<T&>(t).Bipolar();
         // Four pixels are 4 / 200 = 0.02 in value. The row before shows that without the tool
         // even two pixels are too far to snap.
         static_cast<T&>(t).Graph().mLineTool = true;
       },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(20, 0.7, 20, T::Y(0.5) - 4); }, "20:0.5"},
      {"a fine value quantum moves half a quantum a pixel",
       {{20, 0.4f}}, TEnvelope::kLines,
       [](EnvelopeGraphTest& t) {
         static_cast<T&>(t).Bipolar();
         // One pixel of the graph is worth 0.005, five quanta, so following the mouse directly
         // would skip values. At half a quantum a pixel, 10 pixels up add 10 * 0.0005 = 0.005,
         // giving 0.405.
         static_cast<T&>(t).Graph().Envelope()->SetValueQuantum(0.001f);
       },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(20, 0.4, 20, T::Y(0.4) - 10); }, "20:0.405"},
      {"and snaps within two quanta of the centre",
       {{20, 0.498f}}, TEnvelope::kLines,
       [](EnvelopeGraphTest& t) {
         static_cast<T&>(t).Bipolar();
         // One pixel up gives 0.498 + 0.0005 = 0.4985. That is 0.0015 from the centre, inside the
         // two quanta of 0.002, so the value becomes 0.5.
         static_cast<T&>(t).Graph().Envelope()->SetValueQuantum(0.001f);
       },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(20, 0.498, 20, T::Y(0.498) - 1); }, "20:0.5"},
      {"a handle 10 px up towards a higher point bends by -10/512",
       {{10, 0.2f}, {30, 0.8f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).Handle(0, -10, 0); },
       "10:0.2:-0.0195312 30:0.8"},
      {"with Control by -10/4096",
       {{10, 0.2f}, {30, 0.8f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).Handle(0, -10, kMouseControl); },
       "10:0.2:-0.00244141 30:0.8"},
      {"10 px down by +10/512, held at 1",
       {{10, 0.2f, 0.99f}, {30, 0.8f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).Handle(0, 10, 0); }, "10:0.2:1 30:0.8"},
      {"a double click on a handle straightens it",
       {{10, 0.2f, 0.5f}, {30, 0.8f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) {
         auto& test = static_cast<T&>(t);
         const TPointT<int> middle = test.Graph().SegmentMidpoint(0);
         // A double click reaches the graph after a complete first click, so the row sends that
         // one too; it must not change the bend or the points by itself.
         test.Press(middle.mX, middle.mY);
         test.Release(middle.mX, middle.mY);
         test.DoubleClick(middle.mX, middle.mY);
       },
       "10:0.2 30:0.8"},
      {"a selected span moves as a block and collects at the end",
       {{40, 0.1f}, {80, 0.5f}, {85, 0.6f}, {90, 0.7f}}, TEnvelope::kLines,
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).Graph().Envelope()->Selection()->SetRange(80, 90); },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(85, 0.6, 130, T::Y(0.6)); },
       "40:0.1 94:0.5 99:0.7"},
      {"a fast draw run writes one point per unit",
       {}, TEnvelope::kLines, [](EnvelopeGraphTest& t) { static_cast<T&>(t).Graph().mDrawTool = true; },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(10, 0.1, 20, T::Y(0.6)); },
       "10:0.1 11:0.15 12:0.2 13:0.25 14:0.3 15:0.35 16:0.4 17:0.45 18:0.5 19:0.55 20:0.6"},
      {"on a coarser grid the later run point of a time wins",
       {}, TEnvelope::kLines,
       [](EnvelopeGraphTest& t) {
         static_cast<T&>(t).Graph().mDrawTool = true;
         // The run has points at 10 to 20, rising by 0.05 a unit. Times 10 to 13 snap to 12, 14 to
         // 17 to 16 and 18 to 20 to 20; the last of each group stays, so 12 gets the value of 13,
         // which is 0.25. The loop puts mNoGrid back before the next row.
         static_cast<T&>(t).View().mpSnapConverter = new TFourUnitGrid();
       },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(10, 0.1, 20, T::Y(0.6)); },
       "12:0.25 16:0.45 20:0.6"},
      {"a double click on a point deletes it",
       {{10, 0.2f}, {30, 0.8f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) {
         static_cast<T&>(t).Press(T::X(30), T::Y(0.8));
         static_cast<T&>(t).Release(T::X(30), T::Y(0.8));
         static_cast<T&>(t).DoubleClick(T::X(30), T::Y(0.8));
       },
       "10:0.2"},
      {"a drag with the right button does nothing",
       {{10, 0.2f}, {30, 0.8f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) {
         auto& test = static_cast<T&>(t);
         // Sent as raw events to name the right button. The held mask goes with the press and the
         // move and is 0 on release, when no button is down any more.
         test.Send(T::X(30), T::Y(0.8), kMouseRightDown, kMouseRightHeld);
         test.Send(T::X(50), T::Y(0.3), kMouseMove, kMouseRightHeld);
         test.Send(T::X(50), T::Y(0.3), kMouseRightUp, 0);
       },
       "10:0.2 30:0.8"},
      {"with single-click creation a click on empty space makes a point and drags it",
       {{10, 0.2f}}, TEnvelope::kLines,
       [](EnvelopeGraphTest&) { TBaseViewsPrefs::Instance()->mCreateEnvelopePointsWithSingleClicks = true; },
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(50, 0.25, 60, T::Y(0.75)); }, "10:0.2 60:0.75"},
      {"without it the click selects",
       {{10, 0.2f}}, TEnvelope::kLines, nullptr,
       [](EnvelopeGraphTest& t) { static_cast<T&>(t).DragPoint(50, 0.25, 60, T::Y(0.75)); }, "10:0.2"},
  };
  for (const TEditCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    // The rows share one graph and one envelope, and the preferences are a singleton, so whatever
    // a row changes stays until it is reset here. A row that touches another setting needs a reset
    // added to this block.
    TBaseViewsPrefs::Instance()->mCreateEnvelopePointsWithSingleClicks = false;
    mGraph->mDrawTool = mGraph->mLineTool = false;
    mEnvelopeView->mpSnapConverter = mNoGrid;
    Envelope().mPolarity.SetEnumValue(TEnvelope::kUnipolar);
    Envelope().SetValueQuantum(0.0f);
    Envelope().SetTimeQuantum(1);
    Envelope().Selection()->Clear();
    // Points go in after the quanta and polarity are back to neutral and before mPrepare, which
    // can then select among them or set a quantum without altering the start values.
    SetPoints(testCase.mPoints, testCase.mMode);
    if (testCase.mPrepare) {
      testCase.mPrepare(*this);
    }
    testCase.mGesture(*this);
    EXPECT_EQ(Points(), testCase.mExpected);
    // Whatever the gesture did, its release must give the mouse back, or the next row would start
    // in the middle of a drag.
    EXPECT_FALSE(mGraph->HasMouseCapture());
  }
}

TEST_F(EnvelopeGraphEditingTest, ADrawRunIsOneStepAndTheSelectionMovesWithItsPoints) {
  mGraph->mDrawTool = true;
  Press(X(10), Y(0.1));
  EXPECT_EQ(UndoName(), "Add Point in Envelope");
  // Counted after the press, which has already made a step of its own for the first point.
  const int before = UndoSteps();
  Drag(X(20), Y(0.6));
  EXPECT_EQ(UndoSteps(), before + 1);
  EXPECT_EQ(UndoName(), "Change Envelope");
  // One drag event covers times 10 to 20, both ends included: the pressed point and ten new ones.
  EXPECT_EQ(Envelope().PointCount(), 11);
  Release(X(20), Y(0.6));
  // A single undo takes away the ten points of the run together and leaves the one from the press.
  mRoot->Undo();
  EXPECT_EQ(Points(), "10:0.1");

  SetPoints({{20, 0.5f}, {25, 0.5f}, {60, 0.5f}});
  mGraph->mDrawTool = false;
  Envelope().Selection()->SetRange(20, 25);
  DragPoint(25, 0.5, 35, Y(0.5));
  EXPECT_EQ(Points(), "30:0.5 35:0.5 60:0.5");
  // The drag moves the block by 10, so the selection goes from 20..25 to 30..35 and still encloses
  // the same points. The next drag relies on that to move both again.
  EXPECT_EQ(Envelope().Selection()->mCursorPos.Value(), 30);
  EXPECT_EQ(Envelope().Selection()->mRangePos.Value(), 35);
  // Into the neighbour: the block stops next to it.
  DragPoint(35, 0.5, 80, Y(0.5));
  // The mouse asks for +45, but the grabbed point may go no further than 59, one unit before the
  // neighbour at 60. That limits the shift to 24 for the whole block, so its spacing of 5 is kept.
  EXPECT_EQ(Points(), "54:0.5 59:0.5 60:0.5");
}

TEST_F(EnvelopeGraphEditingTest, DeletingTheLastPointTellsTheOwner) {
  int emptied = 0;
  // The hook must fire when the last point goes and not for earlier deletions, so the count is
  // checked after both double clicks.
  mEnvelopeView->Callbacks()->mEnvelopeEmptied = [&emptied, this](TEnvelope& envelope) {
    EXPECT_EQ(&envelope, &Envelope());
    ++emptied;
  };
  SetPoints({{10, 0.2f}, {30, 0.8f}});
  DoubleClick(X(30), Y(0.8));
  EXPECT_EQ(emptied, 0);
  DoubleClick(X(10), Y(0.2));
  EXPECT_EQ(Points(), "");
  EXPECT_EQ(emptied, 1);
  // Without the hook nothing is called and nothing breaks.
  mEnvelopeView->Callbacks()->mEnvelopeEmptied = nullptr;
  SetPoints({{10, 0.2f}});
  DoubleClick(X(10), Y(0.2));
  EXPECT_EQ(Points(), "");
}

TEST_F(EnvelopeGraphEditingTest, EveryDragEventIsOneStepThatUndoRestoresExactly) {
  SetPoints({{10, 0.2f}, {50, 0.5f}, {90, 0.7f}});
  const std::string original = Points();
  Press(X(50), Y(0.5));
  // The baseline is taken after the press, so the test holds whether or not the press adds a step.
  const int afterPress = UndoSteps();
  for (int step = 1; step <= 30; ++step) {
    // The time swings between 50 and 56, clear of the neighbours at 10 and 90, so no limit
    // interferes. The value climbs 3 pixels a step to 90 in total, from 0.5 to about 0.95, still
    // inside the range, so each event really changes something.
    Drag(X(50 + step % 7), Y(0.5) - step * 3);
    EXPECT_EQ(UndoSteps(), afterPress + step) << step;
    EXPECT_EQ(UndoName(), "Change Envelope") << step;
    EXPECT_TRUE(mGraph->mDraggingPoint) << "the graph's own change must not end the gesture";
  }
  // The same place as the last drag event, since 30 % 7 = 2, so the release brings no further
  // move.
  Release(X(52), Y(0.5) - 90);
  const std::string dragged = Points();
  EXPECT_NE(dragged, original);
  // Undoes until nothing is left. This ends at the original points because the test's own setup is
  // not an undoable step.
  while (mRoot->CanUndo()) {
    mRoot->Undo();
  }
  EXPECT_EQ(Points(), original);
  while (mRoot->CanRedo()) {
    mRoot->Redo();
  }
  EXPECT_EQ(Points(), dragged);
}

TEST_F(EnvelopeGraphEditingTest, AChangeFromOutsideEndsTheGesture) {
  SetPoints({{10, 0.2f}, {50, 0.5f}});
  Press(X(50), Y(0.5));
  Drag(X(55), Y(0.6));
  EXPECT_TRUE(mGraph->mDraggingPoint);
  // Made directly on the envelope while the button is down. The graph has to tell this from its
  // own edits, as its drag state may refer to points that have since changed.
  Envelope().AddPoint(80, 0.9f);
  EXPECT_FALSE(mGraph->mDraggingPoint);
  // The button comes up after the gesture has already ended, which must be harmless.
  Release(X(55), Y(0.6));
}

}  // namespace

namespace {

TEST_F(EnvelopeGraphEditingTest, AVolumeSnapsToUnityGainAndADraggedPointReadsOut) {
  mGraph->mValueConverter = new TVolumeValueConverter(0.0f, 2.0f);
  float unity = 0.0f;
  // Asks the converter which value in 0 to 1 stands for the text "0", so the test does not repeat
  // the volume curve. The snap target is this value and not the middle of the range.
  ASSERT_TRUE(mGraph->mValueConverter->StringToValue(unity, TString(u"0"), TRange<float>(0.0f, 1.0f)));
  SetPoints({{20, 0.2f}});
  // One pixel above 0 dB snaps, three do not.
  DragPoint(20, 0.2, 20, Y(unity) - 1);
  EXPECT_FLOAT_EQ(Envelope().PointAt(0).mValue, unity);
  // Set again because the first drag moved the point, and the next one grabs it at 0.2.
  SetPoints({{20, 0.2f}});
  DragPoint(20, 0.2, 20, Y(unity) - 3);
  EXPECT_NE(Envelope().PointAt(0).mValue, unity);

  // Redraws the whole frame and counts the pixels inside the graph that have exactly the tooltip's
  // background colour. Text drawn over the box is not counted, so the tests ask for a lower bound
  // and not for an exact size.
  const auto readoutPixels = [this] {
    const TPtr<TSurface> surface = THeadlessSurface::Make(600, 300);
    mFrame->DrawTree(*surface);
    int count = 0;
    for (int y = kTop; y < kTop + kHeight; ++y) {
      for (int x = kLeft; x < kLeft + kWidth; ++x) {
        count += surface->GetPixel({x, y}) == mColours->mToolTip_Back.Value() ? 1 : 0;
      }
    }
    return count;
  };
  SetPoints({{20, 0.5f}});
  // A point at rest shows no box; without this check the count during the drag would prove
  // nothing.
  EXPECT_EQ(readoutPixels(), 0);
  Press(X(20), Y(0.5));
  Drag(X(30), Y(0.6));
  EXPECT_GT(readoutPixels(), 50) << "the value box above the dragged point";
  Release(X(30), Y(0.6));
  EXPECT_EQ(readoutPixels(), 0);
}

}  // namespace

namespace {

TEST_F(EnvelopeGraphEditingTest, InAWindowFineMovesKeepThePointerOnThePoint) {
  // Moving the pointer needs screen coordinates, which the frame has only through a window.
  const TPtr<TViewTestWindow> window = new TViewTestWindow(nullptr, TWindow::kMainWindow, mFrame.Get());
  SetPoints({{20, 0.5f}, {60, 0.5f}});
  Press(X(20), Y(0.5), kMouseControl);
  Drag(X(30), Y(0.5) - 10, kMouseControl);
  // The point rises by 10 / 1024, about 2 pixels at this height, while the mouse went 10 pixels up
  // and 10 units right. The pointer is therefore put back on the point's own pixel.
  const TPointT<int> onPoint = mGraph->PointToPixel(Envelope().PointAt(0));
  EXPECT_EQ(Envelope().PointAt(0).mTime, 20);
  EXPECT_EQ(onPoint.mX, X(20));
  EXPECT_EQ(TCursor::ScreenPosition(), window->WindowToScreen(onPoint));
  // The remembered position has to follow the pointer; otherwise the next event would count the
  // way back as a movement.
  EXPECT_EQ(mGraph->mLastMousePosition, onPoint);
  // The next step is relative to the point, not to where the mouse went.
  Drag(onPoint.mX, onPoint.mY - 4, kMouseControl);
  // The steps add up: 10 pixels and then 4 give 14 / 1024. Measuring from the mouse's old position
  // would give another sum.
  EXPECT_FLOAT_EQ(Envelope().PointAt(0).mValue, 0.5f + 14.0f / 1024);

  // A plain drag that stays on the graph leaves the pointer alone.
  Release(onPoint.mX, onPoint.mY - 4);
  // Read after the fine drag is finished, so the comparison covers the plain drag alone.
  const int warps = TFakePointerCursor::Current().mWarps;
  Press(X(60), Y(0.5));
  Drag(X(70), Y(0.5));
  EXPECT_EQ(TFakePointerCursor::Current().mWarps, warps);
  Release(X(70), Y(0.5));
  // The frame belongs to the fixture and is used beyond this test body, so it is detached before
  // the window goes away.
  window->SetFrame(nullptr);
}

}  // namespace

namespace {

TEST_F(EnvelopeGraphEditingTest, TheCursorTellsWhatAPressWouldDo) {
  SetPoints({{10, 0.2f}, {30, 0.8f}, {60, 0.4f}});
  // The span covers the point at 30 but not those at 10 and 60, which gives one selected and one
  // unselected point to hover over.
  Envelope().Selection()->SetRange(25, 35);
  // Segment 1 runs from the point at 30 to the one at 60.
  const TPointT<int> handle = mGraph->SegmentMidpoint(1);
  struct TCursorCase {
    const char* mName;
    TPointT<int> mAt;
    bool mDrawTool;
    bool mLineTool;
    int mModifiers;
    int mShape;
  };
  const std::vector<TCursorCase> cases{
      {"empty space", {X(80), Y(0.9)}, false, false, 0, 0},
      {"a point in the selected span", {X(30), Y(0.8)}, false, false, 0, 2},
      {"a point outside it", {X(10), Y(0.2)}, false, false, 0, 0},
      {"a segment handle", handle, false, false, 0, 20},
      {"the draw tool", {X(80), Y(0.9)}, true, false, 0, 12},
      {"the line tool", {X(80), Y(0.9)}, false, true, 0, 14},
      {"Shift", {X(80), Y(0.9)}, false, false, kMouseShift, 10},
  };
  for (const TCursorCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    mGraph->mDrawTool = testCase.mDrawTool;
    mGraph->mLineTool = testCase.mLineTool;
    // UpdateCursor is given a position but no modifiers, so the move and the enter event have to
    // bring them to the graph first.
    Send(testCase.mAt.mX, testCase.mAt.mY, kMouseMove, testCase.mModifiers);
    mGraph->OnMouseEnter(testCase.mAt.mX, testCase.mAt.mY, testCase.mModifiers);
    mGraph->UpdateCursor(testCase.mAt.mX, testCase.mAt.mY);
    EXPECT_EQ(mGraph->Cursor(), testCase.mShape);
  }
  // Dragging a point hides the pointer under Control and shows the drag hand without it.
  mGraph->mDrawTool = mGraph->mLineTool = false;
  // The last row of the table left Shift held; entering again with 0 clears it before the press.
  mGraph->OnMouseEnter(X(60), Y(0.4), 0);
  Press(X(60), Y(0.4));
  EXPECT_EQ(mGraph->Cursor(), 1);
  // Control arrives in the middle of the drag, so the shape has to be chosen anew on each drag
  // event and not once at the press.
  Drag(X(61), Y(0.45), kMouseControl);
  EXPECT_EQ(mGraph->Cursor(), 9);
  Release(X(61), Y(0.45));
}

}  // namespace
