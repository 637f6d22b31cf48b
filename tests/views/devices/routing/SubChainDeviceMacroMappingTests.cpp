// The sub-chain macro mapping views: the knob's name and value fields, the mapping dialog that
// mapping mode opens (title, rows, the close box that only ends the mode, keys, placement),
// the rows' Min, Max, Scaling and delete edits with their undo, the scroll position across
// additions, removals and macro switches, the header spacer, and the Rodudi's look while two
// macros are mapped to an inner "Filter 3".

#include "views/devices/routing/RodudiDeviceView.h"
#include "views/devices/routing/SplitterDeviceView.h"
#include "views/devices/routing/SubChainDeviceMacroMappingDialog.h"
#include "views/devices/routing/SubChainDeviceMacroMappingKnobView.h"
#include "views/devices/routing/SubChainDeviceMacroMappingListView.h"

#include "app/keyboard/KeyboardKey.h"
#include "app/windows/WindowImpl.h"
#include "document/DocumentClassRegistry.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueDragger.h"
#include "gui/widgets/values/ValueField.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "model/devices/filters/Filter3Device.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "tests/views/devices/graphs/GraphTestSupport.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/filters/Filter3DeviceView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <string>
#include <vector>

namespace {

// Both codes go into the first argument of TKeyboardKey. Typed characters are sent the other way
// round, with code 0 and the character as third argument.
constexpr int kMappingTestEscapeKey = 91;
constexpr int kMappingTestReturnKey = 104;

// The fixture offers a Rodudi with two active macros and one Filter 3 as the first device of its
// chain 0. Dialogs open in a fake window system, so their placement and closing can be checked
// without real windows.
class SubChainMacroMappingTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    // The base comes first because the resources, the song and the frame used below are its
    // members.
    EffectDeviceViewTest::SetUp();
    CopyShippedScrollBarArrows();
    CopyShippedGraphIcons(mResources);
    for (const char* name : {"Minus", "Plus", "ConnectionOpen", "ConnectionClosed", "Delete", "Vel_LogFast",
                             "Vel_LogSlow", "Vel_Linear", "Vel_ExpSlow", "Vel_ExpFast"}) {
      // Each icon is a 9 by 9 bitmap with a bright row 4. All but "Minus", the one name that
      // starts with M, also get a bright column 4. Pixel (4, 0) is thus 0 for "Minus" and 255 for
      // "Plus", which keeps the two distinguishable.
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [name](int x, int y) { return (y == 4 || (name[0] != 'M' && x == 4)) ? 255 : 0; });
    }
    // The fake system has to be in place before a test enters mapping mode, since that opens a
    // dialog window.
    InstallNativeWindowSystem(&mSystem);
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    // The same type name appears three times: here, in the device description and in the view
    // creator. The texts must agree, or the inner filter cannot be created or shown by its name.
    RegisterDocumentClass<TFilter3Device>(TString(u"TFilter3Device"));
    TDeviceDescription kind;
    kind.mDevicePath = TString(u"Audio/Effects/Native");
    kind.mDeviceName = TString(u"Filter 3");
    kind.mTypeName = TString(u"TFilter3Device");
    TFilterDeviceFactory::Instance()->RegisterDevices({kind}, kind.mDevicePath);
    RegisterFilterDeviceViewFactory();
    TFilterDeviceViewFactory::Instance()->RegisterViewCreators(
        {{TString(u"TFilter3Device"), [](TFilterDevice* device) {
            return TPtr<TFilterDeviceView>(new TFilter3DeviceView(static_cast<TFilter3Device*>(device)));
          }}});
    mFrame->SetSize(1200, 300);

    mRodudi = &NewEffect<TRodudiDevice>();
    {
      // Macros 0 and 1 are the ones the tests use. The macro count and the inserted filter form
      // one step, and the history is cleared afterwards so that tests start with nothing to undo.
      const TManeuverScope step(mSong.Get());
      mRodudi->mNumActiveMacros = 2;
      mFilter = new TFilter3Device();
      mRodudi->Chain(0).InsertDevice(mFilter.Get(), 0, true);
    }
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    // Views go first, while the devices they observe and the factories they came from still exist.
    // The rest is taken down after them, and the base, which was set up first, comes last.
    for (const TPtr<TView>& view : mPlaced) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    mFilter = nullptr;
    // Work still queued for the gui role runs now, before the window system, the view factory and
    // the preferences it might use are gone.
    PumpRole(kThreadRoleGui);
    // The window system is a member of this fixture, so the global pointer to it must not remain
    // after the test.
    InstallNativeWindowSystem(nullptr);
    ReleaseFilterDeviceViewFactory();
    TKorvaneSongViewsPrefs::DestroyInstance();
    EffectDeviceViewTest::TearDown();
  }

  TRodudiDeviceView& ShowRodudi() { return ShowView<TRodudiDeviceView>(*mRodudi); }

  // A mapping of the macro to the parameter, as a click on its frame makes it: one undo step.
  void Map(int macro, TFilterDeviceParameter& parameter) {
    // The scope ends with the method, so each call is an undo step of its own. Two calls of Map
    // need two Undos.
    const TManeuverScope step(mSong.Get());
    const TPtr<TSubChainDeviceMacroMapping> mapping = new TSubChainDeviceMacroMapping();
    // The destination is set before the mapping is added. An open dialog builds a row as soon as
    // the macro gains a mapping, and that row needs the parameter for its name and units.
    mapping->SetDestination(&mRodudi->Macro(macro), &parameter);
    mRodudi->Macro(macro).AddMapping(mapping.Get());
  }
  // Every parameter after "IsActive" of the inner filter and of more filters behind it, mapped
  // to the macro: more rows than the dialog shows.
  void MapManyFilterParameters(int macro) {
    // The extra filters all go in at index 1, so the fixture's own filter stays first in the
    // chain.
    for (int extra = 0; extra < 4; ++extra) {
      const TManeuverScope step(mSong.Get());
      mRodudi->Chain(0).InsertDevice(TPtr<TFilter3Device>(new TFilter3Device()).Get(), 1, true);
    }
    for (int d = 0; d < mRodudi->Chain(0).DeviceCount(); ++d) {
      TFilterDevice* device = mRodudi->Chain(0).GetDevice(d);
      // Starting at 1 leaves out "IsActive". Every parameter is mapped by a separate call, so an
      // open list gains its rows one at a time, as it would from a user's clicks.
      for (int i = 1; i < device->ParameterCount(); ++i) {
        Map(macro, *device->ParameterAt(i));
      }
    }
  }

  static TSubChainDeviceMacroMappingDialog* OpenDialog() {
    // The instance can exist while its window is closed. Both cases return null here, so tests can
    // compare with nullptr to say that no dialog is showing.
    TSubChainDeviceMacroMappingDialog* dialog = TSubChainDeviceMacroMappingDialog::Instance();
    return dialog && dialog->IsOpen() ? dialog : nullptr;
  }
  static std::string Title(const TSubChainDeviceMacroMappingDialog& dialog) { return Text(dialog.TitleText()); }

  // A click into the dialog's own frame, one step of the song as the window makes it.
  void ClickInDialog(TSubChainDeviceMacroMappingDialog& dialog, const TView& view) {
    const TManeuverScope step(mSong.Get());
    ClickInDialogFrame(dialog, view);
  }
  // Typed into the field that has the focus, then Return, as one step.
  void TypeAndReturn(TTextField& field, const std::u16string& text) {
    // Selecting everything first makes the typed characters replace the old text instead of adding
    // to it.
    field.SelectAll();
    for (char16_t c : text) {
      field.OnKeyDown(TKeyboardKey(0, 0, c), 0, 0);
    }
    // Only Return runs inside the step, because that is when the text is committed. The characters
    // before it change just the field being edited.
    const TManeuverScope step(mSong.Get());
    field.OnKeyDown(TKeyboardKey(kMappingTestReturnKey, 0), 0, 0);
  }
  // Double-clicks the range field in the dialog, types the text and confirms it.
  void TypeIntoRangeField(TSubChainDeviceMacroMappingDialog& dialog, TValueField<float>& field,
                          const std::u16string& text) {
    TValueDragger<float>* dragger = field.Dragger();
    dragger->StartTyping(2, 2, 0);
    // A failed ASSERT leaves this helper but not the calling test, which then goes on to its own
    // checks of the value.
    ASSERT_TRUE(dragger->IsEditing());
    EXPECT_FALSE(dialog.ForwardsKeysToParent()) << "keys stay in the dialog while a bound is typed";
    TTextField* editor = dragger->Editor();
    ASSERT_NE(editor, nullptr);
    TypeAndReturn(*editor, text);
    EXPECT_TRUE(dialog.ForwardsKeysToParent());
  }

  TFakeDialogWindowSystem mSystem;
  // Not owned here: the Rodudi lives in the song's chain. The filter below is held by a counted
  // pointer, so it stays valid even when a test takes it out of its chain.
  TRodudiDevice* mRodudi = nullptr;
  TPtr<TFilter3Device> mFilter;
};

