// The marker views over the wave view, driven with mouse events through a main frame: the
// marker limit, the "Clear Samples?" question, Control and Shift selection with the anchor,
// dragging a marker past its neighbour as one "Move Marker" step, snapping, double-clicks on
// the head and on the line, right-button repeats, the menu entries of alias samples, the loop
// handles, and a golden image of the wave view with markers, loop handles and both rulers.

#include "views/sample_editor/SampleMarkerViews.h"

#include "app/windows/Window.h"
#include "base/desktop/MessageBoxes.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleTimeRuler.h"
#include "views/sample_editor/SampleWaveView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

// 1000 pixels of wave area over 10000 frames: frame f lies at x = 6 + f / 10.
constexpr int kWaveWidth = 1012;
// The 30 pixels above the wave view and the 30 below it, at 150 to 180 in a frame 180 high, hold
// the two rulers in the golden image test and stay empty in the other tests.
constexpr int kWaveTop = 30;
constexpr int kWaveHeight = 120;

// Puts a TSampleWaveView into a main frame inside a test window, so that mouse events take the way
// through the frame to the marker views. The checks compare two sides: Positions() reads the
// document, while Labels() and Selection() read the views, so a view list that falls out of step
// with the markers shows up.
class SampleMarkerViewsTest : public SampleEditorViewsTest {
protected:
  // The song comes first because the window and the wave view are built on it. The sample data
  // follows once the view is in the frame, and the undo history is cleared last, so CanUndo()
  // starts out false for the tests.
  void SetUp() override {
    SampleEditorViewsTest::SetUp();
    // The handler answers at once with mAnswer instead of waiting for a user, and records the box
    // as "caption: text". It captures this, so TearDown must take it out before the fixture is
    // gone.
    SetMessageBoxHandler([this](TString& pressed, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(SongUtf8(caption) + ": " + SongUtf8(text));
      pressed = TString(mAnswer.c_str());
    });
    mSong = WithSelectedSample(new TKorvaneSong(4));
    mFrame = new TMainFrameView();
    mFrame->SetSize(kWaveWidth, kWaveTop + kWaveHeight + 30);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mWindow->mDocumentRoot = mSong.Get();
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mView = new TSampleWaveView(mSong.Get(), RegisteredEditorDoors());
    mView->SetPosition(0, kWaveTop);
    mView->SetSize(kWaveWidth, kWaveHeight);
    mFrame->InsertChild(mView.Get(), 0);
    MakeSample(10000);
    mSong->ClearUndoHistory();
  }
  // Goes from the outside in: open menus first, then the mouse driver, which was built on *mFrame,
  // then the view out of the frame, and the song after everything that was given a pointer to it.
  void TearDown() override {
    CloseContextMenus();
    mMouse.reset();
    if (mView) {
      mFrame->RemoveChild(mView.Get());
    }
    mView = nullptr;
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    SetMessageBoxHandler(nullptr);
    SampleEditorViewsTest::TearDown();
  }

