/*
 * Drives a complete instrument editor frame in a test window with simulated clicks, drags and
 * resizes, then checks the pages on show, the tab, the navigator width and the model behind them.
 * The fixture supplies a song with one selected instrument and shares two observables with the
 * frame, editor visibility and navigator width, so a test can act through the widgets or write
 * those values directly. After a direct change to the model the tests run Update() before they
 * read the widgets; the click helpers end with that pass themselves. Where preferences or skin
 * icons must exist before construction, a test sets them up and then replaces the fixture's frame.
 */
#include "views/frame/LumboEditorFrameView.h"

#include "tests/views/LumboEditorFrameTestSupport.h"

#include "base/globals/GlobalStorage.h"
#include "document/DocumentClassRegistry.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/lists/ListView.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/frame/LumboGlobalPropertiesView.h"
#include "views/frame/LumboPhraseGeneratorView.h"
#include "views/instrument/MidiGeneratorView.h"
#include "views/instrument/midi/MidiMonitorView.h"
#include "views/instrument/SampleGeneratorView.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/instrument/SampleNavigatorView.h"
#include "views/modulation/SampleModulationView.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/sample_editor/SampleWaveView.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "gui/skin/SkinColors.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The clicks run from Waveform through Phrases, MIDI and back to Waveform before Effects, so a tab
// has to hide what the previous one showed as well as show its own views.
TEST_F(LumboEditorFrameViewTest, TheTabSwitchShowsTheEditorsOfEachTab) {
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kWaveformTab);
  // The tab constants double as button indexes: Waveform is the third caption in the list below,
  // hence 2.
  EXPECT_EQ(mEditor->TabSwitch().SelectedIndex(), 2);
  const std::vector<std::u16string> captions{u"Phrases", u"Keyzones", u"Waveform", u"Modulation", u"Effects", u"MIDI"};
  for (int tab = 0; tab < TLumboEditorFrameView::kTabCount; ++tab) {
    EXPECT_EQ(mEditor->TabSwitch().ButtonAt(tab)->Text(), TString(captions[size_t(tab)].c_str()));
  }

  ClickTab(TLumboEditorFrameView::kPhrasesTab);
  // The Phrases tab is backed by a flag on the instrument rather than by frame state alone, so
  // leaving the tab has to clear it again, as the MIDI step checks.
  EXPECT_TRUE(Instrument().mPhraseEditorVisible.Value());
  EXPECT_FALSE(mEditor->SampleGeneratorView().IsVisible());
  EXPECT_FALSE(mEditor->MidiGeneratorView().IsVisible());
  // The phrase generator stays in the frame on other tabs at its compact height, so its height,
  // not its visibility, tells whether its page is open.
  EXPECT_GT(mEditor->PhraseGeneratorView().Height(), 300) << "the phrase page fills the editor area";
  EXPECT_EQ(mEditor->TabSwitch().SelectedIndex(), 0);
  EXPECT_EQ(mEditor->PresetChooserSwitch().CurrentView(), &mEditor->PresetChooser(0));

  ClickTab(TLumboEditorFrameView::kMidiTab);
  EXPECT_FALSE(Instrument().mPhraseEditorVisible.Value());
  EXPECT_TRUE(mEditor->MidiGeneratorView().IsVisible());
  EXPECT_TRUE(mEditor->MidiSidePane().IsVisible());
  EXPECT_FALSE(mEditor->SampleGeneratorView().IsVisible());
  EXPECT_FALSE(mEditor->SampleNavigator().IsVisible());
  EXPECT_EQ(mEditor->PhraseGeneratorView().Height(), mEditor->PhraseGeneratorView().CompactHeight());
  EXPECT_EQ(mEditor->TabSwitch().SelectedIndex(), 5);

  ClickTab(TLumboEditorFrameView::kWaveformTab);
  EXPECT_TRUE(mEditor->SampleGeneratorView().IsVisible());
  EXPECT_TRUE(mEditor->SampleNavigator().IsVisible());
  EXPECT_FALSE(mEditor->MidiGeneratorView().IsVisible());
  // The sample generator view has its own page constants, apart from the frame's tab constants;
  // the frame has to keep the two in step.
  EXPECT_EQ(mEditor->SampleGeneratorView().CurrentPageIndex(), TSampleGeneratorView::kWaveformPage);
  EXPECT_EQ(mEditor->PresetChooserSwitch().CurrentView(), &mEditor->PresetChooser(2));

  ClickTab(TLumboEditorFrameView::kEffectsTab);
  EXPECT_EQ(mEditor->SampleGeneratorView().CurrentPageIndex(), TSampleGeneratorView::kEffectsPage);
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kEffectsTab);
}

