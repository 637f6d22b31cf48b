// The "Filter 3" view: the type row and its rounding, which sliders the type and model show,
// converters that follow model and type without a rebuild, the model chooser's tool tip, the
// edits as undo steps, its registration and its look.

#include "views/devices/filters/Filter3DeviceView.h"

#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/filters/Filter3Device.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/graphs/FilterResponseModels.h"

namespace {

// The shipped graph icons go into mResources, which the base fixture supplies, so the base SetUp
// runs first and the copy is done before a test builds its view.
class Filter3DeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    CopyShippedGraphIcons(mResources);
  }
};

// Which of "Q", "Gain" and the spacer show, as "QG", "Q_" (spacer), "_G" or "__".
std::string Shown(const TFilter3DeviceView& view) {
  // Visibility is read from the live view on each call, so calling this again after a model or
  // type change tells whether the sliders followed. The spacer check does not stop the test, and
  // it runs with each call: Gain and its spacer must be in opposite states, so the row neither
  // collapses nor holds two items.
  const bool gain = view.GainSlider()->IsVisible();
  EXPECT_NE(gain, view.GainSpacer()->IsVisible()) << "the spacer holds the hidden Gain's place";
  return std::string(view.QSlider()->IsVisible() ? "Q" : "_") + (gain ? "G" : "_");
}

TEST_F(Filter3DeviceViewTest, ANewFilter3ShowsLowPassWithQAndWithoutGain) {
  TFilter3Device& device = NewEffect<TFilter3Device>();
  TFilter3DeviceView& view = ShowView<TFilter3DeviceView>(device);
  EXPECT_EQ(ButtonTexts(*view.TypeField()), (std::vector<std::string>{"LP", "HS", "BP", "BS", "LS", "HP"}));
  EXPECT_EQ(view.TypeField()->Size(), TPointT<int>(164, 18));
  EXPECT_EQ(LitButton(*view.TypeField()), 0);
  EXPECT_EQ(Text(view.GetTypeText()), "LowPass");
  EXPECT_EQ(Shown(view), "Q_");
  EXPECT_EQ(view.MainColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.ContentWidth(), view.MainColumn()->Width());
  EXPECT_EQ(view.ResponseView()->Size(), TPointT<int>(144, 90));
  // The chooser sits at the top right, 4 from the edge.
  EXPECT_EQ(view.ModelPair()->Position().mX + view.ModelPair()->Width(), view.ContentWidth() - 4);
  EXPECT_EQ(view.ModelPair()->Position().mY, 4);
  EXPECT_EQ(view.ModelChooser()->CurrentValue(), 0);
  // The graph follows the device's range and model.
  EXPECT_EQ(view.ResponseView()->MaxGain(), 18.0f);
  // Drawing the frame's tree clears the response view's dirty flag. Without this step the view
  // could still be dirty from being built, and the check after the model change would prove
  // nothing.
  const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*canvas);
  EXPECT_FALSE(view.ResponseView()->IsDirty());
  device.mModel.SetValue(TFilter3Device::kButterworth8);
  EXPECT_TRUE(view.ResponseView()->IsDirty());
}

TEST_F(Filter3DeviceViewTest, TypeAndModelDecideWhichSlidersShow) {
  TFilter3Device& device = NewEffect<TFilter3Device>();
  TFilter3DeviceView& view = ShowView<TFilter3DeviceView>(device);
  UserClick(*view.TypeField()->ButtonAt(1));
  EXPECT_EQ(device.Type().mValue.Value(), 1.0f);
  // The type text is read only after a tick and a refresh of the linked values. Slider visibility
  // needs neither, as the loop below reads it straight after each assignment.
  Tick(0);
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.GetTypeText()), "HighShelf");
  EXPECT_EQ(Shown(view), "QG");

  // Rows: the types in order; columns: the four models.
  const char* const expected[6][4] = {{"Q_", "Q_", "__", "__"}, {"QG", "QG", "_G", "_G"}, {"Q_", "Q_", "Q_", "Q_"},
                                      {"Q_", "Q_", "Q_", "Q_"}, {"QG", "QG", "_G", "_G"}, {"Q_", "Q_", "__", "__"}};
  // One view goes through all 24 pairs, so sliders must come back as well as disappear and nothing
  // may depend on the pair before. For example, type 1 with model 2 expects "_G": the shelf keeps
  // Gain, but that model drops Q.
  for (int type = 0; type < 6; ++type) {
    for (int model = 0; model < 4; ++model) {
      SCOPED_TRACE("type " + std::to_string(type) + ", model " + std::to_string(model));
      device.mModel.SetValue(model);
      device.Type().mValue = float(type);
      EXPECT_EQ(Shown(view), expected[type][model]);
    }
  }
}

