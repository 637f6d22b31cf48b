// The phrase script's parameter widgets over a real script device: the widget each parameter
// type gets, the 96-pixel columns that wrap at the view's width, a new list replacing the old
// widgets, and an edit of a widget that changes the parameter as one undo step.

#include "document/DocumentRoot.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "tests/views/phrase/PhraseScriptPreviewTestSupport.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/phrase/PhraseScriptInputParameterViews.h"

#include <string>
#include <vector>

namespace {

// Each test hands a parameter list to Declare and then looks at the columns the view built from
// it. The base fixture supplies the frame and the script device, so its SetUp runs before the view
// is made.
class PhraseScriptInputParameterViewsTest : public PhraseScriptPreviewTest {
protected:
  void SetUp() override {
    PhraseScriptPreviewTest::SetUp();
    mFrame->SetSize(800, 400);
    // 408 pixels is the smallest width that holds four columns: 4 × 96 plus three gaps of 8.
    mViews = PlaceView(new TPhraseScriptInputParameterViews(), {0, 0, 408, 200});
  }
  void TearDown() override {
    // The reference goes before the base teardown, so the fixture does not hold the view beyond
    // the song and phrase its widgets work on.
    mViews = nullptr;
    PhraseScriptPreviewTest::TearDown();
  }
  std::vector<TInstrumentPhraseScriptParameter*> Parameters() const {
    std::vector<TInstrumentPhraseScriptParameter*> parameters;
    for (int i = 0; i < Device().InputParameters().Count(); ++i) {
      parameters.push_back(Device().InputParameters().At(i));
    }
    return parameters;
  }
  // The order matters: Parameters() reads what UpdateScriptParameters has just built, so the view
  // gets pointers to the device's own parameters and an edit in a widget reaches them.
  void Declare(const std::vector<TPhraseScriptParameterInfo>& infos) {
    Device().UpdateScriptParameters(infos);
    mViews->SetParameters(Parameters());
  }
  // The widget of the column: its second child (the first is the name).
  TView* Widget(int column) const { return mViews->Rack().ChildAt(column)->ChildAt(1); }
  // The cast is unchecked and relies on the first child of a column being the text view with the
  // name.
  std::string Name(int column) const {
    return Utf8(static_cast<TTextView*>(mViews->Rack().ChildAt(column)->ChildAt(0))->Text());
  }

  TPtr<TPhraseScriptInputParameterViews> mViews;
};

// Parameters of type 2, which get sliders, with distinct ids (p0, p1, ...), the range 0 to 1 and
// the value 0.5.
std::vector<TPhraseScriptParameterInfo> Ramped(int count) {
  std::vector<TPhraseScriptParameterInfo> infos;
  for (int i = 0; i < count; ++i) {
    const std::string id = "p" + std::to_string(i);
    infos.emplace_back(id.c_str(), ("Param " + std::to_string(i)).c_str(), 2, 0.0, 1.0, 0.5);
  }
  return infos;
}

TEST_F(PhraseScriptInputParameterViewsTest, EachTypeGetsItsWidgetSizedToTheColumn) {
  // The third argument is the type: 0 gives the switch, 3 with value names the menu, 1 without
  // names the value box and 2 the slider. The order of the list is the order of the columns.
  Declare({TPhraseScriptParameterInfo("on", "Enabled", 0, 0.0, 1.0, 1.0),
           TPhraseScriptParameterInfo("mode", "Mode", 3, 0.0, 2.0, 0.0, {"Up", "Down", "Random"}),
           TPhraseScriptParameterInfo("steps", "Steps", 1, 1.0, 16.0, 4.0),
           TPhraseScriptParameterInfo("amount", "Amount", 2, 0.0, 1.0, 0.5)});
  // Fatal on failure, because Widget and Name below index these columns without a check.
  ASSERT_EQ(mViews->Rack().ChildCount(), 4);
  EXPECT_EQ(mViews->ParameterCount(), 4);
  EXPECT_EQ(Name(0), "Enabled");
  EXPECT_EQ(Name(1), "Mode");
  EXPECT_NE(dynamic_cast<TFilterDeviceSwitchButton*>(Widget(0)), nullptr) << "a switch parameter";
  auto* menu = dynamic_cast<TFilterDevicePopUpMenu*>(Widget(1));
  ASSERT_NE(menu, nullptr) << "a quantized parameter with value names";
  EXPECT_EQ(menu->Entries(), (std::vector<TString>{TString(u"Up"), TString(u"Down"), TString(u"Random")}));
  EXPECT_NE(dynamic_cast<TFilterDeviceValueBox*>(Widget(2)), nullptr) << "a quantized parameter without names";
  auto* slider = dynamic_cast<TFilterDeviceSlider*>(Widget(3));
  ASSERT_NE(slider, nullptr) << "any other parameter";
  // With no label and no slider part, the value box takes the whole 88 pixels between the margins.
  EXPECT_EQ(slider->LabelWidth(), 0);
  EXPECT_EQ(slider->SliderWidth(), 0);
  EXPECT_EQ(slider->Width(), 88) << "only its value box shows";
  EXPECT_TRUE(!slider->AutomationIndicator() || !slider->AutomationIndicator()->IsVisible());
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(Widget(column)->Size(), (TPointT<int>{88, 18})) << column;
  }
  EXPECT_EQ(mViews->WidestColumn(), 96) << "88 and margins of 4";
  // 40 pixels: the upper margin, 14 for the name, 18 for the widget and the lower margin.
  EXPECT_EQ(mViews->TallestColumn(), 4 + 14 + 18 + 4);
}