// Hiding the editor hides the MIDI views too, so the tab cannot be worked out from what is visible
// and has to be remembered for the way back.
TEST_F(LumboEditorFrameViewTest, CompactModeRemembersTheMidiTab) {
  ClickTab(TLumboEditorFrameView::kMidiTab);
  ClickEditorToggle();
  EXPECT_FALSE(mEditorIsVisible.Value());
  EXPECT_EQ(mEditor->RememberedTab(), TLumboEditorFrameView::kMidiTab);
  EXPECT_FALSE(mEditor->NavigatorRow().IsVisible());
  EXPECT_FALSE(mEditor->StatusView().IsVisible());
  EXPECT_FALSE(mEditor->MidiGeneratorView().IsVisible());
  EXPECT_TRUE(mEditor->GlobalPropertiesView().IsVisible());
  EXPECT_TRUE(mEditor->PhraseGeneratorView().IsVisible());
  // The bound adds 8 pixels to the heights of the two views that stay. A hidden row that still
  // claimed its space would push the minimum height above it.
  EXPECT_LE(mEditor->MinimumHeight(), mEditor->GlobalPropertiesView().ContentHeight() +
                                          mEditor->PhraseGeneratorView().CompactHeight() + 8)
      << "only the bar and the collapsed phrase generator remain";

  ClickEditorToggle();
  EXPECT_TRUE(mEditorIsVisible.Value());
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kMidiTab);
  EXPECT_TRUE(mEditor->MidiGeneratorView().IsVisible());
  EXPECT_TRUE(mEditor->MidiSidePane().IsVisible());
  EXPECT_FALSE(mEditor->SampleGeneratorView().IsVisible());
  EXPECT_FALSE(mEditor->SampleNavigator().IsVisible());
}

// With a request hook installed, a click on the toggle only reports the wanted state. In the
// compact mode test no hook is set, and the same click changes the shared observable itself.
TEST_F(LumboEditorFrameViewTest, TheEditorToggleGoesThroughTheOwnersRequest) {
  std::vector<bool> requests;
  mEditor->mSetEditorVisibleHook = [&requests](bool visible) { requests.push_back(visible); };
  int refits = 0;
  mEditor->mRefitWindowHook = [&refits]() { ++refits; };
  ClickEditorToggle();
  EXPECT_EQ(requests, std::vector<bool>{false});
  EXPECT_TRUE(mEditorIsVisible.Value()) << "the owner decides";
  // The test now plays the owner and grants the request; the toggle follows the observable on the
  // next update pass, not the click.
  mEditorIsVisible = false;
  Update();
  EXPECT_FALSE(mEditor->GlobalPropertiesView().EditorToggle().IsOn());
  // Notifying by hand stands in for a layout change of the bar. The count of 1 also shows that
  // neither the click nor the switch to compact mode had asked for a refit.
  mEditor->GlobalPropertiesView().LayoutChangedBang().Notify(TObservable::kDidChange);
  EXPECT_EQ(refits, 1) << "compact mode refits the window after a layout change";
  mEditorIsVisible = true;
  // With the editor visible the same notification must leave the count at 1.
  mEditor->GlobalPropertiesView().LayoutChangedBang().Notify(TObservable::kDidChange);
  EXPECT_EQ(refits, 1);
}

