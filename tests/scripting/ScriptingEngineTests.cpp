// The scripting engine on one thread: print, errors and their reports, strict globals, files
// with their working folder and module search paths, the tool API version, the states it made,
// and its destruction.

#include "base/files/FileOperations.h"
#include "base/folders/UserSettings.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "scripting/engine/ScriptTexts.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using EngineTest = ScriptingTest;

// Log entries of the engine that begin with the text.
int CountEngineLogLines(const TLogRecorder& log, const std::string& start) {
  int count = 0;
  for (const auto& [category, text] : log.Recorded()) {
    const std::string entry = ScriptUtf8(TString(text.c_str()));
    // Adds the comparison as 0 or 1. rfind with position 0 matches at the beginning alone, so an
    // entry that holds the text further on is not counted.
    count += category == u"ScriptingEngine" && entry.rfind(start, 0) == 0;
  }
  return count;
}

TEST_F(EngineTest, PrintCollectsItsTextPerScope) {
  struct TCase {
    const char* chunk;
    std::string result;
  };
  // The results are compared as beginnings of the output, because an error is followed by a
  // traceback. Run puts error: in front of a failure's text.
  const std::vector<TCase> cases{
      {"print('a') print('b')", "ab"},
      {"print(1, nil, true)", "1\tnil\ttrue"},
      {"print()", ""},
      {"print('\xc3\xa9t\xc3\xa9')", "\xc3\xa9t\xc3\xa9"},
      {"print(setmetatable({}, {__tostring = function() return 'named' end}))", "named"},
      {"print(setmetatable({}, {__tostring = function() return 5 end}))",
       "error: [string \"print(setmetatable({}, {__tostring = function...\"]:1: 'tostring' must return a string "
       "to 'print'"},
      {"print(setmetatable({}, {__tostring = function() error('no text') end}))", "error: "},
  };
  const TPtr<TScriptingEngine> engine = NewEngine();
  for (const TCase& test : cases) {
    const std::string result = Run(*engine, test.chunk);
    EXPECT_EQ(result.substr(0, test.result.size()), test.result) << test.chunk;
  }
  // The case in the table says just that the chunk fails. This one checks that the text raised
  // inside __tostring survives as well.
  EXPECT_TRUE(ScriptHas(Run(*engine, "print(setmetatable({}, {__tostring = function() error('no text') end}))"),
                        "no text"));

  // A nested scope starts with an empty print text and error of its own.
  engine->EnterScript();
  lua_State* state = engine->State();
  // Runs the chunk through Lua directly, not through DoString, so the scope entered by hand is
  // what collects the printed text.
  ASSERT_EQ(luaL_dostring(state, "print('outer')"), 0);
  EXPECT_EQ(ScriptUtf8(engine->PrintText()), "outer");
  engine->EnterScript();
  EXPECT_TRUE(engine->PrintText().IsEmpty());
  EXPECT_TRUE(engine->ScriptError().IsEmpty());
  engine->LeaveScript();
  engine->LeaveScript();
  EXPECT_EQ(engine->Depth(), 0);
}

TEST_F(EngineTest, AScopeHoldsTheEngineForItsRunAndLeavesAlsoWhenAnExceptionPasses) {
  const TPtr<TScriptingEngine> engine = NewEngine();
  // Later counts are compared with this one, so the test does not depend on how many references a
  // new engine starts with.
  const int32_t held = engine->ReferenceCount();
  try {
    const TScriptingEngineScope scope(*engine);
    EXPECT_EQ(engine->Depth(), 1);
    EXPECT_EQ(engine->ReferenceCount(), held + 1) << "a counted reference for the run";
    {
      const TScriptingEngineScope nested(*engine);
      EXPECT_EQ(engine->Depth(), 2);
    }
    EXPECT_EQ(engine->Depth(), 1);
    // Leaves the block while scope is alive. Its destructor runs as the stack unwinds, so depth
    // and reference count must be back before the checks after the handler.
    throw TReadableException(TString(u"out of the run"));
  } catch (const TReadableException&) {
  }
  EXPECT_EQ(engine->Depth(), 0);
  EXPECT_EQ(engine->ReferenceCount(), held);
}

