// The modulation curve preview against the real player: the view's timer asks, the test drains
// the Audio role (one portion per drain) and then the GUI role, which applies the curve. Flat
// lines without devices, results for a target that is no longer shown, removal, dropped
// queries, the texts and labels of the graph, the short form, the play markers, the pitch range
// box, and the page that places the preview right of the matrix.

#include "views/modulation/SampleModulationPreviewView.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/song/PlayerSong.h"
#include "player/song/QueryPlayerSampleModulationValuesCommand.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/views/modulation/ModulationPreviewTestSupport.h"
#include "views/instrument/SampleGeneratorView.h"
#include "views/modulation/SampleModulationMatrixView.h"
#include "views/modulation/SampleModulationView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using TPreview = TSampleModulationPreviewView;
using TPlanText = TPreview::TPlanText;

constexpr int kVolume = TInstrumentTypes::kModulationTargetVolume;
constexpr int kPanning = TInstrumentTypes::kModulationTargetPanning;
constexpr int kPitch = TInstrumentTypes::kModulationTargetPitch;
constexpr int kCutoff = TInstrumentTypes::kModulationTargetCutoff;

// No Drain is needed in this test: without a device on the target the tick fills in the curve
// itself, so the expectations can follow it at once.
TEST_F(SampleModulationPreviewViewTest, ATargetWithoutDevicesIsAFlatLineAtTheMixersValueWithoutAQuery) {
  TFilterDeviceParameter& panning = Mixer().Panning();
  panning.mValue = 0.5f;
  mPage->CurrentTarget().SetValue(kPanning);
  Tick();
  EXPECT_EQ(mPreview->QueriesPosted(), 0);
  EXPECT_FALSE(mPreview->HasPendingQuery());
  const TRange<float> range = panning.ValueRange();
  // The mixer value becomes its share of the parameter's range. With a range from -1 to 1, for
  // example, 0.5 would give 1.5 / 2 = 0.75.
  const float expected = (0.5f - range.Min()) / (range.Max() - range.Min());
  ASSERT_EQ(mPreview->ShownCurve().size(), size_t(TPreview::kCurvePoints));
  // The vectors are compared exactly, without a tolerance, so a mapping that rounds in another
  // order than the formula above can fail here.
  EXPECT_EQ(mPreview->ShownCurve(), std::vector<float>(TPreview::kCurvePoints, expected));
  EXPECT_TRUE(mPreview->Plan().mCentreLine);
  // Nothing changed: the next ticks ask for nothing and keep the line.
  Tick();
  Tick();
  EXPECT_EQ(mPreview->QueriesPosted(), 0);
}

TEST_F(SampleModulationPreviewViewTest, TheCurveComesFromThePlayerAndIsAskedOnlyAfterAChange) {
  // One constant operand gives a level curve, so the first and the last point can both be checked
  // against its value.
  AddOperand(kVolume, 0.75f);
  Tick();
  ASSERT_TRUE(mPreview->HasPendingQuery());
  // In flight: a tick asks nothing more.
  Tick();
  EXPECT_EQ(mPreview->QueriesPosted(), 1);
  Drain();
  EXPECT_FALSE(mPreview->HasPendingQuery());
  EXPECT_FALSE(mPreview->IsShownShort());
  EXPECT_FLOAT_EQ(mPreview->ShownCurve()[0], 0.75f);
  EXPECT_FLOAT_EQ(mPreview->ShownCurve()[TPreview::kCurvePoints - 1], 0.75f);
  Tick();
  Tick();
  EXPECT_EQ(mPreview->QueriesPosted(), 1) << "nothing changed";
  // A device parameter changed (no undo step): asked again once.
  static_cast<TSampleOperandModulationDevice*>(mSet->Devices().At(1))->Value().mValue = 0.5f;
  Tick();
  // The count goes up by one per change: 1 for the first curve, 2 after the new operand value.
  EXPECT_EQ(mPreview->QueriesPosted(), 2);
  Drain();
  EXPECT_FLOAT_EQ(mPreview->ShownCurve()[100], 0.5f);
  // A hidden view asks nothing.
  mPreview->SetVisible(false);
  // The cast is unchecked, so position 1 must still hold the operand added at the start. The value
  // has to change here, because an unchanged one would ask for nothing even in a visible view.
  static_cast<TSampleOperandModulationDevice*>(mSet->Devices().At(1))->Value().mValue = 0.25f;
  Tick();
  EXPECT_EQ(mPreview->QueriesPosted(), 2);
}

