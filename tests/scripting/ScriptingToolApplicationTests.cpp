#include "scripting/app/ScriptingToolApplication.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "base/text/TextOrdering.h"
#include "scripting/tools/LuaScriptingTool.h"
#include "tests/scripting/ScriptingToolTestSupport.h"

namespace {

// The main window's key bindings as a list; what changes is journalled.
class TStandInToolKeyBindings : public TScriptingToolKeyBindings {
public:
  // The key starts as the default one; a test overwrites mKey to play a user who assigns another.
  struct TBinding {
    TString mCategory;
    TString mTopic;
    TString mName;
    TAction mAction;
    TString mKey;
  };

  explicit TStandInToolKeyBindings(TToolJournal& journal) : mJournal(journal) {}

  // Letter case is ignored, so a tool that says "global" finds the existing "Global" and needs no
  // second category.
  bool HasCategory(const TString& identifier) const override {
    return std::any_of(mCategories.begin(), mCategories.end(),
                       [&](const TString& category) { return CompareStringsNoCase(category, identifier) == 0; });
  }
  // Duplicates are not filtered here: a caller that adds without asking HasCategory first shows up
  // as an extra entry in the list and the journal.
  void AddCategory(const TString& identifier) override {
    mJournal.push_back("category " + ScriptUtf8(identifier));
    mCategories.push_back(identifier);
  }
  void AddBinding(const TString& category, const TString& topic, const TString& name, TAction action,
                  const TString& defaultKey, bool allowsRepeat) override {
    // The entry reads like "bind Global:Tools:Do [Ctrl+D] repeat"; a binding without a default key
    // has empty brackets.
    mJournal.push_back("bind " + ScriptUtf8(category) + ":" + ScriptUtf8(topic) + ":" + ScriptUtf8(name) + " [" +
                       ScriptUtf8(defaultKey) + "]" + (allowsRepeat ? " repeat" : ""));
    mBindings.push_back({category, topic, name, std::move(action), defaultKey});
  }
  // An unknown binding and a binding without a key both give an empty text, so the answer cannot
  // tell them apart.
  TString KeyOf(const TString& category, const TString& topic, const TString& name) const override {
    const TBinding* binding = Find(category, topic, name);
    return binding ? binding->mKey : TString();
  }
  bool EraseBinding(const TString& category, const TString& topic, const TString& name) override {
    const TBinding* binding = Find(category, topic, name);
    if (!binding) {
      return false;
    }
    // Journalled only when a binding was found, and with the caller's spelling of the name rather
    // than the stored one.
    mJournal.push_back("unbind " + ScriptUtf8(name));
    // Find answers a pointer into the vector, so its distance from the first element is the index
    // to erase. The pointer must not be used after this.
    mBindings.erase(mBindings.begin() + (binding - mBindings.data()));
    return true;
  }

  // The first binding whose three parts match without regard to case, or null. The pointer holds
  // only until a binding is added or erased.
  TBinding* Find(const TString& category, const TString& topic, const TString& name) const {
    for (const TBinding& binding : mBindings) {
      if (CompareStringsNoCase(binding.mCategory, category) == 0 && CompareStringsNoCase(binding.mTopic, topic) == 0 &&
          CompareStringsNoCase(binding.mName, name) == 0) {
        return const_cast<TBinding*>(&binding);
      }
    }
    return nullptr;
  }

