#pragma once

// TPlayerEngineCommands: the engine's own command classes. The redirectors carry a request
// posted to the Audio role to the point of the block walk where it must run: the transport
// redirector to the next block start, the line redirector to the next line start, or at once
// when no block is being processed (the engine is not the running device's player). The two
// matches find pending starts of playback, which a stop removes.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/CommandMatch.h"

#include <atomic>
#include <cstdint>

class TPlayerEngine;

// The stops of every instrument and effect that exist and have not run, in every instance: a
// panic with wait waits for it to reach 0.
extern std::atomic<int32_t> gPendingStopAllCommands;

struct TPlayerEngineCommands {
  class TRedirectorCommand : public TCommand {
  public:
    TRedirectorCommand(TCommand* request, TPlayerEngine* engine);
    ~TRedirectorCommand() override;

    TCommand* Request() const { return mRequest.Get(); }

  protected:
    // Hands the request on to the engine's list when the engine renders blocks now; runs it
    // at once otherwise. Audio role.
    void Redirect(void (TPlayerEngine::*queue)(TCommand*));

    TPtr<TCommand> mRequest;
    TPtr<TPlayerEngine> mEngine;
  };

  class TTransportRedirector : public TRedirectorCommand {
  public:
    using TRedirectorCommand::TRedirectorCommand;
    void Execute() override;
  };

  class TLineRedirector : public TRedirectorCommand {
  public:
    using TRedirectorCommand::TRedirectorCommand;
    void Execute() override;
  };

  // Flags the engine's song time caches as stale (posted by its pattern pool observer).
  class TRecalcSongTimeCaches : public TCommand {
  public:
    explicit TRecalcSongTimeCaches(TPlayerEngine* engine);
    ~TRecalcSongTimeCaches() override;
    void Execute() override;

  private:
    TPtr<TPlayerEngine> mEngine;
  };

  // The audio-time events of tempo and line timing changes made inside the event pass: the
  // mixing pass runs them at the sample of the change, where both published records switch.
  class TApplyBpmAutomationAudioTimeEvent : public TCommand {
  public:
    TApplyBpmAutomationAudioTimeEvent(TPlayerEngine* engine, float nominalBpm, float effectiveBpm, int ticksPerLine,
                                      double samplesPerLine);
    ~TApplyBpmAutomationAudioTimeEvent() override;
    void Execute() override;

  private:
    TPtr<TPlayerEngine> mEngine;
    float mNominalBpm;
    float mEffectiveBpm;
    int mTicksPerLine;
    double mSamplesPerLine;
  };

  class TApplyTickTimeAutomationAudioTimeEvent : public TCommand {
  public:
    TApplyTickTimeAutomationAudioTimeEvent(TPlayerEngine* engine, float nominalBpm, float effectiveBpm,
                                           int linesPerBeat, int ticksPerLine, double samplesPerLine);
    ~TApplyTickTimeAutomationAudioTimeEvent() override;
    void Execute() override;

  private:
    TPtr<TPlayerEngine> mEngine;
    float mNominalBpm;
    float mEffectiveBpm;
    int mLinesPerBeat;
    int mTicksPerLine;
    double mSamplesPerLine;
  };

  // Counted in gPendingStopAllCommands from before it is made until it ran or, unrun, died.
  // Runs the stop only when its engine is still the instance's. It lives only in its engine's
  // automation scheduler, so it names the engine without a reference (which would keep the
  // engine alive through its own scheduler).
  class TStopAllInstrumentsAndEffects : public TCommand {
  public:
    explicit TStopAllInstrumentsAndEffects(TPlayerEngine* engine);
    ~TStopAllInstrumentsAndEffects() override;
    void Execute() override;

  private:
    TPlayerEngine* mpEngine;
    bool mDone = false;
  };

  // GUI role: the auto-panic's GUI half, when its engine is still the instance's.
  class TApplyAutoPanic : public TCommand {
  public:
    explicit TApplyAutoPanic(TPlayerEngine* engine);
    ~TApplyAutoPanic() override;
    void Execute() override;

  private:
    TPtr<TPlayerEngine> mEngine;
  };

  // Submitted to its own engine's intake only, so it names the engine without a reference.
  class TApplyPhrasePlaybackSync : public TCommand {
  public:
    TApplyPhrasePlaybackSync(TPlayerEngine* engine, bool restart, bool relocate);
    ~TApplyPhrasePlaybackSync() override;
    void Execute() override;

  private:
    TPlayerEngine* mpEngine;
    bool mRestart;
    bool mRelocate;
  };

  // A command that is, or wraps in a redirector, a request to start playing.
  class TIsStartPlayingCommand : public TCommandMatch {
  public:
    bool Matches(TCommand& command) const override;
  };
  // The same for the delayed start.
  class TIsDelayedStartPlayingCommand : public TCommandMatch {
  public:
    bool Matches(TCommand& command) const override;
  };
};
