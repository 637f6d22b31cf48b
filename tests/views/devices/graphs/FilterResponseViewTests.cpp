// The response graph: its decibel grid, the hit test, the options menu, the curve's gaps and
// pinning, the lazy recomputation, and the relative drags of the EQ handles with their cursor
// handling and undo steps.

#include "views/devices/graphs/FilterResponseView.h"

#include "gui/core/GuiInputState.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq5Device.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A graph whose response the test gives, counting its computations.
class TFixedResponseGraph : public TFilterResponseView {
public:
  TFixedResponseGraph() : TFilterResponseView({}) {}
  // Fills each entry from mValue, which receives the entry's index and the number of entries, so a
  // test can shape the curve by position without a filter behind it.
  void ComputeResponse(std::span<float> response) override {
    ++mComputations;
    for (size_t i = 0; i < response.size(); ++i) {
      response[i] = mValue(int(i), int(response.size()));
    }
  }
  float MaxGain() const override { return mRange; }
  void SetMaxGain(float gain) override { mRange = gain; }
  void ResetParameters() override { ++mResets; }

  // A magnitude of 1 is 0 dB, so the default curve is a flat line in the middle of the plot.
  // Assigning a new function sends no notice; after a draw the test has to call OnSourceChanged to
  // have it computed.
  std::function<float(int, int)> mValue = [](int, int) { return 1.0f; };
  // Kept exactly as given, zero included, so that the handling of odd ranges is left to the base
  // class.
  float mRange = 24.0f;
  int mComputations = 0;
  int mResets = 0;
};

class FilterResponseViewTest : public GraphTest {
protected:
  // The local pointer ends with this method, so the returned reference depends on the placed graph
  // being held elsewhere, until a test takes it out of the frame and of mPlaced.
  TMultiBandFilterResponseView& ShowEqGraph(TEq5Device& device, int width = 300, int height = 150) {
    const TPtr<TMultiBandFilterResponseView> graph(new TMultiBandFilterResponseView(&device));
    return PlaceGraph(graph.Get(), width, height);
  }
  // Draws the whole tree whichever view is passed, then drops the canvas. Tests call it to have a
  // dirty graph recompute.
  void Draw(TView& view) {
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    (void)view;
  }
};

