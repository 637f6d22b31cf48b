// The Rodudi and Splitter views: the macro count buttons, the widths that follow edit mode and
// the inner chains, the macro mapping mode driven by clicks on map switches and mapping
// frames, the split type texts, drops on the chain selector and registration.

#include "views/devices/routing/RodudiDeviceView.h"
#include "views/devices/routing/SplitterDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/keyboard/KeyboardKey.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/DragContent.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/RodudiDevice.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceChainView.h"
#include "views/devices/routing/SubChainDeviceMacroMappingKnobView.h"

#include <string>
#include <vector>

namespace {

// The tests share two process-wide singletons, the mapping mode in TBaseViewsPrefs and its owner
// in TMidiMappingFrameStatics, next to the undo history of the song. The helpers read that state,
// make edits inside a TManeuverScope and click as a user would. Most tests clear the history after
// their preparation, so that CanUndo speaks for the action under test alone.
class RoutingDeviceViewsTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    for (const char* name : {"Minus", "Plus", "ConnectionOpen", "ConnectionClosed", "Prehear"}) {
      // Each icon has a bar along row 4, and those whose name does not begin with M get column 4
      // as well, so Minus is a dash and the others are crosses. The open and closed connection
      // have equal pixels and are told apart by their bitmap pointers.
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [name](int x, int y) { return (y == 4 || (name[0] != 'M' && x == 4)) ? 255 : 0; });
    }
    // The frame is wide enough for the separate control that the mapping test places at x 1200,
    // clear of the device view.
    mFrame->SetSize(1800, 300);
    // The inner chains build their device views through the factory.
    RegisterFilterDeviceViewFactory();
  }
  void TearDown() override {
    mControls.clear();
    // The views are taken out and released before the factory that the inner chains build their
    // device views through.
    for (const TPtr<TView>& view : mPlaced) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    ReleaseFilterDeviceViewFactory();
    EffectDeviceViewTest::TearDown();
  }

  static TBaseViewsPrefs::TMappingMode Mode() { return TBaseViewsPrefs::Instance()->mMappingFrameMode.EnumValue(); }
  // The owner is a bare address, compared with that of the view that opened the mode; it is null
  // when no view holds it.
  static const void* ModeOwner() { return TMidiMappingFrameStatics::Instance()->mModeContext; }

  // A user edit of a device value outside the view (the undo history stays clean).
  template <class TValueType, class T>
  void Set(TValueType& value, T to) {
    const TManeuverScope step(mSong.Get());
    value = to;
  }

  // A mapping frame over a control of its own, as a device view inside the chain has it.
  TMidiMappingFrame& FrameFor(TFilterDeviceParameter& parameter, int x, int y) {
    const TPtr<TButton> control = new TButton();
    control->SetPosition(x, y);
    control->SetSize(60, 18);
    auto* frame = new TMidiMappingFrame(&parameter);
    control->SetMappingFrame(frame);
    mFrame->InsertChild(control.Get(), mFrame->ChildCount());
    // The list keeps the control referenced after the local pointer is gone, so the test can go on
    // using the frame.
    mControls.push_back(control);
    return *frame;
  }

  // The switch shows one of its buttons at a time; a click on it flips edit mode.
  void ClickEditSwitch(TSwitchButton<bool>& editSwitch) {
    // One of the two buttons is hidden, and a click has to land on the one that shows.
    TButton* shown = editSwitch.OnButton()->IsVisible() ? editSwitch.OnButton() : editSwitch.OffButton();
    const bool before = editSwitch.IsOn();
    UserClick(*shown);
    // A failed assertion here leaves this helper but not the test that called it, which would go
    // on with the switch unchanged.
    ASSERT_NE(editSwitch.IsOn(), before);
  }

  // The list is returned by value and holds references, so a copy taken before an edit can be
  // compared with the list after an undo.
  static std::vector<TPtr<TSubChainDeviceMacroMapping>> MappingsOf(const TSubChainDevice& device, int macro) {
    return device.Macro(macro).GetMappings();
  }

  std::vector<TPtr<TView>> mControls;
};

