// Starting and stopping playback on the audio thread, the host follow, the panic and the
// stop of all notes. The transport's own refinements (tempo, signature and position from the
// host, drift correction, the auto-panic, phrase playback sync) come with the transport; what
// is here is what the intake and the block walk rely on.

#include "player/engine/PlayerEngine.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/pattern/PatternSequence.h"
#include "model/song/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "player/engine/PlayerEngineAutoseek.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/engine/TickTimeCounter.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <cmath>

namespace {

// The play mode of plug-in mode: the current pattern loops.
constexpr int kPluginPlayMode = 1;

}  // namespace

void TPlayerEngine::FollowHostTransport(const THostTimeInfo& hostTimeInfo) {
  if (hostTimeInfo.Has(THostTimeInfo::kPlayingValid)) {
    if (hostTimeInfo.mPlaying && !mPlaying) {
      ContinuePlaying();
      // A start from the host enters the host's place in its bar as a fresh line, so that the
      // line playback starts on is played and not stepped over.
      if (hostTimeInfo.Has(THostTimeInfo::kBeatPositionValid)) {
        const double bar = static_cast<int>(std::max(4.0 / std::max(mSignatureDenominator, 1), 1.0)) *
                           std::max(mSignatureNumerator, 1);
        double beats = hostTimeInfo.mBeatPosition;
        beats -= bar * std::floor(beats / bar);
        RelocateToBeat(beats);
      } else if (mpTickTimeCounter->IsAtLineStart()) {
        mFreshLine = true;
      }
    } else if (!hostTimeInfo.mPlaying && mPlaying) {
      StopPlaying();
    }
  }
  mLastHostTimeInfo = hostTimeInfo;
}

void TPlayerEngine::ContinuePlaying() {
  if (!mPlaying) {
    StartPlayingAt(mSequencePosition, mPlayMode, false, false, false);
  }
}

void TPlayerEngine::StartPlayingAt(int sequencePosition, int playMode, bool fromLineStart, bool restart,
                                   bool delayed) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  (void)delayed;
  const int count = mpSongDocument->PatternSequence().EntryCount();
  const int position = std::clamp(sequencePosition, 0, std::max(count - 1, 0));
  const int mode = mPluginMode ? kPluginPlayMode : playMode;
  if (mode != mPlayMode) {
    mPlayMode = mode;
    mpSongDocument->GlobalSongData().mPlayMode.SetValue(mode);
    RecomputeLoopRangeAndSongLength();
  }
  const int previousPosition = mSequencePosition;
  mSequencePosition = position;
  mSequenceQueue.clear();
  TTickTimeCounter& counter = *mpTickTimeCounter;
  if (!fromLineStart) {
    mLine = std::clamp(mLine, 0, PatternLineCount(position) - 1);
    if (restart) {
      counter.RestartLine();
      mFreshLine = true;
      ResetMidiClock();
    }
  } else {
    mLine = 0;
    counter.RestartLine();
    mStoppedLines = 0;
    mFreshLine = true;
    ResetMidiClock();
  }
  const bool wasPlaying = mPlaying;
  const bool changed = fromLineStart || restart || position != previousPosition;
  mPlaying = true;
  mpSongDocument->GlobalSongData().mPlaying.SetValue(true);
  mStartPending = false;
  mPositionChanged = changed;
  mSongPositionPointerDue = changed;
  mTimeInfoRelocated = changed || !wasPlaying;
  mEffectiveBpm = mNominalBpm;
  counter.SetLine(mLine);
  if (!changed && wasPlaying) {
    return;
  }
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  RecomputeLoopRangeAndSongLength();
  ChaseSongParameters(true, -2, -2);
  mpAutoseek->RequestSeek();
  const double beats = counter.UnshuffledBeatsIntoLine() + mUnshuffledLineStartBeats;
  if (wasPlaying) {
    mpPlayerSong->OnPositionJumped(beats);
  } else {
    mpPlayerSong->StartPlayback(beats);
    SendPlaybackStartSync();
  }
}

void TPlayerEngine::StopPlaying(bool flag) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  (void)flag;
  mPlaying = false;
  mStartPending = false;
  mEffectiveBpm = mNominalBpm;
  mSequenceQueue.clear();
  mpSongDocument->GlobalSongData().mPlaying.SetValue(false);
  ResetMidiClock();
  mpTickTimeCounter->RestartLine();
  RecomputeSamplePosition();
  RecomputeBeatPositions();
  RemovePendingStarts();
  StopAllNotes();
  mpPlayerSong->OnPlaybackStopped();
  SendPlaybackStopSync();
}

void TPlayerEngine::StopAllNotes() { mSequenceQueue.clear(); }

void TPlayerEngine::ApplyPanic(bool flag) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  mWasPlayingAtPanic = mPlaying;
  ReleasePendingCommands();
  StopPlaying(flag);
}

void TPlayerEngine::Panic(bool flag, bool wait) {
  mpThreadCommunicator->PostCommand(kThreadRoleAudio, new TPanicRequest(flag));
  if (wait && CurrentThreadRole() != kThreadRoleAudio) {
    mpThreadCommunicator->FlushCommands(kThreadRoleAudio);
  }
}

void TPlayerEngine::StopAllInstrumentsAndEffects() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  StopAllNotes();
}

int TPlayerEngine::Latency(bool includeMaster) const {
  (void)includeMaster;
  return mpPdc->LatencyInSamples();
}

void TPlayerEngine::CheckAutoPanic(int frames) {}