  std::vector<TString> mCategories;
  std::vector<TBinding> mBindings;

private:
  TToolJournal& mJournal;
};

// Keeps each merge with its flag, so a test can also see that no merge was made at all.
class TStandInToolMenu : public TScriptingToolMenu {
public:
  void MergeMenuEntries(const std::vector<TScriptingToolMenuItem>& entries, bool flag) override {
    mMerges.emplace_back(entries, flag);
  }
  std::vector<std::pair<std::vector<TScriptingToolMenuItem>, bool>> mMerges;
};

// "title" for a leaf ("-title" with a separator), "title{...}" for a sub-menu.
std::string MenuText(const std::vector<TScriptingToolMenuItem>& entries) {
  std::string text;
  for (const TScriptingToolMenuItem& entry : entries) {
    std::string title = ScriptUtf8(entry.mTitle);
    // The mark before a tool's title becomes a plain "~" so that the expected texts stay readable.
    const std::string prefix = "\xE2\x88\xBF ";
    if (title.compare(0, prefix.size(), prefix) == 0) {
      title = "~" + title.substr(prefix.size());
    }
    text += (text.empty() ? "" : " ") + std::string(entry.mSeparatorBefore ? "-" : "") + title;
    // An entry without an action counts as a sub-menu, and its entries are written the same way: a
    // sub-menu Sub holding A and B gives "~Sub{~A ~B}".
    if (!entry.mAction) {
      text += "{" + MenuText(entry.mEntries) + "}";
    }
  }
  return text;
}

// Journals each step before handing it to the base class, so whatever the step causes comes later
// in the journal. BuildMenu is the exception: it is only journalled and builds nothing.
class TRecordingToolApplication : public TScriptingToolApplication {
public:
  // mKeys is declared before mJournal and so is initialized first; it must take the journal from
  // the parameter, not from the member.
  explicit TRecordingToolApplication(TToolJournal& journal) : mKeys(journal), mJournal(journal) {}

  void BuildMenu() override { mJournal.push_back("build menu"); }
  void RebuildMidiMappings() override {
    mJournal.push_back("rebuild midi mappings");
    TScriptingToolApplication::RebuildMidiMappings();
  }
  void RebuildFileImportHooks() override {
    mJournal.push_back("rebuild import hooks");
    TScriptingToolApplication::RebuildFileImportHooks();
  }
  void SetMainWindow(TWindow* window) { mMainWindow = window; }

  TStandInToolKeyBindings mKeys;

protected:
  TScriptingToolKeyBindings* ToolKeyBindings() override { return &mKeys; }
  void CloseModalDialogs() override {
    mJournal.push_back("close modal dialogs");
    TScriptingToolApplication::CloseModalDialogs();
  }
  void ReleaseMainWindow() override {
    mJournal.push_back("release main window");
    TScriptingToolApplication::ReleaseMainWindow();
  }

private:
  TToolJournal& mJournal;
};

class ScriptingToolApplicationTest : public ScriptingToolTest {
protected:
  // Set in the constructor, which GoogleTest runs before SetUp. The tests start the application
  // themselves, once their bundles are written.
  ScriptingToolApplicationTest() { mStartsApplication = false; }

  // The application loses its window before it is released, and work still posted is pumped
  // afterwards. The status handler goes only then: its context is this fixture, so it must not
  // outlive it. A test may have released the application already, hence the check.
  void TearDown() override {
    if (mToolApp) {
      mToolApp->SetMainWindow(nullptr);
    }
    mToolApp = nullptr;
    PumpUntilIdle();
    SetStatusHandler(nullptr, nullptr);
    ScriptingToolTest::TearDown();
  }

  std::string UserTools() const { return SettingsFolder() + "Scripts/Tools/"; }
  std::string ResourceTools() const { return mFolder + "Resources/Scripts/Tools/"; }

  // Starts a tool application checking bundles against the API version.
  TRecordingToolApplication& StartToolApplication(double apiVersion = kApiVersion) {
    mToolApp = new TRecordingToolApplication(mJournal);
    // The version and the status handler must be in place before Start, which loads the bundles,
    // checks them against that version and reports its progress.
    mToolApp->SetToolApiVersion(apiVersion);
    SetStatusHandler(&JournalStatus, this);
    EXPECT_TRUE(mToolApp->Start(TStringDeque{TString(u"/usr/bin/host")}));
    return *mToolApp;
  }
  // Needs a started application, so in these tests the window always appears after the tools have
  // loaded.
  void ShowToolMainWindow() {
    mMainWindow = new TWindow(nullptr, TWindow::kMainWindow);
    mToolApp->SetMainWindow(mMainWindow.Get());
  }
  // The identifiers in the order in which the application keeps its tools, which the tests compare
  // as well.
  std::vector<std::string> ToolIds() const {
    std::vector<std::string> ids;
    for (const auto& tool : mToolApp->Tools()) {
      ids.push_back(ScriptUtf8(tool->Id()));
    }
    return ids;
  }
  // The whole message must match, not just a part of it.
  bool Logged(const std::string& text) const {
    return std::find(mLog.begin(), mLog.end(), std::make_pair(std::string("ScriptingTools"), text)) != mLog.end();
  }
  // Relies on the manifest from WriteBundle containing "6.2". The first occurrence is replaced, so
  // an identifier with that text in it could be hit instead; without any occurrence, replace
  // throws std::out_of_range.
  std::string WriteBundleWithApi(const std::string& id, const std::string& api, const std::string& base) const {
    const std::string bundle = WriteBundle(id, "journal('load " + id + "')\n", base);
    std::string manifest = ReadBytes(bundle + "manifest.xml");
    manifest.replace(manifest.find("6.2"), 3, api);
    WriteText(bundle + "manifest.xml", manifest);
    return bundle;
  }
  // Reads in binary mode so that two readings can be compared byte for byte. A file that cannot be
  // opened gives an empty string.
  static std::string ReadBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }

