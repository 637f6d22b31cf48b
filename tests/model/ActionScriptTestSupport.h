#pragma once

// What the tests of the song's two action-script mappings share: a LuaJIT test engine hook, a
// resource folder of the test's own whose "Scripts" holds the installed script, the custom
// copy's place in the user settings, the error boxes shown, and the two process-wide script
// switches, of which only the mapping under test is on (the other's script is another test's).

#include "base/desktop/MessageBoxes.h"
#include "base/folders/UserSettings.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/model/LuaTestScriptingEngine.h"
#include "tests/model/SongTestSupport.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class ActionScriptTest : public SongTest {
protected:
  enum class EMapping { kMidi, kOsc };

  ActionScriptTest(EMapping mapping, const char* scriptName) : mMapping(mapping), mScriptName(scriptName) {}

  void SetUp() override {
    SongTest::SetUp();
    mResourceFolder = TemporaryFolder() + "ActionScriptResources/";
    std::filesystem::create_directories(mResourceFolder + "Scripts");
    mResourceVariable = std::make_unique<TScopedVariable>("LUMBO_RESOURCE_DIR", mResourceFolder);
    mCustomScript = Utf8(UserSettingsDirectory().Path()) + "Scripts/" + mScriptName;
    mMidiSwitchBefore = IsMidiActionScriptSwitchOn();
    mOscSwitchBefore = IsOscSwitchOn();
    SetMidiActionScriptSwitch(mMapping == EMapping::kMidi);
    SetOscSwitch(mMapping == EMapping::kOsc);
    SetMessageBoxHandler([this](TString&, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(Utf8(text));
      mCaptions.push_back(Utf8(caption));
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    mSong = nullptr;
    SetMidiActionScriptSwitch(mMidiSwitchBefore);
    SetOscSwitch(mOscSwitchBefore);
    std::filesystem::remove(mCustomScript);
    mResourceVariable.reset();
    SongTest::TearDown();
  }

  std::string InstalledScriptPath() const { return mResourceFolder + "Scripts/" + mScriptName; }
  void WriteInstalledScript(const std::string& text) const { std::ofstream(InstalledScriptPath()) << text; }
  void WriteCustomScript(const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(mCustomScript).parent_path());
    std::ofstream(mCustomScript) << text;
  }
  TLuaTestScriptingEngine& Engine() const { return *mHook.LastEngine(); }
  // The global "song_rename"(name) of the engine: names the song's track 0 and sets its colour
  // blend to 3, two changes for one undo step.
  void RegisterSongRename() const {
    lua_State* state = Engine().LuaState();
    lua_pushlightuserdata(state, mSong.Get());
    lua_pushcclosure(
        state,
        [](lua_State* lua) {
          auto* song = static_cast<TKorvaneSong*>(lua_touserdata(lua, lua_upvalueindex(1)));
          song->Tracks().At(0)->mName = TString(lua_tostring(lua, 1), TString::kEncodingUtf8);
          song->Tracks().At(0)->mColorBlend = 3;
          return 0;
        },
        1);
    lua_setglobal(state, "song_rename");
  }

  TLuaTestScriptingHook mHook;
  TPtr<TKorvaneSong> mSong;
  std::string mResourceFolder;
  std::string mCustomScript;
  std::unique_ptr<TScopedVariable> mResourceVariable;
  std::vector<std::string> mBoxes;
  std::vector<std::string> mCaptions;

private:
  EMapping mMapping;
  std::string mScriptName;
  bool mMidiSwitchBefore = true;
  bool mOscSwitchBefore = true;
};
