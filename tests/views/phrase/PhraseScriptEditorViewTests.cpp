// The phrase script editor inside the phrase editor, driven as a user drives it: keys typed into
// the script field through the frame's keyboard handling with the "Phrase Editor" and "Phrase
// Script Editor" tables registered, clicks on the toolbar; checked on the script device's
// edited and committed text, its undo, and the phrase selection and playback mode.

#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/text/lsp/DocumentUri.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/SplitterView.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/windows/text/MultilineTextView.h"
#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/text/LspTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/phrase/PhraseScriptPreviewTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorView.h"
#include "views/phrase/PhraseScriptInputParameterViews.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <functional>
#include <string>
#include <typeinfo>

namespace {

constexpr int kEditorKeysControl = TKeyboardKey::kControlModifier;
constexpr int kEditorKeysShiftControl = TKeyboardKey::kShiftModifier | TKeyboardKey::kControlModifier;
constexpr int kEditorKeysF1 = 72;
constexpr int kEditorKeysUp = 93;
constexpr int kEditorKeysDown = 94;
constexpr int kEditorKeysReturn = 104;

// Needed just for its typeid, which the probe's key category takes as its scope; no object of it
// is created here.
class TGlobalProbeScope {};

// Counts the player's compilations of the committed script.
class TPlayerCompileCounter : public TObserver {
public:
  TPlayerCompileCounter() : TObserver(kThreadRoleGui) {}
  // One compilation may send several notification codes. Counting kDidChange alone keeps the count
  // at one for each finished change.
  void OnCompiled(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};
int gGlobalProbePresses = 0;
// The probe binding takes a plain function, so its count lives in a global that SetUp resets for
// each test. Kind 0 is the press and kind 1 the release, so one full keystroke adds one.
void GlobalProbeAction(uint32_t kind, bool) { gGlobalProbePresses += kind == 0 ? 1 : 0; }

class PhraseScriptEditorViewTest : public PhraseScriptPreviewTest {
protected:
  void SetUp() override {
    PhraseScriptPreviewTest::SetUp();
    gGlobalProbePresses = 0;
    // Off by default here, so that edits stay pending while a test advances the timers; the tests
    // of the automatic commit switch it on themselves.
    Prefs().mPhraseScriptEditorAutoCommit.SetValue(false);
    TKeyboardBindings& bindings = *mWindow->KeyBindings();
    // A global row on F1 stands for the application's "Global" table.
    bindings.AddCategory(TString(u"Global"), typeid(TGlobalProbeScope));
    bindings.AddBinding(TString(u"Global"), TString(u"Help"), TString(u"Probe"),
                        TKeyBindingAction(&GlobalProbeAction), TKeyboardKey(kEditorKeysF1, 0), false);
    RegisterPhraseEditorKeyBindings(bindings);
    RegisterPhraseScriptEditorKeyBindings(bindings);
    mFrame->SetSize(800, 400);
    mEditor = PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {0, 0, 800, 400});
    // Work queued by building the view runs first, so that undo steps it may record are cleared
    // along with the rest.
    Drain();
    Song().ClearUndoHistory();
  }
  void TearDown() override {
    mEditor = nullptr;
    PhraseScriptPreviewTest::TearDown();
  }

  TPhraseScriptEditorView& Script() const { return mEditor->ScriptEditor(); }
  TMultilineScriptTextField& Field() const { return *Script().ScriptField(); }
  // A press and its release through the frame, each one step of the song as the editor window
  // makes it.
  bool Key(int code, int modifiers = 0, char16_t character = 0) {
    // The press and the release each get a maneuver scope, and the first closes before the second
    // opens, so what they change does not fall into one undo step. The result is that of the
    // press; whether the release was handled is not reported.
    const TKeyboardKey key(code, modifiers, character);
    bool pressed = false;
    {
      const TManeuverScope maneuver(mSong.Get());
      pressed = mFrame->OnKeyDown(key, 0, 0);
    }
    const TManeuverScope maneuver(mSong.Get());
    mFrame->OnKeyDown(key, 1, 0);
    return pressed;
  }
  // Typed characters come without a key code; a line break is the Return key.
  void Type(const char16_t* text) {
    // Takes the focus itself, so callers can type at any time. The characters go through Key one
    // by one, which makes each a step of the song of its own instead of one step for the whole
    // text.
    Field().TakeFocus();
    for (const char16_t* c = text; *c; ++c) {
      *c == u'\n' ? Key(kEditorKeysReturn) : Key(0, 0, *c);
    }
  }
  void Click(const TView& view) {
    const TPointT<int> at = CentreOf(view);
    // The fake clock jumps ten seconds ahead, so two clicks in a row lie too far apart to pass for
    // a double click.
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope maneuver(mSong.Get());
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
  }
  std::string Edited() const {
    std::string text;
    // Each line gets a line break, the last one too: lines "a" and "b" give "a\nb\n". That is the
    // form of the committed text, so the two strings can be compared directly.
    for (const TString& line : Device().Paragraphs()) {
      text += Utf8(line) + "\n";
    }
    return text;
  }
  std::string Committed() const { return Utf8(Device().CommittedScriptText()); }
  bool PendingShown() const { return Script().PendingLabel()->IsVisible(); }
  // What the player compiled after the next of its compilations, through the outside library;
  // the text as committed (with the line ends the player is handed).
  std::string Heard(TPlayerCompileCounter& compiles) {
    // Waits for the count to rise above its value at entry, for at most 100 drains. It has to be
    // called right after the commit, undo or redo in question: if the queues were drained in
    // between, the compilation would already be counted and this would wait for one that does not
    // come.
    const int before = compiles.mCount;
    for (int pass = 0; pass < 100 && compiles.mCount == before; ++pass) {
      Drain();
    }
    EXPECT_GT(compiles.mCount, before) << "the player compiled";
    return mScript.mCompiledScript();
  }