TEST_F(FilterResponseViewTest, TheDecibelGridStepsFollowTheRange) {
  struct TCase {
    float mRange;
    int mStep;
    std::vector<int> mValues;
  };
  // The values are the multiples of the step strictly inside the range, from top to bottom. A
  // range of 18 with step 6 starts at 12, not 18, and a range of 1 leaves just the 0 line.
  const TCase cases[] = {
      {48.0f, 12, {36, 24, 12, 0, -12, -24, -36}}, {36.0f, 12, {24, 12, 0, -12, -24}},
      {24.0f, 6, {18, 12, 6, 0, -6, -12, -18}},    {18.0f, 6, {12, 6, 0, -6, -12}},
      {9.0f, 3, {6, 3, 0, -3, -6}},               {6.0f, 2, {4, 2, 0, -2, -4}},
      {2.0f, 1, {1, 0, -1}},                      {1.0f, 1, {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mRange);
    EXPECT_EQ(TFilterResponseView::DecibelGridStep(c.mRange), c.mStep);
    EXPECT_EQ(TFilterResponseView::DecibelGridValues(c.mRange), c.mValues);
  }
  // The column frequencies run from 20 Hz to 20 kHz.
  EXPECT_NEAR(TFilterResponseView::ColumnFrequency(0, 100), 20.0, 1e-3);
  // The last of n columns has index n - 1, so 20 kHz falls on the last column and not one past it.
  EXPECT_NEAR(TFilterResponseView::ColumnFrequency(99, 100), 20000.0, 0.1);
}

TEST_F(FilterResponseViewTest, TheHitTestTakesTheNearestHandleUnderTenPixelsAndTheEarlierOnTies) {
  TEq5Device& device = NewEffect<TEq5Device>();
  for (int band = 0; band < 5; ++band) {
    device.Frequency(band).mValue = 1000.0f;
    device.Gain(band).mValue = 0.0f;
  }
  // Band 3 moves a little to the right while the other four stay stacked at 1000 Hz, which gives
  // one tie and one close neighbour.
  device.Frequency(3).mValue = 1300.0f;
  TMultiBandFilterResponseView& graph = ShowEqGraph(device);
  const TPointT<int> a = graph.HandlePosition(0);
  const TPointT<int> b = graph.HandlePosition(3);
  // The gap must be 5 to 18 pixels. Above 4, a point one pixel left of handle 3 is still nearer to
  // it than to the stack; below 19, the areas in which the two can be hit overlap.
  ASSERT_GT(b.mX - a.mX, 4);
  ASSERT_LT(b.mX - a.mX, 19);
  EXPECT_EQ(graph.HandleAt(a.mX, a.mY), 0) << "four handles share the place: the first wins";
  EXPECT_EQ(graph.HandleAt(b.mX, b.mY), 3);
  EXPECT_EQ(graph.HandleAt(b.mX - 1, b.mY + 2), 3) << "nearer to the fourth";
  EXPECT_EQ(graph.HandleAt(a.mX - 10, a.mY), -1) << "10 pixels is outside";
  // 9 pixels away on both axes is 12.7 in a straight line and still a hit, so the limit of 10
  // applies to each axis separately.
  EXPECT_EQ(graph.HandleAt(a.mX - 9, a.mY - 9), 0);
  EXPECT_EQ(graph.HandleAt(a.mX, a.mY - 10), -1);
}

TEST_F(FilterResponseViewTest, TheOptionsMenuResetsAndChecksTheLargestRangeNotAboveR) {
  const TPtr<TFixedResponseGraph> graph(new TFixedResponseGraph());
  PlaceGraph(graph.Get(), 200, 100);
  EXPECT_EQ(graph->OptionsButton()->Position(), TPointT<int>(200 - 20, 100 - 20));
  struct TCase {
    float mRange;
    int mChecked;  // entry index, -1 for none
  };
  // Entries 1 to 8 stand for 48, 36, 18, 12, 9, 6, 3 and 2 dB. A range of 40 is not offered, so
  // the next lower one, 36 at entry 2, is checked; 60 checks 48, and 1 is below them all and
  // checks none.
  for (const TCase& c : {TCase{48.0f, 1}, TCase{60.0f, 1}, TCase{40.0f, 2}, TCase{20.0f, 3}, TCase{18.0f, 3},
                         TCase{2.5f, 8}, TCase{2.0f, 8}, TCase{1.0f, -1}}) {
    SCOPED_TRACE(c.mRange);
    graph->mRange = c.mRange;
    // The entries are asked for again after each change of range, since the check mark depends on
    // the range at that moment.
    const TContextMenuEntries entries = graph->OptionsMenuEntries();
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(Text(entries[0]->mName), "Reset");
    EXPECT_FALSE(entries[0]->mBeginsGroup);
    EXPECT_TRUE(entries[1]->mBeginsGroup);
    for (size_t i = 0; i < entries.size(); ++i) {
      // Compares each entry, which also proves that no second one is checked and that Reset stays
      // unchecked.
      EXPECT_EQ(entries[i]->IsChecked(), int(i) == c.mChecked) << i;
    }
  }
  const TContextMenuEntries entries = graph->OptionsMenuEntries();
  const char* const texts[] = {"-48 dB to 48 dB", "-36 dB to 36 dB", "-18 dB to 18 dB", "-12 dB to 12 dB",
                               "-9 dB to 9 dB",   "-6 dB to 6 dB",   "-3 dB to 3 dB",   "-2 dB to 2 dB"};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Text(entries[i + 1]->mName), texts[i]);
  }
  // Entry 6 is the ±6 dB range; choosing it goes through SetMaxGain.
  entries[6]->Invoke();
  EXPECT_EQ(graph->mRange, 6.0f);
  // A range that is not positive draws as 1 dB.
  graph->mRange = 0.0f;
  EXPECT_EQ(graph->AxisRange(), 1.0f);
  const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*canvas);
  // The response is 1, or 0 dB, so the curve has to run through the middle of the plot. Dividing
  // by the range of 0 would give no usable position here.
  EXPECT_EQ(graph->CurvePoints().front().mY, float(graph->PlotRect().mY + graph->PlotRect().mHeight / 2) - 0.5f);
  entries[0]->Invoke();
  EXPECT_EQ(graph->mResets, 1);
}

