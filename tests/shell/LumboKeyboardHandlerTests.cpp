// The plug-in editor's keyboard: live notes from the computer keyboard into a recording note
// input, the special keys (sample loading, MIDI mapping removal, the recorder), and the order in
// which the "Global" table and the focused view's category run. Keys are synthetic key events
// sent to the editor's window.

#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/InputEvents.h"
#include "base/text/NumberFormatting.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/FocusRootView.h"
#include "gui/core/windows/ViewWindow.h"
#include "document/DocumentTypeRegistry.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/GlobalSongData.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/LumboSong.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "shell/editor/LumboGlobalKeyBindings.h"
#include "shell/editor/LumboKeyboardHandler.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/prefs/LumboPrefs.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/shell/PrefsTestSupport.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/FileListView.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/frame/LumboPhraseGeneratorView.h"
#include "views/files/FileHandler.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/files/SampleLoadJob.h"
#include "views/sample_editor/SampleRecordDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using THandler = TNoteOnOffInputHandler;

// The live note input, recording what the editor posts instead of playing it.
class TRecordingNoteInput : public THandler {
public:
  // The defaulted equality compares every field, so a test can match a whole run of events against
  // one vector of On() and Off() values.
  struct TPosted {
    bool mOn;
    int mNote;
    uint32_t mFlags;
    int mVelocity;
    int mSample;
    bool operator==(const TPosted&) const = default;
  };
  void PostNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags, int source,
                  int) override {
    // The target checks sit inside the override, so every note any test plays is checked: -1 for
    // instrument and track, and the editor as source. They are EXPECTs, so a mismatch is reported
    // and the note is still recorded.
    EXPECT_EQ(instrument, -1);
    EXPECT_EQ(track, -1);
    EXPECT_EQ(source, kSourceEditor);
    mPosted.push_back({true, note, flags, velocity, sample});
  }
  void PostNoteOff(int instrument, int track, int note, uint32_t flags, int source, int) override {
    EXPECT_EQ(source, kSourceEditor);
    // A note-off arrives without velocity or sample, so both are stored as 0. Off() uses the same
    // zeros; change them together.
    mPosted.push_back({false, note, flags, 0, 0});
  }
  // Hands over the events and leaves the list empty, so each check sees only what was posted since
  // the last call. Calling it and dropping the result clears the list before the next step.
  std::vector<TPosted> Take() { return std::exchange(mPosted, {}); }

  std::vector<TPosted> mPosted;
};

// The defaults describe a plain key: velocity -1 as long as the velocity preference is not
// enabled, and sample -1, which leaves the choice to the keyzones. A test that turns the
// preference on passes the velocity itself, as in On(48, 90).
TRecordingNoteInput::TPosted On(int note, int velocity = -1) { return {true, note, 2043, velocity, -1}; }
TRecordingNoteInput::TPosted Off(int note) { return {false, note, 2043, 0, 0}; }

// The open sample recorder, counting what the keys asked of it.
class TRecorderDouble : public TSampleRecordDialog {
public:
  TRecorderDouble() : TSampleRecordDialog(&TWindowWithFakeNative::MakeNative) {}
  // Always open, so constructing the double is enough for the editor's keys to find a recorder;
  // the test never hands it to the editor.
  bool IsRecorderOpen() const override { return true; }
  void ToggleRecording() override { ++mToggles; }
  void HandleEscape() override { ++mEscapes; }
  int mToggles = 0;
  int mEscapes = 0;
};

// A focusable view with a key-binding category of its own.
class TKeysProbeView : public TFocusRootView {};

// Key actions are plain functions with no object to count in, so the counts are globals. They
// outlast a test, which is why SetUp sets them back to 0.
int gProbeRuns = 0;
int gShiftZRuns = 0;
// Only calls with kind 0 count, so a call of another kind for the same key leaves the total alone.
void ProbeAction(uint32_t kind, bool) { gProbeRuns += kind == 0 ? 1 : 0; }
void ShiftZAction(uint32_t kind, bool) { gShiftZRuns += kind == 0 ? 1 : 0; }

class TKeysTestShell : public TAudioPluginShell {
public:
  explicit TKeysTestShell(TGui* gui) : TAudioPluginShell(nullptr, nullptr, gui) {}
  bool CanResizeEditor() const override { return true; }
  bool RequestEditorResize(TEditorSize, TEditorSize) override { return true; }
};

class TKeysTestWindow : public TViewWindow {
public:
  TKeysTestWindow() : TViewWindow(nullptr, kEmbeddedWindow, &TWindowWithFakeNative::MakeNative) {}
};