TEST_F(LumboEditorFrameViewTest, TheMacroPanelInCompactModeGrowsAndShrinksTheWindow) {
  std::vector<int> refitHeights;
  // The minimum height is read inside the hook, so the test also proves the order: the frame must
  // know its new height before it asks the window to refit, or the old height would be recorded.
  mEditor->mRefitWindowHook = [this, &refitHeights]() { refitHeights.push_back(mEditor->MinimumHeight()); };
  mEditorIsVisible = false;
  Update();
  TLumboGlobalPropertiesView& bar = mEditor->GlobalPropertiesView();
  // Both baselines are taken after the switch to compact mode has been applied; heights from the
  // full editor would not be comparable.
  const int compact = mEditor->MinimumHeight();
  const int barHeight = bar.Height();

  ClickCentreOf(bar.MacrosToggle());
  EXPECT_TRUE(Instrument().GlobalProperties().mMacrosVisible.Value());
  EXPECT_GT(bar.Height(), barHeight) << "the frame gave the bar its new height";
  // One click must cause exactly one refit. The assertion stops the test before the element access
  // below could run past the end.
  ASSERT_EQ(refitHeights.size(), 1u);
  EXPECT_GT(refitHeights[0], compact) << "the window is asked to grow";

  ClickCentreOf(bar.MacrosToggle());
  EXPECT_EQ(bar.Height(), barHeight);
  ASSERT_EQ(refitHeights.size(), 2u);
  EXPECT_EQ(refitHeights[1], compact) << "and to shrink back";
}

// Each case changes a fresh instrument in one way and names the one tab that may be marked, or -1
// for none.
TEST_F(LumboEditorFrameViewTest, TabsAreMarkedWhenTheirEditorHoldsContent) {
  struct TCase {
    const char* mName;
    std::function<void(TKorvaneInstrument&)> mChange;
    int mMarked;
  };
  // The number is a tab index, and -1 equals no index, so such a case expects six unmarked tabs.
  // The pairs show where content begins: an empty sample marks nothing, a sample buffer marks
  // Waveform (2), and a changed base note on an empty sample marks Keyzones (1). The effect chain
  // goes in at index 1 because the default instrument already has one.
  const std::vector<TCase> cases{
      {"default instrument", [](TKorvaneInstrument&) {}, -1},
      {"one phrase", [](TKorvaneInstrument& i) { i.PhraseGenerator().InsertPhrase(0); }, 0},
      {"keyzone on C-5",
       [](TKorvaneInstrument& i) { i.SampleGenerator().InsertSample(0)->Mapping().mBaseNote = 60; }, 1},
      {"an empty sample", [](TKorvaneInstrument& i) { i.SampleGenerator().InsertSample(0); }, -1},
      {"sample data",
       [](TKorvaneInstrument& i) { i.SampleGenerator().InsertSample(0)->CreateSampleBuffer(16, 1, 16, 44100); }, 2},
      {"second effect chain", [](TKorvaneInstrument& i) { i.SampleGenerator().InsertDeviceChain(1); }, 4},
      {"MIDI device", [](TKorvaneInstrument& i) { i.MidiGenerator().mDeviceName = TString(u"Out"); }, 5},
  };
  for (const TCase& testCase : cases) {
    // Resetting keeps content from piling up across cases, and the update after it lets the frame
    // drop the previous mark before the next change arrives.
    Instrument().ResetToDefaults();
    Update();
    testCase.mChange(Instrument());
    Update();
    // Going through the whole tab bar also catches a change that marks a second tab by mistake.
    for (int tab = 0; tab < TLumboEditorFrameView::kTabCount; ++tab) {
      EXPECT_EQ(mEditor->IsTabMarked(tab), tab == testCase.mMarked) << testCase.mName << ", tab " << tab;
    }
  }
  // The default instrument has one modulation set, which does not count as content; the mark comes
  // with the second. Only the Modulation tab is checked here.
  Instrument().ResetToDefaults();
  Instrument().SampleGenerator().InsertModulationSet(1);
  Update();
  EXPECT_TRUE(mEditor->IsTabMarked(TLumboEditorFrameView::kModulationTab)) << "a second modulation set";
}