TEST_F(RoutingDeviceViewsTest, TheCountButtonsHoldTheMacroCountInItsRangeAsUndoSteps) {
  struct TCase {
    bool mSplitter;
    int mStart;
    bool mPlus;
    int mExpected;
  };
  // The Rodudi holds 1 to 8 macros and the Splitter 1 to 16. The cases at a limit expect the count
  // to stay, and the others expect one step, such as 4 to 5 or 8 to 9.
  const TCase cases[] = {{false, 1, false, 1}, {false, 8, true, 8}, {false, 4, true, 5},
                         {true, 16, true, 16}, {true, 8, true, 9},  {true, 1, false, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.mSplitter ? "Splitter " : "Rodudi ") + std::to_string(c.mStart) +
                 (c.mPlus ? " + 1" : " - 1"));
    TSubChainDevice& device = c.mSplitter ? static_cast<TSubChainDevice&>(NewEffect<TSplitterDevice>())
                                          : static_cast<TSubChainDevice&>(NewEffect<TRodudiDevice>());
    Set(device.mNumActiveMacros, c.mStart);
    // Making the device and setting its count may leave undo steps, which would make the CanUndo
    // check below true even at a limit.
    mSong->ClearUndoHistory();
    // The downcasts are valid because the same flag chose the device's class above.
    TSubChainDeviceView& view =
        c.mSplitter ? static_cast<TSubChainDeviceView&>(ShowView<TSplitterDeviceView>(static_cast<TSplitterDevice&>(device)))
                    : static_cast<TSubChainDeviceView&>(ShowView<TRodudiDeviceView>(static_cast<TRodudiDevice&>(device)));
    ASSERT_EQ(view.KnobCount(), c.mStart);
    ASSERT_TRUE(view.PlusButton()->IsVisible()) << "edit mode is on by default";
    UserClick(c.mPlus ? *view.PlusButton() : *view.MinusButton());
    EXPECT_EQ(device.mNumActiveMacros.Value(), c.mExpected);
    EXPECT_EQ(view.KnobCount(), c.mExpected);
    // Macro indices start at 0, so with five knobs the last one has index 4.
    EXPECT_EQ(view.KnobAt(view.KnobCount() - 1)->MacroIndex(), c.mExpected - 1);
    // A click at the limit must not leave an empty undo step behind.
    EXPECT_EQ(mSong->CanUndo(), c.mExpected != c.mStart);
    if (mSong->CanUndo()) {
      mSong->Undo();
      EXPECT_EQ(view.KnobCount(), c.mStart) << "undo takes the knob back";
    }
  }
}

TEST_F(RoutingDeviceViewsTest, ACorruptActiveMacroCountBuildsNoMoreKnobsThanMacros) {
  for (int stored : {5000, -3, 0}) {
    SCOPED_TRACE(stored);
    TRodudiDevice& device = NewEffect<TRodudiDevice>();
    // The bad count is stored before the view exists, as a loaded device would bring it.
    device.mNumActiveMacros.SetValue(stored);
    TRodudiDeviceView& view = ShowView<TRodudiDeviceView>(device);
    // 5000 comes down to the Rodudi's 8 macros, while -3 and 0 both give 1, so at least one knob
    // is built.
    EXPECT_EQ(view.KnobCount(), stored > 8 ? 8 : 1);
  }
}

