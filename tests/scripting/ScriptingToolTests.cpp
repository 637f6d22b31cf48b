/*
 * Loads small tool bundles written on the spot and checks the life of a tool: loading, reloading,
 * unloading and destruction, the events it hears, its timers, auto reload and stored preferences.
 * The scripts write into the journal, the tests send events by hand, and stopwatch time is moved
 * by advancing the fake clock, so comparing the journal shows both what ran and in which order.
 * TakeJournal empties the journal as it reads it, so a call whose answer is dropped clears away
 * what the loading wrote. Message boxes and log entries are not cleared that way and count from
 * the start of a test.
 */
#include "scripting/tools/ScriptingTool.h"

#include "base/folders/UserSettings.h"
#include "base/text/ReadableException.h"
#include "document/ScriptDocumentFiles.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/tools/LuaScriptingTool.h"
#include "tests/scripting/ScriptingToolTestSupport.h"

#include <chrono>

namespace {

// Both versions of a tool's main script: they observe their own side and offer a menu entry.
std::string ToolMain(const std::string& tag, const std::string& extra = "") {
  // The observe call comes before the script ends, so this side also hears its own
  // tool_finished_loading. With the tag "v1" the script journals "main v1" when it runs and "foo
  // v1" when the menu entry is invoked, and its observables appear as "v1 app_idle" and so on. The
  // extra text runs last.
  return "local lumbo = _G['korvane lumbo']\n"
         "observe('" + tag + "')\n"
         "journal('main " + tag + "')\n"
         "lumbo.tool():add_menu_entry { name = 'Main Menu:Tools:Foo', invoke = function() journal('foo " + tag +
         "') end }\n" + extra;
}

}  // namespace

TEST_F(ScriptingToolTest, AReloadWithASyntaxErrorShowsTheLoadFailureAndKeepsTheRunningSide) {
  const std::string bundle = WriteBundle("com.ann.reload", ToolMain("v1"));
  ShowMainWindow();
  TScriptingTool& tool = LoadTool(bundle);
  TLuaScriptingTool* first = tool.LuaTool();
  ASSERT_NE(first, nullptr);
  // Holding the entry itself lets the test invoke it after the failed reload, when it must still
  // belong to the first side.
  const TPtr<TScriptingTool::TMenuEntry> entry = first->MenuEntries().at(0).first;
  TakeJournal();

  // The second line does not parse, so the first must not run either: "main v2" is absent from the
  // journal compared at the end.
  WriteText(bundle + "main.lua", "journal('main v2')\nlocal x = = 1\n");
  EXPECT_FALSE(tool.Load(kApiVersion));
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].mCaption, "Scripting Tool Error");
  const std::string prefix = "'" + bundle + "' failed to load.\n\nPlease remove this tool or contact the author (Ann) "
                             "for assistance...\n\n";
  // This has to stop the test on failure, because substr below throws if the text is shorter than
  // the prefix.
  ASSERT_EQ(mBoxes[0].mText.compare(0, prefix.size(), prefix), 0) << mBoxes[0].mText;
  EXPECT_TRUE(ScriptHas(mBoxes[0].mText.substr(prefix.size()), "main.lua:2:")) << mBoxes[0].mText;
  EXPECT_EQ(tool.LuaTool(), first);

  // The old side still runs: its menu entry and its idle notifier.
  EXPECT_TRUE(entry->IsActive());
  entry->Invoke();
  // 60 ms is past the 50 ms that idle notifications keep between them.
  TFakeStopwatchClock::Advance(60);
  Send(new TGuiIdleEvent());
  EXPECT_EQ(TakeJournal(), (TToolJournal{"foo v1", "v1 app_idle"}));
}

