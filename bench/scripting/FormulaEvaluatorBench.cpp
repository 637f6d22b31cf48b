// One evaluation of the default "*Formula" (A * lfo(B) + C with the default lfo function) per
// tick through the Lua evaluator, with all 22 variables assigned as a device does, against the
// same expression as a plain C++ function.

#include "bench/model/ModelBenchFramework.h"
#include "scripting/formula/FormulaLuaEvaluator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr double kFormulaBenchPi = 3.14159265358979323846;

const char* const kFormulaBenchChunk =
    "-- put custom code or variables here\nlocal function lfo(s)\n  return sin(SAMPLECOUNTER/SRATE * 2*PI*s) / 2\nend\n"
    "function __process_formula__ (A, B, C)\n  return (A * lfo(B) + C)\nend";

// The same formula, natively.
double FormulaBenchNative(double a, double b, double c, double sampleCounter, double sampleRate) {
  return a * (std::sin(sampleCounter / sampleRate * 2.0 * kFormulaBenchPi * b) / 2.0) + c;
}

struct TFormulaBenchSetup {
  TFormulaBenchSetup() {
    StartModelBenchFramework();
    mpEvaluator = std::make_unique<TFormulaLuaEvaluator>();
    mVariables[EFormulaVariable::kSampleRate] = 44100.0;
    TString message;
    const std::string chunk(kFormulaBenchChunk);
    mpEvaluator->Compile(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), mVariables, message);
  }
  std::unique_ptr<TFormulaLuaEvaluator> mpEvaluator;
  TFormulaVariables mVariables;
};

TFormulaBenchSetup& FormulaBenchSetup() {
  static TFormulaBenchSetup* const setup = new TFormulaBenchSetup();
  return *setup;
}

// The baseline.
void BM_FormulaNativeExpression(benchmark::State& state) {
  double sampleCounter = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormulaBenchNative(1.0, 1.0, 0.5, sampleCounter, 44100.0));
    sampleCounter += 1102.5;
  }
}
BENCHMARK(BM_FormulaNativeExpression);

void BM_FormulaLuaEvaluation(benchmark::State& state) {
  TFormulaBenchSetup& setup = FormulaBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  TString message;
  double result = 0.0;
  for (auto _ : state) {
    setup.mVariables[EFormulaVariable::kSampleCounter] += 1102.5;
    setup.mpEvaluator->Evaluate(1.0, 1.0, 0.5, setup.mVariables, result, message);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_FormulaLuaEvaluation);

}  // namespace
