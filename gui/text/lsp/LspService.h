#pragma once

// TLspService: the Lua language support a script editor asks for. It starts the language
// server "lua-language-server" as a child, owns its client and message handler, runs the
// event thread "LSP Events", performs the initialize handshake and answers the server's
// "workspace/configuration" requests from the settings the first editor gave. Services are
// shared: one per root folder for the whole process, so every editor on one script folder
// talks to one server.
//
//   TLspService::TSettings settings;
//   settings.RootPath = root;                                    // ends in "/"
//   settings.DisabledBuiltins = {TString(u"debug"), TString(u"os")};
//   TPtr<TLspService> service = TLspService::Acquire(settings);
//   if (service->IsReady()) { service->Client()->DidOpen(uri, text, "lua"); }
//
// The server is looked for in the resource folder ("3rdParty/LuaLS/bin/lua-language-server"),
// then on PATH. Without one, a warning box says so once per process and the service is never
// ready; a server that cannot start or ends at once is told once per process as well. A server
// that ends later makes IsReady false, and the next Acquire for its root starts a new one.
//
// A plug-in path is entered into the server's "trusted" file (the server's log folder, in the
// user settings: "LuaLS/trusted", one path a line) only when it lies inside the resource
// folder: the file lets the server run that code unasked.
//
// Logs go under "LSP-Service". Acquire, ReleaseAll, construction and destruction run on the GUI
// thread; construction waits for the event thread to start (at most 2000 ms), destruction sends
// "exit", gives the server 2000 ms before it is terminated and waits up to 2000 ms for the
// event thread, whose state outlives the service should it take longer.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Observable.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TLspClient;
class TLspMapMessageHandler;

class TLspService : public TReferenceCountable, public TWeakReferenceable {
public:
  // What an editor's owner gives for language support; copyable, lists keep their order.
  struct TSettings {
    // A folder path ending in "/": the key services are shared by (compared exactly).
    TString RootPath;
    // Folder paths ending in "/".
    std::vector<TString> LibraryPaths;
    std::optional<TString> PluginPath;
    std::vector<TString> IgnoredFolders;
    // Names of built-in Lua libraries the server is to leave out.
    std::vector<TString> DisabledBuiltins;
    // (name, folder path) pairs.
    std::vector<std::pair<TString, TString>> WorkspaceFolders;
  };

  static constexpr int kStartTimeoutMilliseconds = 2000;
  static constexpr int kStopTimeoutMilliseconds = 2000;

  // The service of the settings' root: the registered one while its server runs (the other
  // settings are then not looked at), else a new one that replaces it.
  static TPtr<TLspService> Acquire(const TSettings& settings);
  // Empties the registry (the last plug-in instance's finalisation).
  static void ReleaseAll();
  // The service registered for the root, or null.
  static TLspService* Registered(const TString& rootPath);
  // Tests: the two once-per-process warnings may show again.
  static void ForgetShownWarnings();

  explicit TLspService(const TSettings& settings);
  ~TLspService() override;
  TLspService(const TLspService&) = delete;
  TLspService& operator=(const TLspService&) = delete;

  // A client whose server runs, and the handshake has finished.
  bool IsReady() const;
  // Null when the executable was not found.
  TLspClient* Client() const { return mClient.Get(); }
  TLspMapMessageHandler* MessageHandler() const { return mHandler.Get(); }
  // Notified once (code 3, on the GUI thread) after "initialized" was sent.
  TObservableBang& InitializedObservable() { return mInitializedObservable; }
  // While the event thread runs its loop.
  bool IsEventThreadRunning() const;
  // The event threads of the process that have not yet ended (also those that outlived their
  // service's stop wait).
  static int LiveEventThreadCount();

  // The server's executable: the bundled one when it exists, else the one on PATH, else empty.
  static TString FindServerExecutable();
  static TString BundledServerPath();
  // The answer to "workspace/configuration": one settings object in an array, whatever the
  // number of items asked for.
  static nlohmann::json ConfigurationAnswer(const TSettings& settings, const nlohmann::json& params);
  // The server's log folder (made when missing).
  static TString LogFolder();

private:
  struct TEventThreadState;
  struct TEventThreadStart;

  static uint32_t RunEventThread(void* argument);
  // Appends the plug-in path to the trusted file unless it is listed (or lies outside the
  // resource folder, which is refused and logged).
  static void TrustPluginPath(const TString& pluginPath, const TString& logFolder);
  void SendInitialize(const TSettings& settings);

  TPtr<TLspClient> mClient;
  TPtr<TLspMapMessageHandler> mHandler;
  // Shared with the event thread and the initialize callback, which may outlive the service.
  std::shared_ptr<TEventThreadState> mState;
  TObservableBang mInitializedObservable;
};

// The names it also goes by, so that a search under either finds it.
using TLspSettings = TLspService::TSettings;
using TLspOptions = TLspService::TSettings;
