#include "scripting/ScriptingEngineFactory.h"

#include "base/text/ReadableException.h"
#include "model/hooks/ScriptingEngineHook.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/formula/FormulaLuaEvaluator.h"

namespace {

// Holds nothing, so one object serves every instance.
class TScriptingEngineFactory final : public TScriptingEngineHook {
public:
  TPtr<TScriptingEngineAccess> CreateEngine(int optionMask) override {
    try {
      return TPtr<TScriptingEngineAccess>(new TScriptingEngine(optionMask));
    } catch (const TReadableException&) {
      // Already logged as every readable failure is; the model runs no script then.
      return TPtr<TScriptingEngineAccess>();
    }
  }
};

TScriptingEngineFactory gScriptingEngineFactory;

}  // namespace

void RegisterScriptingEngineFactory() {
  TScriptingEngineHook::Register(&gScriptingEngineFactory);
  RegisterFormulaEvaluatorFactory();
}

void UnregisterScriptingEngineFactory() {
  UnregisterFormulaEvaluatorFactory();
  TScriptingEngineHook::Unregister(&gScriptingEngineFactory);
}
