// The "*Formula": its generated Lua chunk, its text operations and info texts, and its audio
// side (clamping, the failure latches, the timing variables, bypassing) run against a scripted
// evaluator in place of the Lua engine.

#include "devices/meta/FormulaMetaDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "model/hooks/FormulaEvaluatorHook.h"
#include "player/common/TickTimeCounter.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/player/MetaDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the formula device from its text to its audio output. The document builds a Lua chunk
// from its paragraphs, the DSP device hands it to an evaluator, and ticks or input changes
// evaluate it and send the clamped result through Link(0). A shared TFormulaScript connects test
// and evaluator: the test sets outcomes, messages and the formula in it, and the evaluator leaves
// counts, chunk and variables there. Compile and run messages travel back to the document's info
// texts, so the message queue is pumped before those are checked. The chain tests read the sent
// value from a spy device.
std::string FormulaUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

std::string FormulaChunkText(const TFormulaMetaDevice& formula) {
  // Taking the whole byte range makes the comparison cover the length too: a terminator byte in
  // the source would show up as a difference.
  const std::vector<uint8_t>& bytes = formula.LuaSource()->Bytes();
  return std::string(bytes.begin(), bytes.end());
}

void SetFormulaParagraphs(TObservableList<TObservableBaseType<TString>>& list, const std::vector<std::u16string>& lines) {
  // Emptied from the end and refilled one paragraph at a time, so the device's live list passes
  // through the empty state.
  while (list.Count() > 0) {
    list.RemoveAt(list.Count() - 1);
  }
  for (const std::u16string& line : lines) {
    list.Append(TString(line.c_str()));
  }
}

// What the scripted evaluator answers and what it saw. The formula is a native function of the
// inputs and the variables; a failure outcome answers with the message instead.
struct TFormulaScript {
  // The outcomes can be switched between calls while the device keeps its evaluator, which is how
  // failures are staged and lifted again.
  EFormulaOutcome mCompileOutcome = EFormulaOutcome::kSucceeded;
  TString mCompileMessage;
  EFormulaOutcome mRunOutcome = EFormulaOutcome::kSucceeded;
  TString mRunMessage;
  std::function<double(double a, double b, double c, const TFormulaVariables& variables)> mFormula =
      [](double a, double b, double c, const TFormulaVariables&) { return a * b + c; };
  // Failing calls are counted too, so an unchanged count proves that the evaluator was not called
  // at all.
  int mCompiles = 0;
  int mEvaluations = 0;
  // A copy of the bytes, because the chunk pointer is only known to be valid during Compile.
  std::string mCompiledChunk;
  TFormulaVariables mCompileVariables;
  // The variables of the latest evaluation; the next one overwrites them.
  TFormulaVariables mRunVariables;
};

// Records a call in the shared script before answering from it. On success the message stays
// untouched and on failure the result does, so a caller must look at the outcome before reading
// either.
class TScriptedFormulaEvaluator final : public TFormulaEvaluator {
public:
  // Shared ownership lets the test change the script while the device holds the evaluator, and
  // keeps it alive until both have let go.
  explicit TScriptedFormulaEvaluator(std::shared_ptr<TFormulaScript> script) : mScript(std::move(script)) {}
  EFormulaOutcome Compile(const uint8_t* chunk, std::size_t size, const TFormulaVariables& variables,
                          TString& message) override {
    ++mScript->mCompiles;
    mScript->mCompiledChunk.assign(reinterpret_cast<const char*>(chunk), size);
    mScript->mCompileVariables = variables;
    if (mScript->mCompileOutcome != EFormulaOutcome::kSucceeded) {
      message = mScript->mCompileMessage;
    }
    return mScript->mCompileOutcome;
  }
  EFormulaOutcome Evaluate(double a, double b, double c, const TFormulaVariables& variables, double& result,
                           TString& message) override {
    ++mScript->mEvaluations;
    mScript->mRunVariables = variables;
    if (mScript->mRunOutcome != EFormulaOutcome::kSucceeded) {
      message = mScript->mRunMessage;
      return mScript->mRunOutcome;
    }
    result = mScript->mFormula(a, b, c, variables);
    return EFormulaOutcome::kSucceeded;
  }

private:
  std::shared_ptr<TFormulaScript> mScript;
};