// Builds a whole editor on a fake native window: document, gui, shell and window, with the note
// input replaced by the recording one. Tests send keys through Key() and Tap(), then read the
// result from Input() or from the song.
class LumboKeyboardHandlerTest : public LumboPrefsFixture {
protected:
  void SetUp() override {
    LumboPrefsFixture::SetUp();
    // Held in an optional so that TearDown can end the role at a chosen moment, before the base
    // fixture is torn down, rather than when the fixture object dies.
    mGuiRole.emplace(kThreadRoleGui);
    InstallFakeScreen(MakeFullHdScreen());
    RegisterSongTestClasses();
    // Undo recreates removed mappings by their class name.
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
    RegisterDocumentClass<TDocumentList<TMidiMapping>>(TString(u"TDocumentList<TMidiMapping>"));
    // Has to come before the first CodeOf(), which looks its key codes up by scan code.
    BuildScanCodeTables();
    mPrefs = &StartPreferences();
    mPrefs->mEditorIsVisible = true;
    // The editor frame's lists and switches load the skin's pictures.
    std::filesystem::copy(
        std::string(LUMBO_SOURCE_DIR) + "/resources/Skin", ResourcesFolder() + "Skin",
        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    // Input() casts the singleton to the recording type without a check, so no other note input
    // may exist before the next line creates that one.
    ASSERT_EQ(THandler::Instance(), nullptr);
    TSingleton<THandler>::CreateInstanceOf<TRecordingNoteInput>()->OnCreated();
    TFileHandler::CreateInstance()->OnCreated();
    // Each object is built on the one before: the gui takes the document, the shell takes the gui,
    // and the window shows the gui. TearDown lets go of them in the opposite order.
    mDocument = new TLumboPluginDocument();
    mGui = new TLumboPluginGui(mDocument.Get());
    mShell = new TKeysTestShell(mGui.Get());
    mWindow = new TKeysTestWindow();
    static_cast<TFakeWindowImpl&>(*mWindow->NativeWindow()).StartShown();
    mWindow->SetMainFrameView(mGui.Get());
    gProbeRuns = 0;
    gShiftZRuns = 0;
  }
  void TearDown() override {
    // A failed ASSERT in SetUp ends it early, yet TearDown still runs, so the window may never
    // have been made.
    if (mWindow) {
      // The gui is taken out of the window before the native window goes, because mGui still holds
      // it and is let go only further down.
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
      mWindow = nullptr;
    }
    mShell = nullptr;
    mGui = nullptr;
    mDocument = nullptr;
    // The escape test installs its own read function in static state; clearing it keeps that
    // endless reader out of the tests that follow.
    TFileHandler::SetSampleRead(nullptr);
    TFileHandler::DestroyInstance();
    THandler::DestroyInstance();
    // Runs what is still queued while the song model classes are registered; the next line
    // releases them.
    PumpUntilIdle();
    ReleaseSongModelClasses();
    mGuiRole.reset();
    LumboPrefsFixture::TearDown();
  }

  static TRecordingNoteInput& Input() { return static_cast<TRecordingNoteInput&>(*THandler::Instance()); }
  static int32_t CodeOf(int32_t scanCode) { return KeyCodeForScanCode(scanCode); }
  TKeyboardBindings& Bindings() const { return *mWindow->KeyBindings(); }
  TLumboSong& Song() const { return mDocument->Song(); }
  // Read from the song on each call, so it follows both octave keys and direct assignments.
  int Octave() const { return Song().GlobalSongData().GetOctave().Value(); }

  // A press (released 0) or release (1) through the window's key route.
  void Key(int32_t code, int released, bool repeat = false, int32_t modifiers = 0) {
    // The modifiers belong to the key and not to the event, so a press and its release can carry
    // different ones. The window itself is passed as the event's origin.
    const TPtr<TKeyboardEvent> event(new TKeyboardEvent(TKeyboardKey(code, modifiers), released, repeat, mWindow.Get()));
    mWindow->OnKeyEvent(event.Get());
  }
  // The release carries the same modifiers as the press. Tests that need them to change in
  // between, or need a repeat, call Key() directly.
  void Tap(int32_t code, int32_t modifiers = 0) {
    Key(code, 0, false, modifiers);
    Key(code, 1, false, modifiers);
  }

  std::optional<TScopedThreadRole> mGuiRole;
  TLumboPrefs* mPrefs = nullptr;
  TPtr<TLumboPluginDocument> mDocument;
  TPtr<TLumboPluginGui> mGui;
  TPtr<TKeysTestShell> mShell;
  TPtr<TKeysTestWindow> mWindow;
};

TEST_F(LumboKeyboardHandlerTest, HeldKeysPlayOneNoteEachAndOnlyPressedKeysRelease) {
  const int32_t z = CodeOf(kScanZ);
  const int32_t x = CodeOf(kScanX);
  const int32_t q = CodeOf(kScanQ);

  // Auto-repeat sends nothing more.
  Key(z, 0);
  Key(z, 0, true);
  Key(z, 0, true);
  Key(z, 1);
  // Three presses, two of them repeats, and one release leave exactly one note-on and one
  // note-off.
  EXPECT_EQ(Input().Take(), (std::vector<TRecordingNoteInput::TPosted>{On(48), Off(48)}));

  // Shift went down while Z was held: the release still ends the note.
  Key(z, 0);
  Key(z, 1, false, TKeyboardKey::kShiftModifier);
  EXPECT_EQ(Input().Take(), (std::vector<TRecordingNoteInput::TPosted>{On(48), Off(48)}));

  // The press went elsewhere: its release is silent.
  Key(x, 1);
  EXPECT_TRUE(Input().Take().empty());

  // The upper row counts from the song's octave: at octave 3, Q sounds 48.
  Song().GlobalSongData().GetOctave() = 3;
  Key(q, 0);
  const std::vector<TRecordingNoteInput::TPosted> posted = Input().Take();
  ASSERT_EQ(posted.size(), 1u);
  // The posted note does not move with the octave. Q posts 60 with the octave flag set, and
  // PlayedNote() applies the song's octave: at octave 3, 60 becomes 48.
  EXPECT_EQ(posted[0].mNote, 48 + 12);
  EXPECT_NE(posted[0].mFlags & THandler::kFlagOctave, 0u);
  EXPECT_EQ(THandler::PlayedNote(posted[0].mNote, posted[0].mFlags, Octave()), 48);
  Key(q, 1);
  // Drops Q's note-off so that the exact comparison below starts from an empty list.
  Input().Take();

  // The velocity preference.
  TPlayerPrefs::Instance()->mComputerKeyboardVelocityEnabled = true;
  TPlayerPrefs::Instance()->mComputerKeyboardVelocity = 90;
  Tap(z);
  // The preference changes the note-on only, from -1 to 90; the note-off is still recorded with 0.
  EXPECT_EQ(Input().Take(), (std::vector<TRecordingNoteInput::TPosted>{On(48, 90), Off(48)}));
}

TEST_F(LumboKeyboardHandlerTest, TheFocusedPhraseEditorWritesTypedNotesAndTheLiveInputStillPlaysThem) {
  TInstrumentPhraseGenerator& phrases = Song().SelectedInstrument()->PhraseGenerator();
  phrases.InsertPhrase(0);
  phrases.SelectPhrase(0);
  TInstrumentPhrase& phrase = *phrases.GetSelectedPhrase();
  phrase.SetNumberOfLines(16);
  phrase.ClearLines();
  const TPtr<TInstrumentPhraseEditorView> editor = new TInstrumentPhraseEditorView(&Song());
  editor->SetSize(380, 280);
  mGui->InsertChild(editor.Get(), mGui->ChildCount());
  editor->TakeFocus();
  Song().GlobalSongData().GetEditMode() = true;
  // Clears the steps made by the setup, so CanUndo() further down speaks for the typed note alone.
  Song().ClearUndoHistory();

  Tap(CodeOf(kScanZ));
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, 12 * Octave()) << "Z, the first key, at the song's octave";
  const std::vector<TRecordingNoteInput::TPosted> posted = Input().Take();
  ASSERT_EQ(posted.size(), 2u) << "a phrase that does not play lets the live input play the note";
  // While the phrase editor has the focus, the live note goes out with the editor's own option
  // flags, so this event is not compared with On().
  EXPECT_EQ(posted[0].mFlags, TLumboKeyboardHandler::kPhraseEditorNoteOnOptions);
  EXPECT_TRUE(Song().CanUndo());

