// The automation state indicator: icon and tooltip per state, the active colouring following
// the sequence position, the deferred update of a hidden indicator, clicks that visit the
// parameter's pattern commands, the right-click menu's entries and their undo steps, and the
// icons each plug-in instance keeps for itself.

#include "views/envelope_editor/AutomationStateView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/windows/Window.h"
#include "base/globals/GlobalStorage.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/model/SongTestSupport.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Shows the automation indicator of one device parameter in a song of three patterns and checks
// its icon, tooltip, clicks and menu. The helpers put commands or envelopes into chosen patterns,
// and the tests read the indicator straight afterwards: it follows the song without a refresh
// call. SetUp() builds the skin and the registered classes before the song, and the song before
// the window that refers to it; TearDown() drops the view, window and song before those classes.
// Icons and the count of indicators are kept per plug-in instance, so the last test switches the
// global storage to compare two instances.
class AutomationStateViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    CopyShippedContextMenuPictures(mResources);
    for (const char* name : {"Automation_Envelope", "Automation_EnvelopeAndPattern", "Automation_Pattern",
                             "Automation_Macro"}) {
      // The length of the name varies the stripes: with 18 letters x * 18 is a multiple of 3, so y
      // alone decides and every third row is 255; with 29 the stripes run diagonally. The tests
      // compare icon objects, not these pixels.
      const int seed = int(std::string(name).size());
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 12, 12,
                   [seed](int x, int y) { return (x * seed + y) % 3 == 0 ? 255 : 0; });
    }
    TSkin::CreateInstance();
    RegisterSongTestClasses();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    mSong = new TKorvaneSong(4);
    const TPtr<TSequencerTrack> track(new TSequencerTrack());
    // Track 0 is the one Track() returns, and the one whose pattern slots PutCommand() and
    // PutEnvelope() write to.
    mSong->Tracks().InsertNode(track.Get(), 0);
    for (int i = 0; i < 3; ++i) {
      mSong->PatternPool().AppendPattern();
    }
    mSong->PatternSequence().SetSongLength(3);
    // Pattern i plays at position i, so the tests can use one number for both: position 2 plays
    // pattern 2, which a message below counts as pattern 3.
    for (int i = 0; i < 3; ++i) {
      mSong->PatternSequence().SetPatternAt(i, i);
    }
    mDevice = new TNamedTestDevice(u"Plug", u"Plug");
    Track().FilterDevices().Devices().AppendNode(mDevice.Get());
    // Building the song must not count as undo steps in the tests.
    mSong->ClearUndoHistory();
    mFrame = new TMainFrameView();
    mFrame->SetSize(200, 100);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mWindow->mDocumentRoot = mSong.Get();
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
  }
  void TearDown() override {
    CloseContextMenus();
    // The driver was made from a reference to the frame, so it goes before the frame does.
    mMouse.reset();
    mView = nullptr;
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mFrame = nullptr;
    mDevice = nullptr;
    mSong = nullptr;
    // Removed after every test, though just one installs it: that test begins by checking that no
    // creator is in place.
    RemoveAutomationStateViewCreator();
    ForgetGuiInputState();
    TFilterDeviceFactory::DestroyInstance();
    ReleasePatternLineMnemonics();
    ReleaseSongModelClasses();
    SkinTest::TearDown();
  }

  TSequencerTrack& Track() const { return *mSong->Tracks().At(0); }
  TFilterDeviceParameter& Parameter() const { return *mDevice->ParameterAt(1); }
  // Asks the chain for the position, so envelopes are looked up under the right device even if
  // other devices stand before it.
  int DeviceIndex() const { return Track().FilterDevices().IndexOfDevice(mDevice.Get()); }
  TPatternPool& Pool() const { return mSong->PatternPool(); }
  TPatternSequence& Sequence() const { return mSong->PatternSequence(); }
  void Show() {
    mView = new TAutomationStateView(&Parameter());
    mView->SetPosition(20, 20);
    mFrame->InsertChild(mView.Get(), 0);
  }
  // Reads the line, changes its first effect column and writes it back, so the other columns keep
  // their contents. The pool supplies the effect number that addresses this parameter; the tests
  // don't depend on the value 0x40.
  void PutCommand(int pattern, int row) const {
    TPatternTrack& slot = *Pool().PatternTrackAt(pattern, 0);
    TPatternLine line = slot.GetLine(row);
    line.SetEffectColumn(0, TPatternLineEffectColumn{Pool().EffectNumberForParameter(&Parameter()), 0x40}, false);
    slot.SetLine(row, line, true);
  }
  // One point is enough to make the parameter count as automated in that pattern.
  void PutEnvelope(int pattern) const {
    Pool().PatternTrackAt(pattern, 0)->Automation().CreateEnvelope(DeviceIndex(), Parameter().IndexInDevice(),
                                                                   TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  }
  std::string Tooltip() const { return SongUtf8(mView->Tooltip()); }
  // The point 25,25 lies 5 pixels inside an indicator placed at 20,20, as Show() does. The clock
  // jumps first, so successive clicks are ten seconds apart.
  void Click(int modifiers, bool right = false) {
    TFakeStopwatchClock::sMilliseconds += 10000;
    if (right) {
      mMouse->RightPress(25, 25, modifiers);
      mMouse->Send(25, 25, kMouseRightUp, modifiers);
    } else {
      mMouse->Press(25, 25, modifiers);
      mMouse->Release(25, 25, modifiers);
    }
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TFilterDevice> mDevice;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TAutomationStateView> mView;
};

TEST_F(AutomationStateViewTest, IconAndTooltipFollowHowTheParameterIsAutomated) {
  Show();
  // No automation means no icon at all, rather than an icon for that state.
  EXPECT_EQ(mView->Icon(), nullptr);
  EXPECT_EQ(Tooltip(), "This parameter is not automated. Click to open the automation editor or move the nearby "
                       "control with the right mouse button.");
  PutEnvelope(0);
  EXPECT_EQ(mView->Icon(), TAutomationStateView::InstanceIcon(0, true));
  EXPECT_EQ(Tooltip(), "This parameter is automated by envelopes.\nClick to open the envelope automation editor.");
  // The envelope is still there, so the kind goes from 0 (envelope) to 1 (both). Deleting the
  // envelope below leaves the command and gives kind 2. All three are active, as the song stands
  // at position 0 and pattern 0 holds the automation.
  PutCommand(0, 4);
  EXPECT_EQ(mView->Icon(), TAutomationStateView::InstanceIcon(1, true));
  EXPECT_NE(Tooltip().find("both pattern commands and envelopes"), std::string::npos);
  Pool().DeleteEnvelope(0, &Parameter());
  EXPECT_EQ(mView->Icon(), TAutomationStateView::InstanceIcon(2, true));
  EXPECT_EQ(Tooltip(), "This parameter is automated by pattern commands.\nClick to go to the next (or previous "
                       "with SHIFT) command in the pattern.");
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_NE(TAutomationStateView::InstanceIcon(kind, true), nullptr);
    EXPECT_NE(TAutomationStateView::InstanceIcon(kind, true), TAutomationStateView::InstanceIcon(kind, false));
  }

  // Macros drive a parameter of a device on no track.
  const TPtr<TFilterDevice> loose(new TNamedTestDevice(u"Plug", u"Plug"));
  TFilterDeviceParameter& macroParameter = *loose->ParameterAt(1);
  const TPtr<TAutomationStateView> macro(new TAutomationStateView(&macroParameter));
  EXPECT_FALSE(macro->IsTrackDeviceParameter());
  EXPECT_EQ(SongUtf8(macro->Tooltip()), "This parameter is not automated.");
  // Indexes from 0 up are shown one higher, so 0 reads as macro 1; the negative ones name the
  // three special macros.
  const std::pair<int, const char*> macros[] = {
      {0, "This parameter is automated by macro 1."},
      {1, "This parameter is automated by macro 2."},
      {-1, "This parameter is automated by the pitch-bend macro."},
      {-2, "This parameter is automated by the modulation wheel macro."},
      {-3, "This parameter is automated by the channel pressure macro."},
  };
  for (const auto& [index, text] : macros) {
    macroParameter.SetMacroMapping(true, index);
    EXPECT_EQ(SongUtf8(macro->Tooltip()), text);
    // All macros share one icon kind, and it is active although no pattern holds any automation of
    // this parameter.
    EXPECT_EQ(macro->Icon(), TAutomationStateView::InstanceIcon(6, true));
  }
}

