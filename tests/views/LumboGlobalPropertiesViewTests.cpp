/*
 * Drives the global properties bar of a song through simulated mouse events and checks the model,
 * the shown texts and the undo chain. The fixture builds a song with one selected instrument and
 * places a bar for it in a test frame. A test writes instrument properties directly or clicks a
 * widget, refreshes the linked values, then compares both sides. Each simulated event runs in one
 * maneuver, so a test can note the undo index, act, and expect one step more. Some tests replace
 * collaborators by hooks, a chooser or a message box handler that refer to test locals.
 */
#include "views/frame/LumboGlobalPropertiesView.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/Path.h"
#include "document/DocumentClassRegistry.h"
#include "document/UndoChain.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/menus/PopUpMenuDummy.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/views/OwnFileDialogTestSupport.h"
#include "views/devices/AudioMeterView.h"
#include "views/frame/NoteScalePopup.h"
#include "views/instrument/macros/InstrumentMacroKnobView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Width of both the frame and the bar, so the bar fills the frame from its left edge.
constexpr int kBarWidth = 1280;

// The bar for a plug-in song (one instrument) at the window's origin.
class LumboGlobalPropertiesViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    // The base fixture comes first because it provides the frame used below. The preferences,
    // class registrations and device factory are in place before the song is made, and TearDown
    // takes them down only after the song is released.
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lumbo-bar-XXXXXX";
    mTemporaryFolder = ::mkdtemp(pattern);
    // The global path gets a trailing slash, while the member stays without one; tests add
    // "/bad.scl" and the like to the member themselves.
    TSystemGlobals::Instance()->mTemporaryFolderPath = TString((mTemporaryFolder + "/").c_str());
    for (const char* name : {"ArrowUp", "ArrowDown", "SwitchOn", "SwitchOff"}) {
      // A 7 by 7 bitmap that is 255 on the diagonal and 0 elsewhere, written for each icon name
      // before the bar is made.
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TPlayerPrefs::CreateInstance()->OnCreated();
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->SetSelectedInstrumentIndex(0);
    mFrame->SetSize(kBarWidth, 200);
    mBar = MakeBar();
    Place(mBar.Get(), 0, 0);
    // The height comes from the bar's own content, which the macro panel changes, so it is asked
    // for and not fixed.
    mBar->SetSize(kBarWidth, mBar->ContentHeight());
    Update();
    // Last step on purpose: adding and selecting the instrument must not count as user edits. A
    // test that expects CanUndo() to be false depends on this.
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    // The bar is still null if SetUp stopped before making it. Otherwise the frame gives up its
    // child before the fixture lets go of the bar, and the bar goes before the song it was built
    // on.
    if (mBar) {
      mFrame->RemoveChild(mBar.Get());
    }
    mBar = nullptr;
    mSong = nullptr;
    // A test may have installed a chooser that lived on its own stack, so the pointer is dropped
    // here.
    SetSystemDialogs(nullptr);
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TKorvaneSongViewsPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    // The GUI role covers the release of bar, song and singletons and ends just before the base
    // fixture is torn down.
    mRole.reset();
    ValueWidgetTest::TearDown();
    std::filesystem::remove_all(mTemporaryFolder);
  }

  TPtr<TLumboGlobalPropertiesView> MakeBar() {
    // The bar doesn't own the editor's visibility: it reads it through the first callback and asks
    // for a change through the second. Both capture the fixture, whose mEditorShown plays the part
    // of the window's state.
    return TPtr<TLumboGlobalPropertiesView>(new TLumboGlobalPropertiesView(
        mSong.Get(), {}, [this] { return mEditorShown.Value(); }, [this](bool shown) { mEditorShown = shown; }));
  }
  // Brings the widgets in line with the model. After a direct write to a property, call this
  // before reading a widget's text or enabled state.
  void Update() { mFrame->RefreshLinkedValues(); }
  // Looks up the selected instrument at each call, so it needs a song with a selection, which
  // SetUp provides.
  TInstrumentGlobalProperties& Properties() const { return mSong->SelectedInstrument()->GlobalProperties(); }

  // As the window's event handlers do: each event is one maneuver on the song.
  void Click(const TView& view, bool right = false) {
    // The scope spans press and release, so whatever the two events edit ends up as one undo step.
    // UndoOneStep counts on that.
    const TManeuverScope step(mSong.Get());
    const TPointT<int> at = CentreOf(view);
    // On an arrow button the right button gives the coarse step, for example 12 and not 1 for
    // transpose.
    if (right) {
      RightPress(at.mX, at.mY);
      Release(at.mX, at.mY, kMouseRightUp);
    } else {
      Press(at.mX, at.mY);
      Release(at.mX, at.mY);
    }
    Update();
  }
  void WheelOver(const TView& view, int code) {
    // One wheel notch is one maneuver, just as a click is.
    const TManeuverScope step(mSong.Get());
    const TPointT<int> at = CentreOf(view);
    Wheel(at.mX, at.mY, code);
    Update();
  }
  // Runs the box's current value through its own converter and range, so it checks the text
  // without painting: a glide of 5 with mono on gives "G05".
  template <class T>
  static TString Shown(const TValueBox<T>& box) {
    return box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range());
  }
  // Undoes the newest step and checks that it was the only one since the last mark.
  void UndoOneStep(int& mark) {
    // With a mark of 3, one edit must bring the index to 4; undo returns it to 3 and the mark is
    // set to that again. The check doesn't stop the test, so mark is read back from the chain and
    // not assumed.
    EXPECT_EQ(mSong->UndoChain().CurrentIndex(), mark + 1) << "one undo step";
    mSong->Undo();
    Update();
    mark = mSong->UndoChain().CurrentIndex();
  }

  std::string mTemporaryFolder;
  std::unique_ptr<TScopedThreadRole> mRole;
  // Starts as shown, which is why the macro knobs aren't compact at the start of a test.
  TObservableBaseType<bool> mEditorShown{true};
  TPtr<TKorvaneSong> mSong;
  TPtr<TLumboGlobalPropertiesView> mBar;
};

