/*
 * Tests the sliders of a filter device, their label and their edit field against one parameter's
 * document and audio values. The widgets are bound to the parameter alone, so changes made through
 * it, by a gesture or by undo must reach them without a refresh call. Gestures go through the
 * simulated mouse, while text goes through the fixture's typing helper. The history is cleared
 * after the start value is set, so that undo can take back just the gesture under test.
 */
#include "views/devices/FilterDeviceSliders.h"

#include "app/keyboard/KeyboardKey.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueDragger.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TParameter = TFilterDeviceParameter;

constexpr int kReturnKey = 104;

class FilterDeviceSlidersTest : public DeviceParameterWidgetTest {
protected:
  // Types the text and commits it with the return key. The characters carry key code 0 and the
  // return key carries no character. One scope spans the whole entry, so it makes at most one undo
  // step, and that step is closed when the method returns.
  void Type(TTextField& field, const std::u16string& text) {
    const TManeuverScope typing(mSong.Get());
    field.BeginEditing();
    for (char16_t c : text) {
      field.OnKeyDown(TKeyboardKey(0, 0, c), 0, 0);
    }
    field.OnKeyDown(TKeyboardKey(kReturnKey, 0), 0, 0);
  }
};

TEST_F(FilterDeviceSlidersTest, FlagsDecideIndicatorAndMappingFrameAndTheIndicatorTakesItsPlaceFromTheBar) {
  // Flags 3 give an indicator without a mapping frame, flags 12 give both, and flags 0 give
  // neither.
  NewDevice({{u"Auto", TParameter::kRamped, 0.0f, 1.0f, 0.5f, 3},
             {u"Mapped", TParameter::kRamped, 0.0f, 1.0f, 0.5f, 12},
             {u"None", TParameter::kRamped, 0.0f, 1.0f, 0.5f, 0}});
  auto& automatable = Put(new TFilterDeviceSlider(&Parameter(0), 0), 10, 10);
  auto& mapped = Put(new TFilterDeviceSlider(&Parameter(1), 0), 10, 40);
  auto& plain = Put(new TFilterDeviceSlider(&Parameter(2), 0), 10, 70);
  EXPECT_NE(automatable.AutomationIndicator(), nullptr);
  EXPECT_EQ(automatable.Slider()->MappingFrame(), nullptr);
  EXPECT_NE(mapped.AutomationIndicator(), nullptr) << "macro mapping shows in the indicator too";
  EXPECT_NE(mapped.Slider()->MappingFrame(), nullptr);
  EXPECT_EQ(plain.AutomationIndicator(), nullptr);
  EXPECT_EQ(plain.Slider()->MappingFrame(), nullptr);

  EXPECT_EQ(automatable.AutomationIndicator()->Size(), TPointT<int>(12, 18));
  // The bar gives up 14 pixels for the indicator, which is 12 wide and starts where the bar ends.
  // The row as a whole stays as wide as one without an indicator.
  EXPECT_EQ(automatable.Slider()->Width(), plain.Slider()->Width() - 14);
  EXPECT_EQ(automatable.AutomationIndicator()->Position(),
            TPointT<int>(automatable.Slider()->Position().mX + automatable.Slider()->Width(), 0));
  EXPECT_EQ(automatable.Width(), plain.Width()) << "the row keeps its width";

  // With 1 as the second argument the slider stands upright: the bar now loses height, 16 pixels,
  // and the indicator sits below it.
  auto& upright = Put(new TFilterDeviceSlider(&Parameter(0), 1), 300, 10);
  auto& uprightPlain = Put(new TFilterDeviceSlider(&Parameter(2), 1), 360, 10);
  EXPECT_EQ(upright.Slider()->Height(), uprightPlain.Slider()->Height() - 16);
  EXPECT_EQ(upright.AutomationIndicator()->Position().mY,
            upright.Slider()->Position().mY + upright.Slider()->Height());
}