  // Looked up in the song on each call, because undo, new markers and InsertSample change the
  // sample list and a stored reference could go stale.
  TSample& Sample(int index = 0) const { return *mSong->Instruments().At(0)->SampleGenerator().GetSample(index); }
  int SampleCount() const { return mSong->Instruments().At(0)->SampleGenerator().GetSampleCount(); }
  TSampleSliceMarkerList& Markers() const { return Sample().SliceMarkers(); }
  TSampleSliceMarkerViewList& MarkerViews() const { return mView->SliceMarkerViews(); }
  // A sine with a period of 500 frames, which is 50 pixels at full range, so 10000 frames show 20
  // periods. The samples are written straight into the channel, so the overview has to be rebuilt
  // afterwards.
  void MakeSample(unsigned frames) const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(frames, 1, 16, 44100));
    float* data = Sample().ChannelData(0);
    for (unsigned i = 0; i < frames; ++i) {
      data[i] = float(12000.0 * std::sin(2 * std::numbers::pi * i / 500.0));
    }
    Sample().RebuildOverview();
    Sample().SetDisplayRange(0, int(frames));
  }
  // Holds only while the display range is 0 to 10000. The integer division drops the last digit,
  // so 3010 gives 307 and so would 3019; tests use multiples of ten where the way back from pixel
  // to frame must be exact.
  static int XOfFrame(int frame) { return 6 + frame / 10; }
  std::vector<uint32_t> Positions() const {
    std::vector<uint32_t> positions;
    for (int i = 0; i < Markers().Count(); ++i) {
      positions.push_back(Markers().At(i)->mSamplePosition.Value());
    }
    return positions;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int i = 0; i < MarkerViews().ViewCount(); ++i) {
      labels.push_back(SongUtf8(MarkerViews().ViewAt(i)->LabelText()));
    }
    return labels;
  }
  std::vector<bool> Selection() const {
    std::vector<bool> selected;
    for (int i = 0; i < MarkerViews().ViewCount(); ++i) {
      selected.push_back(MarkerViews().IsSelected(i));
    }
    return selected;
  }
  // Markers at the frames, straight into the document, without a step.
  void Slice(const std::vector<uint32_t>& frames) const {
    // Adding a marker also adds its slice as an alias sample: three markers leave a SampleCount()
    // of 4.
    for (const uint32_t frame : frames) {
      Markers().AddMarker(new TSampleSliceMarker(frame), false);
    }
    mSong->ClearUndoHistory();
  }

  // The view window makes each gesture, from the press to the plain release, one maneuver.
  template <class TGesture>
  void Gesture(TGesture gesture) {
    // Moves the fake clock on by ten seconds, so that two gestures in a row do not lie close
    // together in time.
    TFakeStopwatchClock::sMilliseconds += 10000;
    mSong->BeginManeuver(this);
    gesture();
    // The gesture may have closed the maneuver itself on the way, so it is ended here only when
    // still open.
    if (mSong->IsManeuverOpen()) {
      mSong->EndManeuver();
    }
  }
  // Column 7 is the centre of the 15 pixel wide head, and 3 pixels below the top is still on the
  // head rather than the line. The held flag goes with the press but not with the release, as the
  // button is up by then. The marker must be in view.
  void ClickHead(int index, int modifiers = 0) {
    const TRectT<int> head = MarkerViews().ViewAt(index)->AbsoluteRect();
    const int x = head.mX + 7;
    Gesture([&] {
      mMouse->Send(x, kWaveTop + 3, kMouseLeftDown, modifiers | kMouseLeftHeld);
      mMouse->Send(x, kWaveTop + 3, kMouseLeftUp, modifiers);
    });
  }

  // Collects the entries anew on each call, so IsEnabled() reflects the selection, the shown
  // sample and the render callback as they are at that moment.
  TPtr<TMenuEntry> Entry(const char* name) const {
    TMenuEntry::TEntries entries;
    MarkerViews().AddMenuEntries(entries);
    return FindMenuEntry(entries, name);
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TSampleWaveView> mView;
  std::vector<std::string> mBoxes;
  // The button the next message box reports as pressed; set it before the gesture that brings up
  // the box.
  std::string mAnswer = "Ok";
};

