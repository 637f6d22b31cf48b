// The device slider row: layout in both orientations and without a slider, the name's reset
// and tooltip, lazy value text, typing on the value and the edit hook.

#include "gui/widgets/values/DeviceSlider.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"

namespace {

// Counts how often it formats a value.
class TCountingConverter : public TValueConverter<float> {
public:
  TCountingConverter()
      : TValueConverter<float>({0.0f, 100.0f}, TString(u"%"), TString(), TString(u"%.1f"), TString(u"%f")) {}
  TString ValueToString(float value, const TRange<float>& range) const override {
    // The counter is mutable because formatting is a const method.
    ++mFormats;
    return TValueConverter<float>::ValueToString(value, range);
  }
  mutable int mFormats = 0;
};

// Records the button flag of every edit that reaches the row's hook.
struct TEditedRow : TDeviceSlider<float> {
  using TDeviceSlider<float>::TDeviceSlider;
  void OnValueEdited(bool rightButton) override { mEdits.push_back(rightButton); }
  std::vector<bool> mEdits;
};

class DeviceSliderTest : public ValueWidgetTest {
protected:
  void TearDown() override {
    // Releases the row before the base fixture is torn down and while mValue, which it points to,
    // still exists.
    mRow = nullptr;
    ValueWidgetTest::TearDown();
  }
  // The row sits at (10, 10) in the frame, so mouse positions in the tests are row positions plus
  // 10. The value runs from 0 to 1 with 0.25 as the default a reset returns to.
  TEditedRow& Row(int orientation = 0) {
    mRow = Place(new TEditedRow(&mValue, {0.0f, 1.0f}, 0.25f, 0, orientation), 10, 10);
    return *mRow;
  }
  static TRectT<int> Frame(const TView& view) {
    return {view.Position().mX, view.Position().mY, view.Width(), view.Height()};
  }

