// The "*XY Pad" panel: Auto Reset and the snap-back values (at once, on release, on a new
// view), the axis switch between the two destination setups, the collapsed and expanded
// layouts, the destination texts after a destination change, the registry, and the golden
// images of both layouts.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/meta/XYPadDevice.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceXYPadView.h"
#include "views/devices/meta/XYPadDeviceView.h"

#include <string>

namespace {

// The tests compare three states that must agree: the two axis values and switches stored in the
// device, the pad and its layout in the view, and the undo history. Changes are made from both
// sides, by clicks in the view and by setting device values directly, as the view has to follow
// either.
class XYPadDeviceViewTest : public MetaDeviceViewTest {
protected:
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    mFrame->SetSize(900, 300);
  }
  void TearDown() override {
    // The views go before the base fixture takes down what they are shown in.
    CloseMeta();
    MetaDeviceViewTest::TearDown();
  }
  TXYPadDevice& NewPad() { return InsertMeta<TXYPadDevice>(Chain(), 1); }
  static std::string Shown(TFilterDeviceSlider& slider) { return Text(slider.ValueView()->Text()); }
};

TEST_F(XYPadDeviceViewTest, AutoResetSnapsThePadAndBothAxesAtOnceAndSnapBackEditsMoveItOnlyWhileOn) {
  TXYPadDevice& device = NewPad();
  // Both axes start away from the snap-back default of 0.5, so the jump to it can be seen and undo
  // has distinct values to restore.
  device.ValueX().mValue.SetValue(0.2f);
  device.ValueY().mValue.SetValue(0.9f);
  mSong->ClearUndoHistory();
  TXYPadDeviceView& view = ShowView<TXYPadDeviceView>(device);
  EXPECT_FALSE(view.Pad()->mSpringBack);
  // One click sets the flag, arms the pad and moves both axes to 0.5. All of this has to land in a
  // single undo step, which the emptied history makes countable.
  UserClick(*view.AutoResetPair()->Switch());
  EXPECT_TRUE(device.mResetOnRelease.Value());
  EXPECT_TRUE(view.Pad()->mSpringBack);
  EXPECT_EQ(device.ValueX().mValue.Value(), 0.5f);
  EXPECT_EQ(device.ValueY().mValue.Value(), 0.5f);
  EXPECT_EQ(view.Pad()->CurrentX(), 0.5f);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_FALSE(mSong->CanUndo()) << "the switch and the snap are one step";
  EXPECT_FALSE(device.mResetOnRelease.Value());
  EXPECT_EQ(device.ValueX().mValue.Value(), 0.2f);
  EXPECT_EQ(device.ValueY().mValue.Value(), 0.9f);
  EXPECT_FALSE(view.Pad()->mSpringBack) << "the pad follows undo";

  // Off: a snap-back edit moves nothing.
  device.mResetSnapBackValueX.SetValue(0.25f);
  EXPECT_EQ(device.ValueX().mValue.Value(), 0.2f);

  // On: it moves the pad at once, and a release puts it back there.
  device.mResetOnRelease.SetValue(true);
  EXPECT_EQ(device.ValueX().mValue.Value(), 0.25f);
  device.mResetSnapBackValueY.SetValue(0.75f);
  EXPECT_EQ(device.ValueY().mValue.Value(), 0.75f);
  const TRectT<int> pad = view.Pad()->AbsoluteRect();
  // The press lands 3 pixels inside the pad's corner, while X 0.25 on a pad 110 wide is about 27
  // pixels in, so X has to change. The check is for inequality, because the exact value depends on
  // the pad's geometry.
  UserPress(pad.mX + 3, pad.mY + 3);
  EXPECT_NE(device.ValueX().mValue.Value(), 0.25f) << "a press away from the point moves it there";
  UserRelease();
  // The release returns both axes to their own targets, 0.25 and 0.75, and not to the default
  // centre.
  EXPECT_EQ(device.ValueX().mValue.Value(), 0.25f);
  EXPECT_EQ(device.ValueY().mValue.Value(), 0.75f);
}

TEST_F(XYPadDeviceViewTest, AViewOfADeviceWithAutoResetOnSetsBothAxesToTheSnapBackValues) {
  TXYPadDevice& device = NewPad();
  device.mResetOnRelease.SetValue(true);
  device.mResetSnapBackValueX.SetValue(0.1f);
  // The axis values are written after the flag and with no view open, so they are certain to
  // differ from the snap-back values when the view is made. Opening it must then pull X to 0.1 and
  // Y to 0.5, the default that this test leaves alone.
  device.ValueX().mValue.SetValue(0.6f);
  device.ValueY().mValue.SetValue(0.3f);
  mSong->ClearUndoHistory();
  TXYPadDeviceView& view = ShowView<TXYPadDeviceView>(device);
  EXPECT_TRUE(view.Pad()->mSpringBack);
  EXPECT_EQ(device.ValueX().mValue.Value(), 0.1f);
  EXPECT_EQ(device.ValueY().mValue.Value(), 0.5f);
}

