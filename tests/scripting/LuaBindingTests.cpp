// The binding layer: classes registered in a module table, argument checks and overload
// errors, native exceptions turned into Lua errors, weak holders of objects that die, readable
// type names, held Lua values and the scripts' own `class`.

#include "base/text/ReadableException.h"
#include "scripting/lua/LuaBinding.h"
#include "scripting/tools/LuaScriptingTool.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <stdexcept>
#include <string>
#include <vector>

// Outside the anonymous namespace: its name is spelled out for the binding's errors.
class TBindingWidget : public TReferenceCountable, public TWeakReferenceable {
public:
  TString Name() const { return mName; }
  void Rename(const TString& name) { mName = name; }
  double Size() const { return mSize; }
  void SetSize(double size) { mSize = size; }
  // Takes a vector, so the binding has to convert a Lua table element by element: {'a', 'b', 'c'}
  // gives 3, {} gives 0, and {'a', 5} fails at the 5.
  int Count(const std::vector<TString>& names) { return static_cast<int>(names.size()); }
  // The fixture does not register the pointed-to type, so reading this property raises an error.
  TWeakPtr<TObservable> Observable() const { return TWeakPtr<TObservable>(); }

  TString mName = TString(u"widget");
  double mSize = 1;
};
LUMBO_LUA_TYPE_NAME(TBindingWidget, "class TBindingWidget");

namespace {

// Shared by the whole process, so a test that counts with it must set it to 0 first.
int gBindingDestroyed = 0;

// Counts its deaths: a native object on the frame of a function that throws.
struct TBindingCounted {
  ~TBindingCounted() { ++gBindingDestroyed; }
};

// Each test gets a fresh engine with Widget in the table lumbo_test and one widget as the global
// w. mWidget owns the widget and Lua gets a weak pointer, so scripts and native checks look at the
// same object.
class BindingTest : public ScriptingTest {
protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    mEngine = NewEngine();
    lua_State* state = mEngine->State();
    lua_newtable(state);
    // lua_setglobal pops what it stores, so the table is pushed twice: one reference becomes the
    // global, the other stays at -1 for the class registration.
    lua_pushvalue(state, -1);
    lua_setglobal(state, "lumbo_test");
    // The index -1 picks the table that receives Widget. ScriptingTool, registered further down
    // without an index, becomes a global instead.
    TLuaClass<TBindingWidget>(state, "Widget", -1)
        .Method("rename", &TBindingWidget::Rename)
        .Method("count", &TBindingWidget::Count)
        .Method("fail",
                [](TBindingWidget&, const TString& kind) {
                  // Its destructor runs only if the exception unwinds this frame in the normal C++
                  // way. A direct jump into Lua's error handling would skip it and leave the
                  // counter unchanged.
                  const TBindingCounted counted;
                  if (kind == u"readable") {
                    throw TReadableException(TString(u"bad value"));
                  }
                  throw std::runtime_error("runtime text");
                })
        .Property("name", &TBindingWidget::Name)
        .Property("size", &TBindingWidget::Size, &TBindingWidget::SetSize)
        .Property("observable", &TBindingWidget::Observable)
        .Static("twice", [](double value) { return value * 2; });
    // Takes the module table off again. HeldValuesCastCompareAndCallProtected ends by expecting an
    // empty stack, so set-up may leave nothing behind.
    lua_pop(state, 1);
    mWidget = new TBindingWidget();
    LuaBinding::TLuaValue<TWeakPtr<TBindingWidget>>::Push(state, TWeakPtr<TBindingWidget>(mWidget.Get()));
    lua_setglobal(state, "w");
  }
  void TearDown() override {
    // The engine is given up before the widget, so that with no other owner the Lua state lets go
    // of its weak holder while the widget still exists.
    mEngine = nullptr;
    mWidget = nullptr;
    ScriptingTest::TearDown();
  }
  std::string Lua(const std::string& chunk) { return Run(*mEngine, chunk); }

  TPtr<TScriptingEngine> mEngine;
  TPtr<TBindingWidget> mWidget;
};