TEST_F(FilterResponseViewTest, ResetAndRangeOfAnEqAreDeviceEditsThatRedrawTheGraph) {
  TEq5Device& device = NewEffect<TEq5Device>();
  device.Gain(1).mValue = 7.0f;
  // Setting the gain above may leave an undo step; clearing the history makes the reset the step
  // that Undo takes back.
  mSong->ClearUndoHistory();
  TMultiBandFilterResponseView& graph = ShowEqGraph(device);
  Draw(graph);
  ASSERT_FALSE(graph.IsDirty());
  const TContextMenuEntries entries = graph.OptionsMenuEntries();
  // Entry 4 is the ±12 dB range.
  entries[4]->Invoke();
  EXPECT_EQ(device.mMaxVisualizedGain.Value(), 12.0f);
  EXPECT_TRUE(graph.IsDirty()) << "the graph watches its range";
  // The reset runs as a user event, as a menu click would, and that gives the undo step checked
  // below.
  AsUserEvent([&] {
    entries[0]->Invoke();
    return true;
  });
  EXPECT_EQ(device.Gain(1).mValue.Value(), 0.0f);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.Gain(1).mValue.Value(), 7.0f);
}

TEST_F(FilterResponseViewTest, GapsAndPinnedPointsOfTheCurve) {
  const TPtr<TFixedResponseGraph> graph(new TFixedResponseGraph());
  // Margins of 3 pixels on each side leave a plot 100 columns wide, so the response has 100
  // entries.
  PlaceGraph(graph.Get(), 106, 56);
  const TRectT<int> plot = graph->PlotRect();
  // Entries 10 and 11 are zero and negative and have no logarithm. The others are +180 dB up to
  // entry 49 and -180 dB from entry 50, far outside any range on offer.
  graph->mValue = [](int i, int) { return i == 10 ? 0.0f : i == 11 ? -1.0f : i < 50 ? 1e9f : 1e-9f; };
  Draw(*graph);
  const std::vector<TPointT<float>> points = graph->CurvePoints();
  ASSERT_EQ(points.size(), size_t(plot.mWidth - 2)) << "entries <= 0 leave gaps";
  // With entries 10 and 11 left out, the eleventh point is entry 12 and keeps that entry's column;
  // the points after a gap do not move up.
  EXPECT_EQ(points[10].mX, float(plot.mX + 12));
  EXPECT_FLOAT_EQ(points[0].mY, float(plot.mY) - 3.5f) << "far above +R: 3 pixels above the plot";
  EXPECT_FLOAT_EQ(points.back().mY, float(plot.mY + plot.mHeight) + 2.5f) << "far below -R";

  // A single point draws no curve: the picture is the one without points; two and more do.
  auto render = [&](std::function<float(int, int)> value) {
    graph->mValue = std::move(value);
    // The new function sends no notice by itself, so the graph is marked by hand; otherwise the
    // draw would reuse the previous response.
    graph->OnSourceChanged(nullptr, TObservable::kDidChange);
    TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    return canvas;
  };
  // Looks only at pixels inside the plot, so that the result speaks for the curve and not for the
  // rest of the frame.
  auto samePlot = [&](TSurface& a, TSurface& b) {
    for (int y = plot.mY; y < plot.mY + plot.mHeight; ++y) {
      for (int x = plot.mX; x < plot.mX + plot.mWidth; ++x) {
        if (!(a.GetPixel({x, y}) == b.GetPixel({x, y}))) {
          return false;
        }
      }
    }
    return true;
  };
  // This picture without points is the baseline for the two comparisons below.
  const TPtr<TSurface> none = render([](int, int) { return 0.0f; });
  EXPECT_TRUE(graph->CurvePoints().empty());
  const TPtr<TSurface> single = render([](int i, int) { return i == 3 ? 1.0f : 0.0f; });
  EXPECT_EQ(graph->CurvePoints().size(), 1u);
  EXPECT_TRUE(samePlot(*none, *single));
  // Two neighbouring entries are the smallest input that gives a line, so the picture has to
  // differ from the baseline.
  const TPtr<TSurface> flat = render([](int i, int) { return i == 3 || i == 4 ? 1.0f : 0.0f; });
  EXPECT_FALSE(samePlot(*none, *flat));
}

