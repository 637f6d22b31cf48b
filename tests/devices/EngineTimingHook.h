// Timing-only stand-ins for the running engine, for the delay devices whose defaults follow
// the engine's line length.

#pragma once

#include "model/hooks/EditorEngine.h"
#include "model/hooks/PlayerEngineHook.h"

// An engine that answers only its timing, for the default delays of the delay devices (and, as
// the editors' timing, for the delay views' "Set").
class TEngineTimingHook : public TPlayerEngineHook, public TEngineTiming {
public:
  TEngineTimingHook(double rate, float tempo, int linesPerBeat)
      : mRate(rate), mTempo(tempo), mLinesPerBeat(linesPerBeat) {}
  bool IsSettingUp() const override { return false; }
  int BlockLoopCoefficient() const override { return 1; }
  bool IsPlaying() const override { return false; }
  int OutputPairCount() const override { return 1; }
  bool IsStartPending() const override { return false; }
  int CurrentLine() const override { return 0; }
  void RelocateToLine(int, bool) override {}
  double SampleRate() const override { return mRate; }
  bool IsTempoControlledExternally() const override { return false; }
  bool IsSyncedToHostTransport() const override { return false; }
  float CurrentTempo() const override { return mTempo; }
  int CurrentLinesPerBeat() const override { return mLinesPerBeat; }
  int CurrentTicksPerLine() const override { return 6; }
  void HostSignature(int& numerator, int& denominator) const override {
    numerator = 4;
    denominator = 4;
  }
  void SetCurrentPosInSequencer(int) override {}
  bool GetSequenceLoopRange(int&, int&) const override { return false; }
  void RequestAutomationStateUpdate() override {}

private:
  double mRate;
  float mTempo;
  int mLinesPerBeat;
};

// Puts the hook in place of the running engine while it lives.
class TScopedEngineHook {
public:
  explicit TScopedEngineHook(TPlayerEngineHook* hook) : mpPrevious(TPlayerEngineHook::Instance()) {
    if (mpPrevious) {
      TPlayerEngineHook::Unregister(mpPrevious);
    }
    if (hook) {
      TPlayerEngineHook::Register(hook);
    }
    mpHook = hook;
  }
  ~TScopedEngineHook() {
    if (mpHook) {
      TPlayerEngineHook::Unregister(mpHook);
    }
    if (mpPrevious) {
      TPlayerEngineHook::Register(mpPrevious);
    }
  }

private:
  TPlayerEngineHook* mpPrevious;
  TPlayerEngineHook* mpHook = nullptr;
};