// Every evaluator it makes follows the current script.
class TScriptedFormulaHook final : public TFormulaEvaluatorHook {
public:
  std::unique_ptr<TFormulaEvaluator> CreateEvaluator() override {
    // Evaluators made earlier keep the script they were given; replacing mScript would affect
    // later ones only.
    return std::make_unique<TScriptedFormulaEvaluator>(mScript);
  }
  std::shared_ptr<TFormulaScript> mScript = std::make_shared<TFormulaScript>();
};

// Registers the hook after the base set-up and unregisters it before the base tears down. The hook
// is a member passed by address, so it must not stay registered beyond the fixture's life.
class FormulaDeviceTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    TFormulaEvaluatorHook::Register(&mHook);
  }
  void TearDown() override {
    TFormulaEvaluatorHook::Unregister(&mHook);
    NativeDeviceKitTest::TearDown();
  }
  static TPtr<TFormulaMetaDevice> NewFormula() { return CreateAs<TFormulaMetaDevice>("FormulaMetaDevice"); }
  TFormulaScript& Script() { return *mHook.mScript; }
  static void SetInput(TFilterDeviceParameter& input, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The write evaluates the formula at once, without waiting for a tick.
    input.AudioValue().SetValue(value);
  }
  // One tick; the value sent, or -1 when nothing was sent.
  static float Tick(TFormulaMetaDspDevice& dsp, TFormulaMetaDevice& formula) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TMetaDeviceLink& link = formula.Link(0);
    // Sent values are clamped to the range 0 to 1, so −1 cannot come from a formula and marks that
    // nothing was written.
    link.mCurrentOutputValue.store(-1.0f);
    dsp.OnTick();
    return link.mCurrentOutputValue.load();
  }
  // A rebuild as the GUI thread makes it, compiled by the audio side.
  static void Rebuild(TFormulaMetaDevice& formula) {
    formula.BuildLuaSource();
    // Carries the new chunk to the DSP device and its compile message back to the document, so
    // callers can check both right after.
    PumpUntilIdle();
  }

  TScriptedFormulaHook mHook;
};

TEST_F(FormulaDeviceTest, TheChunkIsBuiltByteExactFromFormulaAndFunctions) {
  struct TChunkCase {
    const char* mName;
    std::function<void(TFormulaMetaDevice&)> mEdit;
    const char* mChunk;
  };
  // Function paragraphs are joined by line breaks and kept as typed, tabs included. Formula
  // paragraphs are joined by one space, their line-break characters become spaces and the ends are
  // trimmed, so the text stays on the return line. An empty or blank formula becomes 0.0, because
  // empty parentheses after return are not valid Lua. Construction and reset texts differ: the
  // first brings the lfo function, the second is plain A * B + C.
  const TChunkCase cases[] = {
      {"construction defaults", nullptr,
       "-- put custom code or variables here\nlocal function lfo(s)\n  return sin(SAMPLECOUNTER/SRATE * 2*PI*s) / 2\n"
       "end\nfunction __process_formula__ (A, B, C)\n  return (A * lfo(B) + C)\nend"},
      {"reset texts", [](TFormulaMetaDevice& f) { f.ResetPropertiesToDefaults(); },
       "-- put custom code or variables here\nfunction __process_formula__ (A, B, C)\n  return (A * B + C)\nend"},
      {"empty formula",
       [](TFormulaMetaDevice& f) {
         SetFormulaParagraphs(f.mFunctionsParagraphs, {});
         SetFormulaParagraphs(f.mFormulaParagraphs, {});
       },
       "function __process_formula__ (A, B, C)\n  return (0.0)\nend"},
      {"white space only",
       [](TFormulaMetaDevice& f) {
         SetFormulaParagraphs(f.mFunctionsParagraphs, {});
         SetFormulaParagraphs(f.mFormulaParagraphs, {u" \t", u"\r\n  ", u""});
       },
       "function __process_formula__ (A, B, C)\n  return (0.0)\nend"},
      {"paragraphs with line breaks inside",
       [](TFormulaMetaDevice& f) {
         SetFormulaParagraphs(f.mFunctionsParagraphs, {u"x = 2", u"\tlocal y = 1"});
         SetFormulaParagraphs(f.mFormulaParagraphs, {u"\tA *", u"x\r\n+", u"B\n "});
       },
       "x = 2\n\tlocal y = 1\nfunction __process_formula__ (A, B, C)\n  return (A * x  + B)\nend"},
  };
  // luajit is optional: where the shell does not find it, the byte comparison stands alone.
  const bool haveLuajit = std::system("command -v luajit > /dev/null 2>&1") == 0;
  for (const TChunkCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TFormulaMetaDevice> formula = NewFormula();
    // The first case has no edit, and calling an empty std::function would throw.
    if (c.mEdit) {
      c.mEdit(*formula);
    }
    const std::string chunk = FormulaChunkText(*formula);
    EXPECT_EQ(chunk, c.mChunk);
    if (haveLuajit) {
      const std::string path = WrittenFile("formula-chunk.lua", chunk);
      // With -bl the file is compiled and its bytecode listed, but not run, so globals such as
      // SAMPLECOUNTER need not exist.
      EXPECT_EQ(std::system(("luajit -bl '" + path + "' > /dev/null").c_str()), 0) << "luajit refuses the chunk";
    }
  }
  // UTF-8 bytes.
  const TPtr<TFormulaMetaDevice> formula = NewFormula();
  SetFormulaParagraphs(formula->mFormulaParagraphs, {u"A -- \u00e9"});
  EXPECT_NE(FormulaChunkText(*formula).find("(A -- \xc3\xa9)"), std::string::npos);
}