TEST_F(EngineTest, FailuresKeepLuasTextWithTracebackAndAreReported) {
  const TLogRecorder log;
  const TPtr<TScriptingEngine> engine = NewEngine();
  TString printed, error;
  // Text printed before the failure is still handed back, along with the error.
  EXPECT_FALSE(engine->DoString("print('before') local function f() error('boom') end f()", printed, error));
  EXPECT_EQ(ScriptUtf8(printed), "before");
  const std::string text = ScriptUtf8(error);
  // Lua shortens a long chunk in the [string "..."] label, which is why the expected name breaks
  // off in the middle of boom.
  EXPECT_EQ(text.rfind("[string \"print('before') local function f() error('boo...\"]:1: boom", 0), 0u)
      << text;
  EXPECT_TRUE(ScriptHas(text, "stack traceback:")) << text;
  // The log entry begins with the complete error text, traceback included, and appears once.
  EXPECT_EQ(CountEngineLogLines(log, text), 1);

  EXPECT_FALSE(engine->DoString("x = = 1", printed, error));
  EXPECT_TRUE(ScriptHas(ScriptUtf8(error), "unexpected symbol near '='")) << ScriptUtf8(error);
  // The error value is a table without __tostring and so has no text to show; a fixed message
  // takes its place.
  EXPECT_FALSE(engine->DoString("error(setmetatable({}, {}))", printed, error));
  EXPECT_EQ(ScriptUtf8(error), "Unknown Lua interpreter error occurred!");
  // A successful run must also clear the error variable, which still holds the text of the failure
  // before.
  EXPECT_TRUE(engine->DoString("ran = true", printed, error)) << "the engine stays usable";
  EXPECT_TRUE(error.IsEmpty());

  // Without the report flag nothing is logged.
  const TPtr<TScriptingEngine> quiet = NewEngine(TScriptingEngine::kFlagStandardLibraries);
  EXPECT_FALSE(quiet->DoString("error('quiet failure')", printed, error));
  EXPECT_EQ(CountEngineLogLines(log, "quiet failure"), 0);
}

TEST_F(EngineTest, ReportsFromOtherThreadsAreLoggedOnTheGuiRole) {
  const TLogRecorder log;
  // The engine is made, used and released inside the worker. Its report therefore has to outlive
  // it, since the main thread logs it later.
  std::thread worker([] {
    const TScopedThreadRole as(kThreadRoleFile);
    const TPtr<TScriptingEngine> engine = NewEngine();
    TString printed, error;
    // Level 0 keeps Lua from putting a position in front of the text. The log entry thus begins
    // with the very words that the count looks for.
    engine->DoString("error('from the file thread', 0)", printed, error);
  });
  worker.join();
  EXPECT_EQ(CountEngineLogLines(log, "from the file thread"), 0) << "not before the GUI runs it";
  // Runs the work that the worker queued for this thread; the report shows up in the log through
  // this step.
  PumpUntilIdle();
  EXPECT_EQ(CountEngineLogLines(log, "from the file thread"), 1);
}