TEST_F(SubChainMacroMappingTest, TheKnobsNameIsTypedAsOneUndoStepAndItsValueFieldFollowsTheMappingsAndBypass) {
  TRodudiDeviceView& view = ShowRodudi();
  TSubChainDeviceMacroMappingKnobView& knob = *view.KnobAt(0);
  ASSERT_NE(knob.NameField(), nullptr);
  EXPECT_EQ(Text(knob.NameField()->Text()), "Macro 1");
  EXPECT_EQ(knob.NameField()->Height(), 18);
  EXPECT_EQ(knob.ValueField()->Height(), 18);
  EXPECT_EQ(knob.Knob()->Size(), TPointT<int>(46, 46));
  EXPECT_EQ(knob.Height(), 90) << "2 + 18 + (2 + 46 + 2) + 18 + 2";
  EXPECT_EQ(Text(knob.MapSwitch()->Tooltip()), "Click to map this macro to controls in the rodudi.");

  UserClick(*knob.NameField());
  // The click must already have started editing, since TypeAndReturn sends its keys straight to
  // the field and does not open it.
  ASSERT_TRUE(knob.NameField()->IsEditing());
  TypeAndReturn(*knob.NameField(), u"Sweep");
  EXPECT_EQ(Text(mRodudi->Macro(0).DisplayName().Value()), "Sweep");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Text(mRodudi->Macro(0).DisplayName().Value()), "Macro 1");
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  mSong->Redo();

  EXPECT_FALSE(knob.Knob()->IsEnabled());
  EXPECT_FALSE(knob.ValueField()->IsEnabled()) << "a macro without mappings";
  // The first mapping enables both controls at once. With a single destination the field can show
  // that parameter's own units, here Hz, instead of a plain macro value.
  Map(0, mFilter->Frequency());
  EXPECT_TRUE(knob.Knob()->IsEnabled());
  EXPECT_TRUE(knob.ValueField()->IsEnabled());
  EXPECT_NE(Text(knob.ValueField()->ShownText()).find("Hz"), std::string::npos)
      << "one mapping shows the destination's units: " << Text(knob.ValueField()->ShownText());
  {
    // Bypassing is a step of its own, so the Undo below takes back the bypass and leaves the
    // mapping. The value field is then enabled again because both conditions hold: a mapping
    // exists and the device is active.
    const TManeuverScope step(mSong.Get());
    mRodudi->IsActiveParameter()->mValue = 0.0f;
  }
  EXPECT_FALSE(knob.Knob()->IsEnabled()) << "bypassed";
  EXPECT_FALSE(knob.ValueField()->IsEnabled());
  mSong->Undo();
  EXPECT_TRUE(knob.ValueField()->IsEnabled());
}