TEST_F(FilterResponseViewTest, TheResponseIsComputedOnlyInADrawOnceHoweverManyChangesCame) {
  TEq5Device& device = NewEffect<TEq5Device>();
  TMultiBandFilterResponseView& graph = ShowEqGraph(device);
  // A new graph starts dirty but computes nothing until it is drawn.
  EXPECT_TRUE(graph.IsDirty());
  EXPECT_EQ(graph.ComputeCount(), 0);
  Draw(graph);
  EXPECT_EQ(graph.ComputeCount(), 1);
  EXPECT_EQ(graph.Response().size(), size_t(graph.PlotRect().mWidth));
  Draw(graph);
  EXPECT_EQ(graph.ComputeCount(), 1) << "clean";
  // Many notices arrive before the next draw. They must add up to one computation, which the two
  // draws below confirm.
  for (int band = 0; band < 5; ++band) {
    device.Gain(band).mValue = float(band) - 2.0f;
    device.Frequency(band).mValue = 200.0f * float(band + 1);
  }
  device.mMaxVisualizedGain.SetValue(9.0f);
  EXPECT_EQ(graph.ComputeCount(), 1) << "notifiers only mark";
  EXPECT_TRUE(graph.IsDirty());
  Draw(graph);
  Draw(graph);
  EXPECT_EQ(graph.ComputeCount(), 2);
  // A new width changes the number of columns, so it has to cause a computation even though no
  // device value changed.
  graph.SetSize(240, 150);
  Draw(graph);
  EXPECT_EQ(graph.ComputeCount(), 3);
  EXPECT_EQ(graph.Response().size(), size_t(234));
  // The first buffer held 294 entries. Resizing a vector downwards keeps its capacity, so 234 here
  // shows that the storage was renewed for the new width.
  EXPECT_EQ(graph.Response().capacity(), size_t(234));
}

// ---- drags

class FilterResponseDragTest : public FilterResponseViewTest {
protected:
  // The base set-up comes first because the device, the song and the frame are used right after
  // it. The range of 12 dB fixes the scale for these tests: 75 pixels are 12 dB, so one pixel is
  // 0.16 dB. The history is cleared so that this set-up cannot be undone by a test.
  void SetUp() override {
    FilterResponseViewTest::SetUp();
    mDevice = &NewEffect<TEq5Device>();
    mDevice->mMaxVisualizedGain.SetValue(12.0f);
    mSong->ClearUndoHistory();
    mGraph = &ShowEqGraph(*mDevice);
  }
  // The drag tests work on band 1, which starts at 0 dB, 1000 Hz and a bandwidth of 4.
  TFilterDeviceParameter& Gain() const { return mDevice->Gain(1); }
  TFilterDeviceParameter& Frequency() const { return mDevice->Frequency(1); }
  TFilterDeviceParameter& BandWidth() const { return mDevice->BandWidth(1); }

