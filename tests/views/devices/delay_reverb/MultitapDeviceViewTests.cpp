// The "Multitap" view: the tap selector that shows one tap's sliders and panel without a
// rebuild, the fold arrows and the widths, the per-tap line-sync swap, "Set" with its 5000 ms
// clamp, the Q rack that follows the filter type, the panic button's two clicks, the tap
// meters and the captioned mini sliders.

#include "views/devices/delay_reverb/MultitapDeviceView.h"
#include "views/devices/FilterDeviceHeaderView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/MultitapDevice.h"
#include "tests/devices/EngineTimingHook.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/delay_reverb/DelayDeviceView.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh device shown in its own view. Tap arguments count from 0 throughout,
// while the texts on screen count from 1, so index 2 is the button "Tap 3". The tests go both
// ways: a click must reach the device's values, and a value set or undone on the device must reach
// the view.
class MultitapDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    // The icon is written before ShowView builds the view below. Its pixels are 255 on every third
    // diagonal, where x + y divides by 3, and 0 elsewhere, which gives the button a visible
    // pattern in the golden images.
    WriteGreyBmp("Skin/Icons/Panic.bmp", 12, 12, [](int x, int y) { return (x + y) % 3 == 0 ? 255 : 0; });
    mFrame->SetSize(800, 300);
    mDevice = &NewEffect<TMultitapDevice>();
    mView = &ShowView<TMultitapDeviceView>(*mDevice);
  }

  TFilterDeviceParameter& Tap(int tap, TMultitapKey key) const { return mDevice->TapParameter(tap, key); }

  // Asks each slider for its own flag and not for its ancestors', so a tap whose whole column is
  // hidden still lists its labels. The line-sync test needs this to check the taps that are not
  // selected.
  static std::vector<std::string> VisibleLabels(TView& column) {
    std::vector<std::string> labels;
    for (TFilterDeviceSlider* slider : SlidersIn(column)) {
      if (slider->IsVisible()) {
        labels.push_back(Text(slider->Label()->Text()));
      }
    }
    return labels;
  }
  // Finds a control by the address of the parameter it edits, so two taps' controls of the same
  // kind are never confused. The first match wins. Null means that no such control exists under
  // the root, so callers assert on the result before using it.
  template <class TControl>
  static TControl* ControlOf(TView& root, const TFilterDeviceParameter& parameter) {
    for (TControl* control : ViewsOf<TControl>(root)) {
      if (control->Parameter() == &parameter) {
        return control;
      }
    }
    return nullptr;
  }
  // A null result is an answer in its own right here: the first tap is expected to have no rack
  // for a previous tap's input.
  static TMultitapMiniSliderRack* RackOf(TView& root, const TFilterDeviceParameter& parameter) {
    return ControlOf<TMultitapMiniSliderRack>(root, parameter);
  }
  // Returns the index of the one visible tap, -1 when none is visible and -2 when several are.
  // With taps 0 and 1 both visible, shown runs -1, 0, -2 and stays at -2 for further visible taps.
  // Each tap's column and panel must also agree. Both are asked for their own flags, so the result
  // holds while the panel column around them is folded away.
  int ShownTap() const {
    int shown = -1;
    for (int tap = 0; tap < TMultitapDeviceView::kTapCount; ++tap) {
      const bool visible = mView->TapSliderColumn(tap)->IsVisible();
      EXPECT_EQ(mView->TapPanel(tap)->IsVisible(), visible) << "tap " << tap;
      if (visible) {
        shown = shown == -1 ? tap : -2;
      }
    }
    return shown;
  }

  TMultitapDevice* mDevice = nullptr;
  TMultitapDeviceView* mView = nullptr;
};

// The two lists differ in their first two entries only: line sync trades the delays for offsets
// and leaves feedback and amount alone. The comparison is of whole vectors, so the order of the
// sliders counts too.
const std::vector<std::string> kFreeLabels = {"L Delay", "R Delay", "L Feedback", "R Feedback", "Amount"};
const std::vector<std::string> kSyncedLabels = {"L Offset", "R Offset", "L Feedback", "R Feedback", "Amount"};

}  // namespace