TEST_F(LumboGlobalPropertiesViewTest, GlideIsOffAndDisabledWhileMonoIsOffAndShowsTheStoredValueWithMono) {
  // The value is stored while mono is off. The box must hide it as "Off" without clearing it, so
  // that 5 appears as soon as mono goes on.
  Properties().mMonophonicGlide = 5;
  Update();
  EXPECT_EQ(Shown(mBar->GlideBox()), TString(u"Off"));
  EXPECT_FALSE(mBar->GlideBox().IsEnabled());

  // Taken after the direct write above, so only the click lies between mark and undo.
  int mark = mSong->UndoChain().CurrentIndex();
  Click(mBar->MonoToggle());
  ASSERT_TRUE(Properties().mMonophonic.Value());
  EXPECT_TRUE(mBar->GlideBox().IsEnabled());
  EXPECT_EQ(Shown(mBar->GlideBox()), TString(u"G05"));
  // The text is "G" with two hexadecimal digits, so 16 gives "G10" and 255 gives "GFF"; 0 reads
  // "Off" even with mono on.
  const struct {
    int mGlide;
    const char16_t* mText;
  } cases[] = {{1, u"G01"}, {255, u"GFF"}, {0, u"Off"}, {16, u"G10"}};
  for (const auto& testCase : cases) {
    Properties().mMonophonicGlide = testCase.mGlide;
    Update();
    EXPECT_EQ(Shown(mBar->GlideBox()), TString(testCase.mText)) << testCase.mGlide;
  }

  // The loop's direct writes also lie between the mark and this point, so the count of one shows
  // that they left no undo steps of their own.
  UndoOneStep(mark);
  EXPECT_FALSE(Properties().mMonophonic.Value());
  EXPECT_EQ(Shown(mBar->GlideBox()), TString(u"Off"));
  EXPECT_FALSE(mBar->GlideBox().IsEnabled());
}

