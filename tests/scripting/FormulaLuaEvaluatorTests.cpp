// The formula devices' Lua evaluator: results and error texts, the sandbox (also as the plain
// `luajit` command runs its text), the watchdog for formulas built on any role, the shared
// memory pool and its bound, and evaluation without system allocations.

#include "base/core/LogEntry.h"
#include "base/threads/ThreadManager.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/formula/FormulaLuaEvaluator.h"
#include "scripting/formula/FormulaMemoryPool.h"
#include "scripting/formula/FormulaSandbox.h"
#include "tests/scripting/ScriptingTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string FormulaEvaluatorChunk(const std::string& formula, const std::string& functions = "") {
  return (functions.empty() ? std::string() : functions + "\n") + "function __process_formula__ (A, B, C)\n  return (" +
         formula + ")\nend";
}

// The sine is halved, so lfo swings between -0.5 and 0.5. It finds sin and PI as globals and reads
// SAMPLECOUNTER and SRATE at each call, so its value follows the variables passed to that
// evaluation.
const char* const kFormulaDefaultFunctions =
    "-- put custom code or variables here\nlocal function lfo(s)\n  return sin(SAMPLECOUNTER/SRATE * 2*PI*s) / 2\nend";

// What one compile or evaluation gave. After a compile mResult is a plain 0.0, since a compile
// yields no value.
struct TFormulaRun {
  EFormulaOutcome mOutcome;
  double mResult;
  std::string mMessage;
};

// Passes the chunk as bytes with a length. The variables matter here too, because the chunk's top
// level runs during the compile and can read them.
TFormulaRun FormulaCompile(TFormulaLuaEvaluator& evaluator, const std::string& chunk,
                           const TFormulaVariables& variables = TFormulaVariables()) {
  TString message;
  const EFormulaOutcome outcome =
      evaluator.Compile(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), variables, message);
  return {outcome, 0.0, ScriptUtf8(message)};
}

TFormulaRun FormulaEvaluate(TFormulaLuaEvaluator& evaluator, double a, double b, double c,
                            const TFormulaVariables& variables = TFormulaVariables()) {
  TString message;
  // A marker no case computes: a failed evaluation must leave the result alone, so the failing
  // cases expect -7.0 back.
  double result = -7.0;
  const EFormulaOutcome outcome = evaluator.Evaluate(a, b, c, variables, result, message);
  return {outcome, result, ScriptUtf8(message)};
}

// The global names of the state, sorted.
std::vector<std::string> FormulaGlobalNames(lua_State* state) {
  std::vector<std::string> names;
  // A nil key starts the walk. At its end lua_next pops the last key and pushes nothing, which
  // leaves the stack as it was found.
  lua_pushnil(state);
  while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
    // Drops the value but keeps the key, which the next lua_next needs to go on from.
    lua_pop(state, 1);
    // lua_tostring would turn a number key into a string in place and so confuse lua_next; the
    // type check keeps such keys away from it.
    if (lua_type(state, -1) == LUA_TSTRING) {
      names.emplace_back(lua_tostring(state, -1));
    }
  }
  // Table order is unspecified, so both lists of names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// Global because the observer is a plain function without a context argument. Reads and writes
// hold gFormulaLogLock.
std::vector<std::string> gFormulaLogLines;
std::mutex gFormulaLogLock;
void RecordFormulaLogEntry(const TString& category, const TString& text) {
  const std::lock_guard<std::mutex> lock(gFormulaLogLock);
  gFormulaLogLines.push_back(ScriptUtf8(category) + ": " + ScriptUtf8(text));
}

// Resident memory of this process in kilobytes, from a line such as "VmRSS:   5120 kB": the first
// six characters are the label, and stol skips the blanks and stops at the unit. Gives 0 where the
// file or the line does not exist.
long FormulaResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return 0;
}

using FormulaEvaluatorTest = ScriptingTest;

