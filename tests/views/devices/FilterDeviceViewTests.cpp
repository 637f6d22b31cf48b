// The device view frame: its geometry, the minimised strip, the frame buttons, double clicks,
// the context menu and dragging, each edit checked in the chain and undone in one step.

#include "views/devices/FilterDeviceView.h"

#include "gui/core/GuiInputState.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/DeviceViewTestSupport.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"

namespace {

using TNames = std::vector<std::string>;

// A chain's content view that adds one entry of its own.
class TTestChainContentView : public TFilterDeviceChainContentView {
public:
  // The entry's action does nothing, as only its name and place are read. LastMenu() puts a dash
  // before an entry that begins a group, so this one reads "-Device Chain" there.
  TContextMenuEntries ChainMenuEntries() override {
    TPtr<TMenuEntry> entry = new TMenuEntry([] {});
    entry->mName = TString(u"Device Chain");
    entry->mBeginsGroup = true;
    return {entry};
  }
};

using FilterDeviceViewTest = DeviceViewTest;

TEST_F(FilterDeviceViewTest, TheFrameLaysOutHeaderButtonsAndContentFromTheContentWidth) {
  const TPtr<TPanelTestView> view = new TPanelTestView(&Device(1));
  // The button row starts at 4 and is 18 + 18 + 15 + 15 + 18 - 4 = 80 wide, so it ends at 84 and
  // the header follows two pixels later at 86. The header's 210 are the content width less 90,
  // which makes it end at 296 and leaves a margin of 4.
  EXPECT_EQ(view->Header()->Position(), TPointT<int>(86, 4));
  EXPECT_EQ(view->Header()->Size(), TPointT<int>(210, 18));
  EXPECT_EQ(view->Size(), TPointT<int>(300, 124));
  EXPECT_EQ(view->ContentView()->Size(), TPointT<int>(300, 124));
  EXPECT_EQ(view->MaximizedRow()->Position(), TPointT<int>(4, 4));
  // Delete and minimise 18 wide, the moves 15, the bypass 18, each overlapping the last by one.
  EXPECT_EQ(view->MaximizedRow()->Width(), 18 + 18 + 15 + 15 + 18 - 4);
  EXPECT_EQ(DeviceViewUtf8(view->Header()->Title()->Text()), "A");

  // A left column moves every part right by its width.
  TPtr<TView> column = new TView();
  // With a column of 20 the header moves from 86 to 106 and the row from 4 to 24. The frame grows
  // to 320 rather than squeezing the content, so the header is still 210 wide.
  column->SetSize(20, 124);
  const TPtr<TPanelTestView> shifted = new TPanelTestView(&Device(1), column.Get());
  EXPECT_EQ(shifted->Header()->Position(), TPointT<int>(106, 4));
  EXPECT_EQ(shifted->Header()->Width(), 210);
  EXPECT_EQ(shifted->MaximizedRow()->Position(), TPointT<int>(24, 4));
  EXPECT_EQ(shifted->ContentView()->Position(), TPointT<int>(20, 0));
  EXPECT_EQ(shifted->Width(), 320);
  // -1 asks for the default header width. The column comes off the 200 given here, so the header
  // gets 200 - 20 - 90 = 90.
  shifted->SetContentWidth(200, -1);
  EXPECT_EQ(shifted->Header()->Width(), 200 - 20 - 90) << "a default header leaves the column out";
}

TEST_F(FilterDeviceViewTest, HeaderTitlesTakeThePartAfterTheLastColonAndAreNeverEmpty) {
  const struct {
    const char16_t* mCustomName;
    const char* mTitle;
  } cases[] = {
      {u"VST3: Acme Verb", "Acme Verb"},
      {u"VST: Acme: \tPlate ", "Plate"},
      {u"Odd:", "Odd:"},
      {u"VST: Acme:", "VST: Acme:"},
      {u"Prefix:   ", "Prefix:   "},
      {u"Plain", "Plain"},
  };
  // One view serves all the cases, so the checks also prove that a rename reaches a header that
  // already exists. A title is trimmed on both sides, as " \tPlate " gives "Plate". If nothing but
  // blanks follows the last colon, the whole name is kept untouched: "Prefix:   " keeps its
  // trailing spaces, and "VST: Acme:" does not fall back to its first colon.
  const TPtr<TPanelTestView> view = new TPanelTestView(&Device(1));
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mTitle);
    Device(1).mCustomDeviceName = TString(testCase.mCustomName);
    EXPECT_EQ(DeviceViewUtf8(view->HeaderTitle()), testCase.mTitle);
    EXPECT_EQ(DeviceViewUtf8(view->Header()->Title()->Text()), testCase.mTitle) << "the header follows renames";
  }
  // Blank names fall back to the device's own display name.
  for (const char16_t* blank : {u"   ", u"\t", u""}) {
    Device(1).mCustomDeviceName = TString(blank);
    EXPECT_EQ(DeviceViewUtf8(view->HeaderTitle()).substr(0, 10), "Panel Test");
  }
}

