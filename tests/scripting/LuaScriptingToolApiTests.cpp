/*
 * Checks what a Lua tool script can do with the object it gets from the korvane lumbo module, and
 * what the C++ side gets back. A test loads a bundle whose main script registers timers, menu
 * entries, key bindings, MIDI mappings or file import hooks. It then either runs further chunks in
 * the tool's state and compares the printed text, or takes the handles out of LuaTool() and
 * invokes them as the application would. Script functions leave their traces in Lua tables or in
 * the journal, while failures inside them arrive as message boxes in mBoxes. Chunks run on one
 * tool share its state, so their order matters.
 */
#include "scripting/tools/LuaScriptingTool.h"

#include "app/application/ApplicationCommands.h"
#include "document/Maneuver.h"
#include "model/song/MidiMapper.h"
#include "scripting/tools/ScriptingTool.h"
#include "tests/scripting/ScriptingToolTestSupport.h"

namespace {

// What every test tool's main script sets up: `t` is the tool, `try(f, ...)` prints the error
// of a call that fails (or "ok").
const char kApiPrelude[] = R"(
t = _G['korvane lumbo'].tool()
function try(f, ...)
  local ok, message = pcall(f, ...)
  print(ok and 'ok' or message)
end
)";

// Puts the prelude in front of the script text of a test, so that test chunks can rely on the
// globals t and try.
class LuaScriptingToolApiTest : public ScriptingToolTest {
protected:
  // The extra text runs as part of the main script, after the prelude. Registrations made in it
  // therefore count as made during loading, which is a different case from those made by a later
  // RunInTool chunk.
  TScriptingTool& ApiTool(const std::string& extra = "") {
    return LoadTool(WriteBundle("com.ann.api", std::string(kApiPrelude) + extra));
  }
};

}  // namespace

TEST_F(LuaScriptingToolApiTest, TheModuleHoldsToolAndItsTwoClasses) {
  TScriptingTool& tool = ApiTool();
  // print puts a tab between its values, hence the \t in the expected text. API_VERSION must be
  // absent from the module, so it reads as nil.
  EXPECT_EQ(RunInTool(tool, "local m = _G['korvane lumbo'] print(type(m.tool), m.ScriptingTool ~= nil, "
                            "m.MidiMessage ~= nil, m.API_VERSION)"),
            "function\ttrue\ttrue\tnil");
  // The path is pasted into a single-quoted Lua literal, so this comparison needs a bundle path
  // without quotes or backslashes.
  EXPECT_EQ(RunInTool(tool, "print(t.bundle_path == '" + ScriptUtf8(tool.BundlePath().Path()) + "')"), "true");
  // Reading an unknown property gives nil and raises nothing, so a nil alone does not tell an
  // unset property from a misspelt one.
  EXPECT_EQ(RunInTool(tool, "print(t.preferences, t.no_such_property)"), "nil\tnil");
  // __STRICT takes a property name: it answers false for preferences, which has just read as nil,
  // and true for bundle_path, which holds a value.
  EXPECT_EQ(RunInTool(tool, "local S = _G['korvane lumbo'].ScriptingTool "
                            "print(S.__STRICT('preferences'), S.__STRICT('bundle_path'))"),
            "false\ttrue");
  // These properties exist, unlike no_such_property above, but their type is not known to the
  // binding. The read itself therefore raises, before anything could be done with the value.
  for (const char* observable : {"tool_finished_loading", "tool_will_unload", "app_became_active",
                                 "app_resigned_active", "app_idle", "app_release_document", "app_new_document",
                                 "app_will_save_document", "app_saved_document"}) {
    EXPECT_TRUE(ScriptHas(RunInTool(tool, std::string("local o = t.") + observable + "_observable"),
                          "Trying to use unregistered class"))
        << observable;
  }
  // After loading, the tool's globals are strict: reading an undeclared name raises an error that
  // names it, while an assignment in a chunk, as in the next check, declares the name.
  EXPECT_TRUE(ScriptHas(RunInTool(tool, "print(undeclared_thing)"), "undeclared_thing"));
  EXPECT_EQ(RunInTool(tool, "declared_later = 1 print(declared_later)"), "1");
  // rfind with position 0 is a test for the beginning of the text. What follows the fixed opening
  // of the overload error is left open.
  EXPECT_EQ(RunInTool(tool, "try(t.has_menu_entry, t, 5)").rfind("No matching overload found", 0), 0u);
  // tool() finds its tool through this registry field. The check stands last because it leaves the
  // state without the field, so later calls of tool() in it would fail as well.
  EXPECT_EQ(RunInTool(tool, "debug.getregistry().__tool_script = nil try(_G['korvane lumbo'].tool)"),
            "internal error, please report: failed to resolve the internal tool ref.");
}

