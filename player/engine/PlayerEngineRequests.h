#pragma once

// The engine requests: commands that the engine's public operations build on the calling
// thread and hand to the Audio role, wrapped in a redirector or posted directly. Each Execute
// runs on the audio thread (TMidiIOReenabledRequest first on the GUI thread), looks the
// instance's engine up and calls its operation with the stored arguments; without an engine
// (after it was released) it does nothing.

#include "base/threads/Command.h"

#include <cstdint>
#include <thread>

class TPlaySongRequest : public TCommand {
public:
  TPlaySongRequest(int32_t sequencePosition, int32_t line, bool fromLineStart, bool restart)
      : mSequencePosition(sequencePosition), mLine(line), mFromLineStart(fromLineStart), mRestart(restart) {}
  void Execute() override;

protected:
  int32_t mSequencePosition;
  int32_t mLine;
  bool mFromLineStart;
  bool mRestart;
};

// The quantised start of network tempo sharing; nothing in this system makes one.
class TDelayedPlaySongRequest : public TPlaySongRequest {
public:
  using TPlaySongRequest::TPlaySongRequest;
  void Execute() override;
};

class TStopAllNotesRequest : public TCommand {
public:
  void Execute() override;
};

// The waiter is the thread whose panic waits for the stop of all sound (none without wait):
// when the request runs on that thread, it runs in the Audio role's place because no thread
// serves the role, and the stop need not wait for audio that nothing renders.
class TPanicRequest : public TCommand {
public:
  explicit TPanicRequest(bool flag, std::thread::id waiter = {}) : mFlag(flag), mWaiter(waiter) {}
  void Execute() override;

private:
  bool mFlag;
  std::thread::id mWaiter;
};

// With the repost flag (on the GUI thread) it posts itself again without it to the Audio role,
// so that the audio side learns of the re-enabled MIDI I/O after what the GUI posted before.
class TMidiIOReenabledRequest : public TCommand {
public:
  explicit TMidiIOReenabledRequest(bool repost) : mRepost(repost) {}
  void Execute() override;

private:
  bool mRepost;
};

class TSetBeatsBerMinRequest : public TCommand {
public:
  TSetBeatsBerMinRequest(float nominalBpm, float effectiveBpm) : mNominalBpm(nominalBpm), mEffectiveBpm(effectiveBpm) {}
  void Execute() override;

private:
  float mNominalBpm;
  float mEffectiveBpm;
};

class TSetCurrentPosInSequencerRequest : public TCommand {
public:
  explicit TSetCurrentPosInSequencerRequest(int32_t position) : mPosition(position) {}
  void Execute() override;

private:
  int32_t mPosition;
};

class TSetCurrentLineInPatternRequest : public TCommand {
public:
  explicit TSetCurrentLineInPatternRequest(int32_t line) : mLine(line) {}
  void Execute() override;

private:
  int32_t mLine;
};

class TSetSampleRateRequest : public TCommand {
public:
  explicit TSetSampleRateRequest(int32_t sampleRate) : mSampleRate(sampleRate) {}
  void Execute() override;

private:
  int32_t mSampleRate;
};

class TUpdateAutomationStateRequest : public TCommand {
public:
  void Execute() override;
};
