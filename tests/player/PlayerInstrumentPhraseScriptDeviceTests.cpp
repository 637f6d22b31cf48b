// The phrase script device's audio side over the stand-in library: recompiling reports the
// empty-script, library, limit and load-failure texts to the document, keeps the last good
// pattern through failed compilations, test-runs up to eight times, shortens long texts, and
// publishes the declared inputs only when they changed.

#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"

#include "base/text/String.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "player/engine/PlayerEngine.h"
#include "player/phrases/PatternLibrary.h"
#include "player/song/PlayerSong.h"
#include "tests/player/MotivixStandInSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test drives a device of its own, built over the script device document of the phrase that
// SetUp inserts. A test sets the library's behaviour through mScript, calls Recompile and then
// reads the texts back from the document, so the checks cover the whole way from the Audio role to
// the document. SetUp loads the library before the engine exists, and TearDown takes things down
// from the device outwards.
class PlayerInstrumentPhraseScriptDeviceTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpLibrary = std::make_unique<TMotivixStandIn>();
    // When this fails, SetUp returns at once; googletest then skips the test body but still runs
    // TearDown, with mpEngine still null.
    ASSERT_TRUE(mpLibrary->IsLoaded());
    mpLibrary->ResolveScript(mScript);
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Scripted");
    mpPhrase = instrument->PhraseGenerator().InsertPhrase(0);
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
  }
  void TearDown() override {
    // The device goes before the library it gets its pattern from, and the pump between them runs
    // queued work while the library is still there.
    mpDevice = nullptr;
    PumpUntilIdle();
    mpLibrary.reset();
    PlayerEngineTest::TearDown();
  }
  TInstrumentPhraseScriptDevice& Document() const { return mpPhrase->ScriptDevice(); }
  TPlayerInstrumentPhraseScriptDevice& Device() {
    // Built on first use. In these tests that is inside Recompile, so the device is created in the
    // Audio role and after the test has changed the library.
    if (!mpDevice) {
      mpDevice = new TPlayerInstrumentPhraseScriptDevice(&mpEngine->PlayerSong(), &Document());
    }
    return *mpDevice;
  }
  // Recompiles in the Audio role, then lets the document take the reports.
  void Recompile(const std::string& script) {
    {
      // The role ends with this block, so the pump below runs outside it. Without that pump the
      // two error getters would still read the document's earlier texts.
      const TScopedThreadRole audio(kThreadRoleAudio);
      Device().Recompile(script);
    }
    PumpUntilIdle();
  }
  std::string CompileError() const { return Document().CompileError().Value().ToStdString(TString::kEncodingUtf8); }
  std::string RuntimeError() const { return Document().RuntimeError().Value().ToStdString(TString::kEncodingUtf8); }

  std::unique_ptr<TMotivixStandIn> mpLibrary;
  TMotivixStandInScript mScript;
  TInstrumentPhrase* mpPhrase = nullptr;
  TPlayerEngine* mpEngine = nullptr;
  TPtr<TPlayerInstrumentPhraseScriptDevice> mpDevice;
};

TEST_F(PlayerInstrumentPhraseScriptDeviceTest, AnEmptyScriptIsACompileErrorAndClearsTheRuntimeError) {
  // This failure is not reset in the test, so the empty runtime error in the loop comes from the
  // empty script and not from runs that succeed again.
  mScript.mFailRun(": no trigger");
  Recompile("play()");
  EXPECT_EQ(RuntimeError(), ": no trigger");
  EXPECT_TRUE(Device().HasRuntimeError());
  // A script of a single line break counts as empty too.
  for (const std::string empty : {"", "\n"}) {
    Recompile(empty);
    EXPECT_EQ(CompileError(), "compile error: no script content present.");
    EXPECT_EQ(RuntimeError(), "");
    EXPECT_FALSE(Device().HasRuntimeError());
    EXPECT_FALSE(Device().HasCurrentPattern());
  }
}