TEST_F(RoutingDeviceViewsTest, TheRodudiWidthFollowsEditModeAndTheInnerChain) {
  TRodudiDevice& device = NewEffect<TRodudiDevice>();
  Set(device.mNumActiveMacros, 1);
  TRodudiDeviceView& view = ShowView<TRodudiDeviceView>(device);
  const int area = view.MacroArea()->Width();
  EXPECT_EQ(area, TSubChainDeviceView::kMacroAreaMinimumWidth) << "one knob is narrower than the minimum";
  EXPECT_EQ(view.MacroArea()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.MacroArea()->Height(), 90);
  EXPECT_EQ(view.Header()->Width(), 152);

  TRodudiDeviceChainView& chain = *view.InnerChainView();
  EXPECT_TRUE(chain.IsVisible());
  EXPECT_EQ(Text(chain.Content()->Title()), "DSP Chain");
  EXPECT_EQ(chain.Content()->Spacing(), -4);
  EXPECT_TRUE(chain.Content()->IsShowingDropHint()) << "Drop\\ndevices\\nhere";
  EXPECT_FALSE(chain.Content()->IsMixerVisible());
  EXPECT_EQ(chain.FocusOnClickMode(), 2);
  EXPECT_EQ(chain.Position().mX, area);
  // The chain begins where the macro area ends, so the device is as wide as the two together while
  // editing.
  EXPECT_EQ(view.ContentWidth(), area + chain.Width());
  const int emptyChainWidth = chain.Width();

  ClickEditSwitch(*view.EditSwitch());
  ASSERT_FALSE(device.mShowDevices.Value());
  EXPECT_FALSE(chain.IsVisible());
  EXPECT_FALSE(view.MinusButton()->IsVisible());
  EXPECT_FALSE(view.KnobAt(0)->MapSwitch()->IsVisible());
  // With the chain hidden its width no longer counts, and 4 pixels remain to the right of the
  // macro area.
  EXPECT_EQ(view.ContentWidth(), area + 4);
  // Switching edit mode is an undoable edit of mShowDevices, and the view must follow the undo as
  // it followed the click.
  mSong->Undo();
  EXPECT_EQ(view.ContentWidth(), area + emptyChainWidth);

  // A device inserted inside widens the outer device in the same pass.
  {
    const TManeuverScope step(mSong.Get());
    AppendPanel(device.Chain(0), "Inner");
  }
  // The scope has closed by now, and the new width is expected without another refresh or tick.
  EXPECT_GT(chain.Width(), emptyChainWidth);
  EXPECT_EQ(view.ContentWidth(), area + chain.Width());
  EXPECT_FALSE(chain.Content()->IsShowingDropHint());
  mSong->Undo();
  EXPECT_EQ(chain.Width(), emptyChainWidth);
  EXPECT_EQ(view.ContentWidth(), area + emptyChainWidth);

  // Many knobs widen the area beyond the minimum, and the header with it.
  Set(device.mNumActiveMacros, 8);
  EXPECT_GT(view.MacroArea()->Width(), area);
  EXPECT_EQ(view.Header()->Width(), view.MacroArea()->Width() - 90);
  // The inner chain has to move along with the wider area, or the added knobs would lie beneath
  // it.
  EXPECT_EQ(chain.Position().mX, view.MacroArea()->Width());
}

// A device dragged from the list over an empty inner chain frames the chain until the drag
// leaves it; the frame is drawn over the chain view, so the whole window is drawn each time.
TEST_F(RoutingDeviceViewsTest, ADeviceDraggedOverAnEmptyInnerChainFramesItWhileItIsOver) {
  for (const bool splitter : {false, true}) {
    SCOPED_TRACE(splitter ? "Splitter" : "Rodudi");
    TFilterDeviceChainView* chain = nullptr;
    if (splitter) {
      chain = ShowView<TSplitterDeviceView>(NewEffect<TSplitterDevice>()).ChainViewAt(0);
    } else {
      chain = ShowView<TRodudiDeviceView>(NewEffect<TRodudiDevice>()).InnerChainView();
    }
    ASSERT_TRUE(chain->Content()->IsShowingDropHint());
    const TRectT<int> rect = chain->AbsoluteRect();
    // The frame's bottom edge, away from the insertion bar at the chain's start.
    const int bottom = rect.mY + 4 + TFilterDeviceChainView::kDragHighlightHeight;
    // Draws the whole frame again and counts the columns in which at least one of four rows around
    // the edge differs from the earlier drawing. The rows run from bottom - 3 to bottom, and 12
    // columns at either end are left out.
    const auto framedColumns = [&](const TSurface& before) {
      const TPtr<TSurface> now = Canvas(mFrame->Width(), mFrame->Height());
      mFrame->DrawTree(*now);
      int framed = 0;
      for (int x = rect.mX + 12; x < rect.mX + rect.mWidth - 12; ++x) {
        bool changed = false;
        for (int y = bottom - 3; y < bottom + 1; ++y) {
          changed = changed || PixelAt(*now, x, y) != PixelAt(before, x, y);
        }
        framed += changed ? 1 : 0;
      }
      return framed;
    };
    const TPtr<TSurface> before = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*before);
    // This equals the number of columns the loop visits: a chain 100 wide is scanned from 12 to
    // 87, which is 76 columns.
    const int columns = rect.mWidth - 24;

    // What the window's drag loop does while a device from the list passes over the chain.
    const TPtr<TPanelTestDevice> fresh(new TPanelTestDevice());
    const TPtr<TNewFilterDeviceDragContent> drag(
        new TNewFilterDeviceDragContent(nullptr, fresh.Get(), TDevicePresetRef(), {}));
    TFilterDeviceChainContentView& content = *chain->Content();
    const TPointT<int> centre = CentreOf(*chain);
    // The content must be what the window would find at this point; otherwise the direct calls
    // below would test a path that a real drag does not take.
    ASSERT_EQ(FindDropTarget(mFrame.Get(), centre.mX, centre.mY, drag.Get(), kDragMove), &content);
    content.OnDragEnter(centre.mX, centre.mY, drag.Get());
    content.OnDragMove(centre.mX + 2, centre.mY, drag.Get());
    EXPECT_EQ(framedColumns(*before), columns) << "the whole bottom edge of the frame";

    // The drag leaves to a point 2 pixels below the chain, and the drawing must match the first
    // one again in all scanned columns.
    content.OnDragLeave(centre.mX, rect.mY + rect.mHeight + 2, drag.Get());
    EXPECT_EQ(framedColumns(*before), 0) << "the frame goes with the drag";
  }
}

