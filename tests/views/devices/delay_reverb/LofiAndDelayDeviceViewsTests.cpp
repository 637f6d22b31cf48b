// The "LofiMat" and "Delay" views: the Smooth picture toggle and its place, the delay's two
// modes without a rebuild, "Set" from line-synchronised times (rounding, clamping, and no
// change without a usable engine timing), edits as undo steps, registrations and looks.

#include "views/devices/delay_reverb/DelayDeviceView.h"
#include "views/devices/distortion/LofiDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "model/devices/distortion/LofiDevice.h"
#include "tests/devices/EngineTimingHook.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/distortion/LofiSmoothTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"

#include <limits>

namespace {

// Checks the LofiMat and Delay views by acting on their controls and reading back parameter
// values, visible widgets and undo steps. The Delay tests switch line synchronisation on and off
// and watch one set of widgets change its visibility. The Set buttons are tested in two layers:
// first the conversion from lines to milliseconds as a plain function, then the clicks with an
// engine timing that the test installs for a limited scope.
class LofiAndDelayDeviceViewsTest : public LofiSmoothDeviceViewTest {
protected:
  static std::vector<std::string> VisibleSliderNames(TView& column) {
    std::vector<std::string> names;
    // The sliders for both modes are in the column at the same time, so hidden ones have to be
    // skipped to get what the user sees.
    for (TFilterDeviceSlider* slider : SlidersIn(column)) {
      if (slider->IsVisible()) {
        names.push_back(Text(slider->Parameter()->DisplayName().Value()));
      }
    }
    return names;
  }
};

// ---- "LofiMat"

TEST_F(LofiAndDelayDeviceViewsTest, TheSmoothToggleShowsItsPictureAndFlipsAsOneUndoStep) {
  TLofiDevice& device = NewEffect<TLofiDevice>();
  // Set before the view exists and then dropped from the history, so the view starts with the
  // Crunch picture and the click's step is the one to be undone.
  device.Interpolate().mValue = 0.0f;
  mSong->ClearUndoHistory();
  TLofiDeviceView& view = ShowView<TLofiDeviceView>(device);
  TFilterDeviceSwitchButton& toggle = *view.SmoothToggle();
  EXPECT_EQ(Text(toggle.ResolveTooltipText()), "Smooth");
  EXPECT_EQ(toggle.Size(), TPointT<int>(24, 16));
  EXPECT_EQ(ShownPicture(toggle), Picture(u"Icons/LofiMat_Crunch.bmp"));
  EXPECT_TRUE(toggle.OnButton()->Text().IsEmpty());

  UserClick(toggle);
  EXPECT_EQ(device.Interpolate().mValue.Value(), 1.0f);
  EXPECT_EQ(ShownPicture(toggle), Picture(u"Icons/LofiMat_Smooth.bmp"));
  ExpectUndoRestores(device.Interpolate(), 0.0f);
  // The value was restored by undo, not by a click, so the picture has to follow the parameter
  // itself.
  EXPECT_EQ(ShownPicture(toggle), Picture(u"Icons/LofiMat_Crunch.bmp"));
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 5);
}

TEST_F(LofiAndDelayDeviceViewsTest, TheToggleSitsFourFromTheColumnsRightAndTheHeaderIsColumnWidthLess130) {
  TLofiDeviceView& view = ShowView<TLofiDeviceView>(NewEffect<TLofiDevice>());
  const int width = view.SliderColumn()->Width();
  EXPECT_EQ(view.ContentWidth(), width);
  EXPECT_EQ(view.Header()->Width(), width - 130);
  // Position plus width is the right edge, which has to end 4 pixels before the column's.
  EXPECT_EQ(view.SmoothPair()->Position().mX + view.SmoothPair()->Width(), width - 4);
  EXPECT_EQ(view.SmoothPair()->Position().mY, 6);
  // Five rows stay in one column at the skin's row height.
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(*view.SliderColumn());
  ASSERT_EQ(sliders.size(), 5u);
  // The last slider at the same x as the first means that the rows did not wrap into a second
  // column.
  EXPECT_EQ(sliders.back()->Position().mX, sliders.front()->Position().mX);
}

// ---- "Delay"