TEST_F(LumboGlobalPropertiesViewTest, TransposeStepsByOneAndTwelveAndStopsAtItsEnds) {
  TValueBox<int>& box = mBar->TransposeBox();
  TView* up = box.ArrowPair()->IncrementArrow();
  TView* down = box.ArrowPair()->DecrementArrow();
  int mark = mSong->UndoChain().CurrentIndex();
  Click(*up);
  EXPECT_EQ(Properties().mTranspose.Value(), 1);
  UndoOneStep(mark);
  EXPECT_EQ(Properties().mTranspose.Value(), 0);
  Click(*up, true);
  EXPECT_EQ(Properties().mTranspose.Value(), 12) << "the coarse step";
  UndoOneStep(mark);
  EXPECT_EQ(Properties().mTranspose.Value(), 0);

  // Less than one coarse step from the end: 115 + 12 would be 127, and the value must land on 120
  // and not refuse the step.
  Properties().mTranspose = 115;
  Update();
  mark = mSong->UndoChain().CurrentIndex();
  Click(*up, true);
  EXPECT_EQ(Properties().mTranspose.Value(), 120);
  Click(*up, true);
  EXPECT_EQ(Properties().mTranspose.Value(), 120) << "stops at 120";
  // The same at the lower end: -115 - 12 would be -127, so the first click gives -120 and the
  // second changes nothing.
  Properties().mTranspose = -115;
  Update();
  Click(*down, true);
  Click(*down, true);
  EXPECT_EQ(Properties().mTranspose.Value(), -120) << "stops at -120";
  EXPECT_EQ(Shown(box), TString(u"-120 st"));
}

TEST_F(LumboGlobalPropertiesViewTest, VolumeAndQuantizeEditTheSelectedInstrumentWithUndo) {
  TValueBox<float>& volume = mBar->VolumeBox();
  EXPECT_EQ(Shown(volume), TString(u"0.0 dB"));
  int mark = mSong->UndoChain().CurrentIndex();
  Click(*volume.ArrowPair()->IncrementArrow(), true);
  // Only the bounds are checked, not the size of the coarse step: louder than 1.0, which reads as
  // 0.0 dB, and at most 1.9953.
  EXPECT_GT(Properties().mVolume.Value(), 1.0f);
  EXPECT_LE(Properties().mVolume.Value(), 1.9953f);
  UndoOneStep(mark);
  // The exact comparison of floats works only if undo restores the old value itself; stepping back
  // by arithmetic could miss it by rounding.
  EXPECT_EQ(Properties().mVolume.Value(), 1.0f);

  // The wheel changes the choice with the menu closed, and turning down moves to the next higher
  // index.
  WheelOver(mBar->QuantizePopUp(), kMouseWheelDown);
  EXPECT_EQ(int(Properties().mQuantize.Value()), 1);
  UndoOneStep(mark);
  EXPECT_EQ(int(Properties().mQuantize.Value()), 0);
}

