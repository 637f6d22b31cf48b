// The "Filter" and "Filter 2" views: their sliders, the type pages (arrows of "Filter", the
// page menu of "Filter 2"), the lit type per generation's rounding, the page kept in the
// device across view rebuilds, converters that follow the type, edits as undo steps, looks.

#include "views/devices/filters/Filter1DeviceView.h"
#include "views/devices/filters/Filter2DeviceView.h"

#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/Filter2Device.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/MidiMappingFrame.h"

namespace {

using TNames = std::vector<std::string>;

// A name's place in these lists fixes its type value: 5 * page + index, with the pages in the
// order of the four lists. "LP Moog" is 3, "EQ +6 dB" is 5 * 2 + 2 = 12 and "RingMod" is 5 * 3 + 4
// = 19. Moving a name changes which value its button is expected to set.
const TNames kLowPass = {"LP 2x2 Pole", "LP 2 Pole", "LP Biquad", "LP Moog", "LP Single"};
const TNames kHighPass = {"HP 2x2 Pole", "HP 2 Pole", "HP Moog", "Band Reject", "Band Pass"};
const TNames kEq = {"EQ -15 dB", "EQ -6 dB", "EQ +6 dB", "EQ +15 dB", "EQ Peaking"};
const TNames kDistortion = {"Dist. Low", "Dist. Mid", "Dist. High", "Dist.", "RingMod"};

// Shared by the tests of both generations, whose views differ in how they round the type and in
// whether the page follows it.
class FilterDeviceViewsTest : public EffectDeviceViewTest {
protected:
  // The automation of a parameter: its audio value set on the GUI role.
  static void Automate(TFilterDeviceParameter& parameter, float value) { parameter.AudioValue().SetValue(value); }
  // False for a view that is no control, for a control without a frame and for one whose frame is
  // of another kind, because dynamic_cast of a null pointer gives null again.
  static bool HasMappingFrame(const TView& view) {
    const auto* control = dynamic_cast<const TControl*>(&view);
    return control && dynamic_cast<TMidiMappingFrame*>(control->MappingFrame());
  }
};

// ---- "Filter"

TEST_F(FilterDeviceViewsTest, ANewFilterShowsTheLowPassPageWithLpMoogLit) {
  TFilter1Device& device = NewEffect<TFilter1Device>();
  TFilter1DeviceView& view = ShowView<TFilter1DeviceView>(device);
  EXPECT_EQ(view.ContentWidth(), 407);
  EXPECT_EQ(view.SliderColumn()->Position(), TPointT<int>(0, 26));
  TFilter1DeviceSwitchBox& box = *view.SwitchBox();
  EXPECT_EQ(box.Position(), TPointT<int>(310, 9));
  EXPECT_EQ(box.Size(), TPointT<int>(100, 107));
  EXPECT_EQ(device.mTypePage.Value(), 0);
  EXPECT_EQ(Text(box.PageCaption()->Text()), "Low Pass");
  EXPECT_EQ(ButtonTexts(*box.TypeField()), kLowPass);
  // A new device has type 3, which is button 3 of page 0.
  EXPECT_EQ(LitButton(*box.TypeField()), 3);
  EXPECT_TRUE(box.TypeField()->IsVertical());
  EXPECT_FALSE(HasMappingFrame(*box.TypeField())) << "the first generation's buttons are not mappable";
}

TEST_F(FilterDeviceViewsTest, TheArrowsTurnThePagesRoundAndAButtonSetsItsType) {
  TFilter1Device& device = NewEffect<TFilter1Device>();
  TFilter1DeviceSwitchBox& box = *ShowView<TFilter1DeviceView>(device).SwitchBox();
  // Page 0 has no page to its left, so the arrow wraps to page 3. The type stays at 3, which
  // belongs to page 0, and therefore no button is lit on the new page.
  UserClick(*box.LeftArrow());
  EXPECT_EQ(device.mTypePage.Value(), 3);
  EXPECT_EQ(Text(box.PageCaption()->Text()), "Comp/Mod");
  EXPECT_EQ(ButtonTexts(*box.TypeField()), kDistortion);
  EXPECT_EQ(LitButton(*box.TypeField()), -1);
  EXPECT_FALSE(mSong->CanUndo()) << "the page is no document member";

  // Button 4 on page 3 sets 5 * 3 + 4 = 19. Both the audio value and the stored value have to take
  // it.
  UserClick(*box.TypeField()->ButtonAt(4));
  EXPECT_EQ(device.Type().AudioValue().Value(), 19.0f);
  EXPECT_EQ(device.Type().mValue.Value(), 19.0f);
  EXPECT_EQ(LitButton(*box.TypeField()), 4);
  // Undo returns the type to 3 but leaves page 3 showing, hence no lit button. "Filter 2" behaves
  // differently and turns back to the page of the restored type.
  ExpectUndoRestores(device.Type(), 3.0f);
  EXPECT_EQ(LitButton(*box.TypeField()), -1);

  const struct {
    int mPage;
    const char* mCaption;
    const TNames* mButtons;
  } forward[] = {{0, "Low Pass", &kLowPass}, {1, "High Pass", &kHighPass}, {2, "EQ", &kEq},
                 {3, "Comp/Mod", &kDistortion}, {0, "Low Pass", &kLowPass}};
  // The box still shows page 3 here, so the first click to the right already wraps to page 0. The
  // next three visit the other pages and the fifth wraps again.
  for (const auto& c : forward) {
    SCOPED_TRACE(c.mCaption);
    UserClick(*box.RightArrow());
    EXPECT_EQ(device.mTypePage.Value(), c.mPage);
    EXPECT_EQ(Text(box.PageCaption()->Text()), c.mCaption);
    EXPECT_EQ(ButtonTexts(*box.TypeField()), *c.mButtons);
  }
}

TEST_F(FilterDeviceViewsTest, TheFilterRoundsTheTypeAndLightsOnlyOnItsPage) {
  TFilter1Device& device = NewEffect<TFilter1Device>();
  TFilter1DeviceSwitchBox& box = *ShowView<TFilter1DeviceView>(device).SwitchBox();
  // Page 1 holds the types 5 to 9. 7.5 rounds to 8, which is button 8 - 5 = 3, and 7.4 rounds to
  // 7, which is button 2.
  box.SetTypePage(1);
  Automate(device.Type(), 7.5f);
  EXPECT_EQ(LitButton(*box.TypeField()), 3) << "Band Reject";
  Automate(device.Type(), 7.4f);
  EXPECT_EQ(LitButton(*box.TypeField()), 2);

  Automate(device.Type(), 2.0f);
  EXPECT_EQ(LitButton(*box.TypeField()), -1) << "LP Biquad lies on page 0";
  EXPECT_EQ(device.mTypePage.Value(), 1) << "the Type does not turn the page";
  // Turning back to page 0 lights the button without a new type value, so the lit button is worked
  // out again when the page changes.
  UserClick(*box.LeftArrow());
  EXPECT_EQ(LitButton(*box.TypeField()), 2);

  // Pages outside the four are refused.
  box.SetTypePage(4);
  // The page is 0 at this point. If SetTypePage wrapped as the arrows do, 4 would lead to 0 and
  // then -1 to page 3, so the expected 0 shows that it does not wrap.
  box.SetTypePage(-1);
  EXPECT_EQ(device.mTypePage.Value(), 0);
  EXPECT_EQ(Text(box.PageCaption()->Text()), "Low Pass");
}

TEST_F(FilterDeviceViewsTest, ThePageSurvivesARebuiltViewButNotSavingAndLoading) {
  TFilter1Device& device = NewEffect<TFilter1Device>();
  // Each ShowView call builds the view anew between the clicks. The second click must start from
  // page 1 to reach page 2, "EQ"; a page kept in the view would have started from 0 again.
  UserClick(*ShowView<TFilter1DeviceView>(device).SwitchBox()->RightArrow());
  UserClick(*ShowView<TFilter1DeviceView>(device).SwitchBox()->RightArrow());
  TFilter1DeviceSwitchBox& rebuilt = *ShowView<TFilter1DeviceView>(device).SwitchBox();
  EXPECT_EQ(Text(rebuilt.PageCaption()->Text()), "EQ");
  EXPECT_EQ(ButtonTexts(*rebuilt.TypeField()), kEq);

  std::vector<uint8_t> saved;
  // The device is saved while its page is 2, so the 0 found after loading shows that the page does
  // not travel with the saved data.
  device.SaveToXmlMemory(saved, 0);
  const TPtr<TFilter1Device> loaded(new TFilter1Device());
  loaded->LoadFromXmlMemory(reinterpret_cast<const char*>(saved.data()), saved.size());
  TFilter1DeviceSwitchBox& fresh = *ShowView<TFilter1DeviceView>(*loaded).SwitchBox();
  EXPECT_EQ(loaded->mTypePage.Value(), 0);
  EXPECT_EQ(Text(fresh.PageCaption()->Text()), "Low Pass");
}

TEST_F(FilterDeviceViewsTest, EveryFilterControlEditsOneUndoStep) {
  TFilter1Device& device = NewEffect<TFilter1Device>();
  TFilter1DeviceView& view = ShowView<TFilter1DeviceView>(device);
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 3);
  // One field serves the four pages and only changes its buttons' texts, so this reference stays
  // good while the loop turns them.
  TSwitchButtonField<int>& types = *view.SwitchBox()->TypeField();
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    // Setting the page once per round is enough, because undoing a type does not turn the page in
    // this view. The "Filter 2" test below has to pick it again for each click.
    view.SwitchBox()->SetTypePage(page);
    ExpectEveryButtonEditsOneUndoStep(
        types, [&] { return device.Type().mValue.Value(); }, [page](int i) { return float(5 * page + i); });
  }
}

