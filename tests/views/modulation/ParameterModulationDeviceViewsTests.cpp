// The parameter modulation views: their widgets in order, each edit one undo step of the song,
// the meters that follow the device's polarity, the column that wraps below y = 90, and the
// looks of the AHDSR and LFO views.

#include "views/modulation/ParameterModulationDeviceViews.h"

#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/modulation/SampleModulationMeterView.h"

namespace {

using ParameterModulationDeviceViewsTest = ModulationDeviceViewTest;

// The switch field of the labelled choice row at the column's top.
TSwitchButtonField<int>& ChoiceField(TSampleParameterModulationDeviceView& view, const char* label) {
  // The choice row must be the first child of the column, as a pair of label and switch field. The
  // checks are EXPECTs because gtest's ASSERT macros need a function returning void, and this one
  // hands the field back to the test.
  auto* row = dynamic_cast<TViewPair*>(view.ParameterColumn()->ChildAt(0));
  EXPECT_NE(row, nullptr);
  EXPECT_NE(row->Label(), nullptr);
  EXPECT_EQ(DeviceViewUtf8(row->Label()->Text()), label);
  EXPECT_EQ(row->Label()->Width(), 60);
  auto* field = dynamic_cast<TSwitchButtonField<int>*>(row->Second());
  EXPECT_NE(field, nullptr);
  EXPECT_EQ(field->Size(), TPointT<int>(178, 18));
  return *field;
}

TEST_F(ParameterModulationDeviceViewsTest, VelocityTrackingShowsModeMinMaxAndAMeterBesideThem) {
  // NewModulation puts the device at the Volume target and clears the undo history, so the edits
  // below are counted from an empty history.
  auto& device = NewModulation<TSampleVelocityTrackingModulationDevice>();
  auto& view = ShowView<TSampleVelocityTrackingModulationDeviceView>(device);
  TSwitchButtonField<int>& mode = ChoiceField(view, "Mode");
  EXPECT_EQ(ButtonTexts(mode), (std::vector<std::string>{"Clamp", "Scale"}));
  // The field and its second button, "Scale", must resolve to the same tooltip, which explains
  // "Clamp" too: the buttons share the text of the whole field. The newline in the searched text
  // makes the explanation start on a line of its own.
  for (const TView* tipped : {static_cast<const TView*>(&mode), static_cast<const TView*>(mode.ButtonAt(1))}) {
    EXPECT_NE(Text(tipped->ResolveTooltipText()).find("\n'Clamp': values below clamped to Min"), std::string::npos);
  }
  // Button i is expected to store the value i in the device, so the order of the buttons and the
  // numbering of the modes have to change together.
  ExpectEveryButtonEditsOneUndoStep(
      mode, [&] { return float(device.mMode.Value()); }, [](int i) { return float(i); });
  EXPECT_EQ(SliderNames(*view.ParameterColumn()), (std::vector<std::string>{"Min", "Max"}));
  ExpectEverySliderEditsOneUndoStep(*view.ParameterColumn(), 2);

  // The meter row overlaps the column by 2 px, yet the content width adds both widths in full. The
  // row therefore ends 2 px before the content's right edge: columnWidth - 2 + row width against
  // columnWidth + row width.
  const int columnWidth = view.ParameterColumn()->Width();
  EXPECT_EQ(view.ParameterColumn()->Position(), TPointT<int>(0, 26));
  ASSERT_NE(view.MeterRow(), nullptr);
  EXPECT_EQ(view.MeterRow()->Position(), TPointT<int>(columnWidth - 2, 26));
  EXPECT_EQ(view.Meter()->Position(), TPointT<int>(4, 4));
  EXPECT_EQ(view.ContentWidth(), columnWidth + view.MeterRow()->Width());
}

TEST_F(ParameterModulationDeviceViewsTest, TheMetersOfTheTrackersAndTheLfoFollowThePolarityTheFollowersDoesNot) {
  auto& velocity = NewModulation<TSampleVelocityTrackingModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  auto& key = NewModulation<TSampleKeyTrackingModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  auto& lfo = NewModulation<TSampleLfoModulationDevice>(TInstrumentTypes::kModulationTargetCutoff);
  auto& follower = NewModulation<TSampleAutoAmpModulationDevice>(TInstrumentTypes::kModulationTargetCutoff);
  // All four start unipolar whatever polarity they were created with, so that one click has the
  // same meaning for each view. The history is cleared afterwards, which leaves the four clicks as
  // the only steps to undo.
  for (TSampleModulationDevice* device : std::initializer_list<TSampleModulationDevice*>{&velocity, &key, &lfo, &follower}) {
    device->mBipolar = false;
  }
  mSong->ClearUndoHistory();
  // The checks below go by index: 0 and 1 are the trackers, 2 is the LFO and 3 is the follower,
  // whose meter is the exception. The pointers keep the views alive while they are out of the
  // frame.
  const TPtr<TSampleParameterModulationDeviceView> views[] = {
      new TSampleVelocityTrackingModulationDeviceView(&velocity), new TSampleKeyTrackingModulationDeviceView(&key),
      new TSampleLfoModulationDeviceView(&lfo), new TSampleAutoAmpModulationDeviceView(&follower)};
  for (const auto& view : views) {
    ASSERT_NE(view->Meter(), nullptr);
    EXPECT_TRUE(view->Meter()->IsUnipolar());
  }
  // A click on the switch of each view turns its device bipolar: the meter switches at once.
  for (const auto& view : views) {
    // Each view is alone at the origin while it is clicked, so an earlier one can't take the
    // click. Once removed it has no parent, and TearDown skips such views.
    Put(view.Get(), 0, 0);
    UserClick(*view->BipolarSwitch());
    view->Parent()->RemoveChild(view.Get());
  }
  EXPECT_TRUE(velocity.mBipolar.Value());
  // This shows that the click did reach the follower. Without it, the last check below would also
  // pass on a missed click, since that meter is expected to stay unipolar.
  EXPECT_TRUE(follower.mBipolar.Value());
  EXPECT_FALSE(views[0]->Meter()->IsUnipolar());
  EXPECT_FALSE(views[1]->Meter()->IsUnipolar());
  EXPECT_FALSE(views[2]->Meter()->IsUnipolar());
  EXPECT_TRUE(views[3]->Meter()->IsUnipolar());
  // Undo from elsewhere as well, one click at a time.
  for (int i = 0; i < 4; ++i) {
    // The views are out of the frame by now, so their meters can only follow the value in the
    // device and not some event in the view.
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
  }
  // Steps are undone last click first, so velocity, which was clicked first, is the last to turn
  // unipolar again. Its value shows that all four steps were taken back.
  EXPECT_FALSE(velocity.mBipolar.Value());
  EXPECT_TRUE(views[0]->Meter()->IsUnipolar());
  EXPECT_TRUE(views[1]->Meter()->IsUnipolar());
  EXPECT_TRUE(views[2]->Meter()->IsUnipolar());
}

TEST_F(ParameterModulationDeviceViewsTest, EveryKindsWidgetsEditTheirDeviceAsOneUndoStep) {
  {
    // The blocks share one set, which gains a device in each of them. Every call of NewModulation
    // clears the history again, so no block sees the undo steps of the one before.
    auto& device = NewModulation<TSampleOperandModulationDevice>();
    auto& view = ShowView<TSampleOperandModulationDeviceView>(device);
    EXPECT_EQ(view.Meter(), nullptr);
    EXPECT_EQ(SliderNames(*view.ParameterColumn()).size(), 1u);
    ExpectEverySliderEditsOneUndoStep(*view.ParameterColumn(), 1);
    // Without a meter there is no meter row to add, and the content is just as wide as the column.
    EXPECT_EQ(view.ContentWidth(), view.ParameterColumn()->Width());
  }
  {
    auto& device = NewModulation<TSampleKeyTrackingModulationDevice>();
    auto& view = ShowView<TSampleKeyTrackingModulationDeviceView>(device);
    EXPECT_EQ(SliderNames(*view.ParameterColumn()), (std::vector<std::string>{"Min", "Max"}));
    ExpectEverySliderEditsOneUndoStep(*view.ParameterColumn(), 2);
  }
  {
    auto& device = NewModulation<TSampleLfoModulationDevice>();
    auto& view = ShowView<TSampleLfoModulationDeviceView>(device);
    TSwitchButtonField<int>& mode = ChoiceField(view, "Mode");
    ASSERT_EQ(mode.ButtonCount(), 4);
    // The LFO modes are told apart by picture only: no text, and one bitmap for both the pressed
    // and the raised state. The pictures come from the LFO_ files that the fixture's SetUp writes.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NE(mode.ButtonAt(i)->PressedBitmap(), nullptr);
      EXPECT_EQ(mode.ButtonAt(i)->PressedBitmap(), mode.ButtonAt(i)->RaisedBitmap());
      EXPECT_TRUE(mode.ButtonAt(i)->Text().IsEmpty());
    }
    ExpectEveryButtonEditsOneUndoStep(
        mode, [&] { return float(device.mMode.Value()); }, [](int i) { return float(i); });
    EXPECT_EQ(SlidersIn(*view.ParameterColumn()).size(), 4u);
    // The number is the count of sliders expected in the column; the mode buttons are tested apart
    // from them, just above.
    ExpectEverySliderEditsOneUndoStep(*view.ParameterColumn(), 4);
  }
  {
    auto& device = NewModulation<TSampleFaderModulationDevice>();
    auto& view = ShowView<TSampleFaderModulationDeviceView>(device);
    TSwitchButtonField<int>& scaling = ChoiceField(view, "Scaling");
    // The count covers all the scaling choices, and the last button stands in for the others when
    // it comes to having a picture.
    ASSERT_EQ(scaling.ButtonCount(), 5);
    EXPECT_NE(scaling.ButtonAt(4)->PressedBitmap(), nullptr);
    ExpectEveryButtonEditsOneUndoStep(
        scaling, [&] { return float(device.mScaling.Value()); }, [](int i) { return float(i); });
    EXPECT_EQ(view.Meter(), nullptr);
    ExpectEverySliderEditsOneUndoStep(*view.ParameterColumn(), 4);
  }
  {
    auto& device = NewModulation<TSampleAutoAmpModulationDevice>();
    auto& view = ShowView<TSampleAutoAmpModulationDeviceView>(device);
    ExpectEverySliderEditsOneUndoStep(*view.ParameterColumn(), 3);
  }
}