TEST_F(LumboGlobalPropertiesViewTest, TheScaleBoxTextFollowsScaleWidthAndTuning) {
  TNoteScalePopUpMenu& scale = mBar->ScalePopUp();
  EXPECT_EQ(scale.Width(), 110);
  // Scale 12 has a short and a full name: at 119 the short one is still shown, at 120 the full
  // one. The other rows cover no scale, the last scale and a name that is the same in full.
  const struct {
    int mScale;
    int mWidth;
    const char16_t* mText;
  } cases[] = {{12, 110, u"Harm. Major"}, {12, 119, u"Harm. Major"}, {12, 120, u"Harmonic Major"},
               {0, 110, u"No scale/tuning"}, {35, 110, u"Nine-Tone"}, {1, 152, u"Natural Major"}};
  for (const auto& testCase : cases) {
    // The text depends on width and scale together, so both are set before the refresh.
    scale.SetSize(testCase.mWidth, 18);
    Properties().mScale.SetValue(testCase.mScale);
    Update();
    EXPECT_EQ(scale.DisplayText(), TString(testCase.mText)) << testCase.mScale << " at " << testCase.mWidth;
  }
  scale.SetSize(110, 18);

  // One pitch is enough to count as a tuning. Scale 1 is still set from the last row, so this also
  // shows that a tuning takes precedence over the scale's name.
  Properties().mTuning.Append(1.5);
  Update();
  EXPECT_EQ(scale.DisplayText(), TString(u"Scala: Custom Tuning ")) << "an empty name, its blank kept";
  Properties().mTuningName = TString(u"Pythagorean");
  Update();
  EXPECT_EQ(scale.DisplayText(), TString(u"Scala: Pythagorean"));
  EXPECT_EQ(scale.TooltipText(), TString(u"Scala: Pythagorean"));
  // The Scala tuning is still stored here, so MTS-ESP takes precedence over it in the text.
  Properties().mMtsEspTuning = true;
  Update();
  EXPECT_EQ(scale.DisplayText(), TString(u"MTS-ESP n/a"));
  // Stands in for the source of the master's scale name. Calling the timer's handler directly
  // spares the test the wait, and there is no Update() because the tick alone must renew the text.
  scale.mMasterScaleName = [] { return std::optional<TString>(TString(u"Just 7")); };
  scale.OnTimerTick();
  EXPECT_EQ(scale.DisplayText(), TString(u"MTS: Just 7")) << "re-read every second";
}

TEST_F(LumboGlobalPropertiesViewTest, TheScaleMenuDisablesScalesWhileATuningIsOnAndMtsTurnsScalaOff) {
  TNoteScalePopUpMenu& scale = mBar->ScalePopUp();
  // Copies each name by its length into a standard string, so that whole lists can be compared at
  // once.
  auto names = [](const std::vector<TPtr<TMenuEntry>>& entries) {
    std::vector<std::u16string> result;
    for (const TPtr<TMenuEntry>& entry : entries) {
      result.push_back(std::u16string(entry->mName.Chars(), size_t(entry->mName.Length())));
    }
    return result;
  };
  std::vector<TPtr<TMenuEntry>> entries = scale.MenuEntries();
  EXPECT_EQ(names(entries), (std::vector<std::u16string>{u"Enable MTS-ESP Tuning", u"Load Scala Tuning...",
                                                         u"No scale", u"Natural Major", u"Natural Minor",
                                                         u"5-tone Scales", u"6-tone Scales", u"7-tone Scales",
                                                         u"8-tone Scales", u"9-tone Scales"}));
  // Entries 0 and 1 concern tunings; from 2 on they choose scales.
  for (size_t i = 2; i < entries.size(); ++i) {
    EXPECT_TRUE(entries[i]->IsEnabled()) << i;
  }
  EXPECT_TRUE(entries[2]->IsChecked()) << "no scale";
  ASSERT_EQ(entries[7]->mSubEntries.size(), 20u);
  int mark = mSong->UndoChain().CurrentIndex();
  {
    // As a menu choice runs: in one maneuver on the window's document root.
    const TManeuverScope step(mSong.Get());
    // Index 7 is the 7-tone submenu, and its second entry sets scale 13.
    entries[7]->mSubEntries[1]->Invoke();
  }
  Update();
  EXPECT_EQ(int(Properties().mScale.Value()), 13);
  EXPECT_EQ(scale.DisplayText(), TString(u"Harm. Minor"));
  UndoOneStep(mark);
  EXPECT_EQ(int(Properties().mScale.Value()), 0);

  Properties().mTuning.Append(1.25);
  Update();
  // The list is fetched again because a stored tuning changes its layout: a switch for the tuning
  // comes in at 1, loading moves to 2, and the scales start at 3.
  entries = scale.MenuEntries();
  EXPECT_EQ(names(entries)[1], u"Enable Scala Tuning");
  EXPECT_EQ(names(entries)[2], u"Load New Scala Tuning...");
  EXPECT_TRUE(entries[1]->IsChecked());
  for (size_t i = 3; i < entries.size(); ++i) {
    EXPECT_FALSE(entries[i]->IsEnabled()) << i;
  }
  std::vector<TString> notices;
  SetMessageBoxHandler([&notices](TString&, int, const TString&, const TString& caption, const std::vector<TString>&,
                                  const TString&) { notices.push_back(caption); });
  // Turning MTS-ESP on does two things here: it empties the stored Scala tuning and, as no master
  // runs, raises the notice.
  entries[0]->Invoke();
  Update();
  EXPECT_TRUE(Properties().mMtsEspTuning.Value());
  EXPECT_EQ(Properties().mTuning.Count(), 0) << "MTS-ESP turns the Scala tuning off";
  EXPECT_EQ(notices, std::vector<TString>{TString(u"No MTS ESP Master running")});
  // Two more choices from freshly built lists must not raise a second notice, so the memory of it
  // can't sit in the menu entries.
  scale.MenuEntries()[0]->Invoke();
  scale.MenuEntries()[0]->Invoke();
  EXPECT_EQ(notices.size(), 1u) << "the notice comes once in an instance";
  // The handler holds a reference to the local notices, so it must be gone before the test
  // returns.
  SetMessageBoxHandler({});
}

