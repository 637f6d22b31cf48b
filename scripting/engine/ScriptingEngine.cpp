#include "scripting/engine/ScriptingEngine.h"

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/TimerPool.h"
#include "scripting/engine/LuaFileLoading.h"
#include "scripting/engine/ScriptTexts.h"
#include "scripting/lua/LuaBinding.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

// What the watchdog thread may reach of an engine: its state, until the engine closes it, and
// whether a scope is open. Outside scopes no hook is installed, so a firing that races with
// the end of a scope cannot leave one behind for the next run.
struct TScriptingEngine::TWatchdogTarget {
  std::mutex mLock;
  lua_State* mState = nullptr;
  bool mArmed = false;
  // When the current period began, and its length: the pool runs callbacks outside its locks,
  // so a firing of a timer that was stopped or restarted meanwhile can arrive late; one that
  // comes before a whole period has passed belongs to an earlier run and is ignored.
  std::chrono::steady_clock::time_point mPeriodStart;
  int64_t mPeriodMilliseconds = 0;

  void BeginPeriod(int64_t milliseconds) {
    const std::lock_guard<std::mutex> lock(mLock);
    mArmed = true;
    mPeriodStart = std::chrono::steady_clock::now();
    mPeriodMilliseconds = milliseconds;
  }
  bool PeriodElapsed() const {
    return std::chrono::steady_clock::now() - mPeriodStart >= std::chrono::milliseconds(mPeriodMilliseconds);
  }
};

namespace {

constexpr const char* kEngineRegistryKey = "__scripting_engine";
constexpr int64_t kRealTimeWatchdogMilliseconds = 100;
constexpr int64_t kWatchdogMilliseconds = 10000;

std::atomic<int64_t> gRealTimeWatchdogMilliseconds{kRealTimeWatchdogMilliseconds};
std::atomic<int64_t> gWatchdogMilliseconds{kWatchdogMilliseconds};

// Scripts on the real-time roles get the short period, all others the long one, unless the
// engine asks for the short one everywhere.
int64_t WatchdogPeriodFor(int32_t role, bool alwaysRealTime) {
  const bool realTime = alwaysRealTime || role == kThreadRoleMidi || role == kThreadRoleAudio;
  return realTime ? gRealTimeWatchdogMilliseconds.load() : gWatchdogMilliseconds.load();
}

// The engines of the process share one watchdog thread, which lives while any engine does.
// Engines are made and destroyed on several threads (formula devices, mappers, tools), so
// the count and the pool are guarded.
struct TEngineCensus {
  std::mutex mLock;
  int mLiveEngines = 0;
  std::shared_ptr<TTimerPool> mWatchdogPool;
};
TEngineCensus gEngineCensus;

std::shared_ptr<TTimerPool> WatchdogPool() {
  const std::lock_guard<std::mutex> lock(gEngineCensus.mLock);
  return gEngineCensus.mWatchdogPool;
}

void CountEngineIn() {
  const std::lock_guard<std::mutex> lock(gEngineCensus.mLock);
  if (gEngineCensus.mLiveEngines == 0) {
    gEngineCensus.mWatchdogPool = TTimerConstructor<TTimerPool>::Create(TString(u"Script WatchDog"));
  }
  ++gEngineCensus.mLiveEngines;
}

void CountEngineOut() {
  std::shared_ptr<TTimerPool> released;
  {
    const std::lock_guard<std::mutex> lock(gEngineCensus.mLock);
    if (--gEngineCensus.mLiveEngines == 0) {
      released = std::move(gEngineCensus.mWatchdogPool);
    }
  }
  // Joins the watchdog thread, outside the lock its callbacks never take anyway.
  released.reset();
}

void PushRawGlobal(lua_State* state, const char* name) {
  lua_pushstring(state, name);
  lua_rawget(state, LUA_GLOBALSINDEX);
}

// Pushes `debug.traceback` and answers its index, or pushes nothing and answers 0.
int PushTraceback(lua_State* state) {
  PushRawGlobal(state, "debug");
  if (lua_istable(state, -1)) {
    lua_pushstring(state, "traceback");
    lua_rawget(state, -2);
    if (lua_isfunction(state, -1)) {
      lua_remove(state, -2);
      return lua_gettop(state);
    }
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  return 0;
}

void RemoveHook(lua_State* state) { lua_sethook(state, nullptr, 0, 0); }

std::atomic<int64_t> gConstructedEngines{0};

const char* const kStrictGlobalsPrelude = R"(
local error, debug, rawget, rawset, tostring = error, debug, rawget, rawset, tostring
local mt = getmetatable(_G)
if mt == nil then
  mt = {}
  setmetatable(_G, mt)
end
_STRICT = true
mt.__declared = {}
mt.__newindex = function(t, n, v)
  if rawget(_G, "_STRICT") then
    mt.__declared[n] = true
  end
  rawset(t, n, v)
end
mt.__index = function(t, n)
  if rawget(_G, "_STRICT") and not mt.__declared[n] then
    local info = debug.getinfo(2, "S")
    if info == nil or info.what ~= "C" then
      error("variable '" .. tostring(n) .. "' is not declared", 2)
    end
  end
  return rawget(t, n)
end
function global(...)
  for _, v in ipairs({...}) do
    mt.__declared[v] = true
  end
end
)";

}  // namespace

