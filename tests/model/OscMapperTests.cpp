// The song's OSC mapper: the action script run through a LuaJIT engine of the test hook (its
// messages, where it is found and its failure boxes), the arguments handed to
// "process_message", the log and its bound, and the undo step of a handled message.

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/folders/UserSettings.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/model/ActionScriptTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string OscUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

using TArguments = std::vector<TOscMapper::TArgument>;

// Records every received call: "address|tag=value,tag=value" with values through tostring,
// strings as their length and bytes in hex.
const char* const kOscRecordingScript = R"(
function available_messages()
  return {
    { name = "/a", arguments = { "number", "string" }, description = "A" },
    { name = "/b", description = "B" },
  }
end
calls = {}
local function text(value)
  if type(value) == "string" then
    return "#" .. #value .. ":" .. (value:gsub(".", function(c) return string.format("%02X", c:byte()) end))
  end
  return tostring(value)
end
function process_message(address, arguments)
  local parts = {}
  for index, argument in ipairs(arguments) do
    parts[#parts + 1] = argument.tag .. "=" .. text(argument.value)
  end
  calls[#calls + 1] = address .. "|" .. table.concat(parts, ",") .. "|" .. #arguments
  local rename = rawget(_G, "song_rename")
  if rename then rename(address) end
  return address == "/handled"
end
)";

// The song owns the mapper, and the script is loaded while the song is made. A test therefore
// writes its script files and sets the switch before NewSong(); doing so afterwards would leave
// the mapper of that song unchanged.
class OscMapperTest : public ActionScriptTest {
protected:
  OscMapperTest() : ActionScriptTest(EMapping::kOsc, "GlobalOscActions.lua") {}
  TOscMapper& Mapper() const { return mSong->OscMapper(); }
  // Joins a message's name and its argument types with spaces, as in "/a number string".
  // Descriptions are left out and have to be compared separately.
  static std::vector<std::string> Names(const std::vector<TOscMapper::TMessageDescription>& messages) {
    std::vector<std::string> names;
    for (const TOscMapper::TMessageDescription& message : messages) {
      std::string name = OscUtf8(message.mName);
      for (const TString& argument : message.mArguments) {
        name += " " + OscUtf8(argument);
      }
      names.push_back(name);
    }
    return names;
  }
  // Puts the kind's number before the text: 0 is a server status, 1 a handled message and 2 one
  // that was not handled. The log runs from newest to oldest, so front() is the latest entry.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const TOscMapper::TLogEntry& entry : Mapper().Log()) {
      texts.push_back(std::to_string(entry.mKind) + " " + OscUtf8(entry.mText));
    }
    return texts;
  }
  // The data are the argument's raw bytes, highest first as OSC sends them. Tags such as T, F and
  // N, whose meaning lies in the tag alone, have none.
  static TOscMapper::TArgument Argument(char tag, std::vector<uint8_t> data = {}) {
    return TOscMapper::TArgument{tag, std::move(data)};
  }
  static std::vector<TOscMapper::TMessageDescription> BuiltIns() {
    return {{TString(u"/transport/start"), {}, TString(u"Start playback")},
            {TString(u"/song/bpm"), {TString(u"number")}, TString(u"Tempo")}};
  }
};

// ---- the script