TEST_F(LumboGlobalPropertiesViewTest, TheWheelStepsTheScaleWithinItsRange) {
  TNoteScalePopUpMenu& scale = mBar->ScalePopUp();
  // The mark precedes the wheel turn at 0 as well. UndoOneStep below therefore also proves that a
  // turn without effect adds no undo step.
  int mark = mSong->UndoChain().CurrentIndex();
  WheelOver(scale.Box(), kMouseWheelUp);
  EXPECT_EQ(int(Properties().mScale.Value()), 0) << "nothing below 0";
  WheelOver(scale.Box(), kMouseWheelDown);
  EXPECT_EQ(int(Properties().mScale.Value()), 1);
  UndoOneStep(mark);
  EXPECT_EQ(int(Properties().mScale.Value()), 0);
  Properties().mScale.SetValue(35);
  Update();
  WheelOver(scale.Box(), kMouseWheelDown);
  EXPECT_EQ(int(Properties().mScale.Value()), 35) << "nothing above 35";
  WheelOver(scale.Box(), kMouseWheelUp);
  EXPECT_EQ(int(Properties().mScale.Value()), 34);
}

TEST_F(LumboGlobalPropertiesViewTest, TheKeyPopUpIsEnabledOnlyWithAScaleAndNoTuning) {
  TPopUpMenu& key = mBar->ScaleKeyPopUp();
  EXPECT_FALSE(key.IsEnabled()) << "no scale";
  Properties().mScale.SetValue(3);
  Update();
  EXPECT_TRUE(key.IsEnabled());
  int mark = mSong->UndoChain().CurrentIndex();
  WheelOver(key, kMouseWheelDown);
  EXPECT_EQ(int(Properties().mScaleKey.Value()), 1);
  UndoOneStep(mark);
  EXPECT_EQ(int(Properties().mScaleKey.Value()), 0);
  Properties().mTuning.Append(1.5);
  Update();
  EXPECT_FALSE(key.IsEnabled()) << "Scala";
  // Clears the Scala tuning first, so that MTS-ESP alone accounts for the disabled key below.
  Properties().ClearTuning();
  Properties().mMtsEspTuning = true;
  Update();
  EXPECT_FALSE(key.IsEnabled()) << "MTS-ESP";
  // Scale 3 was kept all along, so ending the tuning is enough to enable the key again.
  Properties().mMtsEspTuning = false;
  Update();
  EXPECT_TRUE(key.IsEnabled());
}