TString LuaValueText(lua_State* state, int index) {
  size_t length = 0;
  const char* text = lua_tolstring(state, index, &length);
  TString result;
  if (text) {
    result.AssignBytes(text, static_cast<int>(length), TString::kEncodingUtf8);
  }
  return result;
}

// The C functions the state calls, with the engine's private members at hand.
struct TScriptingEngineCallbacks {
  static int Print(lua_State* state);
  static int Panic(lua_State* state);
  static void WatchdogHook(lua_State* state, lua_Debug* debug);
};

int TScriptingEngineCallbacks::Print(lua_State* state) {
  const int count = lua_gettop(state);
  PushRawGlobal(state, "tostring");
  const int tostring = lua_gettop(state);
  TString joined;
  for (int argument = 1; argument <= count; ++argument) {
    lua_pushvalue(state, tostring);
    lua_pushvalue(state, argument);
    TString piece;
    if (lua_pcall(state, 1, 1, 0) == 0) {
      if (lua_type(state, -1) != LUA_TSTRING) {
        return luaL_error(state, "'tostring' must return a string to 'print'");
      }
      piece = LuaValueText(state, -1);
    } else if (!LuaBinding::LuaBoundValuePrintText(state, argument, piece)) {
      if (lua_type(state, -1) != LUA_TSTRING) {
        return luaL_error(state, "'tostring' unknown error in 'print'");
      }
      // Raises the error of `tostring` itself, which is on top.
      return lua_error(state);
    }
    lua_pop(state, 1);
    if (argument > 1) {
      joined.AppendChar(u'\t');
    }
    joined += piece;
  }
  lua_settop(state, count);
  if (TScriptingEngine* engine = TScriptingEngine::FromState(state)) {
    engine->mPrintText += joined;
  }
  return 0;
}

int TScriptingEngineCallbacks::Panic(lua_State* state) {
  TString text = LuaValueText(state, -1);
  if (text.IsEmpty()) {
    text = TString(u"An unknown LUA interpreter error occurred!");
  }
  lua_pop(state, 1);
  if (TScriptingEngine* engine = TScriptingEngine::FromState(state)) {
    engine->mLastError += text;
    if (engine->mFlags & TScriptingEngine::kFlagReportErrors) {
      TScriptingEngine::ReportError(state, text);
    }
  }
  throw TReadableException(text);
}

void TScriptingEngineCallbacks::WatchdogHook(lua_State* state, lua_Debug*) {
  TScriptingEngine* engine = TScriptingEngine::FromState(state);
  // A hook that outlived its scope (installed by other means than the watchdog's armed timer)
  // finds no script of that scope running, so it only takes itself away.
  if (!engine || engine->mDepth == 0) {
    RemoveHook(state);
    return;
  }
  if (!engine->mAlive) {
    RemoveHook(state);
    engine->StopWatchdog();
    return;
  }
  if (engine->mRunningRole != kThreadRoleGui || engine->mRealTimeWatchdog) {
    RemoveHook(state);
    engine->StopWatchdog();
    luaL_error(state, "Script stopped responding. Terminated by force.");
    return;
  }
  RemoveHook(state);
  int answer = 0;
  {
    const TString script =
        engine->mScriptPath.IsEmpty() ? TString(u"[Unknown Script]") : engine->mScriptPath;
    const TString text = FormatWithString(
        TString(u"'%s' may be busy or may have stopped responding.\n\nYou can stop the script now, in order to "
                u"avoid freezing the whole program or continue waiting for it to complete.\n\nTerminate Script?"),
        script);
    answer = AskYesNo(text, ExpandProductPlaceholders(TString(u"Script not responding")));
  }
  if (answer == 1) {
    engine->StopWatchdog();
    luaL_error(state, "Script execution terminated by user.");
    return;
  }
  // No (or no answer while boxes are suppressed): ask again one period later.
  engine->RestartWatchdog();
}