  // Without the edit mode the key only plays.
  Song().GlobalSongData().GetEditMode() = false;
  Tap(CodeOf(kScanX));
  EXPECT_EQ(phrase.GetLine(1).NoteColumn(0).mNote, TPatternLineNoteColumn::kEmptyNote);
  EXPECT_EQ(Input().Take().size(), 2u);
  // The view was inserted by this test alone, so it is taken out of the gui again before the
  // test's own pointer to it ends.
  mGui->RemoveChild(editor.Get());
}

TEST_F(LumboKeyboardHandlerTest, ModifiedNoteKeysReachTheBindingsAndACollapsedEditorNothing) {
  const int32_t z = CodeOf(kScanZ);
  // The category is added by hand instead of through RegisterGlobalKeyBindings(), so the binding
  // below is the only one this test puts into it. It is tied to the gui by the gui's type.
  Bindings().AddCategory(TString(u"Global"), typeid(TLumboPluginGui));
  Bindings().AddBinding(TString(u"Global"), TString(u"Test"), TString(u"Shift Z"), TKeyBindingAction(&ShiftZAction),
                        TKeyboardKey(z, TKeyboardKey::kShiftModifier), false);
  Tap(z, TKeyboardKey::kShiftModifier);
  EXPECT_TRUE(Input().Take().empty());
  EXPECT_EQ(gShiftZRuns, 1);

  mGui->SetEditorVisible(false);
  ASSERT_FALSE(mGui->IsFullEditorShown());
  // Called on the gui directly because the answer matters here: true claims the key, false leaves
  // it to the host. The second argument is 0 for a press and 1 for a release, as in Key().
  EXPECT_FALSE(mGui->OnKeyDown(TKeyboardKey(z, 0), 0, 0)) << "the host gets the key back";
  EXPECT_FALSE(mGui->OnKeyDown(TKeyboardKey(z, TKeyboardKey::kShiftModifier), 0, 0));
  EXPECT_TRUE(Input().Take().empty());
  // Still 1 from the tap before the collapse, so the hidden editor ran no binding.
  EXPECT_EQ(gShiftZRuns, 1);
}