TEST_F(SampleMarkerViewsTest, ViewsFollowTheListAndSitOnTheirFramesUnlessInTheMargin) {
  Slice({1000, 5000, 10000});
  ASSERT_EQ(MarkerViews().ViewCount(), 3);
  const TSampleSliceMarkerView& first = *MarkerViews().ViewAt(0);
  // Frame 1000 lies at x = 106, so the 15 pixel wide view starts at 99 and its column 7 falls on
  // the frame.
  EXPECT_EQ(first.Position(), TPointT<int>(XOfFrame(1000) - 7, 0)) << "the head's centre column on the frame";
  EXPECT_EQ(first.Size(), TPointT<int>(15, kWaveHeight));
  EXPECT_TRUE(first.IsVisible());
  EXPECT_TRUE(MarkerViews().ViewAt(2)->IsVisible()) << "the last frame is the wave area's last pixel";
  EXPECT_EQ(Labels(), (std::vector<std::string>{"01", "02", "03"}));

  // Zoomed into frames 4000 … 6000, only the middle one shows; zoomed to start at frame 1001,
  // the first lies left of the wave area.
  Sample().SetDisplayRange(4000, 6000);
  EXPECT_FALSE(MarkerViews().ViewAt(0)->IsVisible());
  EXPECT_TRUE(MarkerViews().ViewAt(1)->IsVisible());
  // 2000 frames over 1000 pixels make two frames a pixel, so frame 5000 lies (5000 - 4000) / 2 =
  // 500 pixels into the wave area. XOfFrame does not apply to this range.
  EXPECT_EQ(MarkerViews().ViewAt(1)->Position().mX, 6 + 500 - 7);
  Sample().SetDisplayRange(1001, 10000);
  EXPECT_FALSE(MarkerViews().ViewAt(0)->IsVisible());
  EXPECT_TRUE(MarkerViews().ViewAt(1)->IsVisible());
  Sample().SetDisplayRange(0, 10000);
  EXPECT_TRUE(MarkerViews().ViewAt(0)->IsVisible()) << "back in view";

  // A marker stored past the end of the data stays hidden.
  Markers().At(1)->mSamplePosition = 20000u;
  EXPECT_FALSE(MarkerViews().ViewAt(1)->IsVisible());

  Markers().DeleteMarker(0, false);
  EXPECT_EQ(MarkerViews().ViewCount(), 2);
  // The views behind the deleted marker move down by one, and their labels count from "01" again.
  EXPECT_EQ(MarkerViews().ViewAt(0)->Index(), 0);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"01", "02"}));

  // Another sample: the views go with the old one.
  mView->ShowSample(nullptr);
  EXPECT_EQ(MarkerViews().ViewCount(), 0);
  // An empty view list alone would not show that the marker views have also left the wave view's
  // children, so these are searched by type.
  for (int i = 0; i < mView->ChildCount(); ++i) {
    EXPECT_EQ(dynamic_cast<TSampleSliceMarkerView*>(mView->ChildAt(i)), nullptr);
  }
}

TEST_F(SampleMarkerViewsTest, TheLimitIs255MarkersAndTheQuestionComesBeforeTheFirstMarkerOfSeveralSamples) {
  std::vector<uint32_t> frames;
  // Markers at 0, 30, 60 and so on up to 253 * 30 = 7590, which leaves frames 9000 and 9500 free
  // for the two added below.
  for (uint32_t i = 0; i < 254; ++i) {
    frames.push_back(i * 30);
  }
  Slice(frames);
  Gesture([&] { MarkerViews().AddMarkerAt(XOfFrame(9000)); });
  EXPECT_EQ(Markers().Count(), 255) << "the 255th is added";
  EXPECT_TRUE(mBoxes.empty());
  // The refused marker leaves the count at 255 and brings up exactly one box.
  Gesture([&] { MarkerViews().AddMarkerAt(XOfFrame(9500)); });
  EXPECT_EQ(Markers().Count(), 255);
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0], "Too Many Slice Markers: The maximum number of slice markers you can add is 255.");

  // A fresh instrument of three samples.
  Markers().DeleteAllMarkers(false);
  mBoxes.clear();
  // Inserts at 1 and 2, which makes three samples with the first.
  for (int i = 1; i < 3; ++i) {
    mSong->Instruments().At(0)->SampleGenerator().InsertSample(i);
  }
  mSong->ClearUndoHistory();
  // Cancel has to leave everything as it was: no marker, all three samples and nothing to undo.
  mAnswer = "Cancel";
  Gesture([&] { MarkerViews().AddMarkerAt(XOfFrame(2000)); });
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0], "Clear Samples?: This will delete all sample slots apart from this one. Click OK if you want "
                       "to go ahead and create a sliced sample.");
  EXPECT_EQ(Markers().Count(), 0);
  EXPECT_EQ(SampleCount(), 3);
  EXPECT_FALSE(mSong->CanUndo());

  mAnswer = "Ok";
  Gesture([&] { MarkerViews().AddMarkerAt(XOfFrame(2000)); });
  EXPECT_EQ(Positions(), std::vector<uint32_t>{2000});
  EXPECT_EQ(SampleCount(), 2) << "the sample and its slice";
  EXPECT_TRUE(Sample(1).IsAlias());
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Add Marker");
  // Clearing the other samples and adding the marker are one step, so a single Undo brings back
  // three samples and takes the marker and its view away.
  mSong->Undo();
  EXPECT_EQ(Markers().Count(), 0);
  EXPECT_EQ(SampleCount(), 3);
  EXPECT_EQ(MarkerViews().ViewCount(), 0);
}