// Renders the tab bar before and after two tabs gain content and compares the pictures pixel by
// pixel, so that a recoloured icon or caption is caught as well as a missing mark.
TEST_F(LumboEditorFrameViewTest, AMarkedTabKeepsItsEnabledLookAndShowsACornerMark) {
  // The tab bar as it ships: the tab icons of the skin.
  const std::filesystem::path icons = mResources + "Skin/Icons";
  // The fixture's frame was built before these icons were in the resource folder, so they are
  // copied first and the frame is then made anew.
  for (const char* name : {"Phrases", "SampleKeyzone", "SampleWaveform", "SampleModulation", "SampleEffects", "Midi"}) {
    const std::string file = std::string("MiddleFrame_") + name + ".bmp";
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + file, icons / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The old frame leaves the window while the pointer still refers to it; after the assignment
  // below the test could no longer name it.
  mFrame->RemoveChild(mEditor.Get());
  mEditor = MakeFrame();
  Place(mEditor.Get(), 0, 0);
  mEditor->SetSize(kFrameWidth, kFrameHeight);
  Update();
  // Draws the whole window off screen and cuts out the tab bar, so pixel coordinates in the result
  // count from the bar's corner and not from the window's.
  const auto drawTabs = [this] {
    const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*full);
    const TRectT<int> rect = mEditor->TabSwitch().AbsoluteRect();
    const TPtr<TSurface> tabs = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
    tabs->DrawSurface({0, 0}, *full, rect, 1.0f, false);
    return tabs;
  };
  // Modulation stays selected in both pictures and is not one of the tabs to be marked, so
  // selection colours cannot account for a difference.
  ClickTab(TLumboEditorFrameView::kModulationTab);
  const TPtr<TSurface> plain = drawTabs();
  // A sample with data, mapped away from the full range: the Keyzones and Waveform tabs are marked.
  TSample* sample = Instrument().SampleGenerator().InsertSample(0);
  // One sample serves both tabs: its buffer marks Waveform and the base note set next marks
  // Keyzones.
  sample->CreateSampleBuffer(16, 1, 16, 44100);
  sample->Mapping().mBaseNote = 60;
  Update();
  ASSERT_TRUE(mEditor->IsTabMarked(TLumboEditorFrameView::kKeyzonesTab));
  ASSERT_TRUE(mEditor->IsTabMarked(TLumboEditorFrameView::kWaveformTab));
  const TPtr<TSurface> marked = drawTabs();

  // Button rectangles are in window coordinates; subtracting this origin brings them into those of
  // the cut-out pictures.
  const TPointT<int> origin = mEditor->TabSwitch().AbsolutePosition();
  const TColor markColour = TSkinColors::Instance()->mSelected_Button_Back.Value();
  for (const int tab : {TLumboEditorFrameView::kKeyzonesTab, TLumboEditorFrameView::kWaveformTab}) {
    const TRectT<int> button = mEditor->TabSwitch().ButtonAt(tab)->AbsoluteRect();
    const int left = button.mX - origin.mX;
    const int top = button.mY - origin.mY;
    // The mark is a 4 by 4 square near the top right corner. For a button at left 100, top 0 and
    // 60 wide it covers x 153 to 156 and y 3 to 6, which leaves three pixels to the right edge.
    const TRectT<int> mark(left + button.mWidth - 7, top + 3, 4, 4);
    int changed = 0;
    for (int y = top; y < top + button.mHeight; ++y) {
      for (int x = left; x < left + button.mWidth; ++x) {
        // Pixels inside the mark are expected to change, so they are left out; all others on the
        // button must be identical.
        if (!mark.ContainsPoint({x, y})) {
          changed += PixelAt(*plain, x, y) != PixelAt(*marked, x, y);
        }
      }
    }
    EXPECT_EQ(changed, 0) << "tab " << tab << ": the icon and the caption keep the enabled colours";
    // The probe lies one pixel inside the mark, at (154, 4) in the example above. The check on the
    // plain picture after it proves the colour came with the mark and was not there before.
    EXPECT_EQ(PixelAt(*marked, mark.mX + 1, mark.mY + 1), markColour) << "tab " << tab;
    EXPECT_NE(PixelAt(*plain, mark.mX + 1, mark.mY + 1), markColour) << "tab " << tab;
  }
  ExpectSurfaceMatchesGoldenImage(*marked, "views/EditorFrameTabsMarked",
                                  "the six tabs with the shipped icons, Modulation selected, Keyzones and Waveform "
                                  "marked by a corner mark, every tab in its enabled colours");
  // The marked tab still opens its page.
  ClickTab(TLumboEditorFrameView::kKeyzonesTab);
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kKeyzonesTab);
}