// The width is tried exactly at the limit and one pixel below it. At 520 all five columns fit,
// since they need 5 × 96 + 4 × 8 = 512.
TEST_F(PhraseScriptInputParameterViewsTest, FourColumnsFitInto408PixelsAndThreeInto407) {
  Declare(Ramped(5));
  struct TCase {
    int mWidth;
    // The index of the first column that wraps; 5 means that none of the five does.
    int mFirstOfSecondRow;
  };
  for (const TCase c : {TCase{408, 4}, TCase{407, 3}, TCase{520, 5}}) {
    // Resizing alone has to move the columns; the parameters are not set again.
    mViews->SetSize(c.mWidth, 200);
    for (int column = 0; column < 5; ++column) {
      const TView& view = *mViews->Rack().ChildAt(column);
      EXPECT_EQ(view.Width(), 96);
      const bool secondRow = column >= c.mFirstOfSecondRow;
      EXPECT_EQ(view.Position().mY, secondRow ? mViews->TallestColumn() + 4 : 0) << c.mWidth << " column " << column;
      const int inRow = secondRow ? column - c.mFirstOfSecondRow : column;
      // A column and its gap take 104 pixels, so the fourth starts at 312 and ends at 408.
      EXPECT_EQ(view.Position().mX, inRow * (96 + 8)) << c.mWidth << " column " << column;
    }
  }
}

TEST_F(PhraseScriptInputParameterViewsTest, ANewListReplacesTheOldWidgetsAndMeasuresOnlyItself) {
  Declare({TPhraseScriptParameterInfo("mode", "Mode", 3, 0.0, 2.0, 0.0, {"A", "B", "C"}), Ramped(1)[0]});
  // The reference keeps the old column alive after the grid lets go of it, so its parent can still
  // be asked.
  const TPtr<TView> oldColumn = mViews->Rack().ChildAt(0);
  Declare({TPhraseScriptParameterInfo("on", "On", 0, 0.0, 1.0, 0.0)});
  EXPECT_EQ(oldColumn->Parent(), nullptr) << "the old widgets left the grid";
  ASSERT_EQ(mViews->Rack().ChildCount(), 1);
  EXPECT_EQ(mViews->ParameterCount(), 1);
  EXPECT_NE(dynamic_cast<TFilterDeviceSwitchButton*>(Widget(0)), nullptr);
  EXPECT_EQ(mViews->WidestColumn(), 96);
  // An empty list also takes the measured sizes back to 0 instead of leaving those of the last
  // list.
  mViews->SetParameters({});
  EXPECT_EQ(mViews->Rack().ChildCount(), 0);
  EXPECT_EQ(mViews->ParameterCount(), 0);
  EXPECT_EQ(mViews->WidestColumn(), 0);
  EXPECT_EQ(mViews->TallestColumn(), 0);
}

TEST_F(PhraseScriptInputParameterViewsTest, ClickingTheSwitchChangesTheParameterAsOneUndoStep) {
  Declare({TPhraseScriptParameterInfo("on", "Enabled", 0, 0.0, 1.0, 0.0)});
  // Empties the history after the declaration, so that an undo step found later can come only from
  // the click.
  Song().ClearUndoHistory();
  TInstrumentPhraseScriptParameter& parameter = *Device().InputParameters().At(0);
  ASSERT_FLOAT_EQ(parameter.mValue.Value(), 0.0f);
  // Style 0 shows "on" and "off" side by side: the click goes to the "on" half.
  auto* button = dynamic_cast<TFilterDeviceSwitchButton*>(Widget(0));
  ASSERT_NE(button, nullptr);
  const TPointT<int> centre = CentreOf(*button->OnButton());
  // Past any double-click window, as one gesture of the song like the editor window makes it.
  TFakeStopwatchClock::sMilliseconds += 10000;
  {
    // The inner block closes this scope before the checks, so the gesture is complete when the
    // undo history is asked.
    const TManeuverScope maneuver(mSong.Get());
    Press(centre.mX, centre.mY);
    Release(centre.mX, centre.mY);
  }
  EXPECT_FLOAT_EQ(parameter.mValue.Value(), 1.0f);
  ASSERT_TRUE(Song().CanUndo());
  Song().Undo();
  EXPECT_FLOAT_EQ(parameter.mValue.Value(), 0.0f);
  EXPECT_FALSE(Song().CanUndo()) << "one step";
}

}  // namespace