TEST_F(SubChainMacroMappingTest, MappingModeOpensTheDialogWhoseTitleAndRowsFollowTheMacro) {
  // Both mappings go to the second macro. Opening the dialog on the first one therefore starts
  // with an empty list and its overlay text, and the switch to the second must fill the rows.
  Map(1, mFilter->Frequency());
  Map(1, mFilter->Q());
  mSong->ClearUndoHistory();
  TRodudiDeviceView& view = ShowRodudi();
  ASSERT_EQ(OpenDialog(), nullptr);

  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(view.MappingDialog(), dialog);
  EXPECT_EQ(Title(*dialog), "Rodudi 'Macro 1' Mappings");
  TSubChainDeviceMacroMappingListView& list = *dialog->List();
  EXPECT_TRUE(list.Rows().empty());
  EXPECT_EQ(Text(list.OverlayText()),
            "No mappings present.\nClick on a highlited parameter within the Rodudi to create a mapping.");
  EXPECT_TRUE(dialog->ForwardsKeysToParent());

  // Another macro: its rows, from the top, and the title names it.
  list.Scroller()->SetVerticalPosition(18, false);
  UserClick(*view.KnobAt(1)->MapSwitch());
  EXPECT_EQ(OpenDialog(), dialog) << "the dialog stays";
  EXPECT_EQ(Title(*dialog), "Rodudi 'Macro 2' Mappings");
  ASSERT_EQ(list.Rows().size(), 2u);
  // Rows keep the order in which the mappings were added: Frequency first, then Q.
  EXPECT_EQ(list.Rows()[0]->Mapping()->GetDestinationParameter(), &mFilter->Frequency());
  EXPECT_EQ(list.Scroller()->VerticalPosition(), 0);
  EXPECT_EQ(Text(list.OverlayText()), "");
  const std::string link = Text(list.Rows()[1]->Link()->TextView()->Text());
  EXPECT_EQ(link, Text(mFilter->GetDisplayName()) + ": " + Text(mFilter->Q().DisplayName().Value()));

  // Renaming the macro retitles the dialog after the next rebuild; its device's name too.
  {
    const TManeuverScope step(mSong.Get());
    // The title is not checked right after the rename. The mapping added next rebuilds the rows,
    // and with them the title.
    mRodudi->Macro(1).DisplayName() = TString(u"Tone");
  }
  Map(1, mFilter->Gain());
  EXPECT_EQ(Title(*dialog), "Rodudi 'Tone' Mappings");
  ASSERT_EQ(list.Rows().size(), 3u);

  // The link shows the parameter's device.
  mFilter->mIsMaximized = false;
  ClickInDialog(*dialog, *list.Rows()[0]->Link());
  EXPECT_TRUE(mFilter->mIsMaximized.Value());
}