TEST_F(LumboKeyboardHandlerTest, LosingTheFocusReleasesTheHeldNotesLastKeyFirst) {
  for (const int32_t scan : {kScanQ, kScanZ, kScanX}) {
    Key(CodeOf(scan), 0);
  }
  // Throws away the three note-ons, leaving only what the deactivation posts.
  Input().Take();
  mGui->OnWindowDeactivated(nullptr);
  // Key order: Q (27), X (34), Z (36); the last goes first.
  EXPECT_EQ(Input().Take(), (std::vector<TRecordingNoteInput::TPosted>{Off(48), Off(50), Off(60)}));
  EXPECT_TRUE(mGui->KeyboardHandler().HeldNoteKeys().empty());
  // The physical release still arrives after the focus is lost. The key is no longer held, so it
  // must not post a second note-off.
  Key(CodeOf(kScanZ), 1);
  EXPECT_TRUE(Input().Take().empty()) << "already released";
}

TEST_F(LumboKeyboardHandlerTest, EscapeDuringASampleLoadIsTakenOnThePressAndAbortsOnTheRelease) {
  // Stands in for reading a file. It loops until an abort is requested, so the load stays in
  // progress for as long as the test needs and cannot finish by itself between two checks.
  TFileHandler::SetSampleRead([](TSampleLoadJob& job) {
    try {
      for (;;) {
        // Throws once the abort is requested, which is the only way out of the loop. The exception
        // is caught here and the reader reports failure by returning false.
        job.ThrowIfAbortRequested();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } catch (const TAbortSampleReadingException&) {
    }
    return false;
  });
  TKorvaneInstrument& instrument = *Song().SelectedInstrument();
  TSample* sample = instrument.SampleGenerator().InsertSample(0);
  TFileHandler& files = *TFileHandler::Instance();
  ASSERT_TRUE(files.LoadSample(TDirectory(TString(u"/tmp")), TString(u"Slow.wav"), *sample, true));
  ASSERT_TRUE(files.IsLoadingSample());

  Bindings().AddCategory(TString(u"Global"), typeid(TLumboPluginGui));
  // Bound to the same key as the abort, so the count would rise if the handler let Escape through
  // during the load.
  Bindings().AddBinding(TString(u"Global"), TString(u"Test"), TString(u"Escape"), TKeyBindingAction(&ProbeAction),
                        TKeyboardKey(91, 0), false);
  EXPECT_TRUE(mGui->OnKeyDown(TKeyboardKey(91, 0), 0, 0));
  EXPECT_TRUE(files.IsLoadingSample()) << "the press only claims the key";
  EXPECT_TRUE(mGui->OnKeyDown(TKeyboardKey(91, 0), 1, 0));
  // Checked with no waiting in between: by the time the release returns, the load has ended.
  EXPECT_FALSE(files.IsLoadingSample());
  EXPECT_EQ(gProbeRuns, 0) << "the bindings never saw it";
  Tap(91);
  EXPECT_EQ(gProbeRuns, 1) << "without a load Escape is an ordinary key";
}

TEST_F(LumboKeyboardHandlerTest, TheOpenRecorderTakesReturnAndEscapeAndOtherKeysStillPlay) {
  const TPtr<TRecorderDouble> recorder(new TRecorderDouble());
  Key(104, 0);
  // The toggle comes from the press alone. The check after the Escape keys still finds 1, so
  // neither the release of Return nor Escape toggles again.
  EXPECT_EQ(recorder->mToggles, 1) << "Return starts on the press";
  Key(104, 1);
  Key(91, 0);
  EXPECT_EQ(recorder->mEscapes, 0);
  Key(91, 1);
  EXPECT_EQ(recorder->mEscapes, 1) << "Escape stops on the release";
  EXPECT_EQ(recorder->mToggles, 1);
  Tap(CodeOf(kScanZ));
  EXPECT_EQ(Input().Take(), (std::vector<TRecordingNoteInput::TPosted>{On(48), Off(48)}));
  Tap(104, TKeyboardKey::kShiftModifier);
  EXPECT_EQ(recorder->mToggles, 1) << "only the plain key";
}

TEST_F(LumboKeyboardHandlerTest, DeleteRemovesTheSelectedTargetsMappingsAsOneUndoStep) {
  TFilterDeviceParameter& macro = *Song().SelectedInstrument()->GlobalProperties().GetMacro(0);
  macro.AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  // Adding the mapping above must not count as a step, or the single Undo() below could not show
  // that the removal is one step.
  Song().ClearUndoHistory();
  // Paired with ReleaseMidiMappingFrameStatics() at the end of the test.
  RegisterMidiMappingFrameStatics();
  const TPtr<TMidiMappingFrame> frame(new TMidiMappingFrame(&macro));
  frame->Select();

  // Without the mapping mode Delete is an ordinary key.
  TBaseViewsPrefs::Instance()->mMappingFrameMode.SetEnumValue(TBaseViewsPrefs::kMappingModeNone);
  Tap(TKeyboardKey::DeleteKeyCode());
  EXPECT_EQ(macro.MidiMappings().Count(), 1);

  TBaseViewsPrefs::Instance()->mMappingFrameMode.SetEnumValue(TBaseViewsPrefs::kMappingModeMidi);
  Key(TKeyboardKey::DeleteKeyCode(), 0);
  EXPECT_EQ(macro.MidiMappings().Count(), 1) << "removed on the release";
  Key(TKeyboardKey::DeleteKeyCode(), 1);
  EXPECT_EQ(macro.MidiMappings().Count(), 0);
  // Removing the mappings also drops the selection, so the frame has to be selected again before
  // the next removal.
  EXPECT_EQ(GetSelectedMappingFrame(), nullptr);

  ASSERT_TRUE(Song().CanUndo());
  Song().Undo();
  // One undo brings the mapping back, which also gives the second half of the test something to
  // remove.
  EXPECT_EQ(macro.MidiMappings().Count(), 1);

  // In the parameter mapping mode the mode owner's remove action runs first.
  int removeActions = 0;
  // The action holds a reference to a local counter, so the mode has to end before this test
  // returns.
  BeginParameterMappingMode(this, nullptr, nullptr, [&removeActions]() { ++removeActions; });
  frame->Select();
  // Backspace removes in the same way as Delete: the count falls from the restored 1 to 0.
  Tap(TKeyboardKey::BackspaceKeyCode());
  EXPECT_EQ(removeActions, 1);
  EXPECT_EQ(macro.MidiMappings().Count(), 0);
  EndParameterMappingMode();
  ReleaseMidiMappingFrameStatics();
}

TEST_F(LumboKeyboardHandlerTest, GlobalKeysRunBeforeTheFocusedCategoryAndOctavesStayInRange) {
  RegisterGlobalKeyBindings(Bindings());
  const TPtr<TKeysProbeView> probe(new TKeysProbeView());
  mGui->InsertChild(probe.Get(), mGui->ChildCount());
  probe->TakeFocus();
  // The category is looked up through the focused view, so without the focus the checks on
  // gProbeRuns would say nothing about the order.
  ASSERT_EQ(mGui->FocusView(), probe.Get());
  // Categories are tied to a view type, which is why the probe is a class of its own although it
  // adds nothing to its base.
  Bindings().AddCategory(TString(u"Probe"), typeid(TKeysProbeView));
  constexpr int32_t kNumpadMultiply = 66;
  constexpr int32_t kF12 = 83;
  // Both keys get a probe binding, but only the first also has a global one. That difference is
  // what shows which of the two tables runs first.
  for (const int32_t code : {kNumpadMultiply, kF12}) {
    Bindings().AddBinding(TString(u"Probe"), TString(u"Test"), TString(u"Probe ") + IntToString(code),
                          TKeyBindingAction(&ProbeAction), TKeyboardKey(code, 0), true);
  }

  // One below the top, so the first tap reaches 8 and the second one meets the limit.
  Song().GlobalSongData().GetOctave() = 7;
  Tap(kNumpadMultiply);
  EXPECT_EQ(Octave(), 8);
  EXPECT_EQ(gProbeRuns, 0) << "the global binding ran, so the category does not";
  Tap(kNumpadMultiply);
  EXPECT_EQ(Octave(), 8) << "no octave above 8";
  Tap(kF12);
  EXPECT_EQ(gProbeRuns, 1) << "no global binding: the focused view's category";

  Song().GlobalSongData().GetOctave() = 1;
  constexpr int32_t kNumpadDivide = 67;
  Tap(kNumpadDivide);
  Tap(kNumpadDivide);
  // The same at the lower end: from 1, the first tap gives 0 and the second changes nothing.
  EXPECT_EQ(Octave(), 0) << "no octave below 0";
  mGui->RemoveChild(probe.Get());
}

TEST_F(LumboKeyboardHandlerTest, ViewKeysSwitchTheEditorPagesAndTheDiskBrowser) {
  RegisterGlobalKeyBindings(Bindings());
  TLumboEditorFrameView& frame = *TLumboEditorFrameView::Instance();
  constexpr int32_t kF1 = 72;
  constexpr int32_t kKeyB = 12;
  constexpr int32_t kKeyP = 26;
  constexpr int32_t kAlt = TKeyboardKey::kAltModifier;
  struct TCase {
    int32_t mCode;
    int32_t mModifiers;
    int mTab;
  };
  // The rows run in order and depend on each other. Alt+P goes to the phrases page, or back from
  // it to the page before: after F3 and F1 it returns to the waveform, and after F4 it opens the
  // phrases.
  const TCase cases[] = {
      {kF1 + 2, 0, TLumboEditorFrameView::kWaveformTab},    {kF1, 0, TLumboEditorFrameView::kPhrasesTab},
      {kKeyP, kAlt, TLumboEditorFrameView::kWaveformTab},   {kF1 + 3, 0, TLumboEditorFrameView::kModulationTab},
      {kKeyP, kAlt, TLumboEditorFrameView::kPhrasesTab},    {kF1 + 5, 0, TLumboEditorFrameView::kMidiTab},
      {kF1 + 1, 0, TLumboEditorFrameView::kKeyzonesTab},    {kF1 + 4, 0, TLumboEditorFrameView::kEffectsTab},
  };
  for (const TCase& c : cases) {
    Tap(c.mCode, c.mModifiers);
    EXPECT_EQ(frame.CurrentTab(), c.mTab) << c.mCode;
  }
  EXPECT_EQ(Song().SelectedInstrument()->mPhraseEditorVisible.Value(), false);

  // The starting state is read rather than assumed, so the toggles are checked against it
  // whichever way the preference stands.
  const bool browser = mPrefs->mDiskBrowserIsVisible.Value();
  Tap(kKeyB, kAlt);
  EXPECT_EQ(mPrefs->mDiskBrowserIsVisible.Value(), !browser);
  Key(kKeyB, 0, false, kAlt);
  Key(kKeyB, 0, true, kAlt);
  Key(kKeyB, 1, false, kAlt);
  EXPECT_EQ(mPrefs->mDiskBrowserIsVisible.Value(), browser) << "one toggle per press, none on repeats";
  // F8 comes out as 72 + 7 = 79. It shows the browser rather than toggling it, so the expected
  // value is true whatever the state before.
  Tap(kF1 + 7);
  EXPECT_TRUE(mPrefs->mDiskBrowserIsVisible.Value());
  TDiskBrowserView* shown = TDiskBrowserView::Instance();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->FileListView(), nullptr);
  EXPECT_TRUE(shown->FileListView()->HasFocus()) << "F8 hands the keys to the browser's file list";
}