TEST_F(OscMapperTest, WithTheSwitchOffMessagesAreOnlyLogged) {
  // The script is there, so it is the switch alone that keeps the engine from being made.
  WriteInstalledScript(kOscRecordingScript);
  SetOscSwitch(false);
  mSong = NewSong();
  EXPECT_FALSE(Mapper().HasScriptingEngine());
  // The hook notes the options of each engine it is asked for; an empty list means that none was
  // requested.
  EXPECT_TRUE(mHook.mOptionMasks.empty());
  Mapper().SetBuiltInMessages(BuiltIns());
  EXPECT_EQ(Mapper().AllMessages(), BuiltIns());
  Mapper().ProcessMessage(TString(u"/a"), {Argument('T')}, false);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"2 /a (1 arguments)"});
  // Having no engine because of the switch is no failure and tells the user nothing.
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(OscMapperTest, TheScriptsMessagesComeBeforeTheBuiltInOnes) {
  WriteInstalledScript(kOscRecordingScript);
  std::vector<std::string> logged;
  // The observer lambda captures nothing, so it reaches the local list through a static pointer.
  static std::vector<std::string>* sLogged = nullptr;
  sLogged = &logged;
  SetLogEntryObserver([](const TString& category, const TString& text) {
    // Making a song may log under other categories too; only the mapper's entries count here.
    if (OscUtf8(category) == "Osc") {
      sLogged->push_back(OscUtf8(text));
    }
  });
  mSong = NewSong();
  // Taken off at once, as the list it writes to lives only as long as this test.
  SetLogEntryObserver(nullptr);
  ASSERT_TRUE(Mapper().HasScriptingEngine());
  EXPECT_EQ(mHook.mOptionMasks, std::vector<int>{31});
  EXPECT_EQ(logged, std::vector<std::string>{"Loading OSC actions from file '" + mResourceFolder +
                                             "Scripts/GlobalOscActions.lua'..."});
  EXPECT_EQ(Names(Mapper().AllMessages()), (std::vector<std::string>{"/a number string", "/b"}));
  // The built-in messages are added to what the script gave, after it, and do not replace it.
  Mapper().SetBuiltInMessages(BuiltIns());
  EXPECT_EQ(Names(Mapper().AllMessages()),
            (std::vector<std::string>{"/a number string", "/b", "/transport/start", "/song/bpm number"}));
  EXPECT_EQ(OscUtf8(Mapper().AllMessages()[0].mDescription), "A");
  // In strict mode merely reading an undefined global raises an error. That is why the recording
  // script looks for song_rename with rawget.
  EXPECT_EQ(Engine().GlobalText("pcall(function() return undefined_name end)"), "false") << "strict mode";
  EXPECT_EQ(Engine().mCallDepth, 0);
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(OscMapperTest, ACustomScriptWinsOverTheInstalledOne) {
  WriteInstalledScript(kOscRecordingScript);
  WriteCustomScript("function available_messages() return { { name = '/custom', description = 'C' } } end");
  mSong = NewSong();
  // The custom script replaces the installed one entirely: the messages /a and /b of the installed
  // script are not merged in.
  EXPECT_EQ(Names(Mapper().AllMessages()), std::vector<std::string>{"/custom"});
}

TEST_F(OscMapperTest, ScriptFailuresGiveTheirBoxes) {
  const std::string prefix = "function available_messages() return ";
  // For each case, the files present, whether an engine remains, the script messages that survive
  // and the start of the expected box.
  struct TCase {
    const char* name;
    std::string installed;
    std::string custom;
    bool engine;
    std::vector<std::string> messages;
    std::string box;  // the start of the one box; empty for none
  };
  const std::string installedPath = InstalledScriptPath();
  // Two kinds of failure differ. A script that is missing or fails while it runs leaves no engine,
  // and a failing custom script does not fall back to the installed one. A script that runs but
  // describes its messages badly keeps its engine and the entries read before the bad one: with a
  // number among the arguments of /b, /a stays and /b is dropped whole. The metatable case raises
  // an error if __index is called, which would give another text than the one expected.
  const TCase cases[] = {
      {"missing", "", "", false, {},
       "Could not find the applications default OSC actions script (GlobalOscActions.lua).\nOSC mappings will not "
       "be available. Please try reinstalling the application."},
      {"installed fails", "error('broken')", "", false, {},
       "Failed to initialize the internal OSC actions script. OSC mapping actions may not be available. Please try "
       "reinstalling the application.\n\n"},
      {"custom fails", kOscRecordingScript, "local x = nil\nx()", false, {},
       "Failed to initialize custom OSC actions from the user preferences: '" + mCustomScript +
           "'.\n\nThe script either contains errors or the file is out of date, was written for an older version "
           "of Korvane Lumbo.\n\nIn case it's out of date, use the applications default OSC mapping script at '" +
           installedPath + "' as new template, remove the file, or fix the errors listed below.\n\nScript Error:\n"},
      {"no table", "function available_messages() return nil end", "", true, {},
       "Failed to initialize the internal OSC actions script (available_messages return nil). OSC actions may not "
       "be available. Please try reinstalling the application."},
      {"no function", "x = 1", "", true, {},
       "Failed to initialize the internal OSC actions script. OSC mapping actions may not be available. Please try "
       "reinstalling the application.\n\n"},
      {"a number in arguments", prefix +
           "{ { name = '/a', description = 'A' }, { name = '/b', arguments = { 'x', 3 }, description = 'B' } } end",
       "", true, {"/a"},
       "Failed to initialize the internal OSC actions script (available_messages contains an invalid argument). OSC "
       "mappings may not be available. Please try reinstalling the application."},
      {"a name that is no string", prefix + "{ { name = '/a', description = 'A' }, { name = 7, description = 'B' } } end",
       "", true, {"/a"},
       "Failed to initialize the internal OSC actions script (available_messages contains invalid values). OSC "
       "mappings may not be available. Please try reinstalling the application."},
      {"no description", prefix + "{ { name = '/a' } } end", "", true, {},
       "Failed to initialize the internal OSC actions script (available_messages contains invalid values)."},
      {"an entry that is no table", prefix + "{ 'x' } end", "", true, {},
       "Failed to initialize the internal OSC actions script (available_messages contains invalid values)."},
      {"arguments that are no table", prefix + "{ { name = '/a', arguments = 'x', description = 'A' } } end", "", true,
       {"/a"}, ""},
      {"a metatable is not consulted",
       "local entry = setmetatable({}, { __index = function() error('called') end })\n" + prefix + "{ entry } end",
       "", true, {},
       "Failed to initialize the internal OSC actions script (available_messages contains invalid values)."},
  };
  for (const TCase& test : cases) {
    // Each case starts with neither file, so that no script of the case before is found.
    std::filesystem::remove(installedPath);
    std::filesystem::remove(mCustomScript);
    if (!test.installed.empty()) {
      WriteInstalledScript(test.installed);
    }
    if (!test.custom.empty()) {
      WriteCustomScript(test.custom);
    }
    mBoxes.clear();
    mCaptions.clear();
    // Making a new song loads the scripts again and brings up the box, if there is one; the lists
    // are therefore cleared just before.
    mSong = NewSong();
    Mapper().SetBuiltInMessages(BuiltIns());
    EXPECT_EQ(Mapper().HasScriptingEngine(), test.engine) << test.name;
    std::vector<std::string> expected = test.messages;
    // The built-in messages are available in every case, whatever became of the script.
    expected.insert(expected.end(), {"/transport/start", "/song/bpm number"});
    EXPECT_EQ(Names(Mapper().AllMessages()), expected) << test.name;
    // Arguments that are no table are the one case without a box: the message is kept, with no
    // arguments.
    if (test.box.empty()) {
      EXPECT_TRUE(mBoxes.empty()) << test.name;
      continue;
    }
    ASSERT_EQ(mBoxes.size(), 1u) << test.name;
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the text. The rest, such as the Lua error at the end, is not compared.
    EXPECT_EQ(mBoxes[0].rfind(test.box, 0), 0u) << test.name << ": " << mBoxes[0];
    EXPECT_EQ(mCaptions[0], "Korvane Lumbo") << test.name;
  }
}

// ---- messages

TEST_F(OscMapperTest, TheLogNamesTheAddressAndTheArgumentCount) {
  WriteInstalledScript(kOscRecordingScript);
  mSong = NewSong();
  const TArguments three = {Argument('T'), Argument('F'), Argument('N')};
  Mapper().ProcessMessage(TString(u"/x"), {}, false);
  Mapper().ProcessMessage(TString(u"/x"), three, false);
  Mapper().ProcessMessage(TString(u"/x"), {Argument('I')}, false);
  Mapper().ProcessMessage(TString(u"/handled"), {}, false);
  // Newest first, the reverse of the calls above. The count in brackets is left out when there are
  // no arguments. /handled is of kind 1 because the script returned true for it.
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"1 /handled", "2 /x (1 arguments)", "2 /x (3 arguments)", "2 /x"}));

  // A message a built-in handler took never reaches the script.
  Mapper().ProcessMessage(TString(u"/transport/start"), {}, true);
  EXPECT_EQ(LogTexts().front(), "1 /transport/start");
  // Five messages were processed, but the script saw only the first four.
  EXPECT_EQ(Engine().GlobalText("#calls"), "4");
  // Lua counts from 1, so this is the second message. The nil value of N does not shorten the
  // list, because each argument is a table of its own that holds at least the tag.
  EXPECT_EQ(Engine().GlobalText("calls[2]"), "/x|T=true,F=false,N=nil|3");
}