TEST_F(LumboEditorFrameViewTest, TheSeparatorDragStopsAtTheNavigatorsLimits) {
  struct TCase {
    int mMovement;
    int mWidth;
  };
  // Wide enough for the widest navigator.
  mFrame->SetSize(1400, kFrameHeight);
  // The window and the frame are sized separately, and both have to be widened before the drag.
  mEditor->SetSize(1400, kFrameHeight);
  // From a width of 200, moving by 200 asks for 400 and stops at 260, moving by -200 asks for 0
  // and stops at 148, and moving by -30 stays within the limits and gives 170.
  for (const TCase testCase : {TCase{200, 260}, TCase{-200, 148}, TCase{-30, 170}}) {
    // Every case starts from 200 again. The separator's centre is read after this write, since the
    // previous case left it elsewhere.
    mNavigatorWidth = 200;
    TResizeSeparator& separator = mEditor->ResizeSeparator();
    const TPointT<int> start = CentreOf(separator);
    Press(start.mX, start.mY);
    // Multiplying before dividing makes the last step land exactly on the full movement: for -30
    // the offsets are -7, -15, -22 and -30.
    for (int step = 1; step <= 4; ++step) {
      Drag(start.mX + testCase.mMovement * step / 4, start.mY);
    }
    Release(start.mX + testCase.mMovement, start.mY);
    EXPECT_EQ(mNavigatorWidth.Value(), testCase.mWidth) << testCase.mMovement;
    EXPECT_EQ(mEditor->SampleNavigator().Width(), testCase.mWidth) << "the notification relayouts";
    // The separator's left edge has to follow the width: 270 for 260, 158 for 148 and 180 for 170.
    EXPECT_EQ(separator.Position().mX, 6 + testCase.mWidth + 6 - 2);
  }
}

TEST_F(LumboEditorFrameViewTest, ANarrowWindowShrinksTheNavigatorSilentlyAndNeverWidensIt) {
  // Counts completed changes only; notifications with another code add nothing.
  struct TCounter : TObserver {
    TCounter() : TObserver(kThreadRoleGui) {}
    void OnChange(TObservable*, int code) { mCount += code == TObservable::kDidChange; }
    int mCount = 0;
  };
  const TPtr<TCounter> counter(new TCounter());
  mNavigatorWidth.AddNotifier(counter.Get(), &TCounter::OnChange);
  // At 600 pixels the navigator gives up its 200 and drops to its minimum. The later, wider sizes
  // show that the lost width is not handed back.
  mEditor->SetSize(600, kFrameHeight);
  EXPECT_EQ(mNavigatorWidth.Value(), 148);
  mEditor->SetSize(700, kFrameHeight);
  EXPECT_EQ(mNavigatorWidth.Value(), 148) << "never below the minimum";
  mEditor->SetSize(2000, kFrameHeight);
  EXPECT_EQ(mNavigatorWidth.Value(), 148) << "never widened";
  // The value went from 200 to 148 without a change notification, so observers of the width do not
  // learn of a fit through this route.
  EXPECT_EQ(counter->mCount, 0);
  // The observable belongs to the fixture and outlives the local counter, so the notifier has to
  // be removed here.
  mNavigatorWidth.RemoveNotifier(counter.Get(), &TCounter::OnChange);
  // While the owner toggles the editor, and in compact mode, the width stays.
  mNavigatorWidth = 200;
  mEditor->SetSuspendNavigatorFit(true);
  // A frame of 500 is narrower than the 600 that forced the minimum above, so it is the suspension
  // that keeps the width at 200.
  mEditor->SetSize(500, kFrameHeight);
  EXPECT_EQ(mNavigatorWidth.Value(), 200);
  // Lifting the suspension does not fit the navigator by itself, or the last check would find 148.
  // It is lifted first so that compact mode alone has to protect the width.
  mEditor->SetSuspendNavigatorFit(false);
  mEditorIsVisible = false;
  mEditor->SetSize(mEditor->MinimumWidth(), mEditor->MinimumHeight());
  EXPECT_EQ(mNavigatorWidth.Value(), 200);
}

