/*
 * Runs formula chunks in a Lua state per evaluator and turns Lua errors and C++ exceptions into
 * outcomes with a message. The constructor prepares the engine and keeps the globals table;
 * Compile runs a chunk and picks the formula function out of that table, and Evaluate calls it.
 * Both set the variables first and note the stack height on entry, so that FailureOutcome can cut
 * the stack back to it.
 */
#include "scripting/formula/FormulaLuaEvaluator.h"

#include "base/text/ReadableException.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/formula/FormulaMemoryPool.h"
#include "scripting/formula/FormulaSandbox.h"
#include "scripting/lua/LuaBinding.h"

extern "C" {
#include <lua.h>
}

#include <exception>

namespace {

class TFormulaLuaEvaluatorFactory final : public TFormulaEvaluatorHook {
public:
  std::unique_ptr<TFormulaEvaluator> CreateEvaluator() override {
    try {
      return std::make_unique<TFormulaLuaEvaluator>();
    } catch (const std::exception&) {
      // No state, or no memory for it: the device is not made.
      return nullptr;
    }
  }
};

// Has no state of its own; its address is what registering and unregistering pass to the hook.
TFormulaLuaEvaluatorFactory gFormulaLuaEvaluatorFactory;

}  // namespace

void RegisterFormulaEvaluatorFactory() { TFormulaEvaluatorHook::Register(&gFormulaLuaEvaluatorFactory); }

void UnregisterFormulaEvaluatorFactory() { TFormulaEvaluatorHook::Unregister(&gFormulaLuaEvaluatorFactory); }

// mPoolUse is declared before mpEngine, so the pool exists when the engine opens its state:
// FormulaLuaAllocator answers null without a pool. If the engine's constructor throws, the
// destructor of this member gives the count back.
TFormulaLuaEvaluator::TPoolUse::TPoolUse() { TFormulaMemoryPool::AddUser(); }

TFormulaLuaEvaluator::TPoolUse::~TPoolUse() { TFormulaMemoryPool::RemoveUser(); }

TFormulaLuaEvaluator::TFormulaLuaEvaluator()
    : mpEngine(new TScriptingEngine(TScriptingEngine::kFlagStandardLibraries, &FormulaLuaAllocator, this)) {
  mpEngine->UseRealTimeWatchdog();
  mpEngine->RegisterExtensions();
  TString printed, error;
  mpEngine->DoString(kFormulaSandboxChunk, printed, error);
  lua_State* state = mpEngine->State();
  lua_pushvalue(state, LUA_GLOBALSINDEX);
  mGlobals = TLuaObject(state, -1);
  lua_pop(state, 1);
}

// The held values go while the state is open; the engine (and the state) next; the pool last.
TFormulaLuaEvaluator::~TFormulaLuaEvaluator() {
  mFunction.Reset();
  mGlobals.Reset();
  mpEngine = nullptr;
}

void TFormulaLuaEvaluator::SetVariables(const TFormulaVariables& variables) {
  lua_State* state = mpEngine->State();
  // Raw assignments: a metatable a script gave the globals runs nothing here.
  for (const TFormulaVariable& variable : variables) {
    lua_pushstring(state, variable.mName);
    lua_pushnumber(state, variable.mValue);
    lua_rawset(state, LUA_GLOBALSINDEX);
  }
}

EFormulaOutcome TFormulaLuaEvaluator::FailureOutcome(int top, const TString& fallback, TString& message) {
  lua_State* state = mpEngine->State();
  // The height check makes sure that the value was left by the failed step and not by an earlier
  // caller. lua_isstring accepts numbers as well; other error values, such as tables, lead to the
  // fallback. The text is read before the stack is cut.
  if (lua_gettop(state) > top && lua_isstring(state, -1)) {
    message = LuaValueText(state, -1);
    lua_settop(state, top);
    return EFormulaOutcome::kScriptFailed;
  }
  lua_settop(state, top);
  message = fallback;
  return EFormulaOutcome::kFailed;
}

EFormulaOutcome TFormulaLuaEvaluator::Compile(const uint8_t* chunk, std::size_t size,
                                              const TFormulaVariables& variables, TString& message) {
  lua_State* state = mpEngine->State();
  const int top = lua_gettop(state);
  try {
    // Set before the chunk runs, so that its top-level code can already read them.
    SetVariables(variables);
    mChunk.assign(reinterpret_cast<const char*>(chunk), size);
    TString printed;
    if (!mpEngine->DoString(mChunk, printed, message)) {
      return EFormulaOutcome::kScriptFailed;
    }
    mGlobals.Push(state);
    lua_pushstring(state, kFunctionName);
    // A raw read, so an `__index` set on the globals does not run. If no chunk so far has defined
    // the function this pushes nil; Compile still succeeds, and the failure shows in Evaluate.
    lua_rawget(state, -2);
    mFunction = TLuaObject(state, -1);
    lua_settop(state, top);
    return EFormulaOutcome::kSucceeded;
  } catch (const std::exception& exception) {
    return FailureOutcome(top, TString(exception.what(), TString::kEncodingUtf8), message);
  }
}

EFormulaOutcome TFormulaLuaEvaluator::Evaluate(double a, double b, double c, const TFormulaVariables& variables,
                                               double& result, TString& message) {
  lua_State* state = mpEngine->State();
  const int top = lua_gettop(state);
  try {
    // The scope comes first, so that the watchdog also covers the assignments.
    const TScriptingEngineScope scope(*mpEngine);
    SetVariables(variables);
    if (!mFunction.IsValid()) {
      throw TLuaCastError();
    }
    mFunction.Push(state);
    lua_pushnumber(state, a);
    lua_pushnumber(state, b);
    lua_pushnumber(state, c);
    if (LuaProtectedCall(state, 3, 1) != 0) {
      return FailureOutcome(top, TString(u"lua runtime error"), message);
    }
    // Checks the exact type because lua_isnumber would let a string such as "1.5" through.
    if (lua_type(state, -1) != LUA_TNUMBER) {
      throw TLuaCastError();
    }
    result = lua_tonumber(state, -1);
    lua_settop(state, top);
    return EFormulaOutcome::kSucceeded;
  } catch (const TLuaCastError& error) {
    // Does not go through FailureOutcome: a function that returned "abc" has left that string on
    // top, and it would be taken for the script's error text.
    lua_settop(state, top);
    message = TString(error.what(), TString::kEncodingUtf8);
    return EFormulaOutcome::kFailed;
  } catch (const std::exception& exception) {
    return FailureOutcome(top, TString(exception.what(), TString::kEncodingUtf8), message);
  } catch (...) {
    lua_settop(state, top);
    message = TString(u"unknown failure");
    return EFormulaOutcome::kFailed;
  }
}