TEST_F(RoutingDeviceViewsTest, MappingAMacroByClicksMapsTheTargetAndDeleteRemovesIt) {
  TRodudiDevice& device = NewEffect<TRodudiDevice>();
  TPanelTestDevice* inner = nullptr;
  {
    const TManeuverScope step(mSong.Get());
    inner = AppendPanel(device.Chain(0), "Inner");
    // The gain is set to 0.8 in advance so that the macro's starting value can be recognised
    // further down.
    inner->mpGain->mValue = 0.8f;
  }
  mSong->ClearUndoHistory();
  TRodudiDeviceView& view = ShowView<TRodudiDeviceView>(device);
  TMidiMappingFrame& frame = FrameFor(*inner->mpGain, 1200, 200);

  UserClick(*view.KnobAt(1)->MapSwitch());
  // One click has to set three things together: the macro index in the device, the global mode and
  // the view as its owner.
  EXPECT_EQ(device.mMappingMacroIndex.Value(), 1);
  EXPECT_EQ(Mode(), TBaseViewsPrefs::kMappingModeMacro);
  EXPECT_EQ(ModeOwner(), &view);
  EXPECT_TRUE(view.KnobAt(1)->IsMapSwitchOn());
  EXPECT_FALSE(view.KnobAt(0)->IsMapSwitchOn());
  EXPECT_TRUE(frame.ShouldBeVisible()) << "the inner device's parameter is mappable";
  // The copy is taken after the mode opens and just before the frame is clicked, so it is the
  // state that one undo must bring back.
  const std::vector<TPtr<TSubChainDeviceMacroMapping>> before = MappingsOf(device, 1);
  mSong->ClearUndoHistory();

  UserClick(frame);
  const std::vector<TPtr<TSubChainDeviceMacroMapping>> mapped = MappingsOf(device, 1);
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0]->GetDestinationParameter(), inner->mpGain.Get());
  // The comparison is made on the normalized value, since the macro's own range may differ from
  // that of the gain.
  EXPECT_FLOAT_EQ(device.Macro(1).ValueToNormalized(device.Macro(1).mValue.Value()), 0.8f)
      << "the first mapping starts the macro where the target stands";
  // Names count from 1 while indices count from 0, so macro index 1 is "Macro 2".
  EXPECT_EQ(DeviceViewUtf8(device.MacroNamesMapping(inner->mpGain.Get())), "Macro 2");

  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(MappingsOf(device, 1), before) << "undo restores the mapping list exactly";
  mSong->Redo();
  // Redo is needed before the next part, which clicks a frame that is already mapped.
  ASSERT_EQ(MappingsOf(device, 1).size(), 1u);

  // Selecting the mapped frame again maps nothing twice; Delete removes the mapping.
  UserClick(frame);
  EXPECT_EQ(MappingsOf(device, 1).size(), 1u);
  ASSERT_NE(GetSelectedMappingFrame(), nullptr);
  {
    // The key handler is called directly and not through the window, so the test opens the scope
    // for its edit itself.
    const TManeuverScope step(mSong.Get());
    EXPECT_TRUE(HandleMappingFrameKey(TKeyboardKey(TKeyboardKey::DeleteKeyCode(), 0)));
  }
  EXPECT_TRUE(MappingsOf(device, 1).empty());
  EXPECT_EQ(GetSelectedMappingFrame(), nullptr);

  // The switch again ends the mode.
  UserClick(*view.KnobAt(1)->MapSwitch());
  EXPECT_EQ(device.mMappingMacroIndex.Value(), -1);
  EXPECT_EQ(Mode(), TBaseViewsPrefs::kMappingModeNone);
  EXPECT_EQ(ModeOwner(), nullptr);
}