// ---- construction and destruction

TScriptingEngine::TScriptingEngine(int flags, TAllocator allocator, void* allocatorContext) : mFlags(flags) {
  CountEngineIn();
  mState = allocator ? lua_newstate(allocator, allocatorContext) : luaL_newstate();
  if (!mState) {
    CountEngineOut();
    throw TReadableException(TString(u"Failed to create a new Lua interpreter. Probably you are running out of memory?"));
  }
  gConstructedEngines.fetch_add(1, std::memory_order_relaxed);
  mWatchdogTarget = std::make_shared<TWatchdogTarget>();
  mWatchdogTarget->mState = mState;

  *static_cast<TScriptingEngine**>(lua_newuserdata(mState, sizeof(TScriptingEngine*))) = this;
  lua_setfield(mState, LUA_REGISTRYINDEX, kEngineRegistryKey);
  lua_atpanic(mState, &TScriptingEngineCallbacks::Panic);

  if (mFlags & kFlagStandardLibraries) {
    luaL_openlibs(mState);
    if (luaL_loadstring(mState, "package.preload['ffi'] = nil") != 0 || lua_pcall(mState, 0, 0, 0) != 0) {
      lua_pop(mState, 1);
    }
  }
  // Opening the jit library switches the compiler on; the watchdog needs it off.
  luaJIT_setmode(mState, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);

  lua_pushcfunction(mState, &TScriptingEngineCallbacks::Print);
  lua_setglobal(mState, "print");

  // Calls the binding layer makes into Lua get ScriptTracebackHandler (LuaProtectedCall).
  OpenLuaBindings(mState);

  if (mFlags & kFlagLibraryPaths) {
    const auto libraries = [](TDirectory folder) {
      folder.Append(TString(u"Scripts")).Append(TString(u"Libraries"));
      return EscapeLuaPathLiteral(folder.Path());
    };
    const TString user = libraries(UserSettingsDirectory());
    const TString resources = libraries(ResourceBaseDirectory());
    TString printed, error;
    const TString path = TString(u"package.path = package.path .. ';") + user + TString(u"?.lua';\n") +
                         TString(u"package.path = package.path .. ';") + resources + TString(u"?.lua'");
    DoString(path.ToStdString(TString::kEncodingUtf8), printed, error);
    const TString nativePath = TString(u"package.cpath = package.cpath .. ';") + user + TString(u"?.so';\n") +
                               TString(u"package.cpath = package.cpath .. ';") + resources +
                               TString(u"?.so'\n");
    DoString(nativePath.ToStdString(TString::kEncodingUtf8), printed, error);
  }
}

TScriptingEngine::~TScriptingEngine() {
  mAlive = 0;
  StopWatchdog();
  {
    const std::lock_guard<std::mutex> lock(mWatchdogTarget->mLock);
    mWatchdogTarget->mState = nullptr;
  }
  // Dropping the timer takes it out of the pool.
  mWatchdog.reset();

  // The objects that globals hold go while the state can still run their finalizers.
  lua_State* state = mState;
  lua_newtable(state);
  const int keys = lua_gettop(state);
  int keyCount = 0;
  lua_pushnil(state);
  while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
    const int type = lua_type(state, -1);
    lua_pop(state, 1);
    if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) {
      lua_pushvalue(state, -1);
      lua_rawseti(state, keys, ++keyCount);
    }
  }
  for (int key = 1; key <= keyCount; ++key) {
    lua_rawgeti(state, keys, key);
    lua_pushnil(state);
    lua_rawset(state, LUA_GLOBALSINDEX);
  }
  lua_settop(state, keys - 1);
  lua_gc(state, LUA_GCCOLLECT, 0);
  lua_close(state);
  mState = nullptr;
  CountEngineOut();
}

int TScriptingEngine::LiveEngineCount() {
  const std::lock_guard<std::mutex> lock(gEngineCensus.mLock);
  return gEngineCensus.mLiveEngines;
}

int64_t TScriptingEngine::ConstructedEngineCount() { return gConstructedEngines.load(std::memory_order_relaxed); }

void TScriptingEngine::SetWatchdogPeriodsForTesting(int64_t realTimeMilliseconds, int64_t otherMilliseconds) {
  gRealTimeWatchdogMilliseconds.store(realTimeMilliseconds > 0 ? realTimeMilliseconds : kRealTimeWatchdogMilliseconds);
  gWatchdogMilliseconds.store(otherMilliseconds > 0 ? otherMilliseconds : kWatchdogMilliseconds);
}