TEST_F(LuaScriptingToolApiTest, TimersRefuseBadIntervalsAndDuplicatesAndFireByTheirInterval) {
  TScriptingTool& tool = ApiTool(R"(
    fired = {}
    function slow() fired[#fired + 1] = 'slow' end
    function fast() fired[#fired + 1] = 'fast' end
    object = {}
  )");
  TLuaScriptingTool& lua = *tool.LuaTool();
  // Zero is refused just like a negative interval; the smallest interval used in these tests is 1.
  for (const char* interval : {"0", "-5"}) {
    EXPECT_EQ(RunInTool(tool, std::string("try(t.add_timer, t, slow, ") + interval + ")"),
              "invalid timer interval. timer interval must be > 0");
  }
  // The function alone identifies a timer: a second registration is refused even though its
  // interval differs, 50 against 100. The first call prints nothing, so the error is the whole
  // output.
  EXPECT_EQ(RunInTool(tool, "t:add_timer(slow, 100) try(t.add_timer, t, slow, 50)"),
            "The given timer function was already registered.");
  // A table of object and function is a timer of its own beside the plain function. The lookup
  // accepts the two in either order, since the pair was added as object, slow and is found as
  // slow, object.
  EXPECT_EQ(RunInTool(tool, "t:add_timer({object, slow}, 100) print(t:has_timer(slow), t:has_timer({slow, object}))"),
            "true\ttrue");
  // The plain slow and the pair with object; the refused calls before have added nothing.
  EXPECT_EQ(lua.TimerCount(), 2);
  // Removing the pair must leave the plain slow registered, as the passes below still see it fire.
  // Removing a function that was never added is an error, not a silent no-op.
  EXPECT_EQ(RunInTool(tool, "t:remove_timer({object, slow}) try(t.remove_timer, t, fast)"),
            "The given timer function was not registered.");
  EXPECT_EQ(RunInTool(tool, "t:add_timer(fast, 5)"), "");

  // Moves the fake clock, runs a single timer pass and returns the names in firing order. It
  // empties fired afterwards, so a result covers one pass and nothing before it.
  const auto passAfter = [&](double milliseconds) {
    TFakeStopwatchClock::Advance(milliseconds);
    lua.ProcessTimers();
    const std::string fired = RunInTool(tool, "print(table.concat(fired, ' ')) fired = {}");
    return fired;
  };
  // The expected results fit a timer that fires once its interval less 5 ms has passed. The fast
  // timer of 5 ms is thus due at 0 ms already, while slow with 100 ms has to wait.
  EXPECT_EQ(passAfter(0), "fast");
  EXPECT_EQ(passAfter(94), "fast");
  // 94 + 1 = 95 ms since the start, which is 100 - 5, so slow fires now and did not one
  // millisecond earlier.
  EXPECT_EQ(passAfter(1), "slow fast");
  // Slow counts anew from its last firing: 90 ms later it is not due, and another 5 ms bring it to
  // 95 again.
  EXPECT_EQ(passAfter(90), "fast");
  EXPECT_EQ(passAfter(5), "slow fast");
}

TEST_F(LuaScriptingToolApiTest, ATimerThatRemovesItselfStopsWhileTheNextStillRunsInTheSamePass) {
  // The function first removes itself while the pass that called it is still under way. If that
  // removal shifted the list under the running loop, second would be skipped in the same pass.
  TScriptingTool& tool = ApiTool(R"(
    fired = {}
    function first() fired[#fired + 1] = 'first' t:remove_timer(first) end
    function second() fired[#fired + 1] = 'second' end
    t:add_timer(first, 1)
    t:add_timer(second, 1)
  )");
  // 10 ms is well beyond both intervals of 1 ms, so a timer that is still registered fires in both
  // passes.
  for (int pass = 0; pass < 2; ++pass) {
    TFakeStopwatchClock::Advance(10);
    tool.LuaTool()->ProcessTimers();
  }
  // Pass one gives first and second, pass two gives second alone. A missing second in the middle
  // would mean that the removal disturbed the pass.
  EXPECT_EQ(RunInTool(tool, "print(table.concat(fired, ' '))"), "first second second");
  EXPECT_EQ(tool.LuaTool()->TimerCount(), 1);
}

TEST_F(LuaScriptingToolApiTest, MidiMessagesAnswerByTheirKind) {
  TScriptingTool& tool = ApiTool(R"(
    seen = {}
    t:add_midi_mapping { name = 'Tool:Probe', invoke = function(m)
      seen[#seen + 1] = table.concat({tostring(m:is_trigger()), tostring(m:is_switch()), tostring(m:is_rel_value()),
        tostring(m:is_abs_value()), m.int_value, tostring(m.boolean_value), m.value_min_scaling,
        m.value_max_scaling}, ' ')
    end }
  )");
  // at() throws if the script registered nothing, so a failed registration ends the test here and
  // does not read past the list.
  const TPtr<TScriptingTool::TMidiMapping> mapping = tool.LuaTool()->MidiMappings().at(0).first;
  // mSeen lists is_trigger, is_switch, is_rel_value, is_abs_value, int_value, boolean_value and
  // the two scalings. The four answers are not exclusive: an absolute value is also a switch, and
  // a trigger too when its boolean is set, while a relative value is trigger and switch whatever
  // the boolean says. A plain trigger is no switch.
  const struct {
    TMidiActionMessage::TType mType;
    bool mBoolean;
    const char* mSeen;
  } rows[] = {
      {TMidiActionMessage::kNone, false, "false false false false 7 false 0 1"},
      {TMidiActionMessage::kTrigger, false, "true false false false 7 false 0 1"},
      {TMidiActionMessage::kAbsoluteValue, false, "false true false true 7 false 0 1"},
      {TMidiActionMessage::kAbsoluteValue, true, "true true false true 7 true 0 1"},
      {TMidiActionMessage::kRelativeValue, false, "true true true false 7 false 0 1"},
      {TMidiActionMessage::kRelativeValue, true, "true true true false 7 true 0 1"},
  };
  for (const auto& row : rows) {
    // A new message for each row, so nothing carries over. The scalings are not set here, and the
    // 0 and 1 in the expected text are therefore the defaults of the message.
    TMidiActionMessage message;
    message.mType = row.mType;
    message.mValue = 7;
    message.mBooleanValue = row.mBoolean;
    mapping->Invoke(message);
    // Reads the latest entry. If the function failed before storing its text, this would show the
    // text of the row before, or nil in the first round.
    EXPECT_EQ(RunInTool(tool, "print(seen[#seen])"), row.mSeen) << row.mType << " " << row.mBoolean;
  }
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(LuaScriptingToolApiTest, RegistrationsCheckNameFormsDuplicatesAndFields) {
  TScriptingTool& tool = ApiTool("function f() end\n");
  // The rows run from top to bottom on one tool, and many depend on what earlier ones added or
  // removed, so a row can't be moved or dropped alone. Leading dashes are no part of a menu
  // entry's identity, though errors quote the name as given. Menu names need at least two parts
  // and key bindings exactly three: Global:Do and Global:Tools:Sub:Do are both refused. Fields are
  // checked before duplicates, as the key binding without invoke shows. For hooks the order of the
  // extensions counts, so wav, aif and aif, wav are two entries.
  const struct {
    const char* mChunk;
    const char* mPrinted;
  } rows[] = {
      {"try(t.add_menu_entry, t, {name = 'Main Menu:Tools:Foo', invoke = f})", "ok"},
      {"try(t.add_menu_entry, t, {name = '--- Main Menu:Tools:Foo', invoke = f})",
       "invalid menu entry: entry '--- Main Menu:Tools:Foo' was already added."},
      {"print(t:has_menu_entry('Main Menu:Tools:Foo'), t:has_menu_entry('--- Main Menu:Tools:Foo'))", "true\ttrue"},
      {"t:remove_menu_entry('--- Main Menu:Tools:Foo') print(t:has_menu_entry('Main Menu:Tools:Foo'))", "false"},
      {"try(t.remove_menu_entry, t, '-Gone:Foo')",
       "invalid menu entry: entry '-Gone:Foo' was not added and thus can not be removed."},
      {"try(t.add_menu_entry, t, {name = 'Tools', invoke = f})",
       "invalid menu entry: menu entries must have the form 'menu:optional_sub_menu:name'. leading, trailing or "
       "doubled colons are not allowed."},
      {"try(t.add_menu_entry, t, {name = ':Tools:Foo', invoke = f})",
       "invalid menu entry: menu entries must have the form 'menu:optional_sub_menu:name'. leading, trailing or "
       "doubled colons are not allowed."},
      {"try(t.add_menu_entry, t, {name = 'Tools:Foo:', invoke = f})",
       "invalid menu entry: menu entries must have the form 'menu:optional_sub_menu:name'. leading, trailing or "
       "doubled colons are not allowed."},
      {"try(t.add_menu_entry, t, {name = 'Tools::Foo', invoke = f})",
       "invalid menu entry: menu entries must have the form 'menu:optional_sub_menu:name'. leading, trailing or "
       "doubled colons are not allowed."},
      {"try(t.add_menu_entry, t, {name = 'Tools:Foo', invoke = f})", "ok"},
      {"try(t.add_menu_entry, t, {name = 5, invoke = f})",
       "invalid menu entry: every entry needs a valid 'name' (string) and 'invoke' (function) field."},
      {"try(t.add_menu_entry, t, {name = 'A:B', invoke = f, active = 1})",
       "invalid menu entry: 'active' or 'selected' should be functions or should not be specified."},
      {"try(t.add_keybinding, t, {name = 'Global:Tools:Do', invoke = f})", "ok"},
      {"try(t.add_keybinding, t, {name = 'Global:Tools:Do', invoke = f})",
       "invalid key binding entry: entry 'Global:Tools:Do' was already added."},
      {"try(t.add_keybinding, t, {name = 'Global:Do', invoke = f})",
       "invalid key binding entry: name should have the form 'scope:topic:name'. leading, trailing or doubled colons "
       "are also not allowed."},
      {"try(t.add_keybinding, t, {name = 'Global:Tools:Sub:Do', invoke = f})",
       "invalid key binding entry: name should have the form 'scope:topic:name'. leading, trailing or doubled colons "
       "are also not allowed."},
      {"try(t.add_keybinding, t, {name = 'Global:Tools:Do'})",
       "invalid key binding entry: a key binding needs a valid 'name' (string), and 'invoke' (function) field"},
      {"try(t.remove_keybinding, t, 'X:Y:Z')",
       "invalid key binding: entry 'X:Y:Z' was not added and thus can not be removed."},
      {"try(t.add_midi_mapping, t, {name = 'Foo', invoke = f})",
       "invalid midi mapping entry: entry names should at least specify one group, using ':' characters to "
       "separate. use the tools name as group if you can't come up with something useful."},
      {"try(t.add_midi_mapping, t, {name = 'Tool:Foo', invoke = f})", "ok"},
      {"try(t.add_midi_mapping, t, {name = 'Tool:Foo', invoke = f})",
       "invalid midi mapping entry: entry 'Tool:Foo' was already added."},
      {"try(t.add_midi_mapping, t, {invoke = f})",
       "invalid midi mapping entry: a midi mapping binding needs a valid 'name' (string), and 'invoke' (function) "
       "field"},
      {"try(t.remove_midi_mapping, t, 'Tool:Bar')",
       "invalid midi mapping: entry 'Tool:Bar' was not added and thus can not be removed."},
      {"try(t.add_file_import_hook, t, {category = 'sample', extensions = {'wav', 'aif'}, invoke = f})", "ok"},
      {"try(t.add_file_import_hook, t, {category = 'sample', extensions = {'aif', 'wav'}, invoke = f})", "ok"},
      {"try(t.add_file_import_hook, t, {category = 'sample', extensions = {'wav', 'aif'}, invoke = f})",
       "invalid file import hook: an entry with category 'sample' was already added."},
      {"try(t.add_file_import_hook, t, {category = 'sample', extensions = {5}, invoke = f})",
       "invalid file import hook 'extensions' entry: expected a table of strings."},
      {"try(t.add_file_import_hook, t, {category = 'sample', extensions = {}, invoke = f})",
       "invalid file import hook 'extensions' entry: expected a table with at least one string."},
      {"try(t.add_file_import_hook, t, {category = 'sample', extensions = 'wav', invoke = f})",
       "invalid file import hook entry: a file import hook needs a valid 'category' (string), 'extensions' (table of "
       "strings), and 'invoke' (function) field"},
      {"print(t:has_file_import_hook('sample', {'aif', 'wav'}), t:has_file_import_hook('sample', {'wav'}))",
       "true\tfalse"},
      {"t:remove_file_import_hook('sample', {'aif', 'wav'}) try(t.remove_file_import_hook, t, 'sample', {'aif', "
       "'wav'})",
       "invalid file import hook: an entry with category 'sample' and the given extensions was not added, and thus "
       "can not be removed."},
  };
  for (const auto& row : rows) {
    // Streams the chunk so that a failure shows which row it was; a row that breaks can make later
    // rows fail too.
    EXPECT_EQ(RunInTool(tool, row.mChunk), row.mPrinted) << row.mChunk;
  }
  const TLuaScriptingTool& lua = *tool.LuaTool();
  // What the rows leave behind: Tools:Foo is the one menu entry, since Main Menu:Tools:Foo was
  // added and removed again and the others were refused.
  EXPECT_EQ(lua.MenuEntries().size(), 1u);
  EXPECT_EQ(lua.KeyBindings().size(), 1u);
  // The scope is the first of the three parts of Global:Tools:Do.
  EXPECT_EQ(ScriptUtf8(lua.KeyBindings()[0].first->ScopeName()), "Global");
  EXPECT_EQ(lua.MidiMappings().size(), 1u);
  // An assertion, because the next lines index into the list and must not run when it is empty.
  ASSERT_EQ(lua.FileImportHooks().size(), 1u);
  EXPECT_EQ(lua.FileImportHooks()[0].first->Extensions().size(), 2u);
  // The hook with aif, wav was removed, so the one left must be wav, aif with its order kept. A
  // wrong match on removal would show as aif here.
  EXPECT_EQ(ScriptUtf8(lua.FileImportHooks()[0].first->Extensions()[0]), "wav");
}

TEST_F(LuaScriptingToolApiTest, HandlesInvokeTheirOwnFunctionsAfterEarlierOnesWereRemoved) {
  // Zero and Text probe how the results of active are read, and the two hooks differ in whether
  // their function returns something. The closures over name make the entries A, B and C tell
  // which of them ran.
  TScriptingTool& tool = ApiTool(R"(
    for _, name in ipairs({'A', 'B', 'C'}) do
      t:add_menu_entry { name = 'Main Menu:Tools:' .. name, invoke = function() journal('menu ' .. name) end }
    end
    t:add_menu_entry { name = 'Main Menu:Tools:Zero', invoke = function() journal('zero') end,
                       active = function() return 0 end }
    t:add_menu_entry { name = 'Main Menu:Tools:Text', invoke = function() journal('text') end,
                       active = function() return 'yes' end, selected = function() return true end }
    t:add_keybinding { name = 'Global:Tools:Key', invoke = function(repeated) journal('key ' .. tostring(repeated)) end }
    t:add_file_import_hook { category = 'sample', extensions = {'wav'}, invoke = function(path) journal(path) end }
    t:add_file_import_hook { category = 'song', extensions = {'xkvs'}, invoke = function(path) return true end }
  )");
  // Drops anything the load may have written to the journal, so the comparison at the end covers
  // just the calls below.
  TakeJournal();
  // Takes out the first entry, so the rest move up by one: B, C, Zero and Text now stand at 0 to
  // 3.
  RunInTool(tool, "t:remove_menu_entry('Main Menu:Tools:A')");
  const auto& entries = tool.LuaTool()->MenuEntries();
  ASSERT_EQ(entries.size(), 4u);
  // Indices follow the present position, not the one at registration: B was at 1 and now answers
  // 0.
  EXPECT_EQ(entries[0].first->Index(), 0);
  EXPECT_EQ(entries[1].first->Index(), 1);
  // C is invoked before B on purpose: a handle bound to its old position would run the wrong
  // function here, and the journal would show it.
  entries[1].first->Invoke();
  entries[0].first->Invoke();
  // 0 is true in Lua, but as the result of active it counts as inactive. Invoking an inactive
  // entry does nothing, which is why zero is missing from the journal below.
  EXPECT_FALSE(entries[2].first->IsActive());
  entries[2].first->Invoke();
  // A non-empty string counts as active, so the result need not be a boolean.
  EXPECT_TRUE(entries[3].first->IsActive());
  EXPECT_TRUE(entries[3].first->IsSelected());
  // B was registered without a selected function, and such an entry counts as not selected.
  EXPECT_FALSE(entries[0].first->IsSelected());
  entries[3].first->Invoke();

  const auto& bindings = tool.LuaTool()->KeyBindings();
  // The first argument reaches the script function as repeated. With true as the second argument
  // the function is not called at all, so the journal gets one key line from these two calls.
  bindings[0].first->Invoke(true, false);
  bindings[0].first->Invoke(false, true);
  const auto& hooks = tool.LuaTool()->FileImportHooks();
  // The function runs and journals the path, but it returns nothing, which counts as not imported.
  // The song hook returns true and so answers true.
  EXPECT_FALSE(hooks[0].first->Invoke(TString(u"/x/a.wav")));
  EXPECT_TRUE(hooks[1].first->Invoke(TString(u"/x/b.xkvs")));
  EXPECT_EQ(TakeJournal(), (TToolJournal{"menu C", "menu B", "text", "key true", "/x/a.wav"}));
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(LuaScriptingToolApiTest, FailingFunctionsShowOneBoxOfTheirKind) {
  // The functions fail in their own ways at run time, so loading the bundle succeeds and the boxes
  // come from the calls below. The MIDI function writes to the journal before it fails, which
  // allows counting its runs.
  TScriptingTool& tool = ApiTool(R"(
    t:add_menu_entry { name = 'Main Menu:Tools:Bad', invoke = function() error('invoke broke') end,
                       active = function() error('active broke') end }
    t:add_keybinding { name = 'Global:Tools:Bad', invoke = function() error('key broke') end }
    t:add_midi_mapping { name = 'Tool:Bad', invoke = function() journal('midi') error('midi broke') end }
    t:add_file_import_hook { category = 'sample', extensions = {'wav'}, invoke = function() error('hook broke') end }
  )");
  TakeJournal();
  const std::string bundle = ScriptUtf8(tool.BundlePath().Path());
  // Returns the text of the one pending box and empties the list for the next call. With no box or
  // several it returns their count instead, so a mismatch reads as boxes: 2 and the list is not
  // touched.
  const auto takeBox = [&]() -> std::string {
    if (mBoxes.size() != 1) {
      return "boxes: " + std::to_string(mBoxes.size());
    }
    EXPECT_EQ(mBoxes[0].mCaption, "Scripting Tool Error");
    std::string text = std::exchange(mBoxes, {})[0].mText;
    // Cuts at the last blank line, which separates the error details from the fixed text. The
    // expected texts hold a blank line of their own, so searching from the front would cut too
    // early.
    const std::size_t details = text.rfind("\n\n");
    return text.substr(0, details);
  };
  const TLuaScriptingTool& lua = *tool.LuaTool();
  const auto& entry = lua.MenuEntries()[0].first;
  // A failing active function leaves the entry active, so the user can still invoke it.
  EXPECT_TRUE(entry->IsActive());
  EXPECT_EQ(takeBox(), "'" + bundle + "' failed to execute.\n\nPlease contact the author (Ann) for assistance...");
  // The failure of active is shown once per entry. The second call still answers true, but must
  // stay silent, as active may be asked again and again.
  EXPECT_TRUE(entry->IsActive());
  EXPECT_TRUE(mBoxes.empty());
  // The failure of active does not silence invoke: it still runs and shows a box with the wording
  // for menu entry functions.
  entry->Invoke();
  EXPECT_EQ(takeBox(), "'" + bundle + "' failed to execute in one of its menu entry functions.\n\nPlease contact the "
                                      "author (Ann) for assistance...");
  lua.KeyBindings()[0].first->Invoke(false, false);
  EXPECT_EQ(takeBox(), "'" + bundle + "' failed to execute in one of its key binding functions.\n\nPlease contact "
                                      "the author (Ann) for assistance...");
  const TMidiActionMessage message;
  // The first failure disables the mapping. The second Invoke below neither runs the function nor
  // shows a box, so the journal holds midi once.
  lua.MidiMappings()[0].first->Invoke(message);
  EXPECT_EQ(takeBox(), "'" + bundle + "' failed to execute in one of its midi mapping functions. The MIDI mapping "
                                      "will be disabled to prevent further errors.\n\nPlease contact the author (Ann) "
                                      "for assistance...");
  lua.MidiMappings()[0].first->Invoke(message);
  EXPECT_TRUE(mBoxes.empty());
  EXPECT_EQ(TakeJournal(), (TToolJournal{"midi"}));
  // A hook that fails answers false, the same as one that did not import the file.
  EXPECT_FALSE(lua.FileImportHooks()[0].first->Invoke(TString(u"/x/a.wav")));
  EXPECT_EQ(takeBox(), "'" + bundle + "' failed to execute in one of its file import hooks.\n\nPlease contact the "
                                      "author (Ann) for assistance...");
}

TEST_F(LuaScriptingToolApiTest, OnlyRegistrationsAfterMainLuaRequestRebuildsAndABurstRequestsOneOfEach) {
  using TMenuCommand = TInvokeApplicationFunctionCommand<&TApplication::RebuildMenu>;
  using TKeysCommand = TInvokeApplicationFunctionCommand<&TApplication::RebuildKeybindings>;
  using TMidiCommand = TInvokeScriptingToolApplicationFunctionCommand<&TScriptingToolApplication::RebuildMidiMappings>;
  using THooksCommand =
      TInvokeScriptingToolApplicationFunctionCommand<&TScriptingToolApplication::RebuildFileImportHooks>;
  // Counts the queued rebuild commands in the order menu, key bindings, MIDI mappings, file import
  // hooks.
  const auto pending = [&] {
    return std::vector<int>{TMenuCommand::PendingCount(), TKeysCommand::PendingCount(), TMidiCommand::PendingCount(),
                            THooksCommand::PendingCount()};
  };
  // Runs what is still queued from before, so that the zeros after the load speak for this tool
  // alone.
  PumpUntilIdle();
  // The Early registrations run while the main script is loading. Those inside Burst run when the
  // test invokes that entry, which is after loading: an add and a remove for the menu, one key
  // binding, ten MIDI mappings and one hook.
  TScriptingTool& tool = ApiTool(R"(
    function f() end
    t:add_menu_entry { name = 'Main Menu:Tools:Early', invoke = f }
    t:add_keybinding { name = 'Global:Tools:Early', invoke = f }
    t:add_midi_mapping { name = 'Tool:Early', invoke = f }
    t:add_file_import_hook { category = 'early', extensions = {'x'}, invoke = f }
    t:add_menu_entry { name = 'Main Menu:Tools:Burst', invoke = function()
      t:add_menu_entry { name = 'Main Menu:Tools:Late', invoke = f }
      t:add_keybinding { name = 'Global:Tools:Late', invoke = f }
      for i = 1, 10 do t:add_midi_mapping { name = 'Tool:Late' .. i, invoke = f } end
      t:add_file_import_hook { category = 'late', extensions = {'x'}, invoke = f }
      t:remove_menu_entry('Main Menu:Tools:Early')
    end }
  )");
  // Registrations made while the main script runs queue no rebuild of their own.
  EXPECT_EQ(pending(), (std::vector<int>{0, 0, 0, 0}));
  // Clears the fixture's counters, so that what they show later comes from the burst.
  mApplication->mKeyRegistrations = mApplication->mMidiRebuilds = mApplication->mHookRebuilds = 0;
  // Burst is the last menu entry the main script adds, so back() finds it.
  tool.LuaTool()->MenuEntries().back().first->Invoke();
  // One command of each kind is pending: ten new MIDI mappings ask for one rebuild, and so do the
  // menu's add and remove together.
  EXPECT_EQ(pending(), (std::vector<int>{1, 1, 1, 1}));
  PumpUntilIdle();
  EXPECT_EQ(pending(), (std::vector<int>{0, 0, 0, 0}));
  // One pending command must also lead to one rebuild when it runs. The menu has no counter
  // checked here; its proof is the pending count going from 1 to 0.
  EXPECT_EQ(mApplication->mKeyRegistrations, 1);
  EXPECT_EQ(mApplication->mMidiRebuilds, 1);
  EXPECT_EQ(mApplication->mHookRebuilds, 1);
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(LuaScriptingToolApiTest, HandlesThatOutliveTheirToolAnswerInactiveAndDoNothing) {
  // The tool sits in a pointer of the test's own, because ApiTool hands out a mere reference and
  // this test has to decide when the tool goes.
  TPtr<TScriptingTool> tool(new TScriptingTool(ScriptText(WriteBundle("com.ann.handles", std::string(kApiPrelude) + R"(
    t:add_menu_entry { name = 'Main Menu:Tools:M', invoke = function() journal('menu') end }
    t:add_keybinding { name = 'Global:Tools:K', invoke = function() journal('key') end }
    t:add_midi_mapping { name = 'Tool:M', invoke = function() journal('midi') end }
    t:add_file_import_hook { category = 'c', extensions = {'x'}, invoke = function() journal('hook') return true end }
  )"))));
  ASSERT_TRUE(tool->Load(kApiVersion));
  // This reference points into the tool and must not be used once tool is reset. The handles are
  // therefore copied into counted pointers first.
  const TLuaScriptingTool& lua = *tool->LuaTool();
  const TPtr<TScriptingTool::TMenuEntry> menu = lua.MenuEntries()[0].first;
  const TPtr<TScriptingTool::TKeyBinding> key = lua.KeyBindings()[0].first;
  const TPtr<TScriptingTool::TMidiMapping> midi = lua.MidiMappings()[0].first;
  const TPtr<TScriptingTool::TFileImportHook> hook = lua.FileImportHooks()[0].first;
  TakeJournal();
  // From here on the handles have no tool behind them. They must notice this by themselves, as
  // application code may still hold them.
  tool = nullptr;
  EXPECT_FALSE(menu->IsActive());
  menu->Invoke();
  key->Invoke(false, false);
  midi->Invoke(TMidiActionMessage());
  // The script function would return true, so false shows that it was not called. The empty
  // journal below confirms the same for the other three.
  EXPECT_FALSE(hook->Invoke(TString(u"/x/a.x")));
  EXPECT_EQ(TakeJournal(), TToolJournal{});
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(LuaScriptingToolApiTest, InvokingAnActionNamesTheDocumentsOpenUndoStep) {
  // The functions do nothing, so a name that appears on the undo step comes from the invocation
  // itself.
  TScriptingTool& tool = ApiTool(R"(
    local function f() end
    t:add_menu_entry { name = '-- Main Menu:Tools:Sub:Menu Action', invoke = f }
    t:add_keybinding { name = 'Global:Tools:Key Action', invoke = f }
    t:add_midi_mapping { name = 'Tool:Group:Midi Action', invoke = f }
    t:add_file_import_hook { category = 'sample', extensions = {'wav'}, invoke = f }
  )");
  TTestAppDocument* document = new TTestAppDocument();
  mApplication->SetDocument(document);
  const TLuaScriptingTool& lua = *tool.LuaTool();
  // Menu entries, key bindings and MIDI mappings give the last part of their name, so leading
  // dashes, scope and groups drop out: Tool:Group:Midi Action becomes Midi Action. A hook has no
  // name and uses its category, as in Import sample.
  const std::vector<std::pair<std::function<void()>, std::string>> rows = {
      {[&] { lua.MenuEntries()[0].first->Invoke(); }, "Menu Action"},
      {[&] { lua.KeyBindings()[0].first->Invoke(false, false); }, "Key Action"},
      {[&] { lua.MidiMappings()[0].first->Invoke(TMidiActionMessage()); }, "Midi Action"},
      {[&] { lua.FileImportHooks()[0].first->Invoke(TString(u"/x/a.wav")); }, "Import sample"},
  };
  for (const auto& [invoke, name] : rows) {
    // The step has to be open before the action runs, because its name is put on the open step.
    // Ending it in each round gives the next action a step of its own.
    document->BeginManeuver(this);
    invoke();
    // Stops the test if the action closed the step, since the next line dereferences it.
    ASSERT_NE(document->OpenManeuver(), nullptr);
    EXPECT_EQ(ScriptUtf8(document->OpenManeuver()->Name()), name);
    document->EndManeuver();
  }
  EXPECT_TRUE(mBoxes.empty());
}