// ---- "Filter 2"

TEST_F(FilterDeviceViewsTest, ANewFilter2ShowsLowPassInItsMenuWithLpMoogLit) {
  TFilter2Device& device = NewEffect<TFilter2Device>();
  TFilter2DeviceView& view = ShowView<TFilter2DeviceView>(device);
  EXPECT_EQ(view.ContentWidth(), 405);
  TFilter2DeviceSwitchBox& box = *view.SwitchBox();
  EXPECT_EQ(box.Position(), TPointT<int>(310, 4));
  EXPECT_EQ(box.PageMenu()->Entries(),
            (std::vector<TString>{TString(u"Low Pass"), TString(u"High Pass"), TString(u"EQ"), TString(u"Dist/Mod")}));
  EXPECT_EQ(box.PageMenu()->CurrentValue(), 0);
  EXPECT_EQ(ButtonTexts(*box.TypeField()), kLowPass);
  EXPECT_EQ(LitButton(*box.TypeField()), 3);
  // Only the type field is mappable.
  auto* frame = dynamic_cast<TMidiMappingFrame*>(box.TypeField()->MappingFrame());
  // Fatal, since the frame is dereferenced next. That check compares addresses, so the frame must
  // belong to this very device's Type.
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Parameter(), &device.Type());
  EXPECT_FALSE(HasMappingFrame(*box.PageMenu()));
}