TEST_F(SubChainMacroMappingTest, MinMaxScalingAndDeleteEditsInTheDialogAreSingleUndoSteps) {
  Map(0, mFilter->Frequency());
  mSong->ClearUndoHistory();
  TRodudiDeviceView& view = ShowRodudi();
  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->List()->Rows().size(), 1u);
  // Cleared a second time, now that the dialog is open, so that each CanUndo check below speaks
  // about one edit in a row and not about entering mapping mode.
  mSong->ClearUndoHistory();
  // This pointer is used through three edits and their undos, which works because changing a bound
  // or the scaling leaves the row in place. After the deletion, which does replace the rows, it is
  // not used again.
  TSubChainDeviceMacroMappingListView::TMappingRow* row = dialog->List()->Rows()[0];
  TSubChainDeviceMacroMapping& mapping = *row->Mapping();
  EXPECT_EQ(Text(row->MinField()->Tooltip()), "Set start of mapped range.");
  EXPECT_EQ(Text(row->ScalingMenu()->Tooltip()), "Set scaling applied to mapped range.");
  EXPECT_EQ(Text(row->DeleteButton()->Tooltip()), "Delete mapping.");
  EXPECT_NE(Text(row->MaxField()->ShownText()).find("Hz"), std::string::npos) << "the target's units";

  // Max, typed in the target's units, is stored as a position in its range.
  const float half = mFilter->Frequency().NormalizedToValue(0.5f);
  const std::string halfText = Text(mFilter->Frequency().ValueConverter()->ValueToString(half, mFilter->Frequency().ValueRange()));
  TypeIntoRangeField(*dialog, *row->MaxField(), std::u16string(halfText.begin(), halfText.end()));
  // The tolerance covers the rounding of the displayed text. The untouched bounds are 0 and 1,
  // which the undo checks compare exactly.
  EXPECT_NEAR(mapping.mMax.Value(), 0.5f, 0.01f);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(mapping.mMax.Value(), 1.0f);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  TypeIntoRangeField(*dialog, *row->MinField(), std::u16string(halfText.begin(), halfText.end()));
  EXPECT_NEAR(mapping.mMin.Value(), 0.5f, 0.01f);
  mSong->Undo();
  EXPECT_EQ(mapping.mMin.Value(), 0.0f);
  EXPECT_FALSE(mSong->CanUndo());

  ASSERT_EQ(row->ScalingMenu()->BitmapEntries().size(), 5u) << "the five curves";
  // The items count from 0, so 4 is the last of the five curves, the fast exponential one. A new
  // mapping is linear, and that is what Undo has to return to.
  UserChoose(*row->ScalingMenu(), 4);
  EXPECT_EQ(mapping.mScaling.EnumValue(), TAudioTypes::kSignalScalingExpFast);
  mSong->Undo();
  EXPECT_EQ(mapping.mScaling.EnumValue(), TAudioTypes::kSignalScalingLinear);
  EXPECT_FALSE(mSong->CanUndo());

  // Deleting takes the mapping out of the macro while the reference above still names it, so the
  // test holds it itself.
  const TPtr<TSubChainDeviceMacroMapping> kept(&mapping);
  ClickInDialog(*dialog, *row->DeleteButton());
  EXPECT_EQ(mRodudi->Macro(0).MappingCount(), 0);
  EXPECT_TRUE(dialog->List()->Rows().empty());
  EXPECT_FALSE(view.KnobAt(0)->Knob()->IsEnabled());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // Undo has to restore the mapping in the macro and the row in the open dialog, without the
  // dialog being opened again.
  ASSERT_EQ(mRodudi->Macro(0).MappingCount(), 1);
  EXPECT_EQ(dialog->List()->Rows().size(), 1u);
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(SubChainMacroMappingTest, TheKnobsValueAndTheRowsBoundsFollowTheTargetsConverter) {
  Map(0, mFilter->Frequency());
  TRodudiDeviceView& view = ShowRodudi();
  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->List()->Rows().size(), 1u);
  TSubChainDeviceMacroMappingListView::TMappingRow& row = *dialog->List()->Rows()[0];
  TValueField<float>& value = *view.KnobAt(0)->ValueField();
  // The texts the fields show now, not the ones they would compute.
  auto shown = [](const TValueField<float>& field) { return Text(field.Background()->Text()); };
  // Without this check the later ones could pass on a text that contained the word from the start.
  ASSERT_EQ(shown(value).find("steps"), std::string::npos);

  const TRange<float> range = mFilter->Frequency().ValueRange();
  // The range and the value stay the same and just the converter changes. The fields can thus not
  // rely on a value notification to redraw; they have to follow the converter itself.
  mFilter->Frequency().SetValueConverter(TPtr<TValueConverter<float>>(
      new TValueConverter<float>(range, TString(u"steps"), TString(), TString(u"%.0f"), TString(u"%g"))));
  EXPECT_NE(shown(value).find("steps"), std::string::npos) << shown(value);
  EXPECT_NE(shown(*row.MinField()).find("steps"), std::string::npos) << shown(*row.MinField());
  EXPECT_NE(shown(*row.MaxField()).find("steps"), std::string::npos);
}