TEST_F(FormulaDeviceTest, DefaultsNamesJoiningAndLoading) {
  const TPtr<TFormulaMetaDevice> formula = NewFormula();
  ASSERT_TRUE(formula);
  EXPECT_EQ(FormulaUtf8(formula->DisplayName()), "*Formula");
  ASSERT_EQ(formula->ParameterCount(), 7);
  const char* const names[] = {"A", "B", "C", "Dest. Track", "Dest. Effect", "Dest. Parameter"};
  // Index 0 is left out, which is why names is read at index − 1.
  for (int index = 1; index <= 6; ++index) {
    EXPECT_EQ(FormulaUtf8(formula->ParameterAt(index)->DisplayName().Value()), names[index - 1]) << index;
  }
  // These are construction values and not the parameter's default, which is 0 for A. With them the
  // initial formula gives 1 × sin / 2 + 0.5, a sweep from 0 to 1.
  EXPECT_EQ(formula->InputA().AudioValue().Value(), 1.0f);
  EXPECT_EQ(formula->InputB().AudioValue().Value(), 1.0f);
  EXPECT_EQ(formula->InputC().AudioValue().Value(), 0.5f);
  EXPECT_EQ(formula->InputA().DefaultValue(), 0.0f);
  EXPECT_EQ(FormulaUtf8(formula->mInfoText.Value()), "Formula not (yet) compiled");
  EXPECT_EQ(FormulaUtf8(formula->mShortInfoText.Value()), "Formula not (yet) compiled");
  EXPECT_EQ(formula->mInfoTextType.Value(), TFormulaMetaDevice::kInfo);
  EXPECT_EQ(TFormulaMetaDevice::VariableNames().size(), 26u);
  formula->UpdateDisplayName();
  EXPECT_EQ(FormulaUtf8(formula->ShortName()), "*Formula");

  // An input name renames the parameter at its own index: B sits at 2, while A at 1 keeps its
  // name.
  formula->mInputNameB.SetValue(TString(u"Depth"));
  EXPECT_EQ(FormulaUtf8(formula->ParameterAt(2)->DisplayName().Value()), "Depth");
  EXPECT_EQ(FormulaUtf8(formula->ParameterAt(1)->DisplayName().Value()), "A");

  // One paragraph stays as it is, untrimmed; three become one.
  SetFormulaParagraphs(formula->mFormulaParagraphs, {u"  A\t+ B "});
  formula->JoinFormulaParagraphs();
  ASSERT_EQ(formula->mFormulaParagraphs.Count(), 1);
  EXPECT_EQ(FormulaUtf8(formula->mFormulaParagraphs.At(0)->Value()), "  A\t+ B ");
  SetFormulaParagraphs(formula->mFormulaParagraphs, {u"\tA\t*", u"B", u"+ C \t"});
  // The inner tab turns into two spaces, the paragraphs are joined by one space each and the ends
  // are trimmed, hence the two spaces between A and the asterisk.
  formula->JoinFormulaParagraphs();
  ASSERT_EQ(formula->mFormulaParagraphs.Count(), 1);
  EXPECT_EQ(FormulaUtf8(formula->mFormulaParagraphs.At(0)->Value()), "A  * B + C");

  // XML, and one rebuild after reading however many paragraphs were read.
  SetFormulaParagraphs(formula->mFormulaParagraphs, {u"A", u"*", u"B", u"+ C"});
  const std::string path = WrittenXml(*formula, "formula.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "FormulaMetaDevice");
  for (const char* element : {"FormulaParagraphs", "FunctionsParagraphs", "InputNameA", "InputNameB", "InputNameC",
                              "EditorVisible", "InputA", "InputB", "InputC", "DestTrack", "DestEffect",
                              "DestParameter"}) {
    EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + ")"), "1") << element;
  }
  EXPECT_EQ(XmlValue(path, "count(/*/DestMin)"), "0");
  const TPtr<TFormulaMetaDevice> copy = NewFormula();
  int rebuilds = 0;
  // Counts the did-change code alone; counting other codes as well could make one rebuild look
  // like several.
  struct TCounter : TObserver {
    explicit TCounter(int& count) : TObserver(kThreadRoleGui), mCount(count) {}
    void OnChanged(TObservable*, int code) {
      if (code == TObservable::kDidChange) {
        ++mCount;
      }
    }
    int& mCount;
  } counter(rebuilds);
  // Attached after construction, so the chunk built for the initial text does not count.
  copy->LuaSourceChanged().AddNotifier(&counter, &TCounter::OnChanged);
  LoadText(*copy, SavedXml(*formula));
  // Loading brings four formula paragraphs and the input names, yet the chunk may be rebuilt just
  // once.
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(FormulaChunkText(*copy), FormulaChunkText(*formula));
  EXPECT_EQ(FormulaUtf8(copy->ParameterAt(2)->DisplayName().Value()), "Depth");
  // The counter is a local declared after copy and dies first, so it has to be detached while both
  // still exist.
  copy->LuaSourceChanged().RemoveNotifier(&counter, &TCounter::OnChanged);
}