  // A new script field: hidden and shown again, after the language services were let go.
  void RecreateField() {
    // Hiding the editor removes its field, so the services are released when no field of this
    // editor is left. The pump then lets the work of the release finish before showing the editor
    // creates the new field.
    Script().SetVisible(false);
    TLspService::ReleaseAll();
    PumpUntilIdle();
    Script().SetVisible(true);
  }
  // Message boxes as "caption: text" into mBoxes.
  void RecordBoxes() {
    mBoxes.clear();
    // Stands in for the message window: the box is noted and answered with OK at once, so code
    // that shows one does not wait for a user.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(Utf8(caption) + ": " + Utf8(text));
      result = TString(u"OK");
    });
  }

  TPtr<TInstrumentPhraseEditorView> mEditor;
};

TEST_F(PhraseScriptEditorViewTest, EditsWaitForTheCommitByButtonBindingOrControlSWhichUndoTakesBack) {
  ASSERT_NE(Script().ScriptField(), nullptr) << "expanded in a main frame";
  EXPECT_TRUE(Script().CommitButton()->IsEnabled()) << "auto-commit is off";
  EXPECT_TRUE(Script().GuideLink()->IsVisible());
  const std::string original = Committed();
  struct TPath {
    const char* mName;
    std::function<void()> mCommit;
  };
  // The three ways to commit run through the same sequence below, so a difference between button
  // and key would show up under the name of its path.
  const TPath paths[] = {
      {"the button", [this] { Click(*Script().CommitButton()); }},
      {"Control + Return", [this] { Key(kEditorKeysReturn, kEditorKeysControl); }},
      {"Control + S", [this] { Key(KeyCodeForCharacter(u's'), kEditorKeysControl); }},
  };
  for (const TPath& path : paths) {
    SCOPED_TRACE(path.mName);
    // The undo loop further down runs until the history is empty. Clearing here confines it to
    // this round's typing and commit.
    Song().ClearUndoHistory();
    const std::string before = Edited();
    Type(u"x");
    EXPECT_TRUE(PendingShown());
    EXPECT_EQ(Utf8(Script().PendingLabel()->Text()), "1 change pending");
    EXPECT_FALSE(Script().GuideLink()->IsVisible());
    Type(u"y");
    EXPECT_EQ(Utf8(Script().PendingLabel()->Text()), "2 changes pending");
    EXPECT_EQ(Committed(), before) << "the player hears nothing yet";
    // Five seconds are well past the one-second delay of the automatic commit, so a timer that
    // ignored the preference would have committed by now.
    TickGuiTimers(5000);
    EXPECT_EQ(Committed(), before) << "no automatic commit";
    const std::string edited = Edited();
    ASSERT_NE(edited, before);

    path.mCommit();
    EXPECT_EQ(Committed(), edited);
    EXPECT_FALSE(PendingShown());
    EXPECT_TRUE(Script().GuideLink()->IsVisible());
    // Undo takes the typing back exactly; the next commit makes the player hear it again.
    ASSERT_TRUE(Song().CanUndo());
    while (Song().CanUndo()) {
      Song().Undo();
    }
    EXPECT_EQ(Edited(), before);
    EXPECT_EQ(Committed(), before);
    path.mCommit();
    EXPECT_EQ(Committed(), before);
  }
}