  TEq5Device* mDevice = nullptr;
  TMultiBandFilterResponseView* mGraph = nullptr;
};

TEST_F(FilterResponseDragTest, SeventyFivePixelsUpAddRDecibelsAndAHundredFortyRightADecade) {
  Grab(*mGraph, 1);
  EXPECT_EQ(mGraph->DraggedHandle(), 1);
  EXPECT_EQ(mPointer.mShapes, std::vector<int>{9}) << "hidden";
  // The way is split into small steps because one event counts at most 10 pixels; a single jump of
  // 75 would add just 1.6 dB.
  MovePointerInSteps(0, -75);
  EXPECT_NEAR(Gain().mValue.Value(), 12.0f, 1e-4f);
  EXPECT_NEAR(Frequency().mValue.Value(), 1000.0f, 1e-3f);
  // Going back the same way must return the gain to 0 dB, so the next check sees the horizontal
  // move alone.
  MovePointerInSteps(0, 75);
  MovePointerInSteps(140, 0);
  EXPECT_NEAR(Gain().mValue.Value(), 0.0f, 1e-4f);
  EXPECT_NEAR(Frequency().mValue.Value(), 10000.0f, 1.0f);
  LetGo();
  EXPECT_EQ(mGraph->DraggedHandle(), -1);
  EXPECT_EQ(mPointer.mShapes.back(), 0) << "the default cursor returns";
  // The pointer was hidden while it moved, so on release it is put where the handle ended up.
  EXPECT_EQ(mPointer.mWarps.back(), mGraph->HandlePosition(1)) << "the pointer ends on the handle";
}

TEST_F(FilterResponseDragTest, ControlIsTenTimesFinerAndShiftAndAltLockAnAxis) {
  Grab(*mGraph, 1);
  // A tenth of the normal speed: 75 pixels give 1.2 dB instead of 12, and 140 pixels to the right
  // give a tenth of a decade, 1000 to about 1259 Hz.
  MovePointerInSteps(0, -75, kControl);
  EXPECT_NEAR(Gain().mValue.Value(), 1.2f, 1e-4f);
  MovePointerInSteps(140, 0, kControl);
  EXPECT_NEAR(Frequency().mValue.Value(), 1000.0f * std::pow(10.0f, 0.1f), 0.05f);
  const float frequency = Frequency().mValue.Value();
  // The move is diagonal on purpose, so the locked axis has something to ignore. 10 pixels up at
  // 0.16 dB each add 1.6 dB, back at normal speed without Control.
  MovePointer(10, -10, kShift);
  EXPECT_NEAR(Gain().mValue.Value(), 1.2f + 1.6f, 1e-4f);
  EXPECT_EQ(Frequency().mValue.Value(), frequency) << "Shift keeps the frequency";
  const float gain = Gain().mValue.Value();
  MovePointer(10, -10, kAlt);
  EXPECT_EQ(Gain().mValue.Value(), gain) << "Alt keeps the gain";
  EXPECT_GT(Frequency().mValue.Value(), frequency);
  EXPECT_EQ(BandWidth().mValue.Value(), 4.0f) << "the left button leaves the bandwidth";
  LetGo();
}

TEST_F(FilterResponseDragTest, TheRightButtonChangesOnlyTheBandwidth) {
  // The band starts at its widest, 4, so it is narrowed first to leave room for the drag to widen
  // it.
  BandWidth().mValue = 1.0f;
  mSong->ClearUndoHistory();
  Grab(*mGraph, 1, true);
  ASSERT_EQ(mGraph->DraggedHandle(), 1);
  MovePointerInSteps(20, 30, 0, true);
  // The range from 0.0001 to 4 is spread over 150 pixels, so 30 pixels down widen the band by
  // about 0.8. The 20 pixels to the right have no effect.
  EXPECT_NEAR(BandWidth().mValue.Value(), 1.0f + 30.0f * (4.0f - 0.0001f) / 150.0f, 1e-4f);
  EXPECT_EQ(Gain().mValue.Value(), 0.0f);
  EXPECT_EQ(Frequency().mValue.Value(), 1000.0f);
  // 200 pixels more would add about 5.3, well past the upper end of the range.
  MovePointerInSteps(0, 200, 0, true);
  EXPECT_EQ(BandWidth().mValue.Value(), 4.0f) << "limited to the band's range";
  LetGo(true);
}