TEST_F(FormulaDeviceTest, ShowErrorTextsAreShortenedFromTheLineNumberOn) {
  struct TShortCase {
    const char16_t* mMessage;
    const char* mShort;
  };
  // The short text starts after the first "]:", so "a]:b]:c" gives "b]:c", and a message that ends
  // there leaves nothing. Without that marker nothing is cut. A line-break or tab character
  // becomes one space, so carriage return and line feed together leave two.
  const TShortCase cases[] = {
      {u"[string \"...\"]:3: oops\nstack traceback:...", "3: oops stack traceback:..."},
      {u"no chunk\r\nname\there", "no chunk  name here"},
      {u"a]:b]:c", "b]:c"},
      {u"]:", ""},
  };
  const TPtr<TFormulaMetaDevice> formula = NewFormula();
  for (const TShortCase& c : cases) {
    SCOPED_TRACE(c.mShort);
    EXPECT_EQ(FormulaUtf8(TFormulaDeviceShowErrorCommand::ShortText(TString(c.mMessage))), c.mShort);
  }
  const TPtr<TFormulaDeviceShowErrorCommand> command(
      new TFormulaDeviceShowErrorCommand(TString(cases[0].mMessage), TFormulaMetaDevice::kWarning, formula));
  // The full text keeps its line breaks; the shortened form goes into its own field.
  command->Execute();
  EXPECT_EQ(formula->mInfoText.Value(), TString(cases[0].mMessage));
  EXPECT_EQ(FormulaUtf8(formula->mShortInfoText.Value()), cases[0].mShort);
  EXPECT_EQ(FormulaUtf8(formula->mInfoTextType.ToString()), "Warning");
}