TEST_F(AutomationStateViewTest, ColouringFollowsTheSequencePositionAndHiddenViewsWait) {
  // Only pattern 2 gets the envelope while the song stands at position 0, so the indicator starts
  // with the inactive icon.
  PutEnvelope(2);
  Show();
  // A skin change recolours the instance's icons.
  auto* active = dynamic_cast<TRecolorableBitmap*>(TAutomationStateView::InstanceIcon(0, true));
  ASSERT_NE(active, nullptr);
  TSkinColors::Instance()->mValueBox_Back = TColor(1, 2, 3);
  // Changing the colour alone leaves the icon as it was; it is recoloured when the view is told of
  // the skin change.
  EXPECT_NE(active->FirstColor(), TColor(1, 2, 3));
  mView->OnSkinChanged();
  EXPECT_EQ(active->FirstColor(), TColor(1, 2, 3));
  ASSERT_EQ(Sequence().GetCurrentPatternIndex(), 0);
  EXPECT_EQ(mView->Icon(), TAutomationStateView::InstanceIcon(0, false)) << "only pattern 3 holds it";
  // Assigning the position is enough to change the icon; nothing is called on the view.
  Sequence().mCurrentPosition = 2;
  EXPECT_EQ(mView->Icon(), TAutomationStateView::InstanceIcon(0, true));

  mView->SetVisible(false);
  Sequence().mCurrentPosition = 0;
  EXPECT_TRUE(mView->IsUpdatePending());
  // Position 0 has no envelope, so the active icon is out of date here; the hidden view only notes
  // that an update is due.
  EXPECT_EQ(mView->Icon(), TAutomationStateView::InstanceIcon(0, true)) << "deferred";
  // Showing the view makes up for the missed update at once, without another change in the song.
  mView->SetVisible(true);
  EXPECT_FALSE(mView->IsUpdatePending());
  EXPECT_EQ(mView->Icon(), TAutomationStateView::InstanceIcon(0, false));
}

