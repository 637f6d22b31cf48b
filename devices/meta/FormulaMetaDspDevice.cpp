/*
 * Turns three inputs and the song's timing into one output value. Input notifications cache A, B
 * and C, while a tick refreshes the live timing record, queues a copy for later delivery and then
 * evaluates. Both paths meet in EvaluateAndSend, which fills the shared variable table and runs
 * the compiled chunk. A failed run latches an error that only Compile clears, so a stopped formula
 * restarts when its source changes.
 */
#include "devices/meta/FormulaMetaDspDevice.h"

#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerPatternPool.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

constexpr int kFormulaDefaultPatternLines = 64;

std::unique_ptr<TFormulaEvaluator> NewFormulaEvaluator() {
  TFormulaEvaluatorHook* hook = TFormulaEvaluatorHook::Instance();
  return hook ? hook->CreateEvaluator() : nullptr;
}

// Throws where a constructor cannot answer null. It runs in the delegating constructor's argument,
// so without an evaluator no member is ever built.
std::unique_ptr<TFormulaEvaluator> RequiredFormulaEvaluator() {
  std::unique_ptr<TFormulaEvaluator> evaluator = NewFormulaEvaluator();
  if (!evaluator) {
    throw TReadableException(TString(u"No formula evaluator can be made."));
  }
  return evaluator;
}

// Made once, shared by every report (copies share the buffer).
const TString& FormulaCompiledText() {
  // The string is never deleted, so no exit-time destruction can take it from a late report.
  static const TString* const text = new TString(u"Formula compiled successfully");
  return *text;
}

}  // namespace

TDspDevice* CreateFormulaMetaDspDevice(TFilterDevice* document, int /*flag*/) {
  std::unique_ptr<TFormulaEvaluator> evaluator = NewFormulaEvaluator();
  if (!evaluator) {
    return nullptr;
  }
  return new TFormulaMetaDspDevice(static_cast<TFormulaMetaDevice*>(document), std::move(evaluator));
}

TFormulaMetaDspDevice::TFormulaMetaDspDevice(TFormulaMetaDevice* document)
    : TFormulaMetaDspDevice(document, RequiredFormulaEvaluator()) {}

TFormulaMetaDspDevice::TFormulaMetaDspDevice(TFormulaMetaDevice* document,
                                             std::unique_ptr<TFormulaEvaluator> evaluator)
    : TMetaDspDevice(document, kControlOnly), mpFormula(document), mpEvaluator(std::move(evaluator)) {
  AddParameterNotifier<&TFormulaMetaDspDevice::OnInputChanged>(document->InputA().AudioValue());
  AddParameterNotifier<&TFormulaMetaDspDevice::OnInputChanged>(document->InputB().AudioValue());
  AddParameterNotifier<&TFormulaMetaDspDevice::OnInputChanged>(document->InputC().AudioValue());
  mpSource = document->LuaSource();
  document->LuaSourceChanged().AddNotifier(this, &TFormulaMetaDspDevice::OnSourceChanged);
  // Compile fills its variables from mLive and reads mpSource, so both must be set before it runs.
  ReadTickTimes(mLive);
  mDelivered = mLive;
  Compile();
}

// The observer part detaches the notifiers; the scheduler releases pending hand-overs unrun.
TFormulaMetaDspDevice::~TFormulaMetaDspDevice() = default;

void TFormulaMetaDspDevice::OnInputChanged(TObservable* sender, bool attached) {
  TFormulaMetaDevice& formula = *mpFormula;
  if (sender == &formula.InputA().AudioValue()) {
    mA = formula.InputA().AudioValue().Value();
  } else if (sender == &formula.InputB().AudioValue()) {
    mB = formula.InputB().AudioValue().Value();
  } else if (sender == &formula.InputC().AudioValue()) {
    mC = formula.InputC().AudioValue().Value();
  }
  // A call made on attaching only caches the value; evaluating and sending wait for a real change.
  if (!attached) {
    EvaluateAndSend();
  }
}

void TFormulaMetaDspDevice::OnSourceChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The old chunk's last release here hands its deletion to the GUI role.
  if (const TPtr<TFormulaLuaSource>& source = static_cast<TFormulaLuaSourceChangedObservable*>(sender)->Source()) {
    mpSource = source;
  }
  Compile();
}

