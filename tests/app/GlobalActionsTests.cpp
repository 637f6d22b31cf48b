/*
 * Registers the global actions into a key-binding table, sends keys through that table, and reads
 * the outcome from the document, the clipboard slots or the application's status journal. The
 * fixture installs a named keyboard layout before any action is registered, because the default
 * keys depend on the layout. A test then picks action groups with a bit mask and either compares
 * the table as text or invokes bindings with a press or release code and a repeat flag.
 */
#include "app/application/GlobalActions.h"

#include "app/clipboard/Clipboards.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardLayout.h"
#include "app/keyboard/KeyboardTranslator.h"
#include "app/platform/x11/XkbKeyboardLayout.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

namespace {

// An empty type whose typeid serves as the scope key: SetUp files the category under it and Press
// looks bindings up with it, so both must name the same type.
class TGlobalScope {};

class GlobalActionsTest : public ApplicationTest {
protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    UseLayout("us");
    mBindings = new TKeyboardBindings();
    mBindings->AddCategory(TString(u"Global"), typeid(TGlobalScope));
  }
  void TearDown() override {
    mBindings = nullptr;
    InstallKeyboardLayout(nullptr);
    ApplicationTest::TearDown();
  }

  // Swaps the installed layout and then announces it with a language-changed event, so that
  // listeners see the new layout when the event reaches them. Call it before registering actions
  // whose default keys should come from that layout.
  void UseLayout(const std::string& name) {
    std::unique_ptr<TXkbKeyboardLayout> layout = TXkbKeyboardLayout::Compile(name);
    ASSERT_TRUE(layout) << name;
    InstallKeyboardLayout(std::move(layout));
    TApplicationEventQueue::Instance()->SendEvent(new TKeyboardLanguageChangedEvent());
  }

  TKeyboardCategory& Global() const { return *mBindings->FindCategory(TString(u"Global")); }
  // Flattens the table to "topic/binding=key" in registration order, so a comparison checks names,
  // keys and order together. A binding without a key ends in a bare "=".
  std::vector<std::string> BindingNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Global().mpKeyBindings->Count(); ++i) {
      const TKeyBinding* binding = Global().mpKeyBindings->At(i);
      names.push_back(Utf8Text(binding->mTopic.Value()) + "/" + Utf8Text(binding->mBinding.Value()) + "=" +
                      Utf8Text(binding->mKey.ToString()));
    }
    return names;
  }
  // The 0 stands for a press; the release check in the undo test passes 1 instead. The result
  // tells whether a binding took the key, not whether its action changed anything: undo with an
  // empty history still gives true.
  bool Press(const TKeyboardKey& key, bool isRepeat) {
    return mBindings->InvokeBindings(typeid(TGlobalScope), key, 0, isRepeat);
  }
  // Needs no application running beforehand, since it starts one. The returned reference outlives
  // the local pointer, so it relies on the application holding the document.
  TTestAppDocument& StartWithDocumentOfTwoSteps() {
    TTestApplication& application = StartApplication();
    TPtr<TTestAppDocument> document(new TTestAppDocument());
    application.SetDocument(document.Get());
    for (const char16_t* name : {u"one", u"two"}) {
      // The scope closes at the end of each pass, which makes each name a separate undo step:
      // empty, then "one", then "two".
      TManeuverScope scope(document.Get());
      document->mName.SetValue(TString(name));
    }
    // Empties the journal, so that later checks see just what the key presses report.
    TakeJournal();
    return *document;
  }

  TPtr<TKeyboardBindings> mBindings;
};

TEST_F(GlobalActionsTest, TheDocumentAndClipboardGroupsRegisterSixBindingsOnceAndKeepUserKeys) {
  RegisterGlobalActions(*mBindings, kGlobalActionsDocument | kGlobalActionsClipboard | 1u | 64u);
  const std::vector<std::string> expected{
      "Document/Undo=Control + Z",
      "Document/Redo=Control + Y",
      "Clipboard/Select Clipboard 1=Alt + 1",
      "Clipboard/Select Clipboard 2=Alt + 2",
      "Clipboard/Select Clipboard 3=Alt + 3",
      "Clipboard/Select Clipboard 4=Alt + 4",
  };
  EXPECT_EQ(BindingNames(), expected) << "the bits of no group add nothing";

  // Key code 21 is K on the US layout, so the changed binding prints as "Alt + K". The second
  // registration has to find Undo by name and leave this key as it is.
  Global().FindBinding(TString(u"Document"), TString(u"Undo"))->mKey.Assign(TKeyboardKey(21, TKeyboardKey::kAltModifier));
  RegisterGlobalActions(*mBindings, 24);
  std::vector<std::string> changed = expected;
  changed[0] = "Document/Undo=Alt + K";
  EXPECT_EQ(BindingNames(), changed) << "registering again adds nothing and keeps the user's key";
}

TEST_F(GlobalActionsTest, TheApplicationAndFileGroupsNameTheirActionsWithTheirKeys) {
  // The application must run first, because the File actions carry its document kind in their
  // names.
  StartApplication();
  RegisterGlobalActions(*mBindings, kGlobalActionsApplication | kGlobalActionsFile);
  const TString kind = mApplication->DocumentKindName();
  const std::string k = Utf8Text(kind);
  const std::vector<std::string> expected{
      "Application/Quit=",
      "Application/Preferences...=Control + Comma",
      "Application/Minimize Korvane Lumbo=",
      "Application/Focus Previous Window=Shift + Control + PeakedBracket",
      "Application/Focus Next Window=Control + PeakedBracket",
      "Application/Toggle Fullscreen/Windowed Mode=Alt + Return",
      "File/New " + k + "=Control + N",
      "File/New " + k + " (no template)=Shift + Control + N",
      "File/Open " + k + "...=Control + O",
      "File/Save " + k + "...=Control + S",
      "File/Save " + k + " As...=Shift + Control + S",
      "File/Save " + k + " As Template...=",
  };
  EXPECT_EQ(BindingNames(), expected);
  // With repeats disallowed, holding a key such as Control + N does not go on making documents.
  for (int i = 0; i < Global().mpKeyBindings->Count(); ++i) {
    const TKeyBinding* binding = Global().mpKeyBindings->At(i);
    EXPECT_FALSE(binding->mAllowsRepeat) << Utf8Text(binding->mBinding.Value());
  }
}