TEST_F(AutomationStateViewTest, ClicksVisitThePatternCommandsAndEnvelopeOnlyClicksDoNothing) {
  PutEnvelope(1);
  Show();
  Click(0);
  EXPECT_EQ(Sequence().CurrentPosition(), 0) << "no open-editor hook";

  PutCommand(1, 8);
  PutCommand(2, 4);
  Click(0);
  EXPECT_EQ(Sequence().CurrentPosition(), 1);
  EXPECT_EQ(Pool().CurrentLine().Value(), 8);
  Click(0);
  EXPECT_EQ(Sequence().CurrentPosition(), 2);
  Click(kMouseShift);
  EXPECT_EQ(Sequence().CurrentPosition(), 1) << "Shift goes back";
  EXPECT_EQ(Pool().CurrentLine().Value(), 8);
}

TEST_F(AutomationStateViewTest, MenuEntriesFollowWhereTheAutomationIsAndAllAutomationIsOneStep) {
  PutEnvelope(2);
  Show();
  TMenuEntry::TEntries entries = mView->ContextMenuEntries();
  // This entry is left out when the current pattern has no envelope, whereas the commands below
  // stay in the menu and are disabled.
  EXPECT_EQ(FindMenuEntry(entries, "Open Envelope Editor"), nullptr) << "nothing in the current pattern";
  EXPECT_FALSE(FindMenuEntry(entries, "Go to Next Pattern Command")->IsEnabled());
  TPtr<TMenuEntry> deletions = FindMenuEntry(entries, "Delete");
  ASSERT_NE(deletions, nullptr);
  // Each deletion is enabled by what its own scope holds: the envelope is in pattern 2, so the
  // song has one, the current pattern 0 has none, and there are no commands anywhere.
  EXPECT_FALSE(FindMenuEntry(deletions->mSubEntries, "All Envelopes in Current Pattern")->IsEnabled());
  EXPECT_TRUE(FindMenuEntry(deletions->mSubEntries, "All Envelopes in Song")->IsEnabled());
  EXPECT_FALSE(FindMenuEntry(deletions->mSubEntries, "All Pattern Commands in Song")->IsEnabled());

  Sequence().mCurrentPosition = 2;
  // The entries are fetched again because the earlier list was made for position 0.
  entries = mView->ContextMenuEntries();
  ASSERT_NE(FindMenuEntry(entries, "Open Envelope Editor"), nullptr);
  EXPECT_FALSE(FindMenuEntry(entries, "Open Envelope Editor")->IsEnabled()) << "no hook";
  EXPECT_TRUE(FindMenuEntry(entries, "Go to Next Pattern Command")->mBeginsGroup);

  PutCommand(0, 3);
  PutEnvelope(0);
  // Drops the steps of the two Put calls, so the count below belongs to the deletion alone.
  mSong->ClearUndoHistory();
  entries = mView->ContextMenuEntries();
  deletions = FindMenuEntry(entries, "Delete");
  TFakeStopwatchClock::sMilliseconds += 10000;
  // Two envelopes and one command go in a single step. The test opens no maneuver around the call,
  // so the entry itself has to join them.
  FindMenuEntry(deletions->mSubEntries, "All Automation in Song")->Invoke();
  EXPECT_FALSE(Parameter().IsAutomatedByEnvelope());
  EXPECT_FALSE(Parameter().IsAutomatedByPattern());
  EXPECT_EQ(mView->Icon(), nullptr);
  ASSERT_EQ(mSong->UndoChain().Count(), 1);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Delete All Automation in Song");
  mSong->Undo();
  EXPECT_TRUE(Parameter().IsAutomatedByEnvelope());
  EXPECT_TRUE(Parameter().IsAutomatedByPattern());
  // The check above doesn't say which pattern got its envelope back, so pattern 2 is asked for
  // separately.
  EXPECT_TRUE(Pool().PatternTrackAt(2, 0)->Automation().HasEnvelope(DeviceIndex(), Parameter().IndexInDevice()));

  Click(0, true);
  EXPECT_EQ(OpenContextMenuCount(), 1) << "a track device's parameter";
  CloseContextMenus();
  const TPtr<TFilterDevice> loose(new TNamedTestDevice(u"Plug", u"Plug"));
  loose->ParameterAt(1)->SetMacroMapping(true, 0);
  // The new indicator takes the same place, so the old one has to leave the frame or the click
  // could reach it.
  mFrame->RemoveChild(mView.Get());
  mView = new TAutomationStateView(loose->ParameterAt(1));
  mView->SetPosition(20, 20);
  mFrame->InsertChild(mView.Get(), 0);
  // Counted before the click, so the check doesn't depend on what closing the earlier menu left.
  const int open = OpenContextMenuCount();
  Click(0, true);
  EXPECT_EQ(OpenContextMenuCount(), open) << "a macro-driven parameter on no track";
}