TEST_F(RoutingDeviceViewsTest, EachWayOutOfEditingOrOfTheMacroEndsTheMappingMode) {
  TRodudiDevice& device = NewEffect<TRodudiDevice>();
  Set(device.mNumActiveMacros, 8);
  TRodudiDeviceView& view = ShowView<TRodudiDeviceView>(device);

  UserClick(*view.KnobAt(7)->MapSwitch());
  ASSERT_EQ(device.mMappingMacroIndex.Value(), 7);
  // Macro index 7 is the one that minus removes, so the mode would otherwise point at a knob that
  // is gone.
  UserClick(*view.MinusButton());
  EXPECT_EQ(view.KnobCount(), 7);
  EXPECT_EQ(device.mMappingMacroIndex.Value(), -1) << "8 -> 7 while mapping macro 8";
  EXPECT_EQ(Mode(), TBaseViewsPrefs::kMappingModeNone);

  UserClick(*view.KnobAt(2)->MapSwitch());
  UserClick(*view.KnobAt(3)->MapSwitch());
  // Moving from macro 2 to macro 3 changes the index while the owner stays the same view.
  EXPECT_EQ(device.mMappingMacroIndex.Value(), 3) << "another macro of the same view keeps the mode";
  EXPECT_EQ(ModeOwner(), &view);
  ClickEditSwitch(*view.EditSwitch());
  EXPECT_EQ(device.mMappingMacroIndex.Value(), -1) << "edit mode off";
  EXPECT_EQ(Mode(), TBaseViewsPrefs::kMappingModeNone);
  ClickEditSwitch(*view.EditSwitch());
  EXPECT_EQ(device.mMappingMacroIndex.Value(), -1) << "edit mode on does not restart it";

  UserClick(*view.KnobAt(0)->MapSwitch());
  ASSERT_EQ(ModeOwner(), &view);
  {
    // The device is read after its removal from the chain, so the test holds a reference of its
    // own until then.
    const TPtr<TRodudiDevice> keep(&device);
    {
      const TManeuverScope step(mSong.Get());
      Chain().RemoveDevice(&device, true);
    }
    // Showing a view for another device makes the old view go, and with it the mode, whose owner
    // would otherwise be a dead address.
    ShowView<TRodudiDeviceView>(NewEffect<TRodudiDevice>());
    EXPECT_EQ(device.mMappingMacroIndex.Value(), -1) << "the view went";
    EXPECT_EQ(Mode(), TBaseViewsPrefs::kMappingModeNone);
    EXPECT_EQ(ModeOwner(), nullptr);
  }

  // Another mapping mode replaces this one.
  TRodudiDeviceView& next = *dynamic_cast<TRodudiDeviceView*>(mPlaced.back().Get());
  UserClick(*next.KnobAt(0)->MapSwitch());
  ASSERT_EQ(next.SubChainDevice()->mMappingMacroIndex.Value(), 0);
  // The global mode is changed without touching the device, which must still give up its macro
  // index.
  TBaseViewsPrefs::Instance()->mMappingFrameMode.SetEnumValue(TBaseViewsPrefs::kMappingModeMidi);
  EXPECT_EQ(next.SubChainDevice()->mMappingMacroIndex.Value(), -1);
}

