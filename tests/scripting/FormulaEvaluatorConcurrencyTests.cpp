// Formula evaluators of two devices (as of two plug-in instances) made, run and destroyed on two
// threads at once: their Lua states share one memory pool, whose growth, allocation and freeing
// must not race.

#include "scripting/engine/ScriptingEngine.h"
#include "scripting/formula/FormulaLuaEvaluator.h"
#include "scripting/formula/FormulaMemoryPool.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using FormulaEvaluatorConcurrencyTest = ScriptingTest;

TEST_F(FormulaEvaluatorConcurrencyTest, TwoDevicesOnTwoThreadsShareThePool) {
  // The pool is under test, not the watchdog: a thread that a busy machine leaves unscheduled for
  // longer than the audio period must not be stopped as a runaway formula.
  TScriptingEngine::SetWatchdogPeriodsForTesting(600000, 600000);
  // Strings and tables make every evaluation allocate and free in the pool.
  const std::string chunk =
      "local history = {}\n"
      "local function remember(x)\n"
      "  history[#history % 64 + 1] = tostring(x) .. ':' .. tostring(#history)\n"
      "  return #history[1] / 100\n"
      "end\n"
      "function __process_formula__ (A, B, C)\n  return (A * remember(B) + C)\nend";
  std::atomic<int> failures{0};
  std::atomic<int> ready{0};
  const auto device = [&](double input) {
    ready.fetch_add(1);
    while (ready.load() < 2) {
      std::this_thread::yield();
    }
    for (int round = 0; round < 3; ++round) {
      TFormulaLuaEvaluator evaluator;
      TFormulaVariables variables;
      TString message;
      if (evaluator.Compile(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), variables, message) !=
          EFormulaOutcome::kSucceeded) {
        failures.fetch_add(1);
        ADD_FAILURE() << message.ToStdString(TString::kEncodingUtf8);
        continue;
      }
      for (int tick = 0; tick < 400; ++tick) {
        double result = 0.0;
        if (evaluator.Evaluate(1.0, input + tick, 0.0, variables, result, message) != EFormulaOutcome::kSucceeded ||
            result <= 0.0) {
          failures.fetch_add(1);
          ADD_FAILURE() << "tick " << tick << ": " << message.ToStdString(TString::kEncodingUtf8);
        }
      }
    }
  };
  std::thread first(device, 0.25);
  std::thread second(device, 0.5);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(TFormulaMemoryPool::Exists());
}

}  // namespace