TEST_F(EngineTest, TakeScriptErrorAndScriptInfoServeNativeCallers) {
  const TPtr<TScriptingEngine> engine = NewEngine(TScriptingEngine::kFlagStandardLibraries);
  lua_State* state = engine->State();
  TString name, author, error;
  // Nothing has run yet and no author is set, so placeholders stand in for name and author, while
  // the error is empty and not a placeholder.
  TScriptingEngine::GetScriptInfo(state, &name, &author, &error);
  EXPECT_EQ(ScriptUtf8(name), "[Unknown Script]");
  EXPECT_EQ(ScriptUtf8(author), "[Unknown Author]");
  EXPECT_TRUE(error.IsEmpty());

  engine->SetAuthor(TString(u"Someone"));
  // TakeScriptError adds to the error of the current scope, so a scope has to be open for the
  // texts below to be collected.
  const TScriptingEngineScope scope(*engine);
  lua_pushstring(state, "first");
  TScriptingEngine::TakeScriptError(state);
  lua_newtable(state);
  TScriptingEngine::TakeScriptError(state);
  // Both calls took their value off the Lua stack, the table as well as the string.
  EXPECT_EQ(lua_gettop(state), 0);
  // A null pointer for the name is allowed and skips that value.
  TScriptingEngine::GetScriptInfo(state, nullptr, &author, &error);
  EXPECT_EQ(ScriptUtf8(author), "Someone");
  // Errors are joined without a separator: first from the string, then the fixed message for the
  // table that has no text.
  EXPECT_EQ(ScriptUtf8(error), "firstUnknown Lua interpreter error occurred!");

  // A state that no engine made.
  lua_State* foreign = luaL_newstate();
  EXPECT_EQ(TScriptingEngine::FromState(foreign), nullptr);
  EXPECT_EQ(TScriptingEngine::FromState(state), engine.Get());
  // A foreign state has no engine to ask, so here the error gets a placeholder too.
  TScriptingEngine::GetScriptInfo(foreign, &name, &author, &error);
  EXPECT_EQ(ScriptUtf8(name) + ScriptUtf8(author) + ScriptUtf8(error),
            "[Unknown Script][Unknown Author][Unknown Error]");
  // Even without an engine to keep the text, the value must come off the stack, or native callers
  // would leave it lying there.
  lua_pushstring(foreign, "dropped");
  TScriptingEngine::TakeScriptError(foreign);
  EXPECT_EQ(lua_gettop(foreign), 0);
  // The test made this state itself, so no engine will close it.
  lua_close(foreign);
}

TEST_F(EngineTest, StrictGlobalsRaiseOnUndeclaredReads) {
  const TPtr<TScriptingEngine> engine = NewEngine();
  EXPECT_EQ(Run(*engine, "print(tostring(x))"), "nil") << "not strict before the install";
  engine->InstallStrictGlobals();
  struct TCase {
    const char* chunk;
    std::string result;
  };
  // The chunks share one engine and run in this order. global declares names without giving them a
  // value, so they read as nil, and rawget goes round the check. The last chunk switches
  // strictness off through _STRICT and would spoil the earlier ones if it came first.
  const std::vector<TCase> cases{
      {"print(undeclared_name)", "error: [string \"print(undeclared_name)\"]:1: variable 'undeclared_name' is not declared"},
      {"assigned = 3 print(assigned)", "3"},
      {"global('declared') print(tostring(declared))", "nil"},
      {"global('a', 'b') print(tostring(a), tostring(b))", "nil\tnil"},
      {"print(rawget(_G, 'never'))", "nil"},
      {"_STRICT = false print(tostring(loose))", "nil"},
  };
  for (const TCase& test : cases) {
    const std::string result = Run(*engine, test.chunk);
    EXPECT_EQ(result.substr(0, test.result.size()), test.result) << test.chunk;
  }
  // The model's switch turns it on again; a second install changes nothing.
  engine->SetStrictMode(true);
  // Installing twice must not stack a second check on the first or reset the mode that was just
  // set.
  engine->InstallStrictGlobals();
  EXPECT_TRUE(ScriptHas(Run(*engine, "return other_undeclared"), "variable 'other_undeclared' is not declared"));
}

TEST_F(EngineTest, TheFfiModuleCannotBeLoaded) {
  // The ban has to hold for the standard libraries alone as well as with all flags set.
  for (const int flags : {int(TScriptingEngine::kFlagStandardLibraries), int(TScriptingEngine::kAllFlags)}) {
    const TPtr<TScriptingEngine> engine = NewEngine(flags);
    EXPECT_TRUE(ScriptHas(Run(*engine, "require 'ffi'"), "module 'ffi' not found")) << flags;
    EXPECT_EQ(Run(*engine, "print(type(jit), type(bit), type(debug), type(io))"), "table\ttable\ttable\ttable");
    // jit.status returns more than one value; the extra parentheses keep the first, which says
    // whether the compiler is on.
    EXPECT_EQ(Run(*engine, "print((jit.status()))"), "false") << "the compiler stays off for the watchdog";
  }
}

