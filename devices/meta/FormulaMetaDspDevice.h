#pragma once

// TFormulaMetaDspDevice: the audio side of the "*Formula". It keeps one formula evaluator (a
// sandboxed Lua state of its own, made through TFormulaEvaluatorHook by the scripting layer),
// compiles the document's chunk in it whenever the chunk changes, and evaluates the formula
// once per tick and on every input change. The result, clamped to 0 .. 1 (not a number and
// infinities give 0), goes to the destination through link 0 as it is: no range mapping, no
// curve. Every compile and every failed run is reported to the document with a
// TFormulaDeviceShowErrorCommand ("Formula compiled successfully", or the failure's text as a
// warning).
//
// Failures: after a failed compile nothing is evaluated and the last value is sent at every
// tick; after a failed run the device sends 0 and evaluates nothing more (input changes
// included) until a compile succeeds. An inactive device (or one in an inactive container)
// neither evaluates nor sends.
//
// Timing: at every tick the live tick times are read from the engine and handed over, at the
// tick's position in the block, to the delivered record (TFormulaDeviceUpdateAudioTickTimesCommand);
// an evaluation outside the engine's timing step (the chains' processing, where scheduled
// parameter changes land) sees the delivered record, every other the live one. The counters
// advance after each tick's evaluation (samples and ticks) and at each line start (lines).
//
// Audio role: made, notified and ticked there. A tick or an input change allocates nothing
// (the evaluator works in its own preallocated memory, commands come from the command pool);
// reports of failures allocate their text.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "model/hooks/FormulaEvaluatorHook.h"
#include "player/routing/MetaDspDevice.h"

#include <memory>

class TFilterDevice;
class TFormulaLuaSource;
class TFormulaMetaDevice;

class TFormulaMetaDspDevice : public TMetaDspDevice {
public:
  // The song's timing as one evaluation sees it; copied as a whole.
  struct TTickTimes {
    bool mPlaying = false;
    double mBeats = -1.0;
    double mSamples = -1.0;
    double mLines = -1.0;
    double mSampleRate = -1.0;
    double mBpm = -1.0;
    double mLpb = -1.0;
    double mTpl = -1.0;
    double mSpl = -1.0;
    int mLine = -1;
    int mTick = -1;
    int mSeqPos = -1;
    // Advanced by the device, not read from the engine.
    double mSampleCounter = 0.0;
    double mTickCounter = 0.0;
    double mLineCounter = 0.0;
  };

  // The evaluator is asked of the instance's TFormulaEvaluatorHook; throws TReadableException
  // when there is none (CreateFormulaMetaDspDevice answers null instead).
  explicit TFormulaMetaDspDevice(TFormulaMetaDevice* document);
  TFormulaMetaDspDevice(TFormulaMetaDevice* document, std::unique_ptr<TFormulaEvaluator> evaluator);
  ~TFormulaMetaDspDevice() override;

  void OnTick() override;
  void OnLineStarted() override;

  // The hand-over's work: the record becomes the delivered one while the device is in a chain.
  void DeliverTickTimes(const TTickTimes& record);

  // The state, for the device's tests.
  float Output() const { return mOutput; }
  bool IsCompiled() const { return mCompiled; }
  bool HasRunError() const { return mRunError; }
  const TTickTimes& LiveTickTimes() const { return mLive; }
  const TTickTimes& DeliveredTickTimes() const { return mDelivered; }
  const TFormulaEvaluator& Evaluator() const { return *mpEvaluator; }

private:
  void OnInputChanged(TObservable* sender, bool attached);
  void OnSourceChanged(TObservable* sender, int code);
  // Every field but the counters.
  void ReadTickTimes(TTickTimes& record) const;
  void FillVariables(const TTickTimes& record, bool evaluating);
  int PatternLinesAt(int sequencePosition) const;
  void Compile();
  void Evaluate();
  void EvaluateAndSend();
  void Report(const TString& message, int type);

  TFormulaMetaDevice* mpFormula;
  std::unique_ptr<TFormulaEvaluator> mpEvaluator;
  TPtr<TFormulaLuaSource> mpSource;
  float mA = 0.0f;
  float mB = 0.0f;
  float mC = 0.0f;
  float mOutput = 0.0f;
  bool mCompiled = false;
  bool mRunError = false;
  TTickTimes mLive;
  TTickTimes mDelivered;
  TFormulaVariables mVariables;
};

// The live tick times of one tick, on their way to the delivered record at the tick's position.
// The device outlives its scheduler's commands, so it is not counted.
class TFormulaDeviceUpdateAudioTickTimesCommand : public TCommand {
public:
  TFormulaDeviceUpdateAudioTickTimesCommand(TFormulaMetaDspDevice* device,
                                            const TFormulaMetaDspDevice::TTickTimes& record)
      : mpDevice(device), mRecord(record) {}
  void Execute() override { mpDevice->DeliverTickTimes(mRecord); }

private:
  TFormulaMetaDspDevice* mpDevice;
  TFormulaMetaDspDevice::TTickTimes mRecord;
};

// The kind's audio creator: null, and no device, when the instance has no evaluator hook or it
// makes no evaluator.
TDspDevice* CreateFormulaMetaDspDevice(TFilterDevice* document, int flag);