TEST_F(ParameterModulationDeviceViewsTest, AhdsrRowsReadNameCompanionSlider) {
  auto& device = NewModulation<TSampleAhdsrModulationDevice>();
  auto& view = ShowView<TSampleAhdsrModulationDeviceView>(device);
  TColumnRack& column = *view.ParameterColumn();
  ASSERT_EQ(column.ChildCount(), 5);
  // One entry per row, in the order Attack, Hold, Decay, Sustain, Release. A null marks a row
  // whose stage has no scaling, where dashes are expected in place of a value box.
  TSampleModulationDeviceParameter* const scalings[] = {&device.AttackScaling(), nullptr, &device.DecayScaling(),
                                                        nullptr, &device.ReleaseScaling()};
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(column);
  ASSERT_EQ(sliders.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Each row is a pair within a pair: the name comes first, and the second part holds the
    // companion and then the slider. All indices rely on SlidersIn returning the sliders in row
    // order, which the check of inner->Second() confirms.
    auto* row = dynamic_cast<TViewPair*>(column.ChildAt(i));
    ASSERT_NE(row, nullptr);
    auto* name = dynamic_cast<TTextView*>(row->First());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Size(), TPointT<int>(48, 18));
    // The name at the left is the display name of the slider's own parameter. The slider's label
    // is hidden, as it would show the name a second time.
    EXPECT_EQ(name->Text(), sliders[size_t(i)]->Parameter()->DisplayName().Value());
    auto* inner = dynamic_cast<TViewPair*>(row->Second());
    ASSERT_NE(inner, nullptr);
    // Value box and dashes have the same width, so the sliders line up in every row: 70 px of
    // companion and a gap of 4 put each of them at 74.
    EXPECT_EQ(inner->First()->Size(), TPointT<int>(70, 18));
    EXPECT_EQ(inner->Second(), sliders[size_t(i)]);
    EXPECT_FALSE(sliders[size_t(i)]->Label()->IsVisible());
    // The slider stands 4 px right of its companion.
    EXPECT_EQ(inner->Second()->Position().mX, 74);
    if (scalings[i]) {
      // The box must edit the scaling of its own stage; a box bound to another stage's scaling
      // would look the same but fail here.
      auto* box = dynamic_cast<TFilterDeviceValueBox*>(inner->First());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->Parameter(), scalings[i]);
    } else {
      auto* dashes = dynamic_cast<TTextView*>(inner->First());
      ASSERT_NE(dashes, nullptr);
      EXPECT_EQ(Text(dashes->Text()), "---");
    }
  }
  EXPECT_EQ(SliderNames(column), (std::vector<std::string>{"Attack", "Hold", "Decay", "Sustain", "Release"}));
  ExpectEverySliderEditsOneUndoStep(column, 5);
}

