// The hosted plug-in device view: the parameter grid (columns of five, at most 250 widgets),
// the sliders toggle and the editor switches of plug-ins with an editor, the switch and list
// widgets with their undoable edits, the editor's position kept between openings, the view
// rebuilt for another plug-in and for a shrinking parameter set, the options button, and the
// view of a device whose plug-in is missing.

#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/views/plugins/PluginDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/plugins/AudioPluginDeviceView.h"
#include "views/plugins/AudioPluginOptionsDialog.h"

#include <memory>
#include <string>

namespace {

// Fixture and tests that put a fake plug-in behind a real device in the track chain, show the
// device's view and compare widgets, sizes and texts with what the fake reports. A test hands its
// plug-in to the host hook by way of InsertPlugin, and ShowPlugin then builds the view for the
// returned device. From there the tests act on either side: clicks on the view are checked in the
// device and the plug-in, and notifications from the plug-in are checked in the view. Inserting
// clears the undo history, so an undo step found later comes from the test's own actions. The hook
// has to exist before a device is inserted, and it goes only after the placed views have been
// detached.
class AudioPluginDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    // The view has an options button, so its icon is written as a small checkerboard before a test
    // builds a view: pixels with an odd x + y are white, the others black.
    WriteGreyBmp("Skin/Icons/Options.bmp", 9, 9, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    mHook = std::make_unique<TFakePluginHostHook>();
  }
  // Takes things down in the reverse order of their making: the views first, then the hook, then
  // the base fixture with the song behind them.
  void TearDown() override {
    for (const TPtr<TView>& view : mPlaced) {
      // A view that a test has already detached has no parent any more and is passed over.
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    mHook.reset();
    EffectDeviceViewTest::TearDown();
  }

  // A device of the plug-in at the end of the track chain, without undo history.
  TAudioPluginDevice& InsertPlugin(TFakeGridPlugin* plugin, const char16_t* identifier = u"Acme Grid") {
    // The hook must hold the plug-in before the device is made and inserted, because the tests
    // expect the instance to be there as soon as this helper returns. A null plug-in stands for
    // one that is missing, and the device's last constructor argument then becomes false.
    mHook->mNext = plugin;
    const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice(
        TAudioPlugin::kVST, TString(identifier), TString(u"VST: Acme: Grid"), TString(u"Grid"), plugin != nullptr));
    // The device count as index appends, so a test that inserts several devices keeps the earlier
    // ones in front.
    Chain().InsertDevice(device.Get(), Chain().DeviceCount(), true);
    EXPECT_GE(Chain().IndexOfDevice(device.Get()), 0);
    // Inserting a device may itself be undoable; without the clearing, the later checks of CanUndo
    // would see that step instead of the test's own.
    mSong->ClearUndoHistory();
    // The local pointer ends here, so the reference is good only as long as the chain keeps the
    // device.
    return *device;
  }
  TAudioPluginDeviceView& ShowPlugin(TAudioPluginDevice& device) { return ShowView<TAudioPluginDeviceView>(device); }
  // Counts by each widget's own visible flag. A collapsed grid keeps its widgets, so the size of
  // ParameterWidgets alone doesn't tell whether the sliders are shown.
  static int VisibleWidgets(const TAudioPluginDeviceView& view) {
    int visible = 0;
    for (const TPtr<TView>& widget : view.ParameterWidgets()) {
      visible += widget->IsVisible() ? 1 : 0;
    }
    return visible;
  }

  std::unique_ptr<TFakePluginHostHook> mHook;
};

