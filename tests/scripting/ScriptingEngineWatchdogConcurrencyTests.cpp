// The scripting engine's watchdog: the shared "Script WatchDog" thread stops scripts that run
// too long, by force on real-time roles, after asking on the GUI role, and leaves every later
// run alone.

#include "base/threads/ThreadManager.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using WatchdogTest = ScriptingTest;

// A new thread names itself once it runs: the count of threads with the name once there is one
// (0 when none comes within five seconds).
int NamedThreadsOnceNamed(const std::string& name) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int count = 0;
  while ((count = ThreadsNamed(name)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::yield();
  }
  return count;
}

// The last engine's release joins the watchdog thread, unless the thread's own callback held
// the pool at that moment: then the thread ends by itself right after. The count of threads
// with the name once there are none (what is left after five seconds otherwise).
int NamedThreadsOnceGone(const std::string& name) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int count = 0;
  while ((count = ThreadsNamed(name)) != 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::yield();
  }
  return count;
}

TEST_F(WatchdogTest, AnEngineMadeOnTheAudioRoleStopsARunawayScriptByForce) {
  std::string stopped, after;
  std::thread audio([&] {
    const TScopedThreadRole as(kThreadRoleAudio);
    const TPtr<TScriptingEngine> engine = NewEngine();
    stopped = Run(*engine, "while true do end");
    after = Run(*engine, "local n = 0 for i = 1, 1000 do n = n + i end print(n)");
  });
  audio.join();
  EXPECT_EQ(stopped.rfind("error: Script stopped responding. Terminated by force.\nstack traceback:", 0), 0u) << stopped;
  EXPECT_EQ(after, "500500") << "the engine stays usable";
}

TEST_F(WatchdogTest, AnEngineFirstRunOnTheGuiRoleGetsTheShortPeriodOnTheAudioRole) {
  TScriptingEngine::SetWatchdogPeriodsForTesting(0, 600000);
  const TPtr<TScriptingEngine> engine = NewEngine();
  EXPECT_EQ(Run(*engine, "print('gui')"), "gui");
  std::string stopped;
  const auto start = std::chrono::steady_clock::now();
  std::thread audio([&] {
    const TScopedThreadRole as(kThreadRoleAudio);
    stopped = Run(*engine, "while true do end");
  });
  audio.join();
  EXPECT_EQ(stopped.rfind("error: Script stopped responding. Terminated by force.", 0), 0u) << stopped;
  // Far below the GUI role's ten minutes: the audio role's own period applied.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(WatchdogTest, OnTheGuiRoleTheUserIsAskedUntilAnsweringYes) {
  const std::string script = WriteFile("busy/main.lua", "while true do end\n");
  const TPtr<TScriptingEngine> engine = NewEngine();
  TScriptingEngine::SetWatchdogPeriodsForTesting(0, 50);
  mAnswers = {"No", "Yes"};
  TString printed, error;
  EXPECT_FALSE(engine->DoFile(ScriptText(script), printed, error));
  EXPECT_EQ(ScriptUtf8(error).rfind("Script execution terminated by user.\nstack traceback:\n\tmain.lua:1:", 0), 0u) << ScriptUtf8(error);
  ASSERT_EQ(mBoxes.size(), 2u);
  for (const TAskedBox& box : mBoxes) {
    EXPECT_EQ(box.mCaption, "Script not responding");
    EXPECT_EQ(box.mText, "'" + script +
                             "' may be busy or may have stopped responding.\n\nYou can stop the script now, in order "
                             "to avoid freezing the whole program or continue waiting for it to complete.\n\n"
                             "Terminate Script?");
  }
  // A quick script afterwards is asked nothing.
  mBoxes.clear();
  EXPECT_EQ(Run(*engine, "print('quick')"), "quick");
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(WatchdogTest, AHookLeftAfterAScopeDoesNotDisturbTheNextRun) {
  // The short period only once the engine is made: its own set-up runs Lua in a scope, which a
  // slow machine would otherwise see asked about.
  const TPtr<TScriptingEngine> engine = NewEngine();
  TScriptingEngine::SetWatchdogPeriodsForTesting(0, 1);
  lua_State* state = engine->State();
  // Catches the watchdog's hook while a scope is open but no Lua code runs to meet it.
  lua_Hook watchdogHook = nullptr;
  engine->EnterScript();
  while (!(watchdogHook = lua_gethook(state))) {
    std::this_thread::yield();
  }
  engine->LeaveScript();
  EXPECT_EQ(lua_gethook(state), nullptr) << "the end of the scope takes it away";

  // A firing that raced with the end of the scope, as if the hook came just after it.
  lua_sethook(state, watchdogHook, LUA_MASKCOUNT, 1);
  TScriptingEngine::SetWatchdogPeriodsForTesting(0, 0);
  EXPECT_EQ(Run(*engine, "local n = 0 for i = 1, 100 do n = n + i end print(n)"), "5050");
  EXPECT_TRUE(mBoxes.empty()) << BoxesText();

  // Lua run outside any scope meets a left-over hook that only removes itself.
  lua_sethook(state, watchdogHook, LUA_MASKCOUNT, 1);
  EXPECT_EQ(luaL_dostring(state, "local n = 0 for i = 1, 100 do n = n + i end"), 0);
  EXPECT_EQ(lua_gethook(state), nullptr);
  EXPECT_TRUE(mBoxes.empty()) << BoxesText();
}

TEST_F(WatchdogTest, EnginesComeAndGoOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([] {
      for (int round = 0; round < 8; ++round) {
        const TPtr<TScriptingEngine> engine = NewEngine(TScriptingEngine::kFlagStandardLibraries);
        TString printed, error;
        engine->DoString("local n = 0 for i = 1, 10 do n = n + i end", printed, error);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(TScriptingEngine::LiveEngineCount(), 0);
  EXPECT_EQ(NamedThreadsOnceGone("Script WatchDog"), 0);
}

TEST_F(WatchdogTest, TheWatchdogThreadLivesWhileAnyEngineDoes) {
  ASSERT_EQ(TScriptingEngine::LiveEngineCount(), 0);
  EXPECT_EQ(ThreadsNamed("Script WatchDog"), 0);
  TPtr<TScriptingEngine> first = NewEngine();
  TPtr<TScriptingEngine> second = NewEngine(TScriptingEngine::kFlagStandardLibraries);
  EXPECT_EQ(NamedThreadsOnceNamed("Script WatchDog"), 1) << "one thread for all engines";
  first = nullptr;
  EXPECT_EQ(ThreadsNamed("Script WatchDog"), 1);
  second = nullptr;
  EXPECT_EQ(NamedThreadsOnceGone("Script WatchDog"), 0);
  const TPtr<TScriptingEngine> again = NewEngine();
  EXPECT_EQ(NamedThreadsOnceNamed("Script WatchDog"), 1);
}

}  // namespace