TEST_F(FormulaEvaluatorTest, ResultsAndTheirTexts) {
  TFormulaLuaEvaluator evaluator;
  struct TResultCase {
    const char* mFormula;
    EFormulaOutcome mOutcome;
    double mResult;
    const char* mMessagePart;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The three outcomes differ in where a run ends: kSucceeded with a number, kFailed when Lua
  // returned something else, kScriptFailed when Lua raised an error. The string '0.5' counts as
  // something else, although Lua's own arithmetic would convert it. The sixth case adds 2, 3 and
  // 1.
  const TResultCase cases[] = {
      {"2", EFormulaOutcome::kSucceeded, 2.0, ""},
      {"-1", EFormulaOutcome::kSucceeded, -1.0, ""},
      {"A * B + C", EFormulaOutcome::kSucceeded, 0.5 * 0.25 + 1.0, ""},
      {"A/0", EFormulaOutcome::kSucceeded, inf, ""},
      {"0/0", EFormulaOutcome::kSucceeded, std::nan(""), ""},
      {"floor(2.5) + mod(7, 4) + db2lin(0)", EFormulaOutcome::kSucceeded, 6.0, ""},
      {"nil", EFormulaOutcome::kFailed, -7.0, "unable to make cast"},
      {"'0.5'", EFormulaOutcome::kFailed, -7.0, "unable to make cast"},
      {"error('x')", EFormulaOutcome::kScriptFailed, -7.0, "]:2: x\nstack traceback:"},
      {"undefined_function()", EFormulaOutcome::kScriptFailed, -7.0, "attempt to call global 'undefined_function'"},
  };
  for (const TResultCase& c : cases) {
    SCOPED_TRACE(c.mFormula);
    // The failing formulas compile as well: Lua looks up a global such as undefined_function only
    // when the call runs. One evaluator serves all cases, so a failed run must not spoil the next
    // compile.
    ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk(c.mFormula)).mOutcome, EFormulaOutcome::kSucceeded);
    const TFormulaRun run = FormulaEvaluate(evaluator, 0.5, 0.25, 1.0);
    EXPECT_EQ(run.mOutcome, c.mOutcome);
    // NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(c.mResult)) {
      EXPECT_TRUE(std::isnan(run.mResult));
    } else {
      // Exact comparison holds because the inputs are powers of two: 0.5 * 0.25 + 1.0 is 1.125
      // without rounding.
      EXPECT_EQ(run.mResult, c.mResult);
    }
    EXPECT_NE(run.mMessage.find(c.mMessagePart), std::string::npos) << run.mMessage;
  }
  // A syntax error: the engine's text names the chunk's line.
  const TFormulaRun failed = FormulaCompile(evaluator, FormulaEvaluatorChunk("A +"));
  EXPECT_EQ(failed.mOutcome, EFormulaOutcome::kScriptFailed);
  EXPECT_NE(failed.mMessage.find("]:2: unexpected symbol near ')'"), std::string::npos) << failed.mMessage;
  // A statement instead of an expression cannot stand between the parentheses.
  EXPECT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("x = 1")).mOutcome, EFormulaOutcome::kScriptFailed);
}

TEST_F(FormulaEvaluatorTest, VariablesAndGlobalsOutliveRecompiles) {
  TFormulaLuaEvaluator evaluator;
  TFormulaVariables variables;
  variables[EFormulaVariable::kNumLines] = 64.0;
  variables[EFormulaVariable::kSampleRate] = 48000.0;
  // The chunk may read the variables while it loads.
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("kept + SRATE", "kept = NUMLINES"), variables).mOutcome,
            EFormulaOutcome::kSucceeded);
  // The sum shows both times at which variables arrive: 64 was copied into `kept` while the chunk
  // loaded, 48000 is read as SRATE during the evaluation.
  EXPECT_EQ(FormulaEvaluate(evaluator, 0, 0, 0, variables).mResult, 48064.0);
  // The functions block is gone; the global it assigned stays.
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("kept")).mOutcome, EFormulaOutcome::kSucceeded);
  EXPECT_EQ(FormulaEvaluate(evaluator, 0, 0, 0).mResult, 64.0);
  // A metatable a script gives the globals does not catch the variables' assignment.
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk(
                                          "OUTPUT", "setmetatable(_G, {__newindex = function() error('no') end})"))
                .mOutcome,
            EFormulaOutcome::kSucceeded);
  // That __newindex function raises an error for an ordinary assignment to a global that does not
  // exist yet, which would end the evaluation before it could give 0.25.
  variables[EFormulaVariable::kOutput] = 0.25;
  EXPECT_EQ(FormulaEvaluate(evaluator, 0, 0, 0, variables).mResult, 0.25);
}

