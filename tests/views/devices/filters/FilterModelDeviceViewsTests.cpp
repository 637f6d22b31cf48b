// The "Analog Filter" and "Digital Filter" views: the model and oversampling choosers, the
// type buttons that the diode ladder limits, the sliders that model and type show, the
// layout beside the header, edits as undo steps, registration and the look.

#include "views/devices/filters/AnalogFilterDeviceView.h"
#include "views/devices/filters/DigitalFilterDeviceView.h"

#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/devices/filters/DigitalFilterDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <string>
#include <vector>

namespace {

// Supplies the pictures that the type buttons show in place of texts, and helpers that read the
// state of buttons and sliders as whole lists. Comparing lists also catches a missing, extra or
// misplaced item.
class FilterModelDeviceViewsTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    CopyShippedGraphIcons(mResources);
    for (const char* name : {"LP", "BP_Peak", "BP", "BR", "HP"}) {
      // Each icon is 15 by 9 pixels with diagonal stripes: a pixel is 255 where x + y is a
      // multiple of 4, such as (0, 0), (3, 1) or (1, 3), and 0 elsewhere. They are written before
      // a test builds its view, which looks for them then.
      WriteGreyBmp(std::string("Skin/Icons/Filter_") + name + ".bmp", 15, 9,
                   [](int x, int y) { return (x + y) % 4 == 0 ? 255 : 0; });
    }
    mFrame->SetSize(800, 300);
  }
  // A click on the chooser's "previous" arrow.
  void StepBack(TPopUpMenu& chooser) { UserClick(*chooser.StepButtons()->DecrementArrow()); }
  // One entry per button, in the field's order, so {true, false, false} means that only the first
  // of three can be clicked.
  static std::vector<bool> ButtonsEnabled(const TButtonField& field) {
    std::vector<bool> enabled;
    for (int i = 0; i < field.ButtonCount(); ++i) {
      enabled.push_back(field.ButtonAt(i)->IsEnabled());
    }
    return enabled;
  }
  // Names come from the parameters at the time of the call, not from fixed texts. The digital
  // filter renames Q with its model, so the same slider can be listed as "Resonance" or as "Q".
  static std::vector<std::string> VisibleSliderNames(TView& root) {
    std::vector<std::string> names;
    for (TFilterDeviceSlider* slider : SlidersIn(root)) {
      if (slider->IsVisible()) {
        names.push_back(Text(slider->Parameter()->DisplayName().Value()));
      }
    }
    return names;
  }
};

// ---- "Analog Filter"

TEST_F(FilterModelDeviceViewsTest, TheAnalogPanelStandsBesideTheHeader) {
  TAnalogFilterDevice& device = NewEffect<TAnalogFilterDevice>();
  TAnalogFilterDeviceView& view = ShowView<TAnalogFilterDeviceView>(device);
  // The positions are tested against the measured width and not against fixed numbers. With a left
  // column of 200 and a right one of 150, say, the right one starts at 200 and the content is 200
  // + 4 + 150 = 354 wide.
  const int left = view.LeftColumn()->Width();
  EXPECT_EQ(view.LeftColumn()->Position(), TPointT<int>(0, 26));
  // At y 4 the right column starts 22 higher than the left one at 26, because it stands beside the
  // header and not below it.
  EXPECT_EQ(view.RightColumn()->Position(), TPointT<int>(left, 4));
  EXPECT_EQ(view.ContentWidth(), left + 4 + view.RightColumn()->Width());
  EXPECT_EQ(view.Graph()->Size(), TPointT<int>(144, 90));
  EXPECT_EQ(view.ModelChooser()->Size(), TPointT<int>(95, 18));
  EXPECT_NE(view.ModelChooser()->StepButtons(), nullptr);
  EXPECT_EQ(view.TypeField()->Size(), TPointT<int>(69, 18));
  EXPECT_EQ(view.TypeField()->ButtonCount(), 3);
  EXPECT_EQ(ButtonTexts(*view.TypeField()), (std::vector<std::string>{"", "", ""})) << "pictures in place of texts";
  EXPECT_NE(view.TypeField()->ButtonAt(1)->RaisedBitmap(), nullptr);
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(view);
  // Fatal, as the lines below index up to sliders[3].
  ASSERT_EQ(sliders.size(), 4u);
  EXPECT_EQ(sliders[0]->Parameter(), &device.Cutoff());
  EXPECT_EQ(sliders[3]->Parameter(), &device.Drive());
  EXPECT_EQ(Text(view.ModelChooser()->Tooltip()),
            "Set filter model:\n"
            "'K-35': 2-pole 12dB LP, 6dB HP filter with an extra pole in the feedback path\n"
            "'Moog': 4-pole 24dB (4P) or 12dB (2P) transistor ladder filter\n"
            "'Diode': 4-pole 24dB LP diode ladder filter with HP filtered feedback path");
  EXPECT_EQ(Text(view.TypeField()->Tooltip()), "Select filter model's type (LowPass, BandPass or HighPass).");
}