TEST_F(SubChainMacroMappingTest, ANewRowScrollsIntoViewARemovalKeepsTheScrollAndTheSpacerFollowsTheBar) {
  TRodudiDeviceView& view = ShowRodudi();
  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  TSubChainDeviceMacroMappingListView& list = *dialog->List();
  EXPECT_EQ(list.HeaderSpacer()->Width(), 16) << "no bar while everything fits";

  MapManyFilterParameters(0);
  // The count comes from the rows and not from a fixed number, so the test still works when the
  // filter gains or loses parameters.
  const size_t count = list.Rows().size();
  ASSERT_GT(count, 4u);
  EXPECT_TRUE(list.Scroller()->VerticalBar()->IsVisible());
  EXPECT_EQ(list.HeaderSpacer()->Width(), 32);
  // This is the furthest the list can scroll: the content height less the visible height. A list
  // of 300 in a view of 100 would stop at 200.
  const int bottom = list.Scroller()->ContentHeight() - list.Scroller()->VisibleHeight();
  // The position 18 set below must be reachable. In a shorter list it would be limited to the
  // bottom, and the check that a removal keeps the scroll would prove nothing.
  ASSERT_GT(bottom, 18);
  EXPECT_EQ(list.Scroller()->VerticalPosition(), bottom) << "the new row is in view";

  list.Scroller()->SetVerticalPosition(18, false);
  // Held so that the pointer searched for after the deletion still belongs to this mapping.
  const TPtr<TSubChainDeviceMacroMapping> removed(list.Rows()[2]->Mapping());
  ClickInDialog(*dialog, *list.Rows()[2]->DeleteButton());
  ASSERT_EQ(list.Rows().size(), count - 1);
  EXPECT_EQ(mRodudi->Macro(0).Mappings().IndexOf(removed.Get()), -1);
  EXPECT_EQ(list.Scroller()->VerticalPosition(), 18) << "a removal keeps the scroll";
  mSong->Undo();
  EXPECT_EQ(list.Rows().size(), count);

  // Switching the mapped macro away and back starts at the top.
  UserClick(*view.KnobAt(1)->MapSwitch());
  // The second macro has no mappings, so the bar goes and the header spacer shrinks from 32 back
  // to 16.
  EXPECT_EQ(list.HeaderSpacer()->Width(), 16);
  UserClick(*view.KnobAt(0)->MapSwitch());
  EXPECT_EQ(list.Scroller()->VerticalPosition(), 0);
}