TEST_F(AutomationStateViewTest, TheCreatorMakesIndicatorsAndEachInstanceKeepsItsOwnIcons) {
  EXPECT_EQ(dynamic_cast<TAutomationStateView*>(CreateParameterAutomationView(&Parameter()).Get()), nullptr);
  InstallAutomationStateViewCreator();
  const TPtr<TView> made = CreateParameterAutomationView(&Parameter());
  ASSERT_NE(dynamic_cast<TAutomationStateView*>(made.Get()), nullptr);
  // One and not two: without a creator, the first call above made no indicator.
  EXPECT_EQ(TAutomationStateView::InstanceViewCount(), 1);
  TBitmap* const first = TAutomationStateView::InstanceIcon(0, true);
  ASSERT_NE(first, nullptr);
  // Keeps the first icon alive, so its address can't be used again and the pointer comparisons
  // below stay meaningful.
  const TPtr<TBitmap> keepFirst(first);

  const int32_t other = CreateGlobalStorage();
  {
    // Until the end of the block, everything kept per instance is looked up in the second storage.
    const TGlobalStorageScope scope(other);
    // Colours are created only if the new storage has none, and then destroyed before the scope
    // ends, while that storage is still the current one.
    const bool ownColours = !TSkinColors::Instance();
    if (ownColours) {
      TSkinColors::CreateInstance()->OnCreated();
    }
    TSkinColors::Instance()->mValueBox_Back = TColor(10, 200, 30);
    ASSERT_NE(InstalledParameterAutomationViewCreator(), nullptr) << "later instances get the creator";
    TPtr<TView> second = CreateParameterAutomationView(&Parameter());
    // Counts this instance's indicators only; the one in the first instance is still alive.
    EXPECT_EQ(TAutomationStateView::InstanceViewCount(), 1);
    TBitmap* const own = TAutomationStateView::InstanceIcon(0, true);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_EQ(static_cast<TRecolorableBitmap*>(own)->FirstColor(), TColor(10, 200, 30));
    // Dropping the last indicator must release this instance's icons while its storage is current,
    // without touching the first instance's.
    second = nullptr;
    EXPECT_EQ(TAutomationStateView::InstanceViewCount(), 0) << "its last indicator released them";
    if (ownColours) {
      TSkinColors::DestroyInstance();
    }
  }
  EXPECT_EQ(TAutomationStateView::InstanceViewCount(), 1);
  EXPECT_EQ(TAutomationStateView::InstanceIcon(0, true), first) << "the first instance keeps its icons";
  // Destroyed only after the scope has switched back, so the storage is no longer in use.
  DestroyGlobalStorage(other);
}

}  // namespace