TEST_F(FilterDeviceSlidersTest, RenamingRelabelsUnlessTheLabelIsFixed) {
  NewDevice({{u"Cutoff", TParameter::kRamped, 0.0f, 1.0f, 0.5f}});
  auto& slider = Put(new TFilterDeviceSlider(&Parameter(0), 0), 10, 10);
  EXPECT_EQ(DeviceViewUtf8(slider.Label()->Text()), "Cutoff");
  // Assigning through the returned reference is enough; the label follows with no further call.
  Parameter(0).DisplayName() = TString(u"Frequency");
  EXPECT_EQ(DeviceViewUtf8(slider.Label()->Text()), "Frequency");
  // Fixing the label freezes the text it shows at that moment, so it stays at Frequency and does
  // not fall back to Cutoff.
  slider.SetFixedLabel(true);
  Parameter(0).DisplayName() = TString(u"Other");
  EXPECT_EQ(DeviceViewUtf8(slider.Label()->Text()), "Frequency");
}

TEST_F(FilterDeviceSlidersTest, SliderClicksEditTheDocumentValueOneUndoStepEachAndAreReported) {
  NewDevice({{u"Gain", TParameter::kRamped, 0.0f, 1.0f, 0.5f}});
  TParameter& gain = Parameter(0);
  gain.mValue = 0.5f;
  mSong->ClearUndoHistory();
  auto& slider = Put(new TFilterDeviceSlider(&gain, 0), 10, 10);
  const TRectT<int> bar = slider.Slider()->AbsoluteRect();
  // Presses 3 pixels inside the right end at half height, which must land above the middle value
  // 0.5 whatever the bar's width.
  UserPress(bar.mX + bar.mWidth - 3, bar.mY + bar.mHeight / 2);
  UserRelease();
  EXPECT_GT(gain.mValue.Value(), 0.5f);
  EXPECT_EQ(gain.AudioValue().Value(), gain.mValue.Value());
  // The number of reports for a press and release is left open; what matters is that the last one
  // names this parameter.
  ASSERT_FALSE(mEdits.empty());
  EXPECT_EQ(mEdits.back().mParameters, std::vector<TParameter*>{&gain});
  ExpectUndoRestores(gain, 0.5f);
}

TEST_F(FilterDeviceSlidersTest, ADragIsOneUndoStepHoweverManyMovesItMakes) {
  NewDevice({{u"Gain", TParameter::kRamped, 0.0f, 1.0f, 0.5f}});
  TParameter& gain = Parameter(0);
  gain.mValue = 0.5f;
  mSong->ClearUndoHistory();
  auto& slider = Put(new TFilterDeviceSlider(&gain, 0), 10, 10);
  const TPointT<int> at = CentreOf(*slider.Slider());
  UserPress(at.mX, at.mY);
  // Taken after the press, because pressing may already have moved the value. The moves are then
  // compared with that.
  float seen = gain.mValue.Value();
  for (int dx : {8, 16, 24}) {
    UserDrag(at.mX + dx, at.mY);
    EXPECT_GT(gain.mValue.Value(), seen) << dx;
    seen = gain.mValue.Value();
  }
  UserRelease();
  // A single undo has to skip the values at 8 and 16 pixels and return to 0.5.
  ExpectUndoRestores(gain, 0.5f);
}

TEST_F(FilterDeviceSlidersTest, MiniSliderShowsNameAndValueAsTooltipAndItsAutoLabelShowsTheValueWhileDragged) {
  NewDevice({{u"Mix", TParameter::kRamped, 0.0f, 1.0f, 0.5f}});
  TParameter& mix = Parameter(0);
  mix.mValue = 0.5f;
  mSong->ClearUndoHistory();
  // The label and the mini slider are never handed to each other here. What links them is the
  // parameter they share.
  auto& label = Put(new TFilterDeviceSliderAutoLabel(&mix), 10, 10);
  label.SetSize(60, 14);
  auto& mini = Put(new TFilterDeviceMiniSlider(&mix), 10, 30);
  mini.SetSize(60, 10);
  EXPECT_EQ(DeviceViewUtf8(mini.TooltipText()), "Mix - " + DeviceViewUtf8(mix.AudioValueString()));
  EXPECT_EQ(DeviceViewUtf8(label.ShownText()), "Mix");
  // The tooltip complements the shown text: the value while the name shows, and the name while the
  // value shows.
  EXPECT_EQ(label.TooltipText(), mix.AudioValueString());

  // A change that no mini slider makes leaves the name.
  {
    const TManeuverScope step(mSong.Get());
    mix.mValue = 0.4f;
  }
  EXPECT_TRUE(label.ShowsName());

  const TPointT<int> at = CentreOf(mini);
  UserPress(at.mX, at.mY);
  UserDrag(at.mX + 10, at.mY);
  ASSERT_FALSE(label.ShowsName()) << "dragging shows the value";
  EXPECT_EQ(label.ShownText(), label.ValueText());
  EXPECT_EQ(DeviceViewUtf8(label.TooltipText()), "Mix");
  EXPECT_TRUE(label.HasTimer());
  // Three seconds would be enough to bring the name back after a release, but while the mouse is
  // held the value must stay and the timer must keep running.
  Tick(3000);
  EXPECT_FALSE(label.ShowsName()) << "still dragging";
  EXPECT_TRUE(label.HasTimer());
  UserRelease();
  EXPECT_FALSE(label.ShowsName());
  // The release has to give up the mouse capture as well, or the label could not tell that the
  // drag is over.
  EXPECT_EQ(MouseCaptureView(), nullptr);
  Tick(3000);
  EXPECT_TRUE(label.ShowsName()) << "the name returns within three seconds of the release";
  EXPECT_FALSE(mEdits.empty());

  // Custom text takes the place of the parameter's name, so it appears now that the label is
  // showing the name again.
  label.SetCustomText(TString(u"Wet"));
  EXPECT_EQ(DeviceViewUtf8(label.ShownText()), "Wet");
}