TEST_F(FilterModelDeviceViewsTest, TheDiodeLadderShowsLowPassOnlyAndKeepsTheStoredType) {
  TAnalogFilterDevice& device = NewEffect<TAnalogFilterDevice>();
  TAnalogFilterDeviceView& view = ShowView<TAnalogFilterDeviceView>(device);
  UserClick(*view.TypeField()->ButtonAt(2));
  EXPECT_EQ(device.Type().mValue.Value(), 2.0f);
  EXPECT_EQ(LitButton(*view.TypeField()), 2);
  // Removes the step of the type click, so that the final CanUndo check counts only the changes of
  // model.
  mSong->ClearUndoHistory();

  // From "2P K35" one step back is "4P Diode".
  StepBack(*view.ModelChooser());
  ASSERT_EQ(device.mModel.Value(), TAnalogFilterDevice::kDiodeFourPole);
  EXPECT_EQ(ButtonsEnabled(*view.TypeField()), (std::vector<bool>{true, false, false}));
  // What the view shows and what the device stores differ on purpose here: button 0 is lit while
  // the type remains 2. Code that needs the real type has to ask the device, not the field.
  EXPECT_EQ(LitButton(*view.TypeField()), 0) << "LowPass shows";
  EXPECT_EQ(device.Type().mValue.Value(), 2.0f) << "the view never writes the type for that";
  // A refresh reads the linked type again, which is still 2. It must not light the disabled third
  // button.
  view.RefreshLinkedValues();
  EXPECT_EQ(LitButton(*view.TypeField()), 0);

  // "4P Moog" and then "2P K35" (by undo) show the stored type again.
  StepBack(*view.ModelChooser());
  EXPECT_EQ(device.mModel.Value(), TAnalogFilterDevice::kMoogFourPole);
  EXPECT_EQ(ButtonsEnabled(*view.TypeField()), (std::vector<bool>{true, true, true}));
  // HighPass can return only because the diode model left the stored type alone. Had the view
  // written 0 for its display, LowPass would be lit here.
  EXPECT_EQ(LitButton(*view.TypeField()), 2);
  // Two steps back were made, from K-35 to Diode and from Diode to Moog, so two undos lead back to
  // K-35 and must empty the history.
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(device.mModel.Value(), TAnalogFilterDevice::kK35TwoPole);
  EXPECT_EQ(ButtonsEnabled(*view.TypeField()), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(LitButton(*view.TypeField()), 2);
  EXPECT_FALSE(mSong->CanUndo()) << "each model change was one step";
}

TEST_F(FilterModelDeviceViewsTest, AnAnalogTypeClickIsOneUndoStepAndReachesTheEditHook) {
  TAnalogFilterDevice& device = NewEffect<TAnalogFilterDevice>();
  TAnalogFilterDeviceView& view = ShowView<TAnalogFilterDeviceView>(device);
  // The fourth argument is the helper's extra step, which "Filter 2" uses to pick a page before a
  // click. Here it refreshes the linked values.
  ExpectEveryButtonEditsOneUndoStep<int>(
      *view.TypeField(), [&] { return device.Type().mValue.Value(); }, [](int i) { return float(i); },
      [&] { view.RefreshLinkedValues(); });
  mEdits.clear();
  UserClick(*view.TypeField()->ButtonAt(1), true);
  // Exactly one edit is expected for one click. The check is fatal because mEdits[0] is read next.
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_EQ(mEdits[0].mParameters, (std::vector<TFilterDeviceParameter*>{&device.Type()}));
  EXPECT_TRUE(mEdits[0].mFlag) << "a right click";
  // A type that automation moved to 1.6 shows as HighPass.
  device.Type().AudioValue().SetValue(1.6f);
  // 1.6 rounds to 2, the third button; truncation would light the second. The lit button is read
  // only after the refresh.
  view.RefreshLinkedValues();
  EXPECT_EQ(LitButton(*view.TypeField()), 2);
}

// ---- "Digital Filter"

TEST_F(FilterModelDeviceViewsTest, DigitalSlidersFollowTheModelAndTypeTable) {
  // Model and type are plain ints, so that the two enums fit one table. The loop casts the model
  // back to its enum and the type to the float that the parameter stores.
  struct TCase {
    int mModel;
    int mType;
    std::vector<std::string> mShown;
  };
  // Labels as the device names Q and Ripple for the model and type.
  const TCase cases[] = {
      {TDigitalFilterDevice::kBiquad, TDigitalFilterDevice::kLowPass, {"Cutoff", "Resonance", "Inertia"}},
      {TDigitalFilterDevice::kButterworth4, TDigitalFilterDevice::kLowPass, {"Cutoff", "Inertia"}},
      {TDigitalFilterDevice::kButterworth4, TDigitalFilterDevice::kBandPass, {"Cutoff", "Q", "Inertia"}},
      {TDigitalFilterDevice::kButterworth8, TDigitalFilterDevice::kBandStop, {"Cutoff", "Q", "Inertia"}},
      {TDigitalFilterDevice::kButterworth8, TDigitalFilterDevice::kHighPass, {"Cutoff", "Inertia"}},
      {TDigitalFilterDevice::kChebyshev4, TDigitalFilterDevice::kHighPass, {"Cutoff", "Ripple", "Inertia"}},
      {TDigitalFilterDevice::kChebyshev8, TDigitalFilterDevice::kBandPass, {"Cutoff", "Q", "Ripple", "Inertia"}},
  };
  TDigitalFilterDevice& device = NewEffect<TDigitalFilterDevice>();
  TDigitalFilterDeviceView& view = ShowView<TDigitalFilterDeviceView>(device);
  // Taken before the first case and compared in each one, so that hiding or showing sliders may
  // change the left column's height but not the panel's width.
  const int width = view.ContentWidth();
  // The cases run on one view, one after the other, so a slider hidden by one case has to return
  // in a later one: Q is missing in the second and back in the third.
  for (const TCase& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.mModel) + " type " + std::to_string(c.mType));
    device.mModel.SetValue(TDigitalFilterDevice::TModel(c.mModel));
    // Type follows model, so a mixture of the new model and the old type exists for a moment. The
    // checks come after both are set and don't see it.
    device.Type().mValue = float(c.mType);
    EXPECT_EQ(VisibleSliderNames(view), c.mShown);
    // One row of 18 for each visible slider and one more besides: two sliders give 54, three give
    // 72 and four give 90.
    EXPECT_EQ(view.LeftColumn()->Height(), 18 * int(c.mShown.size() + 1)) << "hidden sliders take no room";
    EXPECT_EQ(view.ContentWidth(), width);
  }
  // Hidden sliders keep their values.
  device.Q().mValue = 0.8f;
  // The last case left Q visible with BandPass. This model and type 0, LowPass, hide it, and the
  // 0.8 set just before must survive that.
  device.mModel.SetValue(TDigitalFilterDevice::kButterworth4);
  device.Type().mValue = 0.0f;
  EXPECT_FALSE(view.QSlider()->IsVisible());
  EXPECT_EQ(device.Q().mValue.Value(), 0.8f);
}

