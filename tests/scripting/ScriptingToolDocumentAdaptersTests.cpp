/*
 * Checks the adapters that carry scripted tools' menu entries and key bindings into the
 * application's own menus and key binding document. Tools are real Lua bundles loaded by the
 * application; their callbacks write to a journal, which shows whether a native entry or key press
 * reached the script. The last test drives the key adapter directly, without a tool.
 */
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardLayout.h"
#include "app/keyboard/KeyboardTranslator.h"
#include "app/platform/x11/XkbKeyboardLayout.h"
#include "scripting/app/ScriptingToolDocumentAdapters.h"
#include "tests/scripting/ScriptingToolTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Holds nothing: only its typeid is used, as the scope under which bindings are registered and
// invoked.
class TAdapterGlobalScope {};

// Tools installed in the settings folder and loaded by the application, a main window, and
// a US layout for the keys' text form.
class ScriptingToolDocumentAdaptersTest : public ScriptingToolTest {
protected:
  // Compile gives a null pointer on failure, hence the fatal check before the layout is handed
  // over. TearDown undoes these steps in reverse order.
  void SetUp() override {
    ScriptingToolTest::SetUp();
    std::unique_ptr<TXkbKeyboardLayout> layout = TXkbKeyboardLayout::Compile("us");
    ASSERT_TRUE(layout);
    InstallKeyboardLayout(std::move(layout));
    TKeyboardTranslator::CreateSingleton();
  }
  void TearDown() override {
    TKeyboardTranslator::DestroyInstance();
    InstallKeyboardLayout(nullptr);
    ScriptingToolTest::TearDown();
  }

  // Prepends a line that defines t, so the given Lua can call the tool's methods at once. The
  // bundle must be on disk and the API version set before the tools are loaded.
  void InstallTool(const std::string& lua) {
    WriteBundle("com.ann.adapters", "t = _G['korvane lumbo'].tool()\n" + lua, SettingsFolder() + "Scripts/Tools/");
    mApplication->SetToolApiVersion(kApiVersion);
    mApplication->LoadAllTools();
    ASSERT_EQ(mApplication->Tools().size(), 1u);
  }
  // Flattens one menu level to text, with '|' before an entry that begins a group; sub-menus show
  // by name only.
  static std::string Names(const TMenuEntry::TEntries& entries) {
    std::string text;
    for (const TPtr<TMenuEntry>& entry : entries) {
      text += (text.empty() ? "" : " ") + std::string(entry->mBeginsGroup ? "|" : "") + ScriptUtf8(entry->mName);
    }
    return text;
  }
};

TEST_F(ScriptingToolDocumentAdaptersTest, ToolMenuEntriesMergeIntoAMenuAndInvokeTheTool) {
  InstallTool("t:add_menu_entry { name = 'Main Menu:Tools:Hello', invoke = function() journal('hello') end }\n"
              "t:add_menu_entry { name = 'Main Menu:Tools:Sub:Deep', invoke = function() journal('deep') end }\n");
  TPtr<TMenuEntry> open(new TMenuEntry(TMenuEntry::TAction([] {})));
  open->mName = TString(u"Open");
  TPtr<TMenuEntry> toggle(new TMenuEntry(TMenuEntry::TAction([] {})));
  toggle->mName = TString(u"Toggle Mixer");
  TMenuEntry::TEntries entries{open, toggle};
  // The adapter works on the caller's list, so the merged result is read from entries itself.
  TScriptingToolMenuEntries menu(entries);
  // The given path is the part of the tool's names that this menu stands for: "Main
  // Menu:Tools:Sub:Deep" becomes Deep inside the sub-menu Sub.
  mApplication->AddMenuEntries(menu, TString(u"Main Menu:Tools"));

  // The tool's block: its sub-menu first, then its plain entries set apart from it.
  EXPECT_EQ(Names(entries), "Open |\xE2\x88\xBF Sub |\xE2\x88\xBF Hello |Toggle Mixer");
  // Toggle Mixer, given no group mark above, now begins a group, which closes off the tool's
  // block. The size checks guard the indexing below.
  ASSERT_EQ(entries.size(), 4u);
  ASSERT_EQ(entries[1]->mSubEntries.size(), 1u);
  // Drops what was logged before, so the comparison covers the two calls only.
  TakeJournal();
  entries[2]->Invoke();
  entries[1]->mSubEntries[0]->Invoke();
  EXPECT_EQ(TakeJournal(), (TToolJournal{"hello", "deep"}));
}