  TPtr<TRecordingToolApplication> mToolApp;

private:
  // Static, because the handler is a plain function with a context pointer. A message of severity
  // 0 is journalled as "status0 " and its text.
  static void JournalStatus(void* context, const TString& text, int severity) {
    static_cast<ScriptingToolApplicationTest*>(context)->mJournal.push_back("status" + std::to_string(severity) + " " +
                                                                           ScriptUtf8(text));
  }
};

// Registers one key binding, one MIDI mapping and one import hook. Its notifications are
// journalled behind the name given to observe, as in "t tool_will_unload". Tests search this text
// for "Global:Tools:Do" and "observe('t')" to make a changed version, so both must stay in it.
const char kBindingTool[] = R"(
local t = _G['korvane lumbo'].tool()
observe('t')
journal('main')
t:add_keybinding { name = 'Global:Tools:Do', invoke = function() journal('do') end }
t:add_midi_mapping { name = 'Tool:Map', invoke = function() end }
t:add_file_import_hook { category = 'sample', extensions = {'wav'}, invoke = function() return true end }
)";

}  // namespace

TEST_F(ScriptingToolApplicationTest, ToolsLoadFromTheUserFolderThenTheResourcesInNaturalOrder) {
  WriteBundle("com.ann.tool10", "journal('tool10')\n", UserTools() + "Group/");
  WriteBundle("com.ann.tool2", "journal('tool2')\n", UserTools() + "Group/");
  // The same identifier in both folders: the user's bundle is loaded and the one from the
  // resources is only logged.
  WriteBundle("com.ann.dup", "journal('user dup')\n", UserTools());
  WriteBundle("com.ann.dup", "journal('resource dup')\n", ResourceTools());
  WriteBundle("com.ann.off", "journal('off')\n", ResourceTools());
  WriteBundle("com.ann.res", "journal('res')\n", ResourceTools());
  WriteText(UserTools() + "broken.xkvx/readme.txt", "no manifest");
  // A link back to its own folder is entered once, not forever.
  std::filesystem::create_directory_symlink(UserTools() + "Group", UserTools() + "Group/Loop");
  TGraphPortPrefs::Instance()->mDisabledScriptingTools.Append(TString(u"com.ann.off"));

  StartToolApplication();
  // Numbers in names compare by value, so tool2 comes before tool10, and the resource folder's
  // tool comes last.
  EXPECT_EQ(ToolIds(), (std::vector<std::string>{"com.ann.dup", "com.ann.tool2", "com.ann.tool10", "com.ann.res"}));
  const TToolJournal journal = TakeJournal();
  // Entry 0 is the status message, and entries 1 to 4 are the lines the four tools write as they
  // load.
  const TToolJournal loads(journal.begin() + 1, journal.begin() + 5);
  EXPECT_EQ(loads, (TToolJournal{"user dup", "tool2", "tool10", "res"}));
  EXPECT_EQ(journal.front(), "status0 Loading scripting tools...");
  EXPECT_TRUE(Logged("A script with the ID 'com.ann.dup' is already loaded. Ignoring the tool..."));
  // Following the link again would have met tool2 a second time and logged it as a duplicate.
  EXPECT_FALSE(Logged("A script with the ID 'com.ann.tool2' is already loaded. Ignoring the tool..."));
  EXPECT_FALSE(std::any_of(mLog.begin(), mLog.end(), [](const auto& entry) { return ScriptHas(entry.second, "off"); }));
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ScriptingToolApplicationTest, ABundleOfAnotherGenerationIsUpgradedAndFailsOrIsDisabled) {
  const std::string upgraded = WriteBundleWithApi("com.ann.six", "6.0", UserTools());
  // No bundle can match version -1: the upgrade rewrites the manifest, and the tool then still
  // fails to initialize. That brings both the log entry and the error box.
  StartToolApplication(-1.0);
  EXPECT_TRUE(ToolIds().empty());
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].mCaption, "Scripting Tool Error");
  EXPECT_TRUE(ScriptHas(mBoxes[0].mText, "Current script API version is '-1' but the tool requires API version '6'"));
  EXPECT_TRUE(Logged("Script with the ID 'com.ann.six' was automatically upgraded to the latest API version but "
                     "failed to initialize"));
  const std::string manifest = ReadBytes(upgraded + "manifest.xml");
  EXPECT_TRUE(ScriptHas(manifest, "true")) << manifest;

  // The second start finds the manifest upgraded already and leaves its bytes alone.
  mToolApp = nullptr;
  mBoxes.clear();
  StartToolApplication(-1.0);
  EXPECT_EQ(ReadBytes(upgraded + "manifest.xml"), manifest);
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].mCaption, "Scripting Tool Error");
}