TEST_F(SubChainMacroMappingTest, TheCloseBoxOnlyEndsMappingModeAndTheOwnerClosesTheWindow) {
  TRodudiDeviceView& view = ShowRodudi();
  UserClick(*view.KnobAt(1)->MapSwitch());
  // A counted pointer, because the dialog is still examined after its window has closed.
  const TPtr<TSubChainDeviceMacroMappingDialog> dialog(OpenDialog());
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(TMidiMappingFrameStatics::Instance()->mModeContext, &view);

  // The request returns false, yet the window is closed by the time it returns. It merely sets the
  // mapped macro to -1 and the frame mode to none; the device view reacts to that and closes the
  // dialog it owns.
  EXPECT_FALSE(dialog->RequestClose()) << "the dialog never closes itself";
  EXPECT_EQ(mRodudi->mMappingMacroIndex.Value(), -1);
  EXPECT_EQ(TBaseViewsPrefs::Instance()->mMappingFrameMode.EnumValue(), TBaseViewsPrefs::kMappingModeNone);
  EXPECT_FALSE(dialog->IsOpen()) << "the owner closed it at the end of the mode";
  EXPECT_EQ(OpenDialog(), nullptr);
  EXPECT_EQ(dialog->List(), nullptr) << "the list let go of the device";
  EXPECT_FALSE(view.KnobAt(1)->IsMapSwitchOn());

  // Escape and Return run empty actions: the window stays while mapping.
  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* next = OpenDialog();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Title(*next), "Rodudi 'Macro 1' Mappings");
  for (int key : {kMappingTestEscapeKey, kMappingTestReturnKey}) {
    // The keys go directly to the dialog's frame. The index stays 0, so neither key ends mapping
    // mode or closes the window.
    next->Frame()->OnKeyDown(TKeyboardKey(key, 0), 0, 0);
    EXPECT_TRUE(next->IsOpen());
    EXPECT_EQ(mRodudi->mMappingMacroIndex.Value(), 0);
  }

  // A second Rodudi's mapping ends the first one's and replaces its dialog.
  TRodudiDevice& second = NewEffect<TRodudiDevice>();
  const TPtr<TRodudiDeviceView> secondView = new TRodudiDeviceView(&second);
  // Placed below the first view, so that both Rodudis are shown in the same frame and the click
  // reaches the second one.
  Put(secondView.Get(), 0, 140);
  UserClick(*secondView->KnobAt(0)->MapSwitch());
  // Mapping mode is shared by all devices, so there is at most one mapped macro. Starting on the
  // second device resets the first one's index to -1, which closes its dialog before the new one
  // is shown.
  EXPECT_EQ(mRodudi->mMappingMacroIndex.Value(), -1);
  EXPECT_FALSE(next->IsOpen());
  ASSERT_NE(OpenDialog(), nullptr);
  EXPECT_EQ(OpenDialog()->Device(), &second);
  EXPECT_EQ(secondView->MappingDialog(), OpenDialog());
}