TEST_F(FilterDeviceViewTest, TheMinimisedStripShowsItsButtonsTheNameAndATooltipOnlyWhenShortened) {
  TPanelTestView& view = Show(Device(1));
  Device(1).mIsMaximized = false;
  EXPECT_FALSE(view.ContentView()->IsVisible());
  EXPECT_FALSE(view.MaximizedRow()->IsVisible());
  EXPECT_TRUE(view.MinimizedRow()->IsVisible());
  // Three buttons overlap by one pixel twice: 18 + 18 + 17 - 2 = 51. The strip adds 8 and is 59
  // wide, which leaves the name a width of 51 again. The name's height is 124 - 30 = 94 from y 26,
  // so it ends at 120, four pixels above the bottom.
  EXPECT_EQ(view.MinimizedRow()->Width(), 18 + 18 + 17 - 2);
  EXPECT_EQ(view.Width(), view.MinimizedRow()->Width() + 8);
  EXPECT_EQ(view.FrameBackground()->Width(), view.Width());
  EXPECT_EQ(view.MinimizedNameRect(), TRectT<int>(4, 26, view.Width() - 8, 124 - 30));
  EXPECT_TRUE(view.TooltipText().IsEmpty()) << "a short name fits";
  Device(1).mCustomDeviceName = TString(u"An unusually long device name that needs shortening");
  EXPECT_EQ(DeviceViewUtf8(view.TooltipText()), "An unusually long device name that needs shortening");
  EXPECT_NE(view.AbbreviatedDeviceName(), view.DeviceName());

  Device(1).mIsMaximized = true;
  EXPECT_TRUE(view.TooltipText().IsEmpty()) << "maximised: no tooltip";
  EXPECT_EQ(view.Width(), 300);
}

TEST_F(FilterDeviceViewTest, ABypassedMinimisedDeviceShowsTheVerticalLine) {
  TPanelTestView& view = Show(Device(1));
  Device(1).mIsMaximized = false;
  const TRectT<int> name = view.MinimizedNameRect();
  // Below the short name "A", on the middle column.
  const TPointT<int> probe{kViewOrigin.mX + name.mX + name.mWidth / 2, kViewOrigin.mY + name.mY + name.mHeight - 3};
  // Each call draws the whole tree on a fresh canvas, so nothing from an earlier drawing can be
  // left in the pixel.
  const auto pixel = [&] {
    const TPtr<TSurface> canvas = Canvas(400, 300);
    mFrame->DrawTree(*canvas);
    return PixelAt(*canvas, probe.mX, probe.mY);
  };
  // Read before the bypass: if the pixel had the font colour all along, finding it afterwards
  // would prove nothing, so the last check compares this reading too.
  const TColor active = pixel();
  Device(1).SetActiveAudioValue(false);
  EXPECT_EQ(pixel(), TSkinColors::Instance()->mBody_Font.Value());
  EXPECT_NE(active, TSkinColors::Instance()->mBody_Font.Value());
}

TEST_F(FilterDeviceViewTest, GoldenPanels) {
  TPanelTestView& view = Show(Device(1));
  view.SetPosition(0, 0);
  Chain().SelectDevice(&Device(1));
  const TPtr<TSurface> maximised = Canvas(300, 124);
  mFrame->DrawTree(*maximised);
  ExpectSurfaceMatchesGoldenImage(*maximised, "views/DeviceViewMaximized");

  Device(1).mIsMaximized = false;
  Device(1).SetActiveAudioValue(false);
  const TPtr<TSurface> minimised = Canvas(view.Width(), 124);
  mFrame->DrawTree(*minimised);
  ExpectSurfaceMatchesGoldenImage(*minimised, "views/DeviceViewMinimized");
}

