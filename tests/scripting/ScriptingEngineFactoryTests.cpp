// The model's engine hook filled by the scripting layer: engines made through it are real
// scripting engines, and the song's MIDI action mapper runs its script on one.

#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "model/hooks/ScriptingEngineHook.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/ScriptingEngineFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string FactoryUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Gives songs a temporary resource folder to read their scripts from, collects message box texts
// in mBoxes and restores the global switches afterwards.
class EngineFactoryTest : public SongTest {
protected:
  // Tests must make their songs after this, since a song picks up switches, resource folder and
  // factory when it is created. The OSC switch goes off so that the MIDI script alone brings an
  // engine into a song, and the test of the OSC script turns the two round.
  void SetUp() override {
    SongTest::SetUp();
    mResources = TemporaryFolder() + "FactoryResources/";
    std::filesystem::create_directories(mResources + "Scripts");
    mResourceVariable = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mResources);
    mSwitchBefore = IsMidiActionScriptSwitchOn();
    SetMidiActionScriptSwitch(true);
    mOscSwitchBefore = IsOscSwitchOn();
    SetOscSwitch(false);
    SetMessageBoxHandler([this](TString&, int, const TString& text, const TString&, const std::vector<TString>&,
                                const TString&) { mBoxes.push_back(FactoryUtf8(text)); });
    RegisterScriptingEngineFactory();
  }
  // The song goes before the switches and the resource folder it was made with are put back. The
  // message box handler captures this fixture, so it must be unset before the fixture dies.
  // Unregistering the factory can happen twice, because one test does so itself.
  void TearDown() override {
    UnregisterScriptingEngineFactory();
    SetMessageBoxHandler(nullptr);
    mSong = nullptr;
    SetMidiActionScriptSwitch(mSwitchBefore);
    SetOscSwitch(mOscSwitchBefore);
    mResourceVariable.reset();
    SongTest::TearDown();
  }
  // Replaces the whole script. The temporary stream closes at the end of the statement, so a song
  // made next reads the full text.
  void WriteActionScript(const std::string& text) const {
    std::ofstream(mResources + "Scripts/GlobalMidiActions.lua") << text;
  }

  TPtr<TKorvaneSong> mSong;
  std::string mResources;
  std::unique_ptr<TScopedVariable> mResourceVariable;
  std::vector<std::string> mBoxes;
  bool mSwitchBefore = true;
  bool mOscSwitchBefore = true;
};

TEST_F(EngineFactoryTest, TheHookMakesScriptingEnginesWithTheMask) {
  TScriptingEngineHook* hook = TScriptingEngineHook::Instance();
  ASSERT_NE(hook, nullptr);
  const TPtr<TScriptingEngineAccess> access = hook->CreateEngine(TScriptingEngineAccess::kAllOptions);
  // The hook hands out the model's interface; the cast gives null if the factory had made some
  // other kind of engine.
  auto* engine = dynamic_cast<TScriptingEngine*>(access.Get());
  ASSERT_NE(engine, nullptr);
  // 31 is 1 + 2 + 4 + 8 + 16, so the mask has to arrive with its five lowest bits set.
  EXPECT_EQ(engine->Flags(), 31);
  EXPECT_EQ(TScriptingEngine::FromState(access->LuaState()), engine);

  const std::string script = TemporaryFolder() + "access.lua";
  std::ofstream(script) << "value = 1\nreturn undeclared";
  EXPECT_TRUE(access->RunFile(TString(script.c_str(), TString::kEncodingUtf8)));
  access->SetStrictMode(true);
  EXPECT_FALSE(access->RunFile(TString(script.c_str(), TString::kEncodingUtf8)));
  EXPECT_EQ(FactoryUtf8(access->LastError()).rfind("access.lua:2: variable 'undeclared' is not declared", 0), 0u)
      << FactoryUtf8(access->LastError());
  // The interface's call scopes are the engine's own script scopes, as Depth shows, and each enter
  // needs its leave.
  access->EnterCallScope();
  EXPECT_EQ(engine->Depth(), 1);
  access->LeaveCallScope();
  EXPECT_EQ(engine->Depth(), 0);

  // Must leave no hook behind, even while an engine made through it is still held by access.
  UnregisterScriptingEngineFactory();
  EXPECT_EQ(TScriptingEngineHook::Instance(), nullptr);
}