TEST_F(SampleMarkerViewsTest, ControlTogglesAndShiftSelectsFromTheAnchor) {
  Slice({1000, 2000, 3000, 4000, 5000});
  ClickHead(3);
  EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(MarkerViews().AnchorIndex(), 3);
  // Left of the anchor: up to, but not including, the anchor.
  ClickHead(1, kMouseShift);
  // Marker 3 is still selected from the click before; the Shift click adds 1 and 2 and moves the
  // anchor to 1.
  EXPECT_EQ(Selection(), (std::vector<bool>{false, true, true, true, false}));
  EXPECT_EQ(MarkerViews().AnchorIndex(), 1);
  ClickHead(2, kMouseControl);
  EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, true, false}));
  // A plain click on a selected marker keeps the whole selection.
  ClickHead(1);
  EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, true, false}));
  // Marker 4 is not selected yet, so here the plain click replaces the selection, unlike the one
  // on marker 1 above.
  ClickHead(4);
  EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, false, true}));
  EXPECT_FALSE(mSong->CanUndo()) << "selection is view state";

  // Right-button repeats neither select nor open the menu; a plain right click does both.
  const int x = MarkerViews().ViewAt(0)->AbsoluteRect().mX + 7;
  // Marker 0 is unselected at this point, so IsSelected(0) tells which of the two right clicks
  // took effect.
  mMouse->Send(x, kWaveTop + 3, kMouseRightDown, kMouseRightHeld | kMouseAutoRepeat);
  mMouse->Send(x, kWaveTop + 3, kMouseRightUp, kMouseAutoRepeat);
  EXPECT_FALSE(MarkerViews().IsSelected(0));
  EXPECT_EQ(OpenContextMenuCount(), 0);
  mMouse->Send(x, kWaveTop + 3, kMouseRightDown, kMouseRightHeld);
  mMouse->Send(x, kWaveTop + 3, kMouseRightUp, 0);
  EXPECT_TRUE(MarkerViews().IsSelected(0));
  EXPECT_EQ(OpenContextMenuCount(), 1);
}