TEST_F(ScriptingToolTest, AnInvalidManifestOnReloadKeepsTheRunningSideToo) {
  const std::string bundle = WriteBundle("com.ann.manifest", ToolMain("v1"));
  TScriptingTool& tool = LoadTool(bundle);
  TLuaScriptingTool* first = tool.LuaTool();
  // The root element is never closed, so the load fails at the manifest although main.lua is still
  // the valid v1 script.
  WriteText(bundle + "manifest.xml", "<KorvaneLumboScriptingTool><ApiVersion>6.2</ApiVersion>");
  EXPECT_FALSE(tool.Load(kApiVersion));
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_TRUE(ScriptHas(mBoxes[0].mText, "failed to load while parsing the tools 'manifest.xml'"));
  EXPECT_EQ(tool.LuaTool(), first);
  EXPECT_TRUE(first->IsLoaded());
}

TEST_F(ScriptingToolTest, ASuccessfulReloadRunsTheNewScriptThenUnloadsTheOldSideThenAnnouncesTheDocument) {
  const std::string bundle = WriteBundle("com.ann.order", ToolMain("v1"));
  TScriptingTool& tool = LoadTool(bundle);
  // There is no older side to unload and no document yet, so a first load gives just these two
  // entries.
  EXPECT_EQ(TakeJournal(), (TToolJournal{"main v1", "v1 tool_finished_loading"}));

  mApplication->SetDocument(new TTestAppDocument());
  TakeJournal();
  WriteText(bundle + "main.lua", ToolMain("v2"));
  ASSERT_TRUE(tool.Load(kApiVersion));
  // The new script runs while the old side is still loaded, which is why a failing script can
  // leave the old side in place. Then v1 hears its own unloading, and v2 hears that its loading
  // finished, followed by the document that was already open.
  EXPECT_EQ(TakeJournal(),
            (TToolJournal{"main v2", "v1 tool_will_unload", "v2 tool_finished_loading", "v2 app_new_document"}));
  EXPECT_TRUE(mBoxes.empty());
  EXPECT_EQ(ScriptUtf8(tool.Author()), "Ann");
  EXPECT_EQ(ScriptUtf8(tool.Id()), "com.ann.order");
  EXPECT_EQ(tool.Version(), 1.0);
  EXPECT_EQ(ScriptUtf8(tool.BundleName()), "com.ann.order");
  const std::pair<std::string, std::string> initializing{"ScriptingTools", "Initializing '" + bundle + "'..."};
  // One log entry for each of the two loads.
  EXPECT_EQ(std::count(mLog.begin(), mLog.end(), initializing), 2);
}

TEST_F(ScriptingToolTest, ApplicationEventsReachTheirObservables) {
  TScriptingTool& tool = LoadTool(WriteBundle("com.ann.events", ToolMain("t")));
  TakeJournal();
  Send(new TAppDeactivatedEvent());
  Send(new TAppActivatedEvent());
  Send(new TAppCreatedNewDocumentEvent());
  Send(new TAppPrepareSavingDocumentEvent());
  Send(new TAppFinishSavingDocumentEvent());
  Send(new TAppReleasesDocumentEvent());
  // A frame event is expected to leave no entry, so the journal ends with the released document.
  Send(new TBeginOfNewFrameEvent());
  EXPECT_EQ(TakeJournal(), (TToolJournal{"t app_resigned_active", "t app_became_active", "t app_new_document",
                                         "t app_will_save_document", "t app_saved_document",
                                         "t app_release_document"}));
  EXPECT_NE(tool.LuaTool(), nullptr);
}