TEST_F(FilterDeviceSlidersTest, EditFieldTakesReadableTextClampedAndRestoresItsTextOtherwise) {
  NewDevice({{u"Level", TParameter::kRamped, 0.0f, 10.0f, 5.0f}});
  TParameter& level = Parameter(0);
  level.AudioValue().SetValue(5.0f);
  mSong->ClearUndoHistory();
  auto& field = Put(new TFilterDeviceSliderEditField(&level), 10, 10);
  field.SetSize(80, 18);
  EXPECT_EQ(field.TextField()->Size(), TPointT<int>(80, 18));
  const TString shownAtFive = field.ValueText();
  EXPECT_EQ(shownAtFive, level.AudioValueString());

  struct TCase {
    const char16_t* mTyped;
    float mExpected;
  };
  // On the range 0 to 10 the text 70 means 7.0, and 250 lies past the end and is clamped to 10.
  // Infinity counts as readable and is clamped too, so -inf gives 0. The texts abc and nan are
  // refused and leave 5.0.
  for (const TCase& c : {TCase{u"70", 7.0f}, TCase{u"250", 10.0f}, TCase{u"abc", 5.0f}, TCase{u"nan", 5.0f},
                         TCase{u"-inf", 0.0f}}) {
    // Each case starts again from 5.0 with an empty history, so a refused text cannot pass on the
    // result of the case before it.
    level.AudioValue().SetValue(5.0f);
    mSong->ClearUndoHistory();
    Type(*field.TextField(), c.mTyped);
    EXPECT_EQ(level.AudioValue().Value(), c.mExpected) << DeviceViewUtf8(TString(c.mTyped));
    EXPECT_EQ(level.mValue.Value(), c.mExpected);
    EXPECT_EQ(field.ValueText(), level.AudioValueString()) << "the parameter's own text";
    // The field shows the formatted value after the commit, not the characters typed, also when
    // the text was refused.
    EXPECT_EQ(field.TextField()->Text(), level.AudioValueString());
    if (c.mExpected != 5.0f) {
      ExpectUndoRestores(level, 5.0f);
    } else {
      // The typing helper opens an undo scope even for refused text; with no change inside, it
      // must leave no step behind.
      EXPECT_FALSE(mSong->CanUndo()) << "nothing changed";
    }
  }

  // Changes while hidden wait for the field to show again.
  field.SetVisible(false);
  level.AudioValue().SetValue(2.0f);
  EXPECT_TRUE(field.IsStale());
  // While hidden, the field keeps its old text and just marks itself stale. Showing it again
  // brings the text up to date and clears the mark.
  EXPECT_NE(field.ValueText(), level.AudioValueString());
  field.SetVisible(true);
  EXPECT_FALSE(field.IsStale());
  EXPECT_EQ(field.ValueText(), level.AudioValueString());

  field.SetAlternateStyle();
  EXPECT_EQ(field.TextField()->Background()->Style(), 27);
}

}  // namespace