TEST_F(EngineTest, FilesRunInTheirFolderAndFindLibrariesUserFirst) {
  const std::string userLibraries = ScriptUtf8(UserSettingsDirectory().Path()) + "Scripts/Libraries/";
  std::filesystem::create_directories(userLibraries);
  // The same module name exists in the user's folder and in the resources with different results,
  // so the returned word tells which one was found. The module lumbo_resource_only shows that the
  // search goes on to the resources when the user's folder has no match.
  std::ofstream(userLibraries + "lumbo_test_library.lua") << "return 'user'";
  WriteFile("Resources/Scripts/Libraries/lumbo_test_library.lua", "return 'resource'");
  WriteFile("Resources/Scripts/Libraries/lumbo_resource_only.lua", "return 'resource only'");
  // data.txt is opened by its bare name, which works just when the script's own folder is the
  // working folder during the run.
  const std::string script = WriteFile("tool/main.lua",
                                       "print(io.open('data.txt'):read('*a'), require('lumbo_test_library'), "
                                       "require('lumbo_resource_only'))");
  WriteFile("tool/data.txt", "beside");

  // The run changes the working folder for the whole process, so DoFile has to put it back, also
  // after the two failures at the end of this test.
  const TDirectory before = CurrentWorkingDirectory();
  const TPtr<TScriptingEngine> engine = NewEngine();
  TString printed, error;
  EXPECT_TRUE(engine->DoFile(ScriptText(script), printed, error)) << ScriptUtf8(error);
  EXPECT_EQ(ScriptUtf8(printed), "beside\tuser\tresource only");
  EXPECT_EQ(ScriptUtf8(engine->ScriptPath()), script);
  EXPECT_EQ(CurrentWorkingDirectory(), before);
  // Removes the user's copy, so that nothing run later finds this module in the user's folder.
  std::filesystem::remove(userLibraries + "lumbo_test_library.lua");

  // Errors name the file without its folder, on the line they happen.
  const std::string failing = WriteFile("tool/failing.lua", "-- one\n\nlocal x = nil\nx()\n");
  EXPECT_FALSE(engine->DoFile(ScriptText(failing), printed, error));
  EXPECT_EQ(ScriptUtf8(error).rfind("failing.lua:4: attempt to call local 'x' (a nil value)", 0), 0u)
      << ScriptUtf8(error);
  // A file that can't be opened is an ordinary failure with the system's reason in the text, again
  // without the folder.
  EXPECT_FALSE(engine->DoFile(ScriptText(mFolder + "tool/missing.lua"), printed, error));
  EXPECT_EQ(ScriptUtf8(error), "cannot open missing.lua: No such file or directory");
  EXPECT_EQ(CurrentWorkingDirectory(), before);
}

TEST_F(EngineTest, TheToolApiVersionIsUnknownAndAskedOnce) {
  EXPECT_EQ(TScriptingEngine::ApiVersion(), -1.0);
  // Taken after the first query, which may make an engine to find the answer. The second query
  // must not make another, even though the answer was -1, so the unknown version is remembered
  // too.
  const int64_t made = TScriptingEngine::ConstructedEngineCount();
  EXPECT_EQ(TScriptingEngine::ApiVersion(), -1.0);
  EXPECT_EQ(TScriptingEngine::ConstructedEngineCount(), made);
  EXPECT_EQ(TScriptingEngine::LiveEngineCount(), 0);
}

// Records the order of finalizers: a userdata global's finalizer sees the other userdata
// global gone already (nil'ed before the collection) but the plain globals still there.
std::vector<std::string> gFinalized;

// Reads both globals while the state is being torn down and notes what is left of them. After the
// two reads, other lies at -2 and plain at -1. Returning 0 lets Lua drop both values.
int RecordFinalizer(lua_State* state) {
  lua_getfield(state, LUA_GLOBALSINDEX, "other");
  lua_getfield(state, LUA_GLOBALSINDEX, "plain");
  gFinalized.push_back(std::string(lua_isnil(state, -2) ? "other gone" : "other there") + ", " +
                       (lua_isstring(state, -1) ? "plain there" : "plain gone"));
  return 0;
}