// Covers the switch in three states: no phrases, a phrase that is not selected, and a selected
// phrase whose edit can be undone.
TEST_F(LumboEditorFrameViewTest, ThePhraseTypeSwitchEditsTheSelectedPhraseWithUndo) {
  ClickTab(TLumboEditorFrameView::kPhrasesTab);
  EXPECT_FALSE(mEditor->PhraseTypeRow().IsVisible()) << "no phrases";
  TSwitchButtonField<int>& type = mEditor->PhraseTypeSwitch();
  EXPECT_EQ(type.SelectedIndex(), -1);

  TInstrumentPhraseGenerator& phrases = Instrument().PhraseGenerator();
  TInstrumentPhrase* phrase = phrases.InsertPhrase(0);
  // An index of -1 means no selection. The phrase exists, so the row is shown, but the switch has
  // nothing to edit and reports -1 as well.
  phrases.SelectPhrase(-1);
  Update();
  ASSERT_TRUE(mEditor->PhraseTypeRow().IsVisible());
  EXPECT_EQ(type.SelectedIndex(), -1);
  ClickCentreOf(*type.ButtonAt(1));
  EXPECT_EQ(phrase->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModePattern) << "nothing selected: ignored";

  phrases.SelectPhrase(0);
  // Emptying the history leaves the click below as the step to undo, apart from the insertion of
  // the phrase.
  mSong->ClearUndoHistory();
  Update();
  EXPECT_EQ(type.SelectedIndex(), 0);
  ClickCentreOf(*type.ButtonAt(1));
  EXPECT_EQ(phrase->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_EQ(type.SelectedIndex(), 1);
  mSong->Undo();
  // Undo changes the model; the switch is read after the update pass that brings it back in line.
  Update();
  EXPECT_EQ(phrase->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_EQ(type.SelectedIndex(), 0);
}

// Revealing a parameter has to change three things at once: the selected phrase, its playback mode
// and the open tab. The setup starts with all three different from the result.
TEST_F(LumboEditorFrameViewTest, RevealingAPhraseScriptParameterSelectsThePhraseInScriptMode) {
  TInstrumentPhraseGenerator& phrases = Instrument().PhraseGenerator();
  phrases.InsertPhrase(0);
  TInstrumentPhrase* phrase = phrases.InsertPhrase(1);
  phrases.SelectPhrase(0);
  // Gives the second phrase, which is not selected, one script parameter that can be revealed.
  phrase->ScriptDevice().UpdateScriptParameters({TPhraseScriptParameterInfo("amount", "Amount", 2, 0.0, 1.0, 0.5)});
  ASSERT_EQ(phrase->ScriptDevice().InputParameters().Count(), 1);
  ClickTab(TLumboEditorFrameView::kKeyzonesTab);
  mEditor->RevealParameter(phrase->ScriptDevice().InputParameters().At(0));
  Update();
  EXPECT_EQ(phrases.mSelectedPhraseIndex.Value(), 1);
  EXPECT_EQ(phrase->mPlaybackMode.Value(), TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kPhrasesTab);
  // A null parameter is accepted and leaves the open tab as it is.
  mEditor->RevealParameter(nullptr);
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kPhrasesTab);
}

TEST_F(LumboEditorFrameViewTest, RevealingAModulationParameterShowsItsTargetOnTheModulationPage) {
  TInstrumentSampleGenerator& samples = Instrument().SampleGenerator();
  // The reference below needs a set at index 0, so one is inserted if the instrument has none.
  if (samples.GetModulationSetCount() == 0) {
    samples.InsertModulationSet(0);
  }
  TSampleModulationSet& set = *samples.ModulationSets().At(0);
  ASSERT_NE(set.GetMixerDevice(), nullptr);
  const TPtr<TSampleLfoModulationDevice> lfo(new TSampleLfoModulationDevice());
  // The LFO sits at Pitch while the mixer parameter revealed first belongs to Resonance, so the
  // two reveals must lead to different targets.
  set.InsertDeviceAtTarget(lfo.Get(), TInstrumentTypes::kModulationTargetPitch);
  ClickTab(TLumboEditorFrameView::kKeyzonesTab);
  TSampleModulationView& page = mEditor->SampleGeneratorView().ModulationView().ModulationView();

  mEditor->RevealParameter(&set.GetMixerDevice()->Resonance());
  Update();
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kModulationTab);
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetResonance);
  // The last parameter of the LFO is enough to find its device: the page moves from Resonance to
  // Pitch and the LFO becomes the selected device.
  mEditor->RevealParameter(lfo->ParameterAt(lfo->ParameterCount() - 1));
  Update();
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPitch);
  EXPECT_EQ(set.GetDevice(set.SelectedDeviceIndex()), lfo.Get());
}