TEST_F(SubChainMacroMappingTest, TheDialogPlacementIsKeptInTheSongViewsPreferences) {
  TRodudiDeviceView& view = ShowRodudi();
  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  const TPointT<int> opened = dialog->NativeWindow()->GetSize();
  // The window is moved and resized through the native side, as a user would drag it. Adding to
  // the opened size makes sure that the new size differs from the default.
  dialog->NativeWindow()->SetPositionAndSize({230, 140}, {opened.mX + 20, opened.mY + 10});
  // A second click on the same switch ends mapping mode, and closing is when the placement has to
  // be kept.
  UserClick(*view.KnobAt(0)->MapSwitch());
  ASSERT_EQ(OpenDialog(), nullptr);
  // The preferences are read after the queued gui work has run, so a delayed store is also
  // covered.
  PumpRole(kThreadRoleGui);
  TKorvaneSongViewsPrefs& prefs = *TKorvaneSongViewsPrefs::Instance();
  EXPECT_EQ(prefs.mSubChainMacroMappingDialogPosition.Value(), TPointT<int>(230, 140));
  EXPECT_EQ(prefs.mSubChainMacroMappingDialogSize.Value(), TPointT<int>(opened.mX + 20, opened.mY + 10));

  UserClick(*view.KnobAt(0)->MapSwitch());
  // The dialog is fetched again, since the one opened now need not be the object from before.
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->NativeWindow()->GetOuterPosition(), TPointT<int>(230, 140));
  EXPECT_EQ(dialog->NativeWindow()->GetSize(), TPointT<int>(opened.mX + 20, opened.mY + 10));
}

TEST_F(SubChainMacroMappingTest, ALongDeviceNameFallsBackToItsShortName) {
  Map(0, mFilter->Frequency());
  {
    const TManeuverScope step(mSong.Get());
    mFilter->mCustomDeviceName = TString(u"A Filter With A Much Longer Name Than The Link Has Room For");
  }
  TRodudiDeviceView& view = ShowRodudi();
  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->List()->Rows().size(), 1u);
  const std::string text = Text(dialog->List()->Rows()[0]->Link()->TextView()->Text());
  // The device part of the link is replaced by the short name, and the parameter's name must
  // survive in full, as it tells the rows of one device apart.
  EXPECT_EQ(text.find("Much Longer"), std::string::npos) << text;
  EXPECT_NE(text.find(Text(mFilter->Frequency().DisplayName().Value())), std::string::npos) << text;
}