TEST_F(OscMapperTest, ArgumentsReachTheScriptInTheirOrderAndForm) {
  WriteInstalledScript(kOscRecordingScript);
  mSong = NewSong();
  struct TCase {
    const char* name;
    TArguments arguments;
    std::string call;
  };
  // Numbers are read with the highest byte first: FF FF FF FE is -2, and the four bytes of m are
  // one number, 0x00903C7F = 9452671. For c the byte E9 is taken as signed, 233 - 256 = -23.
  // Strings and blobs arrive with their length, so a zero byte inside does not end them. r carries
  // bytes but gives nil, and so does an i of two bytes instead of four; the argument itself still
  // counts.
  const TCase cases[] = {
      {"i f s b",
       {Argument('i', {0xFF, 0xFF, 0xFF, 0xFE}), Argument('f', {0x3F, 0xC0, 0x00, 0x00}),
        Argument('s', {'h', 'i'}), Argument('b', {0x00, 0x01, 0x00, 0xFF, 0x7F})},
       "/m|i=-2,f=1.5,s=#2:6869,b=#5:000100FF7F|4"},
      {"m", {Argument('m', {0x00, 0x90, 0x3C, 0x7F})}, "/m|m=9452671|1"},
      {"c", {Argument('c', {0x00, 0x00, 0x00, 0xE9})}, "/m|c=-23|1"},
      {"h t d",
       {Argument('h', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}), Argument('t', {0, 0, 0, 1, 0, 0, 0, 0}),
        Argument('d', {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18})},
       "/m|h=-3,t=4294967296,d=3.1415926535898|3"},
      {"S with a zero inside, an empty string", {Argument('S', {'a', 0, 'b'}), Argument('s')},
       "/m|S=#3:610062,s=#0:|2"},
      {"N I r carry no value", {Argument('N'), Argument('I'), Argument('r', {1, 2, 3, 4})}, "/m|N=nil,I=nil,r=nil|3"},
      {"a number of the wrong size has no value", {Argument('i', {1, 2})}, "/m|i=nil|1"},
  };
  // The engine and its calls table serve all the cases, so the index has to go on counting from
  // case to case. It is raised before use because Lua tables start at 1.
  int call = 0;
  for (const TCase& test : cases) {
    Mapper().ProcessMessage(TString(u"/m"), test.arguments, false);
    ++call;
    EXPECT_EQ(Engine().GlobalText(("calls[" + std::to_string(call) + "]").c_str()), test.call) << test.name;
  }
  EXPECT_TRUE(Engine().mReported.empty());
  EXPECT_EQ(Engine().mCallDepth, 0);
}