TEST_F(FormulaDeviceTest, ResultsAreClampedAndNonFiniteOnesGiveZeroWithoutAMessage) {
  const TPtr<TFormulaMetaDevice> formula = NewFormula();
  const TPtr<TFormulaMetaDspDevice> dsp = CreateDspAs<TFormulaMetaDspDevice>(*formula);
  ASSERT_TRUE(dsp);
  PumpUntilIdle();
  // Creating the DSP device compiles once, and the evaluator receives the same bytes the document
  // holds.
  EXPECT_EQ(Script().mCompiles, 1);
  EXPECT_EQ(Script().mCompiledChunk, FormulaChunkText(*formula));
  EXPECT_EQ(FormulaUtf8(formula->mInfoText.Value()), "Formula compiled successfully");
  EXPECT_EQ(formula->mInfoTextType.Value(), TFormulaMetaDevice::kInfo);
  struct TResultCase {
    double mResult;
    float mSent;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity gives 0 and not the upper limit that 2.0 is clamped to. 1e300 is finite as a double
  // but beyond the float range, and goes the same way.
  const TResultCase cases[] = {{0.25, 0.25f}, {2.0, 1.0f}, {-1.0, 0.0f}, {inf, 0.0f},
                               {-inf, 0.0f},  {std::nan(""), 0.0f}, {1e300, 0.0f}};
  for (const TResultCase& c : cases) {
    SCOPED_TRACE(c.mResult);
    Script().mFormula = [&c](double, double, double, const TFormulaVariables&) { return c.mResult; };
    EXPECT_EQ(Tick(*dsp, *formula), c.mSent);
    // A run error would latch, and the cases after it would no longer be evaluated.
    EXPECT_FALSE(dsp->HasRunError());
  }
  PumpUntilIdle();
  EXPECT_EQ(FormulaUtf8(formula->mInfoText.Value()), "Formula compiled successfully");
  // The inputs go in as arguments and as globals; OUTPUT is the previous result.
  Script().mFormula = [](double a, double b, double c, const TFormulaVariables& v) {
    // A variable that differs from its argument yields −1, which is clamped to 0 and fails the
    // checks below.
    return v[EFormulaVariable::kA] == a && v[EFormulaVariable::kB] == b && v[EFormulaVariable::kC] == c
               ? a * b + c + v[EFormulaVariable::kOutput]
               : -1.0;
  };
  SetInput(formula->InputA(), 0.5f);
  // The previous result is 0, from the 1e300 case, so the input change gives 0.5 × 1 + 0.5 + 0 =
  // 1. The tick then adds that 1 and gets 2, clamped to 1.
  EXPECT_FLOAT_EQ(dsp->Output(), 0.5f * 1.0f + 0.5f);
  EXPECT_FLOAT_EQ(Tick(*dsp, *formula), 1.0f);
}

TEST_F(FormulaDeviceTest, AFailedRunLatchesUntilACompileSucceedsAndAFailedCompileKeepsTheLastValue) {
  const TPtr<TFormulaMetaDevice> formula = NewFormula();
  const TPtr<TFormulaMetaDspDevice> dsp = CreateDspAs<TFormulaMetaDspDevice>(*formula);
  Script().mFormula = [](double, double, double, const TFormulaVariables&) { return 0.75; };
  EXPECT_EQ(Tick(*dsp, *formula), 0.75f);

  Script().mRunOutcome = EFormulaOutcome::kFailed;
  Script().mRunMessage = TString(u"unable to make cast");
  // The tick that fails sends 0 and does not hold the earlier 0.75.
  EXPECT_EQ(Tick(*dsp, *formula), 0.0f);
  EXPECT_TRUE(dsp->HasRunError());
  PumpUntilIdle();
  // A plain kFailed outcome gets a prefix from the device, unlike the script's own message further
  // down.
  EXPECT_EQ(FormulaUtf8(formula->mInfoText.Value()), "Formula failed to run: unable to make cast");
  EXPECT_EQ(formula->mInfoTextType.Value(), TFormulaMetaDevice::kWarning);
  const int evaluations = Script().mEvaluations;
  // From here on the evaluator would succeed again, so the zeros below come from the latch and not
  // from a repeated failure.
  Script().mRunOutcome = EFormulaOutcome::kSucceeded;
  SetInput(formula->InputA(), 0.3f);
  EXPECT_EQ(Tick(*dsp, *formula), 0.0f);
  EXPECT_EQ(Tick(*dsp, *formula), 0.0f);
  EXPECT_EQ(Script().mEvaluations, evaluations) << "nothing is evaluated while the run error stands";

  // A script's own message is shown as it is.
  Rebuild(*formula);
  // The successful compile lifts the latch, which a new input and two ticks did not.
  EXPECT_FALSE(dsp->HasRunError());
  EXPECT_EQ(Tick(*dsp, *formula), 0.75f);
  Script().mRunOutcome = EFormulaOutcome::kScriptFailed;
  Script().mRunMessage = TString(u"[string \"x\"]:4: boom\nstack traceback:");
  EXPECT_EQ(Tick(*dsp, *formula), 0.0f);
  PumpUntilIdle();
  EXPECT_EQ(formula->mInfoText.Value(), Script().mRunMessage);
  EXPECT_EQ(FormulaUtf8(formula->mShortInfoText.Value()), "4: boom stack traceback:");
  Script().mRunOutcome = EFormulaOutcome::kSucceeded;
  Rebuild(*formula);
  EXPECT_EQ(Tick(*dsp, *formula), 0.75f);

  // A failed compile: the last value goes out at every tick, nothing is evaluated.
  Script().mCompileOutcome = EFormulaOutcome::kScriptFailed;
  Script().mCompileMessage = TString(u"[string \"x\"]:5: ')' expected near 'y'");
  Rebuild(*formula);
  EXPECT_FALSE(dsp->IsCompiled());
  EXPECT_EQ(FormulaUtf8(formula->mShortInfoText.Value()), "5: ')' expected near 'y'");
  // The formula would now answer 0.1, so a tick that still sends 0.75 cannot have evaluated it. A
  // failed run drops the output to 0, while a failed compile holds it.
  Script().mFormula = [](double, double, double, const TFormulaVariables&) { return 0.1; };
  EXPECT_EQ(Tick(*dsp, *formula), 0.75f);
  SetInput(formula->InputB(), 0.2f);
  EXPECT_EQ(Tick(*dsp, *formula), 0.75f);
  Script().mCompileOutcome = EFormulaOutcome::kFailed;
  Script().mCompileMessage = TString(u"not enough memory");
  Rebuild(*formula);
  EXPECT_EQ(FormulaUtf8(formula->mInfoText.Value()), "Formula failed to compile: not enough memory");
  Script().mCompileOutcome = EFormulaOutcome::kSucceeded;
  Rebuild(*formula);
  EXPECT_EQ(Tick(*dsp, *formula), 0.1f);
  EXPECT_EQ(FormulaUtf8(formula->mInfoText.Value()), "Formula compiled successfully");
}

TEST_F(FormulaDeviceTest, WithoutAnEvaluatorNoAudioDeviceIsMade) {
  const TPtr<TFormulaMetaDevice> formula = NewFormula();
  // TearDown unregisters the same hook once more, so Unregister has to accept one that is already
  // gone.
  TFormulaEvaluatorHook::Unregister(&mHook);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_FALSE(TPlayerDspDeviceFactory::Instance()->CreateDevice(formula.Get(), 0));
}

TEST_F(FormulaDeviceTest, TicksAllocateNothingAndAnInactiveDeviceNeitherEvaluatesNorSends) {
  const TPtr<TFormulaMetaDevice> formula = NewFormula();
  const TPtr<TFormulaMetaDspDevice> dsp = CreateDspAs<TFormulaMetaDspDevice>(*formula);
  Script().mFormula = [](double a, double, double, const TFormulaVariables& v) {
    return a * std::sin(v[EFormulaVariable::kTickCounter]);
  };
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Marks the thread as realtime, so allocations made in this scope are counted. The DSP device
    // was created before it, where allocating is allowed.
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int tick = 0; tick < 16; ++tick) {
      dsp->OnTick();
      dsp->OnLineStarted();
    }
    formula->InputA().AudioValue().SetValue(0.25f);
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  // 16 ticks and one input change make 17; OnLineStarted evaluates nothing.
  EXPECT_EQ(Script().mEvaluations, 17);

  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    formula->SetActiveAudioValue(false);
  }
  PumpUntilIdle();
  // −1 is the marker that Tick wrote itself, so the inactive device sent nothing.
  EXPECT_EQ(Tick(*dsp, *formula), -1.0f);
  SetInput(formula->InputA(), 0.5f);
  EXPECT_EQ(Script().mEvaluations, 17);
}

