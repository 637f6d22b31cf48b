// The phrase script editor inside the phrase editor, driven as a user drives it: keys typed into
// the script field through the frame's keyboard handling with the "Phrase Editor" and "Phrase
// Script Editor" tables registered, clicks on the toolbar; checked on the script device's
// edited and committed text, its undo, and the phrase selection and playback mode.

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/windows/text/MultilineTextView.h"
#include "tests/views/phrase/PhraseScriptPreviewTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorView.h"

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

class TGlobalProbeScope {};
int gGlobalProbePresses = 0;
void GlobalProbeAction(uint32_t kind, bool) { gGlobalProbePresses += kind == 0 ? 1 : 0; }

class PhraseScriptEditorViewTest : public PhraseScriptPreviewTest {
protected:
  void SetUp() override {
    PhraseScriptPreviewTest::SetUp();
    gGlobalProbePresses = 0;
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
    Field().TakeFocus();
    for (const char16_t* c = text; *c; ++c) {
      *c == u'\n' ? Key(kEditorKeysReturn) : Key(0, 0, *c);
    }
  }
  void Click(const TView& view) {
    const TPointT<int> at = CentreOf(view);
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope maneuver(mSong.Get());
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
  }
  std::string Edited() const {
    std::string text;
    for (const TString& line : Device().Paragraphs()) {
      text += Utf8(line) + "\n";
    }
    return text;
  }
  std::string Committed() const { return Utf8(Device().CommittedScriptText()); }
  bool PendingShown() const { return Script().PendingLabel()->IsVisible(); }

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
  const TPath paths[] = {
      {"the button", [this] { Click(*Script().CommitButton()); }},
      {"Control + Return", [this] { Key(kEditorKeysReturn, kEditorKeysControl); }},
      {"Control + S", [this] { Key(KeyCodeForCharacter(u's'), kEditorKeysControl); }},
  };
  for (const TPath& path : paths) {
    SCOPED_TRACE(path.mName);
    Song().ClearUndoHistory();
    const std::string before = Edited();
    Type(u"x");
    EXPECT_TRUE(PendingShown());
    EXPECT_EQ(Utf8(Script().PendingLabel()->Text()), "1 change pending");
    EXPECT_FALSE(Script().GuideLink()->IsVisible());
    Type(u"y");
    EXPECT_EQ(Utf8(Script().PendingLabel()->Text()), "2 changes pending");
    EXPECT_EQ(Committed(), before) << "the player hears nothing yet";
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
    path.mCommit();
    EXPECT_EQ(Committed(), before);
  }
}

TEST_F(PhraseScriptEditorViewTest, AutoCommitDisablesTheButtonAndCommitsAQuietSecondAfterTheLastKey) {
  Prefs().mPhraseScriptEditorAutoCommit.SetValue(true);
  EXPECT_FALSE(Script().CommitButton()->IsEnabled());
  const std::string original = Committed();
  Type(u"z");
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

  Drain();
  ASSERT_NE(Script().ScriptField(), nullptr);
  Field().TakeFocus();
  EXPECT_TRUE(Key(kEditorKeysF1));
  EXPECT_EQ(gGlobalProbePresses, 1);
  EXPECT_EQ(Device().PendingEditCount().Value(), 0);
}

TEST_F(PhraseScriptEditorViewTest, CollapsingCommitsRemovesTheFieldAndShowsTheDescription) {
  Type(u"v");
  const std::string edited = Edited();
  // The phrase grid's parts stay out of the way of the toolbar.
  EXPECT_FALSE(mEditor->LengthBox().IsVisible());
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
  Song().ClearUndoHistory();
  Key(KeyCodeForCharacter(u'r'), kEditorKeysShiftControl);
  Drain();
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_EQ(Utf8(Song().UndoChain().UndoName()), "Render Script to Pattern");

  Generator().SelectPhrase(-1);
  Drain();
  EXPECT_EQ(Script().EditedPhrase(), nullptr);
  EXPECT_EQ(Script().ScriptField(), nullptr);
  EXPECT_EQ(Script().Preview(), nullptr);
  Song().ClearUndoHistory();
  for (const char16_t* name : {u"Render To Pattern", u"Render To Clipboard", u"Open Pattern Editor"}) {
    TKeyBinding* binding = mWindow->KeyBindings()
                               ->FindCategory(TString(u"Phrase Script Editor"))
                               ->FindBinding(TString(name == std::u16string(u"Open Pattern Editor") ? u"Navigation"
                                                                                                      : u"Render"),
                                             TString(name));
    ASSERT_NE(binding, nullptr);
    binding->mAction(0, false);
    binding->mAction(1, false);
  }
  Drain();
  EXPECT_FALSE(Song().CanUndo()) << "nothing changed";
}

}  // namespace