TEST_F(FilterDeviceViewsTest, PickingAPageInTheMenuShowsItsTypesUnlitUntilOneIsClicked) {
  TFilter2Device& device = NewEffect<TFilter2Device>();
  TFilter2DeviceSwitchBox& box = *ShowView<TFilter2DeviceView>(device).SwitchBox();
  // Setting the menu's value takes the same path as a pick by the user as far as the device is
  // concerned: mTypePage follows it. The type remains 3, on page 0, so the EQ page has no lit
  // button.
  box.PageMenu()->Value()->SetValue(2);
  EXPECT_EQ(device.mTypePage.Value(), 2);
  EXPECT_EQ(ButtonTexts(*box.TypeField()), kEq);
  EXPECT_EQ(LitButton(*box.TypeField()), -1);

  // The second argument makes this a right click, which sets the type just as a left click would:
  // button 2 on page 2 gives 5 * 2 + 2 = 12.
  UserClick(*box.TypeField()->ButtonAt(2), true);
  EXPECT_EQ(device.Type().mValue.Value(), 12.0f);
  EXPECT_EQ(device.mTypePage.Value(), 2);
  EXPECT_EQ(LitButton(*box.TypeField()), 2);
  ASSERT_FALSE(mEdits.empty());
  // The edit hook must name the Type and nothing else; the change of page that came before is no
  // parameter edit.
  EXPECT_EQ(mEdits.back().mParameters, std::vector<TFilterDeviceParameter*>{&device.Type()});
  EXPECT_TRUE(mEdits.back().mFlag) << "a right click";
  ExpectUndoRestores(device.Type(), 3.0f);
  EXPECT_EQ(device.mTypePage.Value(), 0) << "the device follows the restored Type";
  EXPECT_EQ(ButtonTexts(*box.TypeField()), kLowPass);
}