TEST_F(PhraseScriptEditorViewTest, ACommitIsOneUndoStepAfterWhichThePlayerHearsTheEarlierScript) {
  // A player device built directly on the edited script device lets the test observe compilations
  // without any playback.
  const TPtr<TPlayerInstrumentPhraseScriptDevice> player(new TPlayerInstrumentPhraseScriptDevice(nullptr, &Device()));
  TPlayerCompileCounter compiles;
  player->ChangedObservable().AddNotifier(&compiles, &TPlayerCompileCounter::OnCompiled, TObservable::kDeliverDirect);
  const std::string before = Committed();
  Type(u"x");
  const std::string edited = Edited();
  Key(kEditorKeysReturn, kEditorKeysControl);
  ASSERT_EQ(Committed(), edited);
  EXPECT_EQ(Heard(compiles), edited);
  EXPECT_EQ(Utf8(Song().UndoChain().UndoName()), "Commit Script");

  // Typing and commit are separate steps, so this undo returns the committed text to the earlier
  // script while the typed "x" stays in the field. The two texts now differ, yet nothing counts as
  // pending: the pending state is not a plain comparison of them. That keeps a timer from
  // repeating the commit just undone.
  Song().Undo();
  EXPECT_EQ(Committed(), before) << "the commit was one step";
  EXPECT_EQ(Edited(), edited) << "the typing is a step of its own";
  EXPECT_EQ(Heard(compiles), before);
  EXPECT_FALSE(PendingShown()) << "nothing to commit again at once";
  TickGuiTimers(5000);
  EXPECT_EQ(Committed(), before);
  EXPECT_EQ(Utf8(Song().UndoChain().RedoName()), "Commit Script");
  Song().Redo();
  EXPECT_EQ(Committed(), edited);
  EXPECT_EQ(Heard(compiles), edited);

  // With auto-commit on, undoing the automatic commit is not undone by the next one: the
  // timer finds nothing pending, and the typing can be undone after it.
  Prefs().mPhraseScriptEditorAutoCommit.SetValue(true);
  Song().ClearUndoHistory();
  Type(u"y");
  const std::string typed = Edited();
  // 1100 ms takes the timer past its one-second delay. The first undo below then takes back the
  // automatic commit and the second the typed "y", after which field and committed text agree
  // again.
  TickGuiTimers(1100);
  ASSERT_EQ(Committed(), typed);
  EXPECT_EQ(Heard(compiles), typed);
  Song().Undo();
  EXPECT_EQ(Committed(), edited);
  TickGuiTimers(5000);
  EXPECT_EQ(Committed(), edited);
  Song().Undo();
  EXPECT_EQ(Edited(), edited);
  EXPECT_EQ(Device().PendingEditCount().Value(), 0) << "the text is the committed one again";
  EXPECT_EQ(Heard(compiles), edited);
  // The counter is declared after the player and so is destroyed before it. Without this removal
  // the player would keep a pointer to a dead observer.
  player->ChangedObservable().RemoveNotifier(&compiles, &TPlayerCompileCounter::OnCompiled);
}

TEST_F(PhraseScriptEditorViewTest, WithoutALanguageServerTheEditorWarnsOnceAndStillEditsAndCommits) {
  const std::string noPrograms = mResources + "no-programs";
  std::filesystem::create_directories(noPrograms);
  // Both places a server could come from are closed: PATH leads to an empty folder for the rest of
  // the test, and the bundled program is removed.
  const TScopedVariable path("PATH", noPrograms.c_str());
  std::filesystem::remove(mResources + "3rdParty/LuaLS/bin/lua-language-server");
  // The warning appears once per process, so an earlier test may have used it up. Forgetting it
  // makes the result independent of the order of the tests.
  TLspService::ForgetShownWarnings();
  RecordBoxes();
  for (int shown = 0; shown < 2; ++shown) {
    RecreateField();
    ASSERT_NE(Script().ScriptField(), nullptr);
    EXPECT_FALSE(Field().IsServiceReady());
  }
  // Comparing the whole list checks the text and the number of boxes together: two fields were
  // created above, and one box is expected.
  EXPECT_EQ(mBoxes, (std::vector<std::string>{"Lua Language Server failed to load: Failed to load bundled Lua LS "
                                              "language server from: " +
                                              mResources +
                                              "3rdParty/LuaLS/bin/lua-language-server\n\nPlease try to reinstall "
                                              "the application."}))
      << "once per process";
  Type(u"k");
  EXPECT_TRUE(PendingShown());
  Key(kEditorKeysReturn, kEditorKeysControl);
  EXPECT_EQ(Committed(), Edited());
  EXPECT_NE(Edited().find('k'), std::string::npos);
}