// Checks the sandbox from two sides: first the types of chosen globals in an evaluator's state,
// then the full list of names against a plain luajit process that runs the same sandbox text.
// Without a luajit command only the second part is skipped.
TEST_F(FormulaEvaluatorTest, TheSandboxLeavesTheMathematicsAndTheSameGlobalsAsPlainLuajit) {
  TFormulaLuaEvaluator evaluator;
  lua_State* state = evaluator.Engine().State();
  // Pops what it pushed, so it can be called at any stack depth. A missing global reads as nil.
  const auto globalType = [state](const char* name) {
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    const int type = lua_type(state, -1);
    lua_pop(state, 1);
    return type;
  };
  for (const char* name : {"print", "string", "io", "os", "load", "loadstring", "loadfile", "dofile", "pcall",
                           "xpcall", "require", "package", "jit", "coroutine", "math", "collectgarbage",
                           "rawequal", "unpack", "select", "objinfo", "class"}) {
    EXPECT_EQ(globalType(name), LUA_TNIL) << name;
  }
  // The `math` table is gone, yet its functions can be called by their bare names, as formulas
  // write them.
  for (const char* name : {"sin", "floor", "db2lin", "lin2db", "mod", "atan2", "random", "type", "setmetatable"}) {
    EXPECT_EQ(globalType(name), LUA_TFUNCTION) << name;
  }
  for (const char* name : {"bit", "table", "debug", "_G"}) {
    EXPECT_EQ(globalType(name), LUA_TTABLE) << name;
  }
  // An evaluation accepts only numbers, so "and 1 or 0" turns the truth value into one.
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("PI == TWOPI / 2 and INF == 1/0 and INFDB == -200 and 1 or 0"))
                .mOutcome,
            EFormulaOutcome::kSucceeded);
  EXPECT_EQ(FormulaEvaluate(evaluator, 0, 0, 0).mResult, 1.0);
  lua_getfield(state, LUA_GLOBALSINDEX, "debug");
  std::vector<std::string> debugFields;
  lua_pushnil(state);
  // The debug table lies below the key at index -2 for the whole walk; the pop after the loop
  // removes it.
  while (lua_next(state, -2) != 0) {
    lua_pop(state, 1);
    debugFields.emplace_back(lua_tostring(state, -1));
  }
  lua_pop(state, 1);
  EXPECT_EQ(debugFields, std::vector<std::string>{"traceback"});

  // The library runs the very text beside its source.
  std::ifstream file(std::string(LUMBO_SOURCE_DIR) + "/scripting/formula/FormulaSandbox.lua");
  // Byte equality matters for the rest of the test: luajit is given the file's text, while the
  // evaluator runs the built-in one.
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), kFormulaSandboxChunk);
  if (std::system("command -v luajit > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no luajit command";
  }
  // Plain LuaJIT with the math fields the engine's extensions add, then the sandbox.
  const std::string script = mFolder + "sandbox-check.lua";
  {
    // The block closes the stream, so the text is completely written before it is read back below.
    // Only names are compared later, so empty functions do for the missing math fields, and
    // `names` is local to stay out of the list.
    std::ofstream out(script);
    out << "math.db2lin = function() end\nmath.lin2db = function() end\nmath.infdb = -200\n"
           "math.mod = math.mod or math.fmod\n"
        << text.str()
        << "\nlocal names = {}\nfor name in pairs(_G) do names[#names + 1] = name end\ntable.sort(names)\n"
           "for _, name in ipairs(names) do io.write(name, '\\n') end\n";
  }
  // The sandbox removed `io` too: keep a reference before it runs.
  std::string wrapped = "local io = io\n";
  {
    std::ifstream in(script);
    std::stringstream body;
    body << in.rdbuf();
    // The `io` kept in front is a local, which the sandbox cannot remove and which adds no name to
    // _G.
    wrapped += body.str();
  }
  // The temporary stream truncates the file and closes it at the end of the statement, before
  // luajit opens it.
  std::ofstream(script) << wrapped;
  FILE* pipe = ::popen(("luajit '" + script + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> plain;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string name(line);
    // fgets keeps the line's newline. For a line of nothing else the search gives npos, and npos +
    // 1 wraps to 0, so the whole string is erased.
    name.erase(name.find_last_not_of('\n') + 1);
    plain.push_back(name);
  }
  // A script error makes luajit exit with a nonzero status, so it shows here and not just as a
  // shorter list.
  EXPECT_EQ(::pclose(pipe), 0);
  // A state that compiled nothing yet holds no variables.
  const TFormulaLuaEvaluator fresh;
  // The first evaluator would not do: its compiled chunk has defined __process_formula__ as a
  // global.
  EXPECT_EQ(FormulaGlobalNames(fresh.Engine().State()), plain);
}

TEST_F(FormulaEvaluatorTest, EndlessLoopsStopAtTheRealTimeLimitOnEveryRole) {
  // The GUI role's limit would be a minute (and a question); formula engines never use it.
  TScriptingEngine::SetWatchdogPeriodsForTesting(50, 60000);
  TFormulaLuaEvaluator evaluator;
  // The loop sits in a function called on the spot, since a statement cannot stand in the
  // parentheses. Compiling only defines __process_formula__, so nothing loops until the
  // evaluation.
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("(function() while true do end end)()")).mOutcome,
            EFormulaOutcome::kSucceeded);
  for (const EThreadRole role : {kThreadRoleGui, kThreadRoleAudio}) {
    SCOPED_TRACE(role);
    const TScopedThreadRole scoped(role);
    // The second role reuses the state that was stopped under the first, so a forced stop must
    // leave the function callable.
    const TFormulaRun run = FormulaEvaluate(evaluator, 0, 0, 0);
    EXPECT_EQ(run.mOutcome, EFormulaOutcome::kScriptFailed);
    EXPECT_NE(run.mMessage.find("Script stopped responding. Terminated by force."), std::string::npos) << run.mMessage;
  }
  // Here the loop is in the functions block, which runs while the chunk loads, so the compile
  // itself has to be stopped.
  const TFormulaRun compile = FormulaCompile(evaluator, FormulaEvaluatorChunk("A", "while true do end"));
  EXPECT_EQ(compile.mOutcome, EFormulaOutcome::kScriptFailed);
  EXPECT_NE(compile.mMessage.find("Script stopped responding. Terminated by force."), std::string::npos);
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("A")).mOutcome, EFormulaOutcome::kSucceeded);
  EXPECT_EQ(FormulaEvaluate(evaluator, 0.5, 0, 0).mResult, 0.5);
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(FormulaEvaluatorTest, EvaluatorsShareOnePoolThatGrowsPerEvaluatorAndGoesWithTheLast) {
  // Holds only if every earlier evaluator in the process is destroyed, since the pool lives as
  // long as one of them does.
  EXPECT_FALSE(TFormulaMemoryPool::Exists());
  {
    auto first = std::make_unique<TFormulaLuaEvaluator>();
    auto second = std::make_unique<TFormulaLuaEvaluator>();
    EXPECT_EQ(TFormulaMemoryPool::UserCount(), 2);
    // Each evaluator brings at least one region. Only a lower bound is checked, because emergency
    // growth may add more.
    EXPECT_GE(TFormulaMemoryPool::ReservedBytes(), 2 * TFormulaMemoryPool::kRegionSize);
    EXPECT_GT(TFormulaMemoryPool::UsedBytes(), 0u);
    // With one user gone the pool has to stay, as the second evaluator's Lua state still lives in
    // it.
    first.reset();
    EXPECT_TRUE(TFormulaMemoryPool::Exists());
  }
  EXPECT_FALSE(TFormulaMemoryPool::Exists());
  EXPECT_EQ(TFormulaMemoryPool::ReservedBytes(), 0u);
  // A pool that went away must be created afresh for the next evaluator.
  TFormulaLuaEvaluator next;
  EXPECT_TRUE(TFormulaMemoryPool::Exists());
  EXPECT_GE(TFormulaMemoryPool::ReservedBytes(), TFormulaMemoryPool::kRegionSize);
}