TEST_F(LumboGlobalPropertiesViewTest, HidingTheMacrosShrinksTheBarAndTellsTheFrame) {
  int bangs = 0;
  struct TCounter : TObserver {
    explicit TCounter(int& count) : TObserver(kThreadRoleGui), mCount(count) {}
    // Counts completed changes only; other notification codes pass without effect.
    void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
    int& mCount;
  } counter(bangs);
  mBar->LayoutChangedBang().AddNotifier(&counter, &TCounter::OnBang);
  const int hidden = mBar->ContentHeight();
  EXPECT_FALSE(mBar->MacroPanel().IsVisible());
  Click(mBar->MacrosToggle());
  EXPECT_TRUE(Properties().mMacrosVisible.Value());
  EXPECT_TRUE(mBar->MacroPanel().IsVisible());
  EXPECT_GT(mBar->ContentHeight(), hidden);
  EXPECT_EQ(bangs, 1);
  EXPECT_FALSE(mSong->CanUndo()) << "the panel's visibility is a view state, not an edit";
  Click(mBar->MacrosToggle());
  EXPECT_FALSE(Properties().mMacrosVisible.Value());
  EXPECT_FALSE(mBar->MacroPanel().IsVisible());
  EXPECT_EQ(mBar->ContentHeight(), hidden);
  EXPECT_EQ(bangs, 2);
  // The panel is already hidden, so applying the same state again must stay silent.
  mBar->ApplyMacroPanelVisibility();
  EXPECT_EQ(bangs, 2) << "no change of height, no notification";
  // The counter lives on this test's stack while the bar lives until TearDown, so it has to be
  // detached here.
  mBar->LayoutChangedBang().RemoveNotifier(&counter, &TCounter::OnBang);
}

TEST_F(LumboGlobalPropertiesViewTest, TheMacrosToggleIsMarkedWhileAMacroHasAMapping) {
  EXPECT_FALSE(mBar->MacrosMarkerShown());
  // Any one mapped macro should do for the marker; this takes one from the middle, and the mapping
  // needs no target to count.
  TInstrumentMacroParameter& macro = *Properties().GetMacro(3);
  const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
  macro.AddMapping(mapping.Get());
  Update();
  EXPECT_TRUE(mBar->MacrosMarkerShown());
  EXPECT_TRUE(mBar->MacrosToggle().OnButton()->Highlight());
  macro.Mappings().RemoveAt(0);
  Update();
  EXPECT_FALSE(mBar->MacrosMarkerShown());
}

TEST_F(LumboGlobalPropertiesViewTest, TheOutputMeterShowsTheMasterLevelsSinceTheLastPass) {
  // The master track comes right after the sequencer tracks, so their count is its index.
  TSequencerTrack* master = mSong->Tracks().At(mSong->GetSequencerTrackCount());
  ASSERT_NE(master, nullptr);
  // The master's mixer is its first device; the cast gives null for another type, which the next
  // check catches.
  auto* mixer = dynamic_cast<TMasterTrackMixerDevice*>(master->FilterDevices().GetDevice(0));
  ASSERT_NE(mixer, nullptr);
  EXPECT_FALSE(mBar->OutputMeter().HasClipIndicator());
  {
    // As the mixer's processor writes them, on the audio side.
    const TScopedThreadRole audio(kThreadRoleAudio);
    mixer->AccumulateLevels(1000.0f, 2000.0f, 0.0f, 0.0f, 44100, 64);
  }
  // Called by hand in place of a periodic update. The first pass takes over the levels and resets
  // them at the mixer, so the second finds 0.
  mBar->OutputMeter().OnUpdate();
  const int level = TAudioMeterLevels::kLevel;
  EXPECT_EQ(mBar->OutputMeter().Levels().mValues[level][0], 1000.0f);
  EXPECT_EQ(mBar->OutputMeter().Levels().mValues[level][1], 2000.0f);
  mBar->OutputMeter().OnUpdate();
  EXPECT_EQ(mBar->OutputMeter().Levels().mValues[level][0], 0.0f) << "read once";
}