TEST_F(ScriptingToolTest, IdleNotificationsComeAtMostEvery50MillisecondsAndOnlyWhenSomeoneListens) {
  // Without notifiers or timers nothing happens, so the idle stopwatch is not restarted.
  TScriptingTool& tool = LoadTool(WriteBundle("com.ann.idle", "journal('loaded')\n"));
  ShowMainWindow();
  TakeJournal();
  TFakeStopwatchClock::Advance(60);
  Send(new TGuiIdleEvent());
  mRecorder->Observe(tool.LuaTool()->mAppIdle, "idle");
  // No time passes between the two events. This one fires only because the 60 ms are still on the
  // stopwatch; had the first event restarted it, the journal would be empty.
  Send(new TGuiIdleEvent());
  EXPECT_EQ(TakeJournal(), (TToolJournal{"idle"}));

  // Time adds up until a notification restarts the stopwatch. 30 is too early, 30 + 30 = 60 fires;
  // 10 is too early, 10 + 45 = 55 fires. The 60 under a modal dialog is held back without a
  // restart, so 1 more makes 61 and fires. Exactly 50 does not fire, 50.5 does.
  const struct {
    double mAdvance;
    bool mModal;
    bool mFires;
  } steps[] = {{30, false, false}, {30, false, true}, {10, false, false}, {45, false, true},
               {60, true, false},  {1, false, true},  {50, false, false}, {0.5, false, true}};
  for (const auto& step : steps) {
    if (step.mModal) {
      OpenModalDialog();
    }
    TFakeStopwatchClock::Advance(step.mAdvance);
    Send(new TGuiIdleEvent());
    // The dialog is open for this one event only, so the next step is judged by time alone.
    if (step.mModal) {
      CloseModalDialog();
    }
    EXPECT_EQ(TakeJournal().size(), step.mFires ? 1u : 0u) << "after " << step.mAdvance << " ms";
  }
}

TEST_F(ScriptingToolTest, EventsArrivingWhileTheToolHandlesOneAreIgnored) {
  TScriptingTool& tool = LoadTool(WriteBundle("com.ann.guard", "journal('loaded')\n"));
  TakeJournal();
  mRecorder->Observe(tool.LuaTool()->mAppIdle, "idle");
  mRecorder->Observe(tool.LuaTool()->mAppBecameActive, "active");
  // Runs inside the idle notification. Advancing by 100 ms rules out the 50 ms limit as the reason
  // why the nested idle event stays silent.
  mRecorder->mDuring["idle"] = [] {
    TFakeStopwatchClock::Advance(100);
    Send(new TGuiIdleEvent());
    Send(new TAppActivatedEvent());
  };
  TFakeStopwatchClock::Advance(60);
  Send(new TGuiIdleEvent());
  EXPECT_EQ(TakeJournal(), (TToolJournal{"idle"}));
  // Events are heard again once the handling is over. A single entry shows that the nested
  // activation was dropped and not merely put off.
  Send(new TAppActivatedEvent());
  EXPECT_EQ(TakeJournal(), (TToolJournal{"active"}));
}

TEST_F(ScriptingToolTest, TimersRunAtIdleTimeEvenWithoutIdleNotifiers) {
  LoadTool(WriteBundle("com.ann.timer", "local lumbo = _G['korvane lumbo']\n"
                                        "lumbo.tool():add_timer(function() journal('tick') end, 20)\n"));
  TakeJournal();
  // 20 ms is exactly the timer's interval and below the 50 ms of app_idle, so timers must not be
  // held back by that limit.
  TFakeStopwatchClock::Advance(20);
  Send(new TGuiIdleEvent());
  EXPECT_EQ(TakeJournal(), (TToolJournal{"tick"}));
}

TEST_F(ScriptingToolTest, AutoReloadAsksTheApplicationOnceALuaFileChangedAndOnlyWhenAsked) {
  // The two bundles differ only in the _AUTO_RELOAD_DEBUG flag, so the flag alone decides which of
  // them asks for a reload.
  const std::string watched = WriteBundle("com.ann.watched", "_AUTO_RELOAD_DEBUG = true\njournal('loaded')\n");
  WriteText(watched + "lib/util.lua", "return 1\n");
  const std::string plain = WriteBundle("com.ann.plain", "journal('loaded')\n");
  WriteText(plain + "lib/util.lua", "return 1\n");
  // The folder's own time must not decide: only the sub-folder's file changes.
  LoadTool(watched);
  LoadTool(plain);
  TakeJournal();

  // Nothing has changed since the loading, so an activation alone must not ask for a reload.
  Send(new TAppActivatedEvent());
  EXPECT_EQ(TakeJournal(), TToolJournal{});
  for (const std::string& bundle : {watched, plain}) {
    const auto file = std::filesystem::path(bundle + "lib/util.lua");
    // A jump of 10 seconds is seen however fast the test runs and however coarsely the file system
    // keeps its times.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(10));
  }
  Send(new TAppActivatedEvent());
  // The request names main.lua although util.lua changed. The test application only journals it,
  // so no second "loaded" appears.
  EXPECT_EQ(TakeJournal(), (TToolJournal{"reload " + watched + "main.lua"}));
}