TEST_F(SampleMarkerViewsTest, DraggingPastANeighbourIsOneMoveMarkerStepThatUndoTakesBack) {
  Slice({1000, 2000, 3000});
  const int grab = MarkerViews().ViewAt(0)->AbsoluteRect().mX + 5;  // two left of the centre
  Gesture([&] {
    mMouse->Send(grab, kWaveTop + 3, kMouseLeftDown, kMouseLeftHeld);
    // Steps of 10 pixels are 100 frames, so the marker crosses its neighbour at 2000 in the middle
    // of the drag and not in one jump.
    for (int x = grab; x <= XOfFrame(2500) - 2; x += 10) {
      mMouse->Send(x, kWaveTop + 3, kMouseMove, kMouseLeftHeld);
    }
    // A move to the exact target, so that the result does not depend on where the steps of the
    // loop end. The pointer stops two pixels left of frame 2500, just as it grabbed the head two
    // left of its centre.
    mMouse->Send(XOfFrame(2500) - 2, kWaveTop + 3, kMouseMove, kMouseLeftHeld);
    // Already past its neighbour, the dragged marker is still view 0. After the release it is
    // found at index 1, in the order of the positions.
    EXPECT_TRUE(MarkerViews().ViewAt(0)->IsDragging());
    mMouse->Send(XOfFrame(2500) - 2, kWaveTop + 3, kMouseLeftUp, 0);
  });
  EXPECT_EQ(Positions(), (std::vector<uint32_t>{2000, 2500, 3000})) << "the grab offset is kept";
  EXPECT_EQ(Labels(), (std::vector<std::string>{"01", "02", "03"}));
  EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false})) << "the moved marker ends selected";
  EXPECT_EQ(MarkerViews().AnchorIndex(), 1);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Move Marker");
  mSong->Undo();
  EXPECT_EQ(Positions(), (std::vector<uint32_t>{1000, 2000, 3000}));
  EXPECT_EQ(SampleCount(), 4);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(SampleMarkerViewsTest, DragsSnapUnlessTheModeIsMarkers) {
  Slice({1000, 5000});
  TSampleEditorPrefs& prefs = *TSampleEditorPrefs::Instance();
  prefs.mSnappingEnabled = true;
  struct TCase {
    TSampleSnapMode mMode;
    uint32_t mExpected;
  };
  // 0S Effect snaps to 10000 / 256 ≈ 39.06 frames: 3010 → 3008 (77 steps).
  for (const TCase& c : {TCase{kSampleSnapEffect, 3008}, TCase{kSampleSnapMarkers, 3010}}) {
    prefs.mSnapMode.SetEnumValue(c.mMode);
    // MoveMarkerTo takes an absolute x, hence the view's own position is added. Pixel 307 stands
    // for frame 3010 exactly. The second case starts from 3008, where the first one left the
    // marker, so without snapping even a move of two frames must come through.
    MarkerViews().MoveMarkerTo(0, mView->AbsolutePosition().mX + XOfFrame(3010));
    EXPECT_EQ(Markers().At(0)->mSamplePosition.Value(), c.mExpected) << int(c.mMode);
  }
}

TEST_F(SampleMarkerViewsTest, ADoubleClickOnTheHeadDeletesAndOneOnTheLineReachesTheWaveView) {
  Slice({1000, 2000});
  const int x = MarkerViews().ViewAt(0)->AbsoluteRect().mX + 7;
  // The head alone contains points; at 60 pixels down the marker view lets the event pass to the
  // wave view beneath.
  EXPECT_FALSE(MarkerViews().ViewAt(0)->ContainsPoint(x, kWaveTop + 60)) << "the line takes no mouse";
  Gesture([&] {
    mMouse->Send(x, kWaveTop + 60, kMouseLeftDoubleClick, kMouseLeftHeld);
    mMouse->Send(x, kWaveTop + 60, kMouseLeftUp, 0);
  });
  EXPECT_EQ(Markers().Count(), 2);
  // The wave view took it: the visible range is selected.
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), Sample().mDisplayStart.Value());
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), Sample().mDisplayStart.Value() + Sample().mDisplayLength.Value());
  Gesture([&] {
    mMouse->Send(x, kWaveTop + 3, kMouseLeftDoubleClick, kMouseLeftHeld);
    mMouse->Send(x, kWaveTop + 3, kMouseLeftUp, 0);
  });
  EXPECT_EQ(Positions(), std::vector<uint32_t>{2000});
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Delete Marker");
  EXPECT_EQ(MarkerViews().ViewCount(), 1);
}