TEST_F(FormulaEvaluatorTest, ThePoolGrowsInAnEmergencyUpToItsBoundAndThenLuaRunsOutOfMemory) {
  TFormulaLuaEvaluator evaluator;
  // The bound for a single evaluator, so it holds only while `evaluator` is the sole one alive.
  const std::size_t bound = TFormulaMemoryPool::kRegionsPerEvaluatorBound * TFormulaMemoryPool::kRegionSize;
  {
    const std::lock_guard<std::mutex> lock(gFormulaLogLock);
    gFormulaLogLines.clear();
  }
  SetLogEntryObserver(&RecordFormulaLogEntry);
  // A string larger than the pool's free memory: one emergency region, one log line.
  const int growths = TFormulaMemoryPool::EmergencyGrowthCount();
  const std::size_t before = TFormulaMemoryPool::ReservedBytes();
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("#(('x'):rep(700000)) / 1e6")).mOutcome,
            EFormulaOutcome::kSucceeded);
  // 700000 / 1e6 rounds to the same double as the literal 0.7, so the comparison can be exact. The
  // string is built during this call, not during the compile.
  EXPECT_EQ(FormulaEvaluate(evaluator, 0, 0, 0).mResult, 0.7);
  EXPECT_GT(TFormulaMemoryPool::EmergencyGrowthCount(), growths);
  EXPECT_GT(TFormulaMemoryPool::ReservedBytes(), before);
  // The observer stays set until the pump has run, so that entries delivered by it are still
  // recorded.
  PumpUntilIdle();
  SetLogEntryObserver(nullptr);
  {
    const std::lock_guard<std::mutex> lock(gFormulaLogLock);
    EXPECT_NE(std::find(gFormulaLogLines.begin(), gFormulaLogLines.end(),
                        "Formula: Running out of preallocated memory. Doing a forced emergency alloc..."),
              gFormulaLogLines.end());
  }

  // A gigabyte: refused at the bound, a run failure with Lua's memory error.
  const long resident = FormulaResidentKilobytes();
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("#(('x'):rep(2^30))")).mOutcome,
            EFormulaOutcome::kSucceeded);
  const TFormulaRun run = FormulaEvaluate(evaluator, 0, 0, 0);
  EXPECT_EQ(run.mOutcome, EFormulaOutcome::kScriptFailed);
  EXPECT_NE(run.mMessage.find("not enough memory"), std::string::npos) << run.mMessage;
  EXPECT_LE(TFormulaMemoryPool::ReservedBytes(), bound);
  // ReservedBytes covers the pool alone; the resident size would also show memory taken around it.
  // The allowance is 64 MB against the 1024 MB asked for.
  EXPECT_LT(FormulaResidentKilobytes() - resident, 64 * 1024) << "the process took the memory";
  // Smaller steps stop at the bound as well, and the state stays usable.
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("kept[#kept + 1] and 0", "kept = {}\n"
                                                            "local s = 'x'\nfor i = 1, 200 do\n"
                                                            "  kept[i] = s:rep(100000 + i)\nend"))
                .mOutcome,
            EFormulaOutcome::kScriptFailed);
  // The 200 strings would need about 20 MB. Their lengths differ, so Lua's string interning cannot
  // fold them into one, and `kept` holds them against the collector. The loop runs while the chunk
  // loads, which is why the compile is what fails.
  EXPECT_LE(TFormulaMemoryPool::ReservedBytes(), bound);
  // Clearing `kept` lets the collector reclaim the strings. The same state then has to load and
  // run a new chunk.
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("A", "kept = nil")).mOutcome, EFormulaOutcome::kSucceeded);
  EXPECT_EQ(FormulaEvaluate(evaluator, 0.5, 0, 0).mResult, 0.5);
}