// A formula device in a chain of the meta test tracks, with its own scripted evaluator.
class FormulaChainTest : public MetaDspDeviceTestBase {
protected:
  TFormulaMetaDspDevice& AddFormula(TPlayerDspDeviceChain& chain) {
    // mFormulas holds the document for as long as the DSP device built on it sits in the chain.
    mFormulas.emplace_back(new TFormulaMetaDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The evaluator is handed in directly, so this fixture needs no registered hook.
    auto* device =
        new TFormulaMetaDspDevice(mFormulas.back().Get(), std::make_unique<TScriptedFormulaEvaluator>(mScript));
    chain.InsertDevice(device, chain.DeviceCount());
    TMetaDeviceLink& link = mFormulas.back()->Link(0);
    // Track −1 is the formula's own track and effect 1 the second device there, so the result
    // lands in that spy's amount.
    SetValue(link.Track(), -1.0f);
    SetValue(link.Effect(), 1.0f);
    SetValue(link.Parameter(), static_cast<float>(TSpyDspDocument::kAmountIndex));
    return *device;
  }
  TFormulaMetaDevice& Formula(int index) const { return *mFormulas[static_cast<std::size_t>(index)]; }
  static void TickIn(TFormulaMetaDspDevice& dsp) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp.OnTick();
  }
  static void LineIn(TFormulaMetaDspDevice& dsp) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp.OnLineStarted();
  }
  void TearDown() override {
    // The documents are released only after the base has torn down, since the DSP devices in its
    // chains were built on them.
    MetaDspDeviceTestBase::TearDown();
    mFormulas.clear();
  }
  std::shared_ptr<TFormulaScript> mScript = std::make_shared<TFormulaScript>();
  std::vector<TPtr<TFormulaMetaDevice>> mFormulas;
};