// The phrase editor shown and focused, in edit mode: the Global note-off keys write into it and
// Space (the song stopped) starts and stops the phrase preview.
TEST_F(LumboKeyboardHandlerTest, NoteOffKeysWriteIntoTheShownPhraseEditorAndSpacePreviewsThePhrase) {
  RegisterGlobalKeyBindings(Bindings());
  // Collects the preview requests that Space causes, and has to live until they are counted at the
  // end.
  const TFakePlayerEngine engine;
  TInstrumentPhraseGenerator& phrases = Song().SelectedInstrument()->PhraseGenerator();
  phrases.InsertPhrase(0);
  phrases.SelectPhrase(0);
  TInstrumentPhrase& phrase = *phrases.GetSelectedPhrase();
  phrase.SetNumberOfLines(16);
  phrase.ClearLines();
  TLumboEditorFrameView& frame = *TLumboEditorFrameView::Instance();
  frame.ShowPhraseEditor();
  // Carries the page change through to the views; the visibility check below relies on it.
  mGui->RefreshLinkedValues();
  TInstrumentPhraseEditorView& editor = frame.PhraseGeneratorView().PhraseEditor();
  ASSERT_TRUE(editor.IsVisibleInTree());
  editor.TakeFocus();
  Song().GlobalSongData().GetEditMode() = true;
  Song().ClearUndoHistory();
  constexpr int32_t kKeyA = 11;
  constexpr int32_t kCapsLock = 114;
  constexpr int32_t kSpace = 37;
  constexpr int32_t kShift = TKeyboardKey::kShiftModifier;
  constexpr int32_t kControl = TKeyboardKey::kControlModifier;
  const uint8_t off = TPatternLineNoteColumn::kNoteOff;
  // Each key on line 0, its note-off checked, then undone: one undo step each.
  struct TCase {
    int32_t mCode;
    int32_t mModifiers;
  };
  const TCase cases[] = {{kKeyA, 0}, {kKeyA, kShift}, {kCapsLock, 0}, {kCapsLock, kShift},
                         {kCapsLock, kControl}, {kCapsLock, kShift | kControl}};
  for (const TCase& c : cases) {
    phrase.mCurrentLine = 0;
    Tap(c.mCode, c.mModifiers);
    EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, off) << c.mCode << " / " << c.mModifiers;
    ASSERT_TRUE(Song().CanUndo());
    Song().Undo();
    EXPECT_NE(phrase.GetLine(0).NoteColumn(0).mNote, off) << "undo takes the note-off away";
    // One Undo() has emptied the history, so the key made exactly one step.
    EXPECT_FALSE(Song().CanUndo());
  }

  // Space is tested for its meaning while the song is stopped, so this must hold before the taps.
  ASSERT_FALSE(Song().GlobalSongData().mPlaying.Value());
  Tap(kSpace);
  Tap(kSpace);
  ASSERT_EQ(engine.mPhrasePreviews.size(), 2u) << "Space starts the preview, Space again stops it";
  // The start and the stop look alike here: both requests name phrase 0 with kind 0, so the count
  // above is what shows that each tap sent one.
  for (const TFakePlayerEngine::TPhrasePreviewRequest& request : engine.mPhrasePreviews) {
    EXPECT_EQ(request.mKind, 0);
    EXPECT_EQ(request.mPhrase, 0);
  }
}