TEST_F(FormulaEvaluatorTest, TheDefaultFormulaEvaluatesWithoutSystemAllocations) {
  TFormulaLuaEvaluator evaluator;
  TFormulaVariables variables;
  variables[EFormulaVariable::kSampleRate] = 44100.0;
  // Set before the compile and the first run, so that what they create for this role exists before
  // allocations are counted.
  const TScopedThreadRole audio(kThreadRoleAudio);
  ASSERT_EQ(FormulaCompile(evaluator, FormulaEvaluatorChunk("A * lfo(B) + C", kFormulaDefaultFunctions), variables)
                .mOutcome,
            EFormulaOutcome::kSucceeded);
  // The first run makes what a run keeps (the watchdog's timer on this role).
  EXPECT_EQ(FormulaEvaluate(evaluator, 1.0, 1.0, 0.5, variables).mResult, 0.5);
  std::vector<double> results;
  // Without the reserve, push_back would itself allocate inside the counted section.
  results.reserve(1000);
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int tick = 0; tick < 1000; ++tick) {
      // 1102.5 samples are a fortieth of a second at 44100.
      variables[EFormulaVariable::kSampleCounter] = tick * 1102.5;
      TString message;
      double result = 0.0;
      evaluator.Evaluate(1.0, 1.0, 0.5, variables, result, message);
      // Results are only stored here and checked after the scope, which keeps the test's own
      // checks out of the count.
      results.push_back(result);
    }
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  // Forty ticks per second: a quarter second is a quarter cycle.
  EXPECT_NEAR(results[10], 1.0, 1e-9);
  // Tick 10 is sample 11025, a quarter second: the sine is 1, lfo gives 0.5 and C lifts it to 1.0.
  // Tick 30 is three quarters: -0.5 + 0.5 = 0. The tolerance covers rounding in the sine's
  // argument.
  EXPECT_NEAR(results[30], 0.0, 1e-9);
}

TEST_F(FormulaEvaluatorTest, TheScriptingStartUpFillsTheEvaluatorHook) {
  // The hook has to start empty, otherwise the check after registering would prove nothing.
  EXPECT_EQ(TFormulaEvaluatorHook::Instance(), nullptr);
  RegisterFormulaEvaluatorFactory();
  ASSERT_NE(TFormulaEvaluatorHook::Instance(), nullptr);
  std::unique_ptr<TFormulaEvaluator> evaluator = TFormulaEvaluatorHook::Instance()->CreateEvaluator();
  // The hook hands out the base type, so the cast shows which evaluator the factory really made.
  EXPECT_NE(dynamic_cast<TFormulaLuaEvaluator*>(evaluator.get()), nullptr);
  // Destroyed while the factory is still registered, so the evaluator does not outlive it.
  evaluator.reset();
  UnregisterFormulaEvaluatorFactory();
  EXPECT_EQ(TFormulaEvaluatorHook::Instance(), nullptr);
}

}  // namespace
