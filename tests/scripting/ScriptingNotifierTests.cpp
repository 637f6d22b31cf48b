// Scripting notifiers: what a script may hand over as a callback, when two callbacks are the
// same, and the failure handling that disables a notifier and tells the user on the GUI role.

#include "scripting/engine/ScriptingNotifier.h"
#include "scripting/lua/LuaBinding.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <string>
#include <vector>

namespace {

// Each test gets a fresh engine whose globals are a table and two distinct functions. Expressions
// given to Value and Notifier run in that engine's state, so they can name these globals, and
// repeated use of one name yields the same Lua value.
class NotifierTest : public ScriptingTest {
protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    mEngine = NewEngine();
    ASSERT_EQ(Run(*mEngine, "object = {} function fn() end function other() end"), "");
  }
  // The engine goes first, while the framework that the base class takes down is still up.
  void TearDown() override {
    mEngine = nullptr;
    ScriptingTest::TearDown();
  }
  // The value of the expression, held.
  TLuaObject Value(const std::string& expression) const {
    lua_State* state = mEngine->State();
    // The "return " prefix makes the expression's value the chunk's single result. It is held
    // before the pop, and the pop leaves the stack as it was found; the test of a failed call
    // later expects an empty stack.
    EXPECT_EQ(luaL_dostring(state, ("return " + expression).c_str()), 0) << expression;
    const TLuaObject value(state, -1);
    lua_pop(state, 1);
    return value;
  }
  TPtr<TScriptingNotifier> Notifier(const std::string& expression) const {
    return TScriptingNotifier::FromLuaValue(Value(expression));
  }

  TPtr<TScriptingEngine> mEngine;
};

TEST_F(NotifierTest, FunctionsAndObjectMethodPairsAreCompared) {
  struct TCase {
    const char* first;
    const char* second;
    bool equal;
  };
  // The order within a pair does not matter, but identity does: each {} makes a new table, so the
  // last case differs although both objects are empty tables.
  const std::vector<TCase> cases{
      {"{object, fn}", "{fn, object}", true},
      {"fn", "fn", true},
      {"fn", "{fn, object}", false},
      {"fn", "other", false},
      {"{object, fn}", "{{}, fn}", false},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(Notifier(test.first)->Equals(*Notifier(test.second)), test.equal) << test.first << " " << test.second;
  }
  const TPtr<TScriptingNotifier> method = Notifier("{fn, object}");
  // The pair was given function first, so these checks show that its parts are sorted by type, not
  // by position.
  EXPECT_EQ(method->Function().Type(), LUA_TFUNCTION);
  EXPECT_EQ(method->Object().Type(), LUA_TTABLE);
  EXPECT_EQ(method->Engine(), mEngine.Get());
  EXPECT_TRUE(method->IsEnabled());
  EXPECT_FALSE(Notifier("fn")->Object().IsValid());
}

TEST_F(NotifierTest, OtherArgumentsAreRefusedWithTheirTexts) {
  struct TCase {
    const char* value;
    const char* error;
  };
  // With a function in first place the complaint is about the object. Otherwise it is about the
  // function, even for {'x', fn}, whose second element is one.
  const std::vector<TCase> cases{
      {"5", "The given notifier argument is not a function or object/function table."},
      {"{fn, fn}", "The given notifier method object is not a table or class object."},
      {"{'x', fn}", "The given notifier method argument is not a function."},
      {"{}", "The given notifier method argument is not a function."},
      {"{fn, 'x'}", "The given notifier method object is not a table or class object."},
  };
  for (const TCase& test : cases) {
    try {
      Notifier(test.value);
      ADD_FAILURE() << test.value << " was taken";
    } catch (const TScriptingNotifierError& error) {
      EXPECT_STREQ(error.what(), test.error) << test.value;
    }
  }
  // A bound function that takes a notifier hands the refusal to its script as a Lua error.
  lua_State* state = mEngine->State();
  // The lambda drops the notifier at once: the conversion alone is under test, and a valid
  // function lets the chunk go on to its print.
  LuaBinding::PushOverloads(state, "add_timer", LuaBinding::MakeCallable([](const TLuaObject& notifier) {
                              TScriptingNotifier::FromLuaValue(notifier);
                            }));
  lua_setglobal(state, "add_timer");
  EXPECT_EQ(Run(*mEngine, "add_timer(5)").rfind("error: The given notifier argument is not a function or "
                                                "object/function table.\n",
                                                0),
            0u);
  EXPECT_EQ(Run(*mEngine, "add_timer(fn) print('taken')"), "taken");
}

TEST_F(NotifierTest, AFailedCallDisablesTheNotifierAndPostsOneBox) {
  // Level 0 keeps Lua from putting the file and line before the message, so the box shows a bare
  // "timer broke".
  const std::string script = WriteFile("tool/main.lua", "function failing() error('timer broke', 0) end\n");
  mEngine->SetAuthor(TString(u"Jo Maker"));
  TString printed, error;
  ASSERT_TRUE(mEngine->DoFile(ScriptText(script), printed, error)) << ScriptUtf8(error);
  const TPtr<TScriptingNotifier> notifier = Notifier("failing");

  lua_State* state = mEngine->State();
  {
    const TScriptingEngineScope scope(*mEngine);
    notifier->Function().Push(state);
    // The failed call leaves its error on the stack, where OnFailure finds it. The empty stack
    // checked after the scope shows that nothing stays behind.
    ASSERT_NE(LuaProtectedCall(state, 0, 0), 0);
    notifier->OnFailure(state);
  }
  // A single failure is enough to disable the notifier, and the failure count reads 0 afterwards.
  EXPECT_FALSE(notifier->IsEnabled());
  EXPECT_EQ(notifier->FailureCount(), 0);
  EXPECT_EQ(lua_gettop(state), 0);
  EXPECT_TRUE(mBoxes.empty()) << "shown later, on the GUI role";
  PumpUntilIdle();
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].mCaption, "Scripting Tool Error");
  const std::string expected = "'" + script +
                               "' failed in one of its notifiers.\nThe notifier will be disabled to prevent further "
                               "errors.\n\nPlease contact the author (Jo Maker) for assistance...\n\ntimer broke\n"
                               "stack traceback:";
  // Only the start is compared, since the traceback's lines follow it.
  EXPECT_EQ(mBoxes[0].mText.rfind(expected, 0), 0u) << mBoxes[0].mText;
}

}  // namespace