TEST_F(ScriptingToolApplicationTest, BundlesTheUpgradeRefusesAreDisabledAndListedInOneBox) {
  // One refused bundle lies in each folder, so the shared box also shows that both folders are
  // gathered before the user is told, the user's folder first.
  WriteBundleWithApi("com.ann.old", "5.0", UserTools());
  WriteBundleWithApi("com.ann.older", "4.1", ResourceTools());
  WriteBundle("com.ann.fine", "journal('fine')\n", UserTools());
  StartToolApplication();
  EXPECT_EQ(ToolIds(), std::vector<std::string>{"com.ann.fine"});
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].mCaption, "Incompatible Scripting Tools");
  EXPECT_TRUE(ScriptHas(mBoxes[0].mText, "not compatible with this version of Korvane Lumbo:\n\ncom.ann.old, "
                                         "com.ann.older\n\n"))
      << mBoxes[0].mText;
  EXPECT_TRUE(Logged("Script with the ID 'com.ann.old' is NOT compatible and can't be auto-upgraded because of "
                     "token(s) ''. Disabling the tool..."));
  // Refused tools end up in the same preference that keeps a tool from loading in the first test.
  // The count of two also requires that the list was empty at the start.
  const auto& disabled = TGraphPortPrefs::Instance()->mDisabledScriptingTools;
  ASSERT_EQ(disabled.Count(), 2);
  EXPECT_EQ(ScriptUtf8(disabled.At(1)->Value()), "com.ann.older");
}

TEST_F(ScriptingToolApplicationTest, ToolMenuEntriesFormSubMenusBeforeLeavesAndMergeWithTheirFlag) {
  WriteBundle("com.ann.menu", R"(
    local t = _G['korvane lumbo'].tool()
    local function f() end
    for _, name in ipairs({'Sub:A', 'Zed', 'Sub10:X', 'Sub:B', 'Sub2:Y', 'Sub2:Deep:Z'}) do
      t:add_menu_entry { name = 'Main Menu:Tools:' .. name, invoke = f }
    end
    t:add_menu_entry { name = '--- Main Menu:Tools:Sep', invoke = f }
    t:add_menu_entry { name = 'Sample Editor:Process:Normalize', invoke = f }
  )", UserTools());
  TRecordingToolApplication& app = StartToolApplication();
  TStandInToolMenu tools, editor, other;
  app.AddMenuEntries(tools, TString(u"Main Menu:Tools"));
  app.AddMenuEntries(editor, TString(u"Sample Editor:Process"));
  app.AddMenuEntries(other, TString(u"Main Menu:File"));
  ASSERT_EQ(tools.mMerges.size(), 1u);
  EXPECT_FALSE(tools.mMerges[0].second);
  // Sub-menus come first, in natural order: Sub, Sub2, Sub10. The first leaf after a sub-menu gets
  // a separator, hence "-~Zed" and "-~Y", while A and B have no sub-menu before them and get none.
  // Sep has its separator from the "---" in its name.
  EXPECT_EQ(MenuText(tools.mMerges[0].first), "~Sub{~A ~B} ~Sub2{~Deep{~Z} -~Y} ~Sub10{~X} -~Zed -~Sep");
  ASSERT_EQ(editor.mMerges.size(), 1u);
  // The flag depends on the menu: false for the main menu's tools above, true here.
  EXPECT_TRUE(editor.mMerges[0].second);
  EXPECT_EQ(MenuText(editor.mMerges[0].first), "~Normalize");
  // A menu for which no tool has an entry is not merged with an empty list; the call is left out.
  EXPECT_TRUE(other.mMerges.empty());
  // The leaves act through their tool entries.
  EXPECT_TRUE(tools.mMerges[0].first[0].mEntries[0].mAction->IsActive());
}