// ---- execution scopes and the watchdog

void TScriptingEngine::EnterScript() {
  if (++mDepth == 1) {
    if (lua_gethook(mState) == &TScriptingEngineCallbacks::WatchdogHook) {
      RemoveHook(mState);
    }
    mRunningRole = CurrentThreadRole();
    if (mRunningRole == kThreadRoleGui && !mScriptPath.IsEmpty()) {
      mSavedFolder = CurrentWorkingDirectory();
      ExtractDirectory(mScriptPath).SetAsCurrentWorkingDirectory();
    }
    // The period depends on the role the script runs on, which can differ from run to run.
    const int64_t period = WatchdogPeriodFor(mRunningRole, mRealTimeWatchdog != 0);
    mWatchdogTarget->BeginPeriod(period);
    if (mWatchdog && mWatchdog->PeriodMilliseconds() == period) {
      mWatchdog->Restart();
    } else {
      StartWatchdog();
    }
  }
  mLastError.Clear();
  mPrintText.Clear();
}

void TScriptingEngine::LeaveScript() {
  if (--mDepth != 0) {
    return;
  }
  if (mRunningRole == kThreadRoleGui && !mSavedFolder.IsEmpty()) {
    mSavedFolder.SetAsCurrentWorkingDirectory();
    mSavedFolder = TDirectory();
  }
  {
    const std::lock_guard<std::mutex> lock(mWatchdogTarget->mLock);
    mWatchdogTarget->mArmed = false;
  }
  if (lua_gethook(mState) == &TScriptingEngineCallbacks::WatchdogHook) {
    RemoveHook(mState);
  }
  StopWatchdog();
  mRunningRole = -2;
}

void TScriptingEngine::StartWatchdog() {
  const std::shared_ptr<TTimerPool> pool = WatchdogPool();
  if (!pool) {
    return;
  }
  const int64_t period = WatchdogPeriodFor(mRunningRole, mRealTimeWatchdog != 0);
  if (mWatchdog) {
    mWatchdog->Stop();
  }
  const std::shared_ptr<TWatchdogTarget> target = mWatchdogTarget;
  mWatchdog = pool->CreateTimer(
      [target](TTimer&) {
        const std::lock_guard<std::mutex> lock(target->mLock);
        if (target->mState && target->mArmed && target->PeriodElapsed()) {
          // The one thing another thread may do to a state: the hook runs on the script's
          // own thread at its next instruction.
          lua_sethook(target->mState, &TScriptingEngineCallbacks::WatchdogHook, LUA_MASKCOUNT, 1);
        }
      },
      period);
  mWatchdog->Start();
}

void TScriptingEngine::StopWatchdog() {
  if (mWatchdog) {
    mWatchdog->Stop();
  }
}

void TScriptingEngine::RestartWatchdog() {
  if (mWatchdog) {
    mWatchdogTarget->BeginPeriod(mWatchdog->PeriodMilliseconds());
    mWatchdog->Restart();
  }
}

// ---- running chunks and files

template <class TLoad>
bool TScriptingEngine::RunChunk(TLoad load, const char* emptyErrorText, TString& printText, TString& error) {
  EnterScript();
  lua_State* state = mState;
  const int top = lua_gettop(state);
  const int handler = PushTraceback(state);
  bool ran = false;
  try {
    int status = load(state);
    if (status == 0) {
      status = lua_pcall(state, 0, LUA_MULTRET, handler);
    }
    if (status == 0) {
      ran = true;
    } else {
      mLastError = LuaValueText(state, -1);
      if (mLastError.IsEmpty()) {
        mLastError = TString(emptyErrorText);
      }
    }
  } catch (const TReadableException& exception) {
    mLastError = exception.Message();
  } catch (const std::exception& exception) {
    mLastError = TString(exception.what(), TString::kEncodingUtf8);
  }
  lua_settop(state, top);
  printText = mPrintText;
  error = mLastError;
  if (!ran && (mFlags & kFlagReportErrors)) {
    ReportError(state, mLastError);
  }
  LeaveScript();
  return ran;
}

bool TScriptingEngine::DoString(const std::string& chunk, TString& printText, TString& error) {
  return RunChunk(
      [&chunk](lua_State* state) { return luaL_loadbuffer(state, chunk.data(), chunk.size(), chunk.c_str()); },
      "Unknown Lua interpreter error occurred!", printText, error);
}