TEST_F(XYPadDeviceViewTest, TheAxisSwitchShowsTheOtherOutputsSetupWhilePadAndBarsStay) {
  TXYPadDevice& device = NewPad();
  TXYPadDeviceView& view = ShowView<TXYPadDeviceView>(device);
  // The on button stands for the X axis and the off button for Y, so a stored true in
  // XAxisSetupShown means that the X setup is visible.
  EXPECT_EQ(Text(view.AxisSwitch()->OnButton()->Text()), "X-Axis Setup");
  EXPECT_EQ(Text(view.AxisSwitch()->OffButton()->Text()), "Y-Axis Setup");
  EXPECT_TRUE(view.XSetupView()->IsVisible());
  EXPECT_FALSE(view.YSetupView()->IsVisible());
  TMetaDeviceLinkViewCreator& y = *view.LinkViewCreators()[1];
  // The chooser sits inside the hidden setup view, so the check asks about the whole chain of
  // parents and not just the chooser's own flag.
  EXPECT_FALSE(y.EffectChooser()->IsVisibleInTree());

  UserClick(*view.AxisSwitch()->OffButton());
  EXPECT_FALSE(device.XAxisSetupShown().Value());
  EXPECT_FALSE(view.XSetupView()->IsVisible());
  EXPECT_TRUE(view.YSetupView()->IsVisible());
  EXPECT_TRUE(y.EffectChooser()->IsVisibleInTree()) << "the Y destination chooser";
  // The three widgets have different types, and the braced list needs one common pointer type,
  // hence the casts.
  for (TView* kept : {static_cast<TView*>(view.Pad()), static_cast<TView*>(view.XLevelBar()),
                      static_cast<TView*>(view.YLevelBar())}) {
    EXPECT_TRUE(kept->IsVisibleInTree());
  }
  EXPECT_EQ(view.YSetupView()->Position(), view.XSetupView()->Position()) << "in the same place";

  // A new view of the device keeps the choice.
  TXYPadDeviceView& again = ShowView<TXYPadDeviceView>(device);
  EXPECT_TRUE(again.YSetupView()->IsVisible());
  UserClick(*again.AxisSwitch()->OnButton());
  EXPECT_TRUE(again.XSetupView()->IsVisible());
}

TEST_F(XYPadDeviceViewTest, CollapsingShowsOnlyTheSmallerPadAndExpandingBringsTheSetupBack) {
  TXYPadDevice& device = NewPad();
  TXYPadDeviceView& view = ShowView<TXYPadDeviceView>(device);
  // Measured while expanded and kept, since it is also the reference for the width after the panel
  // has been collapsed and shown again.
  const int setup = view.SetupColumn()->Width();
  EXPECT_EQ(view.Pad()->Width(), 110);
  EXPECT_EQ(view.XLevelBar()->Height(), 110);
  // The pad row starts 8 after the setup column's width, and the content ends 4 after the pad row,
  // which gives the setup + 12 + row width below. The hide button sits 14 to the left of the pad
  // row.
  EXPECT_EQ(view.PadRow()->Position(), TPointT<int>(setup + 8, 4));
  EXPECT_EQ(view.HideButton()->Position(), TPointT<int>(setup + 8 - 14, 98));
  EXPECT_EQ(view.ContentWidth(), setup + 12 + view.PadRow()->Width());
  EXPECT_FALSE(view.ShowButton()->IsVisible());
  // Auto Reset and the snap boxes share the setup column's last line, right of x 115.
  EXPECT_EQ(view.AutoResetPair()->Position().mX, 115);
  // The last line is laid out from left to right: the switch pair at 115, a gap of 5, the X box,
  // and the Y box 40 further on. A wider caption moves both boxes.
  EXPECT_EQ(view.SnapXBox()->Position().mX, 115 + view.AutoResetPair()->Width() + 5);
  EXPECT_EQ(view.SnapYBox()->Position().mX, view.SnapXBox()->Position().mX + 40);
  EXPECT_EQ(view.SnapXBox()->Position().mY, 8 + view.SetupColumn()->Height());

  UserClick(*view.HideButton());
  EXPECT_FALSE(device.mSlidersVisible.Value());
  EXPECT_FALSE(view.SetupColumn()->IsVisible());
  EXPECT_FALSE(view.AutoResetPair()->IsVisible());
  EXPECT_FALSE(view.SnapXBox()->IsVisible());
  EXPECT_FALSE(view.HideButton()->IsVisible());
  EXPECT_TRUE(view.ShowButton()->IsVisible());
  EXPECT_EQ(view.Pad()->Width(), 90);
  EXPECT_EQ(view.YLevelBar()->Height(), 90);
  // Collapsed, the row starts at 18, leaving the strip to its left for the show button at x 4.
  EXPECT_EQ(view.PadRow()->Position(), TPointT<int>(18, 26));
  EXPECT_EQ(view.PadRow()->Width(), 114);
  EXPECT_EQ(view.ShowButton()->Position(), TPointT<int>(4, 100));
  const int collapsed = view.ContentWidth();
  EXPECT_EQ(collapsed, 18 + 114 + 4);
  // The header follows the collapsed width: 18 + 114 + 4 = 136, less 90, leaves 46.
  EXPECT_EQ(view.Header()->Width(), collapsed - 90);
  // The hide button is invisible now, so its handler is called directly. The repeat must not
  // record anything either, as the check after the next undo allows one step in all.
  view.OnHideSetupClick();
  EXPECT_EQ(view.ContentWidth(), collapsed) << "hiding again changes nothing";

  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  EXPECT_TRUE(view.SetupColumn()->IsVisible());
  EXPECT_EQ(view.Pad()->Height(), 110);
  // Undo and redo change only the stored flag, so the pad's size shows that the layout follows
  // that flag and not just the buttons.
  mSong->Redo();
  EXPECT_EQ(view.Pad()->Height(), 90);
  UserClick(*view.ShowButton());
  EXPECT_TRUE(device.mSlidersVisible.Value());
  EXPECT_EQ(view.ContentWidth(), setup + 12 + view.PadRow()->Width());
}