// Runs the layout rules over a table, with one new plug-in, device and view for each row.
TEST_F(AudioPluginDeviceViewTest, TheGridFollowsTheParameterCountAndTheEditor) {
  // The first two fields are the input, the rest the expected view: whether there is a sliders
  // toggle, whether the grid starts out shown, and its columns and widgets.
  struct TCase {
    int mCount;
    bool mEditor;
    bool mToggle;
    bool mShown;
    int mColumns;
    int mWidgets;
  };
  // The toggle needs both an editor and more than a few parameters: 3 with an editor stay shown
  // without one, 12 with an editor start hidden behind it, and 12 without an editor are shown.
  // Columns round up, so 12 parameters take 3; 400 are cut to 250 widgets in 50 columns; none at
  // all still leaves 1 column.
  const TCase cases[] = {
      {3, true, false, true, 1, 3},       {12, true, true, false, 3, 12},    {400, true, true, false, 50, 250},
      {400, false, false, true, 50, 250}, {12, false, false, true, 3, 12},   {0, false, false, true, 1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mCount) + (c.mEditor ? " with editor" : " without editor"));
    const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(c.mCount, c.mEditor));
    TAudioPluginDevice& device = InsertPlugin(plugin.Get());
    ASSERT_TRUE(device.HasPluginInstance());
    TAudioPluginDeviceView& view = ShowPlugin(device);
    EXPECT_EQ(view.SlidersToggle() != nullptr, c.mToggle);
    EXPECT_EQ(view.EditorSwitch() != nullptr, c.mEditor);
    EXPECT_EQ(view.MinimizedEditorSwitch() != nullptr, c.mEditor);
    EXPECT_EQ(view.SlidersShown(), c.mShown);
    EXPECT_EQ(view.ColumnCount(), c.mColumns);
    // Fatal on a mismatch, because the last widget is taken from this list below.
    ASSERT_EQ(static_cast<int>(view.ParameterWidgets().size()), c.mWidgets);
    // Hidden sliders are built all the same; only their visibility differs.
    EXPECT_EQ(VisibleWidgets(view), c.mShown ? c.mWidgets : 0);
    EXPECT_TRUE(view.HasPresetControls());
    EXPECT_EQ(view.NotFoundText(), nullptr);
    if (c.mWidgets > 0) {
      // Five to a column, columns left to right; the first column one pixel lower.
      const TView& last = *view.ParameterWidgets().back();
      // For 12 widgets the last index is 11: column 11 / 5 = 2 and row 11 % 5 = 1, so x is 4 + 2
      // column widths and y is 25 + 18 = 43. For 3 widgets the index is 2, still in the first
      // column, so y is 26 + 36 = 62.
      const int index = c.mWidgets - 1;
      EXPECT_EQ(last.Position().mX, 4 + (index / 5) * view.ColumnWidth());
      EXPECT_EQ(last.Position().mY, (index < 5 ? 26 : 25) + 18 * (index % 5));
      const auto* slider = dynamic_cast<const TFilterDeviceSlider*>(&last);
      ASSERT_NE(slider, nullptr);
      // Device parameters are addressed from 1 here while widgets count from 0, so widget 249
      // belongs to ParameterAt(250).
      EXPECT_EQ(slider->Parameter(), device.ParameterAt(c.mWidgets)) << "parameters past 250 get no widget";
    }
    // With the grid hidden the view may be narrower than its columns, so the width is compared
    // only when sliders are on screen.
    if (c.mShown && c.mWidgets > 0) {
      EXPECT_GE(view.ContentWidth(), view.ColumnWidth() * c.mColumns);
    }
  }
}

// Twelve parameters and an editor give a view that starts collapsed, which the first click opens
// and the second closes again.
TEST_F(AudioPluginDeviceViewTest, TheSlidersToggleShowsTheGridAndWidensTheView) {
  const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(12, true));
  TAudioPluginDeviceView& view = ShowPlugin(InsertPlugin(plugin.Get()));
  ASSERT_NE(view.SlidersToggle(), nullptr);
  // Kept for the end of the test, where collapsing has to come back to exactly this width.
  const int narrow = view.ContentWidth();
  EXPECT_LT(narrow, view.ColumnWidth() * 3) << "as wide as header and buttons need";

  ClickCentreOf(*view.SlidersToggle());
  EXPECT_TRUE(view.SlidersShown());
  EXPECT_EQ(VisibleWidgets(view), 12);
  // Three columns plus 4 pixels, the same 4 by which the first column is set in from the left.
  EXPECT_EQ(view.ContentWidth(), view.ColumnWidth() * 3 + 4);
  EXPECT_EQ(view.Width(), view.ContentWidth());
  // The button moves with the right edge: its own right side ends at three column widths, 4 pixels
  // short of the view's.
  EXPECT_EQ(view.OptionsButton()->Position().mX, view.ColumnWidth() * 3 - view.OptionsButton()->Width());

  ClickCentreOf(*view.SlidersToggle());
  EXPECT_FALSE(view.SlidersShown());
  EXPECT_EQ(VisibleWidgets(view), 0);
  EXPECT_EQ(view.ContentWidth(), narrow);
  EXPECT_FALSE(mSong->CanUndo()) << "showing the sliders changes no document";
}