TEST_F(FilterDeviceViewsTest, AutomationTurnsThePageAndRelabelsTheSlidersWithoutARebuild) {
  TFilter2Device& device = NewEffect<TFilter2Device>();
  TFilter2DeviceView& view = ShowView<TFilter2DeviceView>(device);
  TFilter2DeviceSwitchBox& box = *view.SwitchBox();
  // Kept before the type changes, to show at the end that the cutoff text is converted by another
  // law although the cutoff itself was not touched.
  const std::string lowPassCutoff = Text(view.CutoffSlider()->ValueText());
  // 17 is 5 * 3 + 2, the third button of the last page. The type alone has to move the device's
  // page, the menu and the button texts, with no click involved.
  Automate(device.Type(), 17.0f);
  EXPECT_EQ(device.mTypePage.Value(), 3);
  EXPECT_EQ(box.PageMenu()->CurrentValue(), 3);
  EXPECT_EQ(ButtonTexts(*box.TypeField()), kDistortion);
  EXPECT_EQ(LitButton(*box.TypeField()), 2) << "Dist. High";
  // The same address means that the box was updated in place. The references taken at the top of
  // the test depend on that.
  EXPECT_EQ(view.SwitchBox(), &box);
  EXPECT_EQ(Text(view.CutoffSlider()->Label()->Text()), Text(device.Cutoff().DisplayName().Value()));
  EXPECT_EQ(Text(view.ResonanceSlider()->Label()->Text()), "Distortion");
  // The sliders must hold the converters that the parameters return now. With a stale one, the
  // label would name the new type while the value text still followed the old.
  EXPECT_EQ(view.CutoffSlider()->Slider()->ValueConverter(), device.Cutoff().ValueConverter().Get());
  EXPECT_EQ(view.ResonanceSlider()->Slider()->ValueConverter(), device.Resonance().ValueConverter().Get());
  EXPECT_NE(Text(view.CutoffSlider()->ValueText()), lowPassCutoff) << "the distortion's cutoff law";
}

TEST_F(FilterDeviceViewsTest, Filter2TruncatesTheTypeWhereFilterRoundsIt) {
  TFilter2Device& device = NewEffect<TFilter2Device>();
  TFilter2DeviceSwitchBox& box = *ShowView<TFilter2DeviceView>(device).SwitchBox();
  // 7.9 truncates to 7, which is button 2 on page 1. Rounding, as in "Filter", would give 8 and
  // light "Band Reject" at button 3.
  Automate(device.Type(), 7.9f);
  EXPECT_EQ(device.mTypePage.Value(), 1);
  EXPECT_EQ(LitButton(*box.TypeField()), 2) << "HP Moog";
  // The device rounds 4.6 to page 1, where a truncated 4 has no button.
  Automate(device.Type(), 4.6f);
  EXPECT_EQ(device.mTypePage.Value(), 1);
  EXPECT_EQ(LitButton(*box.TypeField()), -1);
}

TEST_F(FilterDeviceViewsTest, EveryFilter2ControlEditsOneUndoStep) {
  TFilter2Device& device = NewEffect<TFilter2Device>();
  TFilter2DeviceView& view = ShowView<TFilter2DeviceView>(device);
  ExpectEverySliderEditsOneUndoStep(*view.SliderColumn(), 3);
  TSwitchButtonField<int>& types = *view.SwitchBox()->TypeField();
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    // Undo moves the device back to the restored Type's page: each click picks the page first.
    ExpectEveryButtonEditsOneUndoStep(
        types, [&] { return device.Type().mValue.Value(); }, [page](int i) { return float(5 * page + i); },
        [&] { view.SwitchBox()->PageMenu()->Value()->SetValue(page); });
  }
}

TEST_F(FilterDeviceViewsTest, Looks) {
  // Both devices are new, so the two images show the Low Pass page with "LP Moog" lit.
  ExpectViewMatchesGoldenImage(ShowView<TFilter1DeviceView>(NewEffect<TFilter1Device>()), "FilterView");
  ExpectViewMatchesGoldenImage(ShowView<TFilter2DeviceView>(NewEffect<TFilter2Device>()), "Filter2View");
}

}  // namespace