TEST_F(FilterDeviceViewTest, InMidiMappingModeTheBypassSwitchShowsItsMappingFrame) {
  TPanelTestView& view = Show(Device(1));
  view.SetPosition(0, 0);
  TFilterDeviceParameter& isActive = *Device(1).IsActiveParameter();
  isActive.AddMidiMapping(TMidiMapping::kControllers, 0, 12);
  // The row's children stand in the order of the layout: 0 deletes, 1 minimises, 2 and 3 move, 4
  // is the bypass. The tests reach several buttons by these indices, so a new button in between
  // would shift them.
  auto& bypass = static_cast<TControl&>(*view.MaximizedRow()->ChildAt(4));
  auto* frame = dynamic_cast<TMidiMappingFrame*>(bypass.MappingFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Parameter(), &isActive);
  EXPECT_FALSE(frame->IsVisible());
  TBaseViewsPrefs::Instance()->mMappingFrameMode.SetEnumValue(TBaseViewsPrefs::kMappingModeMidi);
  EXPECT_TRUE(frame->IsVisible());
  EXPECT_EQ(DeviceViewUtf8(frame->LabelText()), "[*]") << "18 pixels wide";
  ClickCentreOf(*frame);
  EXPECT_TRUE(frame->IsSelected());
  EXPECT_TRUE(Device(1).IsActive()) << "the frame takes the click, not the switch";
  const TPtr<TSurface> canvas = Canvas(100, 30);
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/DeviceViewMidiMapping");
  // Ending the mode also drops the selection made by the click; switching the preference back
  // would hide the frame and leave it selected.
  EndParameterMappingMode();
}

TEST_F(FilterDeviceViewTest, MinimiseTogglesAndItsRightClickMaximisesOnlyThisDeviceInOneStep) {
  TPanelTestView& view = Show(Device(2));
  Device(0).mIsMaximized = true;
  Device(2).mIsMaximized = true;
  TButton& minimise = static_cast<TButton&>(*view.MaximizedRow()->ChildAt(1));
  ClickCentreOf(minimise);
  // ChainState() gives the devices' names in order and marks a minimised one with a trailing
  // underscore, so "B_" is the only change the left click makes.
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B_", "C", "D"}));
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));

  // The others minimised, this one maximised, the mixer left alone.
  Device(4).mIsMaximized = false;
  Device(2).mIsMaximized = false;
  Device(2).mIsMaximized = true;
  // The set-up above must not stay in the history: with it gone the right click is the only thing
  // to undo, which CanUndo() confirms after one Undo().
  mSong->ClearUndoHistory();
  ClickCentreOf(minimise, true);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A_", "B", "C_", "D_"}));
  mSong->Undo();
  // "D" was minimised before the click, so after the undo it must still read "D_": the step
  // restores what each device had and does not simply maximise them all.
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D_"})) << "one step restores every device";
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(FilterDeviceViewTest, MoveButtonsStopAtTheMixerAndTheirRightClickGoesAllTheWay) {
  TPanelTestView& view = Show(Device(3));  // "C"
  EXPECT_TRUE(view.MoveLeftButton()->IsEnabled());
  ClickCentreOf(*view.MoveLeftButton(), true);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "C", "A", "B", "D"}));
  view.UpdateMoveButtons();
  EXPECT_FALSE(view.MoveLeftButton()->IsEnabled()) << "index 1 is the first place after the mixer";
  EXPECT_TRUE(view.MoveRightButton()->IsEnabled());
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"})) << "the repeated moves are one step";

  view.UpdateMoveButtons();
  ClickCentreOf(*view.MoveRightButton());
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "D", "C"}));
  view.UpdateMoveButtons();
  EXPECT_FALSE(view.MoveRightButton()->IsEnabled()) << "the last device";
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));
}

TEST_F(FilterDeviceViewTest, MovingLeftInAChainWithoutMixerReachesIndexZero) {
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  Chain().InsertDevice(rodudi.Get(), Chain().DeviceCount(), true);
  // A rodudi's inner chain starts with no mixer, so "X" takes index 0 and "Z" index 2. The limit
  // for moving left is thus 0 here and 1 in the main chain.
  TFilterDeviceContainer& inner = rodudi->Chain(0);
  AppendPanel(inner, "X");
  AppendPanel(inner, "Y");
  TPanelTestDevice* z = AppendPanel(inner, "Z");
  mSong->ClearUndoHistory();
  TPanelTestView& view = Show(*z);
  ClickCentreOf(*view.MoveLeftButton(), true);
  EXPECT_EQ(inner.IndexOfDevice(z), 0);
  view.UpdateMoveButtons();
  EXPECT_FALSE(view.MoveLeftButton()->IsEnabled());
  mSong->Undo();
  EXPECT_EQ(DeviceViewUtf8(inner.GetDevice(2)->mCustomDeviceName.Value()), "Z");
}