// A parameter view of some rows of the operand's value, to find where the column wraps.
class TRowsTestView : public TSampleParameterModulationDeviceView {
public:
  // Fills the column with plain views of 100 px width, 18 px high except for the last, whose
  // height the test picks. The rows go in before FinishBuild, so that they are all there when the
  // view is completed.
  TRowsTestView(TSampleOperandModulationDevice* device, int rows, int lastRowHeight)
      : TSampleParameterModulationDeviceView(device) {
    for (int i = 0; i < rows; ++i) {
      const TPtr<TView> row = new TView();
      row->SetSize(100, i == rows - 1 ? lastRowHeight : 18);
      mColumn->InsertChild(row.Get(), mColumn->ChildCount());
    }
    FinishBuild();
  }
};

TEST_F(ParameterModulationDeviceViewsTest, AWidgetEndingBelowNinetyStartsTheNextColumn) {
  auto& device = NewModulation<TSampleOperandModulationDevice>();
  // Five rows end exactly at 90: one column.
  const TPtr<TRowsTestView> fits = new TRowsTestView(&device, 5, 18);
  // Rows are stacked without gaps, so the fifth starts at 4 * 18 = 72 and ends at 72 + 18 = 90,
  // which still counts as fitting. The x of 4 is the column's left margin.
  EXPECT_EQ(fits->ParameterColumn()->ChildAt(4)->Position(), TPointT<int>(4, 72));
  // A last row one pixel higher passes 90 and starts a column 4 px right of the first.
  const TPtr<TRowsTestView> wraps = new TRowsTestView(&device, 5, 19);
  // Now the row would end at 72 + 19 = 91, so it moves to the top of a new column at 4 + 100 + 4 =
  // 108. The content grows by that column's 100 px and the 4 px gap, 104 in all.
  EXPECT_EQ(wraps->ParameterColumn()->ChildAt(4)->Position(), TPointT<int>(108, 0));
  EXPECT_EQ(wraps->ContentWidth(), fits->ContentWidth() + 104);
  // The real views keep their rows in one column.
  auto& lfo = NewModulation<TSampleLfoModulationDevice>();
  auto& view = ShowView<TSampleLfoModulationDeviceView>(lfo);
  // An x of 4 is the first column; a row that had wrapped would stand further right. Making a row
  // of this view taller, or adding one, can break this.
  for (int i = 0; i < view.ParameterColumn()->ChildCount(); ++i) {
    EXPECT_EQ(view.ParameterColumn()->ChildAt(i)->Position().mX, 4);
  }
}

TEST_F(ParameterModulationDeviceViewsTest, TheAhdsrAndLfoViewsLookAsBefore) {
  auto& ahdsr = NewModulation<TSampleAhdsrModulationDevice>();
  auto& lfo = NewModulation<TSampleLfoModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  auto& ahdsrView = ShowView<TSampleAhdsrModulationDeviceView>(ahdsr);
  // The canvas is only as large as the view while the whole frame is drawn, so the view has to
  // stand at the origin for the picture to show it completely and nothing else beside it.
  ahdsrView.SetPosition(0, 0);
  {
    const TPtr<TSurface> canvas = Canvas(ahdsrView.Width(), ahdsrView.Height());
    mFrame->DrawTree(*canvas);
    ExpectSurfaceMatchesGoldenImage(*canvas, "views/modulation/ahdsr_device_view");
  }
  // The LFO view gets the same treatment with a canvas of its own size. A deliberate change to
  // either look needs a new golden image.
  auto& lfoView = ShowView<TSampleLfoModulationDeviceView>(lfo);
  lfoView.SetPosition(0, 0);
  const TPtr<TSurface> canvas = Canvas(lfoView.Width(), lfoView.Height());
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/modulation/lfo_device_view");
}

}  // namespace