TEST_F(EngineTest, DestructionReleasesUserdataGlobalsBeforeClosing) {
  // The list is global, so entries of an earlier run in the same process would upset the
  // comparison.
  gFinalized.clear();
  {
    const TPtr<TScriptingEngine> engine = NewEngine(TScriptingEngine::kFlagStandardLibraries);
    lua_State* state = engine->State();
    // Builds a userdata whose metatable has the recorder as __gc and stores it as watched. The
    // metatable must be set before the global is, since lua_setfield takes the userdata off the
    // stack.
    lua_newuserdata(state, 8);
    lua_newtable(state);
    lua_pushcfunction(state, &RecordFinalizer);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    lua_setfield(state, LUA_GLOBALSINDEX, "watched");
    lua_newuserdata(state, 8);
    lua_setfield(state, LUA_GLOBALSINDEX, "other");
    lua_pushstring(state, "text");
    lua_setfield(state, LUA_GLOBALSINDEX, "plain");
    EXPECT_EQ(TScriptingEngine::LiveEngineCount(), 1);
  }
  // Exactly one entry, so the finalizer ran once. It found other already nil and plain still set,
  // which means that the userdata globals are cleared first and the state is still usable at that
  // point.
  EXPECT_EQ(gFinalized, std::vector<std::string>{"other gone, plain there"});
  EXPECT_EQ(TScriptingEngine::LiveEngineCount(), 0);
}

TEST_F(EngineTest, AStateThatCannotBeMadeIsAReadableFailure) {
  // Follows Lua's allocator contract: size 0 means free, and null for any other size means out of
  // memory. The first allocation fails, so no state comes into being. The lambda captures nothing
  // and can thus be passed as a plain function pointer.
  const auto refuse = [](void*, void* block, std::size_t, std::size_t size) -> void* {
    if (size == 0) {
      std::free(block);
    }
    return nullptr;
  };
  try {
    // The constructor throws, so the destructor of this object never runs. The live count checked
    // at the end must therefore be right without its help.
    TScriptingEngine engine(TScriptingEngine::kAllFlags, refuse, nullptr);
    FAIL() << "made an engine without memory";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(ScriptUtf8(exception.Message()),
              "Failed to create a new Lua interpreter. Probably you are running out of memory?");
  }
  EXPECT_EQ(TScriptingEngine::LiveEngineCount(), 0);
}

TEST_F(EngineTest, AnErrorOutsideProtectedCallsRunsThePanicPath) {
  // Lua raises outside any protected call: the panic handler keeps the text as the engine's
  // error and hands it to the native caller as a readable exception.
  const TPtr<TScriptingEngine> engine = NewEngine();
  lua_State* state = engine->State();
  // Lua has no call that just reads the panic handler, but lua_atpanic returns the old one.
  // Setting null and then putting the handler back is how the test gets hold of it.
  const lua_CFunction panic = lua_atpanic(state, nullptr);
  lua_atpanic(state, panic);
  lua_pushstring(state, "outside");
  try {
    // Calls the handler directly, with the error text on top of the stack as Lua would leave it.
    // It must not return, because Lua ends the process when a panic handler does.
    panic(state);
    FAIL() << "the panic handler returned";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(ScriptUtf8(exception.Message()), "outside");
  }
  EXPECT_EQ(ScriptUtf8(engine->ScriptError()), "outside");
  // The handler also took the message off the stack, so the state is left balanced.
  EXPECT_EQ(lua_gettop(state), 0);
}

// ---- texts