TEST_F(RoutingDeviceViewsTest, ASecondRodudiTakesTheMappingModeFromTheFirst) {
  TRodudiDevice& first = NewEffect<TRodudiDevice>();
  TRodudiDevice& second = NewEffect<TRodudiDevice>();
  const TPtr<TRodudiDeviceView> firstView = new TRodudiDeviceView(&first);
  // Both views are held by the test and placed one below the other, since each must be there when
  // the mode changes hands.
  Put(firstView.Get(), 0, 0);
  const TPtr<TRodudiDeviceView> secondView = new TRodudiDeviceView(&second);
  Put(secondView.Get(), 0, 140);

  UserClick(*firstView->KnobAt(0)->MapSwitch());
  ASSERT_EQ(ModeOwner(), firstView.Get());
  UserClick(*secondView->KnobAt(2)->MapSwitch());
  // The two devices have separate indices but share one mode, so the first has to let go while the
  // second keeps the 2 it has just set.
  EXPECT_EQ(first.mMappingMacroIndex.Value(), -1);
  EXPECT_FALSE(firstView->KnobAt(0)->IsMapSwitchOn());
  EXPECT_EQ(second.mMappingMacroIndex.Value(), 2) << "the opening view keeps its own mode";
  EXPECT_EQ(ModeOwner(), secondView.Get());
  EXPECT_EQ(Mode(), TBaseViewsPrefs::kMappingModeMacro);
  EXPECT_TRUE(secondView->KnobAt(2)->IsMapSwitchOn());
}

TEST_F(RoutingDeviceViewsTest, TheSplitTypeNamesTheChainButtonsAndShowsTheFrequencySlider) {
  struct TCase {
    TSplitterDevice::TType mType;
    std::vector<std::string> mTexts;
    bool mFrequency;
  };
  const TCase cases[] = {{TSplitterDevice::kParallel, {"Layer 1", "Layer 2"}, false},
                         {TSplitterDevice::kFrequency, {"Low", "High"}, true},
                         {TSplitterDevice::kMidSide, {"Mid", "Side"}, false}};
  TSplitterDevice& device = NewEffect<TSplitterDevice>();
  TSplitterDeviceView& view = ShowView<TSplitterDeviceView>(device);
  EXPECT_EQ(Text(view.TypeMenu()->Entries().at(1)), "Mid/Side");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mTexts[0]);
    // A type that is already set is not chosen again, so the first pass can check the texts the
    // view opened with.
    if (device.mType.EnumValue() != c.mType) {
      // The enumerator itself is passed as the menu's choice, so the values of the menu and of the
      // type must agree.
      UserChoose(*view.TypeMenu(), c.mType);
    }
    EXPECT_EQ(device.mType.EnumValue(), c.mType);
    EXPECT_EQ(ButtonTexts(*view.ChainSelector()), c.mTexts);
    EXPECT_EQ(view.FrequencySlider()->IsVisible(), c.mFrequency);
    // A newly opened view shows the stored type's texts.
    const TPtr<TSplitterDeviceView> fresh = new TSplitterDeviceView(&device);
    EXPECT_EQ(ButtonTexts(*fresh->ChainSelector()), c.mTexts);
    EXPECT_EQ(fresh->FrequencySlider()->IsVisible(), c.mFrequency);
  }
}

TEST_F(RoutingDeviceViewsTest, TheSplitterWidthFollowsEditModeAndTheSelectedChain) {
  TSplitterDevice& device = NewEffect<TSplitterDevice>();
  {
    const TManeuverScope step(mSong.Get());
    // Both panels go into the chain that is hidden at first, which makes the two chains differ in
    // width and a wrong choice visible in the sums below.
    AppendPanel(device.Chain(1), "Wide 1");
    AppendPanel(device.Chain(1), "Wide 2");
  }
  mSong->ClearUndoHistory();
  TSplitterDeviceView& view = ShowView<TSplitterDeviceView>(device);
  const int area = view.MacroArea()->Width();
  ASSERT_EQ(view.ChainViewCount(), 2);
  EXPECT_EQ(view.SettingsColumn()->Size(), TPointT<int>(248, 90));
  EXPECT_EQ(view.SettingsColumn()->Position(), TPointT<int>(area, 26));
  EXPECT_EQ(view.Gain1Slider()->SliderWidth(), 120);
  EXPECT_TRUE(view.ChainViewAt(0)->IsVisible());
  EXPECT_FALSE(view.ChainViewAt(1)->IsVisible());
  EXPECT_EQ(view.ContentWidth(), area + 248 + view.ChainViewAt(0)->Width());
  // While editing, the header spans the macro area and the 248 of the settings column, less 90;
  // with edit mode off it falls back to the area less 90.
  EXPECT_EQ(view.Header()->Width(), area + 248 - 90);

  UserClick(*view.ChainSelector()->ButtonAt(1));
  EXPECT_EQ(device.mCurrentlyVisibleChain.Value(), 1);
  EXPECT_FALSE(view.ChainViewAt(0)->IsVisible());
  EXPECT_TRUE(view.ChainViewAt(1)->IsVisible());
  EXPECT_GT(view.ChainViewAt(1)->Width(), view.ChainViewAt(0)->Width());
  EXPECT_EQ(view.ContentWidth(), area + 248 + view.ChainViewAt(1)->Width());

  ClickEditSwitch(*view.EditSwitch());
  EXPECT_EQ(view.ContentWidth(), area + 4);
  EXPECT_EQ(view.Header()->Width(), area - 90);
  EXPECT_FALSE(view.ChainViewAt(1)->IsVisible());
  EXPECT_FALSE(view.SettingsColumn()->IsVisible()) << "beyond the frame: neither drawn nor clicked";
  const TPointT<int> beyond = CentreOf(*view.ChainSelector());
  // The column is hidden, so its selector must not take a click even at its own centre.
  EXPECT_FALSE(view.ChainSelector()->ContainsPoint(beyond.mX, beyond.mY));
}