// Follows one window position through three openings; between them the editor is closed once by
// the switch and once by the plug-in itself.
TEST_F(AudioPluginDeviceViewTest, TheEditorSwitchesOpenAndCloseTheEditorWhereItWasLast) {
  const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(3, true));
  TAudioPluginDevice& device = InsertPlugin(plugin.Get());
  TAudioPluginDeviceView& view = ShowPlugin(device);
  TFakeAudioPluginEditor& editor = plugin->mEditor;
  ASSERT_NE(view.EditorSwitch(), nullptr);
  EXPECT_EQ(Text(view.EditorSwitch()->OnButton()->Text()), "Ext. Editor");

  ClickCentreOf(*view.EditorSwitch());
  ASSERT_TRUE(editor.mOpen);
  EXPECT_TRUE(view.EditorSwitch()->IsOn());
  ASSERT_EQ(editor.mOpenedAt.size(), 1u);
  // A device that has no stored position yet passes -1, -1 to the editor.
  EXPECT_EQ(editor.mOpenedAt[0], (TPointT<int>{-1, -1}));

  // The user moves the window, then closes and opens it again.
  editor.mWindowPosition = {300, 200};
  // Closing is the moment at which the window's position is read back into the device, so the
  // fake's position has to be set before this click.
  ClickCentreOf(*view.EditorSwitch());
  EXPECT_FALSE(editor.mOpen);
  EXPECT_FALSE(view.EditorSwitch()->IsOn());
  EXPECT_EQ(device.mPluginEditorWindowPosition.Value(), (TPointT<int>{300, 200}));
  ClickCentreOf(*view.EditorSwitch());
  ASSERT_EQ(editor.mOpenedAt.size(), 2u);
  EXPECT_EQ(editor.mOpenedAt[1], (TPointT<int>{300, 200}));

  // The plug-in's own close box: both switches follow, and the device keeps the window's
  // place for the next opening.
  editor.mWindowPosition = {500, 120};
  // Closes the editor without touching a switch, so the view can learn of it only from the editor.
  editor.Close();
  EXPECT_FALSE(view.EditorSwitch()->IsOn());
  EXPECT_FALSE(view.MinimizedEditorSwitch()->IsOn());
  EXPECT_EQ(Text(view.MinimizedEditorSwitch()->OnButton()->Text()), "Editor");
  EXPECT_EQ(device.mPluginEditorWindowPosition.Value(), (TPointT<int>{500, 120}));
  ClickCentreOf(*view.EditorSwitch());
  ASSERT_EQ(editor.mOpenedAt.size(), 3u);
  EXPECT_EQ(editor.mOpenedAt[2], (TPointT<int>{500, 120}));
  // The stored window position changed twice on the way, yet neither change may leave an undo
  // step.
  EXPECT_FALSE(mSong->CanUndo());
}

