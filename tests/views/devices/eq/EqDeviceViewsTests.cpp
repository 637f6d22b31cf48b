// The "EQ 5" and "EQ 10" views: what each visualisation mode shows and how wide the frame is,
// the input switch's texts, the band rows, edits as undo steps, registration and the look.

#include "views/devices/eq/EqDeviceViews.h"

#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq10Device.h"
#include "model/devices/eq/Eq5Device.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <string>
#include <vector>

namespace {

// Follows the visualisation mode from its value to the layout: 0 shows the graph, 1 the band racks
// and 2 both. The mode is changed through the chooser, by undo or directly on the device, and
// after each change the tests compare what is visible and how wide the content has become. Widths
// are expressed through the view's own racks and graph plus fixed gaps, so they hold for one rack
// of five bands as well as for two.
class EqDeviceViewsTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    CopyShippedGraphIcons(mResources);
    mFrame->SetSize(1200, 300);
  }
  // Adds up the bare rack widths, hidden racks included, and leaves out the gaps between them. The
  // callers add 4 pixels for each gap themselves.
  static int RacksWidth(const TEqBandsDeviceView& view) {
    int width = 0;
    for (int i = 0; i < view.BandRackCount(); ++i) {
      width += view.BandRack(i)->Width();
    }
    return width;
  }
  // Beyond the visibility, this checks that the chooser has moved with the content: it is 100 wide
  // and ends 4 pixels before the right edge, hence 104. A layout that changed the width but left
  // the chooser behind would fail here.
  static void ExpectShows(const TEqBandsDeviceView& view, bool bands, bool graph) {
    for (int i = 0; i < view.BandRackCount(); ++i) {
      EXPECT_EQ(view.BandRack(i)->IsVisible(), bands) << "rack " << i;
    }
    EXPECT_EQ(view.Graph()->IsVisible(), graph);
    EXPECT_EQ(view.VisualizationChooser()->Position(), TPointT<int>(view.ContentWidth() - 104, 4));
  }
};

TEST_F(EqDeviceViewsTest, ANewEq5ShowsTheGraphOnly) {
  TEq5Device& device = NewEffect<TEq5Device>();
  TEq5DeviceView& view = ShowView<TEq5DeviceView>(device);
  ASSERT_EQ(view.BandRackCount(), 1);
  ExpectShows(view, false, true);
  // The graph is as wide as the rack although the rack is hidden, so the rack needs a valid width
  // even while it does not show.
  EXPECT_EQ(view.Graph()->Size(), TPointT<int>(view.BandRack(0)->Width(), 90));
  // The vertical input switch takes 22 and the spacing 12: a graph of 200 would give 234.
  EXPECT_EQ(view.ContentWidth(), view.Graph()->Width() + 22 + 12);
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.VisualizationChooser()->Size(), TPointT<int>(100, 18));
  EXPECT_EQ(view.VisualizationChooser()->CurrentValue(), 0);
  EXPECT_EQ(view.InputSwitch()->Size(), TPointT<int>(22, 90));
  EXPECT_TRUE(view.InputSwitch()->IsVertical());
  // The order fixes the indices used below: 2 is the inverted mode and 3 is both channels, the
  // default.
  EXPECT_EQ(ButtonTexts(*view.InputSwitch()), (std::vector<std::string>{"L", "R", "+-", "LR", "M", "S"}));
  EXPECT_EQ(Text(view.InputSwitch()->ButtonAt(2)->Tooltip()),
            "Apply the EQ inverted (+/-) on the left and right channel.");
  EXPECT_EQ(Text(view.InputSwitch()->ButtonAt(3)->Tooltip()), "Apply the EQ on both channels with the same settings.");
  EXPECT_EQ(view.InputSwitch()->FontRole(), 4);
  EXPECT_EQ(LitButton(*view.InputSwitch()), 3) << "L+R";
  EXPECT_EQ(view.Graph()->Handles().size(), 5u);
}

TEST_F(EqDeviceViewsTest, FullDisplayWidensByTheRacksAndGoingBackRestoresTheWidth) {
  struct TCase {
    const char* mName;
    int mRacks;
  };
  for (const TCase& c : {TCase{"EQ 5", 1}, TCase{"EQ 10", 2}}) {
    SCOPED_TRACE(c.mName);
    // Both branches are cast to the base class so that the conditional has one type. Only the
    // chosen branch runs, so each pass creates one device, and the casts further down go back to
    // the type the same condition has created.
    TEqBandsDevice& device = c.mRacks == 1 ? static_cast<TEqBandsDevice&>(NewEffect<TEq5Device>())
                                           : static_cast<TEqBandsDevice&>(NewEffect<TEq10Device>());
    TEqBandsDeviceView& view = c.mRacks == 1 ? static_cast<TEqBandsDeviceView&>(
                                                   ShowView<TEq5DeviceView>(static_cast<TEq5Device&>(device)))
                                             : static_cast<TEqBandsDeviceView&>(
                                                   ShowView<TEq10DeviceView>(static_cast<TEq10Device&>(device)));
    ASSERT_EQ(view.BandRackCount(), c.mRacks);
    // Measured before the first choice, as the reference for both the widening and the return to
    // mode 0.
    const int graphOnly = view.ContentWidth();
    UserChoose(*view.VisualizationChooser(), 2);
    EXPECT_EQ(device.mVisualizationMode.Value(), 2);
    ExpectShows(view, true, true);
    // Each rack adds its own width and a gap of 4, so two racks of 200 would add 408.
    EXPECT_EQ(view.ContentWidth(), graphOnly + RacksWidth(view) + 4 * c.mRacks);
    EXPECT_EQ(view.ContentWidth(), view.MainColumn()->Width()) << "the column lays out what shows";
    UserChoose(*view.VisualizationChooser(), 1);
    ExpectShows(view, true, false);
    // Without the graph, gaps remain only between the racks, none for one rack and one for two.
    // For "EQ 5" this equals the graph-only width, because graph and rack are equally wide.
    EXPECT_EQ(view.ContentWidth(), RacksWidth(view) + 22 + 12 + 4 * (c.mRacks - 1));
    UserChoose(*view.VisualizationChooser(), 0);
    ExpectShows(view, false, true);
    EXPECT_EQ(view.ContentWidth(), graphOnly);
    // Undo reaches the view through the same notifier.
    ASSERT_TRUE(mSong->CanUndo());
    // Takes back only the last choice, from 1 to 0, so the racks must show again without the
    // graph.
    mSong->Undo();
    ExpectShows(view, true, false);
  }
}