bool TScriptingEngine::DoFile(const TString& path, TString& printText, TString& error) {
  const TPtr<TScriptingEngine> keepAlive(this);
  mScriptPath = path;
  // Loaded by its full path, so that no other thread's working folder matters, but named by
  // its bare file name, as the script's own folder is current while it runs.
  return RunChunk([&path](lua_State* state) { return LoadLuaFileUnicode(state, path, ExtractFileName(path)); },
                  "Unknown Lua interpreter script error occurred!", printText, error);
}

bool TScriptingEngine::RunFile(const TString& path) {
  TString printed, error;
  return DoFile(path, printed, error);
}

// ---- strict globals

void TScriptingEngine::InstallStrictGlobals() {
  if (!mStrictPending) {
    return;
  }
  mStrictPending = 0;
  TString printed, error;
  DoString(kStrictGlobalsPrelude, printed, error);
}

void TScriptingEngine::SetStrictMode(bool strict) {
  if (strict) {
    InstallStrictGlobals();
    lua_pushboolean(mState, 1);
  } else {
    lua_pushboolean(mState, 0);
  }
  lua_setfield(mState, LUA_GLOBALSINDEX, "_STRICT");
}

// ---- the engine of a state, errors and reports

TScriptingEngine* TScriptingEngine::FromState(lua_State* state) {
  if (!state) {
    return nullptr;
  }
  lua_pushstring(state, kEngineRegistryKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  TScriptingEngine* engine = nullptr;
  if (lua_type(state, -1) == LUA_TUSERDATA && lua_objlen(state, -1) == sizeof(TScriptingEngine*)) {
    engine = *static_cast<TScriptingEngine**>(lua_touserdata(state, -1));
  }
  lua_pop(state, 1);
  return engine;
}

void TScriptingEngine::GetScriptInfo(lua_State* state, TString* name, TString* author, TString* error) {
  const TScriptingEngine* engine = FromState(state);
  if (name) {
    *name = engine && !engine->mScriptPath.IsEmpty() ? engine->mScriptPath : TString(u"[Unknown Script]");
  }
  if (author) {
    *author = engine && !engine->mAuthor.IsEmpty() ? engine->mAuthor : TString(u"[Unknown Author]");
  }
  if (error) {
    *error = engine ? engine->mLastError : TString(u"[Unknown Error]");
  }
}

void TScriptingEngine::TakeScriptError(lua_State* state) {
  TString text = LuaValueText(state, -1);
  if (text.IsEmpty()) {
    text = TString(u"Unknown Lua interpreter error occurred!");
  }
  lua_pop(state, 1);
  if (TScriptingEngine* engine = FromState(state)) {
    engine->mLastError += text;
    if (engine->mFlags & kFlagReportErrors) {
      ReportError(state, text);
    }
  }
}

void TScriptingEngine::ReportError(lua_State*, const TString& text) {
  const TString line = text + TString(u"\n");
  const auto log = [line] { WriteLogEntry(TString(u"ScriptingEngine"), line); };
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (CurrentThreadRole() == kThreadRoleGui || !communicator) {
    log();
  } else {
    communicator->PostFunction(kThreadRoleGui, log);
  }
}

int TScriptingEngine::ScriptTracebackHandler(lua_State* state) {
  if (!lua_isstring(state, 1)) {
    return 1;
  }
  PushRawGlobal(state, "debug");
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return 1;
  }
  lua_getfield(state, -1, "traceback");
  if (!lua_isfunction(state, -1)) {
    lua_pop(state, 2);
    return 1;
  }
  lua_pushvalue(state, 1);
  lua_pushinteger(state, 2);
  lua_call(state, 2, 1);
  return 1;
}

// ---- the tool API version

double TScriptingEngine::ApiVersion() {
  static std::mutex versionLock;
  static double version = -2.0;
  const std::lock_guard<std::mutex> lock(versionLock);
  if (version == -2.0) {
    version = -1.0;
    try {
      const TPtr<TScriptingEngine> engine(new TScriptingEngine(kAllFlags));
      lua_State* state = engine->State();
      TString moduleName(kProductName);
      moduleName.ToLower();
      const std::string name = moduleName.ToStdString(TString::kEncodingUtf8);
      PushRawGlobal(state, name.c_str());
      if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "API_VERSION");
        if (lua_type(state, -1) == LUA_TNUMBER) {
          version = lua_tonumber(state, -1);
        }
        lua_pop(state, 1);
      }
      lua_pop(state, 1);
    } catch (const TReadableException&) {
      // No engine, no tool API: the version stays unknown.
    }
  }
  return version;
}