TEST_F(FormulaChainTest, TheTimingVariablesFollowTheEngineAndTheCounters) {
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  // Set before the device is added, because adding it compiles the formula with the variables of
  // that moment, and those are checked next.
  engine.SetTicksPerLine(6, false);
  TFormulaMetaDspDevice& dsp = AddFormula(Chain(1));
  using V = EFormulaVariable;
  EXPECT_EQ(mScript->mCompileVariables[V::kNumLines], 64.0);
  EXPECT_EQ(mScript->mCompileVariables[V::kTpl], 6.0);
  mScript->mFormula = [](double, double, double, const TFormulaVariables&) { return 0.5; };

  // The first evaluation sees both counters at 0; the counters then advance per tick.
  engine.TickTimeCounter().mTick = 3;
  const double samplesPerTick = engine.TickTimeCounter().mSamplesPerTick;
  TickIn(dsp);
  // A copy, as the next evaluation overwrites mRunVariables.
  const TFormulaVariables first = mScript->mRunVariables;
  EXPECT_EQ(first[V::kSampleCounter], 0.0);
  EXPECT_EQ(first[V::kTickCounter], 0.0);
  EXPECT_EQ(first[V::kPlaying], 0.0);
  // Stopped: TICK 0 and LINEF = LINE, while LINEFCOUNTER adds the tick's share of the line.
  EXPECT_EQ(first[V::kTick], 0.0);
  EXPECT_EQ(first[V::kLineF], first[V::kLine]);
  // No line has started yet, and tick 3 of 6 is half a line: 0 + 3 / 6 = 0.5.
  EXPECT_DOUBLE_EQ(first[V::kLineFCounter], 3.0 / 6.0);
  EXPECT_FLOAT_EQ(Amount(Spy(Chain(1), 1)), 0.5f);

  TickIn(dsp);
  EXPECT_EQ(mScript->mRunVariables[V::kTickCounter], 1.0);
  // The first evaluation saw 0 and this one sees a single tick's worth of samples.
  EXPECT_DOUBLE_EQ(mScript->mRunVariables[V::kSampleCounter], samplesPerTick);
  // At a line's first tick the line counter has advanced already.
  engine.TickTimeCounter().mTick = 0;
  // LineIn goes before TickIn, the order of a line's first tick. The line counter is then 1 and
  // tick 0 adds no fraction, so both line counters read 1.
  LineIn(dsp);
  TickIn(dsp);
  EXPECT_EQ(mScript->mRunVariables[V::kLineCounter], 1.0);
  EXPECT_EQ(mScript->mRunVariables[V::kLineFCounter], 1.0);
  EXPECT_EQ(mScript->mRunVariables[V::kNumLines], 64.0);
  // Evaluating, NUMLINES is the length of the pattern at the sequence position (64 above, while
  // the sequence named no pattern of the empty pool).
  ASSERT_EQ(Song().PatternPool().NumberOfPatterns(), 0);
  Song().PatternPool().AppendPattern();
  Song().PatternPool().PatternAt(0)->SetNumberOfLines(32);
  // The pattern is made in the document, so its length has to be pumped to the audio side before
  // the tick can see it.
  PumpUntilIdle();
  TickIn(dsp);
  EXPECT_EQ(mScript->mRunVariables[V::kNumLines], 32.0);
  EXPECT_EQ(mScript->mRunVariables[V::kSeqPos], 0.0);

  // The hand-over reached the delivered record at once (position 0); an evaluation outside the
  // engine's timing step reads it.
  EXPECT_EQ(dsp.DeliveredTickTimes().mTickCounter, 3.0);
  // −1 puts the engine outside its timing step while the input change evaluates. The counter it
  // reads is 3, because the four ticks so far saw 0, 1, 2 and 3. The position goes back to 0
  // afterwards.
  engine.mSamplesDoneInBlock = -1;
  SetValue(Formula(0).InputA(), 0.2f);
  engine.mSamplesDoneInBlock = 0;
  EXPECT_EQ(mScript->mRunVariables[V::kTickCounter], 3.0);
  // The variable is the float widened to double, so it equals 0.2f and not the double 0.2.
  EXPECT_EQ(mScript->mRunVariables[V::kA], static_cast<double>(0.2f));
}