TEST_F(FilterDeviceViewTest, DeleteRemovesTheDeviceSelectsItsNeighbourAndUndoBringsItBack) {
  TPanelTestView& view = Show(Device(4));  // "D", the last
  ClickCentreOf(*view.MaximizedRow()->ChildAt(0));
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C"}));
  // "D" was at index 4 with nothing to its right, so the selection falls to the left neighbour,
  // "C" at 3.
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 3);
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));
}

TEST_F(FilterDeviceViewTest, DoubleClicksToggleOnFreeSpaceOnlyAndPressesSelect) {
  TPanelTestView& view = Show(Device(1));
  // As the window reports one: a click, then the double click and its release.
  const auto doubleClickAt = [this](const TPointT<int>& at) {
    LetTimePass();
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
    DoubleClick(at.mX, at.mY);
    Release(at.mX, at.mY);
  };
  doubleClickAt(CentreOf(*view.mSlider));
  EXPECT_TRUE(Device(1).mIsMaximized.Value()) << "the slider keeps its double click";

  const TPointT<int> free{kViewOrigin.mX + 220, kViewOrigin.mY + 100};
  doubleClickAt(free);
  EXPECT_FALSE(Device(1).mIsMaximized.Value());
  EXPECT_EQ(view.Width(), view.MinimizedRow()->Width() + 8);
  EXPECT_TRUE(Device(1).mIsSelected.Value()) << "the press selected the device";

  // Minimised, the strip's free space below its buttons.
  doubleClickAt({kViewOrigin.mX + 20, kViewOrigin.mY + 100});
  EXPECT_TRUE(Device(1).mIsMaximized.Value());
  // Two double clicks changed the state, from maximised to minimised and back, and each is a step
  // of its own: the first undo gives the minimised state again, the second the maximised one.
  mSong->Undo();
  EXPECT_FALSE(Device(1).mIsMaximized.Value());
  mSong->Undo();
  EXPECT_TRUE(Device(1).mIsMaximized.Value());
}

TEST_F(FilterDeviceViewTest, TheBypassSwitchTogglesTheActiveValueAndReportsTheEdit) {
  std::vector<bool> flags;
  // The callback captures nothing and gets its vector through the context pointer. A failed assert
  // inside it leaves only the lambda, not the test.
  const TParameterEditHook hook{&flags, [](void* context, const std::vector<TFilterDeviceParameter*>& edited,
                                           bool rightButton) {
                                  ASSERT_EQ(edited.size(), 1u);
                                  static_cast<std::vector<bool>*>(context)->push_back(rightButton);
                                }};
  InstallParameterEditHook(&hook);
  TPanelTestView& view = Show(Device(1));
  TView& bypass = *view.MaximizedRow()->ChildAt(4);
  {
    // As the window's mouse routing does: each event inside a step of the song.
    const TManeuverScope step(mSong.Get());
    ClickCentreOf(bypass);
  }
  EXPECT_FALSE(Device(1).IsActive());
  EXPECT_EQ(flags, std::vector<bool>{false});
  mSong->Undo();
  EXPECT_TRUE(Device(1).IsActive());
  // The hook's context points at the local vector, so it has to be uninstalled before the test
  // returns.
  InstallParameterEditHook(nullptr);
}

TEST_F(FilterDeviceViewTest, TheMixersMenuIsReducedAndPasteFollowsTheClipboard) {
  TPanelTestView& view = Show(Device(0));
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  // In these lists a dash marks the start of a group and "(off)" a disabled entry. The mixer's
  // menu has nothing that would cut, copy, delete, rename or bypass it.
  EXPECT_EQ(view.LastMenu(), (TNames{"Init Settings", "-Paste(off)", "-Minimize All", "Maximize All"}));

  // Constructing the object is enough to make it the clipboard in use, as nothing here hands it
  // over. One byte of content enables Paste, and a second right click builds the menu that shows
  // it.
  TTestDeviceClipboard clipboard;
  clipboard.mBytes = {1};
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  EXPECT_EQ(view.LastMenu(), (TNames{"Init Settings", "-Paste", "-Minimize All", "Maximize All"}));
}

