// The "*Formula" device with the scripting layer's Lua evaluator behind its hook: what the
// formula's results and failures become at the output and in the device's info texts.

#include "devices/meta/FormulaMetaDspDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "scripting/ScriptingEngineFactory.h"
#include "scripting/formula/FormulaLuaEvaluator.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string FormulaViewsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Pairs the model device, which holds the formula text and the info texts, with a DSP device that
// owns a Lua evaluator. Tests edit the model, tick the DSP half under the audio thread role, and
// pump so that reports show up in the info texts.
class FormulaLuaDeviceTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpFormula = TPtr<TFormulaMetaDevice>(new TFormulaMetaDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDsp = TPtr<TFormulaMetaDspDevice>(
        new TFormulaMetaDspDevice(mpFormula.Get(), std::make_unique<TFormulaLuaEvaluator>()));
  }
  void TearDown() override {
    // The DSP device was built on a raw pointer to the model device, so it goes first, and the
    // pump runs while the model still exists.
    mpDsp = nullptr;
    PumpUntilIdle();
    mpFormula = nullptr;
    PlayerEngineTest::TearDown();
  }
  // The formula, compiled on the audio side; its report shown.
  void SetFormula(const char16_t* formula) {
    // Empties the function paragraphs so that only the formula text decides the outcome.
    while (mpFormula->mFunctionsParagraphs.Count() > 0) {
      mpFormula->mFunctionsParagraphs.RemoveAt(0);
    }
    mpFormula->mFormulaParagraphs.At(0)->SetValue(TString(formula));
    PumpUntilIdle();
  }
  // One tick; the value sent, or -1 when nothing was sent.
  float Tick() {
    float sent = -1.0f;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      TMetaDeviceLink& link = mpFormula->Link(0);
      // Results are clamped to 0..1, so -1 cannot be mistaken for a sent value: even the formula
      // "-1" arrives as 0.
      link.mCurrentOutputValue.store(-1.0f);
      mpDsp->OnTick();
      sent = link.mCurrentOutputValue.load();
    }
    PumpUntilIdle();
    return sent;
  }
  std::string Info() const { return FormulaViewsUtf8(mpFormula->mInfoText.Value()); }
  std::string ShortInfo() const { return FormulaViewsUtf8(mpFormula->mShortInfoText.Value()); }

  TPtr<TFormulaMetaDevice> mpFormula;
  TPtr<TFormulaMetaDspDevice> mpDsp;
};

TEST_F(FormulaLuaDeviceTest, TheDefaultFormulaCompilesAndSwingsAroundTheMiddle) {
  PumpUntilIdle();
  EXPECT_EQ(Info(), "Formula compiled successfully");
  EXPECT_TRUE(mpDsp->IsCompiled());
  // SAMPLECOUNTER is 0 at the first tick: sin(0) / 2 + 0.5.
  EXPECT_FLOAT_EQ(Tick(), 0.5f);
}

TEST_F(FormulaLuaDeviceTest, ResultsAreClampedAndFailuresReachTheInfoTexts) {
  struct TResultCase {
    const char16_t* mFormula;
    float mSent;
    bool mRunError;
    const char* mInfo;
  };
  // Division by zero raises no error in Lua. 0/0 yields NaN, which must go out as 0 without a run
  // error. The nil row has to stay last, because the latch check after the loop relies on its
  // failure.
  const TResultCase cases[] = {
      {u"2", 1.0f, false, "Formula compiled successfully"},
      {u"-1", 0.0f, false, "Formula compiled successfully"},
      {u"A/0", 0.0f, false, "Formula compiled successfully"},
      {u"0/0", 0.0f, false, "Formula compiled successfully"},
      {u"C", 0.5f, false, "Formula compiled successfully"},
      {u"nil", 0.0f, true, "Formula failed to run: unable to make cast"},
  };
  for (const TResultCase& c : cases) {
    SCOPED_TRACE(FormulaViewsUtf8(TString(c.mFormula)));
    SetFormula(c.mFormula);
    EXPECT_EQ(Tick(), c.mSent);
    EXPECT_EQ(mpDsp->HasRunError(), c.mRunError);
    EXPECT_EQ(Info(), c.mInfo);
  }
  // Latched: 0 goes out and nothing runs until a compile succeeds.
  EXPECT_EQ(Tick(), 0.0f);
  // The successful compile releases the latch, so this tick runs and fails with its own message.
  // Only prefixes are compared, leaving the rest of the traceback open. The short text drops the
  // chunk name and puts the traceback on the same line.
  SetFormula(u"error('x')");
  EXPECT_EQ(Tick(), 0.0f);
  EXPECT_EQ(Info().rfind("[string \"function __process_formula__ (A, B, C)...\"]:2: x\nstack traceback:", 0), 0u)
      << Info();
  EXPECT_EQ(ShortInfo().rfind("2: x stack traceback: ", 0), 0u) << ShortInfo();
  EXPECT_EQ(mpFormula->mInfoTextType.Value(), TFormulaMetaDevice::kWarning);

  // A syntax error keeps the last value going out.
  SetFormula(u"0.25");
  EXPECT_EQ(Tick(), 0.25f);
  SetFormula(u"A +");
  EXPECT_FALSE(mpDsp->IsCompiled());
  // The parser meets a closing parenthesis where the operand after "+" should be, so the message
  // names ')' although the formula has none.
  EXPECT_NE(Info().find("]:2: unexpected symbol near ')'"), std::string::npos) << Info();
  EXPECT_EQ(Tick(), 0.25f);
  // Tick() resets the link to -1 each time, so a second 0.25 proves that the value is sent again,
  // not merely left over.
  EXPECT_EQ(Tick(), 0.25f);
}

TEST_F(FormulaLuaDeviceTest, TheScriptingStartUpGivesTheDeviceItsEvaluator) {
  RegisterScriptingEngineFactory();
  TPtr<TDspDevice> device;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device = TPtr<TDspDevice>(CreateFormulaMetaDspDevice(mpFormula.Get(), 0));
  }
  auto* formula = dynamic_cast<TFormulaMetaDspDevice*>(device.Get());
  ASSERT_NE(formula, nullptr);
  EXPECT_NE(dynamic_cast<const TFormulaLuaEvaluator*>(&formula->Evaluator()), nullptr);
  // Holds before any pump or tick, so the default formula is already compiled when creation
  // returns.
  EXPECT_TRUE(formula->IsCompiled());
  // Released before unregistering, so the device does not outlive the registration it was created
  // under.
  device = nullptr;
  UnregisterScriptingEngineFactory();
}

}  // namespace