TEST_F(PhraseScriptEditorViewTest, TheLanguageServerGetsTheEditorsSettings) {
  InstallStandInServer(mResources);
  const std::string folder = StandInFolder();
  WriteStandInRules(folder, {{"afterInitialized", nlohmann::json::array({nlohmann::json::parse(
                                                      R"({"id":900,"jsonrpc":"2.0","method":"workspace/configuration",
                                                          "params":{"items":[{"section":"Lua"}]}})")})}});
  RecordBoxes();
  RecreateField();
  ASSERT_NE(Script().ScriptField(), nullptr);
  // Each look drains every role once: the client's reader thread posts while this waits, so the
  // queues need not be empty at any one moment.
  ASSERT_TRUE(WaitUntil([&] { return StandInAnswer(folder, nlohmann::json(900)).is_object(); }, [] {
    for (EThreadRole role : kThreadRoles) {
      PumpRole(role);
    }
  }));
  EXPECT_TRUE(mBoxes.empty());
  // The disabled built-ins in their order, as the field hands them over.
  std::vector<std::string> disabled;
  for (const TString& name : Field().Settings()->DisabledBuiltins) {
    disabled.push_back(Utf8(name));
  }
  EXPECT_EQ(disabled, (std::vector<std::string>{"debug", "os", "io", "package", "jit", "ffi", "bit"}));
  // What the server received: the workspace and the library below the resource folder, and
  // every one of the seven built-ins disabled.
  const std::vector<nlohmann::json> initialize = StandInMessages(folder, "initialize");
  ASSERT_EQ(initialize.size(), 1u);
  EXPECT_EQ(initialize[0]["params"]["workspaceFolders"],
            nlohmann::json::array({{{"name", "Motivix"}, {"uri", lsp::PathToUri(mResources + "Motivix")}}}));
  // The request named one configuration item, so its answer is the first and sole element of the
  // result array.
  const nlohmann::json answer = StandInAnswer(folder, nlohmann::json(900))["result"][0];
  EXPECT_EQ(answer["runtime.builtin"], nlohmann::json::parse(R"({"debug":"disable","os":"disable","io":"disable",
      "package":"disable","jit":"disable","ffi":"disable","bit":"disable"})"));
  EXPECT_EQ(answer["workspace.library"], nlohmann::json::array({mResources + "Scripts/Types/motivix/library"}));
  EXPECT_TRUE(answer["runtime.plugin"].is_null());
  EXPECT_EQ(answer["workspace.ignoreDir"], nlohmann::json::array());
  mEditor->ScriptEditor().SetVisible(false);
  TLspService::ReleaseAll();
}

TEST_F(PhraseScriptEditorViewTest, TheFieldsMenuShowsTheEditorsKeysAndRunsThem) {
  EXPECT_EQ(Utf8(Field().KeyBindingScopeName()), "Phrase Script Editor");
  TKeyboardCategory& category = *mWindow->KeyBindings()->FindCategory(TString(u"Phrase Script Editor"));
  // A key changed in the table is the key the menu shows; rows without a key are left out.
  category.FindBinding(TString(u"Edit"), TString(u"Commit Changes"))->mKey =
      TKeyboardKey(KeyCodeForCharacter(u'e'), kEditorKeysShiftControl);
  const auto menu = [this] {
    std::vector<std::pair<std::string, TPtr<TMenuEntry>>> entries;
    for (const TPtr<TMenuEntry>& entry : Field().ContextMenuEntries()) {
      entries.emplace_back(Utf8(entry->mName), entry);
    }
    return entries;
  };
  std::vector<std::string> names;
  TPtr<TMenuEntry> commit;
  TPtr<TMenuEntry> openPatternEditor;
  for (const auto& [name, entry] : menu()) {
    names.push_back(name);
    commit = name == "Commit Changes" ? entry : commit;
    openPatternEditor = name == "Open Pattern Editor" ? entry : openPatternEditor;
  }
  const std::vector<std::string> keyed = {"Select Previous Phrase", "Select Next Phrase", "Duplicate Phrase",
                                          "Delete Phrase", "Open Pattern Editor", "Commit Changes",
                                          "Play/Stop Phrase", "Render To Pattern", "Render To Clipboard"};
  // The entries with keys are expected at the end of the menu, and others may stand before them,
  // so just the last nine are compared. The size check has to come first, because stepping nine
  // back from the end of a shorter list is undefined.
  ASSERT_GE(names.size(), keyed.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(keyed.size()), names.end()), keyed);
  ASSERT_NE(commit, nullptr);
  EXPECT_EQ(commit->Key(), TKeyboardKey(KeyCodeForCharacter(u'e'), kEditorKeysShiftControl));

  Type(u"m");
  {
    const TManeuverScope step(mSong.Get(), true);
    commit->Invoke();
  }
  EXPECT_EQ(Committed(), Edited());
  EXPECT_EQ(Utf8(Song().UndoChain().UndoName()), "Commit Script");
  // A command that acts on the key's release runs from the menu too.
  ASSERT_NE(openPatternEditor, nullptr);
  openPatternEditor->Invoke();
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
}

TEST_F(PhraseScriptEditorViewTest, FiveParametersTakeTwoRowsAt408PixelsAndOneAt520) {
  std::vector<TPhraseScriptParameterInfo> infos;
  for (int i = 0; i < 5; ++i) {
    const std::string id = "p" + std::to_string(i);
    infos.emplace_back(id.c_str(), id.c_str(), 3, 0.0, 1.0, 0.5);
  }
  Device().UpdateScriptParameters(infos);
  ASSERT_TRUE(Script().ParameterPanel().IsVisible());
  TPhraseScriptInputParameterViews& panel = Script().PanelParameters();
  const int tallest = panel.TallestColumn();
  struct TWidthCase {
    int mWidth;
    int mRows;
  };
  for (const TWidthCase c : {TWidthCase{408, 2}, TWidthCase{520, 1}}) {
    SCOPED_TRACE(c.mWidth);
    Script().SetSize(c.mWidth, 300);
    // Parameters in one row share their y position, so the number of distinct y values is the
    // number of rows.
    std::set<int> rows;
    for (int column = 0; column < 5; ++column) {
      rows.insert(panel.Rack().ChildAt(column)->Position().mY);
    }
    EXPECT_EQ(static_cast<int>(rows.size()), c.mRows);
    // Rows are as tall as the tallest column, with a gap between rows but none after the last. Two
    // rows give 2 * tallest + one gap + 2, a single row tallest + 2.
    EXPECT_EQ(panel.Height(), c.mRows * tallest + (c.mRows - 1) * TPhraseScriptInputParameterViews::kRowGap + 2);
    EXPECT_EQ(Script().Splitter().Height() + Script().ParameterPanel().Height(), 300) << "the panel sits below";
  }
}

TEST_F(PhraseScriptEditorViewTest, TheEditorWithAScriptAndAParameterRowMatchesItsGoldenImage) {
  // No language server: the text is drawn as typed, without the server's marks.
  const std::string noPrograms = mResources + "no-programs";
  std::filesystem::create_directories(noPrograms);
  const TScopedVariable path("PATH", noPrograms.c_str());
  Device().SetParagraphs({TString(u"-- Three rising notes, one per line."), TString(u"return pattern {"),
                          TString(u"  unit = \"1/16\","), TString(u"  event = { \"c4\", \"e4\", \"g4\" }"),
                          TString(u"}")});
  Device().CommitScript();
  // The script's kinds: 0 a switch, 1 stepped (a pop-up with names, else a number box), 2 ramped.
  Device().UpdateScriptParameters({{"hold", "Hold", 0, 0.0, 1.0, 1.0},
                                   {"mode", "Mode", 1, 0.0, 2.0, 1.0, {"Up", "Down", "Random"}},
                                   {"steps", "Steps", 1, 1.0, 16.0, 4.0},
                                   {"gate", "Gate", 2, 0.0, 1.0, 0.5}});
  RecreateField();
  ASSERT_NE(Script().ScriptField(), nullptr);
  ASSERT_TRUE(Script().ParameterPanel().IsVisible());
  TickAndDrain();
  mFrame->RefreshLinkedValues();
  // The whole frame is drawn and the script editor's rectangle is cut out of it, so the views are
  // painted at their real positions while the image holds none of the surroundings.
  const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*full);
  const TRectT<int> rect = Script().AbsoluteRect();
  const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
  surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/PhraseScriptEditor",
                                  "a five-line script with its leading comment, auto-commit off, the preview column "
                                  "beside it and a row of four parameters below (switch, pop-up, "
                                  "number box, slider), in the shipped skin's icons and faces (DejaVu)");
}

TEST_F(PhraseScriptEditorViewTest, ThePreviewKeepsItsWidthWithin120PixelsAndThreeQuartersOfTheView) {
  Script().SetSize(800, 300);
  TView& preview = *Script().PreviewColumn();
  const int start = preview.Width();
  EXPECT_GE(start, TPhraseScriptEditorView::kPreviewMinimumWidth);
  Script().SetSize(900, 300);
  EXPECT_EQ(preview.Width(), start) << "a resize keeps the preview's width";
  // A negative drag widens the preview. 2000 pixels is more than the view has, so the width stops
  // at 900 * 3 / 4 = 675.
  Script().Splitter().OnSeparatorDragged(-2000);
  EXPECT_EQ(preview.Width(), 900 * 3 / 4) << "at most three quarters of the view";
  // The least width is 120 pixels or what the preview's rows need, whichever is more.
  const int minimum = Script().Splitter().mMinimum.Value();
  EXPECT_EQ(minimum, std::max(TPhraseScriptEditorView::kPreviewMinimumWidth, Script().PreviewColumn()->ContentSize().mX));
  // From 675 this drag asks for a width of 100, which is below the 120 that the minimum has at
  // least, so the width stops at the minimum. The next drag starts from there and adds exactly
  // what is missing to 300.
  Script().Splitter().OnSeparatorDragged(900 * 3 / 4 - 100);
  EXPECT_EQ(preview.Width(), minimum) << "never narrower than the least width";
  Script().Splitter().OnSeparatorDragged(-(300 - minimum));
  EXPECT_EQ(preview.Width(), 300);
  // Three quarters of 360 are 270, less than the 300 just set, so here a resize does change the
  // preview's width.
  Script().SetSize(360, 300);
  EXPECT_EQ(preview.Width(), 360 * 3 / 4) << "a narrower view takes the preview down to its limit";
}

TEST_F(PhraseScriptEditorViewTest, TheLinesPerBeatAndEventCountBoxesShowTheirSpecialAndHexTexts) {
  const auto shown = [](TValueBox<int>& box, int value) {
    return Utf8(box.ValueConverter()->ValueToString(value, box.Range()));
  };
  TValueBox<int>& lpb = *Script().LinesPerBeatBox();
  EXPECT_EQ(shown(lpb, 0), "-") << "the song's LPB";
  EXPECT_EQ(shown(lpb, 8), "8");
  TValueBox<int>& count = *Script().EventCountBox();
  EXPECT_EQ(count.Range().Min(), 1);
  EXPECT_EQ(count.Range().Max(), 512);
  TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex = false;
  EXPECT_EQ(shown(count, 32), "32");
  // The converter follows the preference at the time of the call, for display and for typing: 32
  // is shown as "20", and "1F" is read as 31. The box itself is not rebuilt in between.
  TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex = true;
  EXPECT_EQ(shown(count, 32), "20");
  int typed = 0;
  EXPECT_TRUE(count.ValueConverter()->StringToValue(typed, TString(u"1F"), count.Range()));
  EXPECT_EQ(typed, 31);
  TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex = false;
}

TEST_F(PhraseScriptEditorViewTest, RenderIntoANewPhraseIsASharedPreferenceShownCheckedNextTime) {
  // The options button's menu, as the click opens it.
  const auto open = [this]() -> TContextMenuMainFrameView* {
    Click(*Script().OptionsButton());
    // The click hands back no menu, so the open one is found among all windows by its type. Null
    // means that the click opened none.
    for (TWindow* window : TWindow::AllWindows()) {
      if (auto* menu = dynamic_cast<TContextMenu*>(window)) {
        return menu->Frame();
      }
    }
    return nullptr;
  };
  const auto checked = [](const TContextMenuMainFrameView& menu) {
    std::vector<std::string> names;
    for (const TPtr<TMenuEntry>& entry : menu.Content()->Entries()) {
      if (entry->IsChecked()) {
        names.push_back(Utf8(entry->mName));
      }
    }
    return names;
  };
  TContextMenuMainFrameView* menu = open();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Content()->Entries().size(), 2u);
  EXPECT_EQ(checked(*menu), std::vector<std::string>{"Render into current phrase"});
  EXPECT_EQ(Utf8(menu->Content()->Entries()[1]->mName), "Render into a new phrase");
  menu->Choose(1);
  EXPECT_TRUE(Prefs().mPhraseScriptRenderIntoNewPhrase.Value()) << "the instance's shared preference";
  // Opened anew instead of reusing the old pointer, since the check mark is to come from the
  // stored preference.
  menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(checked(*menu), std::vector<std::string>{"Render into a new phrase"}) << "checked next time";
  menu->Close();
}