TEST_F(LumboGlobalPropertiesViewTest, TheEditorToggleRequestsAndTheKnobsFollowTheEditor) {
  ASSERT_EQ(mBar->MacroKnobs().size(), 8u);
  EXPECT_FALSE(mBar->MacroKnobs()[0]->IsCompact());
  Click(mBar->EditorToggle());
  // The click only invokes the owner's callback. The knobs turn compact because the refresh reads
  // the new state back through the other callback.
  EXPECT_FALSE(mEditorShown.Value()) << "the request went to the owner";
  Update();
  for (const TPtr<TInstrumentMacroKnobView>& knob : mBar->MacroKnobs()) {
    EXPECT_TRUE(knob->IsCompact());
  }
}

namespace {

// Counts requests to show the preferences. The bar is never handed this object, so a count of 1
// shows that it finds the application by itself.
class TPreferencesCountingApplication : public TApplication {
public:
  void ShowPreferences() override { ++mShown; }
  int mShown = 0;
};

}  // namespace

TEST_F(LumboGlobalPropertiesViewTest, ThePreferencesButtonAsksTheApplicationUnlessAHookTakesIt) {
  const TPtr<TPreferencesCountingApplication> application(new TPreferencesCountingApplication());
  Click(mBar->PreferencesButton());
  EXPECT_EQ(application->mShown, 1);
  int hooked = 0;
  // A set hook replaces the call to the application and doesn't add to it, so mShown stays at 1.
  mBar->mHooks.mOpenPreferences = [&hooked] { ++hooked; };
  Click(mBar->PreferencesButton());
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(application->mShown, 1);
}

TEST_F(LumboGlobalPropertiesViewTest, AFailedScalaReadChangesNothingAndAGoodOneEndsMts) {
  struct TChooser : TSystemDialogs {
    // Answers at once as if the user had picked mPath, so the import runs to its end within the
    // call.
    bool Run(const TFileDialogRequest&, TStringDeque& paths, int& filterIndex) override {
      paths = TStringDeque{mPath};
      filterIndex = 1;
      return true;
    }
    int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
    void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}
    TString mPath;
  } dialogs;
  SetSystemDialogs(&dialogs);
  TKorvaneSongViewsPrefs& prefs = *TKorvaneSongViewsPrefs::Instance();
  const TDirectory before = prefs.mLastUsedScalaTuningPath.Value();
  std::vector<std::pair<TString, TString>> boxes;
  SetMessageBoxHandler([&boxes](TString& result, int, const TString& text, const TString& caption,
                                 const std::vector<TString>&, const TString&) { boxes.emplace_back(caption, text); });
  // Turned on beforehand so that a failed read can be seen to leave it alone and a good one to end
  // it.
  Properties().mMtsEspTuning = true;
  const std::string bad = mTemporaryFolder + "/bad.scl";
  // The third line stands where a Scala file has its note count, so reading fails there. The
  // temporary stream closes at the end of the statement, so the file is complete before the
  // import.
  std::ofstream(bad) << "! bad\nname\nnot a number\n";
  dialogs.mPath = TString(bad.c_str());
  mBar->ImportScalaTuning();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, TString(u"Tuning File Error"));
  EXPECT_TRUE(Properties().mMtsEspTuning.Value());
  EXPECT_EQ(Properties().mTuning.Count(), 0);
  EXPECT_EQ(prefs.mLastUsedScalaTuningPath.Value().Path(), before.Path());

  const std::string good = mTemporaryFolder + "/fifths.scl";
  // Lines starting with "!" are comments in a Scala file. What remains is the description, the
  // count 2 and the pitches 3/2 and 2/1, hence two tuning entries.
  std::ofstream(good) << "! fifths\nFifths\n2\n!\n3/2\n2/1\n";
  dialogs.mPath = TString(good.c_str());
  mBar->ImportScalaTuning();
  Update();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(Properties().mMtsEspTuning.Value());
  EXPECT_EQ(Properties().mTuning.Count(), 2);
  // The name comes from the file, "fifths", and not from the description inside it, "Fifths".
  EXPECT_EQ(Properties().mTuningName.Value(), TString(u"fifths"));
  EXPECT_EQ(mBar->ScalePopUp().DisplayText(), TString(u"Scala: fifths"));
  // The folder is remembered only after a successful read; the failed one above left it as it was.
  EXPECT_EQ(prefs.mLastUsedScalaTuningPath.Value().Path(), ExtractDirectory(TString(good.c_str())).Path());
  SetMessageBoxHandler({});
}