TEST_F(MultitapDeviceViewTest, ANewDeviceIsFoldedAndUnfoldingShowsTapOnesPanel) {
  EXPECT_EQ(mView->ContentWidth(), TMultitapDeviceView::kFoldedWidth);
  EXPECT_EQ(mView->Header()->Width(), TMultitapDeviceView::kHeaderWidth);
  // This holds while folded: the first tap's panel has its own flag set although the column that
  // contains it is hidden.
  EXPECT_EQ(ShownTap(), 0);
  EXPECT_EQ(VisibleLabels(*mView->TapSliderColumn(0)), kFreeLabels);
  EXPECT_FALSE(mView->PanelColumn()->IsVisible());
  EXPECT_TRUE(mView->PanelShowButton()->IsVisible());
  EXPECT_FALSE(mView->PanelHideButton()->IsVisible());
  // The header row from 312: panic, mute, the arrows in one place, the meters, the panel.
  EXPECT_EQ(mView->PanicButton()->Position(), (TPointT<int>{312, 4}));
  EXPECT_EQ(mView->PanelShowButton()->Position(), (TPointT<int>{348, 4}));
  EXPECT_EQ(mView->PanelHideButton()->Position(), (TPointT<int>{348, 4}));
  EXPECT_EQ(mView->TapSelector()->Position(), (TPointT<int>{312, 22}));
  EXPECT_EQ(mView->TapSelector()->Size(), (TPointT<int>{50, 98}));
  EXPECT_EQ(mView->MeterRow()->Position(), (TPointT<int>{364, 4}));
  EXPECT_EQ(mView->PanelColumn()->Position(), (TPointT<int>{406, 4}));
  EXPECT_EQ(mView->TapSliderColumn(0)->Position(), (TPointT<int>{4, 26}));

  UserClick(*mView->PanelShowButton());
  // The arrow works through a value of the device, which is why the undo at the end of this test
  // can fold the view again without a click.
  EXPECT_TRUE(mDevice->mVisiblePanel.Value());
  EXPECT_EQ(mView->ContentWidth(), TMultitapDeviceView::kUnfoldedWidth);
  EXPECT_TRUE(mView->PanelColumn()->IsVisible());
  EXPECT_TRUE(mView->PanelHideButton()->IsVisible());
  EXPECT_FALSE(mView->PanelShowButton()->IsVisible());
  // The panel's own flag was already true while folded, so only a check that includes the
  // ancestors proves that unfolding brought it on screen. The same goes for the two "Set" buttons.
  EXPECT_TRUE(mView->TapPanel(0)->IsVisibleInTree());
  EXPECT_TRUE(mView->LeftSetButton(0)->IsVisibleInTree());
  EXPECT_TRUE(mView->RightSetButton(0)->IsVisibleInTree());
  EXPECT_EQ(Text(mView->LeftSetButton(0)->Text()), "Set");
  // Line sync is off on a new device, so the "Set" buttons are shown and the sync indicators are
  // not. The two are never meant to be visible together for one tap.
  EXPECT_FALSE(mView->LeftSyncIndicatorRack(0)->IsVisible());
  EXPECT_FALSE(mView->RightSyncIndicatorRack(0)->IsVisible());
  // Tap 1 has no previous tap: a 24-pixel gap where the "Input Tap" rack would be.
  EXPECT_EQ(RackOf(*mView->TapPanel(0), Tap(0, kMultitapPreviousTapInput)), nullptr);
  TView& routing = *mView->TapPanel(0)->ChildAt(0);
  // The assertion ends the test when the count is wrong, so the child at index 4 is read only from
  // a row known to have six children.
  ASSERT_EQ(routing.ChildCount(), 6);
  EXPECT_EQ(routing.ChildAt(4)->Size(), (TPointT<int>{2, 24}));
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(mView->ContentWidth(), TMultitapDeviceView::kFoldedWidth);
  EXPECT_FALSE(mView->PanelColumn()->IsVisible());
}