TEST_F(PhraseScriptEditorViewTest, TheGuideLinkOpensTheGuideAsOneArgument) {
  const std::string programs = mResources + "programs";
  std::filesystem::create_directories(programs);
  const std::string record = mResources + "opened.txt";
  {
    // A small script stands in for the system's opener and records the number of its arguments and
    // the first one. An address split into pieces would give a count other than 1. It writes to a
    // ".part" file and renames that when complete, so the wait for the record cannot see a
    // half-written one.
    std::ofstream script(programs + "/xdg-open");
    script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << record << ".part\" && mv \"" << record
           << ".part\" \"" << record << "\"\n";
  }
  std::filesystem::permissions(programs + "/xdg-open", std::filesystem::perms::owner_all);
  // The test's folder comes first, so its xdg-open is found before an installed one. The system
  // folders stay on the path because the script needs mv.
  const TScopedVariable path("PATH", (programs + ":/usr/bin:/bin").c_str());
  ASSERT_TRUE(Script().GuideLink()->IsVisible());
  Click(*Script().GuideLink());
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(record); }, nullptr));
  std::ifstream in(record);
  const std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(opened, "1|" + Utf8(TPhraseScriptEditorView::GuideAddress()));
}

TEST_F(PhraseScriptEditorViewTest, AHeldControlSCommitsOnceAndNeverReachesTheText) {
  Type(u"h");
  // Key would release at once, so press, repeats and release are sent by hand here; the last
  // argument is 1 for a repeat.
  const TKeyboardKey save(KeyCodeForCharacter(u's'), kEditorKeysControl);
  {
    const TManeuverScope maneuver(mSong.Get());
    EXPECT_TRUE(mFrame->OnKeyDown(save, 0, 0));
  }
  EXPECT_EQ(Committed(), Edited());
  // An edit while the key is held (another view's, say): the key's repeats leave it pending.
  Device().mParagraphs.At(0)->SetValue(Device().mParagraphs.At(0)->Value() + TString(u"j"));
  const std::string edited = Edited();
  for (int repeat = 0; repeat < 3; ++repeat) {
    const TManeuverScope maneuver(mSong.Get());
    // The repeats report themselves as handled though they commit nothing. Were they passed on,
    // the field could take them as typing.
    EXPECT_TRUE(mFrame->OnKeyDown(save, 0, 1));
  }
  EXPECT_NE(Committed(), edited) << "the repeats commit nothing";
  EXPECT_EQ(Edited(), edited) << "no 's' reached the text";
  {
    const TManeuverScope maneuver(mSong.Get());
    mFrame->OnKeyDown(save, 1, 0);
  }
  EXPECT_EQ(Edited(), edited);
}