TEST_F(ScriptingToolTest, AFailingAutoReloadDebugNotifierSwitchesAutoReloadOff) {
  // A function in place of true also switches auto reload on, and it is the notifier called below.
  // It journals before it fails, which shows that it ran.
  const std::string bundle =
      WriteBundle("com.ann.debug", "_AUTO_RELOAD_DEBUG = function() journal('debug') error('broken') end\n");
  TScriptingTool& tool = LoadTool(bundle);
  TakeJournal();
  ASSERT_TRUE(tool.LuaTool()->AutoReloadDebug());
  tool.LuaTool()->CallAutoReloadDebugNotifier();
  EXPECT_EQ(TakeJournal(), (TToolJournal{"debug"}));
  ASSERT_EQ(mBoxes.size(), 1u);
  const std::string prefix = "'" + bundle + "' failed while executing the auto reload debug notifier: ";
  EXPECT_EQ(mBoxes[0].mText.compare(0, prefix.size(), prefix), 0) << mBoxes[0].mText;
  EXPECT_TRUE(ScriptHas(mBoxes[0].mText, "broken"));
  EXPECT_FALSE(tool.LuaTool()->AutoReloadDebug());
  // This call must not reach the function any more, or "debug" would be in the journal again.
  tool.LuaTool()->CallAutoReloadDebugNotifier();
  EXPECT_EQ(TakeJournal(), TToolJournal{});
}