TEST_F(FilterDeviceViewTest, OtherDevicesGetTheFullMenuAndTheChainAddsItsEntries) {
  TPanelTestView& view = Show(Device(2));
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  EXPECT_TRUE(Device(2).mIsSelected.Value()) << "the menu's device is selected";
  const TNames full{"Cut",           "Copy",     "Paste(off)",           "-Delete",     "Rename",
                    "-Bypass/Activate", "-Copy Settings", "Paste Settings(off)", "Init Settings", "-Minimize All",
                    "Maximize All"};
  EXPECT_EQ(view.LastMenu(), full) << "outside a chain's content: no extra entries";

  static_cast<TPanelTestDevice&>(Device(2)).mHasExternalEditor = true;
  const TPtr<TTestChainContentView> content = new TTestChainContentView();
  content->SetSize(400, 300);
  mFrame->InsertChild(content.Get(), mFrame->ChildCount());
  TPanelTestView& inside = Show(Device(2), content.Get());
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  const TNames names = inside.LastMenu();
  // Eleven entries grow to thirteen. The editor entry comes right after "-Bypass/Activate" at
  // index 5, so it is 6, and the chain's entry lands at 10, before the closing pair at 11 and 12.
  ASSERT_EQ(names.size(), full.size() + 2);
  EXPECT_EQ(names[6], "Open External Editor");
  EXPECT_EQ(names[names.size() - 3], "-Device Chain") << "the chain's entries before the last group";
  EXPECT_EQ(names[names.size() - 2], "-Minimize All");
  mFrame->RemoveChild(mView.Get());
  content->RemoveChild(mView.Get());
  mFrame->RemoveChild(content.Get());
  mView = nullptr;
}

TEST_F(FilterDeviceViewTest, MenuEntriesEditTheChainInOneUndoStep) {
  TPanelTestView& view = Show(Device(2));
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  // Entries are run by name from the menu last opened, so one right click serves all three
  // commands of this test.
  view.RunLastMenuEntry("Minimize All");
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A_", "B_", "C_", "D_"}));
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));

  LetTimePass();
  view.RunLastMenuEntry("Bypass/Activate");
  EXPECT_FALSE(Device(2).IsActive());
  LetTimePass();
  view.RunLastMenuEntry("Delete");
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "C", "D"}));
  // Two steps to undo, the later first: "B" returns bypassed, as it was when deleted, and the
  // second undo makes it active.
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));
  EXPECT_TRUE(Device(2).IsActive());
}

TEST_F(FilterDeviceViewTest, CutKeepsTheDeviceOnTheClipboardAndDeletesNothingWithoutOne) {
  TPanelTestView& view = Show(Device(2));
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  view.RunLastMenuEntry("Cut");
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"})) << "no clipboard: nothing is lost";

  TTestDeviceClipboard clipboard;
  LetTimePass();
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  view.RunLastMenuEntry("Cut");
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "C", "D"}));
  EXPECT_TRUE(clipboard.HasContent());
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));

  // The cut device comes back after the selected one (undo brought back a new document: the
  // chain view would show it with a new view).
  TPanelTestView& restored = Show(Device(2));
  LetTimePass();
  ClickAt(kViewOrigin.mX + 200, kViewOrigin.mY + 100, true);
  restored.RunLastMenuEntry("Paste");
  // The selected "B" is at index 2, so the pasted one goes in at 3 and takes the selection.
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "B", "C", "D"}));
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 3);
}

TEST_F(FilterDeviceViewTest, DraggingTheHeaderStartsAnExistingDeviceDrag) {
  TPanelTestView& view = Show(Device(1));
  const TPointT<int> header = CentreOf(*view.Header());
  Press(header.mX, header.mY);
  EXPECT_TRUE(view.HasMouseCapture());
  Drag(header.mX + 1, header.mY);
  EXPECT_EQ(CurrentDragContent(), nullptr) << "not yet a drag gesture";
  Drag(header.mX + 20, header.mY + 2);
  auto* content = dynamic_cast<TExistingFilterDeviceDragContent*>(CurrentDragContent());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->Device(), &Device(1));
  EXPECT_EQ(content->Source(), mFrame.Get()) << "the view's parent";
  EXPECT_EQ(DeviceViewUtf8(content->ContentType()), "ExistingFilterDevice");
  ASSERT_EQ(content->Images().size(), 1u);
  EXPECT_EQ(content->Images()[0].mHotSpot, TPointT<int>(-12, 0));
  // Ends the drag, so that the null check below cannot see this content.
  CancelDragAndDrop();

  // A press on the content is no drag.
  const TPointT<int> free{kViewOrigin.mX + 220, kViewOrigin.mY + 100};
  Press(free.mX, free.mY);
  // 30 pixels is further than the 20 that started a drag from the header, so it is the place of
  // the press that decides and not the distance.
  Drag(free.mX + 30, free.mY);
  EXPECT_EQ(CurrentDragContent(), nullptr);
  Release(free.mX + 30, free.mY);
}

}  // namespace