TEST_F(EqDeviceViewsTest, BandRowsHaveOneWidthAndEditTheirBand) {
  TEq10Device& device = NewEffect<TEq10Device>();
  device.mVisualizationMode.SetValue(2);
  // Setting the mode is preparation. Clearing the history keeps it apart from the undo steps that
  // the edits below are checked for.
  mSong->ClearUndoHistory();
  TEq10DeviceView& view = ShowView<TEq10DeviceView>(device);
  for (int rack = 0; rack < 2; ++rack) {
    TColumnRack& column = *view.BandRack(rack);
    // The ten bands are split evenly over the two racks, and five rows of 18 give the height of
    // 90.
    ASSERT_EQ(column.ChildCount(), 5);
    EXPECT_EQ(column.Height(), 90);
    for (int row = 0; row < 5; ++row) {
      EXPECT_EQ(column.ChildAt(row)->Width(), column.ChildAt(0)->Width());
      EXPECT_EQ(column.ChildAt(row)->Height(), 18);
    }
  }
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(view);
  ASSERT_EQ(sliders.size(), 10u);
  // The sliders come out in band order across both racks, so the list index is the band number and
  // sliders[7] below edits band 7.
  for (int band = 0; band < 10; ++band) {
    EXPECT_EQ(sliders[size_t(band)]->Parameter(), &device.Gain(band));
    EXPECT_EQ(sliders[size_t(band)]->LabelWidth(), 0);
  }
  ExpectSliderEditsOneUndoStep(*sliders[7]);
  // Each band has two boxes, so band n has its frequency at 2n and its bandwidth at 2n + 1. That
  // is why boxes[4] is paired with Frequency(2).
  const std::vector<TFilterDeviceValueBox*> boxes = ViewsOf<TFilterDeviceValueBox>(view);
  ASSERT_EQ(boxes.size(), 20u);
  EXPECT_EQ(boxes[0]->Parameter(), &device.Frequency(0));
  EXPECT_EQ(boxes[0]->Size(), TPointT<int>(56, 18));
  EXPECT_EQ(boxes[1]->Parameter(), &device.BandWidth(0));
  EXPECT_EQ(boxes[1]->Size(), TPointT<int>(34, 18));
  ExpectValueBoxDragEditsOneUndoStep(*boxes[4], device.Frequency(2));
  // The input mode is an integer, but the helper compares floats, so both lambdas convert.
  ExpectEveryButtonEditsOneUndoStep<int>(
      *view.InputSwitch(), [&] { return float(device.mInputMode.Value()); }, [](int i) { return float(i); });
}

TEST_F(EqDeviceViewsTest, OtherCodesLeaveTheLayoutAlone) {
  TEq5Device& device = NewEffect<TEq5Device>();
  TEq5DeviceView& view = ShowView<TEq5DeviceView>(device);
  const int width = view.ContentWidth();
  // Stores the new mode without telling the view, so that the two notices can be sent by hand, one
  // at a time. The view must ignore kWillChange even though the value already reads 2, and lay
  // itself out only on kDidChange.
  device.mVisualizationMode.SetValueSilently(2);
  device.mVisualizationMode.Notify(TObservable::kWillChange);
  EXPECT_EQ(view.ContentWidth(), width);
  ExpectShows(view, false, true);
  device.mVisualizationMode.Notify(TObservable::kDidChange);
  ExpectShows(view, true, true);
}

TEST_F(EqDeviceViewsTest, TheKindsMakeTheirViews) {
  ExpectKindMakesView<TEq5DeviceView, TEq5Device>(u"TEq5Device");
  ExpectKindMakesView<TEq10DeviceView, TEq10Device>(u"TEq10Device");
}

TEST_F(EqDeviceViewsTest, TheEq5PanelLooksAsBefore) {
  TEq5Device& device = NewEffect<TEq5Device>();
  // Set before the view is built, so the view has to read the mode when it is made and not just
  // react to later changes.
  device.mVisualizationMode.SetValue(2);
  device.Gain(0).mValue = 6.0f;
  device.Gain(2).mValue = -8.0f;
  device.Frequency(2).mValue = 2500.0f;
  device.Gain(4).mValue = 3.0f;
  ExpectViewMatchesGoldenImage(ShowView<TEq5DeviceView>(device), "Eq5View");
}

}  // namespace