TEST_F(ScriptingToolTest, PreferencesLiveInTheBundleInsideTheSettingsFolderElseBelowScriptsTools) {
  const std::string settings = SettingsFolder();
  // A bundle anywhere below the settings folder keeps the file inside itself, as the second row
  // shows for a folder other than Scripts/Tools. A bundle outside gets a folder of its own name
  // below Scripts/Tools.
  const struct {
    std::string mId;
    std::string mBase;
    std::string mExpected;
  } rows[] = {
      {"com.ann.inside", settings + "Scripts/Tools/", settings + "Scripts/Tools/com.ann.inside.xkvx/preferences.xml"},
      {"com.ann.deeper", settings + "Elsewhere/Deeper/",
       settings + "Elsewhere/Deeper/com.ann.deeper.xkvx/preferences.xml"},
      {"com.ann.outside", mFolder + "Outside/", settings + "Scripts/Tools/com.ann.outside.xkvx/preferences.xml"},
  };
  for (const auto& row : rows) {
    // The script finds no preferences while loading and may assign nil. Both lines run again at
    // the reload below.
    const std::string bundle = WriteBundle(row.mId, "tool = _G['korvane lumbo'].tool()\n"
                                                            "assert(tool.preferences == nil)\n"
                                                            "tool.preferences = nil\n",
                                           row.mBase);
    {
      // The reference must not be used after the block, because mTools.clear() then destroys the
      // tool.
      TScriptingTool& tool = LoadTool(bundle);
      ASSERT_NE(tool.LuaTool(), nullptr) << row.mBase;
      EXPECT_EQ(ScriptUtf8(tool.LuaTool()->PreferencesPath()), row.mExpected);
      // WriteBundle made this folder for the first two rows but not for the third, where it has to
      // come from loading the tool.
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(row.mExpected).parent_path()));
      ASSERT_TRUE(tool.Load(kApiVersion));
    }
    mTools.clear();
    // Only nil was ever assigned, so destroying the tool must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(row.mExpected)) << row.mExpected;
    // This adds a check for the outside bundle only; in the other rows it is the same path as
    // above.
    EXPECT_FALSE(std::filesystem::exists(bundle + "preferences.xml"));
  }
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ScriptingToolTest, DestroyingAToolUnloadsItOnceAndLeavesItsHandlesInactive) {
  // Only the difference counts, so engines that were already alive do not disturb the test.
  const int enginesBefore = TScriptingEngine::LiveEngineCount();
  // Held here and not in mTools, so that the test decides when the tool is destroyed.
  TPtr<TScriptingTool> tool(new TScriptingTool(ScriptText(WriteBundle("com.ann.gone", ToolMain("t")))));
  ASSERT_TRUE(tool->Load(kApiVersion));
  const TPtr<TScriptingTool::TMenuEntry> entry = tool->LuaTool()->MenuEntries().at(0).first;
  EXPECT_EQ(TScriptingEngine::LiveEngineCount(), enginesBefore + 1);
  TakeJournal();

  tool = nullptr;
  EXPECT_EQ(TakeJournal(), (TToolJournal{"t tool_will_unload"}));
  EXPECT_EQ(TScriptingEngine::LiveEngineCount(), enginesBefore);
  // The test's own pointer keeps the entry object, but the Lua side behind it is gone. It must
  // answer false, and Invoke must do nothing instead of reaching into a closed state.
  EXPECT_FALSE(entry->IsAlive());
  EXPECT_FALSE(entry->IsActive());
  EXPECT_FALSE(entry->IsSelected());
  entry->Invoke();
  EXPECT_EQ(TakeJournal(), TToolJournal{});
  Send(new TGuiIdleEvent());
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ScriptingToolTest, UnloadForgetsTheIdentityAndAToolWithoutLuaSideIgnoresEvents) {
  TScriptingTool& tool = LoadTool(WriteBundle("com.ann.unload", ToolMain("t")));
  TakeJournal();
  tool.Unload();
  EXPECT_EQ(TakeJournal(), (TToolJournal{"t tool_will_unload"}));
  EXPECT_EQ(tool.LuaTool(), nullptr);
  EXPECT_TRUE(tool.Id().IsEmpty());
  EXPECT_TRUE(tool.Author().IsEmpty());
  EXPECT_TRUE(tool.BundlePath().IsEmpty());
  EXPECT_EQ(tool.Version(), 0.0);
  // The tool object still exists here, so it needs to cope with events while it has no Lua side.
  Send(new TAppActivatedEvent());
  EXPECT_EQ(TakeJournal(), TToolJournal{});
}

TEST(ScriptingToolNames, LuaFileSnapshotsAndNameHelpers) {
  EXPECT_EQ(ScriptUtf8(NormalizeMenuEntryName(TString(u"--- Main Menu:Tools:Foo"))), "Main Menu:Tools:Foo");
  // The blanks at both ends and the leading dash go, and the line break turns into two spaces, one
  // each for \r and \n.
  EXPECT_EQ(ScriptUtf8(NormalizeMenuEntryName(TString(u" -Tools:\r\nFoo "))), "Tools:  Foo");
  EXPECT_EQ(ScriptUtf8(LastNameComponent(TString(u"Main Menu:Tools:Foo"))), "Foo");
  // Nothing follows the colon, so the whole name is the answer instead of an empty one.
  EXPECT_EQ(ScriptUtf8(LastNameComponent(TString(u"Tools:"))), "Tools:");
  EXPECT_EQ(ScriptUtf8(LastNameComponent(TString(u"Plain"))), "Plain");

  char pattern[] = "/tmp/lumbo-snapshot-XXXXXX";
  const std::string folder = std::string(::mkdtemp(pattern)) + "/";
  for (const char* name : {"b.lua", "A/z.lua", "a/y.lua", "c.txt", "main.lua"}) {
    std::filesystem::create_directories(std::filesystem::path(folder + name).parent_path());
    std::ofstream(folder + name) << "x";
  }
  const TLuaScriptFiles files = CollectLuaScriptFiles(TDirectory(ScriptText(folder)));
  std::vector<std::string> paths;
  for (const auto& [path, time] : files) {
    paths.push_back(ScriptUtf8(path).substr(folder.size()));
    EXPECT_GT(time, 0);
  }
  // The order ignores case: a/y.lua comes before A/z.lua, while plain byte order would put the
  // capital first. c.txt is left out because it is not a Lua file.
  EXPECT_EQ(paths, (std::vector<std::string>{"a/y.lua", "A/z.lua", "b.lua", "main.lua"}));
  TLuaScriptFiles changed = files;
  // One step in a single file time is enough to count as a difference.
  changed[1].second += 1;
  EXPECT_FALSE(LuaScriptFilesDiffer(files, CollectLuaScriptFiles(TDirectory(ScriptText(folder)))));
  EXPECT_TRUE(LuaScriptFilesDiffer(files, changed));
  std::filesystem::remove_all(folder);
}

