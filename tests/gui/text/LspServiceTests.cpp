// The shared language-server service against the stand-in server: one service per root, the
// handshake, the trusted file, the configuration answer, a missing or crashing server, and
// stopping a server that hangs or an event thread that is held up.

#include "gui/text/lsp/LspService.h"

#include "gui/text/lsp/LspClient.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/gui/text/LspServiceTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

namespace {

using json = nlohmann::json;

// Reads the bytes unchanged, line ends included. A file that is missing gives an empty string, so
// a caller who cares about the difference has to test for existence itself.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

// Sharing goes by root alone: the first editor's settings start the server, and a later editor
// with the same root gets that service whatever else it asks for.
TEST_F(LspServiceTest, EditorsOnOneRootShareAServiceThatBecomesReadyAfterTheHandshake) {
  TLspService::TSettings settings = Settings(u"/scripts/phrases/");
  settings.WorkspaceFolders = {{TString(u"Phrases"), TString(u"/scripts/phrases/")}};
  const TPtr<TLspService> first = TLspService::Acquire(settings);
  TRecordingObserver observer(kThreadRoleGui);
  first->InitializedObservable().AddNotifier(&observer, &TRecordingObserver::OnNotify);
  TLspService::TSettings other = settings;
  other.DisabledBuiltins = {TString(u"os")};
  EXPECT_EQ(TLspService::Acquire(other).Get(), first.Get()) << "the second editor's other settings do not count";
  // The two roots differ only in one capital letter. This starts a second server, which logs into
  // the same folder as the first.
  EXPECT_NE(TLspService::Acquire(Settings(u"/scripts/Phrases/")).Get(), first.Get()) << "roots compare exactly";

  ASSERT_TRUE(WaitUntilGui([&] { return first->IsReady(); }));
  // Waited for separately from `IsReady`, as the observer is told through the GUI role's queue and
  // may hear of the change later.
  ASSERT_TRUE(WaitUntilGui([&] { return observer.Codes().size() > 1; }));
  EXPECT_EQ(observer.Codes(), (std::vector<int>{TObservable::kNotifierAttached, TObservable::kDidChange}));
  // The observer is a local object and the service can outlive it, so it has to be detached first.
  first->InitializedObservable().RemoveNotifier(&observer, &TRecordingObserver::OnNotify);

  ASSERT_TRUE(WaitForMessage("initialized"));
  const std::vector<json> initializes = StandInMessages(mFolder, "initialize");
  ASSERT_FALSE(initializes.empty());
  json mine;
  // Both servers may have logged an "initialize", in either order, so the right one is picked by
  // its root and not by its position.
  for (const json& message : initializes) {
    if (message["params"]["rootUri"] == "file:///scripts/phrases") {
      mine = message;
    }
  }
  ASSERT_TRUE(mine.is_object()) << "the root goes without its trailing slash";
  EXPECT_EQ(mine["params"]["workspaceFolders"], json::parse(R"([{"name":"Phrases","uri":"file:///scripts/phrases"}])"));
  EXPECT_TRUE(StandInMessages(mFolder, "initialized").front()["params"].is_null());
  EXPECT_TRUE(mMessageBoxes.empty());
}

// A service without a server is still a valid object whose client and handler are null, so callers
// have to check for that. It does not stay shared: the next acquire for its root makes a new one.
TEST_F(LspServiceTest, AMissingServerWarnsOncePerProcessAndIsReplacedAtTheNextAcquire) {
  std::filesystem::remove(mResources + "3rdParty/LuaLS/bin/lua-language-server");
  const std::string emptyFolder = SettingsFolder() + "no-programs";
  std::filesystem::create_directories(emptyFolder);
  // An empty search path keeps a server installed on the machine from being found in place of the
  // removed one. The variable is set for this scope only.
  const TScopedVariable path("PATH", emptyFolder);
  const TPtr<TLspService> first = TLspService::Acquire(Settings(u"/a/"));
  const TPtr<TLspService> again = TLspService::Acquire(Settings(u"/a/"));
  const TPtr<TLspService> other = TLspService::Acquire(Settings(u"/b/"));
  // `first` is still held here, so the new service cannot have been given its address and the
  // comparison is sound.
  EXPECT_NE(again.Get(), first.Get()) << "a service without a server is replaced";
  EXPECT_EQ(TLspService::Registered(TString(u"/a/")), again.Get());
  for (const TPtr<TLspService>& service : {first, again, other}) {
    EXPECT_EQ(service->Client(), nullptr);
    EXPECT_EQ(service->MessageHandler(), nullptr);
    EXPECT_FALSE(service->IsReady());
  }
  // Three services failed to start, over two roots, yet one box was shown. The fixture forgets
  // shown warnings before each test, which makes the count independent of earlier tests.
  ASSERT_EQ(mMessageBoxes.size(), 1u);
  EXPECT_EQ(mMessageBoxes[0].mCaption, "Lua Language Server failed to load");
  EXPECT_EQ(mMessageBoxes[0].mText, "Failed to load bundled Lua LS language server from: " + mResources +
                                        "3rdParty/LuaLS/bin/lua-language-server\n\nPlease try to reinstall the application.");
}

TEST_F(LspServiceTest, TheTrustedFileGetsOnlyNewPluginPathsInsideTheResourceFolder) {
  const std::string trusted = mFolder + "trusted";
  const std::string inside = mResources + "Scripts/plugin.lua";
  // One case: the file before, the plugin path asked for, and the file after. An empty optional
  // means that there is no file, which differs from an empty one.
  struct TRow {
    const char* mWhat;
    std::optional<std::string> mBefore;  // none: no file
    std::string mPlugin;
    std::optional<std::string> mAfter;
    bool mRefused;
  };
  // A listed path on a last line without its line end: a rewrite would add one.
  const std::string listed = "/x/a.lua\n" + inside;
  // In the second row the old text lacks its last line end, so one is added before the new path;
  // otherwise the two would run together as one line. The last row begins with the resource
  // folder's name but leaves it through "..", so comparing the start of the text alone would not
  // refuse it.
  const TRow rows[] = {
      {"a first path", std::nullopt, inside, inside + "\n", false},
      {"a new path", "/x/a.lua\n/x/b.lua", inside, "/x/a.lua\n/x/b.lua\n" + inside + "\n", false},
      {"a listed path is not rewritten", listed, inside, listed, false},
      {"a path outside", "/x/a.lua\n", "/etc/plugin.lua", "/x/a.lua\n", true},
      {"a path that climbs out", std::nullopt, mResources + "../plugin.lua", std::nullopt, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mWhat);
    // Removed so that a row without a file before does not inherit the one of the row above.
    std::filesystem::remove(trusted);
    if (row.mBefore) {
      std::ofstream(trusted, std::ios::binary) << *row.mBefore;
    }
    const std::string& plugin = row.mPlugin;
    mLog.Clear();
    // The service is built directly and not through `Acquire`, which would share one by root, so
    // every row gets its own. The inner braces let go of it before the file is read.
    TLspService::TSettings settings = Settings(u"/trusting/");
    settings.PluginPath = TString(plugin.c_str(), TString::kEncodingUtf8);
    { const TPtr<TLspService> service = new TLspService(settings); }
    if (row.mAfter) {
      EXPECT_EQ(ReadFile(trusted), *row.mAfter);
    } else {
      EXPECT_FALSE(std::filesystem::exists(trusted));
    }
    EXPECT_EQ(mLog.Count("LSP-Service", "Failed to modify trusted plugin file: '" + plugin + "' lies outside"),
              row.mRefused ? 1 : 0);
  }
}

TEST_F(LspServiceTest, ConfigurationRequestsGetOneSettingsObjectFromTheFirstEditorsSettings) {
  WriteStandInRules(mFolder, {{"afterInitialized",
                               json::array({json::parse(R"({"id":900,"jsonrpc":"2.0","method":"workspace/configuration",
                                                             "params":{"items":[{"section":"Lua"},{},{"scopeUri":"file:///x"}]}})")})}});
  TLspService::TSettings settings = Settings(u"/configured/");
  settings.LibraryPaths = {TString(u"/lib/types/"), TString(u"/lib/more")};
  const TPtr<TLspService> service = TLspService::Acquire(settings);
  ASSERT_TRUE(WaitUntilGui([&] { return StandInAnswer(mFolder, json(900)).is_object(); }));
  const json answer = StandInAnswer(mFolder, json(900));
  // Three items were asked for, but the answer holds a single object. Library paths lose a
  // trailing slash: "/lib/types/" becomes "/lib/types", while "/lib/more" stays as it is.
  EXPECT_EQ(answer["result"], json::parse(R"([{
      "completion.callSnippet":"Replace","completion.showWord":"Disable","diagnostics.enable":false,
      "format.enable":false,"runtime.builtin":{},"runtime.path":["?.lua","extras/?.lua","libraries/?.lua","Libraries/?.lua"],
      "runtime.pathStrict":false,"runtime.plugin":null,"runtime.version":"LuaJIT","telemetry.enable":false,
      "workspace.ignoreDir":[],"workspace.library":["/lib/types","/lib/more"]}])"));
  EXPECT_TRUE(mLog.Texts("LSP-Service").empty());
}

// Calls the function that builds the answer directly, so no server takes part. A request that
// cannot be read is logged and still gets the full settings.
TEST_F(LspServiceTest, TheConfigurationAnswerTakesEveryListAndAnswersUnreadableRequestsAllTheSame) {
  TLspService::TSettings settings = Settings(u"/r/");
  settings.DisabledBuiltins = {TString(u"debug"), TString(u"\u00e9t\u00e9")};
  settings.IgnoredFolders = {TString(u".git"), TString(u"build")};
  settings.PluginPath = TString(u"/res/plugin.lua");
  const json good = TLspService::ConfigurationAnswer(settings, json::parse(R"({"items":[{}]})"));
  ASSERT_EQ(good.size(), 1u);
  // Each disabled builtin becomes a key with the value "disable". The name with accents shows that
  // the UTF-16 setting arrives as UTF-8, c3 a9 for each é.
  EXPECT_EQ(good[0]["runtime.builtin"], json::parse("{\"debug\":\"disable\",\"\xc3\xa9t\xc3\xa9\":\"disable\"}"));
  EXPECT_EQ(good[0]["workspace.ignoreDir"], json::parse(R"([".git","build"])"));
  EXPECT_EQ(good[0]["runtime.plugin"], json("/res/plugin.lua"));
  // Each entry is wrong at a different depth: no object at all, an array in its place, items that
  // are no list, and a section that is no string.
  for (const char* params : {"null", "[1]", R"({"items":3})", R"({"items":[{"section":4}]})"}) {
    SCOPED_TRACE(params);
    mLog.Clear();
    EXPECT_EQ(TLspService::ConfigurationAnswer(settings, json::parse(params)), good);
    const std::vector<std::string> logged = mLog.Texts("LSP-Service");
    // Asserted and not just expected, because the next line reads the first element. There,
    // `rfind` from position 0 tests for a prefix.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Failed to parse configuration result: ", 0), 0u);
  }
}

TEST_F(LspServiceTest, AServerThatCrashesLaterIsReplacedAtTheNextAcquire) {
  WriteStandInRules(mFolder, {{"crashOn", "textDocument/hover"}});
  const TLspService::TSettings settings = Settings(u"/crashing/");
  const TPtr<TLspService> first = TLspService::Acquire(settings);
  ASSERT_TRUE(WaitUntilGui([&] { return first->IsReady(); }));
  // The rule makes the server crash on this request. No reply handler is given, as no answer will
  // come.
  first->Client()->Hover("untitled:KVN_1", {0, 0});
  ASSERT_TRUE(WaitUntilGui([&] { return !first->IsReady(); }));
  // The rules are emptied before the replacement starts, so that it runs without the crash rule.
  WriteStandInRules(mFolder, json::object());
  const TPtr<TLspService> second = TLspService::Acquire(settings);
  // As `first` is still held, a different pointer really means a new service.
  EXPECT_NE(second.Get(), first.Get());
  EXPECT_TRUE(WaitUntilGui([&] { return second->IsReady(); }));
  EXPECT_TRUE(mMessageBoxes.empty());
}

TEST_F(LspServiceTest, AServerHangingOnExitIsTerminatedAfterTwoSecondsAndItsThreadEnds) {
  WriteStandInRules(mFolder, {{"ignoreExit", true}});
  TPtr<TLspService> service = TLspService::Acquire(Settings(u"/hanging/"));
  ASSERT_TRUE(WaitUntilGui([&] { return service->IsReady(); }));
  // Read while the service still exists, to check on the process after it is gone.
  const pid_t server = pid_t(service->Client()->ProcessId());
  // Compared relative to this count, as event threads of other services may still be alive.
  const int threads = TLspService::LiveEventThreadCount();
  // This drops the registry's share while `service` keeps the object alive, so the stop happens at
  // the assignment below, between the two clock readings.
  TLspService::ReleaseAll();
  const auto start = std::chrono::steady_clock::now();
  service = nullptr;
  const auto waited = std::chrono::steady_clock::now() - start;
  // Only a lower bound is checked, as a busy machine can make the stop take longer.
  EXPECT_GE(waited, std::chrono::milliseconds(TLspService::kStopTimeoutMilliseconds));
  EXPECT_NE(::kill(server, 0), 0) << "terminated and reaped";
  // The warning concerns the event thread and not the server: terminating the server ended the
  // loop, so the thread finished in time.
  EXPECT_EQ(mLog.Count("LSP-Service", "Timeout while waiting for Language Server to stop."), 0)
      << "the event loop ended with the server";
  EXPECT_TRUE(WaitUntilGui([&] { return TLspService::LiveEventThreadCount() == threads - 1; }));
}

TEST_F(LspServiceTest, AnEventThreadHeldUpPastTheStopWaitOutlivesItsServiceSafely) {
  WriteStandInRules(mFolder, {{"replies", {{"test/slow", {{"result", 1}}}}}});
  TPtr<TLspService> service = TLspService::Acquire(Settings(u"/slow/"));
  ASSERT_TRUE(WaitUntilGui([&] { return service->IsReady(); }));
  const int threads = TLspService::LiveEventThreadCount();
  // Holds the event thread inside a reply handler. `mEntered` tells the test that the handler is
  // running and `mOpen` lets it go on; both are guarded by `mLock`.
  struct TGate {
    std::mutex mLock;
    std::condition_variable mOpened;
    bool mEntered = false;
    bool mOpen = false;
  };
  // Shared ownership, because the handler uses the gate on a thread that outlives the service.
  const auto gate = std::make_shared<TGate>();
  service->Client()->SendRequest("test/slow", json(), {service->MessageHandler(), [gate](const json&) {
                                                         std::unique_lock<std::mutex> lock(gate->mLock);
                                                         gate->mEntered = true;
                                                         gate->mOpened.notify_all();
                                                         // The wait releases the mutex, which lets the test
                                                         // see `mEntered` and later set `mOpen`. Its 30
                                                         // seconds keep a failed test from holding the thread
                                                         // for good.
                                                         gate->mOpened.wait_for(lock, std::chrono::seconds(30),
                                                                                [&] { return gate->mOpen; });
                                                       }});
  {
    std::unique_lock<std::mutex> lock(gate->mLock);
    // The stop may begin only once the handler is inside; earlier, the thread could end in time
    // and no timeout would be logged.
    ASSERT_TRUE(gate->mOpened.wait_for(lock, std::chrono::seconds(20), [&] { return gate->mEntered; }));
  }
  TLspService::ReleaseAll();
  // Returns although the handler is still blocked: the wait for the thread runs out and is logged
  // once. In the hanging-server test above, ending the server was enough; here it cannot free the
  // thread.
  service = nullptr;
  EXPECT_EQ(mLog.Count("LSP-Service", "Timeout while waiting for Language Server to stop."), 1);
  {
    const std::lock_guard<std::mutex> lock(gate->mLock);
    gate->mOpen = true;
    gate->mOpened.notify_all();
  }
  // With the gate open, the handler returns and the thread ends by itself, after its service has
  // been released.
  EXPECT_TRUE(WaitUntilGui([&] { return TLspService::LiveEventThreadCount() == threads - 1; }));
}