TEST_F(MultitapDeviceViewTest, TheArrowsFoldAndUnfoldAndAMinimisedDeviceStaysMinimised) {
  UserClick(*mView->PanelShowButton());
  UserClick(*mView->PanelHideButton());
  EXPECT_FALSE(mDevice->mVisiblePanel.Value());
  EXPECT_EQ(mView->ContentWidth(), TMultitapDeviceView::kFoldedWidth);
  EXPECT_TRUE(mView->PanelShowButton()->IsVisible());

  // The folded width is taken while the device is maximised. It is the reference for the last
  // check, after the panel has been shown and hidden again in the minimised state.
  const int foldedWidth = mView->Width();
  mDevice->mIsMaximized.SetValue(false);
  const int minimisedWidth = mView->Width();
  ASSERT_LT(minimisedWidth, foldedWidth);
  // Folding state and minimised state are separate. Showing the panel of a minimised device must
  // neither maximise it nor change its width.
  mView->ShowPanel();
  EXPECT_FALSE(mDevice->mIsMaximized.Value());
  EXPECT_EQ(mView->Width(), minimisedWidth);
  // This leaves the device folded once more, so maximising it below has to give foldedWidth and
  // not the unfolded width.
  mView->HidePanel();
  EXPECT_EQ(mView->Width(), minimisedWidth);
  mDevice->mIsMaximized.SetValue(true);
  EXPECT_EQ(mView->Width(), foldedWidth) << "back at the folded width";
}

TEST_F(MultitapDeviceViewTest, TheTapSelectorShowsOneTapWithoutARebuild) {
  TSwitchButtonField<int>& selector = *mView->TapSelector();
  EXPECT_EQ(ButtonTexts(selector), (std::vector<std::string>{"Tap 1", "Tap 2", "Tap 3", "Tap 4"}));
  EXPECT_EQ(LitButton(selector), 0);
  // The addresses are stored in pairs, a tap's column at 2 * tap and its panel at 2 * tap + 1, so
  // tap 2 sits at 4 and 5. Finding the same addresses after the click shows that the selector only
  // switches visibility.
  std::vector<TView*> built;
  for (int tap = 0; tap < TMultitapDeviceView::kTapCount; ++tap) {
    built.push_back(mView->TapSliderColumn(tap));
    built.push_back(mView->TapPanel(tap));
  }

  UserClick(*selector.ButtonAt(2));
  EXPECT_EQ(mDevice->mVisibleTap.Value(), 2);
  EXPECT_EQ(ShownTap(), 2);
  EXPECT_EQ(LitButton(selector), 2);
  EXPECT_EQ(VisibleLabels(*mView->TapSliderColumn(2)), kFreeLabels);
  EXPECT_EQ(mView->TapPanel(2)->Position(), (TPointT<int>{0, 0})) << "the shown panel at the column's top";
  TMultitapMiniSliderRack* input = RackOf(*mView->TapPanel(2), Tap(2, kMultitapPreviousTapInput));
  ASSERT_NE(input, nullptr);
  // The caption names the tap before this one, counted from 1: index 2 is the third tap, so its
  // input is "Input Tap 2".
  EXPECT_EQ(Text(input->Slider()->Caption()), "Input Tap 2");
  TMultitapMiniSliderRack* second = RackOf(*mView->TapPanel(1), Tap(1, kMultitapPreviousTapInput));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Text(second->Slider()->Caption()), "Input Tap 1");
  for (int tap = 0; tap < TMultitapDeviceView::kTapCount; ++tap) {
    EXPECT_EQ(mView->TapSliderColumn(tap), built[size_t(2 * tap)]) << "no rebuild";
    EXPECT_EQ(mView->TapPanel(tap), built[size_t(2 * tap + 1)]) << "no rebuild";
  }

  // Choosing a tap is an undoable edit of the device, and the view has to follow the value back to
  // the first tap.
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(mDevice->mVisibleTap.Value(), 0);
  EXPECT_EQ(ShownTap(), 0);
}