namespace {

// A preferences document as a script's own document class would make it.
class TToolPreferencesNode : public TLuaDocumentNodeImpl {
public:
  // mWidth is already built when this body runs, so it can be registered here. The type name
  // matches the root element in the broken file that the test writes.
  TToolPreferencesNode() {
    AddObservableMember(mWidth, TString(u"Width"), kXmlReadWrite);
    XmlBinding().SetTypeName(TString(u"ToolPreferences"));
  }
  bool MayBeStoredWithoutTypeName() const override { return false; }
  // Throwing here makes saving fail on demand, without needing a folder that really is read-only.
  void OnBeforeSaving() override {
    if (mFailSaving) {
      throw TReadableException(TString(u"The preferences folder is read-only."));
    }
  }
  bool mFailSaving = false;
  // The default differs from the 1024 that the test stores, so a value read from the file cannot
  // be mistaken for it.
  TObservableBaseType<int> mWidth{640};
};

}  // namespace

TEST_F(ScriptingToolTest, APreferencesDocumentIsSavedOnDestructionAndLoadedWhenSetAgain) {
  const std::string bundle = WriteBundle("com.ann.saved", "journal('loaded')\n");
  TPtr<TScriptingTool> tool(new TScriptingTool(ScriptText(bundle)));
  ASSERT_TRUE(tool->Load(kApiVersion));
  const std::string path = ScriptUtf8(tool->LuaTool()->PreferencesPath());
  const TPtr<TToolPreferencesNode> saved(new TToolPreferencesNode());
  tool->LuaTool()->SetPreferences(saved.Get());
  // Changed after the node was set, so the file has to be written from the state at destruction.
  saved->mWidth.SetValue(1024);
  tool = nullptr;
  ASSERT_TRUE(std::filesystem::exists(path));

  tool = new TScriptingTool(ScriptText(bundle));
  ASSERT_TRUE(tool->Load(kApiVersion));
  const TPtr<TToolPreferencesNode> loaded(new TToolPreferencesNode());
  // Setting a node reads the existing file into it, which takes the width from 640 to 1024.
  tool->LuaTool()->SetPreferences(loaded.Get());
  EXPECT_EQ(loaded->mWidth.Value(), 1024);

  // A file that cannot be read or written is skipped: logged, no box, the tool goes on.
  WriteText(path, "<ToolPreferences><Width>");
  tool->LuaTool()->SetPreferences(loaded.Get());
  // Has to be set before the tool is destroyed, since that is when saving happens.
  loaded->mFailSaving = true;
  tool = nullptr;
  EXPECT_TRUE(mBoxes.empty());
  // One entry comes from the failed reading, the other from the failed saving.
  EXPECT_EQ(std::count_if(mLog.begin(), mLog.end(),
                          [](const auto& entry) { return entry.first == "ScriptingTools" &&
                                                         ScriptHas(entry.second, "preferences"); }),
            2);
}