// A note typed on the computer keyboard plays the selected sample exactly where the shown phrase
// editor writes it (a playing phrase mode, the instrument column shown); elsewhere the keyzones
// choose (-1).
TEST_F(LumboKeyboardHandlerTest, TypedNotesPassTheSelectedSampleWhereThePhraseEditorWritesIt) {
  TKorvaneInstrument& instrument = *Song().SelectedInstrument();
  TInstrumentSampleGenerator& samples = instrument.SampleGenerator();
  for (int index = 0; index < 3; ++index) {
    samples.InsertSample(index);
  }
  // The last of three samples, so the expected 2 cannot be mistaken for a first sample or for the
  // -1 of the keyzones.
  samples.SelectSample(2);
  TInstrumentPhraseGenerator& phrases = instrument.PhraseGenerator();
  phrases.InsertPhrase(0);
  phrases.SelectPhrase(0);
  TInstrumentPhrase& phrase = *phrases.GetSelectedPhrase();
  TLumboEditorFrameView& frame = *TLumboEditorFrameView::Instance();
  struct TCase {
    bool mShown;
    TInstrumentTypes::TPhrasePlaybackMode mMode;
    bool mInstrumentColumn;
    int mSample;
  };
  // The first two rows meet all the conditions. Each later row breaks just one: the playback mode
  // is off, the instrument column is hidden, or the keyzone page is shown instead.
  const TCase cases[] = {
      {true, TInstrumentTypes::kPhrasePlaybackSelective, true, 2},
      {true, TInstrumentTypes::kPhrasePlaybackKeymap, true, 2},
      {true, TInstrumentTypes::kPhrasePlaybackOff, true, -1},
      {true, TInstrumentTypes::kPhrasePlaybackSelective, false, -1},
      {false, TInstrumentTypes::kPhrasePlaybackSelective, true, -1},
  };
  for (const TCase& c : cases) {
    if (c.mShown) {
      frame.ShowPhraseEditor();
    } else {
      frame.ShowKeyzoneEditor();
    }
    mGui->RefreshLinkedValues();
    phrases.mPlaybackMode.SetEnumValue(c.mMode);
    phrase.SetInstrumentColumnIsVisible(c.mInstrumentColumn);
    Tap(CodeOf(kScanZ));
    const std::vector<TRecordingNoteInput::TPosted> posted = Input().Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].mSample, c.mSample) << c.mShown << " / " << int(c.mMode) << " / " << c.mInstrumentColumn;
  }
}