TEST_F(RoutingDeviceViewsTest, ADeviceHeldOverTheHiddenChainsButtonSelectsItAndIsAppended) {
  TSplitterDevice& device = NewEffect<TSplitterDevice>();
  {
    const TManeuverScope step(mSong.Get());
    // Under the frequency type the second button reads "High", which is the one the drag is held
    // over.
    device.mType.SetEnumValue(TSplitterDevice::kFrequency);
    AppendPanel(device.Chain(1), "Existing");
  }
  mSong->ClearUndoHistory();
  TSplitterDeviceView& view = ShowView<TSplitterDeviceView>(device);
  TSwitchButtonField<int>& selector = *view.ChainSelector();
  ASSERT_EQ(Text(selector.ButtonAt(1)->Text()), "High");
  const TPointT<int> high = CentreOf(*selector.ButtonAt(1));

  const TPtr<TPanelTestDevice> fresh(new TPanelTestDevice());
  const TPtr<TNewFilterDeviceDragContent> drag(
      new TNewFilterDeviceDragContent(nullptr, fresh.Get(), TDevicePresetRef(), {}));
  ASSERT_TRUE(selector.AcceptsDrop(high.mX, high.mY, drag.Get(), 0));
  selector.OnDragEnter(high.mX, high.mY, drag.Get());
  Tick(400);
  EXPECT_EQ(device.mCurrentlyVisibleChain.Value(), 0) << "400 ms";
  // The ticks now add up to 501 and after the next one to 601, past the 500 needed, whereas at 400
  // the first chain was still selected.
  Tick(101);
  Tick(100);
  EXPECT_EQ(device.mCurrentlyVisibleChain.Value(), 1) << "more than 500 ms over High";
  EXPECT_TRUE(view.ChainViewAt(1)->IsVisible());
  // The switch to the other chain is left out of the history, so the undo below answers for the
  // drop alone.
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    selector.OnDrop(high.mX, high.mY, drag.Get(), 0);
  }
  ASSERT_EQ(device.Chain(1).DeviceCount(), 2);
  // The pointers are compared, so the dragged device itself is expected in the chain and not a
  // copy of it.
  EXPECT_EQ(device.Chain(1).GetDevice(1), fresh.Get()) << "appended at the end";
  EXPECT_EQ(device.Chain(0).DeviceCount(), 0);
  EXPECT_EQ(view.ContentWidth(), view.MacroArea()->Width() + 248 + view.ChainViewAt(1)->Width());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.Chain(1).DeviceCount(), 1) << "one undo removes it";
  EXPECT_FALSE(mSong->CanUndo());

  // Another kind of item does nothing.
  view.OnChainSelectorDrop(high.mX, high.mY, nullptr, 0);
  EXPECT_EQ(device.Chain(1).DeviceCount(), 1);
}