TEST_F(XYPadDeviceViewTest, ADestinationChangeRewritesThatOutputsMinAndMaxTexts) {
  TWidgetTestDevice& target = NewDevice({{u"Cutoff", TFilterDeviceParameter::kRamped, 20, 20000, 1000}});
  Parameter(0).SetValueConverter(new TValueConverter<float>(TRange<float>(20.0f, 20000.0f), TString(u"Hz"), TString(),
                                                            TString(u"%.1f"), TString(u"%g")));
  TXYPadDevice& device = NewPad();
  TXYPadDeviceView& view = ShowView<TXYPadDeviceView>(device);
  TMetaDeviceLinkViewCreator& x = *view.LinkViewCreators()[0];
  // These pointers are used just below, so a missing slider has to end the test here before it is
  // dereferenced.
  ASSERT_NE(x.MinSlider(), nullptr);
  ASSERT_NE(x.MaxSlider(), nullptr);
  const std::string minimum = Shown(*x.MinSlider());
  const std::string maximum = Shown(*x.MaxSlider());
  // The device is chosen first, because the parameter menu depends on it and is filled again by
  // the action called next; picking a parameter in the old menu would not reach the target.
  ChooseIn(*x.EffectChooser(), Chain().IndexOfDevice(&target) + 1);
  x.ParameterChooser()->mBeforeOpenAction();
  ChooseIn(*x.ParameterChooser(), 2);
  ASSERT_EQ(device.Link(0).GetDestinationParameter(), &Parameter(0));
  EXPECT_NE(Shown(*x.MinSlider()), minimum);
  // The texts must take the destination's unit as well as change, so a slider rewritten with its
  // former converter would fail here.
  EXPECT_NE(Shown(*x.MaxSlider()).find("Hz"), std::string::npos) << Shown(*x.MaxSlider());
  EXPECT_NE(Shown(*x.MaxSlider()), maximum);
}

TEST_F(XYPadDeviceViewTest, TheRegistryBuildsThePanel) {
  ExpectKindMakesView<TXYPadDeviceView, TXYPadDevice>(u"TXYPadDevice");
}

TEST_F(XYPadDeviceViewTest, BothLayoutsMatchTheirGoldenImages) {
  TXYPadDevice& device = NewPad();
  // Fixed values away from the centre and different for X and Y, so a pad drawn with swapped or
  // default axes does not match the image.
  device.ValueX().mValue.SetValue(0.3f);
  device.ValueY().mValue.SetValue(0.8f);
  mSong->ClearUndoHistory();
  TXYPadDeviceView& view = ShowView<TXYPadDeviceView>(device);
  // Linked values are refreshed before each image, so the comparison does not depend on when the
  // view would next update by itself.
  view.RefreshLinkedValues();
  ExpectMetaViewMatchesGoldenImage(view, "XYPadViewExpanded");
  // The same view is reused and collapsed through the device, so the second image also covers the
  // change of layout in an open view.
  device.mSlidersVisible.SetValue(false);
  view.RefreshLinkedValues();
  ExpectMetaViewMatchesGoldenImage(view, "XYPadViewCollapsed");
}

}  // namespace