TEST_F(FilterResponseDragTest, StepsAreLimitedToTenPixelsAndTheStrayPointerGoesBackOntoTheHandle) {
  Grab(*mGraph, 1);
  // 40 pixels in one event count 10; the pointer, 30 pixels off, goes back onto the handle.
  MovePointer(0, -40);
  EXPECT_NEAR(Gain().mValue.Value(), 1.6f, 1e-4f) << "one step counts at most 10 pixels";
  ASSERT_EQ(mPointer.mWarps.size(), 1u);
  EXPECT_EQ(mPointer.mWarps[0], mGraph->HandlePosition(1));
  // Steps that the handle follows leave the pointer where it is.
  MovePointerInSteps(0, -50);
  // The 10 pixels counted before gave 1.6 dB, and 50 more in small steps add 8, for 9.6 dB in all.
  EXPECT_NEAR(Gain().mValue.Value(), 1.6f + 8.0f, 1e-4f);
  EXPECT_EQ(mPointer.mWarps.size(), 1u);
  // At the limit the handle stays while the pointer goes on: it is put back onto the handle.
  MovePointerInSteps(0, -120);
  EXPECT_EQ(Gain().mValue.Value(), 12.0f);
  ASSERT_GT(mPointer.mWarps.size(), 2u);
  // Starts at 1 because the first warp went to the handle's place before it climbed; the later
  // ones happen while it rests at the limit.
  for (size_t i = 1; i < mPointer.mWarps.size(); ++i) {
    EXPECT_EQ(mPointer.mWarps[i], mGraph->HandlePosition(1));
  }
  // Between two warps the pointer may be some way off the handle, so the distance is bounded and
  // not expected to be 0.
  EXPECT_LE(std::abs(mPointer.mPosition.mY - mGraph->HandlePosition(1).mY), 2 * TRelativeDrag::kStrayLimit);
  LetGo();
}

TEST_F(FilterResponseDragTest, OneDragIsOneUndoStepThatRestoresTheBandExactly) {
  // Uneven starting values, compared for exact equality below, show that undo puts the stored
  // values back and does not reverse the movement by arithmetic.
  Gain().mValue = -3.25f;
  Frequency().mValue = 1234.5f;
  mSong->ClearUndoHistory();
  Grab(*mGraph, 1);
  MovePointerInSteps(37, -53);
  // A second stretch with Control held changes the speed in mid drag, which must not split the
  // undo step.
  MovePointerInSteps(-12, 8, kControl);
  LetGo();
  // Makes sure the drag moved both values, as the undo checks would otherwise pass without any
  // work.
  EXPECT_NE(Gain().mValue.Value(), -3.25f);
  EXPECT_NE(Frequency().mValue.Value(), 1234.5f);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Gain().mValue.Value(), -3.25f);
  EXPECT_EQ(Frequency().mValue.Value(), 1234.5f);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(FilterResponseDragTest, ADoubleClickOnAHandleSetsZeroDecibels) {
  Gain().mValue = 5.0f;
  mSong->ClearUndoHistory();
  const TPointT<int> at = mGraph->HandlePosition(1);
  // The recorded pointer is placed on the handle first, so that it agrees with the position of the
  // click.
  mPointer.mPosition = at;
  BeginGesture();
  DoubleClick(at.mX, at.mY);
  LetGo();
  EXPECT_EQ(Gain().mValue.Value(), 0.0f);
  ExpectUndoRestores(Gain(), 5.0f);

  // Empty graph area is consumed without a change; a graph without handles does not take it.
  const TRectT<int> plot = mGraph->PlotRect();
  // The undo above used up the one step there was, so a step found after this call could only come
  // from the click on the empty area.
  EXPECT_TRUE(mGraph->OnLeftDoubleClick(plot.mX + 1, plot.mY + 1, 0));
  EXPECT_FALSE(mSong->CanUndo());
  // This graph has no handles, so it must turn down both the double click and the capture at a
  // point inside its plot.
  const TPtr<TFixedResponseGraph> plain(new TFixedResponseGraph());
  PlaceGraph(plain.Get(), 100, 60);
  EXPECT_FALSE(plain->OnLeftDoubleClick(plain->PlotRect().mX + 5, plain->PlotRect().mY + 5, 0));
  EXPECT_FALSE(plain->WantsMouseCapture(plain->PlotRect().mX + 5, plain->PlotRect().mY + 5, 0));
}