TEST_F(SubChainMacroMappingTest, TheSplittersDialogNamesItAndItsLinkSelectsTheChainOfTheTarget) {
  TSplitterDevice& splitter = NewEffect<TSplitterDevice>();
  TFilter3Device* hidden = nullptr;
  {
    const TManeuverScope step(mSong.Get());
    const TPtr<TFilter3Device> filter = new TFilter3Device();
    // The filter goes into chain 1 while chain 0 is the visible one, so the link has to switch
    // chains to show its target.
    splitter.Chain(1).InsertDevice(filter.Get(), 0, true);
    // The counted pointer ends with this block. From then on the chain keeps the filter alive and
    // the raw pointer is just a way to reach it.
    hidden = filter.Get();
  }
  TSplitterDeviceView& view = ShowView<TSplitterDeviceView>(splitter);
  ASSERT_EQ(splitter.mCurrentlyVisibleChain.Value(), 0);
  UserClick(*view.KnobAt(0)->MapSwitch());
  TSubChainDeviceMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Title(*dialog), "Splitter 'Macro 1' Mappings");
  EXPECT_EQ(Text(dialog->List()->OverlayText()),
            "No mappings present.\nClick on a highlited parameter within the Splitter to create a mapping.");
  {
    const TManeuverScope step(mSong.Get());
    const TPtr<TSubChainDeviceMacroMapping> mapping = new TSubChainDeviceMacroMapping();
    mapping->SetDestination(&splitter.Macro(0), &hidden->Frequency());
    splitter.Macro(0).AddMapping(mapping.Get());
  }
  ASSERT_EQ(dialog->List()->Rows().size(), 1u);
  // Cleared so that the Undo below can take back nothing but the chain switch made by the click on
  // the link.
  mSong->ClearUndoHistory();
  ClickInDialog(*dialog, *dialog->List()->Rows()[0]->Link());
  EXPECT_EQ(splitter.mCurrentlyVisibleChain.Value(), 1) << "the chain that holds the target";
  EXPECT_TRUE(view.ChainViewAt(1)->IsVisible());
  mSong->Undo();
  EXPECT_EQ(splitter.mCurrentlyVisibleChain.Value(), 0) << "one undo step";
}

TEST_F(SubChainMacroMappingTest, TheRodudiWithTwoMacrosMappedToAnInnerFilterLooksAsBeforeInMappingMode) {
  Map(0, mFilter->Frequency());
  Map(1, mFilter->Q());
  Map(1, mFilter->Gain());
  {
    // The image depends on this state: one renamed macro and one knob at a quarter of its range.
    // Going through NormalizedToValue keeps the knob's angle the same whatever the macro's range
    // is.
    const TManeuverScope step(mSong.Get());
    mRodudi->Macro(0).DisplayName() = TString(u"Cutoff");
    mRodudi->Macro(1).mValue = mRodudi->Macro(1).NormalizedToValue(0.25f);
  }
  TRodudiDeviceView& view = ShowRodudi();
  // The second macro is put into mapping mode, so the picture shows the filter with Q and Gain
  // mapped to the active macro and Frequency mapped to the other.
  UserClick(*view.KnobAt(1)->MapSwitch());
  ASSERT_NE(OpenDialog(), nullptr);
  // The canvas is as large as the view, while the frame draws from its own origin. Anywhere but at
  // (0, 0) part of the view would be cut off.
  view.SetPosition(0, 0);
  const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
  mFrame->DrawTree(*canvas);
  // The comparison covers the whole view, so an intended change to the look of the knobs, mapping
  // frames or inner filter needs a new reference image.
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/routing/RodudiMappingMode");
}

}  // namespace
