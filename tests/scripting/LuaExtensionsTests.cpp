// The extension functions and preludes of formula engines: file access, decibels, loading
// files, bound-object aware type, rawequal and objinfo, strict object access, namespaced
// classes and the table utilities.

#include "base/folders/TemporaryFolders.h"
#include "scripting/lua/LuaBinding.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <sys/stat.h>

#include <string>
#include <vector>

class TExtensionsWidget : public TReferenceCountable, public TWeakReferenceable {
public:
  TString Name() const { return TString(u"widget"); }
  double Size() const { return 2; }
  // Does nothing, since the tests only need the name in listings.
  void Rename(const TString&) {}
};
LUMBO_LUA_TYPE_NAME(TExtensionsWidget, "class TExtensionsWidget");

// Registered without members and without __STRICT, as the counterpart to the strict widget.
class TExtensionsPlain : public TReferenceCountable, public TWeakReferenceable {};
LUMBO_LUA_TYPE_NAME(TExtensionsPlain, "class TExtensionsPlain");

namespace {

struct TExtensionCase {
  std::string chunk;
  // Text that must occur somewhere in the output, not the whole of it.
  std::string result;
};

// Scripts find two globals for one widget, a and b, plus plain and the path in folder. State set
// by one chunk remains for the following chunks of the same test.
class ExtensionsTest : public ScriptingTest {
protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    mEngine = NewEngine(TScriptingEngine::kFlagStandardLibraries);
    mEngine->RegisterExtensions();
    lua_State* state = mEngine->State();
    // Registered as a global. Its static __STRICT is given a member name and answers whether an
    // unknown one is refused: true for 'unknown', false for 'loose'.
    TLuaClass<TExtensionsWidget>(state, "Widget")
        .Method("rename", &TExtensionsWidget::Rename)
        .Property("name", &TExtensionsWidget::Name)
        .Property("size", &TExtensionsWidget::Size)
        .Static("__STRICT", [](const TString& name) { return !(name == u"loose"); });
    TLuaClass<TExtensionsPlain>(state, "Plain");
    mWidget = new TExtensionsWidget();
    mPlain = new TExtensionsPlain();
    // Each push makes a separate Lua value for the same native widget, which the rawequal test
    // depends on.
    for (const char* name : {"a", "b"}) {
      LuaBinding::TLuaValue<TWeakPtr<TExtensionsWidget>>::Push(state, TWeakPtr<TExtensionsWidget>(mWidget.Get()));
      lua_setglobal(state, name);
    }
    LuaBinding::TLuaValue<TWeakPtr<TExtensionsPlain>>::Push(state, TWeakPtr<TExtensionsPlain>(mPlain.Get()));
    lua_setglobal(state, "plain");
    // The path goes into a single-quoted Lua string, so it must not contain quotes or backslashes.
    // The scripts append file names directly, so it has to end in a slash.
    ASSERT_EQ(Lua("folder = '" + mFolder + "'"), "");
  }
  void TearDown() override {
    // Only the engine is dropped here. The widgets go later, with the fixture's members, and so
    // outlive the engine's weak holders when nothing else owns the engine.
    mEngine = nullptr;
    ScriptingTest::TearDown();
  }
  std::string Lua(const std::string& chunk) { return Run(*mEngine, chunk); }
  // Each chunk's print text (or "error: " and its error) holds the expected text.
  void ExpectCases(const std::vector<TExtensionCase>& cases) {
    // Cases run in order on one engine and one folder, so a later case may build on what an
    // earlier one did. A failed case is reported with its chunk and the loop goes on.
    for (const TExtensionCase& test : cases) {
      const std::string result = Lua(test.chunk);
      EXPECT_TRUE(ScriptHas(result, test.result)) << test.chunk << "\n" << result;
    }
  }
  static int PermissionBits(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask keeps the permission, set-id and sticky bits and cuts off the file type that
    // st_mode also carries.
    return static_cast<int>(status.st_mode & 07777);
  }

  TPtr<TScriptingEngine> mEngine;
  TPtr<TExtensionsWidget> mWidget;
  TPtr<TExtensionsPlain> mPlain;
};