TEST_F(PhraseScriptEditorViewTest, AutoCommitDisablesTheButtonAndCommitsAQuietSecondAfterTheLastKey) {
  Prefs().mPhraseScriptEditorAutoCommit.SetValue(true);
  EXPECT_FALSE(Script().CommitButton()->IsEnabled());
  const std::string original = Committed();
  Type(u"z");
  // Nine ticks of 100 ms bring the first key to 900 ms, just short of the delay. The "q" starts
  // the second again, so after another 1000 ms, 1900 in all since "z", nothing is committed yet;
  // the final 100 ms bring the commit.
  for (int elapsed = 0; elapsed < 900; elapsed += 100) {
    TickGuiTimers(100);
  }
  Type(u"q");
  TickGuiTimers(1000);
  EXPECT_EQ(Committed(), original) << "a key restarts the second";
  TickGuiTimers(100);
  EXPECT_EQ(Committed(), Edited()) << "committed within 1.1 s";
  EXPECT_NE(Committed(), original);
}

TEST_F(PhraseScriptEditorViewTest, PhraseKeysSelectPhrasesOutsideTheTextAndSwitchingCommitsFirst) {
  TInstrumentPhrase& second = AddPhrase(16);
  // AddPhrase has selected the new phrase. It gets script playback so that the script editor can
  // show it, then the selection goes back to the first phrase, where the typing is to happen.
  second.mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
  Generator().SelectPhrase(0);
  Drain();
  ASSERT_EQ(Script().EditedPhrase(), mPhrase);
  Type(u"w");
  const std::string edited = Edited();
  EXPECT_TRUE(Key(kEditorKeysDown, kEditorKeysControl));
  EXPECT_EQ(Generator().GetSelectedPhrase(), &second);
  EXPECT_EQ(Script().EditedPhrase(), &second);
  EXPECT_EQ(Committed(), edited) << "the first phrase was committed on leaving";
  EXPECT_EQ(Device().PendingEditCount().Value(), 0);
  // A script may have no paragraphs at all, so the first one is read only if it exists and an
  // empty text stands in otherwise.
  const std::string secondText = Utf8(second.ScriptDevice().Paragraphs().empty() ? TString()
                                                                                 : second.ScriptDevice().Paragraphs()[0]);
  Field().TakeFocus();
  EXPECT_TRUE(Key(kEditorKeysUp, kEditorKeysControl));
  EXPECT_EQ(Generator().GetSelectedPhrase(), mPhrase);
  EXPECT_EQ(second.ScriptDevice().PendingEditCount().Value(), 0) << "the key never reached the text";
  EXPECT_EQ(Utf8(second.ScriptDevice().Paragraphs().empty() ? TString() : second.ScriptDevice().Paragraphs()[0]),
            secondText);
}