TEST_F(ScriptingToolApplicationTest, AKeyTheUserAssignedSurvivesAReload) {
  const std::string bundle = WriteBundle("com.ann.keys", kBindingTool, UserTools());
  TRecordingToolApplication& app = StartToolApplication();
  ShowToolMainWindow();
  TakeJournal();
  app.RegisterKeyBindings();
  EXPECT_EQ(TakeJournal(), (TToolJournal{"category Global", "bind Global:Tools:\xE2\x88\xBF Do [] repeat"}));
  app.mKeys.mBindings[0].mKey = TString(u"Ctrl+D");
  // Of these two calls only the one whose first argument is false reaches the script, so the
  // journal holds a single "do".
  app.mKeys.mBindings[0].mAction(false, false);
  app.mKeys.mBindings[0].mAction(true, false);
  EXPECT_EQ(TakeJournal(), TToolJournal{"do"});

  // The new version names its binding with other letter cases: the key is found all the same.
  std::string main = kBindingTool;
  // 15 is the length of "Global:Tools:Do", so exactly the binding's name is exchanged.
  main.replace(main.find("Global:Tools:Do"), 15, "global:tools:DO");
  WriteText(bundle + "main.lua", main);
  app.ReloadToolOfFile(ScriptText(bundle + "main.lua"));
  // One binding means that the old one was removed before the new one was added, and the key had
  // to be carried across that gap.
  ASSERT_EQ(app.mKeys.mBindings.size(), 1u);
  EXPECT_EQ(ScriptUtf8(app.mKeys.mBindings[0].mKey), "Ctrl+D");
  EXPECT_EQ(app.mKeys.mCategories.size(), 1u);
}

TEST_F(ScriptingToolApplicationTest, MidiMappingsAndImportHooksAreRebuiltAfterStartAndOncePerBurst) {
  WriteBundle("com.ann.midi", R"(
    local t = _G['korvane lumbo'].tool()
    t:add_file_import_hook { category = 'sample', extensions = {'wav'}, invoke = function() return true end }
    t:add_menu_entry { name = 'Main Menu:Tools:Ten', invoke = function()
      for i = 1, 10 do t:add_midi_mapping { name = 'Tool:Map' .. i, invoke = function() end } end
    end }
  )", UserTools());
  TRecordingToolApplication& app = StartToolApplication();
  const TToolJournal journal = TakeJournal();
  // Both rebuilds close the start, when the tools have loaded, so the hook registered by the
  // script's main chunk is already in the list below.
  EXPECT_EQ(TToolJournal(journal.end() - 2, journal.end()),
            (TToolJournal{"rebuild midi mappings", "rebuild import hooks"}));
  ASSERT_EQ(app.ToolFileImportHooks().size(), 1u);
  EXPECT_EQ(ScriptUtf8(app.ToolFileImportHooks()[0].mCategory), "sample");
  EXPECT_TRUE(app.ToolFileImportHooks()[0].mAction->Invoke(TString(u"/x/a.wav")));
  EXPECT_TRUE(app.ToolMidiMappings().empty());

  using TMidiCommand = TInvokeScriptingToolApplicationFunctionCommand<&TScriptingToolApplication::RebuildMidiMappings>;
  // The menu entry adds ten mappings in a row. Each asks for a rebuild, but while one is pending
  // no other is posted, so the count is 1 and the pump journals a single rebuild.
  app.Tools()[0]->LuaTool()->MenuEntries()[0].first->Invoke();
  EXPECT_EQ(TMidiCommand::PendingCount(), 1);
  PumpUntilIdle();
  EXPECT_EQ(TakeJournal(), TToolJournal{"rebuild midi mappings"});
  ASSERT_EQ(app.ToolMidiMappings().size(), 10u);
  // The mappings keep the order in which they were added: index 9 is Map10, which a plain text
  // sort would have put right after Map1.
  EXPECT_EQ(ScriptUtf8(app.ToolMidiMappings()[9].mName), "Tool:Map10");
}