TEST_F(ExtensionsTest, FileFunctionsAnswerTrueOrNilWithTheSystemText) {
  const std::string file = WriteFile("file.txt", "12345");
  // The decimal digits are read as octal, so 755 means 0755. 789 is refused because 8 and 9 are
  // not octal digits, and so is a negative number. Bad arguments raise an error, while a failure
  // of the system call returns nil, its text and the error number, here 2 for a missing file.
  ExpectCases({
      {"print(io.chmod(folder .. 'file.txt', 755))", "true"},
      {"io.chmod(folder .. 'file.txt', 789)", "error: [string \"io.chmod(folder .. 'file.txt', 789)\"]:1: invalid octal number for chmod"},
      {"io.chmod(folder .. 'file.txt', -5)", "error: [string \"io.chmod(folder .. 'file.txt', -5)\"]:1: invalid octal number for chmod"},
      {"print(io.chmod(folder .. 'missing', 644))", "nil\t" + mFolder + "missing: No such file or directory\t2"},
      {"print(io.chmod(folder .. 'file.txt'))", "error: [string \"print(io.chmod(folder .. 'file.txt'))\"]:1: bad argument #2 to 'chmod' (number expected, got no value)"},
  });
  EXPECT_EQ(PermissionBits(file), 0755);
  ::chmod(file.c_str(), 0444);
  // The order matters: file.txt is renamed, moved into the new folder and removed before the
  // folder itself can go. In the mkdir case the first call is cut to one value, true, and the
  // second adds nil and its message. io.stat gives the mode as octal digits, so 0444 reads as 444.
  ExpectCases({
      {"local s = io.stat(folder .. 'file.txt') print(s.mode, s.type, s.size, s.nlink)", "444\tfile\t5\t1"},
      {"print(io.stat(folder).type, io.stat(folder .. 'file.txt/').type)", "directory\tfile"},
      {"print(io.stat(folder .. 'missing'))", "nil\tstat: No such file or directory\t2"},
      {"print(io.exists(folder), io.exists(folder .. 'file.txt'), io.exists(folder .. 'missing'))", "true\ttrue\tfalse"},
      {"print(os.mkdir(folder .. 'made'), os.mkdir(folder .. 'made'))", "true\tnil\tFile exists"},
      {"print(os.mkdir(folder .. 'no/such/parent'))", "nil\tNo such file or directory"},
      {"print(os.rename(folder .. 'file.txt', folder .. 'renamed.txt'))", "true"},
      {"print(os.move(folder .. 'renamed.txt', folder .. 'made/moved.txt'))", "true"},
      {"print(os.rename(folder .. 'missing', folder .. 'other'))", "nil\tNo such file or directory"},
      {"print(os.remove(folder .. 'made/moved.txt'), os.remove(folder .. 'made'))", "true\ttrue"},
      {"print(os.remove(folder .. 'made'))", "nil\tNo such file or directory"},
  });
  EXPECT_FALSE(std::filesystem::exists(mFolder + "made"));

  // A link to a folder goes as a link; the folder stays.
  std::filesystem::create_directories(mFolder + "kept");
  std::filesystem::create_directory_symlink(mFolder + "kept", mFolder + "link");
  EXPECT_EQ(Lua("print(os.remove(folder .. 'link'))"), "true");
  EXPECT_TRUE(std::filesystem::exists(mFolder + "kept"));
  // is_symlink looks at the link itself, whereas exists would follow it to its target.
  EXPECT_FALSE(std::filesystem::is_symlink(mFolder + "link"));

  // Sizes beyond 2 GiB stay whole (a sparse file takes no room).
  const std::string large = WriteFile("large.bin", "");
  // 3ull << 30 is 3221225472, above the 2147483647 that a signed 32-bit size can hold. The ull
  // suffix keeps the shift itself from overflowing an int.
  std::filesystem::resize_file(large, 3ull << 30);
  EXPECT_EQ(Lua("print(string.format('%d', io.stat(folder .. 'large.bin').size))"), "3221225472");

  const std::string temporary = ScriptUtf8(TemporaryDirectory().Path());
  // The extension is passed without its dot. With no argument it becomes .tmp, as the last check
  // shows.
  const std::string name = Lua("print(os.tmpname('wav'))");
  EXPECT_EQ(name.rfind(temporary, 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".wav");
  // Only a name is handed out; no file is created under it.
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_EQ(Lua("print(os.tmpname():sub(-4))"), ".tmp");
}

TEST_F(ExtensionsTest, FolderListingsTakeNamesAndPatterns) {
  WriteFile("list/a.wav", "");
  WriteFile("list/b.flac", "");
  WriteFile("list/c.txt", "");
  // A folder named like a sound file, so the name alone cannot tell the two kinds apart.
  std::filesystem::create_directories(mFolder + "list/sub.wav");
  // The % marks where the pattern argument goes. The names are sorted in the script because a
  // folder listing has no fixed order.
  const std::string listed = "local t = os.filenames(folder .. 'list', %) table.sort(t) print(table.concat(t, ','))";
  // Works on a copy of the template and replaces its single %, so each case starts from the
  // untouched text.
  const auto with = [&listed](const std::string& patterns) {
    std::string chunk = listed;
    chunk.replace(chunk.find('%'), 1, patterns);
    return chunk;
  };
  // The pattern argument may be nil, one string or a table of strings. A 5 is refused as a whole,
  // while {true} is refused for its element, with a different message. A missing folder raises an
  // error here instead of returning nil. os.execute returns the exit code of the command, 3 for
  // 'exit 3'.
  ExpectCases({
      {with("nil"), "a.wav,b.flac,c.txt"},
      {with("'*.wav'"), "a.wav"},
      {with("{'*.wav', '*.flac'}"), "a.wav,b.flac"},
      {with("5"), ":1: bad argument #2 to 'filenames' (expected a string, table with strings or nil)"},
      {with("{true}"), ":1: bad argument #2 to 'filenames' (string expected, got boolean)"},
      {"print(table.concat(os.dirnames(folder .. 'list'), ','))", "sub.wav"},
      {"os.dirnames(folder .. 'missing')", "error: [string \"os.dirnames(folder .. 'missing')\"]:1: attempt to query a non existing directory"},
      {"os.filenames(folder .. 'missing')", "error: [string \"os.filenames(folder .. 'missing')\"]:1: attempt to query a non existing directory"},
      {"print(os.currentdir():sub(-1), os.platform())", "/\tLINUX"},
      {"print(os.execute('exit 3'), os.execute())", "3\t0"},
      {"os.exit(0)", "error: [string \"os.exit(0)\"]:1: running in an embedded interpreter: function 'os.exit' is disabled"},
      {"print(type(os.clock()))", "number"},
  });
}

TEST_F(ExtensionsTest, DecibelConversionsHaveTheirFloor) {
  // The conversion is 20 * log10(x), so 10 gives 20. Zero has no finite logarithm and 1e-13 would
  // give -260, so both stop at -200. In the other direction -200 and everything tested below it
  // give exactly 0, not a tiny remainder.
  ExpectCases({
      {"print(math.lin2db(1), math.lin2db(0), math.lin2db(10), math.lin2db(1e-13))", "0\t-200\t20\t-200"},
      {"print(math.db2lin(-200), math.db2lin(0), math.db2lin(20), math.db2lin(-300))", "0\t1\t10\t0"},
      {"print(math.infdb, math.mod == math.fmod)", "-200\ttrue"},
      {"math.lin2db('x')", "error: [string \"math.lin2db('x')\"]:1: bad argument #1 to 'lin2db' (number expected, got string)"},
  });
}

TEST_F(ExtensionsTest, FilesLoadWithTheirLineNumbersAndPrecompiledChunks) {
  const std::string script = WriteFile("lines.lua", "#!/usr/bin/lua\nlocal x = 1\nerror('line three')\n");
  WriteFile("value.lua", "return 'loaded', ...\n");
  // dofile raises the error of the file it runs, while loadfile returns nil and a message. A
  // folder can be opened but not read, hence its different text. The arguments (1, 2) go to the
  // loaded function and come back through its '...'. The dumped function is written in binary mode
  // because precompiled chunks are not text.
  ExpectCases({
      {"dofile(folder .. 'lines.lua')", "error: " + script + ":3: line three"},
      {"print(loadfile(folder .. 'missing.lua'))", "nil\tcannot open " + mFolder + "missing.lua: No such file or directory"},
      {"print(loadfile(folder))", "nil\tcannot read " + mFolder + ": Is a directory"},
      {"print(dofile(folder .. 'value.lua'))", "loaded"},
      {"print(loadfile(folder .. 'value.lua')(1, 2))", "loaded\t1\t2"},
      {"local f = io.open(folder .. 'dumped.luac', 'wb') f:write(string.dump(function() return 42 end)) f:close() "
       "print(dofile(folder .. 'dumped.luac'))",
       "42"},
  });
}

// a and b are two Lua values for one widget: rawequal compares the native objects and says true,
// while == says false. Two empty tables remain different, as in plain Lua.
TEST_F(ExtensionsTest, BoundObjectsAnswerTypeRawequalAndObjinfo) {
  // type answers the registered name for an object and adds " class" for the class itself. objinfo
  // lists the names of each group in order, with the static __STRICT among the methods, and shows
  // plain values as print would. The captured output has no break between separate prints, so 'x'
  // is directly followed by 'class: Plain'.
  ExpectCases({
      {"print(type(a), type(Widget), type(1), type(nil), type({}))", "Widget\tWidget class\tnumber\tnil\ttable"},
      {"print(rawequal(a, b), a == b, rawequal(a, plain), rawequal(a, a), rawequal({}, {}))", "true\tfalse\tfalse\ttrue\tfalse"},
      {"type()", "error: [string \"type()\"]:1: bad argument #1 to 'type' (value expected)"},
      {"rawequal(1)", "error: [string \"rawequal(1)\"]:1: bad argument #2 to 'rawequal' (value expected)"},
      {"print(objinfo(a))", "class: Widget\n properties:\n    name\n    size\n methods:\n    __STRICT\n    rename"},
      {"print(objinfo(1, 'x', plain))", "1\txclass: Plain"},
      {"objinfo(setmetatable({}, {__tostring = function() return 1 end}))", ":1: 'tostring' must return a string to 'print'"},
  });
}

TEST_F(ExtensionsTest, StrictClassesRefuseUnknownNames) {
  // Reading and assigning an unknown name each have their own message. 'loose' passes because
  // __STRICT answers false for it, and the registered name still reads normally. Plain has no
  // __STRICT, so it stores new names freely and gives nil for unset ones.
  ExpectCases({
      {"local x = a.unknown", "error: [string \"local x = a.unknown\"]:1: unknown property or function 'unknown' for an object of type 'Widget'"},
      {"a.unknown = 1", "error: [string \"a.unknown = 1\"]:1: unknown property or function 'unknown'. can not assign new properties to an object of type 'Widget'"},
      {"a.loose = 2 print(a.loose, a.name)", "2\twidget"},
      {"plain.anything = 3 print(plain.anything, plain.other)", "3\tnil"},
      {"print(NullClass)", "nil"},
  });
}

// With a table as first argument, class puts the new class there and leaves a global of the same
// name alone, so Foo stays 'old'. A class defined by a script answers 'table' to type, unlike a
// bound one.
TEST_F(ExtensionsTest, PreludesDefineClassesPrintingAndTableUtilities) {
  // rprint puts number keys first, by value, so 2 comes before 10, then strings, and it does not
  // descend into a table that contains itself. rcopy shares the metatable but copies inner tables,
  // once each: c[2] and c[3] are the same new table. table.clear also empties nested tables, even
  // one listed twice. table.find takes a start index, so searching for 'a' from 2 gives 3. The
  // message search passes true for plain text, since dots are pattern characters in Lua.
  ExpectCases({
      {"ns = {} Foo = 'old' class(ns, 'Foo') function ns.Foo:__init(v) self.v = v end print(type(ns.Foo), Foo, ns.Foo(3).v)",
       "table\told\t3"},
      {"class({})", "namespaced_class: expected a class !name! as arg #2"},
      {"class 'Global' print(type(Global))", "table"},
      {"debug.start()", "error: [string \"debug.start()\"]:1: module 'remdebug.session' could not be found, but is required to start debug sessions."},
      {"local ok, message = pcall(debug.start) print(message:find(\"module 'remdebug.session' could not be found, but is required to start debug sessions.\", 1, true) ~= nil, debug.stop)", "true\tnil"},
      {"local r = {} for i, v in ripairs({'a', 'b', 'c'}) do r[#r + 1] = i .. v end print(table.concat(r, ' '))", "3c 2b 1a"},
      {"rprint({b = 2, a = {x = 1}, [2] = 'two', [10] = 'ten'})", "[2] =>\ttwo[10] =>\tten[a] => table    [x] =>\t1[b] =>\t2"},
      {"local t = {} t.self = t rprint(t)", "[self] =>\ttable: "},
      {"rprint(5)", "5"},
      {"local mt = {} local t = setmetatable({1, {2}}, mt) t[3] = t[2] local c = table.rcopy(t) "
       "print(getmetatable(c) == mt, c[2] ~= t[2], c[2] == c[3], c[2][1])",
       "true\ttrue\ttrue\t2"},
      {"table.copy(5)", "error: [string \"table.copy(5)\"]:1: bad argument #1 to 'table.copy' (table expected, got 'number')"},
      {"table.count('x')", "error: [string \"table.count('x')\"]:1: bad argument #1 to 'table.copy' (table expected, got 'string')"},
      {"print(table.count({1, 2, x = 3}), table.is_empty({}), table.is_empty(nil), table.is_empty({1}))", "3\ttrue\ttrue\tfalse"},
      {"print(table.find({'a', 'b', 'a'}, 'a'), table.find({'a', 'b', 'a'}, 'a', 2), table.find({'a'}, 'z'))", "1\t3\tnil"},
      {"local inner = {1} local t = {inner, inner, x = {2}} table.clear(t) print(next(t), next(inner))", "nil\tnil"},
      {"local t = table.create() t:insert('x') print(#t, table.unpack({1, 2}))", "1\t1\t2"},
      {"print(#table.keys({a = 1, b = 2}), table.values({5})[1])", "2\t5"},
      {"oprint(a)", "class: Widget"},
  });
}

}  // namespace