TEST_F(PhraseScriptEditorViewTest, OpenPatternEditorActsOnTheReleaseAndFunctionKeysGoToTheGlobalTable) {
  Field().TakeFocus();
  // Press and release are sent separately so that the mode can be checked between them; Key would
  // do both before returning.
  const TKeyboardKey key(KeyCodeForCharacter(u'w'), kEditorKeysShiftControl);
  {
    const TManeuverScope maneuver(mSong.Get());
    mFrame->OnKeyDown(key, 0, 0);
  }
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModeScript) << "not on the press";
  {
    const TManeuverScope maneuver(mSong.Get());
    mFrame->OnKeyDown(key, 1, 0);
  }
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
  ASSERT_TRUE(Song().CanUndo());
  Song().Undo();
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModeScript);

  // The undo returned the phrase to script mode. The queued work has to run before the field is
  // used again, and the check makes sure it is there.
  Drain();
  ASSERT_NE(Script().ScriptField(), nullptr);
  Field().TakeFocus();
  // The script field has the focus but its own table has no row for F1, so the key goes on to the
  // global one. The count of 1 comes from the press, as the probe ignores the release.
  EXPECT_TRUE(Key(kEditorKeysF1));
  EXPECT_EQ(gGlobalProbePresses, 1);
  EXPECT_EQ(Device().PendingEditCount().Value(), 0);
}