int32_t gHeldModifiers = 0;
// Stands in for the real modifier state. The modifiers given to Tap() reach only the key event, so
// the test sets both to Shift.
int32_t HeldModifiers() { return gHeldModifiers; }

// A Shift+Down selection whose Shift was let go while the editor was in the background starts
// anew from the cursor once the window is active again, instead of growing the old one.
TEST_F(LumboKeyboardHandlerTest, ActivatingTheWindowAgainForgetsThePhraseEditorsPendingSelection) {
  RegisterPhraseEditorKeyBindings(Bindings());
  TInstrumentPhraseGenerator& phrases = Song().SelectedInstrument()->PhraseGenerator();
  phrases.InsertPhrase(0);
  phrases.SelectPhrase(0);
  phrases.GetSelectedPhrase()->SetNumberOfLines(16);
  TLumboEditorFrameView& frame = *TLumboEditorFrameView::Instance();
  frame.ShowPhraseEditor();
  mGui->RefreshLinkedValues();
  TInstrumentPhraseEditorView& editor = frame.PhraseGeneratorView().PhraseEditor();
  editor.TakeFocus();
  constexpr int32_t kDown = 94;
  constexpr int32_t kShift = TKeyboardKey::kShiftModifier;
  SetCurrentModifierStateSource(&HeldModifiers);
  gHeldModifiers = kShift;
  Tap(kDown, kShift);
  Tap(kDown, kShift);
  const TPatternSelection before = editor.GetSelection();
  ASSERT_TRUE(before.IsSet());
  // Shift is still reported as held across the switch, so it is the window's return and not a seen
  // release that ends the pending selection.
  mGui->OnWindowDeactivated(nullptr);
  mGui->OnWindowActivated();
  Tap(kDown, kShift);
  const TPatternSelection after = editor.GetSelection();
  // Put back ahead of the remaining ASSERT, which returns from the test when it fails.
  SetCurrentModifierStateSource(nullptr);
  gHeldModifiers = 0;
  ASSERT_TRUE(after.IsSet());
  // Growing the old selection would keep its first row; a later first row shows that a new one was
  // begun.
  EXPECT_GT(after.mFirstRow, before.mFirstRow) << "the selection starts at the cursor again";
}