TEST_F(Filter3DeviceViewTest, AutomationRoundsTheTypeAndTheSlidersTakeNewConvertersWithoutARebuild) {
  TFilter3Device& device = NewEffect<TFilter3Device>();
  TFilter3DeviceView& view = ShowView<TFilter3DeviceView>(device);
  TFilterDeviceSlider* frequency = view.FrequencySlider();
  // Writing the audio value plays the part of automation. 3.6 rounds to 4, so LS lights and Gain
  // appears, while 3.4 below rounds to 3, so BS lights and Gain goes again. Truncation would give
  // 3 both times and fail the first half.
  device.Type().AudioValue().SetValue(3.6f);
  EXPECT_EQ(LitButton(*view.TypeField()), 4) << "LS";
  EXPECT_EQ(Shown(view), "QG");
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.GetTypeText()), "LowShelf");
  device.Type().AudioValue().SetValue(3.4f);
  EXPECT_EQ(LitButton(*view.TypeField()), 3) << "BS";
  EXPECT_EQ(Shown(view), "Q_");

  device.Type().mValue = 0.0f;
  // The pointer is kept only to compare identities after the model change; it is not dereferenced.
  const auto* rbjConverter = device.Q().ValueConverter().Get();
  device.mModel.SetValue(TFilter3Device::kMoog);
  EXPECT_EQ(view.FrequencySlider(), frequency) << "no rebuild";
  // The loop includes Gain although LowPass hides it. A hidden slider has to take the parameter's
  // current converter too, or it would show values by an old law once a shelf type brings it back.
  for (TFilterDeviceSlider* slider : {view.FrequencySlider(), view.QSlider(), view.GainSlider(), view.InertiaSlider()}) {
    SCOPED_TRACE(Text(slider->Parameter()->DisplayName().Value()));
    EXPECT_EQ(slider->Slider()->ValueConverter(), slider->Parameter()->ValueConverter().Get());
  }
  EXPECT_NE(view.QSlider()->Slider()->ValueConverter(), rbjConverter) << "the ladder converts its own way";
  EXPECT_EQ(Text(view.QSlider()->Label()->Text()), Text(device.Q().DisplayName().Value()));
}

TEST_F(Filter3DeviceViewTest, TheModelToolTipHasOneLinePerModelInOrder) {
  TFilter3Device& device = NewEffect<TFilter3Device>();
  TFilter3DeviceView& view = ShowView<TFilter3DeviceView>(device);
  const TPointT<int> at = CentreOf(*view.ModelChooser());
  TView* hovered = mFrame->TooltipViewAt(at.mX, at.mY);
  // This stops the test on null, because the next line calls through the pointer.
  ASSERT_NE(hovered, nullptr);
  const std::string tip = Text(hovered->ResolveTooltipText());
  std::vector<std::string> lines;
  // Splits the tip at its line breaks. A final piece without a break is still added, so a break at
  // the very end would yield an extra empty line and make the count 5 in place of 4.
  for (size_t start = 0;;) {
    const size_t end = tip.find('\n', start);
    lines.push_back(tip.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  // A fatal check, because the code below relies on it: four lines mean at least three line
  // breaks, so the text is not empty when tip.back() reads its last character.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(view.ModelChooser()->Entries(),
            (std::vector<TString>{TString(u"24dB 4Pole"), TString(u"24dB Moog"), TString(u"Butterworth 4n"),
                                  TString(u"Butterworth 8n")}));
  for (size_t i = 0; i < lines.size(); ++i) {
    // rfind with start position 0 can only match at the front, which makes this a "starts with"
    // test. The second line, for instance, must begin with "- [24dB Moog]: ".
    EXPECT_EQ(lines[i].rfind("- [" + Text(view.ModelChooser()->Entries()[i]) + "]: ", 0), 0u) << lines[i];
  }
  EXPECT_EQ(tip.back(), ' ') << "the text ends with a blank";
}

TEST_F(Filter3DeviceViewTest, EveryControlEditsOneUndoStep) {
  TFilter3Device& device = NewEffect<TFilter3Device>();
  TFilter3DeviceView& view = ShowView<TFilter3DeviceView>(device);
  // The last lambda gives the type value expected for a button index. They are equal here, since
  // the six types lie on one row without pages.
  ExpectEveryButtonEditsOneUndoStep(
      *view.TypeField(), [&] { return device.Type().mValue.Value(); }, [](int i) { return float(i); });
  // HighShelf on the first model shows both Q and Gain, so the four sliders are visible for the
  // slider check. The history is cleared so that the steps of the button clicks don't mix with
  // those of the sliders.
  device.Type().mValue = 1.0f;
  mSong->ClearUndoHistory();
  ExpectEverySliderEditsOneUndoStep(*view.MainColumn(), 4);

  mSong->ClearUndoHistory();
  UserChoose(*view.ModelChooser(), TFilter3Device::kButterworth8);
  EXPECT_EQ(device.mModel.Value(), TFilter3Device::kButterworth8);
  // The type is still HighShelf, so the change of model alone hides Q. The undo below has to bring
  // back the slider as well as the model.
  EXPECT_EQ(Shown(view), "_G");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mModel.Value(), TFilter3Device::kRbj4Pole);
  EXPECT_EQ(Shown(view), "QG");
}

TEST_F(Filter3DeviceViewTest, TheKindMakesTheView) {
  ExpectKindMakesView<TFilter3DeviceView, TFilter3Device>(u"TFilter3Device");
}

TEST_F(Filter3DeviceViewTest, Looks) {
  ExpectViewMatchesGoldenImage(ShowView<TFilter3DeviceView>(NewEffect<TFilter3Device>()), "Filter3View");
}

}  // namespace