TEST_F(MultitapDeviceViewTest, ATapsLineSyncSwapsOnlyItsOwnControls) {
  mView->ShowPanel();
  TFilterDeviceSwitchButton* lineSync =
      ControlOf<TFilterDeviceSwitchButton>(*mView->TapPanel(0), Tap(0, kMultitapLineSync));
  ASSERT_NE(lineSync, nullptr);
  // With the history emptied here, the undo below can only take back the click on the line-sync
  // button and nothing from unfolding the panel.
  mSong->ClearUndoHistory();
  UserClick(*lineSync);
  EXPECT_EQ(Tap(0, kMultitapLineSync).mValue.Value(), 1.0f);
  EXPECT_EQ(VisibleLabels(*mView->TapSliderColumn(0)), kSyncedLabels);
  EXPECT_FALSE(mView->LeftSetButton(0)->IsVisible());
  EXPECT_FALSE(mView->RightSetButton(0)->IsVisible());
  EXPECT_TRUE(mView->LeftSyncIndicatorRack(0)->IsVisible());
  EXPECT_TRUE(mView->RightSyncIndicatorRack(0)->IsVisible());
  // These taps are not selected, so their columns and panels are hidden. The checks read the
  // controls' own flags and would catch a swap that only shows up once the tap is selected.
  for (int tap = 1; tap < TMultitapDeviceView::kTapCount; ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap));
    EXPECT_EQ(VisibleLabels(*mView->TapSliderColumn(tap)), kFreeLabels);
    EXPECT_TRUE(mView->LeftSetButton(tap)->IsVisible());
    EXPECT_FALSE(mView->LeftSyncIndicatorRack(tap)->IsVisible());
  }
  ASSERT_TRUE(mSong->CanUndo());
  // The undo changes the parameter and not the view, so the labels and the button coming back show
  // that the view listens to the value.
  mSong->Undo();
  EXPECT_EQ(VisibleLabels(*mView->TapSliderColumn(0)), kFreeLabels);
  EXPECT_TRUE(mView->LeftSetButton(0)->IsVisible());

  // Exactly 0.5 counts as synchronised.
  Tap(3, kMultitapLineSync).mValue.SetValue(0.5f);
  EXPECT_EQ(VisibleLabels(*mView->TapSliderColumn(3)), kSyncedLabels);
  Tap(3, kMultitapLineSync).mValue.SetValue(0.49f);
  EXPECT_EQ(VisibleLabels(*mView->TapSliderColumn(3)), kFreeLabels);
}

// One line of 5512.5 samples at 44100 Hz lasts 125 ms, so 3 lines make 375 ms. 2.5 lines round up
// to 3 and give the same, which rules out rounding halves to even. 0 lines give 1 ms rather than
// none. 39 lines make 4875 ms and stay below the limit, while 41 would make 5125 ms and are cut to
// 5000.
TEST(MultitapSetRule, RoundsTheLinesAndClampsToFiveSeconds) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    float mLines;
    double mSamplesPerLine;
    double mRate;
    // Empty when no delay can be worked out: a rate of zero, or a line count or line length that
    // is not a number.
    std::optional<float> mMs;
  } cases[] = {
      {3.0f, 5512.5, 44100.0, 375.0f},       {2.5f, 5512.5, 44100.0, 375.0f},
      {0.0f, 5512.5, 44100.0, 1.0f},         {39.0f, 5512.5, 44100.0, 4875.0f},
      {41.0f, 5512.5, 44100.0, 5000.0f},     {255.0f, 5512.5, 44100.0, 5000.0f},
      {3.0f, 5512.5, 0.0, std::nullopt},     {3.0f, kNaN, 44100.0, std::nullopt},
      {kNaN, 5512.5, 44100.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mLines) + " lines, " + std::to_string(c.mRate) + " Hz");
    // The optionals are compared as a whole, so an empty result matches only an empty expectation.
    // Exact float comparison works because 5512.5 / 44100 is exactly 0.125.
    EXPECT_EQ(DelayMillisecondsForSyncTime(c.mLines, {c.mRate, c.mSamplesPerLine},
                                           TMultitapDeviceView::kMaximumDelayMs),
              c.mMs);
  }
}