// Checks the two-segment widget, whose segments are the reverse of what the names OnButton and
// OffButton suggest.
TEST_F(AudioPluginDeviceViewTest, ASwitchParameterEditIsOneUndoStepThatSetsThePluginBack) {
  const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(3, false));
  // The fake's arrays count from 0, so entry 1 describes the device's parameter 2. The other two
  // parameters remain sliders, which is why exactly one switch is found.
  plugin->mSwitches[1] = 1;
  TAudioPluginDevice& device = InsertPlugin(plugin.Get());
  TAudioPluginDeviceView& view = ShowPlugin(device);
  const std::vector<TAudioPluginDeviceParameterSwitchButton*> switches =
      ViewsOf<TAudioPluginDeviceParameterSwitchButton>(view);
  ASSERT_EQ(switches.size(), 1u);
  TAudioPluginDeviceParameterSwitchButton& button = *switches[0];
  EXPECT_EQ(button.Parameter(), device.ParameterAt(2));
  EXPECT_TRUE(button.IsOn()) << "below 0.5 the \"Off\" segment is chosen";
  EXPECT_EQ(Text(button.OnButton()->Text()), "Off");
  EXPECT_EQ(Text(button.OffButton()->Text()), "On");

  // OffButton is the segment labelled "On", so choosing it raises the value to 1 and makes IsOn
  // false.
  UserClick(*button.OffButton());
  EXPECT_EQ(device.ParameterAt(2)->mValue.Value(), 1.0f);
  EXPECT_EQ(plugin->mValues[1], 1.0f);
  EXPECT_FALSE(button.IsOn());
  // One click must arrive as a single edit that names just this parameter; more than one would
  // mean several undo steps for the user.
  ASSERT_EQ(mEdits.size(), 1u);
  EXPECT_EQ(mEdits[0].mParameters, std::vector<TFilterDeviceParameter*>{device.ParameterAt(2)});
  ExpectUndoRestores(*device.ParameterAt(2), 0.0f);
  // Undo has to travel on to the plug-in as well; restoring only the document would leave the two
  // out of step.
  EXPECT_EQ(plugin->mValues[1], 0.0f);
  EXPECT_TRUE(button.IsOn());
}

// Follows a value to a list index and back, with the undo and an out-of-range value at the end.
TEST_F(AudioPluginDeviceViewTest, AListParameterMapsValuesToItemsByItsStep) {
  const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(3, false));
  // Four items span the range 0 to 1 in three steps, hence the quantum of 1/3: the items lie at 0,
  // 1/3, 2/3 and 1.
  plugin->mLists[0] = {"Saw", "Square", "Sine", "Noise"};
  TAudioPluginDevice& device = InsertPlugin(plugin.Get());
  TFilterDeviceParameter& parameter = *device.ParameterAt(1);
  ASSERT_FLOAT_EQ(parameter.ValueQuantum(), 1.0f / 3.0f);
  // Halfway between items 1 and 2, so the rounding decides which one is shown. The history is
  // cleared next, because this assignment is only preparation.
  parameter.mValue = 0.5f;
  mSong->ClearUndoHistory();
  TAudioPluginDeviceView& view = ShowPlugin(device);
  const std::vector<TAudioPluginDeviceParameterPopup*> popups = ViewsOf<TAudioPluginDeviceParameterPopup>(view);
  ASSERT_EQ(popups.size(), 1u);
  TAudioPluginDeviceParameterPopup& popup = *popups[0];
  EXPECT_EQ(popup.Entries().size(), 4u);
  EXPECT_EQ(popup.CurrentValue(), 2) << "0.5 x 3 + 0.5 = 2.0";

  // The list's choice of the second item.
  AsUserEvent([&] {
    // Item 1 times the step of 1/3 gives 1/3, which must reach both the document and the plug-in.
    popup.Value()->SetValue(1);
    return true;
  });
  EXPECT_FLOAT_EQ(parameter.mValue.Value(), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(plugin->mValues[0], 1.0f / 3.0f);
  ExpectUndoRestores(parameter, 0.5f);
  // After the undo the value is 0.5 again, and the popup has to follow back to item 2 without
  // being rebuilt.
  EXPECT_EQ(popup.CurrentValue(), 2);
  EXPECT_EQ(popup.IndexOfValue(7.0f), 3) << "values past the list choose its last item";
}