TEST_F(ScriptingToolApplicationTest, ReloadingAChangedToolRunsItsStepsInOrder) {
  const std::string bundle = WriteBundle("com.ann.reload", kBindingTool, UserTools());
  TRecordingToolApplication& app = StartToolApplication();
  ShowToolMainWindow();
  app.RegisterKeyBindings();
  // An open modal dialog below the main window, which the reload has to close; the search after
  // the reload must find none.
  new TWindow(mMainWindow.Get(), TWindow::kModalDialog);
  ASSERT_NE(TWindow::FindModalDialog(mMainWindow.Get()), nullptr);
  std::string main = kBindingTool;
  // 12 is the length of "observe('t')". The new name "v2" tells the new instance's notifications
  // from those of the old one, and the debug function shows when the reload calls it.
  main.replace(main.find("observe('t')"), 12, "observe('v2') _AUTO_RELOAD_DEBUG = function() journal('debug') end");
  WriteText(bundle + "main.lua", main);
  TakeJournal();

  // Any file of the bundle names it, also one in a sub-folder.
  app.ReloadToolOfFile(ScriptText(bundle + "lib/helper.lua"));
  // The old binding goes before the dialogs close. The new main chunk runs before the old instance
  // hears that it will unload, so for a moment both exist. The bindings and the menu are then done
  // twice, the mappings and hooks once at the end.
  EXPECT_EQ(TakeJournal(), (TToolJournal{"status0 Reloading scripting tool 'com.ann.reload'...",
                                         "unbind \xE2\x88\xBF Do", "close modal dialogs", "main",
                                         "t tool_will_unload", "v2 tool_finished_loading", "debug",
                                         "bind Global:Tools:\xE2\x88\xBF Do [] repeat", "build menu",
                                         "unbind \xE2\x88\xBF Do", "bind Global:Tools:\xE2\x88\xBF Do [] repeat",
                                         "build menu", "rebuild midi mappings", "rebuild import hooks"}));
  EXPECT_EQ(TWindow::FindModalDialog(mMainWindow.Get()), nullptr);

  // A path outside every loaded bundle has no effect at all, not even a status message.
  app.ReloadToolOfFile(ScriptText(mFolder + "elsewhere/main.lua"));
  EXPECT_EQ(TakeJournal(), TToolJournal{});
}

TEST_F(ScriptingToolApplicationTest, ShutDownReleasesTheWindowUnregistersUnloadsEveryToolAndRebuilds) {
  WriteBundle("com.ann.down", kBindingTool, UserTools());
  TRecordingToolApplication& app = StartToolApplication();
  ShowToolMainWindow();
  app.RegisterKeyBindings();
  TakeJournal();
  app.ShutDown();
  const TToolJournal journal = TakeJournal();
  const TToolJournal expected{"release main window", "t tool_will_unload", "build menu", "build menu",
                              "rebuild midi mappings", "rebuild import hooks"};
  TToolJournal steps;
  // Only the expected kinds of entry are kept, so others, such as the removal of bindings, cannot
  // upset the comparison. Repeats are kept too, which makes the two menu builds part of the check.
  std::copy_if(journal.begin(), journal.end(), std::back_inserter(steps),
               [&](const std::string& entry) { return std::count(expected.begin(), expected.end(), entry) > 0; });
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(app.Tools().empty());
  EXPECT_TRUE(app.ToolMidiMappings().empty());
  EXPECT_TRUE(app.ToolFileImportHooks().empty());
  // Posted rebuilds that arrive after the shut-down do nothing.
  TScriptingToolApplication::PostRebuildMidiMappings();
  PumpUntilIdle();
  EXPECT_EQ(TakeJournal(), TToolJournal{});
}