TEST_F(FilterModelDeviceViewsTest, ButterworthLowPassGetsQBackFromABandPassClick) {
  TDigitalFilterDevice& device = NewEffect<TDigitalFilterDevice>();
  // Set before the view exists, so the view has to apply the visibility rule when it is built and
  // not only on a change. The history is cleared so that the undo below meets the type click
  // first.
  device.mModel.SetValue(TDigitalFilterDevice::kButterworth4);
  mSong->ClearUndoHistory();
  TDigitalFilterDeviceView& view = ShowView<TDigitalFilterDeviceView>(device);
  EXPECT_EQ(VisibleSliderNames(view), (std::vector<std::string>{"Cutoff", "Inertia"}));
  UserClick(*view.TypeField()->ButtonAt(1));
  EXPECT_EQ(device.Type().mValue.Value(), 1.0f);
  EXPECT_TRUE(view.QSlider()->IsVisible());
  mSong->Undo();
  EXPECT_FALSE(view.QSlider()->IsVisible()) << "undo reaches the rule through the same notifier";
  // Automation's values count to the nearest type: 1.4 is BandPass, 0.4 LowPass.
  device.Type().AudioValue().SetValue(1.4f);
  EXPECT_TRUE(view.QSlider()->IsVisible());
  device.Type().AudioValue().SetValue(0.4f);
  EXPECT_FALSE(view.QSlider()->IsVisible());
  // Returns the type to LowPass, since the slider names expected for "Chebyshev 8n" below are
  // those of LowPass; BandPass would list Q as well. The clearing then leaves the two model steps
  // as the only history.
  device.Type().AudioValue().SetValue(0.0f);
  mSong->ClearUndoHistory();

  // Two steps back from "Butterworth 4n" wrap round to "Chebyshev 8n", each one undo step.
  UserClick(*view.ModelChooser()->StepButtons()->DecrementArrow());
  UserClick(*view.ModelChooser()->StepButtons()->DecrementArrow());
  EXPECT_EQ(device.mModel.Value(), TDigitalFilterDevice::kChebyshev8);
  EXPECT_EQ(VisibleSliderNames(view), (std::vector<std::string>{"Cutoff", "Ripple", "Inertia"}));
  mSong->Undo();
  EXPECT_EQ(device.mModel.Value(), TDigitalFilterDevice::kBiquad);
  // Biquad lies between two models that hide Q for LowPass. Stopping here after one undo shows
  // that the sliders follow each single step and not just the end state.
  EXPECT_TRUE(view.QSlider()->IsVisible());
  EXPECT_FALSE(view.RippleSlider()->IsVisible());
  mSong->Undo();
  EXPECT_EQ(device.mModel.Value(), TDigitalFilterDevice::kButterworth4);
}

