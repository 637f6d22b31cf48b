#pragma once

// TFormulaLuaEvaluator: the Lua side of one "*Formula" audio device. It owns a scripting engine
// of its own (standard libraries, the engine's extensions) whose memory comes from the shared
// formula pool (FormulaMemoryPool.h), runs the sandbox chunk in it once (FormulaSandbox.lua),
// compiles the device's chunk, and calls the chunk's `__process_formula__` with the three
// inputs under the engine's watchdog. Globals persist across evaluations and recompiles.
//
// Texts: a failed compile answers the engine's error text (chunk name, line, traceback); a
// failed run Lua's message with the traceback the engine's message handler adds ("Script
// stopped responding. Terminated by force." when the watchdog stopped it); a result that is not
// a number (or no compiled function) fails with "unable to make cast".
//
// The watchdog stops every run after 100 ms by force, whichever thread made the evaluator: the
// scripts come from song and preset files and run on the audio thread.
//
// RegisterFormulaEvaluatorFactory fills the model's TFormulaEvaluatorHook with a factory of
// these; the scripting layer's start-up registers it beside the engine factory.
//
// Threads: made on any thread, then used by one thread at a time (the device's audio thread).
// Evaluate allocates nothing outside the pool, and never throws.

#include "base/core/Ptr.h"
#include "model/hooks/FormulaEvaluatorHook.h"
#include "scripting/lua/LuaObject.h"

#include <string>

class TScriptingEngine;

class TFormulaLuaEvaluator final : public TFormulaEvaluator {
public:
  static constexpr const char* kFunctionName = "__process_formula__";

  // Throws TReadableException when the engine's state cannot be made, TOutOfMemoryException
  // when the pool cannot grow for it.
  TFormulaLuaEvaluator();
  ~TFormulaLuaEvaluator() override;
  TFormulaLuaEvaluator(const TFormulaLuaEvaluator&) = delete;
  TFormulaLuaEvaluator& operator=(const TFormulaLuaEvaluator&) = delete;

  EFormulaOutcome Compile(const uint8_t* chunk, std::size_t size, const TFormulaVariables& variables,
                          TString& message) override;
  EFormulaOutcome Evaluate(double a, double b, double c, const TFormulaVariables& variables, double& result,
                           TString& message) override;

  TScriptingEngine& Engine() const { return *mpEngine; }

private:
  // Counts the evaluator in the shared pool for exactly its life: made first, released last.
  struct TPoolUse {
    TPoolUse();
    ~TPoolUse();
    TPoolUse(const TPoolUse&) = delete;
    TPoolUse& operator=(const TPoolUse&) = delete;
  };

  void SetVariables(const TFormulaVariables& variables);
  // A failed compile or call: the script's error text on top of the stack above `top` (a
  // script failure), else `fallback` (a failure of the evaluator); the stack is cut to `top`.
  EFormulaOutcome FailureOutcome(int top, const TString& fallback, TString& message);

  TPoolUse mPoolUse;
  TPtr<TScriptingEngine> mpEngine;
  TLuaObject mGlobals;
  TLuaObject mFunction;
  std::string mChunk;
};

// Fills the current instance's formula evaluator hook; unregistering empties it when it holds
// the factory.
void RegisterFormulaEvaluatorFactory();
void UnregisterFormulaEvaluatorFactory();