TEST_F(MultitapDeviceViewTest, SetWritesTheTapsDelayAsOneUndoStepAndNothingWithoutAUsableRate) {
  mView->ShowPanel();
  UserClick(*mView->TapSelector()->ButtonAt(1));
  // The sync times are set while line sync stays off. "Set" reads them all the same and turns them
  // into the free delay in milliseconds.
  Tap(1, kMultitapLSyncTime).mValue = 3.0f;
  Tap(1, kMultitapRSyncTime).mValue = 100.0f;
  const float left = Tap(1, kMultitapDelayLeft).mValue.Value();
  const float right = Tap(1, kMultitapDelayRight).mValue.Value();
  {
    // With a sample rate of zero the click must leave the delay as it was. The block ends this
    // hook's scope before the next engine hook is installed.
    TEngineTimingHook zero(0.0, 120.0f, 4);
    const TScopedEngineHook scope(&zero);
    UserClick(*mView->LeftSetButton(1));
    EXPECT_EQ(Tap(1, kMultitapDelayLeft).mValue.Value(), left);
  }
  // 120 beats a minute with 4 lines a beat at 44100 Hz make 44100 * 60 / 120 / 4 = 5512.5 samples
  // a line, or 125 ms. The 3 lines on the left therefore become 375 ms, and the 100 lines on the
  // right would become 12500 ms.
  TEngineTimingHook engine(44100.0, 120.0f, 4);
  const TScopedEngineHook scope(&engine);
  mSong->ClearUndoHistory();
  UserClick(*mView->LeftSetButton(1));
  EXPECT_EQ(Tap(1, kMultitapDelayLeft).mValue.Value(), 375.0f);
  // The value in left was read from the second tap. It serves for the first tap as well, since
  // both start with the same delay.
  EXPECT_EQ(Tap(0, kMultitapDelayLeft).mValue.Value(), left) << "only its own tap";
  ExpectUndoRestores(Tap(1, kMultitapDelayLeft), left);
  // Emptied again so that the undo check on the right side sees the second click alone.
  mSong->ClearUndoHistory();
  UserClick(*mView->RightSetButton(1));
  EXPECT_EQ(Tap(1, kMultitapDelayRight).mValue.Value(), 5000.0f) << "12500 ms clamps to 5000";
  ExpectUndoRestores(Tap(1, kMultitapDelayRight), right);
}

TEST_F(MultitapDeviceViewTest, TheQRackFollowsTheFilterTypeWithTheDevicesConverter) {
  mView->ShowPanel();
  TFilterDevicePopUpMenu* type =
      ControlOf<TFilterDevicePopUpMenu>(*mView->TapPanel(0), Tap(0, kMultitapFilterType));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(Text(type->Tooltip()), "Filter Type.");
  TFilterDevicePopUpMenu* mode =
      ControlOf<TFilterDevicePopUpMenu>(*mView->TapPanel(0), Tap(0, kMultitapFilterMode));
  ASSERT_NE(mode, nullptr);
  std::vector<std::string> modes;
  for (const TString& item : mode->Entries()) {
    modes.push_back(Text(item));
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"Off", "Input", "Feedback", "In + Feed", "Output"}));
  EXPECT_FALSE(mView->FilterQRack(0)->IsVisible()) << "a new tap's low-pass";

  // The order makes each choice flip the rack: hidden at first, then shown for 2, hidden for 1,
  // shown for 3 and hidden for 0. A rack that ignored one change would fail in that very case.
  const struct {
    int mType;
    bool mQShown;
  } cases[] = {{2, true}, {1, false}, {3, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.mType));
    mSong->ClearUndoHistory();
    // From the second case on this is the type chosen at the end of the case before, for example 2
    // when type 1 is tried.
    const float before = Tap(0, kMultitapFilterType).mValue.Value();
    UserChoose(*type, c.mType);
    EXPECT_EQ(Tap(0, kMultitapFilterType).mValue.Value(), float(c.mType));
    EXPECT_EQ(mView->FilterQRack(0)->IsVisible(), c.mQShown);
    TFilterDeviceParameter& q = Tap(0, kMultitapFilterResonance);
    // Compared by address: the number field must hold the very converter that the parameter has
    // after the type change, or it would show and read Q values by another type's rule.
    EXPECT_EQ(mView->FilterQRack(0)->CaptionLabel()->Dragger()->ValueConverter(), q.ValueConverter().Get());
    auto* converter = dynamic_cast<TMultitapFilterQValueConverter*>(q.ValueConverter().Get());
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->Kind(), MultitapFilterKindOfType(float(c.mType)));
    // The undo check puts the former type back, so the choice has to be repeated below for the
    // next case to start from this type.
    ExpectUndoRestores(Tap(0, kMultitapFilterType), before);
    UserChoose(*type, c.mType);  // the next case starts from here
  }
}