TEST_F(LumboKeyboardHandlerTest, SampleKeysSelectWithinTheInstrumentsSamples) {
  RegisterGlobalKeyBindings(Bindings());
  TInstrumentSampleGenerator& samples = Song().SelectedInstrument()->SampleGenerator();
  // Tops the list up to four samples, whatever the instrument starts with, so the valid indexes
  // are 0 to 3.
  while (samples.Samples().Count() < 4) {
    samples.InsertSample(samples.Samples().Count());
  }
  samples.SelectSample(1);
  constexpr int32_t kNumpad1 = 55;
  constexpr int32_t kNumpadMinus = 64;
  constexpr int32_t kNumpadPlus = 65;
  constexpr int32_t kEnd = 100;
  struct TCase {
    int32_t mCode;
    int32_t mModifiers;
    int mSelected;
  };
  // Each row starts from the selection the row before left, beginning at 1. Minus gives 0 and
  // stays there, Plus gives 1, Alt+End jumps to 3 and Plus stays there. Numpad 2 picks index 1,
  // Numpad 5 would be index 4, which does not exist, so 1 stays, and Numpad 1 picks 0.
  const TCase cases[] = {
      {kNumpadMinus, 0, 0},   {kNumpadMinus, 0, 0},       {kNumpadPlus, 0, 1},
      {kEnd, TKeyboardKey::kAltModifier, 3}, {kNumpadPlus, 0, 3}, {kNumpad1 + 1, 0, 1},
      {kNumpad1 + 4, 0, 1},   {kNumpad1, 0, 0},
  };
  for (const TCase& c : cases) {
    Tap(c.mCode, c.mModifiers);
    EXPECT_EQ(samples.GetSelectedSampleIndex(), c.mSelected) << c.mCode;
  }
}

}  // namespace
