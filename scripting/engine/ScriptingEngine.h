#pragma once

// TScriptingEngine: one LuaJIT state (Lua 5.1 dialect) and what the program needs around it:
// the standard libraries without the FFI module, a `print` that collects its text, the
// binding layer, the "Libraries" search paths, chunks and files run inside an execution scope
// that captures output and error text, strict globals, and a watchdog that stops scripts that
// run too long. Every scripting tool, each action mapper and each formula device owns one.
//
//   TPtr<TScriptingEngine> engine(new TScriptingEngine(TScriptingEngine::kAllFlags));
//   TString printed, error;
//   if (!engine->DoFile(path, printed, error)) { ... "main.lua:12: ..." and the traceback ... }
//   {
//     const TScriptingEngineScope scope(*engine);   // every other call into the state
//     lua_State* state = engine->State();
//   }
//
// Threads: a state is used by one thread at a time and the engine has no lock of its own. The
// thread that runs the outermost scope decides the watchdog: on the MIDI and Audio roles a
// script that has not finished after 100 ms is stopped; everywhere else it may run 10 s, and on
// the GUI role the user is then asked whether to stop it (again every 10 s while answering No).
// The "Script WatchDog" thread, shared by every engine of the process, only ever installs a
// count hook on a state: the one thing Lua lets another thread do. Errors are logged under
// "ScriptingEngine" on the GUI role (posted there from other threads).
//
// The just-in-time compiler is switched off in every state: a compiled loop never returns to
// the interpreter, so it would never meet the watchdog's hook.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "model/hooks/ScriptingEngineHook.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct lua_State;
class TTimer;

class TScriptingEngine : public TScriptingEngineAccess, public TWeakReferenceable {
public:
  // Creation flags, a bit set.
  enum EFlags : int {
    // The standard libraries (base, package, table, io, os, string, math, debug, bit, jit);
    // loading the FFI module fails.
    kFlagStandardLibraries = 1,
    // The user's and the resource folder's "Scripts/Libraries" in the module search paths.
    kFlagLibraryPaths = 2,
    // Reserved: tools and mappers set it; it selects nothing.
    kFlagTools = 4,
    // Failures are reported (ReportError).
    kFlagReportErrors = 8,
    // Reserved: the version query sets it; it selects nothing.
    kFlagVersionQuery = 16,
    kAllFlags = 31,
  };

  // The signature of a Lua allocation function (lua_Alloc).
  using TAllocator = void* (*)(void* context, void* block, std::size_t oldSize, std::size_t newSize);

  // Throws TReadableException "Failed to create a new Lua interpreter. Probably you are running
  // out of memory?" when no state can be made.
  explicit TScriptingEngine(int flags, TAllocator allocator = nullptr, void* allocatorContext = nullptr);
  ~TScriptingEngine() override;
  TScriptingEngine(const TScriptingEngine&) = delete;
  TScriptingEngine& operator=(const TScriptingEngine&) = delete;

  // The last reference may go on any thread.
  bool DeleteInGuiThread() const override { return false; }

  lua_State* State() const { return mState; }
  int Flags() const { return mFlags; }
  // Nesting count of execution scopes.
  int Depth() const { return mDepth; }
  bool IsAlive() const { return mAlive != 0; }
  // The full path of the last file given to DoFile; empty until then.
  const TString& ScriptPath() const { return mScriptPath; }
  const TString& Author() const { return mAuthor; }
  void SetAuthor(const TString& author) { mAuthor = author; }
  const TString& PrintText() const { return mPrintText; }
  const TString& ScriptError() const { return mLastError; }

  // Runs a UTF-8 chunk (named by its own text) in a scope, with `debug.traceback` as message
  // handler. Both outputs are filled in every case; false when it did not compile or failed.
  bool DoString(const std::string& chunk, TString& printText, TString& error);
  // The same for a file: its folder is the working folder while it runs on the GUI role, and
  // its errors name it by its bare file name ("main.lua:12: ...").
  bool DoFile(const TString& path, TString& printText, TString& error);

  // Every later run, on whatever role, gets the watchdog period of the real-time roles and is
  // stopped by force when it passes it, never asking the user: for engines whose scripts come
  // from documents and run on the audio thread (formula devices), even when the engine was
  // made and first run elsewhere. Call before the first run.
  void UseRealTimeWatchdog() { mRealTimeWatchdog = 1; }
  bool UsesRealTimeWatchdog() const { return mRealTimeWatchdog != 0; }