// Falls back to 64 lines when there is no song, when the position lies outside the sequence, or
// when the sequence names a pattern the pool does not have.
int TFormulaMetaDspDevice::PatternLinesAt(int sequencePosition) const {
  const TPlayerSongEngine* engine = Engine();
  if (!engine || !engine->HasPlayerSong()) {
    return kFormulaDefaultPatternLines;
  }
  const TPlayerSong& song = engine->PlayerSong();
  const std::vector<int>& patterns = song.PatternSequence().PatternIndices();
  if (sequencePosition < 0 || sequencePosition >= static_cast<int>(patterns.size())) {
    return kFormulaDefaultPatternLines;
  }
  const int pattern = patterns[static_cast<std::size_t>(sequencePosition)];
  if (pattern < 0 || pattern >= song.PatternPool().PatternCount()) {
    return kFormulaDefaultPatternLines;
  }
  return song.PatternPool().NumberOfLines(pattern);
}

void TFormulaMetaDspDevice::ReadTickTimes(TTickTimes& record) const {
  const TPlayerSongEngine* engine = Engine();
  // Without an engine the record keeps what it held, which is -1 in the timing fields of a new
  // device.
  if (!engine) {
    return;
  }
  const TTickTimeCounter& counter = engine->TickTimeCounter();
  record.mPlaying = engine->IsPlaying();
  record.mBeats = engine->PlayingBeatPosition();
  record.mSamples = engine->PlayingSamplePosition();
  record.mSampleRate = engine->SampleRate();
  record.mBpm = engine->CurrentTempo();
  record.mLpb = engine->LinesPerBeat();
  record.mTpl = engine->CurrentTicksPerLine();
  record.mSpl = counter.mSamplesPerLine;
  record.mLine = engine->CurrentLine();
  record.mTick = counter.mTick;
  record.mSeqPos = engine->CurrentSequencePosition();
  double lines = record.mLine;
  if (engine->HasPlayerSong()) {
    const std::vector<int>& patterns = engine->PlayerSong().PatternSequence().PatternIndices();
    const int before = std::min(record.mSeqPos, static_cast<int>(patterns.size()));
    for (int position = 0; position < before; ++position) {
      lines += PatternLinesAt(position);
    }
  }
  record.mLines = lines;
}

void TFormulaMetaDspDevice::FillVariables(const TTickTimes& record, bool evaluating) {
  TFormulaVariables& v = mVariables;
  using V = EFormulaVariable;
  const double tickInLine = record.mTick / record.mTpl;
  v[V::kA] = mA;
  v[V::kB] = mB;
  v[V::kC] = mC;
  v[V::kPlaying] = record.mPlaying ? 1.0 : 0.0;
  v[V::kBeats] = record.mBeats;
  v[V::kSamples] = record.mSamples;
  v[V::kLines] = record.mLines;
  v[V::kSampleRate] = record.mSampleRate;
  v[V::kBpm] = record.mBpm;
  v[V::kLpb] = record.mLpb;
  v[V::kTpl] = record.mTpl;
  v[V::kSpl] = record.mSpl;
  // A compile does not look up the pattern and always sees 64 lines.
  v[V::kNumLines] = evaluating ? PatternLinesAt(record.mSeqPos) : kFormulaDefaultPatternLines;
  v[V::kTick] = record.mPlaying ? record.mTick : 0.0;
  v[V::kLine] = record.mLine;
  // While stopped this is the whole line; kLineFCounter below adds the tick fraction in either
  // state.
  v[V::kLineF] = record.mPlaying ? record.mLine + tickInLine : record.mLine;
  v[V::kSampleCounter] = record.mSampleCounter;
  v[V::kTickCounter] = record.mTickCounter;
  v[V::kLineCounter] = record.mLineCounter;
  v[V::kLineFCounter] = record.mLineCounter + tickInLine;
  v[V::kSeqPos] = record.mSeqPos;
  // Still the previous result here, because mOutput is written only after the run, so a formula
  // can build on its last value.
  v[V::kOutput] = mOutput;
}

void TFormulaMetaDspDevice::Report(const TString& message, int type) {
  // Without a communicator the report is dropped.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui,
                              new TFormulaDeviceShowErrorCommand(message, type, TPtr<TFormulaMetaDevice>(mpFormula)));
  }
}