  TObservableBaseType<float> mValue{0.5f};
  TPtr<TEditedRow> mRow;
};

TEST_F(DeviceSliderTest, AHorizontalRowIsLabelSliderAndValue) {
  TEditedRow& row = Row();
  // 60 for the label, 180 for the slider and 60 for the value make 300.
  EXPECT_EQ(row.Size(), TPointT<int>(300, 18));
  EXPECT_EQ(Frame(*row.Label()), TRectT<int>(0, 0, 60, 18));
  EXPECT_EQ(Frame(*row.Slider()), TRectT<int>(60, 0, 180, 18));
  EXPECT_EQ(Frame(*row.ValueView()), TRectT<int>(240, 0, 60, 18));
  // The editor lies exactly over the value text, which is why a click on the text can start
  // typing.
  EXPECT_EQ(Frame(*row.ValueEditor()), TRectT<int>(240, 0, 60, 18));
  EXPECT_FALSE(row.ValueBox()->IsVisible());
  EXPECT_EQ(row.ValueFieldWidth(), 60);
  EXPECT_EQ(row.ValueView()->Text(), TString(u"50.000 %"));
}

TEST_F(DeviceSliderTest, WithoutASliderTheValueBoxTakesItsPlace) {
  TEditedRow& row = Row();
  // Width 0 means no slider: slider, text and editor hide together and the box takes over, so the
  // row shrinks to 60 + 60.
  row.SetSliderWidth(0);
  EXPECT_FALSE(row.Slider()->IsVisible());
  EXPECT_FALSE(row.ValueView()->IsVisible());
  EXPECT_FALSE(row.ValueEditor()->IsVisible());
  EXPECT_TRUE(row.ValueBox()->IsVisible());
  EXPECT_EQ(Frame(*row.ValueBox()), TRectT<int>(60, 0, 60, 18));
  EXPECT_EQ(row.Size(), TPointT<int>(120, 18));
  EXPECT_EQ(row.ValueFieldWidth(), 60);
  EXPECT_EQ(row.ValueBox()->ValueConverter(), row.Slider()->ValueConverter());

  // The mapping frame moves with the part that is shown.
  TPtr<TView> frame = new TView();
  // The frame is attached to the box while that is the visible part; bringing the slider back has
  // to hand it over and leave the box without one.
  row.ValueBox()->SetMappingFrame(frame.Get());
  row.SetSliderWidth(100);
  EXPECT_EQ(row.Slider()->MappingFrame(), frame.Get());
  EXPECT_EQ(row.ValueBox()->MappingFrame(), nullptr);
  EXPECT_EQ(row.Size(), TPointT<int>(220, 18));
}

TEST_F(DeviceSliderTest, AVerticalRowStacksLabelSliderAndValue) {
  TEditedRow& row = Row(1);
  EXPECT_TRUE(row.IsVertical());
  // The 18-pixel slider is centred in the 60-pixel column, (60 - 18) / 2 = 21, below the 18-pixel
  // label.
  EXPECT_EQ(Frame(*row.Slider()), TRectT<int>(21, 18, 18, 180));
  EXPECT_EQ(Frame(*row.ValueView()), TRectT<int>(0, 198, 60, 18));
  EXPECT_EQ(row.Size(), TPointT<int>(60, 18 + 18 + 180));
  EXPECT_TRUE(row.Slider()->IsVertical());
}

TEST_F(DeviceSliderTest, ADoubleClickOnTheNameResetsTheParameter) {
  Row();
  // (20, 19) is (10, 9) within the row, on the label.
  DoubleClick(20, 19);
  EXPECT_EQ(mValue.Value(), 0.25f);
  EXPECT_EQ(MouseCaptureView(), nullptr) << "the row never captures over its label";
}

TEST_F(DeviceSliderTest, ANameWiderThanTheLabelHasItsFullTextAsTooltip) {
  TEditedRow& row = Row();
  row.SetLabelText(TString(u"Cutoff"));
  // A name that fits needs no tooltip.
  EXPECT_EQ(row.Label()->Tooltip(), TString());
  const TString longName(u"Resonance Frequency Offset");
  row.SetLabelText(longName);
  EXPECT_EQ(row.Label()->Tooltip(), longName);
  row.Label()->SetVisible(false);
  // Called by hand so the tooltip is worked out again for the hidden label.
  row.UpdateLabelTooltip();
  EXPECT_EQ(row.Label()->Tooltip(), TString()) << "a hidden label has none";
}

TEST_F(DeviceSliderTest, AHiddenRowFormatsNothingUntilItShows) {
  TEditedRow& row = Row();
  TPtr<TCountingConverter> converter = new TCountingConverter();
  row.SetValueConverter(converter.Get());
  EXPECT_EQ(row.ValueEditor()->ValueConverter(), converter.Get());
  EXPECT_EQ(row.ValueView()->Text(), TString(u"50.0 %"));
  row.SetVisible(false);
  // Taken after hiding, so the comparison below covers just the three value changes.
  const int formats = converter->mFormats;
  for (float value : {0.1f, 0.2f, 0.3f}) {
    mValue.SetValue(value);
  }
  EXPECT_EQ(converter->mFormats, formats);
  EXPECT_TRUE(row.IsValueTextStale());
  row.SetVisible(true);
  // Showing the row formats the latest value, 0.3; the ones in between never appear.
  EXPECT_EQ(row.ValueView()->Text(), TString(u"30.0 %"));
  EXPECT_FALSE(row.IsValueTextStale());
  mValue.SetValue(0.4f);
  EXPECT_EQ(row.ValueView()->Text(), TString(u"40.0 %"));
}

TEST_F(DeviceSliderTest, AClickOnTheValueTypesADragChangesNothing) {
  // Switches pointer warping off, so the press and drag positions stay the plain coordinates given
  // here.
  SetWarpPreference(false);
  TEditedRow& row = Row();
  // x 280 is 270 within the row, inside the value field that starts at 240. The drag goes up 14
  // pixels, which would change a value that could be dragged.
  Press(280, 19);
  Drag(280, 5);
  Release(280, 5);
  EXPECT_EQ(mValue.Value(), 0.5f) << "the value text does not drag";
  ASSERT_NE(row.ValueEditor()->Editor(), nullptr) << "the press opened the text field";
  row.ValueEditor()->Editor()->SetText(TString(u"75"));
  // Ending the edit commits the text. It is typed as a percentage, so 75 becomes 0.75.
  row.ValueEditor()->Editor()->EndEditing();
  EXPECT_FLOAT_EQ(mValue.Value(), 0.75f);
  EXPECT_EQ(row.ValueView()->Text(), TString(u"75.000 %"));
}

TEST_F(DeviceSliderTest, SliderEditsReachTheRowsHookAndTheTextFollowsTheDrag) {
  SetWarpPreference(false);
  TEditedRow& row = Row();
  const TRectT<int> track = row.Slider()->KnobTrackRect();
  // A press a quarter of the way along the track sets the value to about 0.25 straight away,
  // before any movement.
  Press(track.mX + track.mWidth / 4, 19, 0);
  EXPECT_NEAR(mValue.Value(), 0.25f, 0.01f);
  EXPECT_EQ(row.ValueView()->Text(), row.ValueText());
  Release(track.mX + track.mWidth / 4, 19);
  ASSERT_FALSE(row.mEdits.empty());
  // The recorded flag is false because the press used the left button.
  EXPECT_FALSE(row.mEdits.back());
  // Disabling the row has to reach its parts, the hidden value box included.
  row.SetEnabled(false);
  EXPECT_FALSE(row.Slider()->IsEnabled());
  EXPECT_FALSE(row.ValueEditor()->IsEnabled());
  EXPECT_FALSE(row.ValueBox()->IsEnabled());
}

TEST_F(DeviceSliderTest, LookOfABipolarRowAtItsCentre) {
  TObservableBaseType<float> pan{0.0f};
  TPtr<TDeviceSlider<float>> row = Place(new TDeviceSlider<float>(&pan, {-1.0f, 1.0f}, 0.0f, 1, 0), 2, 2);
  row->SetLabelText(TString(u"Pan"));
  // The 300 by 18 row is placed at (2, 2), so this canvas leaves 2 pixels around it.
  const TPtr<TSurface> surface = Canvas(304, 22);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/DeviceSliderBipolar", "mode 1 at 0 of -1..1 (DejaVu)");
}

TEST_F(DeviceSliderTest, IntRowsBuildIntSliders) {
  TObservableBaseType<int> steps{3};
  TPtr<TDeviceSlider<int>> row = Place(new TDeviceSlider<int>(&steps, {0, 16}), 10, 60);
  EXPECT_EQ(row->Size(), TPointT<int>(300, 18));
  // 3 of 16 is 18.75 percent; the integer row drops the fraction and shows 18.
  EXPECT_EQ(row->ValueView()->Text(), TString(u"18 %"));
}

}  // namespace