// Texts come from the plug-in, so they can go stale although the parameter values are the same.
TEST_F(AudioPluginDeviceViewTest, ReloadedValuesRefreshTheSlidersTexts) {
  const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(2, false));
  TAudioPluginDevice& device = InsertPlugin(plugin.Get());
  TAudioPluginDeviceView& view = ShowPlugin(device);
  const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(view);
  ASSERT_EQ(sliders.size(), 2u);
  EXPECT_EQ(Text(sliders[0]->ValueView()->Text()), "0 %");
  // A preset load changes what the plug-in writes, not the values.
  plugin->mDisplayUnit = " dB";
  // Both values are still 0, so no value change could refresh the texts; this notification alone
  // has to do it.
  plugin->ParameterValuesChangedObservable().Notify(3);
  EXPECT_EQ(Text(sliders[0]->ValueView()->Text()), "0 dB");
  EXPECT_EQ(Text(sliders[1]->ValueView()->Text()), "0 dB");
}

// Replaces the plug-in of a device while its view is on screen. The view object stays, but its
// parts are asked for afresh afterwards because they may have been rebuilt.
TEST_F(AudioPluginDeviceViewTest, AnotherPluginRebuildsTheWholeView) {
  const TPtr<TFakeGridPlugin> first(new TFakeGridPlugin(3, false));
  TAudioPluginDevice& device = InsertPlugin(first.Get());
  TAudioPluginDeviceView& view = ShowPlugin(device);
  const int width = view.ContentWidth();
  ASSERT_EQ(view.EditorSwitch(), nullptr);

  const TPtr<TFakeGridPlugin> second(new TFakeGridPlugin(3, true));
  // Long enough to pass the limit, so the name column must stop at kMaxColumnWidth instead of
  // growing with the text.
  second->mNames[0] = TString(u"A parameter name that is very long indeed and goes on and on");
  mHook->mNext = second;
  // The hook must already hold the second plug-in here, since this call fetches the new instance.
  ASSERT_TRUE(device.InstantiatePlugin());
  EXPECT_NE(view.EditorSwitch(), nullptr);
  EXPECT_EQ(view.NameColumnWidth(), TAudioPluginDeviceView::kMaxColumnWidth) << "long names are cut";
  EXPECT_GT(view.ContentWidth(), width);
  // Three parameters again, not six: the first plug-in's widgets have to be gone.
  EXPECT_EQ(view.ParameterWidgets().size(), 3u);
}

// Goes from 12 parameters to 4 while the view is shown, which takes the grid from three columns to
// one.
TEST_F(AudioPluginDeviceViewTest, AShrinkingParameterSetRebuildsTheWidgetsAndColumns) {
  const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(12, false));
  TAudioPluginDevice& device = InsertPlugin(plugin.Get());
  TAudioPluginDeviceView& view = ShowPlugin(device);
  ASSERT_EQ(view.ColumnCount(), 3);
  const int wide = view.ContentWidth();
  EXPECT_EQ(wide, view.ColumnWidth() * 3 + 4);
  // The change is announced in two halves, code 2 while the old count still holds and code 3 once
  // the new one does. Keep the count's assignment between them.
  plugin->ParameterSetChangedObservable().Notify(2);
  plugin->mCount = 4;
  plugin->ParameterSetChangedObservable().Notify(3);
  EXPECT_EQ(view.ParameterWidgets().size(), 4u);
  EXPECT_EQ(view.ColumnCount(), 1);
  EXPECT_LT(view.ContentWidth(), wide);
  // The fake names its parameters from 0, so the device's parameter 4 is called P3.
  EXPECT_EQ(Text(device.ParameterAt(4)->DisplayName().Value()), "P3");
}

