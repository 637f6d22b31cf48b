#pragma once

// TFormulaEvaluatorHook: how the audio side of the "*Formula" device gets the script engine
// that runs its formula. The engine lives in the scripting layer, which the devices cannot
// include; the scripting layer fills this hook in each instance's slot, and every formula audio
// device asks it for one evaluator of its own. With the slot empty, or when the hook cannot
// make an evaluator, no formula audio device is made.
//
//   std::unique_ptr<TFormulaEvaluator> evaluator = TFormulaEvaluatorHook::Instance()->CreateEvaluator();
//   TString message;
//   if (evaluator->Compile(bytes.data(), bytes.size(), variables, message) == EFormulaOutcome::kSucceeded) {
//     double value = 0.0;
//     evaluator->Evaluate(a, b, c, variables, value, message);
//   }
//
// An evaluator is made on the thread that makes the audio device and used afterwards only by
// the audio thread that runs that device. Evaluate allocates nothing outside the evaluator's
// own preallocated memory when it succeeds.

#include "base/text/String.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// The predefined variables of a formula, in the order in which they are assigned as globals
// before every compile and evaluation.
enum class EFormulaVariable : int {
  kA,
  kB,
  kC,
  kPlaying,
  kBeats,
  kSamples,
  kLines,
  kSampleRate,
  kBpm,
  kLpb,
  kTpl,
  kSpl,
  kNumLines,
  kTick,
  kLine,
  kLineF,
  kSampleCounter,
  kTickCounter,
  kLineCounter,
  kLineFCounter,
  kSeqPos,
  kOutput,
};

inline constexpr int kFormulaVariableCount = static_cast<int>(EFormulaVariable::kOutput) + 1;

struct TFormulaVariable {
  // The global's name (7-bit text).
  const char* mName;
  double mValue;
};

class TFormulaVariables {
public:
  TFormulaVariables() = default;

  double& operator[](EFormulaVariable variable) { return mVariables[static_cast<std::size_t>(variable)].mValue; }
  double operator[](EFormulaVariable variable) const { return mVariables[static_cast<std::size_t>(variable)].mValue; }
  const TFormulaVariable* begin() const { return mVariables.data(); }
  const TFormulaVariable* end() const { return mVariables.data() + mVariables.size(); }
  static constexpr int Count() { return kFormulaVariableCount; }

private:
  std::array<TFormulaVariable, kFormulaVariableCount> mVariables = {{
      {"A", 0.0},       {"B", 0.0},          {"C", 0.0},           {"PLAYING", 0.0},      {"BEATS", 0.0},
      {"SAMPLES", 0.0}, {"LINES", 0.0},      {"SRATE", 0.0},       {"BPM", 0.0},          {"LPB", 0.0},
      {"TPL", 0.0},     {"SPL", 0.0},        {"NUMLINES", 0.0},    {"TICK", 0.0},         {"LINE", 0.0},
      {"LINEF", 0.0},   {"SAMPLECOUNTER", 0.0}, {"TICKCOUNTER", 0.0}, {"LINECOUNTER", 0.0}, {"LINEFCOUNTER", 0.0},
      {"SEQPOS", 0.0},  {"OUTPUT", 0.0},
  }};
};

// How a compile or an evaluation ended.
enum class EFormulaOutcome : int {
  kSucceeded,
  // The script failed with a message of its own (a syntax or run-time error with its chunk
  // name, line and traceback), shown as it is.
  kScriptFailed,
  // Anything else went wrong (a result that is not a number: "unable to make cast"); the
  // message is that failure's text, which the device shows after its own words.
  kFailed,
};

class TFormulaEvaluator {
public:
  virtual ~TFormulaEvaluator() = default;

  // Assigns the variables, then runs the chunk (UTF-8 Lua text) so that it defines the global
  // function `__process_formula__`. The message is set only on failure.
  virtual EFormulaOutcome Compile(const uint8_t* chunk, std::size_t size, const TFormulaVariables& variables,
                                  TString& message) = 0;
  // Assigns the variables and calls the compiled function with (a, b, c); its one result must
  // be a number. The message is set only on failure. Never throws.
  virtual EFormulaOutcome Evaluate(double a, double b, double c, const TFormulaVariables& variables, double& result,
                                   TString& message) = 0;
};

class TFormulaEvaluatorHook
    : public TRegisteredHook<TFormulaEvaluatorHook, kGlobalStorageSlotFormulaEvaluatorHook> {
public:
  virtual ~TFormulaEvaluatorHook() = default;
  // A new evaluator; null when none can be made.
  virtual std::unique_ptr<TFormulaEvaluator> CreateEvaluator() = 0;
};