TEST_F(SampleModulationPreviewViewTest, AResultForATargetNoLongerShownIsIgnoredAndTheNewTargetAsked) {
  AddOperand(kVolume, 0.75f);
  AddOperand(kPanning, 0.5f);
  Tick();
  ASSERT_TRUE(mPreview->HasPendingQuery());
  // The switch must come between the tick and the drain: the volume query is then in flight and
  // its result arrives while panning is shown.
  mPage->CurrentTarget().SetValue(kPanning);
  Drain();
  EXPECT_FALSE(mPreview->HasPendingQuery());
  // The curve stays empty because no earlier result was ever applied. The finished query has still
  // been let go, which lets the next tick ask for the panning.
  EXPECT_TRUE(mPreview->ShownCurve().empty()) << "the volume curve is not shown for the panning";
  Tick();
  EXPECT_EQ(mPreview->QueriesPosted(), 2);
  Drain();
  // The operand's 0.5 on a centred panning, mapped to the graph's 0 … 1.
  ASSERT_FALSE(mPreview->ShownCurve().empty());
  EXPECT_NE(mPreview->ShownCurve()[0], 0.75f);
  EXPECT_GE(mPreview->ShownCurve()[0], 0.5f);
}

TEST_F(SampleModulationPreviewViewTest, RemovingTheViewCancelsItsQuery) {
  AddOperand(kVolume, 0.75f);
  Tick();
  // This extra reference keeps the query alive after the view gives it up, so that its cancelled
  // state can still be read below.
  const TPtr<TPlayerQuery> query(mPreview->PendingQuery());
  ASSERT_TRUE(query);
  mPreview->Parent()->RemoveChild(mPreview.Get());
  EXPECT_FALSE(mPreview->HasPendingQuery());
  EXPECT_TRUE(query->IsCancelled());
  Drain();
  // The drain let the Audio role handle the cancelled query, and still no curve was applied.
  EXPECT_TRUE(mPreview->ShownCurve().empty());
  // Back in the tree it asks anew.
  Put(mPreview.Get(), 10, 10);
  Tick();
  // The counter runs on through removal and reinsertion, so the new query is the second.
  EXPECT_EQ(mPreview->QueriesPosted(), 2);
  Drain();
  EXPECT_FLOAT_EQ(mPreview->ShownCurve()[0], 0.75f);
}