// Opens the dialog by a click, tries to open it again, then removes the view that owns it.
TEST_F(AudioPluginDeviceViewTest, TheOptionsButtonOpensOneDialogForThePlugin) {
  TFakeDialogWindowSystem system;
  // The dialog needs a window system to open in. This one is a local object, so it is uninstalled
  // again on the last line of the test.
  InstallNativeWindowSystem(&system);
  const TPtr<TFakeGridPlugin> plugin(new TFakeGridPlugin(3, false));
  TAudioPluginDeviceView& view = ShowPlugin(InsertPlugin(plugin.Get()));
  const std::string tooltip = Text(view.OptionsTooltip());
  EXPECT_NE(tooltip.find("Name: 'Acme Grid'"), std::string::npos) << tooltip;
  EXPECT_NE(tooltip.find("\n\nClick to edit plugin options."), std::string::npos);

  ClickCentreOf(*view.OptionsButton());
  TAudioPluginOptionsDialog* dialog = TAudioPluginOptionsDialog::Instance();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->OwnerView(), &view);
  EXPECT_EQ(Text(dialog->OptionsView()->Description().mDevicePath), "Audio/Effects/VST");
  EXPECT_EQ(Text(dialog->OptionsView()->Description().mDeviceName), "Acme Grid");
  ClickCentreOf(*view.OptionsButton());
  EXPECT_EQ(TAudioPluginOptionsDialog::Instance(), dialog) << "no second dialog while one is open";

  // The view that goes closes its dialog.
  for (const TPtr<TView>& placed : mPlaced) {
    placed->Parent()->RemoveChild(placed.Get());
  }
  // Drops the remaining references to the views, so that nothing in the fixture keeps them alive;
  // TearDown then finds an empty list.
  mPlaced.clear();
  // Lets work queued for the GUI role run before the dialog is looked at.
  PumpRole(kThreadRoleGui);
  const TAudioPluginOptionsDialog* left = TAudioPluginOptionsDialog::Instance();
  // Either outcome will do: the dialog object may be gone, or still exist without a native window.
  EXPECT_TRUE(left == nullptr || !left->HasNativeWindow());
  InstallNativeWindowSystem(nullptr);
}

// A null plug-in gives a device that knows its names but has no instance, so what depends on the
// plug-in itself is absent from the view.
TEST_F(AudioPluginDeviceViewTest, AMissingPluginShowsItsNameAndTheNotFoundText) {
  TAudioPluginDevice& device = InsertPlugin(nullptr, u"Gone Synth");
  // Replaces the display name that InsertPlugin gave the device, so the header can be told apart
  // from the helper's fixed text.
  device.mPluginDisplayName = TString(u"VST: Gone Synth");
  mSong->ClearUndoHistory();
  TAudioPluginDeviceView& view = ShowPlugin(device);
  ASSERT_NE(view.NotFoundText(), nullptr);
  EXPECT_EQ(Text(view.NotFoundText()->Text()), "Plugin was not found");
  EXPECT_TRUE(view.ParameterWidgets().empty());
  EXPECT_FALSE(view.HasPresetControls());
  EXPECT_EQ(view.EditorSwitch(), nullptr);
  EXPECT_EQ(Text(view.HeaderTitle()), "VST: Gone Synth");
  EXPECT_EQ(Text(view.DeviceName()), "Gone Synth");
  EXPECT_EQ(Text(view.OptionsTooltip()), "Change and view compatibility settings for the plugin.\n\nNo plugin loaded.");
  ClickCentreOf(*view.OptionsButton());
  // With no plug-in loaded the click must do nothing, in keeping with the tooltip's last sentence.
  EXPECT_EQ(TAudioPluginOptionsDialog::Instance(), nullptr);

  // A device of no known kind shows its name without a prefix.
  const TPtr<TAudioPluginDevice> unknown(
      new TAudioPluginDevice(TAudioPlugin::kPluginTypeNone, TString(u"Odd"), TString(u"Odd"), TString(u"Odd"), false));
  // Built but never placed in a window, as only its header text is asked for.
  const TPtr<TAudioPluginDeviceView> unknownView(new TAudioPluginDeviceView(unknown.Get()));
  EXPECT_EQ(Text(unknownView->HeaderTitle()), "Odd");
}

}  // namespace