TEST_F(FilterResponseDragTest, ALostCaptureOrADestroyedGraphGivesThePointerBack) {
  Grab(*mGraph, 1);
  MovePointerInSteps(0, -20);
  // The capture is taken away without a button release. The drag still has to end, show the cursor
  // and put it back onto the handle.
  ReleaseMouseCapture(0, 0, 0);
  EndGesture();
  EXPECT_EQ(mGraph->DraggedHandle(), -1);
  EXPECT_EQ(mPointer.mShapes.back(), 0);
  EXPECT_EQ(mPointer.mWarps.back(), mGraph->HandlePosition(1));

  // A graph that goes while it drags shows the default shape again.
  TRecordingDragPointer pointer;
  {
    TPtr<TMultiBandFilterResponseView> graph(new TMultiBandFilterResponseView(mDevice));
    graph->SetSize(300, 150);
    // The graph gets its own recorder, declared outside the block so that it outlives the graph
    // and can be read after the graph is gone.
    graph->Drag().SetPointer(&pointer);
    Put(graph.Get(), 10, 200);
    const TPointT<int> at = graph->HandlePosition(2);
    pointer.mPosition = at;
    Press(at.mX, at.mY);
    ASSERT_EQ(graph->DraggedHandle(), 2);
    // The input state, the frame and the list of placed views each have to let go of the graph.
    // The block's own pointer is then the last, and the closing brace destroys the graph in the
    // middle of its drag.
    ForgetGuiInputState();
    mFrame->RemoveChild(graph.Get());
    mPlaced.pop_back();
  }
  // Shape 9 hid the cursor at the press, and the 0 after it can only come from the graph's
  // destruction, since no button was released.
  EXPECT_EQ(pointer.mShapes, (std::vector<int>{9, 0}));
}

TEST_F(FilterResponseDragTest, HoverShowsTheHandleAndLeavingForgetsIt) {
  const TPointT<int> at = mGraph->HandlePosition(4);
  // The point is 2 pixels off the handle, within reach of the hit test. The move returns false
  // because hovering just notes the handle and does not use up the event.
  EXPECT_FALSE(mGraph->OnMouseMove(at.mX + 2, at.mY, 0));
  EXPECT_EQ(mGraph->HoveredHandle(), 4);
  mGraph->OnMouseLeave(0, 0, 0);
  EXPECT_EQ(mGraph->HoveredHandle(), -1);
  // Entering directly onto a handle must find it at once, without waiting for a first move.
  mGraph->OnMouseEnter(at.mX, at.mY, 0);
  EXPECT_EQ(mGraph->HoveredHandle(), 4);
  EXPECT_FALSE(mGraph->WantsMouseCapture(CentreOf(*mGraph->OptionsButton()).mX,
                                         CentreOf(*mGraph->OptionsButton()).mY, 0))
      << "the options button keeps its clicks";
}

}  // namespace