TEST_F(GlobalActionsTest, HoldingUndoRepeatsStepsAndRedoWalksBack) {
  TTestAppDocument& document = StartWithDocumentOfTwoSteps();
  RegisterGlobalActions(*mBindings, 24);
  // The keys are read back from the table instead of being written out, so this test does not
  // depend on which defaults were chosen.
  const TKeyboardKey undo = mBindings->KeyOf(TString(u"Global"), TString(u"Document"), TString(u"Undo"));
  const TKeyboardKey redo = mBindings->KeyOf(TString(u"Global"), TString(u"Document"), TString(u"Redo"));

  EXPECT_TRUE(Press(undo, false));
  EXPECT_EQ(document.mName.Value(), TString(u"one")) << "one press undoes one step";
  EXPECT_TRUE(Press(undo, true));
  EXPECT_EQ(document.mName.Value(), TString()) << "the auto-repeat undoes the next";
  EXPECT_FALSE(document.CanUndo());
  TakeJournal();
  // The history is empty by now, yet the binding still takes the key and answers with a status
  // message.
  EXPECT_TRUE(Press(undo, true));
  EXPECT_EQ(TakeJournal("status"), (TApplicationJournal{"status0 Nothing to undo."}));

  mBindings->InvokeBindings(typeid(TGlobalScope), redo, 1, false);
  EXPECT_EQ(document.mName.Value(), TString()) << "a release does nothing";
  // A press and one auto-repeat walk from empty to "one" and on to "two".
  Press(redo, false);
  Press(redo, true);
  EXPECT_EQ(document.mName.Value(), TString(u"two"));
  TakeJournal();
  Press(redo, false);
  EXPECT_EQ(TakeJournal("status"), (TApplicationJournal{"status0 Nothing to redo."}));
}

TEST_F(GlobalActionsTest, UndoWithoutADocumentTellsSoAndChangesNothing) {
  RegisterGlobalActions(*mBindings, kGlobalActionsDocument);
  TakeJournal();
  // No application exists at this point, so the action has to cope without one and still report
  // through the status journal.
  EXPECT_TRUE(Press(TKeyboardKey(KeyCodeForCharacter(u'Z'), TKeyboardKey::kControlModifier), false));
  EXPECT_EQ(TakeJournal("status"), (TApplicationJournal{"status0 Nothing to undo."})) << "no application";

  StartApplication();
  Press(TKeyboardKey(KeyCodeForCharacter(u'Z'), TKeyboardKey::kControlModifier), false);
  EXPECT_EQ(TakeJournal("status"), (TApplicationJournal{"status0 Nothing to undo."})) << "no history";
}

TEST_F(GlobalActionsTest, SlotSelectionRunsOncePerPress) {
  RegisterGlobalActions(*mBindings, kGlobalActionsClipboard);
  TClipboardGlobals& globals = *TClipboardGlobals::Instance();
  // The same clipboard object is used throughout; what it holds follows the selected slot, so this
  // one reference shows each slot's content in turn.
  TClipboard& text = *globals.TextClipboard();
  text.SetText(TString(u"in slot 0"));
  // Key codes 2 and 4 are the digits 1 and 3, which select the zero-based slots 0 and 2.
  const TKeyboardKey alt1(2, TKeyboardKey::kAltModifier);
  const TKeyboardKey alt3(4, TKeyboardKey::kAltModifier);

  EXPECT_TRUE(Press(alt3, false));
  EXPECT_EQ(globals.SelectedSlot(), 2);
  EXPECT_FALSE(text.HasContent());
  EXPECT_TRUE(Press(alt1, false));
  EXPECT_EQ(globals.SelectedSlot(), 0);
  EXPECT_EQ(text.GetText(), TString(u"in slot 0"));
  // Moves away from slot 0 first, so that a repeat of Alt + 1 that wrongly ran would show as slot
  // 0 instead of 2.
  Press(alt3, false);
  EXPECT_FALSE(Press(alt1, true)) << "holding Alt + 1 selects once";
  EXPECT_EQ(globals.SelectedSlot(), 2);
}

TEST_F(GlobalActionsTest, TheUndoKeyIsTheKeyThatTypesZInTheLayout) {
  // Replaces the US layout from SetUp before registration, so the defaults are picked from the
  // German one.
  UseLayout("de");
  RegisterGlobalActions(*mBindings, kGlobalActionsDocument);
  const TKeyboardKey undo = mBindings->KeyOf(TString(u"Global"), TString(u"Document"), TString(u"Undo"));
  const TKeyboardKey redo = mBindings->KeyOf(TString(u"Global"), TString(u"Document"), TString(u"Redo"));
  // Codes name physical keys and ToString names what the layout types there: code 35 prints as Z
  // here, and the Y of Redo moves to 36.
  EXPECT_EQ(undo, TKeyboardKey(35, TKeyboardKey::kControlModifier)) << "Z sits where Y is on a US keyboard";
  EXPECT_EQ(redo, TKeyboardKey(36, TKeyboardKey::kControlModifier));
  EXPECT_EQ(undo.ToString(), TString(u"Control + Z"));
}

}  // namespace