TEST_F(LumboGlobalPropertiesViewTest, TheScaleMenusScalaLoadReturnsWithTheOwnDialogOpenAndLoadsWhatTheUserChose) {
  // While this object lives, file dialogs open as the program's own windows, which the test
  // answers later.
  const TOwnFileDialogWindows windows;
  const std::string good = mTemporaryFolder + "/fifths.scl";
  std::ofstream(good) << "! fifths\nFifths\n2\n!\n3/2\n2/1\n";
  int mark = mSong->UndoChain().CurrentIndex();
  // The maneuver ends with this call, before the dialog is answered. The loaded tuning must
  // therefore arrive as an undo step of its own. A failed assertion in here leaves only the
  // lambda.
  const auto load = [this] {
    std::vector<TPtr<TMenuEntry>> entries = mBar->ScalePopUp().MenuEntries();
    ASSERT_EQ(entries[1]->mName, TString(u"Load Scala Tuning..."));
    const TManeuverScope step(mSong.Get());
    entries[1]->Invoke();
  };

  // Cancelled: nothing changes.
  load();
  TPtr<TOpenFileDialog> dialog = OpenOwnFileDialog();
  ASSERT_TRUE(dialog);
  CancelOwnFileDialog(*dialog);
  EXPECT_EQ(Properties().mTuning.Count(), 0);
  // A cancelled dialog must not leave even an empty undo step, or the count after the second load
  // would be off.
  EXPECT_EQ(mSong->UndoChain().CurrentIndex(), mark);

  // The asking call returns with the dialog open and the tuning unchanged.
  load();
  dialog = OpenOwnFileDialog();
  ASSERT_TRUE(dialog);
  // An unchanged tuning at this point shows that loading waits for the answer and doesn't block
  // the caller.
  EXPECT_EQ(Properties().mTuning.Count(), 0);
  AnswerOwnFileDialog(*dialog, good);
  Update();
  EXPECT_EQ(Properties().mTuning.Count(), 2);
  EXPECT_EQ(mBar->ScalePopUp().DisplayText(), TString(u"Scala: fifths"));
  UndoOneStep(mark);
  EXPECT_EQ(Properties().mTuning.Count(), 0);
}

TEST_F(LumboGlobalPropertiesViewTest, TheHelpMenuFollowsTheUpdatePreferenceAndItsHooks) {
  TObservableBaseType<bool> automatic{true};
  int checks = 0;
  mBar->mHooks.mAutomaticallyCheckForUpdates = &automatic;
  mBar->mHooks.mCheckForUpdates = [&checks] { ++checks; };
  std::vector<TPtr<TMenuEntry>> entries = mBar->HelpMenuEntries();
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0]->mGroupTitle, TString(u"Lumbo Help"));
  EXPECT_EQ(entries[6]->mName, TString(u"Automatically Check for Updates"));
  EXPECT_TRUE(entries[6]->IsChecked());
  EXPECT_TRUE(entries[6]->mBeginsGroup);
  EXPECT_FALSE(entries[1]->IsEnabled()) << "no tutorials address configured";
  // The entry flips the preference through the hook's pointer. The check mark is then read from a
  // newly built list.
  entries[6]->Invoke();
  EXPECT_FALSE(automatic.Value());
  EXPECT_FALSE(mBar->HelpMenuEntries()[6]->IsChecked());
  entries[7]->Invoke();
  EXPECT_EQ(checks, 1);
}

}  // namespace