TEST_F(MultitapDeviceViewTest, BothPanicClicksTriggerAndDifferOnlyInTheEditFlag) {
  TNonContinuesDeviceParameter& panic = mDevice->Panic();
  EXPECT_EQ(Text(mView->PanicButton()->Tooltip()), "No Panic: Stop immediately the feedback on each tap.");
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right" : "left");
    // -1 is a marker that the click has to overwrite. Without it, the 0 written by the left click
    // would still be there and the right click would pass without doing anything.
    panic.AudioValue().SetValue(-1.0f);
    mEdits.clear();
    UserClick(*mView->PanicButton(), right);
    EXPECT_EQ(panic.AudioValue().Value(), 0.0f);
    ASSERT_EQ(mEdits.size(), 1u);
    EXPECT_EQ(mEdits[0].mParameters, std::vector<TFilterDeviceParameter*>{&panic});
    // The flag tells the buttons apart: false for the left one, true for the right one. Value and
    // parameter are the same for both.
    EXPECT_EQ(mEdits[0].mFlag, right);
  }
}

TEST_F(MultitapDeviceViewTest, EachMeterShowsItsTapsLevelOnOneBar) {
  for (int tap = 0; tap < TMultitapDeviceView::kTapCount; ++tap) {
    TAudioMeterView& meter = *mView->Meter(tap);
    EXPECT_EQ(meter.Size(), (TPointT<int>{8, 116}));
    EXPECT_EQ(meter.Channels(), 0);
    EXPECT_FALSE(meter.HasClipIndicator());
    EXPECT_EQ(meter.ColorScheme(), 1);
  }
  // 32768 is full scale: it fills all 116 pixels of the meter. The other taps get no level and
  // must stay at 0, so a meter wired to the wrong tap shows up.
  mDevice->SetTapLevel(2, 32768.0f);
  for (int tap = 0; tap < TMultitapDeviceView::kTapCount; ++tap) {
    mView->Meter(tap)->OnUpdate();
    EXPECT_EQ(mView->Meter(tap)->Lengths()[TAudioMeterView::kLevelFirst], tap == 2 ? 116 : 0);
    EXPECT_EQ(mView->Meter(tap)->Lengths()[TAudioMeterView::kHoldFirst], -1) << "no holds";
    // Full scale alone does not count as clipping on these meters, which have no clip indicator
    // either.
    EXPECT_FALSE(mView->Meter(tap)->IsClipping());
  }
}

TEST_F(MultitapDeviceViewTest, MiniSlidersNameThemselvesByTheirCaption) {
  mView->ShowPanel();
  TMultitapMiniSliderRack* frequency = RackOf(*mView->TapPanel(0), Tap(0, kMultitapFilterFreq));
  ASSERT_NE(frequency, nullptr);
  TFilterDeviceParameter& parameter = Tap(0, kMultitapFilterFreq);
  EXPECT_EQ(Text(frequency->Slider()->TooltipText()), "Filter Freq. - " + Text(parameter.AudioValueString()));
  // A result of 0 from rfind with start position 0 means that the text begins with the caption.
  // What follows it is left open.
  EXPECT_EQ(Text(frequency->CaptionLabel()->ShownText()).rfind("Filter Freq.", 0), 0u);

  // Built without a caption, the slider falls back to the display name of its parameter. It
  // belongs to no view here, so the smart pointer keeps it for the length of the test.
  const TPtr<TMultitapMiniSlider> plain(new TMultitapMiniSlider(&parameter));
  EXPECT_EQ(Text(plain->TooltipText()),
            Text(parameter.DisplayName().Value()) + " - " + Text(parameter.AudioValueString()));
  ExpectMiniSliderEditsOneUndoStep(*frequency->Slider());
}

TEST_F(MultitapDeviceViewTest, Looks) {
  ExpectViewMatchesGoldenImage(*mView, "MultitapViewFolded");
  mView->ShowPanel();
  UserClick(*mView->TapSelector()->ButtonAt(1));
  // The type is one that shows the Q rack, so the second picture covers the rack, the second tap's
  // panel and a half-scale meter at once.
  Tap(1, kMultitapFilterType).mValue.SetValue(2.0f);
  mDevice->SetTapLevel(1, 16384.0f);
  // The meter is updated by hand before the picture is taken, so that the level set above is part
  // of it.
  mView->Meter(1)->OnUpdate();
  ExpectViewMatchesGoldenImage(*mView, "MultitapViewTapTwoUnfolded");
}

TEST_F(MultitapDeviceViewTest, TheKindMakesTheView) {
  ExpectKindMakesView<TMultitapDeviceView, TMultitapDevice>(u"TMultitapDevice");
}