TEST(ScriptTextsTest, ParseScriptErrorReadsTheFirstLine) {
  struct TCase {
    const char* text;
    bool matched;
    const char* file;
    int line;
    const char* message;
  };
  // Lines count from 0 in the result, so main.lua:12 gives 11. Blanks before the file name are
  // skipped, but the one after the colon stays in the message. The first number between two colons
  // decides: in C:\tools\a.lua:7:b:9:c that is 7, and the drive's colon does not disturb it. An
  // empty message, a match on a later line and a number too large for the int line field,
  // 1099511627776 being 2 to the power of 40, give no match.
  const std::vector<TCase> cases{
      {"main.lua:12: attempt to call a nil value", true, "main.lua", 11, " attempt to call a nil value"},
      {"  [string \"x = \"]:1: unexpected symbol\nstack traceback:\n\tmain.lua:3: in main chunk", true,
       "[string \"x = \"]", 0, " unexpected symbol"},
      {"C:\\tools\\a.lua:7:b:9:c", true, "C:\\tools\\a.lua", 6, "b:9:c"},
      {"no line number here", false, "", -1, ""},
      {"main.lua:12:", false, "", -1, ""},
      {"first line\nmain.lua:3: later", false, "", -1, ""},
      {"main.lua:1099511627776: far beyond", false, "", -1, ""},
  };
  for (const TCase& test : cases) {
    TScriptError error;
    // Starts from a line that no case expects, so the -1 in the unmatched cases shows that the
    // function resets the result itself.
    error.mLine = 5;
    EXPECT_EQ(ParseScriptError(ScriptText(test.text), error), test.matched) << test.text;
    EXPECT_EQ(ScriptUtf8(error.mFile), test.file) << test.text;
    EXPECT_EQ(error.mLine, test.line) << test.text;
    EXPECT_EQ(ScriptUtf8(error.mMessage), test.message) << test.text;
  }
}

TEST(ScriptTextsTest, FindLuaLongCommentOpenSkipsFalseOpeners) {
  struct TCase {
    const char* text;
    int start;
    int position;
    const char* close;
  };
  // The position is where the dashes begin, and close repeats the number of equals signs: two in
  // the opener give ]==]. In the second case --[a is no opener, so the search goes on to 5. In the
  // third it starts at 1, behind the first dash, and thus misses the comment at 0 and finds the
  // one at 10. Without a match, close is empty.
  const std::vector<TCase> cases{
      {"  --[==[ text ]==]", 0, 2, "]==]"},
      {"--[a --[[ b ]]", 0, 5, "]]"},
      {"--[[ a ]] --[=[ b ]=]", 1, 10, "]=]"},
      {"-- plain comment", 0, -1, ""},
      {"--[=", 0, -1, ""},
  };
  for (const TCase& test : cases) {
    TString close;
    EXPECT_EQ(FindLuaLongCommentOpen(ScriptText(test.text), test.start, close), test.position) << test.text;
    EXPECT_EQ(ScriptUtf8(close), test.close) << test.text;
  }
}

TEST(ScriptTextsTest, ExtractScriptDescriptionTakesTheLeadingComment) {
  struct TCase {
    const char* name;
    const char* script;
    const char* description;
  };
  // The indentation shared by the lines is removed and the rest kept: with 3 and 5 blanks, 3 go
  // and b keeps 2. Blank lines before the comment are skipped, an empty comment line at its end is
  // dropped, and the first line of code ends it. CR and CRLF both become a plain line feed. A
  // trailing blank survives, as in Single line, and dashes before the closing brackets don't count
  // as text.
  const std::vector<TCase> cases{
      {"line comments", "\n  \n-- Arpeggio\n--   up and down\n--\nreturn 1\n-- not this", "Arpeggio\n  up and down"},
      {"indentation shared", "--   a\n--     b\nx = 1", "a\n  b"},
      {"CR and CRLF", "-- one\r-- two\r\n-- three\ncode", "one\ntwo\nthree"},
      {"long comment", "--[[\n  Chords\n    with roots\n]]\ncode", "Chords\n  with roots"},
      {"closed on its opening line", "--[==[ Single line ]==] code", "Single line "},
      {"closing with dashes", "--[[ Title\n  body\n--]]", "Title\n body"},
      {"long comment after line comments is not taken", "-- first\n--[[ second ]]", "first"},
      {"code first", "x = 1\n-- late", ""},
      {"empty", "", ""},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(ScriptUtf8(ExtractScriptDescription(ScriptText(test.script))), test.description) << test.name;
  }
}

TEST(ScriptTextsTest, EscapeLuaPathLiteralEscapesInOrder) {
  // The backslash has to be escaped before the other characters. Done later, it would also double
  // the backslashes just added for them, so ; would end up with two in front of it and not one.
  EXPECT_EQ(ScriptUtf8(EscapeLuaPathLiteral(ScriptText("/a\\b;c?d'e\"f/"))), "/a\\\\b\\;c\\?d\\'e\\\"f/");
}

}  // namespace