TEST_F(PlayerInstrumentPhraseScriptDeviceTest, BrokenLimitsKeepTheLastGoodPatternPlaying) {
  Recompile("play()");
  ASSERT_TRUE(Device().HasCurrentPattern());
  // Kept for its address: a failed compilation must leave Pattern() on this object while
  // HasCurrentPattern() turns false, so the two answer different questions.
  void* good = Device().Pattern();
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(CompileError(), "");
  struct TCase {
    const char* mName;
    int mParameters;
    bool mLongIdentifier;
    std::string mError;
  };
  // Each case is one past its limit, 17 inputs against 16 and 65 characters against 64. The texts
  // begin with "runtime error:" and yet arrive as the compile error.
  const TCase cases[] = {
      {"17 inputs", 17, false,
       "runtime error: Too many input parameters.\nDue to audio run-time limitations, a maximum of '16' input "
       "parameters is supported."},
      {"a 65-character id", 1, true,
       "runtime error: Parameter id '" + std::string(65, 'x') +
           "' is too long.\nDue to audio run-time limitations, input parameter ids must not exceed '64' characters."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Both settings are written in each pass: the second case has to bring the count back from 17
    // to 1, or the first limit would still be broken.
    mScript.mSetParameterCount(c.mParameters);
    mScript.mUseLongIdentifier(c.mLongIdentifier ? 1 : 0);
    Recompile("play(more)");
    EXPECT_EQ(CompileError(), c.mError);
    EXPECT_FALSE(Device().HasCurrentPattern());
    // The processors go on with the last good pattern.
    EXPECT_EQ(Device().Pattern(), good);
  }
}

TEST_F(PlayerInstrumentPhraseScriptDeviceTest, LibraryTextsAreShortenedAndASilentScriptCompiles) {
  mScript.mFailCompile(std::string(300, 'e').c_str());
  Recompile("broken(");
  // 252 characters and three dots make 255. The next two checks pin the edge: 254 characters pass
  // unchanged, 255 are already cut.
  EXPECT_EQ(CompileError(), std::string(252, 'e') + "...");
  EXPECT_EQ(TPlayerInstrumentPhraseScriptDevice::ReportedText(std::string(254, 'a').c_str()), std::string(254, 'a'));
  EXPECT_EQ(TPlayerInstrumentPhraseScriptDevice::ReportedText(std::string(255, 'a').c_str()),
            std::string(252, 'a') + "...");

  // A script that emits nothing is tried eight times and compiles.
  mScript.mReset();
  Recompile("silence()");
  EXPECT_EQ(mScript.mRuns(), TPlayerInstrumentPhraseScriptDevice::kTestRuns);
  EXPECT_EQ(CompileError(), "");
  EXPECT_EQ(RuntimeError(), "");
  EXPECT_TRUE(Device().HasCurrentPattern());
  // One that emits stops at its first event.
  mScript.mReset();
  mScript.mSetEventPeriod(100);
  Recompile("beat()");
  // The reset also put the run count back to zero; otherwise the eight silent runs before would be
  // counted here as well.
  EXPECT_EQ(mScript.mRuns(), 1);
}

TEST_F(PlayerInstrumentPhraseScriptDeviceTest, DeclaredInputsReachTheDocumentOnlyWhenTheyChange) {
  mScript.mSetParameterCount(2);
  Recompile("inputs(2)");
  ASSERT_EQ(Document().InputParameters().Count(), 2);
  EXPECT_EQ(Document().InputParameters().At(1)->Identifier(), TString(u"pb"));
  // Publishing rebuilds the document's parameters: the same declarations again leave them be.
  const TInstrumentPhraseScriptParameter* first = Document().InputParameters().At(0);
  Recompile("inputs(2)");
  ASSERT_EQ(Document().InputParameters().Count(), 2);
  // The same address means that the parameter object was kept, so pointers held to it elsewhere
  // stay good after an unchanged recompile.
  EXPECT_EQ(Document().InputParameters().At(0), first);
  mScript.mSetParameterCount(3);
  Recompile("inputs(3)");
  ASSERT_EQ(Document().InputParameters().Count(), 3);
  // Going down to no inputs is a change as well and has to empty the document's list.
  mScript.mSetParameterCount(0);
  Recompile("inputs(0)");
  EXPECT_EQ(Document().InputParameters().Count(), 0);
}

TEST_F(PlayerInstrumentPhraseScriptDeviceTest, AParameterValueReachesThePatternWithoutAllocating) {
  // Instrument macros set script parameters on the audio thread: passing the value on to the
  // pattern must not allocate.
  mScript.mSetParameterCount(2);
  Recompile("inputs(2)");
  ASSERT_EQ(Document().InputParameters().Count(), 2);
  ASSERT_EQ(Device().Parameters().size(), 2u);
  TInstrumentPhraseScriptParameter* parameter = Document().InputParameters().At(1);
  // Compiling and looking up the parameter come before this point because they may allocate. The
  // count is read after both scopes are set up, so the difference covers the three value changes.
  const TScopedThreadRole audio(kThreadRoleAudio);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (const float value : {0.25f, 0.75f, 0.5f}) {
    parameter->SetAudioValueNormalized(value);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

TEST_F(PlayerInstrumentPhraseScriptDeviceTest, WithoutTheLibraryTheCompileErrorIsItsLoadFailure) {
  mpLibrary->Unload();
  // The path does not exist, so loading fails and leaves an error text. No device has been built
  // yet, hence there is no earlier pattern to keep and Pattern() is null at the end.
  LoadPatternLibrary({"/nonexistent/libmotivix.so"});
  ASSERT_FALSE(IsPatternLibraryLoaded());
  Recompile("play()");
  // The loader's message may exceed the length limit, so the expected text goes through the same
  // shortening. The fixed beginning checked next is short enough to survive it.
  EXPECT_EQ(CompileError(), TPlayerInstrumentPhraseScriptDevice::ReportedText(PatternLibraryLoadError().c_str()));
  EXPECT_EQ(CompileError().rfind("Failed to load motivix shared library file. Error: ", 0), 0u);
  EXPECT_EQ(Device().Pattern(), nullptr);
}

}  // namespace