TEST_F(LofiAndDelayDeviceViewsTest, LineSyncSwapsDelaysForOffsetsAndSetButtonsForIndicatorsWithoutARebuild) {
  TDelayDevice& device = NewEffect<TDelayDevice>();
  TDelayDeviceView& view = ShowView<TDelayDeviceView>(device);
  EXPECT_EQ(view.ContentWidth(), TDelayDeviceView::kWidth);
  EXPECT_EQ(view.Header()->Width(), TDelayDeviceView::kHeaderWidth);
  const std::vector<std::string> free = {"L Delay", "R Delay", "L Feedb.", "R Feedb.", "Send"};
  const std::vector<std::string> synced = {"L Offset", "R Offset", "L Feedb.", "R Feedb.", "Send"};
  EXPECT_EQ(VisibleSliderNames(*view.SliderColumn()), free);
  EXPECT_TRUE(view.LeftSetButton()->IsVisible());
  EXPECT_TRUE(view.RightSetButton()->IsVisible());
  EXPECT_EQ(Text(view.LeftSetButton()->Text()), "Set");
  EXPECT_FALSE(view.LeftSyncIndicatorRack()->IsVisible());
  EXPECT_FALSE(view.RightSyncIndicatorRack()->IsVisible());

  // Kept to compare the address after the mode changes: a rebuilt view would hold a different
  // slider object.
  TFilterDeviceSlider* first = view.LeftDelaySlider();
  // The mode is a float that counts as on from 0.5 upwards: 0.5 is synchronised, 0.49 is not. The
  // values alternate, so each row really switches the mode.
  const struct {
    float mLineSync;
    bool mSynced;
  } cases[] = {{1.0f, true}, {0.0f, false}, {0.5f, true}, {0.49f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mLineSync);
    // Sets the value through its audio side, not as a user's edit, and no refresh follows: the
    // visibility has to change from this alone.
    device.LineSync().AudioValue().SetValue(c.mLineSync);
    EXPECT_EQ(VisibleSliderNames(*view.SliderColumn()), c.mSynced ? synced : free);
    EXPECT_EQ(view.LeftSetButton()->IsVisible(), !c.mSynced);
    EXPECT_EQ(view.RightSetButton()->IsVisible(), !c.mSynced);
    EXPECT_EQ(view.LeftSyncIndicatorRack()->IsVisible(), c.mSynced);
    EXPECT_EQ(view.RightSyncIndicatorRack()->IsVisible(), c.mSynced);
  }
  EXPECT_EQ(view.LeftDelaySlider(), first) << "no rebuild";
}

// At 5512.5 samples per line and 44100 Hz a line lasts 125 ms. 3 lines give 375 ms, 2.5 round up
// to the same and 2.4 round down to 250. 255 lines would be 31875 ms and are held at 2000; 0
// lines, or one line of 0.5 ms, are raised to 1.
TEST_F(LofiAndDelayDeviceViewsTest, SetRoundsTheLinesAndClampsTheMilliseconds) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    float mLines;
    double mSamplesPerLine;
    double mRate;
    // Empty stands for no result: a rate or line length that is zero or not a number, or a rate
    // that is infinite or negative, must give no delay at all rather than a clamped one.
    std::optional<float> mMs;
  } cases[] = {
      {3.0f, 5512.5, 44100.0, 375.0f},   {2.5f, 5512.5, 44100.0, 375.0f}, {2.4f, 5512.5, 44100.0, 250.0f},
      {0.0f, 5512.5, 44100.0, 1.0f},     {255.0f, 5512.5, 44100.0, 2000.0f}, {1.0f, 22.05, 44100.0, 1.0f},
      {3.0f, 5512.5, 0.0, std::nullopt}, {3.0f, 5512.5, kNaN, std::nullopt}, {3.0f, 0.0, 44100.0, std::nullopt},
      {3.0f, kNaN, 44100.0, std::nullopt}, {3.0f, 5512.5, kInf, std::nullopt}, {3.0f, 5512.5, -44100.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mLines) + " lines, " + std::to_string(c.mSamplesPerLine) + " samples, " +
                 std::to_string(c.mRate) + " Hz");
    EXPECT_EQ(DelayMillisecondsForSyncTime(c.mLines, {c.mRate, c.mSamplesPerLine}), c.mMs);
  }
}