void TFormulaMetaDspDevice::Compile() {
  // Lets a chunk that failed at run time be evaluated again once the new compile succeeds.
  mRunError = false;
  TString message;
  EFormulaOutcome outcome = EFormulaOutcome::kFailed;
  try {
    FillVariables(mLive, false);
    const std::vector<uint8_t>& bytes = mpSource->Bytes();
    outcome = mpEvaluator->Compile(bytes.data(), bytes.size(), mVariables, message);
  } catch (const std::exception& exception) {
    outcome = EFormulaOutcome::kFailed;
    message = TString(exception.what(), TString::kEncodingUtf8);
  }
  mCompiled = outcome == EFormulaOutcome::kSucceeded;
  if (mCompiled) {
    Report(FormulaCompiledText(), TFormulaMetaDevice::kInfo);
  } else if (outcome == EFormulaOutcome::kScriptFailed) {
    Report(message, TFormulaMetaDevice::kWarning);
  } else {
    Report(TString(u"Formula failed to compile: ") + message, TFormulaMetaDevice::kWarning);
  }
}

void TFormulaMetaDspDevice::Evaluate() {
  // Returning early leaves mOutput untouched, so the caller sends the last value again.
  if (!mCompiled || mRunError) {
    return;
  }
  const TPlayerSongEngine* engine = Engine();
  const bool outsideTimingStep = engine && engine->mSamplesDoneInBlock == -1;
  // Scheduled input changes land while the chains process, when mLive may already describe a later
  // tick; mDelivered matches the position being processed. Without an engine mLive is used.
  FillVariables(outsideTimingStep ? mDelivered : mLive, true);
  double result = 0.0;
  TString message;
  const EFormulaOutcome outcome = mpEvaluator->Evaluate(mA, mB, mC, mVariables, result, message);
  if (outcome != EFormulaOutcome::kSucceeded) {
    mOutput = 0.0f;
    // Latching the error also limits the warning to one per compile instead of one per tick.
    mRunError = true;
    Report(outcome == EFormulaOutcome::kScriptFailed ? message : TString(u"Formula failed to run: ") + message,
           TFormulaMetaDevice::kWarning);
    return;
  }
  const auto value = static_cast<float>(result);
  // The finite test comes first because a NaN fails both range comparisons and would pass through
  // unchanged. So 1.7 gives 1, -0.2 gives 0 and NaN gives 0.
  mOutput = !std::isfinite(value) ? 0.0f : value > 1.0f ? 1.0f : value < 0.0f ? 0.0f : value;
}

// Sends even when Evaluate did nothing. Without a parent chain the line delay is 0.
void TFormulaMetaDspDevice::EvaluateAndSend() {
  if (!IsEffectivelyActive()) {
    return;
  }
  Evaluate();
  const TPlayerDspDeviceChain* chain = ParentChain();
  SendValue(mOutput, chain ? chain->PendingLineDelay() : 0, 0);
  // Relaxed order is enough because readers take this value alone and no other data depends on it.
  MetaDocument().Link(0).mCurrentOutputValue.store(mOutput, std::memory_order_relaxed);
}

void TFormulaMetaDspDevice::OnTick() {
  ReadTickTimes(mLive);
  // The command copies the record before the counters advance, so a later evaluation from
  // mDelivered sees the same counts as this tick. If no command can be made, mDelivered keeps the
  // earlier record.
  if (auto* command = new TFormulaDeviceUpdateAudioTickTimesCommand(this, mLive)) {
    ScheduleCommandAt(command, 0);
  }
  EvaluateAndSend();
  const TPlayerSongEngine* engine = Engine();
  // Advancing after the evaluation makes the first tick see 0; at a steady 500 samples per tick
  // the third sees 1000 samples and 2 ticks. The counters also run on while the device is
  // inactive, since only EvaluateAndSend checks for that.
  mLive.mSampleCounter += engine ? engine->TickTimeCounter().mSamplesPerTick : 0.0;
  mLive.mTickCounter += 1.0;
}

// Advances the live record only; mDelivered gets the new count with the next tick's copy.
void TFormulaMetaDspDevice::OnLineStarted() { mLive.mLineCounter += 1.0; }

void TFormulaMetaDspDevice::DeliverTickTimes(const TTickTimes& record) {
  // A hand-over that falls due after the device has left its chain changes nothing.
  if (ParentChain()) {
    mDelivered = record;
  }
}