TEST_F(BindingTest, AClassInAModuleTableHasItsMembers) {
  EXPECT_EQ(Lua("w:rename('renamed') print(w.name, w.size)"), "renamed\t1");
  EXPECT_EQ(ScriptUtf8(mWidget->mName), "renamed");
  EXPECT_EQ(Lua("w.size = 3.5 print(w.size)"), "3.5");
  EXPECT_EQ(mWidget->mSize, 3.5);
  EXPECT_EQ(Lua("print(lumbo_test.Widget.twice(4), type(Widget))"), "8\tnil") << "only in the module table";
  // rfind(text, 0) can match only at position 0, which makes this a prefix check. The newline
  // fixes where the message ends, while the text after it stays free.
  EXPECT_EQ(Lua("w.name = 'other'").rfind("error: property 'name' is read-only\n", 0), 0u);
  // An assignment to an unregistered name is kept with the object, and reading a name that was
  // never set gives nil rather than an error.
  EXPECT_EQ(Lua("w.own = 5 print(w.own, w.missing)"), "5\tnil") << "fields of the object itself";

  lua_State* state = mEngine->State();
  lua_getglobal(state, "w");
  EXPECT_TRUE(LuaBinding::IsBoundObject(state, -1));
  EXPECT_EQ(LuaBinding::BoundClassName(state, -1), "Widget");
  EXPECT_EQ(LuaBinding::BoundObjectAddress(state, -1), mWidget.Get());
  // The flag is true for properties and false for methods and statics. The list comes in no
  // promised order, so it is sorted before the comparison.
  std::vector<std::pair<std::string, bool>> members = LuaBinding::BoundClassMembers(state, -1);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::pair<std::string, bool>>{{"count", false},
                                                                {"fail", false},
                                                                {"name", true},
                                                                {"observable", true},
                                                                {"rename", false},
                                                                {"size", true},
                                                                {"twice", false}}));
  lua_pop(state, 1);
  lua_getfield(state, LUA_GLOBALSINDEX, "lumbo_test");
  lua_getfield(state, -1, "Widget");
  EXPECT_TRUE(LuaBinding::IsBoundClass(state, -1));
  EXPECT_FALSE(LuaBinding::IsBoundObject(state, -1));
  EXPECT_EQ(LuaBinding::BoundClassName(state, -1), "Widget");
  // Two values are left here, the module table and the class read from it.
  lua_pop(state, 2);
}

// The number in brackets counts the object too: w:rename(5) passes 2 arguments, w:rename() passes
// 1, and w.rename('x', 'y') passes two strings and no object at all.
TEST_F(BindingTest, ArgumentsMustFitAnOverload) {
  struct TCase {
    const char* chunk;
    std::string result;
  };
  // A number does not pass as a string, although plain Lua would convert it. The table {'a', 5}
  // does fit count by its type, so its failure comes later, as a cast error on the element.
  const std::vector<TCase> cases{
      {"w:rename(5)", "error: No matching overload found for 'Widget.rename'. Passed arguments [2]: userdata, number"},
      {"w:rename('5') print(w.name)", "5"},
      {"w:rename(nil)", "error: No matching overload found for 'Widget.rename'. Passed arguments [2]: userdata, nil"},
      {"w:rename()", "error: No matching overload found for 'Widget.rename'. Passed arguments [1]: userdata"},
      {"w.rename('x', 'y')", "error: No matching overload found for 'Widget.rename'. Passed arguments [2]: string, string"},
      {"print(w:count({'a', 'b', 'c'}))", "3"},
      {"print(w:count({}))", "0"},
      {"w:count({'a', 5})", "error: unable to make cast"},
      {"w:count('a')", "error: No matching overload found for 'Widget.count'"},
      {"w.size = 'big'", "error: No matching overload found for 'Widget.size'. Passed arguments [2]: userdata, string"},
      {"local o = w.observable", "error: Trying to use unregistered class"},
  };
  for (const TCase& test : cases) {
    const std::string result = Lua(test.chunk);
    // Compares just the beginning, so a case may leave out the rest of a long error.
    EXPECT_EQ(result.substr(0, test.result.size()), test.result) << test.chunk;
  }
  // The cases share one widget: the second one renamed it to '5', and the refused renames after it
  // left that name alone.
  EXPECT_EQ(ScriptUtf8(mWidget->mName), "5");
  EXPECT_EQ(mWidget->mSize, 1.0) << "a refused call changes nothing";
}