// Unlike the test before, this one must not hold a reference to the query. A reference kept here
// would move the last release away from the Audio role and the test would no longer cover it.
TEST_F(SampleModulationPreviewViewTest, ACancelledQueryDiesOnTheAudioRoleAndLeavesItsStateToTheGui) {
  AddOperand(kVolume, 0.75f);
  Tick();
  ASSERT_TRUE(mPreview->HasPendingQuery());
  // Only the Audio role's queue holds the query now: its last release happens there.
  mPreview->Parent()->RemoveChild(mPreview.Get());
  // The queue towards the GUI role has to be empty at this point. Otherwise the check after the
  // block could not tell that processing the query was what filled it.
  ASSERT_FALSE(Communicator().Queue(kThreadRoleAudio, kThreadRoleGui).IsPending());
  {
    // The block plays the Audio role on the test's own thread. Its end drops both guards, so the
    // pumping further down no longer runs under them.
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    // The count belongs to this thread and is read right before the commands run, so the
    // comparison covers just their processing.
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    Communicator().ProcessCommands();
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  // What the query made on the GUI role (values, context, completion) waits there to be freed.
  EXPECT_TRUE(Communicator().Queue(kThreadRoleAudio, kThreadRoleGui).IsPending());
  PumpUntilIdle();
  EXPECT_TRUE(mPreview->ShownCurve().empty());
}

TEST_F(SampleModulationPreviewViewTest, ADroppedQueryIsFollowedByANewOne) {
  AddOperand(kVolume, 0.75f);
  Tick();
  ASSERT_TRUE(mPreview->HasPendingQuery());
  // The engine goes before the Audio role runs the query: it comes back as dropped.
  TPlayerEngine::DestroyInstance();
  // Cleared together with the instance, so that the fixture does not keep referring to the
  // destroyed engine until MakeEngine is called below.
  mEngine = nullptr;
  Drain();
  EXPECT_FALSE(mPreview->HasPendingQuery());
  EXPECT_TRUE(mPreview->ShownCurve().empty());
  MakeEngine();
  // No parameter has changed since the first tick. The second query is posted because the dropped
  // one brought no curve.
  Tick();
  EXPECT_EQ(mPreview->QueriesPosted(), 2);
  Drain();
  EXPECT_FLOAT_EQ(mPreview->ShownCurve()[0], 0.75f);
}

TEST_F(SampleModulationPreviewViewTest, APitchRangeLabelsTheAxisToTheNearestSemitone) {
  mPage->CurrentTarget().SetValue(kPitch);
  struct TCase {
    float mRange;
    std::vector<std::string> mLabels;
  };
  // The range is rounded first and then negated for the lower label: 12.5 gives 13 and -13, 12.4
  // gives 12 and -12. Rounding -12.5 upwards on its own would give -12 and uneven labels.
  const TCase cases[] = {{12.5f, {"13 st", "0", "-13 st"}}, {12.4f, {"12 st", "0", "-12 st"}},
                         {1.0f, {"1 st", "0", "-1 st"}}};
  for (const TCase& test : cases) {
    Mixer().mPitchModulationRange = test.mRange;
    // No tick runs between the assignment and this check, so the labels have to follow the model
    // without waiting for the timer.
    EXPECT_EQ(Texts(TPlanText::kAxisLabel), test.mLabels) << test.mRange;
  }
  mPage->CurrentTarget().SetValue(kVolume);
  EXPECT_EQ(Texts(TPlanText::kAxisLabel), (std::vector<std::string>{"0 dB", "-INF dB"}));
  EXPECT_EQ(Texts(TPlanText::kTargetName), std::vector<std::string>{"Volume"});
}

TEST_F(SampleModulationPreviewViewTest, ACutoffWithoutFilterSaysSoBelowTheTargetName) {
  mPage->CurrentTarget().SetValue(kCutoff);
  mSet->mFilterType = 0;
  EXPECT_EQ(Texts(TPlanText::kSubMessage), std::vector<std::string>{"Disabled - No filter selected."});
  EXPECT_EQ(Texts(TPlanText::kAxisLabel), (std::vector<std::string>{"100%", "0%"}));
  mSet->mFilterType = 1;
  EXPECT_TRUE(Texts(TPlanText::kSubMessage).empty());
  EXPECT_EQ(Texts(TPlanText::kTargetName).size(), 1u);
  // An old bank has no drive.
  mPage->CurrentTarget().SetValue(TInstrumentTypes::kModulationTargetDrive);
  mSet->mFilterBankVersion = 2;
  // The filter type is still 1 from above, so the message about a missing filter cannot appear
  // here and the bank version alone decides.
  EXPECT_EQ(Texts(TPlanText::kSubMessage),
            std::vector<std::string>{"Not supported in old filters.\nUpgrade filters to enable."});
}

TEST_F(SampleModulationPreviewViewTest, PitchWithAutoseekShowsTheTextInsteadOfTheCurve) {
  mPage->CurrentTarget().SetValue(kPitch);
  // The state before autoseek is checked first, so that the missing curve and texts below can be
  // put down to the sample's flag.
  EXPECT_TRUE(mPreview->Plan().mDrawsCurve);
  EXPECT_EQ(Texts(TPlanText::kRelease), std::vector<std::string>{"Release"});
  Generator().Samples().At(0)->mAutoSeek = true;
  const TPreview::TPlan plan = mPreview->Plan();
  EXPECT_FALSE(plan.mDrawsCurve);
  EXPECT_EQ(Texts(TPlanText::kCentredMessage), std::vector<std::string>{"Pitch modulation disabled\nwith autoseek"});
  EXPECT_TRUE(Texts(TPlanText::kRelease).empty());
  EXPECT_TRUE(Texts(TPlanText::kTargetName).empty());
  // Only the pitch is concerned.
  mPage->CurrentTarget().SetValue(kVolume);
  EXPECT_TRUE(mPreview->Plan().mDrawsCurve);
}

TEST_F(SampleModulationPreviewViewTest, WithoutASetTheGraphSaysWhy) {
  Generator().SelectModulationSet(-1);
  Tick();
  EXPECT_EQ(Texts(TPlanText::kCentredMessage), std::vector<std::string>{"No modulation set selected"});
  EXPECT_TRUE(Texts(TPlanText::kAxisLabel).empty());
  // Without a set the tick fills in -1 for each point, which lies below the graph's 0 … 1. This
  // differs from an empty curve, which the other tests see while no result has been applied.
  EXPECT_EQ(mPreview->ShownCurve(), std::vector<float>(TPreview::kCurvePoints, -1.0f));
  EXPECT_EQ(mPreview->HeaderRow(), nullptr);
  // The selection is already -1, so the change of message comes from the list being empty: nothing
  // selected and nothing present are told apart.
  Generator().ModulationSets().Clear();
  EXPECT_EQ(Texts(TPlanText::kCentredMessage), std::vector<std::string>{"No modulation present"});
}

TEST_F(SampleModulationPreviewViewTest, TheShortFormHasAGridEvery24PointsAndTheReleaseAt460) {
  const TPreview::TPlan longPlan = mPreview->Plan();
  EXPECT_EQ(longPlan.mReleasePoint, 4608);
  // 6143 / 256 gives 23 lines. A 24th would stand at point 6144, one past the last point, 6143.
  EXPECT_EQ(longPlan.mGridX.size(), size_t((6144 - 1) / 256));
  AddOperand(kVolume, 0.75f);
  // The operand alone gives the long form, as the test of the player's curve shows; adding this
  // device makes the result short.
  const TPtr<TSampleModulationDevice> compatibility(new TSampleCompatibilityModulationDevice());
  mSet->Devices().AppendNode(compatibility.Get());
  mSong->ClearUndoHistory();
  PumpUntilIdle();
  Tick();
  Drain();
  ASSERT_TRUE(mPreview->IsShownShort());
  const TPreview::TPlan plan = mPreview->Plan();
  // The short form has a tenth of the points, rounded down: 6144 becomes 614 and the release moves
  // from 4608 to 460.
  EXPECT_EQ(plan.mPoints, 614);
  EXPECT_EQ(plan.mReleasePoint, 460);
  const TRectT<int>& graph = plan.mGraph;
  EXPECT_EQ(plan.mReleaseX, TPreview::PointX(graph.mX, graph.mWidth, 614, 460));
  // 613 / 24 gives 25 lines, the last at point 600. The spacing is 24 and not a tenth of 256, so
  // it cannot be derived from the long form's grid.
  ASSERT_EQ(plan.mGridX.size(), size_t((614 - 1) / 24));
  for (size_t line = 0; line < plan.mGridX.size(); ++line) {
    // Counting starts at line + 1, so the first line stands at point 24 and none falls on the
    // graph's left edge.
    EXPECT_EQ(plan.mGridX[line], TPreview::PointX(graph.mX, graph.mWidth, 614, double(24 * (line + 1))));
  }
}

TEST_F(SampleModulationPreviewViewTest, PlayingVoicesStandAsMarkersAndKeepTheCurveAsked) {
  AddOperand(kVolume, 0.75f);
  Tick();
  Drain();
  const int asked = mPreview->QueriesPosted();
  {
    // The note is started directly on the player's song, so the test has to take the Audio role
    // for the call.
    const TScopedThreadRole audio(kThreadRoleAudio);
    mEngine->PlayerSong().TriggerNoteOn(0, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  }
  Render(4);
  Tick();
  ASSERT_EQ(mPreview->PositionMarkers().size(), 1u);
  const double marker = mPreview->PositionMarkers()[0];
  EXPECT_GT(marker, 0.0);
  // No note-off is sent, so the voice has to stay in the part of the curve before the release.
  EXPECT_LE(marker, double(TPreview::kReleasePoint));
  EXPECT_EQ(mPreview->Plan().mMarkerX.size(), 1u);
  // The model is unchanged since the last drain, so without a voice this tick would have posted
  // nothing.
  EXPECT_EQ(mPreview->QueriesPosted(), asked + 1) << "a playing voice keeps the curve asked";
  Drain();
  // Another instrument's set does not count: a sample list without the set's samples.
  Generator().Samples().At(0)->mModulationSetIndex = -1;
  PumpUntilIdle();
  Tick();
  EXPECT_TRUE(mPreview->PositionMarkers().empty());
}

TEST_F(SampleModulationPreviewViewTest, ThePitchRangeBoxEditsTheMixerAsOneUndoStep) {
  EXPECT_EQ(mPreview->HeaderRow(), nullptr);
  mPage->CurrentTarget().SetValue(kPitch);
  ASSERT_NE(mPreview->PitchRangeBox(), nullptr);
  EXPECT_EQ(mPreview->HeaderRow()->Width(), mPreview->Width());
  EXPECT_EQ(mPreview->Plan().mContent.mY, mPreview->HeaderRow()->Height());
  // The box has to take over the model's range of 12 before the click, since the arrow steps on
  // from the value it shows.
  mFrame->RefreshLinkedValues();
  // With the history emptied here, the failing CanUndo after a single Undo proves that the click
  // left exactly one step.
  mSong->ClearUndoHistory();
  UserClick(*mPreview->PitchRangeBox()->ArrowPair()->IncrementArrow());
  mFrame->RefreshLinkedValues();
  EXPECT_FLOAT_EQ(Mixer().mPitchModulationRange.Value(), 13.0f);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_FLOAT_EQ(Mixer().mPitchModulationRange.Value(), 12.0f);
  EXPECT_FALSE(mSong->CanUndo());
  mPage->CurrentTarget().SetValue(kVolume);
  EXPECT_EQ(mPreview->HeaderRow(), nullptr);
}

TEST_F(SampleModulationPreviewViewTest, ThePageShowsThePreviewRightOfTheMatrix) {
  const TPtr<TSampleModulationPageView> page(new TSampleModulationPageView(mSong.Get()));
  page->SetSize(900, 500);
  const TSampleModulationMatrixView& matrix = page->MatrixView();
  const TPreview& preview = page->PreviewView();
  // The gap between the matrix and the preview is 6 pixels, and the same 6 remain at the page's
  // right edge, so the preview ends at 894.
  EXPECT_EQ(preview.Position().mX, matrix.Position().mX + matrix.Width() + 6);
  EXPECT_EQ(preview.Position().mY, matrix.Position().mY);
  EXPECT_EQ(preview.Height(), matrix.Height());
  EXPECT_EQ(preview.Position().mX + preview.Width(), 900 - 6);
}

TEST_F(SampleModulationPreviewViewTest, ASmoothCurveIsALineAndABusyOneBarsInsideTheGraph) {
  const TColor white(255, 255, 255);
  const TColor red(200, 0, 0);
  const TRectT<int> graph{10, 10, 100, 50};
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(140, 80);
  // Half way up: a line through the row at 35 and nothing elsewhere in the column.
  surface->Fill(white);
  // The value 1 is at the top of the graph, so 0.5 falls on 10 + 0.5 * 50 = 35. That is the border
  // between two pixel rows, hence either 34 or 35 may be coloured.
  const std::vector<float> half(6144, 0.5f);
  TPreview::DrawCurve(*surface, graph, half.data(), int(half.size()), red);
  EXPECT_TRUE(PixelAt(*surface, 60, 35) != white || PixelAt(*surface, 60, 34) != white);
  EXPECT_EQ(PixelAt(*surface, 60, 15), white);
  EXPECT_EQ(PixelAt(*surface, 60, 55), white);
  // A hold and then a step: flat at each level, no ramp across the hold.
  surface->Fill(white);
  // The levels fall between two rows: 0.25 at 10 + 0.75 * 50 = 47.5 and 0.75 at 22.5. The step at
  // point 3072 is half way along, at about x = 60.
  std::vector<float> step(6144, 0.25f);
  std::fill(step.begin() + 3072, step.end(), 0.75f);
  TPreview::DrawCurve(*surface, graph, step.data(), int(step.size()), red);
  EXPECT_TRUE(PixelAt(*surface, 35, 47) != white || PixelAt(*surface, 35, 48) != white);
  // A line drawn straight from the curve's start at row 47.5 to the step's top at row 22.5 would
  // pass through exactly this pixel, half way between x = 10 and x = 60.
  EXPECT_EQ(PixelAt(*surface, 35, 35), white) << "no ramp through the middle";
  EXPECT_TRUE(PixelAt(*surface, 85, 22) != white || PixelAt(*surface, 85, 23) != white);
  // Under a narrow clip the same pixels come out as without one.
  const TPtr<TMemoryTestSurface> clipped = TMemoryTestSurface::Make(140, 80);
  clipped->Fill(white);
  // The clip covers the columns 55 to 62 and so includes the step near x = 60. The unclipped
  // surface must still hold the step curve for the comparison, so it is refilled only afterwards.
  clipped->SetClipRect({55, 0, 8, 80});
  TPreview::DrawCurve(*clipped, graph, step.data(), int(step.size()), red);
  for (int x = 55; x < 63; ++x) {
    for (int y = 0; y < 80; ++y) {
      ASSERT_EQ(PixelAt(*clipped, x, y), PixelAt(*surface, x, y)) << x << ", " << y;
    }
  }
  // Swinging between 0 and 1 from point to point: every column a bar from top to bottom, and
  // nothing outside the graph.
  surface->Fill(white);
  std::vector<float> busy(6144);
  for (size_t i = 0; i < busy.size(); ++i) {
    // The values lie outside 0 … 1 on purpose: they have to be clamped to the graph's edges. With
    // about 61 points to a column, each column meets both extremes.
    busy[i] = i % 2 == 0 ? -1.0f : 2.0f;
  }
  TPreview::DrawCurve(*surface, graph, busy.data(), int(busy.size()), red);
  // The graph covers the columns 10 to 109 and the rows 10 to 59, so these pixels lie just inside
  // its edges. They must be pure red, which a blended line would not give.
  for (const int x : {11, 60, 109}) {
    EXPECT_EQ(PixelAt(*surface, x, 11), red) << x;
    EXPECT_EQ(PixelAt(*surface, x, 58), red) << x;
  }
  // Columns 9 and 110 are the first ones outside the graph on either side.
  EXPECT_EQ(PixelAt(*surface, 9, 30), white);
  EXPECT_EQ(PixelAt(*surface, 110, 30), white);
  EXPECT_EQ(PixelAt(*surface, 60, 5), white);
}

TEST(SampleModulationPreviewCurveTest, ACurveIsBusyWhenItsSwingPerPixelAddsUpToATenth) {
  std::vector<float> flat(6144, 0.5f);
  EXPECT_FALSE(TPreview::IsBusyCurve(flat.data(), int(flat.size()), 400));
  std::vector<float> ramp(6144);
  for (size_t i = 0; i < ramp.size(); ++i) {
    // The ramp rises by 1 in all, which over 400 pixels is 0.0025 per pixel, far below a tenth.
    ramp[i] = float(i) / 6143.0f;
  }
  EXPECT_FALSE(TPreview::IsBusyCurve(ramp.data(), int(ramp.size()), 400)) << "a ramp swings once";
  std::vector<float> noise(6144);
  for (size_t i = 0; i < noise.size(); ++i) {
    noise[i] = i % 2 == 0 ? 0.0f : 1.0f;
  }
  // 6143 full swings over 400 pixels come to about 15 per pixel, far above the limit.
  EXPECT_TRUE(TPreview::IsBusyCurve(noise.data(), int(noise.size()), 400));
  // Values outside 0 … 1 count clamped.
  std::vector<float> outside(6144, 5.0f);
  EXPECT_FALSE(TPreview::IsBusyCurve(outside.data(), int(outside.size()), 400));
}

}  // namespace