TEST_F(FilterModelDeviceViewsTest, TheOversamplingChooserReadsOffAndTheFactors) {
  TDigitalFilterDevice& device = NewEffect<TDigitalFilterDevice>();
  TDigitalFilterDeviceView& view = ShowView<TDigitalFilterDeviceView>(device);
  TPopUpMenu& chooser = *view.OversamplingChooser();
  // The chooser's value is a row index and not the factor itself: 0 is "Off", 1 is "2x" and so on.
  // The device stores the same index, which is why a new one reads 1 and yet oversamples twice.
  EXPECT_EQ(chooser.RowTexts(), (std::vector<TString>{TString(u"Off"), TString(u"2x"), TString(u"4x"), TString(u"8x")}));
  EXPECT_TRUE(chooser.mSeparatorAfterFirst);
  EXPECT_EQ(chooser.CurrentValue(), 1) << "a new device oversamples twice";
  EXPECT_EQ(chooser.Height(), 18);
  EXPECT_GE(chooser.Width(), 32);
  // Only the first 30 characters are compared, so the rest of the text can be reworded without
  // touching this test.
  EXPECT_EQ(Text(chooser.Tooltip()).substr(0, 30), "Set oversampling ratio. Oversa");
  // Row 0 has to arrive in the device as 0, and a single undo has to restore the 1 of a new
  // device.
  UserChoose(chooser, 0);
  EXPECT_EQ(int(device.mOversamplingFactor.Value()), 0);
  mSong->Undo();
  EXPECT_EQ(int(device.mOversamplingFactor.Value()), 1);

  EXPECT_EQ(view.ModelChooser()->Size(), TPointT<int>(126, 18));
  // Four buttons in 92 make 23 for each, the same as the analog filter's three in 69. A further
  // button would need another 23 to keep that size.
  EXPECT_EQ(view.TypeField()->Size(), TPointT<int>(92, 18));
  EXPECT_EQ(view.TypeField()->ButtonCount(), 4);
  EXPECT_EQ(Text(view.TypeField()->Tooltip()),
            "Select filter model's type (LowPass, BandPass, BandReject or HighPass).");
  EXPECT_EQ(Text(view.ModelChooser()->Tooltip()).substr(0, 53), "'Biquad': a standard, precise and fast 2-pole filter\n");
}

TEST_F(FilterModelDeviceViewsTest, TheKindsMakeTheirViews) {
  ExpectKindMakesView<TAnalogFilterDeviceView, TAnalogFilterDevice>(u"TAnalogFilterDevice");
  ExpectKindMakesView<TDigitalFilterDeviceView, TDigitalFilterDevice>(u"TDigitalFilterDevice");
}

TEST_F(FilterModelDeviceViewsTest, TheDigitalFilterPanelLooksAsBefore) {
  TDigitalFilterDevice& device = NewEffect<TDigitalFilterDevice>();
  // The state is set before the view is built, so the image also covers what the view reads from
  // the device at the start. The three parameters get different values, which makes it visible if
  // a slider were bound to the wrong one.
  device.mModel.SetValue(TDigitalFilterDevice::kChebyshev4);
  device.Type().mValue = float(TDigitalFilterDevice::kBandPass);
  device.Cutoff().mValue = 0.45f;
  device.Q().mValue = 0.6f;
  device.Ripple().mValue = 0.3f;
  ExpectViewMatchesGoldenImage(ShowView<TDigitalFilterDeviceView>(device), "DigitalFilterView");
}

}  // namespace