TEST_F(BindingTest, NativeExceptionsBecomeLuaErrorsAfterUnwinding) {
  gBindingDestroyed = 0;
  // A readable exception is wrapped as exception: '...', while the text of a std::runtime_error
  // reaches the script as it is.
  EXPECT_EQ(Lua("w:fail('readable')").rfind("error: exception: 'bad value'\n", 0), 0u);
  EXPECT_EQ(gBindingDestroyed, 1);
  // pcall receives the bare message, without the "error: " that Lua() puts before an uncaught one.
  EXPECT_EQ(Lua("local ok, message = pcall(w.fail, w, 'runtime') print(ok, message)"), "false\truntime text");
  EXPECT_EQ(gBindingDestroyed, 2);
  EXPECT_EQ(Lua("print('still running')"), "still running");
}

TEST_F(BindingTest, WeakHoldersOfToolsThatDiedRaiseTheNilObjectError) {
  lua_State* state = mEngine->State();
  TLuaClass<TLuaScriptingTool>(state, "ScriptingTool")
      .Method("ping", [](TLuaScriptingTool&) { return TString(u"pong"); })
      .Property("alive", [](TLuaScriptingTool&) { return true; });
  TPtr<TLuaScriptingTool> tool(new TLuaScriptingTool(TString(), TString(), TString()));
  LuaBinding::TLuaValue<TWeakPtr<TLuaScriptingTool>>::Push(state, TWeakPtr<TLuaScriptingTool>(tool.Get()));
  lua_setglobal(state, "tool");
  // The temporary weak pointer passed to Push is gone by now, so the 1 is the registration of the
  // holder inside Lua.
  EXPECT_EQ(tool->WeakCount(), 1);
  EXPECT_EQ(Lua("print(tool:ping(), tool.alive)"), "pong\ttrue");

  // Drops the only owner, so the tool dies while the global still has its holder.
  tool = nullptr;
  const std::string error =
      "error: trying to access a nil object of type 'class LuaScriptingTool'. the object is not or no longer "
      "available.";
  // A method call, a property read and an assignment must all notice the dead object. The
  // assignment uses an unregistered name, which a living object would simply have stored.
  for (const char* chunk : {"tool:ping()", "local alive = tool.alive", "tool.anything = 1"}) {
    EXPECT_EQ(Lua(chunk).substr(0, error.size()), error) << chunk;
  }

  // The holder lets go of its registration when Lua collects it.
  tool = new TLuaScriptingTool(TString(), TString(), TString());
  LuaBinding::TLuaValue<TWeakPtr<TLuaScriptingTool>>::Push(state, TWeakPtr<TLuaScriptingTool>(tool.Get()));
  lua_setglobal(state, "tool");
  TWeakPtr<TLuaScriptingTool> moved(tool.Get());
  TWeakPtr<TLuaScriptingTool> target(std::move(moved));
  // One registration belongs to the holder in Lua and one to target. Had the moved-from pointer
  // kept its own, the count would be 3.
  EXPECT_EQ(tool->WeakCount(), 2);
  // Clearing the global only makes the holder unreachable; the full collection is what destroys it
  // and brings the count down to 1.
  EXPECT_EQ(Lua("tool = nil collectgarbage()"), "");
  EXPECT_EQ(tool->WeakCount(), 1);
  EXPECT_EQ(target.Get(), tool.Get());
}

TEST(LuaTypeNamesTest, PrettyNamesDropWrappersAndTheClassLetter) {
  struct TCase {
    const char* name;
    const char* pretty;
  };
  // Wrappers fall away down to the innermost name, then a leading T or A goes, as in AModule to
  // Module. Names such as Plain and Widget keep their first letter.
  const std::vector<TCase> cases{
      {"class TScriptingHandle<class TSample>", "class Sample"},
      {"class TWeakPtr<class TObservable>", "class Observable"},
      {"class TWeakPtr<class TLuaScriptingTool>", "class LuaScriptingTool"},
      {"class TPtr<class AModule>", "class Module"},
      {"struct Plain", "struct Plain"},
      {"class Widget", "class Widget"},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(PrettyLuaTypeName(test.name), test.pretty) << test.name;
  }
  // The stored name keeps its wrapper; shortening is left to PrettyLuaTypeName.
  EXPECT_EQ(TLuaTypeName<TWeakPtr<TObservable>>::Name(), "class TWeakPtr<class TObservable>");
}