TEST_F(ScriptingToolDocumentAdaptersTest, ToolKeyBindingsLiveInTheMainWindowsDocumentAndKeepTheirKeys) {
  InstallTool("t:add_keybinding { name = 'Global:Tools:Key', invoke = function(repeated) "
              "journal('key ' .. tostring(repeated)) end }\n");
  ShowMainWindow();
  TKeyboardBindings& bindings = *mMainWindow->KeyBindings();
  // The category exists with its own scope before the tool registers, so the tool must join it
  // without replacing that scope.
  bindings.AddCategory(TString(u"Global"), typeid(TAdapterGlobalScope));
  // Naming the class in the call selects that class's version even where a derived class overrides
  // it.
  mApplication->TScriptingToolApplication::RegisterKeyBindings();

  TKeyboardCategory* global = bindings.FindCategory(TString(u"Global"));
  ASSERT_NE(global, nullptr);
  EXPECT_TRUE(global->Scope() == std::type_index(typeid(TAdapterGlobalScope))) << "the table's scope stays";
  TKeyBinding* binding = global->FindBinding(TString(u"Tools"), TString(u"\u223F Key"));
  ASSERT_NE(binding, nullptr);
  EXPECT_FALSE(binding->HasKey());
  const TKeyboardKey controlK(KeyCodeForCharacter(u'K'), TKeyboardKey::kControlModifier);
  binding->mKey.Assign(controlK);

  TakeJournal();
  // A press, a repeat and a release. The first two reach the script with false and true; the
  // release also returns true but runs nothing.
  EXPECT_TRUE(bindings.InvokeBindings(typeid(TAdapterGlobalScope), controlK, 0, false));
  EXPECT_TRUE(bindings.InvokeBindings(typeid(TAdapterGlobalScope), controlK, 0, true));
  EXPECT_TRUE(bindings.InvokeBindings(typeid(TAdapterGlobalScope), controlK, 1, false));
  EXPECT_EQ(TakeJournal(), (TToolJournal{"key false", "key true"})) << "releases do not run the tool";

  // Registering again (a tool reload does) keeps the key the user gave.
  mApplication->TScriptingToolApplication::RegisterKeyBindings();
  EXPECT_EQ(bindings.KeyOf(TString(u"Global"), TString(u"Tools"), TString(u"\u223F Key")), controlK);
  // Registering twice must replace the binding, not add a second one beside it.
  EXPECT_EQ(global->mpKeyBindings->Count(), 1);
  EXPECT_EQ(mApplication->UnregisterToolKeyBindings().size(), 1u);
  EXPECT_EQ(global->mpKeyBindings->Count(), 0);
}

TEST_F(ScriptingToolDocumentAdaptersTest, KeyTextsThatNameNoKeyAddBindingsWithoutKey) {
  ShowMainWindow();
  TScriptingToolDocumentKeys keys;
  EXPECT_FALSE(keys.HasCategory(TString(u"Global")));
  // No document is attached yet; the call has to be tolerated.
  keys.AddCategory(TString(u"Global"));
  keys.SetDocument(mMainWindow->KeyBindings());
  keys.AddCategory(TString(u"Tools Only"));
  ASSERT_TRUE(keys.HasCategory(TString(u"tools only")));
  // A category made through the adapter has no scope claimed for it, in contrast to one the
  // application adds with a type.
  EXPECT_FALSE(mMainWindow->KeyBindings()->FindCategory(TString(u"Tools Only"))->IsClaimed());
  int runs = 0;
  // An unknown key name still adds the binding, only without a key, whereas "Alt + F4" below is
  // kept.
  keys.AddBinding(TString(u"Tools Only"), TString(u"T"), TString(u"A"), [&](bool, bool) { ++runs; },
                  TString(u"Control + NoSuchKey"), true);
  keys.AddBinding(TString(u"Tools Only"), TString(u"T"), TString(u"B"), [&](bool, bool) { ++runs; },
                  TString(u"Alt + F4"), true);
  EXPECT_TRUE(keys.KeyOf(TString(u"Tools Only"), TString(u"T"), TString(u"A")).IsEmpty());
  // Group and binding names are found regardless of case.
  EXPECT_EQ(keys.KeyOf(TString(u"Tools Only"), TString(u"t"), TString(u"b")), TString(u"Alt + F4"));
  EXPECT_TRUE(keys.EraseBinding(TString(u"Tools Only"), TString(u"T"), TString(u"B")));
  EXPECT_FALSE(keys.EraseBinding(TString(u"Tools Only"), TString(u"T"), TString(u"B")));
  // Adding, querying and erasing must not run the callbacks.
  EXPECT_EQ(runs, 0);
}

}  // namespace