TEST_F(LofiAndDelayDeviceViewsTest, EachSetButtonWritesItsDelayAsOneUndoStepAndNothingWithoutAUsableRate) {
  TDelayDevice& device = NewEffect<TDelayDevice>();
  TDelayDeviceView& view = ShowView<TDelayDeviceView>(device);
  // The right side gets a fraction, so its button also shows that the rounding is applied on the
  // way from the click to the parameter.
  device.LSyncTime().mValue = 3.0f;
  device.RSyncTime().mValue = 2.5f;
  const float left = device.LDelay().mValue.Value();
  const float right = device.RDelay().mValue.Value();
  {
    // No engine, then engines whose rate is not usable: nothing happens.
    UserClick(*view.LeftSetButton());
    // The hook is declared before its scope object, so it is destroyed after it and stays valid
    // for as long as it is installed.
    TEngineTimingHook zero(0.0, 120.0f, 4);
    const TScopedEngineHook zeroScope(&zero);
    UserClick(*view.LeftSetButton());
    TEngineTimingHook notANumber(std::numeric_limits<double>::quiet_NaN(), 120.0f, 4);
    // Installed while the zero-rate scope is still open. Both end with the block, before the
    // usable engine is set up.
    const TScopedEngineHook nanScope(&notANumber);
    UserClick(*view.RightSetButton());
    // Checked once for all three clicks: a write by one of them would still show here, as none of
    // the clicks after it could restore the old value.
    EXPECT_EQ(device.LDelay().mValue.Value(), left);
    EXPECT_EQ(device.RDelay().mValue.Value(), right);
  }

  // 44.1 kHz at 120 BPM and 4 lines per beat: 5512.5 samples per line.
  TEngineTimingHook engine(44100.0, 120.0f, 4);
  const TScopedEngineHook scope(&engine);
  mSong->ClearUndoHistory();
  UserClick(*view.LeftSetButton());
  // 3 lines at 125 ms each.
  EXPECT_EQ(device.LDelay().mValue.Value(), 375.0f);
  ExpectUndoRestores(device.LDelay(), left);
  mSong->ClearUndoHistory();
  UserClick(*view.RightSetButton());
  EXPECT_EQ(device.RDelay().mValue.Value(), 375.0f) << "2.5 lines count as 3";
  ExpectUndoRestores(device.RDelay(), right);

  // A right click does nothing.
  mSong->ClearUndoHistory();
  // The undo above put the left delay back to its old value, so a right click that worked like a
  // left one would be seen as a change to 375.
  UserClick(*view.LeftSetButton(), true);
  EXPECT_EQ(device.LDelay().mValue.Value(), left);
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(LofiAndDelayDeviceViewsTest, EveryDelayControlEditsOneUndoStep) {
  TDelayDevice& device = NewEffect<TDelayDevice>();
  TDelayDeviceView& view = ShowView<TDelayDeviceView>(device);
  // Each mode shows sliders the other one hides, so both are needed to reach them all.
  for (const float lineSync : {0.0f, 1.0f}) {
    SCOPED_TRACE(lineSync);
    device.LineSync().mValue = lineSync;
    int shown = 0;
    for (TFilterDeviceSlider* slider : SlidersIn(*view.SliderColumn())) {
      if (slider->IsVisible()) {
        ExpectSliderEditsOneUndoStep(*slider);
        ++shown;
      }
    }
    // Guards the loop above: if sliders were hidden by mistake, it would skip them and still pass.
    EXPECT_EQ(shown, 5);
  }
  TView& content = *view.ContentView();
  ExpectEveryMiniSliderEditsOneUndoStep(content, 2);
  const std::vector<TFilterDeviceValueBox*> boxes = ViewsOf<TFilterDeviceValueBox>(content);
  // The exact counts here and for the toggles stop the loops from passing with nothing to test,
  // and point to this test when a control is added.
  ASSERT_EQ(boxes.size(), 2u);
  for (TFilterDeviceValueBox* box : boxes) {
    ExpectValueBoxDragEditsOneUndoStep(*box, *box->Parameter());
  }
  const std::vector<TFilterDeviceSwitchButton*> toggles = ViewsOf<TFilterDeviceSwitchButton>(content);
  ASSERT_EQ(toggles.size(), 2u);
  for (TFilterDeviceSwitchButton* toggle : toggles) {
    TFilterDeviceParameter& parameter = *toggle->Parameter();
    SCOPED_TRACE(Text(parameter.DisplayName().Value()));
    mSong->ClearUndoHistory();
    // The check is for a change in either direction, so it does not depend on whether a toggle
    // starts on or off. The undo then puts the state back before the next toggle is clicked.
    const float before = parameter.mValue.Value();
    UserClick(*toggle);
    EXPECT_NE(parameter.mValue.Value(), before);
    ExpectUndoRestores(parameter, before);
  }
}

TEST_F(LofiAndDelayDeviceViewsTest, TheKindsMakeTheViews) {
  ExpectKindMakesView<TLofiDeviceView, TLofiDevice>(u"TLofiDevice");
  ExpectKindMakesView<TDelayDeviceView, TDelayDevice>(u"TDelayDevice");
}

TEST_F(LofiAndDelayDeviceViewsTest, Looks) {
  // Both devices are freshly made, so the images show their default values.
  ExpectViewMatchesGoldenImage(ShowView<TLofiDeviceView>(NewEffect<TLofiDevice>()), "LofiMatView");
  ExpectViewMatchesGoldenImage(ShowView<TDelayDeviceView>(NewEffect<TDelayDevice>()), "DelayView");
}

}  // namespace