TEST_F(BindingTest, ScriptsDefineClassesWithBases) {
  // Derived(4) hands 4 * 2 to Base.__init, so the inherited get returns 8. Base.extra is nil
  // because members of a derived class do not reach its base.
  EXPECT_EQ(Lua("class 'Base'\n"
                "function Base:__init(value) self.value = value end\n"
                "function Base:get() return self.value end\n"
                "class 'Derived' (Base)\n"
                "function Derived:__init(value) Base.__init(self, value * 2) end\n"
                "function Derived:extra() return 'extra' end\n"
                "local d = Derived(4)\n"
                "print(d:get(), d:extra(), Base(1):get(), Base.extra)"),
            "8\textra\t1\tnil");
}

TEST_F(BindingTest, PrintShowsBoundObjectsAndClassesWhoseTextFails) {
  lua_State* state = mEngine->State();
  // The return type is spelled out because the body only throws, and would otherwise be deduced as
  // void.
  TLuaClass<TLuaScriptingTool>(state, "ScriptingTool").Method("__tostring", [](TLuaScriptingTool&) -> TString {
    throw std::runtime_error("no text");
  });
  const TPtr<TLuaScriptingTool> tool(new TLuaScriptingTool(TString(), TString(), TString()));
  LuaBinding::TLuaValue<TWeakPtr<TLuaScriptingTool>>::Push(state, TWeakPtr<TLuaScriptingTool>(tool.Get()));
  lua_setglobal(state, "tool");
  char address[32];
  // Sixteen upper-case hex digits with leading zeros, the form the fallback text uses.
  std::snprintf(address, sizeof(address), "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(tool.Get())));
  EXPECT_EQ(Lua("print(tool)"), "userdata: 0x" + std::string(address) + " (ScriptingTool object)");
  // A class has no object behind it, so its address prints as zero. The 1 shows that print goes on
  // to its other arguments.
  EXPECT_EQ(Lua("print(ScriptingTool, 1)"), "userdata: 0x0000000000000000 (ScriptingTool class)\t1");
  // The fallback is for bound values: a plain table whose __tostring fails still makes print fail.
  EXPECT_EQ(Lua("print(setmetatable({}, {__tostring = function() error('plain') end}))").rfind("error: ", 0), 0u);
}

TEST_F(BindingTest, HeldValuesCastCompareAndCallProtected) {
  lua_State* state = mEngine->State();
  ASSERT_EQ(luaL_dostring(state, "number = 12 text = 'twelve' function fail() error('failed here') end"), 0);
  lua_getglobal(state, "number");
  // Keeps its own reference to the value, so the three stack slots can be popped below while the
  // objects stay usable.
  const TLuaObject number(state, -1);
  lua_getglobal(state, "text");
  const TLuaObject text(state, -1);
  lua_getglobal(state, "fail");
  const TLuaObject fail(state, -1);
  lua_pop(state, 3);
  EXPECT_EQ(number.Type(), LUA_TNUMBER);
  EXPECT_EQ(LuaBinding::LuaCast<double>(number), 12.0);
  EXPECT_EQ(ScriptUtf8(LuaBinding::LuaCast<TString>(text)), "twelve");
  EXPECT_THROW(LuaBinding::LuaCast<TString>(number), TLuaCastError) << "a number is no text";
  EXPECT_THROW(LuaBinding::LuaCast<TString>(TLuaObject()), TLuaCastError);

  const TLuaObject copy = fail;
  // A copy takes a reference of its own to the same function, so the numbers differ while the raw
  // comparison holds.
  EXPECT_NE(copy.Reference(), fail.Reference());
  EXPECT_TRUE(LuaValuesRawEqual(copy, fail));
  EXPECT_FALSE(LuaValuesRawEqual(copy, text));
  // Two empty objects do not count as equal.
  EXPECT_FALSE(LuaValuesRawEqual(TLuaObject(), TLuaObject()));

  fail.Push(state);
  EXPECT_NE(LuaProtectedCall(state, 0, 0), 0);
  // Copied into a std::string because Lua guarantees the character pointer only while the value is
  // on the stack, and it is popped below.
  const std::string message = lua_tostring(state, -1);
  EXPECT_TRUE(ScriptHas(message, "failed here")) << message;
  EXPECT_TRUE(ScriptHas(message, "stack traceback:")) << message;
  lua_pop(state, 1);
  EXPECT_EQ(lua_gettop(state), 0);
}

}  // namespace