// The free functions that show a tab take no frame, so they act on whichever frame is current in
// the active global storage. The test follows that registration through a second frame and through
// a second storage.
TEST_F(LumboEditorFrameViewTest, ThePageSwitcherIsTheInstancesCurrentFrame) {
  EXPECT_EQ(TLumboEditorFrameView::Instance(), mEditor.Get());
  // The frame is registered under two types, and the cast compares against its page switcher base.
  EXPECT_EQ(TEditorPageSwitcher::Instance(), static_cast<TEditorPageSwitcher*>(mEditor.Get()));
  ShowKeyzoneEditorTab();
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kKeyzonesTab);
  ShowModulationEditorTab();
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kModulationTab);

  // A second frame of the same instance becomes current; once gone, the first is again.
  {
    // Construction alone makes a frame current; this one is never placed in the window. Its
    // release at the end of the block hands the role back to the first frame.
    TPtr<TLumboEditorFrameView> second = MakeFrame();
    EXPECT_EQ(TLumboEditorFrameView::Instance(), second.Get());
    EXPECT_EQ(TEditorPageSwitcher::Instance(), static_cast<TEditorPageSwitcher*>(second.Get()));
    ShowEffectsEditorTab();
    EXPECT_EQ(second->CurrentTab(), TLumboEditorFrameView::kEffectsTab);
  }
  EXPECT_EQ(TLumboEditorFrameView::Instance(), mEditor.Get());
  EXPECT_EQ(TEditorPageSwitcher::Instance(), static_cast<TEditorPageSwitcher*>(mEditor.Get()));
  ShowWaveformEditorTab();
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kWaveformTab);

  // Another instance has its own frame; its hooks leave this one alone.
  const int32_t other = CreateGlobalStorage();
  {
    // Within this scope lookups go to the other storage, where no frame has been registered yet.
    const TGlobalStorageScope scope(other);
    EXPECT_EQ(TLumboEditorFrameView::Instance(), nullptr);
    EXPECT_EQ(TEditorPageSwitcher::Instance(), nullptr);
    // The foreign frame gets its own observables, so it shares neither visibility nor navigator
    // width with the fixture's frame.
    TObservableBaseType<bool> shown{true};
    TObservableBaseType<int> width{200};
    TPtr<TLumboEditorFrameView> foreign(new TLumboEditorFrameView(mSong.Get(), {&shown, &width}, nullptr));
    EXPECT_EQ(TLumboEditorFrameView::Instance(), foreign.Get());
    ShowKeyzoneEditorTab();
    EXPECT_EQ(foreign->SampleGeneratorView().CurrentPageIndex(), TSampleGeneratorView::kKeyzonePage);
    EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kWaveformTab);
    // The frame has to go while the scope is still active, because it registered itself in the
    // other storage.
    foreign = nullptr;
    ForgetGuiInputState();
  }
  // Destroyed after the scope has ended and the foreign frame is gone, so nothing here still works
  // in that storage.
  DestroyGlobalStorage(other);
  EXPECT_EQ(TLumboEditorFrameView::Instance(), mEditor.Get());
}

TEST_F(LumboEditorFrameViewTest, FocusCyclesThroughTheNavigatorList) {
  std::vector<TFocusRootView*> views;
  mEditor->CollectFocusViews(views);
  // The navigator's list, then the shown sample page's own cycle: the wave view.
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0], mEditor->SampleNavigator().ListView());
  EXPECT_EQ(views[1], &mEditor->SampleGeneratorView().WaveView());
  ClickTab(TLumboEditorFrameView::kMidiTab);
  // The vector still holds the two views from before, so an empty result shows that collecting
  // replaces the old contents rather than adding to them.
  mEditor->CollectFocusViews(views);
  EXPECT_TRUE(views.empty());
}

}  // namespace