TEST_F(EngineFactoryTest, TheSongsMidiActionsRunOnTheScriptingEngine) {
  WriteActionScript(
      "MAX_SEQUENCE_MAPPINGS = 16 MAX_TRACK_MAPPINGS = 8 MAX_SEND_TRACK_MAPPINGS = 4\n"
      "function available_actions() return { 'B', 'a' } end\n"
      "function invoke_action(name, message) end\n");
  mSong = NewSong();
  ASSERT_TRUE(mSong->MidiMapper().HasScriptingEngine());
  std::vector<std::string> actions;
  for (const TString& action : mSong->MidiMapper().AvailableActions()) {
    actions.push_back(FactoryUtf8(action));
  }
  // The names keep the order in which the script returned them; sorting without regard to case
  // would have put a before B.
  EXPECT_EQ(actions, (std::vector<std::string>{"B", "a"}));
  EXPECT_EQ(mSong->MidiMapper().MaxTrackMappings(), 8);
  EXPECT_TRUE(mBoxes.empty());

  // A failing script gives the mapper's box with the engine's error text.
  WriteActionScript("local broken = nil\nbroken()\n");
  // The script fails on its second line, where it calls a nil local, so making the song already
  // shows the box. The song itself is still created.
  mSong = NewSong();
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_NE(mBoxes[0].find("GlobalMidiActions.lua:2: attempt to call local 'broken' (a nil value)"), std::string::npos)
      << mBoxes[0];
  EXPECT_EQ(TScriptingEngine::LiveEngineCount(), 1) << "the failed song's engine went with it";
}

TEST_F(EngineFactoryTest, TheShippedOscScriptRunsOnTheScriptingEngine) {
  // The installed script, as the bundle's resources hold it.
  mResourceVariable.reset();
  // Swaps the temporary folder for the resources folder of the source tree. LUMBO_SOURCE_DIR is a
  // macro that the build has to define.
  mResourceVariable = std::make_unique<TScopedVariable>(kResourceDirectoryVariable,
                                                        std::string(LUMBO_SOURCE_DIR) + "/resources/");
  // Both switches must be set before NewSong. With the MIDI script off, a box or an engine seen
  // below belongs to the OSC script.
  SetOscSwitch(true);
  SetMidiActionScriptSwitch(false);
  mSong = NewSong();
  TOscMapper& mapper = mSong->OscMapper();
  ASSERT_TRUE(mapper.HasScriptingEngine());
  // front() is evaluated just when the check fails, and then the list has an entry, so the empty
  // list does no harm.
  EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();
  EXPECT_TRUE(mapper.ScriptMessages().empty());
  const TOscMapper::TMessageDescription builtIn{TString(u"/transport/start"), {}, TString(u"Starts playback")};
  mapper.SetBuiltInMessages({builtIn});
  // The script describes no messages of its own, so the full list equals the built-in one.
  EXPECT_EQ(mapper.AllMessages(), std::vector<TOscMapper::TMessageDescription>{builtIn});

  // It handles nothing: the message is logged as not handled.
  mapper.ProcessMessage(TString(u"/x"), {TOscMapper::TArgument{'i', {0, 0, 0, 1}}}, false);
  // The argument is an OSC int32 in big-endian order, here 1. The log text gives the number of
  // arguments, not their values.
  ASSERT_EQ(mapper.Log().size(), 1u);
  EXPECT_EQ(mapper.Log().front().mKind, TOscMapper::kLogMessageNotHandled);
  EXPECT_EQ(FactoryUtf8(mapper.Log().front().mText), "/x (1 arguments)");
}

}  // namespace