TEST_F(SampleMarkerViewsTest, MenuEntriesFollowTheSelectionAndAliasesLockThem) {
  Slice({1000, 2000, 3000});
  EXPECT_TRUE(Entry("Select All Markers")->IsEnabled());
  EXPECT_FALSE(Entry("Delete")->IsEnabled()) << "no anchor yet";
  EXPECT_TRUE(Entry("Delete All Markers")->IsEnabled());
  EXPECT_FALSE(Entry("Render Slices to Phrase")->IsEnabled()) << "nothing renders without the editor page";
  int rendered = 0;
  // Setting the callback is what enables the entry, and Invoke() then runs it once.
  MarkerViews().mRenderSlicesToPhrase = [&] { ++rendered; };
  EXPECT_TRUE(Entry("Render Slices to Phrase")->IsEnabled());
  Entry("Render Slices to Phrase")->Invoke();
  EXPECT_EQ(rendered, 1);

  Entry("Select All Markers")->Invoke();
  EXPECT_EQ(Selection(), (std::vector<bool>{true, true, true}));
  // A click on a selected marker keeps the selection; Control takes the middle one out.
  ClickHead(0);
  ClickHead(1, kMouseControl);
  EXPECT_EQ(Selection(), (std::vector<bool>{true, false, true}));
  // Delete goes by the selection: the markers at 1000 and 3000 both go, in one step that a single
  // Undo takes back.
  Gesture([&] { Entry("Delete")->Invoke(); });
  EXPECT_EQ(Positions(), std::vector<uint32_t>{2000}) << "the selected ones";
  mSong->Undo();
  EXPECT_EQ(Positions(), (std::vector<uint32_t>{1000, 2000, 3000})) << "one step";

  // A slice sample is an alias of the first: its markers cannot be edited.
  mView->ShowSample(&Sample(1));
  ASSERT_TRUE(Sample(1).IsAlias());
  EXPECT_FALSE(Entry("Select All Markers")->IsEnabled());
  EXPECT_FALSE(Entry("Delete")->IsEnabled());
  EXPECT_FALSE(Entry("Delete All Markers")->IsEnabled());
  EXPECT_TRUE(Entry("Render Slices to Phrase")->IsEnabled()) << "its first sample is sliced";
}

