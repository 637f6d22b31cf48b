/*
 * Wraps work for the player engine as command objects that are carried out later through Execute.
 * Redirectors decide at that moment whether a transport or line request goes into an engine queue
 * or runs at once. The timing commands carry values fixed at construction, and the stop and auto
 * panic commands act only if their engine is still the current instance. The two matchers
 * recognise start requests, also when a redirector wraps them.
 */
#include "player/engine/PlayerEngineCommands.h"

#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineRequests.h"

TPlayerEngineCommands::TRedirectorCommand::TRedirectorCommand(TCommand* request, TPlayerEngine* engine)
    : mRequest(request), mEngine(engine) {}

TPlayerEngineCommands::TRedirectorCommand::~TRedirectorCommand() = default;

// Queues the request only if the devices both belong to this engine and are running; if either
// test fails, it executes directly in the caller. The choice is made at each call, not when the
// command is built.
void TPlayerEngineCommands::TRedirectorCommand::Redirect(void (TPlayerEngine::*queue)(TCommand*)) {
  TAudioAndMidiDevicesHook& devices = mEngine->Devices();
  if (devices.AudioPlayer() == mEngine.Get() && devices.IsAudioDeviceRunning()) {
    (mEngine.Get()->*queue)(mRequest.Get());
  } else {
    // No block is being processed: nothing can be out of step.
    mRequest->Execute();
  }
}

void TPlayerEngineCommands::TTransportRedirector::Execute() { Redirect(&TPlayerEngine::QueueTransportRequest); }

void TPlayerEngineCommands::TLineRedirector::Execute() { Redirect(&TPlayerEngine::QueueLineCommand); }

TPlayerEngineCommands::TRecalcSongTimeCaches::TRecalcSongTimeCaches(TPlayerEngine* engine) : mEngine(engine) {}

TPlayerEngineCommands::TRecalcSongTimeCaches::~TRecalcSongTimeCaches() = default;

// Only asks for the recalculation; the caches are not rebuilt by the time this returns.
void TPlayerEngineCommands::TRecalcSongTimeCaches::Execute() { mEngine->RequestSongTimeRecalculation(); }

TPlayerEngineCommands::TApplyBpmAutomationAudioTimeEvent::TApplyBpmAutomationAudioTimeEvent(
    TPlayerEngine* engine, float nominalBpm, float effectiveBpm, int ticksPerLine, double samplesPerLine)
    : mEngine(engine),
      mNominalBpm(nominalBpm),
      mEffectiveBpm(effectiveBpm),
      mTicksPerLine(ticksPerLine),
      mSamplesPerLine(samplesPerLine) {}

TPlayerEngineCommands::TApplyBpmAutomationAudioTimeEvent::~TApplyBpmAutomationAudioTimeEvent() = default;

// Passes on the tempo as it was when the event was built, so the records get the values of that
// moment even if the engine's tempo has moved on since.
void TPlayerEngineCommands::TApplyBpmAutomationAudioTimeEvent::Execute() {
  mEngine->ApplyTempoToRecords(mNominalBpm, mEffectiveBpm, mTicksPerLine, mSamplesPerLine);
}

TPlayerEngineCommands::TApplyTickTimeAutomationAudioTimeEvent::TApplyTickTimeAutomationAudioTimeEvent(
    TPlayerEngine* engine, float nominalBpm, float effectiveBpm, int linesPerBeat, int ticksPerLine,
    double samplesPerLine)
    : mEngine(engine),
      mNominalBpm(nominalBpm),
      mEffectiveBpm(effectiveBpm),
      mLinesPerBeat(linesPerBeat),
      mTicksPerLine(ticksPerLine),
      mSamplesPerLine(samplesPerLine) {}

TPlayerEngineCommands::TApplyTickTimeAutomationAudioTimeEvent::~TApplyTickTimeAutomationAudioTimeEvent() = default;

void TPlayerEngineCommands::TApplyTickTimeAutomationAudioTimeEvent::Execute() {
  mEngine->ApplyLineTimingToRecords(mNominalBpm, mEffectiveBpm, mLinesPerBeat, mTicksPerLine, mSamplesPerLine);
}

// Counts stop commands not yet settled. A command takes one off either in Execute or, if it never
// ran, in its destructor; mDone keeps it from doing both.
std::atomic<int32_t> gPendingStopAllCommands{0};

TPlayerEngineCommands::TStopAllInstrumentsAndEffects::TStopAllInstrumentsAndEffects(TPlayerEngine* engine)
    : mpEngine(engine) {}

TPlayerEngineCommands::TStopAllInstrumentsAndEffects::~TStopAllInstrumentsAndEffects() {
  if (!mDone) {
    gPendingStopAllCommands.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void TPlayerEngineCommands::TStopAllInstrumentsAndEffects::Execute() {
  if (mDone) {
    return;
  }
  // The pointer is compared before it is used, so a command that outlives its engine's time as the
  // current instance stops nothing. It is still marked done and counted off.
  if (TPlayerEngine::Instance() == mpEngine) {
    mpEngine->StopAllInstrumentsAndEffects();
  }
  mDone = true;
  // Comes last, so that a thread which reads the lowered count with acquire ordering also sees the
  // effects of the stop.
  gPendingStopAllCommands.fetch_sub(1, std::memory_order_acq_rel);
}

TPlayerEngineCommands::TApplyAutoPanic::TApplyAutoPanic(TPlayerEngine* engine) : mEngine(engine) {}

TPlayerEngineCommands::TApplyAutoPanic::~TApplyAutoPanic() = default;

void TPlayerEngineCommands::TApplyAutoPanic::Execute() {
  if (TPlayerEngine::Instance() == mEngine.Get()) {
    mEngine->OnAutoPanicApplied();
  }
}

TPlayerEngineCommands::TApplyPhrasePlaybackSync::TApplyPhrasePlaybackSync(TPlayerEngine* engine, bool restart,
                                                                           bool relocate)
    : mpEngine(engine), mRestart(restart), mRelocate(relocate) {}

TPlayerEngineCommands::TApplyPhrasePlaybackSync::~TApplyPhrasePlaybackSync() = default;

void TPlayerEngineCommands::TApplyPhrasePlaybackSync::Execute() { mpEngine->ApplyPhrasePlaybackSync(mRestart, mRelocate); }

namespace {

// The command itself, or the request a redirector carries.
TCommand& CarriedRequest(TCommand& command) {
  // Unwraps one level only. The cast gives null for a command that is not a redirector, which is
  // then returned itself.
  if (auto* redirector = dynamic_cast<TPlayerEngineCommands::TRedirectorCommand*>(&command)) {
    return *redirector->Request();
  }
  return command;
}

}  // namespace

// Tests by type, so a request class derived from TPlaySongRequest matches too. The command is only
// inspected, not executed.
bool TPlayerEngineCommands::TIsStartPlayingCommand::Matches(TCommand& command) const {
  return dynamic_cast<TPlaySongRequest*>(&CarriedRequest(command)) != nullptr;
}

bool TPlayerEngineCommands::TIsDelayedStartPlayingCommand::Matches(TCommand& command) const {
  return dynamic_cast<TDelayedPlaySongRequest*>(&CarriedRequest(command)) != nullptr;
}