  // Bracket every call from native code into Lua that does not go through DoString or DoFile.
  // Callers hold a reference on the engine meanwhile; TScriptingEngineScope does both on every
  // exit path.
  void EnterScript();
  void LeaveScript();

  // The program's extension functions and preludes: file access (`loadfile`, `dofile`, os.* and
  // io.* additions), bound-object aware `type`, `rawequal` and `objinfo`, decibel conversions,
  // table utilities, printing helpers, namespaced classes and strict access to bound objects.
  // The engine must have the standard libraries.
  void RegisterExtensions();

  // Reading a global that was never assigned nor declared with `global(...)` raises "variable
  // 'x' is not declared" (outside C functions). Once per engine.
  void InstallStrictGlobals();

  // The engine that made the state, null for any other state.
  static TScriptingEngine* FromState(lua_State* state);
  // The script path ("[Unknown Script]"), the author ("[Unknown Author]") and the last error
  // ("[Unknown Error]" without engine) of the state's engine; any output may be null.
  static void GetScriptInfo(lua_State* state, TString* name, TString* author, TString* error);
  // For catch handlers after a failed call from native code into Lua: the error value on top
  // of the stack as text (empty: "Unknown Lua interpreter error occurred!") is popped, added
  // to the engine's last error and, when the engine reports errors, reported.
  static void TakeScriptError(lua_State* state);
  // Logs the text under "ScriptingEngine": at once on the GUI role, else posted there.
  static void ReportError(lua_State* state, const TString& text);
  // The tool API's "API_VERSION", looked up once in a temporary engine; -1 when it has none.
  static double ApiVersion();

  // Lua message handler for calls made by the binding layer: a string or number message gets
  // `debug.traceback(message, 2)`; anything else, or without that function, comes back as it is.
  static int ScriptTracebackHandler(lua_State* state);

  // Engines alive in the process.
  static int LiveEngineCount();
  // Engines made in the process so far (every construction that got a state).
  static int64_t ConstructedEngineCount();
  // Tests: the watchdog periods of engines whose first scope comes later (MIDI and Audio
  // roles, every other role), in milliseconds; 0 restores 100 and 10000.
  static void SetWatchdogPeriodsForTesting(int64_t realTimeMilliseconds, int64_t otherMilliseconds);

  // ---- the model's view (TScriptingEngineAccess)
  lua_State* LuaState() const override { return mState; }
  void SetStrictMode(bool strict) override;
  bool RunFile(const TString& path) override;
  TString LastError() const override { return mLastError; }
  void EnterCallScope() override { EnterScript(); }
  void LeaveCallScope() override { LeaveScript(); }
  void ReportError(const TString& error) override { ReportError(mState, error); }

private:
  struct TWatchdogTarget;
  friend struct TScriptingEngineCallbacks;

  // Loads and runs what `load` pushes, as DoString and DoFile share it.
  template <class TLoad>
  bool RunChunk(TLoad load, const char* emptyErrorText, TString& printText, TString& error);
  void StartWatchdog();
  void StopWatchdog();
  void RestartWatchdog();

  lua_State* mState = nullptr;
  TString mPrintText;
  TString mLastError;
  int32_t mStrictPending = 1;
  TString mScriptPath;
  TString mAuthor;
  uint8_t mAlive = 1;
  std::shared_ptr<TTimer> mWatchdog;
  std::shared_ptr<TWatchdogTarget> mWatchdogTarget;
  int32_t mDepth = 0;
  TDirectory mSavedFolder;
  int32_t mRunningRole = -2;
  int32_t mFlags = 0;
  uint8_t mRealTimeWatchdog = 0;
};

// One run of native code into an engine's state: holds a counted reference on the engine for
// the run and brackets it with EnterScript and LeaveScript, on every exit path (an exception
// passing included); the reference goes after the leave.
class TScriptingEngineScope {
public:
  explicit TScriptingEngineScope(TScriptingEngine& engine) : mEngine(&engine) { mEngine->EnterScript(); }
  ~TScriptingEngineScope() { mEngine->LeaveScript(); }
  TScriptingEngineScope(const TScriptingEngineScope&) = delete;
  TScriptingEngineScope& operator=(const TScriptingEngineScope&) = delete;

private:
  TPtr<TScriptingEngine> mEngine;
};

// The value at the index as UTF-8 text: strings and numbers; empty for anything else.
TString LuaValueText(lua_State* state, int index);
