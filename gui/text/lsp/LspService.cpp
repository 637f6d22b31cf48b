/*
 * Keeps one language service per root folder in a process-wide map and brings a new one up through
 * a fixed sequence. The constructor finds the executable, lists the plug-in as trusted, makes
 * client and handler, starts the message loop on its own thread and then sends the initialize
 * request. Service, thread and initialize answer meet in one shared state object, whose flags say
 * how far the start has come. The answer sets the last flag and posts the observers' notification
 * to the GUI thread. Destruction goes the other way: exit message, stop, wait for the loop,
 * release.
 */
#include "gui/text/lsp/LspService.h"

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/process/ChildProcess.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "gui/text/lsp/DocumentUri.h"
#include "gui/text/lsp/LspClient.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "gui/text/lsp/LspProtocol.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

using json = nlohmann::json;

namespace {

constexpr const char16_t* kServiceCategory = u"LSP-Service";
constexpr const char16_t* kServerRelativePath = u"3rdParty/LuaLS/bin/lua-language-server";
constexpr const char16_t* kServerName = u"lua-language-server";
constexpr const char16_t* kWarningCaption = u"Lua Language Server failed to load";
constexpr const char16_t* kMissingServerText =
    u"Failed to load bundled Lua LS language server from: %s\n\nPlease try to reinstall the application.";
// Holds a product placeholder, so it has to pass through ExpandProductPlaceholders before it is
// shown.
constexpr const char16_t* kFailedServerText =
    u"Failed to start bundled Lua LS language server. Auto-completion and hover tips won't be available in the "
    u"editor. Please see $MProductString and LuaLS log files for more info.";
constexpr int kEventThreadPriority = 2;

// Two separate flags: a missing server and one that would not start are each told once.
std::atomic<bool> gMissingServerWarned{false};
std::atomic<bool> gFailedServerWarned{false};
// Raised by the constructor before a thread starts; lowered by the thread as its last step, or by
// the constructor when the start fails.
std::atomic<int> gLiveEventThreads{0};

void LogService(const char16_t* text) { WriteLogEntry(TString(kServiceCategory), TString(text)); }

// The template takes exactly one "%s", filled with the detail, which must be UTF-8.
void LogService(const char16_t* messageTemplate, const std::string& detail) {
  WriteLogEntry(TString(kServiceCategory),
                FormatWithString(TString(messageTemplate), TString(detail.c_str(), TString::kEncodingUtf8)));
}

std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Folder paths end in "/"; the URIs and the server's settings name the folder without it (the
// root folder keeps its one slash).
std::string WithoutTrailingSlash(const TString& path) {
  std::string text = Utf8(path);
  // "/a/b/" becomes "/a/b", while "/" has size 1 and stays. Just one slash is removed, and an
  // empty path stays empty.
  if (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

// The registry: GUI thread only, shared by every instance of the process. Made once and never
// destroyed, so that no service dies during the process's static destruction.
std::map<std::string, TPtr<TLspService>>& ServiceRegistry() {
  static auto* registry = new std::map<std::string, TPtr<TLspService>>();
  return *registry;
}

void WarnOnce(std::atomic<bool>& warned, const TString& text) {
  // The exchange tests and sets in one step, before the box opens, so a second service failing
  // while the box is still up shows nothing.
  if (!warned.exchange(true)) {
    ShowWarningMessage(text, ExpandProductPlaceholders(TString(kWarningCaption)), TString());
  }
}

// True only for a path strictly below the folder. Both sides are canonicalised first, so links and
// ".." parts in what exists on disk are resolved before the comparison; a path that cannot be
// resolved counts as outside.
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
  if (error) {
    return false;
  }
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
  if (error) {
    return false;
  }
  // Compares whole path components, not text prefixes. With root "/app/res", "/app/res/lua/p.lua"
  // gives "lua/p.lua" and passes; "/app/resx/p.lua" gives "../resx/p.lua" and is refused; the root
  // itself gives "." and is refused too.
  const std::filesystem::path relative = file.lexically_relative(root);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

// What the event thread and the initialize answer share with the service: it lives as long as
// the last of them, so that a thread that outlives the stop wait touches no freed service.
struct TLspService::TEventThreadState {
  std::atomic<bool> mStarted{false};
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mInitialized{false};
  std::mutex mLock;
  std::condition_variable mChanged;
  // Made and read on the GUI thread only.
  TWeakPtr<TLspService> mService;

  void Set(std::atomic<bool>& flag, bool value) {
    // The flag changes under the lock so that a waiter cannot test the old value, miss the
    // notification and then sleep until its time-out.
    const std::lock_guard<std::mutex> lock(mLock);
    flag = value;
    mChanged.notify_all();
  }
  // Waits until the flag holds the value; false after the time-out.
  bool WaitFor(std::atomic<bool>& flag, bool value, int milliseconds) {
    std::unique_lock<std::mutex> lock(mLock);
    // The predicate is tested before sleeping and once more at the time-out, so a flag that
    // already holds the value returns at once and spurious wake-ups do no harm.
    return mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return flag.load() == value; });
  }
};

// ---- the registry

TPtr<TLspService> TLspService::Acquire(const TSettings& settings) {
  auto& registry = ServiceRegistry();
  const std::string root = Utf8(settings.RootPath);
  const auto found = registry.find(root);
  // A service without a client (no executable found) or with an ended server does not count as a
  // match, so the next call tries again from scratch. One still in its handshake does match, so
  // callers must check IsReady.
  if (found != registry.end() && found->second->mClient && found->second->mClient->IsRunning()) {
    return found->second;
  }
  const TPtr<TLspService> service = new TLspService(settings);
  if (found != registry.end()) {
    // The old service dies here unless an editor still holds it.
    found->second = service;
  } else {
    registry.emplace(root, service);
  }
  return service;
}

void TLspService::ReleaseAll() {
  // Moved out first: a dying service must not find the registry half emptied.
  std::map<std::string, TPtr<TLspService>> services;
  // Services that an editor still holds live on after this, but they are no longer registered, and
  // a later Acquire for their root builds a new one.
  services.swap(ServiceRegistry());
  services.clear();
}

// Looks up without checking the server, so the result may be a service that is not ready. The
// pointer is borrowed: it holds no reference, and replacing or releasing the entry can end the
// object.
TLspService* TLspService::Registered(const TString& rootPath) {
  const auto& registry = ServiceRegistry();
  const auto found = registry.find(Utf8(rootPath));
  return found == registry.end() ? nullptr : found->second.Get();
}

void TLspService::ForgetShownWarnings() {
  gMissingServerWarned = false;
  gFailedServerWarned = false;
}

// ---- files

TString TLspService::BundledServerPath() { return ResourceBaseDirectory().Path() + TString(kServerRelativePath); }

TString TLspService::FindServerExecutable() {
  const TString bundled = BundledServerPath();
  const std::string path = Utf8(bundled);
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing. A bundled file
  // without execute permission is passed over in favour of the search path.
  if (std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0) {
    return bundled;
  }
  return FindExecutableInSearchPath(TString(kServerName));
}

TString TLspService::LogFolder() {
  TDirectory folder = UserSettingsDirectory();
  folder.Append(TString(u"LuaLS"));
  if (!folder.Exists()) {
    folder.Create(true);
  }
  return folder.Path();
}

// Works by reading the whole list, adding one line and rewriting the file. Failures are logged and
// not reported to the constructor, which goes on to start the server.
void TLspService::TrustPluginPath(const TString& pluginPath, const TString& logFolder) {
  const std::string plugin = Utf8(pluginPath);
  const std::string resources = Utf8(ResourceBaseDirectory().Path());
  if (!IsInsideFolder(plugin, resources)) {
    LogService(u"Failed to modify trusted plugin file: %s", "'" + plugin + "' lies outside the resource folder");
    return;
  }
  // Plain concatenation relies on the log folder's path ending in "/".
  const std::string file = Utf8(logFolder) + "trusted";
  std::vector<std::string> lines;
  // With no file there yet the list stays empty, and the write below creates the file.
  if (std::ifstream input(file, std::ios::binary); input) {
    for (std::string line; std::getline(input, line);) {
      lines.push_back(line);
    }
    // Tells a read error from the normal end of the file. Going on after an error would truncate
    // the file and lose the entries that were not read.
    if (input.bad()) {
      LogService(u"Failed to modify trusted plugin file: %s", std::string("cannot read '") + file + "'");
      return;
    }
  }
  for (const std::string& line : lines) {
    // An exact match leaves the file untouched, so repeated starts with the same plug-in do not
    // make it grow.
    if (line == plugin) {
      return;
    }
  }
  lines.push_back(plugin);
  std::ofstream output(file, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) {
    output << line << '\n';
  }
  // Buffered output may fail only when it is flushed, so the flush has to come before the stream
  // is tested.
  output.flush();
  if (!output) {
    // Saved first, because building the message or logging it could overwrite errno.
    const int error = errno;
    LogService(u"Failed to modify trusted plugin file: %s",
               "cannot write '" + file + "': " + std::string(std::strerror(error)));
  }
}

// ---- configuration

json TLspService::ConfigurationAnswer(const TSettings& settings, const json& params) {
  // The items are read for their form only: every item gets the same settings.
  try {
    // These checks serve the log alone: the first malformed part throws, is logged below, and the
    // server still gets the full answer. Missing "items", "scopeUri" or "section" keys are
    // accepted.
    if (!params.is_object()) {
      throw json::type_error::create(302, std::string("type must be object, but is ") + params.type_name(), &params);
    }
    if (const auto items = params.find("items"); items != params.end()) {
      if (!items->is_array()) {
        throw json::type_error::create(302, std::string("type must be array, but is ") + items->type_name(), &*items);
      }
      for (const json& item : *items) {
        for (const char* key : {"scopeUri", "section"}) {
          if (item.is_object() && item.contains(key)) {
            item.at(key).get<std::string>();
          }
        }
      }
    }
  } catch (const json::exception& exception) {
    LogService(u"Failed to parse configuration result: %s", exception.what());
  }
  // Starts as an object, since a default json value is null: with no disabled names the server
  // gets {} here. "debug" and "os" give {"debug": "disable", "os": "disable"}, and a repeated name
  // collapses into one key.
  json builtin = json::object();
  for (const TString& name : settings.DisabledBuiltins) {
    builtin[Utf8(name)] = "disable";
  }
  json library = json::array();
  for (const TString& path : settings.LibraryPaths) {
    library.push_back(WithoutTrailingSlash(path));
  }
  json ignored = json::array();
  for (const TString& folder : settings.IgnoredFolders) {
    // Passed on exactly as given, unlike the library paths, which lose their trailing slash.
    ignored.push_back(Utf8(folder));
  }
  json values = json::object();
  // The dots are part of flat key names; no nested "runtime" object is built.
  values["runtime.version"] = "LuaJIT";
  values["runtime.builtin"] = std::move(builtin);
  // Written as null when no plug-in is set, so the key is present either way.
  values["runtime.plugin"] = settings.PluginPath ? json(Utf8(*settings.PluginPath)) : json();
  values["runtime.pathStrict"] = false;
  values["runtime.path"] = json::array({"?.lua", "extras/?.lua", "libraries/?.lua", "Libraries/?.lua"});
  values["workspace.library"] = std::move(library);
  values["workspace.ignoreDir"] = std::move(ignored);
  values["completion.callSnippet"] = "Replace";
  values["completion.showWord"] = "Disable";
  values["format.enable"] = false;
  values["diagnostics.enable"] = false;
  values["telemetry.enable"] = false;
  json answer = json::array();
  answer.push_back(std::move(values));
  return answer;
}

// ---- life

// What the event thread holds: its own references to the client and the handler, and the
// state it shares with the service.
struct TLspService::TEventThreadStart {
  std::shared_ptr<TEventThreadState> mState;
  TPtr<TLspClient> mClient;
  TPtr<TLspMapMessageHandler> mHandler;
};

uint32_t TLspService::RunEventThread(void* argument) {
  // Takes over the record allocated by the constructor; from here on this thread alone frees it.
  std::unique_ptr<TEventThreadStart> start(static_cast<TEventThreadStart*>(argument));
  // A separate reference to the state is needed because the start record is released before the
  // last flag is set.
  const std::shared_ptr<TEventThreadState> state = start->mState;
  // Set before mStarted, so a constructor that has seen the start also sees the loop as running,
  // and the destructor then knows to wait for it.
  state->mRunning = true;
  state->Set(state->mStarted, true);
  RunLspMessageLoop(*start->mClient, *start->mHandler);
  // Released before the flag goes, so that a service waiting for the flag is the last holder
  // and the objects die on the GUI thread.
  start.reset();
  state->Set(state->mRunning, false);
  // Comes after the flag, so the live count may still include this thread for a moment after the
  // service's destructor has returned.
  gLiveEventThreads.fetch_sub(1);
  return 0;
}

TLspService::TLspService(const TSettings& settings) : mState(std::make_shared<TEventThreadState>()) {
  // A weak reference: the service owns the state, and a strong one back would keep both alive for
  // good.
  mState->mService = this;
  const TString executable = FindServerExecutable();
  if (executable.IsEmpty()) {
    WarnOnce(gMissingServerWarned, FormatWithString(TString(kMissingServerText), BundledServerPath()));
    // Leaves client and handler null; IsReady and the destructor both allow for that.
    return;
  }
  const TString logFolder = LogFolder();
  // Done before the client exists, so the entry is on disk by the time the server can read the
  // file.
  if (settings.PluginPath) {
    TrustPluginPath(*settings.PluginPath, logFolder);
  }
  const std::string logPath = WithoutTrailingSlash(logFolder);
  mClient = new TLspClient(executable, {TString(u"--logpath"), TString(logPath.c_str(), TString::kEncodingUtf8)});
  mHandler = new TLspMapMessageHandler();
  // The callback holds its own copy of the settings, because it is called after the constructor's
  // reference may have ended, and it uses nothing of the service.
  mHandler->SetConfigurationRequestHandler(
      [settings](json, const json& params) { return ConfigurationAnswer(settings, params); });

  auto* start = new TEventThreadStart{mState, mClient, mHandler};
  // Counted before the start, since the thread may run to its end and subtract itself before
  // StartThread returns.
  gLiveEventThreads.fetch_add(1);
  if (StartThread(&TLspService::RunEventThread, start, kThreadRoleNone, kEventThreadPriority,
                  TString(u"LSP Events")) == 0) {
    // Logged by StartThread; no message is ever read and the service never becomes ready.
    gLiveEventThreads.fetch_sub(1);
    // The thread never ran, so ownership of the record stayed here.
    delete start;
  } else if (!mState->WaitFor(mState->mStarted, true, kStartTimeoutMilliseconds)) {
    LogService(u"Timeout while waiting for LSP to start");
  }
  // Sent even after a failed or slow thread start. The handler must already be set up, as the
  // server may ask for its configuration once it has this request.
  SendInitialize(settings);
  if (!mClient->IsRunning()) {
    WarnOnce(gFailedServerWarned, ExpandProductPlaceholders(TString(kFailedServerText)));
  }
}

void TLspService::SendInitialize(const TSettings& settings) {
  const std::string root = WithoutTrailingSlash(settings.RootPath);
  std::optional<std::string> rootUri;
  // An empty root path sends no root URI at all; "/" is kept and sent as the root folder.
  if (!root.empty()) {
    rootUri = lsp::PathToUri(root);
  }
  std::vector<lsp::WorkspaceFolder> folders;
  for (const auto& [name, path] : settings.WorkspaceFolders) {
    folders.push_back({Utf8(name), lsp::PathToUri(WithoutTrailingSlash(path))});
  }
  // The loop that runs this answer holds the client; the service may be gone by then.
  TLspClient* client = mClient.Get();
  const std::shared_ptr<TEventThreadState> state = mState;
  mClient->Initialize(rootUri, folders, {mHandler.Get(), [client, state](const json& result) {
                                           try {
                                             // The parsed record is dropped: reading it only
                                             // brings a malformed result into the log, and the
                                             // handshake goes on either way.
                                             result.get<lsp::InitializeResult>();
                                           } catch (const json::exception& exception) {
                                             LogService(u"Failed to parse initialization result: %s", exception.what());
                                           }
                                           // Goes out before the flag is set, so an editor that
                                           // waits for IsReady does not send its document messages
                                           // ahead of it.
                                           client->SendNotification("initialized", json());
                                           // Set without the lock or a notification because no
                                           // code waits on this flag; IsReady just polls it.
                                           state->mInitialized = true;
                                           if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
                                             // The service's weak pointer may be read on the GUI
                                             // thread only, hence the post. The closure keeps the
                                             // state alive, and a service that has died meanwhile
                                             // yields null and is skipped.
                                             communicator->PostFunction(kThreadRoleGui, [state] {
                                               if (TLspService* service = state->mService.Get()) {
                                                 service->mInitializedObservable.Notify(TObservable::kDidChange);
                                               }
                                             });
                                           }
                                         }});
}

TLspService::~TLspService() {
  if (mClient) {
    mClient->SendNotification("exit", json());
    // Must come before the wait below, which depends on the loop coming to an end. Each step has
    // its own limit, so destruction can block the GUI thread for about 4000 ms, two times 2000.
    mClient->Stop(kStopTimeoutMilliseconds);
  }
  if (mState->mRunning && !mState->WaitFor(mState->mRunning, false, kStopTimeoutMilliseconds)) {
    LogService(u"Timeout while waiting for Language Server to stop.");
  }
  // After a normal stop these are the last references held by service or thread. After a time-out
  // the thread still has its own, so client and handler outlive the service until the loop
  // returns.
  mHandler = nullptr;
  mClient = nullptr;
}

// mInitialized is not cleared once set, so the running check is what turns this false when the
// server ends later.
bool TLspService::IsReady() const { return mClient && mClient->IsRunning() && mState->mInitialized.load(); }

bool TLspService::IsEventThreadRunning() const { return mState->mRunning.load(); }

int TLspService::LiveEventThreadCount() { return gLiveEventThreads.load(); }