TEST_F(OscMapperTest, ScriptErrorsAreReportedAndTheMessageIsNotHandled) {
  WriteInstalledScript(kOscRecordingScript);
  mSong = NewSong();
  // The definitions below are run in the engine of the living song. Each replaces process_message
  // in place, and no new song is needed.
  lua_State* state = Engine().LuaState();
  struct TCase {
    const char* name;
    const char* definition;
    std::string reported;
  };
  const TCase cases[] = {
      {"returns nothing", "function process_message() end",
       "OSC: 'process_message' must return a boolean, but returned a 'nil' for the message '/e'."},
      {"returns a number", "function process_message() return 1 end",
       "OSC: 'process_message' must return a boolean, but returned a 'number' for the message '/e'."},
      {"raises", "function process_message() error('failed here') end", "failed here"},
      {"is undefined", "process_message = nil", "attempt to call a nil value"},
  };
  for (const TCase& test : cases) {
    ASSERT_EQ(luaL_dostring(state, test.definition), 0) << test.name;
    // Emptied before each message, so that exactly one report has to come from this one.
    Engine().mReported.clear();
    Mapper().ProcessMessage(TString(u"/e"), {}, false);
    ASSERT_EQ(Engine().mReported.size(), 1u) << test.name;
    // Only a part is looked for, because Lua puts the place in the script before an error's text.
    EXPECT_NE(Engine().mReported[0].find(test.reported), std::string::npos) << test.name << ": " << Engine().mReported[0];
    // A failed call counts as not handled, and the message is logged all the same.
    EXPECT_EQ(LogTexts().front(), "2 /e") << test.name;
    EXPECT_EQ(Engine().mCallDepth, 0) << test.name;
    // An empty Lua stack shows that neither the wrong result nor the error was left behind;
    // leftovers would pile up with each message.
    EXPECT_EQ(lua_gettop(state), 0) << test.name;
  }
  // Errors while a message is handled go to the engine's report and open no box, unlike those
  // while the script is loaded.
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(OscMapperTest, EverythingTheScriptChangesForOneMessageIsOneUndoStep) {
  WriteInstalledScript(kOscRecordingScript);
  mSong = NewSong();
  mSong->InsertTrack(0);
  // Gives the script the function song_rename, which it calls with the address as the new name. It
  // needs the engine and so comes after NewSong().
  RegisterSongRename();
  const std::string before = OscUtf8(mSong->Tracks().At(0)->mName.Value());
  // Inserting the track above must not count among the steps.
  mSong->ClearUndoHistory();

  Mapper().ProcessMessage(TString(u"/handled"), {}, false);
  EXPECT_EQ(OscUtf8(mSong->Tracks().At(0)->mName.Value()), "/handled");
  EXPECT_EQ(UndoStepCount(*mSong), 1);
  mSong->Undo();
  EXPECT_EQ(OscUtf8(mSong->Tracks().At(0)->mName.Value()), before);
  // The one undo has to take back more than the name: the colour blend must not be left at 3
  // either.
  EXPECT_NE(mSong->Tracks().At(0)->mColorBlend.Value(), 3);
}

// ---- the log

TEST_F(OscMapperTest, TheLogKeepsTheNewestEntriesAndTellsAroundEach) {
  // The log works without a script engine, so none is made here.
  SetOscSwitch(false);
  mSong = NewSong();
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  Mapper().LogChangedObservable().AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  // Only what is sent from here on is compared.
  observer->Clear();
  Mapper().AddLogEntry(TOscMapper::kLogServerStatus, TString(u"Starting Server..."));
  // One new entry gives two notifications, one on each side of the change.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{2, 3}));
  // With the entry before the loop and the message after it, this adds seven more than the log
  // holds. "Starting Server..." is thus among those dropped, and the oldest one left is a status
  // from the loop.
  for (int i = 0; i < TOscMapper::kMaxLogEntries + 5; ++i) {
    Mapper().AddLogEntry(TOscMapper::kLogServerStatus, TString(u"Server is up and running."));
  }
  Mapper().ProcessMessage(TString(u"/last"), {}, false);
  EXPECT_EQ(Mapper().Log().size(), static_cast<std::size_t>(TOscMapper::kMaxLogEntries));
  EXPECT_EQ(LogTexts().front(), "2 /last");
  EXPECT_EQ(LogTexts().back(), "0 Server is up and running.") << "the oldest went first";
  // Unhooked before the observer goes out of scope, since the mapper lives on with the song.
  Mapper().LogChangedObservable().RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);

  Mapper().mServerRunning = true;
  EXPECT_TRUE(Mapper().mServerRunning.Value());
}

}  // namespace