TEST_F(SampleMarkerViewsTest, LoopHandlesShowWithTheLoopAndDragItsPoints) {
  // Both handles stay the same objects for the whole test, being hidden rather than removed while
  // the loop is off, so the references can be kept.
  TSampleLoopMarkerView& start = *mView->LoopStartMarkerView();
  TSampleLoopMarkerView& end = *mView->LoopEndMarkerView();
  EXPECT_FALSE(start.IsShown());
  EXPECT_EQ(start.Size(), TPointT<int>(14, kWaveHeight));
  Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  Sample().mLoopStart = 2000u;
  Sample().mLoopEnd = 8000u;
  // The loop was set directly on the sample; the refresh brings the handles up to date before they
  // are checked.
  mFrame->RefreshLinkedValues();
  ASSERT_TRUE(start.IsShown());
  ASSERT_TRUE(end.IsShown());
  EXPECT_EQ(start.Position().mX, XOfFrame(2000) - 1) << "its line one pixel right of its left edge";
  // Frame 8000 lies at 806, so the 14 pixel wide view starts at 794 and its column 12 falls on the
  // frame, one pixel left of its right edge, mirroring the start handle.
  EXPECT_EQ(end.Position().mX, XOfFrame(8000) - 14 + 2);
  // Keeps the loop setup out of the history, so that the two Undo calls further down meet the two
  // drags.
  mSong->ClearUndoHistory();

  // The start's handle is at the top, the end's at the bottom. A press and release without a
  // move leaves the point where it is.
  const int startX = start.AbsoluteRect().mX + 6;
  EXPECT_FALSE(start.ContainsPoint(startX, kWaveTop + kWaveHeight - 3));
  Gesture([&] {
    mMouse->Send(startX, kWaveTop + 4, kMouseLeftDown, kMouseLeftHeld);
    mMouse->Send(startX, kWaveTop + 4, kMouseMove, kMouseLeftHeld);
    mMouse->Send(startX, kWaveTop + 4, kMouseLeftUp, 0);
  });
  EXPECT_EQ(Sample().mLoopStart.Value(), 2000u);
  Gesture([&] {
    mMouse->Send(startX, kWaveTop + 4, kMouseLeftDown, kMouseLeftHeld);
    // 100 pixels in two moves are 1000 frames, which takes the start from 2000 to 3000.
    mMouse->Send(startX + 50, kWaveTop + 4, kMouseMove, kMouseLeftHeld);
    mMouse->Send(startX + 100, kWaveTop + 4, kMouseMove, kMouseLeftHeld);
    mMouse->Send(startX + 100, kWaveTop + 4, kMouseLeftUp, 0);
  });
  EXPECT_EQ(Sample().mLoopStart.Value(), 3000u);
  EXPECT_EQ(start.Position().mX, XOfFrame(3000) - 1) << "the handle follows";
  const int endX = end.AbsoluteRect().mX + 8;
  Gesture([&] {
    mMouse->Send(endX, kWaveTop + kWaveHeight - 4, kMouseLeftDown, kMouseLeftHeld);
    // 700 pixels to the left would put the end at 8000 - 7000 = frame 1000, before the start at
    // 3000. It stops one frame after the start, at 3001, so the loop keeps at least one frame.
    mMouse->Send(endX - 700, kWaveTop + kWaveHeight - 4, kMouseMove, kMouseLeftHeld);
    mMouse->Send(endX - 700, kWaveTop + kWaveHeight - 4, kMouseLeftUp, 0);
  });
  EXPECT_EQ(Sample().mLoopEnd.Value(), 3001u) << "not before the start";
  // The steps come back in reverse order: first the end's drag, then the start's.
  mSong->Undo();
  EXPECT_EQ(Sample().mLoopEnd.Value(), 8000u);
  mSong->Undo();
  EXPECT_EQ(Sample().mLoopStart.Value(), 2000u);

  Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(start.IsShown());
  // While hidden, the handle must not take the mouse, even at the spot where it could be grabbed
  // before.
  EXPECT_FALSE(start.WantsMouseCapture(start.AbsoluteRect().mX + 6, kWaveTop + 4, kMouseLeftHeld));
}

TEST_F(SampleMarkerViewsTest, WaveViewWithMarkersLoopHandlesAndRulers) {
  TSampleEditorPrefs& prefs = *TSampleEditorPrefs::Instance();
  // The upper ruler fills the strip above the wave view and the lower one the strip below. Each
  // has its own format from the preferences.
  const TPtr<TSampleEditorTimeView> upper = new TSampleEditorTimeView(mSong.Get(), &prefs.mUpperRulerFormat, true);
  upper->SetSize(kWaveWidth, kWaveTop);
  mFrame->InsertChild(upper.Get(), mFrame->ChildCount());
  const TPtr<TSampleEditorTimeView> lower = new TSampleEditorTimeView(mSong.Get(), &prefs.mLowerRulerFormat, false);
  lower->SetPosition(0, kWaveTop + kWaveHeight);
  lower->SetSize(kWaveWidth, 30);
  mFrame->InsertChild(lower.Get(), mFrame->ChildCount());
  Slice({1500, 4000, 6500});
  Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  Sample().mLoopStart = 2500u;
  Sample().mLoopEnd = 8500u;
  mFrame->RefreshLinkedValues();
  // Selects the middle marker, so that the image shows a selected marker between two unselected
  // ones.
  ClickHead(1);

  // The canvas is as large as the frame, 1012 by 180, so the image depends on the layout constants
  // at the top and on the rulers' heights.
  const TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SampleWaveMarkersAndRulers");
}

}  // namespace