TEST_F(FormulaChainTest, AFormulaInASwitchedOffContainerEvaluatesNothing) {
  TSubChainDspDevice& container = AddSubChain(1, 2);
  TFormulaMetaDspDevice& dsp = AddFormula(*container.Chain(0));
  // Inside the container track 1 means its second chain, so the formula in Chain(0) drives the spy
  // in Chain(1).
  SetValue(Formula(0).Link(0).Track(), 1.0f);
  SetValue(Formula(0).Link(0).Effect(), 0.0f);
  mScript->mFormula = [](double, double, double, const TFormulaVariables&) { return 0.3; };
  TickIn(dsp);
  TDspDevice& target = Spy(*container.Chain(1), 0);
  EXPECT_FLOAT_EQ(Amount(target), 0.3f);
  SetValue(*container.Document()->IsActiveParameter(), 0.0f);
  // A different result, so that the target would move if an evaluation got through.
  mScript->mFormula = [](double, double, double, const TFormulaVariables&) { return 0.9; };
  const int evaluations = mScript->mEvaluations;
  TickIn(dsp);
  SetValue(Formula(0).InputC(), 0.1f);
  // Neither the tick nor the input change evaluates while the container is off, and the target
  // keeps its 0.3.
  EXPECT_EQ(mScript->mEvaluations, evaluations);
  EXPECT_FLOAT_EQ(Amount(target), 0.3f);
  SetValue(*container.Document()->IsActiveParameter(), 1.0f);
  // Switching the container on is enough: the next tick evaluates without a new compile.
  TickIn(dsp);
  EXPECT_FLOAT_EQ(Amount(target), 0.9f);
}

}  // namespace