TEST_F(RoutingDeviceViewsTest, RevealingAParameterOfTheHiddenChainSelectsThatChain) {
  TSplitterDevice& device = NewEffect<TSplitterDevice>();
  TPanelTestDevice* hidden = nullptr;
  {
    const TManeuverScope step(mSong.Get());
    hidden = AppendPanel(device.Chain(1), "Hidden");
    // The hidden device starts minimized, so the check at the end shows that revealing also opens
    // it.
    hidden->mIsMaximized = false;
  }
  TSplitterDeviceView& view = ShowView<TSplitterDeviceView>(device);
  // The volume belongs to the Splitter and not to a device within a chain, so there is no chain to
  // switch to.
  view.RevealMappedDevice(&device.VolumeChain1());
  EXPECT_EQ(device.mCurrentlyVisibleChain.Value(), 0) << "a parameter of the Splitter itself";
  view.RevealMappedDevice(hidden->mpGain.Get());
  EXPECT_EQ(device.mCurrentlyVisibleChain.Value(), 1);
  EXPECT_TRUE(view.ChainViewAt(1)->IsVisible());
  EXPECT_TRUE(hidden->mIsMaximized.Value());
}

TEST_F(RoutingDeviceViewsTest, AMappedMacrosKnobIsEnabledWhileTheDeviceIsActiveAndDragsAsOneUndoStep) {
  TRodudiDevice& device = NewEffect<TRodudiDevice>();
  TRodudiDeviceView& view = ShowView<TRodudiDeviceView>(device);
  TSubChainDeviceMacroMappingKnobView& knob = *view.KnobAt(2);
  EXPECT_EQ(knob.Macro(), &device.Macro(2));
  EXPECT_EQ(Text(device.Macro(2).DisplayName().Value()), "Macro 3");
  EXPECT_FALSE(knob.Knob()->IsEnabled()) << "a macro without mappings";
  // Holding the open picture keeps its address from being used again, which the pointer
  // comparisons below rely on.
  const TPtr<TBitmap> open(knob.MapSwitch()->RaisedBitmap());
  {
    const TManeuverScope step(mSong.Get());
    // A mapping without a target is enough: the knob goes by whether the macro has mappings at
    // all.
    device.Macro(2).AddMapping(new TSubChainDeviceMacroMapping());
  }
  mSong->ClearUndoHistory();
  EXPECT_TRUE(knob.Knob()->IsEnabled());
  EXPECT_NE(knob.MapSwitch()->RaisedBitmap(), open.Get()) << "the closed connection";
  ExpectValueBoxDragEditsOneUndoStep(*knob.Knob(), device.Macro(2));

  device.IsActiveParameter()->mValue = 0.0f;
  // The knob needs both a mapping and an active device, so it is disabled here although the
  // mapping is still there.
  EXPECT_FALSE(knob.Knob()->IsEnabled()) << "a bypassed device";
  device.IsActiveParameter()->mValue = 1.0f;
  EXPECT_TRUE(knob.Knob()->IsEnabled());
  {
    const TManeuverScope step(mSong.Get());
    device.Macro(2).RemoveMapping(device.Macro(2).GetMappings().front().Get());
  }
  EXPECT_FALSE(knob.Knob()->IsEnabled());
  EXPECT_EQ(knob.MapSwitch()->RaisedBitmap(), open.Get());
}

TEST_F(RoutingDeviceViewsTest, TheRodudiWithThreeMacrosLooksAsBefore) {
  TRodudiDevice& device = NewEffect<TRodudiDevice>();
  {
    const TManeuverScope step(mSong.Get());
    device.mNumActiveMacros = 3;
    // The position is given as 0.75 of the range and turned into the macro's own units before it
    // is stored.
    device.Macro(1).mValue = device.Macro(1).NormalizedToValue(0.75f);
  }
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "edit mode on" : "edit mode off");
    // The mode is set before each view is built, so both images show a newly opened view and not
    // one that was switched.
    device.mShowDevices.SetValue(editing);
    TRodudiDeviceView& view = ShowView<TRodudiDeviceView>(device);
    // The view sits at the origin and the canvas has exactly its size, so the drawing holds the
    // whole view. Edit mode has an image of its own, with "Editing" added to the name.
    view.SetPosition(0, 0);
    const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
    mFrame->DrawTree(*canvas);
    ExpectSurfaceMatchesGoldenImage(*canvas, std::string("views/routing/RodudiView") + (editing ? "Editing" : ""));
  }
}

TEST_F(RoutingDeviceViewsTest, TheRoutingKindsMakeTheirViews) {
  // The kind's name is the text by which the factory finds the view, so it has to match the
  // registration for each device.
  ExpectKindMakesView<TRodudiDeviceView, TRodudiDevice>(u"TRodudiDevice");
  ExpectKindMakesView<TSplitterDeviceView, TSplitterDevice>(u"TSplitterDevice");
}

}  // namespace