namespace {

// Switching pages through the free functions leaves the envelope editor open, while a click on a
// tab closes it; the test covers both routes.
TEST_F(LumboEditorFrameViewTest, TheAttachedEnvelopeEditorLiesOverThePageUntilATabIsClicked) {
  CopyShippedScrollBarArrows();
  TExternalEnvelopeView* editors = TExternalEnvelopeView::CreateInstance();
  // As the frame's construction registers it with the instance's controller.
  editors->SetEmbeddedView(&mEditor->EnvelopeEditor());
  const TPtr<TEnvelope> envelope = new TEnvelope();
  envelope->mLength = 64;
  // The editor is opened on behalf of an envelope view, which supplies the envelope to edit.
  const TPtr<TEnvelopeView> source = new TEnvelopeView(false);
  source->SetEnvelope(envelope.Get(), TString());

  ShowModulationEditorTab();
  editors->Show(source.Get(), nullptr, TString(u"Set 01 > Volume Envelope"));
  Update();
  ASSERT_TRUE(editors->IsVisible());
  EXPECT_TRUE(editors->IsShowingEnvelope(envelope.Get()));
  const TView& host = mEditor->EnvelopeEditor();
  const TView* page = mEditor->SampleGeneratorView().PageView(TSampleGeneratorView::kModulationPage);
  // The host covers the page exactly. Window coordinates are compared because the two views need
  // not share a parent.
  EXPECT_EQ(host.AbsolutePosition(), page->AbsolutePosition());
  EXPECT_EQ(host.Size(), page->Size());

  // Brought up by their actions, the modulation and effects pages keep it.
  ShowEffectsEditorTab();
  Update();
  EXPECT_TRUE(editors->IsVisible());
  ShowModulationEditorTab();
  EXPECT_TRUE(editors->IsShowingEnvelope(envelope.Get()));

  // A click on a tab puts it away.
  ClickTab(TLumboEditorFrameView::kWaveformTab);
  EXPECT_FALSE(editors->IsVisible());
  EXPECT_FALSE(host.IsVisible());
  // Closing also removes the editor from its host instead of merely hiding it.
  EXPECT_EQ(mEditor->EnvelopeEditor().Editor(), nullptr);

  // The source lets go of its envelopes and the controller of the host view before the controller
  // is destroyed; the frame itself lives on until TearDown.
  source->SetEnvelopes({});
  editors->SetEmbeddedView(nullptr);
  TExternalEnvelopeView::DestroyInstance();
}

}  // namespace

namespace {

TEST_F(LumboEditorFrameViewTest, TheMidiTabShowsBothMonitorsAndTheGeneratorSidePane) {
  // The fixture does not create these preferences, so its frame was built without them. They are
  // created here and the frame is rebuilt with them in place.
  TInstrumentEditorPrefs::CreateInstance()->OnCreated();
  mFrame->RemoveChild(mEditor.Get());
  mEditor = MakeFrame();
  Place(mEditor.Get(), 0, 0);
  mEditor->SetSize(kFrameWidth, kFrameHeight);
  Update();
  TMidiGeneratorView& midi = mEditor->MidiGeneratorView();
  ASSERT_NE(midi.IncomingMonitor(), nullptr);
  EXPECT_FALSE(midi.IsVisible());
  // Traffic reaches the monitors while the tab is hidden; it shows once the tab is chosen.
  midi.IncomingMonitor()->AddMessage(TString(u"Keys"), {0x90, 60, 100, 1.0f});
  ClickTab(TLumboEditorFrameView::kMidiTab);
  EXPECT_TRUE(midi.IsVisible());
  EXPECT_TRUE(mEditor->MidiSidePane().IsVisible());
  EXPECT_TRUE(midi.IncomingMonitor()->IsVisibleInTree());
  EXPECT_EQ(midi.IncomingMonitor()->Console()->Title(), TString(u"MIDI IN"));
  EXPECT_EQ(midi.OutgoingMonitor()->Console()->Title(), TString(u"MIDI OUT"));
  // The message added while the tab was hidden has been kept, exactly once.
  EXPECT_EQ(midi.IncomingMonitor()->Console()->Lines().size(), 1u);
  EXPECT_GT(midi.OutputMonitorHeight.Value(), 0);
  EXPECT_FALSE(mEditor->MidiSidePane().ChannelBox()->IsEnabled()) << "no output device";
  // The frame is released here rather than in TearDown, so that it is gone before the preferences
  // it was built with. TearDown copes with the null pointer.
  mFrame->RemoveChild(mEditor.Get());
  mEditor = nullptr;
  TInstrumentEditorPrefs::DestroyInstance();
}

}  // namespace