TEST_F(PhraseScriptEditorViewTest, CollapsingCommitsRemovesTheFieldAndShowsTheDescription) {
  Type(u"v");
  const std::string edited = Edited();
  // The phrase grid's parts stay out of the way of the toolbar.
  EXPECT_FALSE(mEditor->LengthBox().IsVisible());
  // A click on the switch's On part collapses the expanded editor, and the click on its Off part
  // below expands it. Collapsing commits the pending "v" although no commit was asked for, so the
  // text outlives the field.
  Click(*Script().EditSwitch()->OnButton());
  EXPECT_FALSE(Device().mEditorVisible.Value());
  EXPECT_EQ(Script().ScriptField(), nullptr);
  EXPECT_EQ(Committed(), edited);
  ASSERT_NE(Script().Description(), nullptr);
  EXPECT_TRUE(Script().CollapsedArea()->IsVisible());
  EXPECT_EQ(Utf8(Script().Description()->Text()), "*No description available.*");
  EXPECT_FALSE(Script().CommitButton()->IsVisible());
  Click(*Script().EditSwitch()->OffButton());
  EXPECT_NE(Script().ScriptField(), nullptr) << "expanded again";

  Script().SetVisible(false);
  EXPECT_EQ(Script().ScriptField(), nullptr) << "hiding removes the field";
}

TEST_F(PhraseScriptEditorViewTest, RenderKeysCommitThenRenderAndDoNothingWithoutAPhrase) {
  Type(u"-- notes\n");
  Key(kEditorKeysReturn, kEditorKeysShiftControl);  // play/stop commits first
  EXPECT_EQ(Device().PendingEditCount().Value(), 0);
  // Cleared after play/stop has committed, so the undo name read below is that of the rendering.
  Song().ClearUndoHistory();
  Key(KeyCodeForCharacter(u'r'), kEditorKeysShiftControl);
  Drain();
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_EQ(Utf8(Song().UndoChain().UndoName()), "Render Script to Pattern");

  // Index -1 selects no phrase. The editor then lets go of the phrase, its field and its preview.
  Generator().SelectPhrase(-1);
  Drain();
  EXPECT_EQ(Script().EditedPhrase(), nullptr);
  EXPECT_EQ(Script().ScriptField(), nullptr);
  EXPECT_EQ(Script().Preview(), nullptr);
  Song().ClearUndoHistory();
  for (const char16_t* name : {u"Render To Pattern", u"Render To Clipboard", u"Open Pattern Editor"}) {
    // With no field left to take the keys, the actions are fetched from the table and called
    // directly. The name is compared as a string, since comparing the character pointers would
    // compare addresses. Both kinds are sent, 0 for the press and 1 for the release, because Open
    // Pattern Editor acts on the release.
    TKeyBinding* binding = mWindow->KeyBindings()
                               ->FindCategory(TString(u"Phrase Script Editor"))
                               ->FindBinding(TString(name == std::u16string(u"Open Pattern Editor") ? u"Navigation"
                                                                                                      : u"Render"),
                                             TString(name));
    ASSERT_NE(binding, nullptr);
    binding->mAction(0, false);
    binding->mAction(1, false);
  }
  // Drained before the check, so that a change an action had merely queued would be seen as well.
  Drain();
  EXPECT_FALSE(Song().CanUndo()) << "nothing changed";
}

}  // namespace
