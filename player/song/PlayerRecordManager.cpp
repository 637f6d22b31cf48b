/*
 * Turns the document's start, stop and cancel requests into a take cut to the exact frame.
 * Requests arrive through notifiers, or again at the line step, and set mIsRecording and a signed
 * countdown; RecordBlock works the countdown off against the incoming frames, posts audio as
 * numbered buffers and posts the start and end reports around them. ProcessInput runs once per
 * sub-block and meters, records and prehears the input, or leaves metering and recording to the
 * mixer when a linked track's output is wanted. Levels live in the document, which the meters read
 * and write back.
 */
#include "player/song/PlayerRecordManager.h"

#include "base/core/LogEntry.h"
#include "base/text/String.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/LevelFollowers.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/RecordManager.h"
#include "model/song/RecordManagerCommands.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerRecordBufferPool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

using TRecordBuffer = TRecordManager::TRecordAudioBuffer;

// The meter's six values in the document.
enum TMeterValue { kLevelLeft, kLevelRight, kPeakLeft, kPeakRight, kHoldLeft, kHoldRight };
// The top of the range that CopyClamped limits to, so the clip flag is set from the level at which
// recorded audio starts to be cut.
constexpr float kClipHold = 32767.0f;

// The record preferences a song follows when no player preferences exist (a song built alone).
struct TDefaultRecordPrefs {
  TObservableBaseType<int> mInputChannel{0};
  // Neither 0 (left only) nor 1 (right only), so the default records in stereo.
  TObservableBaseType<int> mInputChannelMode{2};
  TObservableBaseType<int> mSyncMode{0};
  TObservableBaseType<int> mExtraInputLatency{0};
  TObservableBaseType<bool> mCompensateLatency{true};
  TObservableBaseType<bool> mPrehear{false};
  TObservableBaseType<bool> mDry{false};
};
TDefaultRecordPrefs& DefaultRecordPrefs() {
  // Never destroyed: the songs' copies stay attached to it until the process ends.
  static TDefaultRecordPrefs* prefs = new TDefaultRecordPrefs();
  return *prefs;
}

// The preference when the player's preferences exist, else the default.
template <class T>
TConstValue<T>* RecordPref(TConstValue<T>* pref, TConstValue<T>* fallback) {
  return pref ? pref : fallback;
}
TPlayerPrefs* Prefs() { return TPlayerPrefs::Instance(); }

// One channel of the take, clamped into the 16-bit range.
void CopyClamped(const float* source, float* destination, int frames) {
  // Clamping works on the copy, since the source buffer may still be mixed into the output for
  // prehearing. A sample of 40000 is stored as 32767 and still heard as 40000.
  std::copy(source, source + frames, destination);
  ClampFloatBuffer(destination, frames, -32768.0f, 32767.0f);
}

}  // namespace

TPlayerRecordManager::TPlayerRecordManager(TPlayerRecordSongContext* song, TRecordManager* document)
    : mRecorderOpen(this, &document->mRecorderOpen),
      mInputChannel(this, RecordPref<int>(Prefs() ? &Prefs()->mRecordInputChannel : nullptr,
                                          &DefaultRecordPrefs().mInputChannel)),
      mInputChannelMode(this, RecordPref<int>(Prefs() ? &Prefs()->mRecordInputChannelMode : nullptr,
                                              &DefaultRecordPrefs().mInputChannelMode)),
      mLinkedTrackIndex(this, &document->mLinkedTrackIndex),
      mSyncMode(this, RecordPref<int>(Prefs() ? &Prefs()->mRecordSyncMode : nullptr, &DefaultRecordPrefs().mSyncMode)),
      mExtraInputLatency(this, RecordPref<int>(Prefs() ? &Prefs()->mRecordExtraInputLatency : nullptr,
                                               &DefaultRecordPrefs().mExtraInputLatency)),
      mCompensateLatency(this, RecordPref<bool>(Prefs() ? &Prefs()->mRecordCompensateLatency : nullptr,
                                                &DefaultRecordPrefs().mCompensateLatency)),
      mPrehear(this, RecordPref<bool>(Prefs() ? &Prefs()->mRecordPrehear : nullptr, &DefaultRecordPrefs().mPrehear)),
      mDry(this, RecordPref<bool>(Prefs() ? &Prefs()->mRecordDry : nullptr, &DefaultRecordPrefs().mDry)),
      mStartRequest(this, &document->mRecordingStarted),
      mCancelRequest(this, &document->mRecordingCancelled),
      mpRecordManager(document),
      mpSong(song),
      mpPool(new TPlayerRecordBufferPool()) {
  // After the copies, so that the notifiers read them updated.
  document->mRecordingStarted.AddDidChangeNotifier<&TPlayerRecordManager::FollowRecordRequest>(this);
  document->mRecordingCancelled.AddDidChangeNotifier<&TPlayerRecordManager::FollowCancel>(this);
}

// ---- notifiers and line step

void TPlayerRecordManager::FollowRecordRequest() {
  mRecordRequested = mStartRequest;
  WriteSyncValues();
  if (mRecordRequested) {
    StartRecording(0);
  } else {
    StopRecording(0);
  }
}

// Zeroing the countdown along with mIsRecording makes IsCapturing false at once, so no latency
// tail is recorded and no finished report is posted from here. While the cancel flag stands,
// StopRecording does nothing.
void TPlayerRecordManager::FollowCancel() {
  if (mCancelRequest) {
    mIsRecording = false;
    mIsCancelled = true;
    mCountdown = 0;
  } else {
    mIsCancelled = false;
  }
}

void TPlayerRecordManager::OnLine() {
  // The notifier has normally acted already and the two flags agree. An abandoned take is left out
  // because its request may still be set while mIsRecording is false, which would start a new take
  // here.
  if (mRecordRequested == mIsRecording || mAbandoned) {
    return;
  }
  if (mRecordRequested) {
    StartRecording(0);
  } else {
    StopRecording(0);
  }
}

void TPlayerRecordManager::WriteSyncValues() {
  if (mpRecordManager->mSyncSpan.Value() != SyncSpanLines()) {
    mpRecordManager->mSyncSpan = SyncSpanLines();
  }
  if (mpRecordManager->mLinesUntilStartOrStop.Value() != LinesUntilSyncPoint()) {
    mpRecordManager->mLinesUntilStartOrStop = LinesUntilSyncPoint();
  }
}

// ---- edges

int TPlayerRecordManager::EdgeShiftFrames() const {
  if (!mCompensateLatency) {
    return 0;
  }
  const TPlayerSongEngine& engine = mpSong->SongEngine();
  const float perMillisecond = static_cast<float>(engine.SampleRate()) / 1000.0f;
  float milliseconds = static_cast<float>(mExtraInputLatency.Value());
  if (perMillisecond > 0.0f) {
    milliseconds += static_cast<float>(engine.Latency(true)) / perMillisecond;
  }
  const TAudioAndMidiDevicesHook& devices = engine.Devices();
  if (devices.IsAudioDeviceRunning()) {
    milliseconds += devices.AudioOutputLatencyMilliseconds() + devices.AudioInputLatencyMilliseconds();
  }
  return static_cast<int>(std::lround(perMillisecond * milliseconds));
}

void TPlayerRecordManager::StartRecording(int offset) {
  mNextBufferIndex = 0;
  mIsRecording = true;
  mAbandoned = false;
  WriteSyncValues();
  const int frames = offset + EdgeShiftFrames();
  // Negative means frames still to skip: a shift of 1200 gives -1200. With no shift the report
  // goes out now, because RecordBlock posts it only when a countdown runs out.
  mCountdown = -frames;
  if (frames == 0) {
    PostStartedOrFinished(true);
  }
}

void TPlayerRecordManager::StopRecording(int offset) {
  if (mIsCancelled) {
    return;
  }
  if (mAbandoned) {
    // The end of that take was posted when it was abandoned.
    mAbandoned = false;
    return;
  }
  // Capturing goes on while the countdown is above zero, even though this flag is already false;
  // the false is what the end report later carries.
  mIsRecording = false;
  WriteSyncValues();
  const int frames = offset + EdgeShiftFrames();
  mCountdown = frames;
  if (frames == 0) {
    PostStartedOrFinished(false);
  }
}

void TPlayerRecordManager::PostStartedOrFinished(bool recording) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui,
                              new TPlayerRecordManagerRecordingStartedOrFinishedCommand(mpRecordManager.Get(), recording));
  }
}

// ---- blocks

void TPlayerRecordManager::RecordBlock(const float* left, const float* right, int frames) {
  if (mAbandoned) {
    return;
  }
  const int countdown = mCountdown;
  bool ends = false;
  if (countdown < 0) {
    // With a countdown of -1200 and blocks of 512, two blocks are dropped whole (-688, then -176)
    // and the third skips 176 frames and records 336.
    if (-countdown > frames) {
      mCountdown = countdown + frames;
      return;
    }
    mCountdown = 0;
    left += -countdown;
    right += -countdown;
    frames -= -countdown;
    // Posted before the block below, so the start report precedes buffer 0. If the skip used up
    // the whole block, frames is 0 and the first buffer comes with the next one.
    PostStartedOrFinished(mIsRecording);
  } else if (countdown > frames) {
    mCountdown = countdown - frames;
  } else if (countdown > 0) {
    // The last part of the tail: 1200 frames in blocks of 512 record 512, 512 and then 176. A
    // countdown equal to the block length ends here too, with the full block.
    frames = countdown;
    mCountdown = 0;
    ends = true;
  }
  if (frames > 0 && !PostBlock(left, right, frames)) {
    AbandonTake();
    return;
  }
  // After PostBlock, so the end report follows the last buffer.
  if (ends) {
    PostStartedOrFinished(mIsRecording);
  }
}

bool TPlayerRecordManager::PostBlock(const float* left, const float* right, int frames) {
  const int mode = mInputChannelMode;
  const bool stereo = mode != 0 && mode != 1;
  TPlayerRecordBufferPool& pool = *mpPool;
  // From the pool; only an empty pool lets the block allocate, and that may fail too.
  auto takeArray = [&]() -> std::unique_ptr<float[]> {
    float* array = pool.TakeArray(frames);
    // A block longer than the pool's arrays also lands here, even with a full stock. The nothrow
    // form gives null, which is checked below once the memory has been gathered.
    return std::unique_ptr<float[]>(array ? array : new (std::nothrow) float[static_cast<std::size_t>(frames)]);
  };
  std::unique_ptr<float[]> first = takeArray();
  std::unique_ptr<float[]> second = stereo ? takeArray() : nullptr;
  void* memory = pool.TakeBufferMemory();
  if (!memory) {
    try {
      memory = TRecordBuffer::operator new(sizeof(TRecordBuffer));
    } catch (...) {
      memory = nullptr;
    }
  }
  // Asked before the failure check, so a block that found the pool empty still triggers a refill.
  pool.RequestRefillIfLow();
  if (!first || (stereo && !second) || !memory) {
    if (memory) {
      // No buffer object exists yet, so only raw memory is released; the arrays free themselves
      // through their unique_ptrs.
      TRecordBuffer::operator delete(memory);
    }
    return false;
  }
  CopyClamped(mode == 1 ? right : left, first.get(), frames);
  if (stereo) {
    CopyClamped(right, second.get(), frames);
  }
  // Built in place in the memory taken above. The buffer owns both arrays from here on, and second
  // is null for a mono take.
  TPtr<TRecordBuffer> buffer(new (memory) TRecordBuffer(std::move(first), std::move(second), frames, mNextBufferIndex));
  // Counted only for a buffer that was really made, so indices run from 0 without gaps.
  ++mNextBufferIndex;
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui,
                              new TPlayerRecordManagerSendRecordBufferCommand(mpRecordManager.Get(), std::move(buffer)));
  }
  return true;
}

void TPlayerRecordManager::AbandonTake() {
  // With the flag and the countdown both cleared, IsCapturing turns false. mAbandoned then holds
  // back the line step and RecordBlock until the next stop or start clears it.
  mIsRecording = false;
  mCountdown = 0;
  mAbandoned = true;
  PostStartedOrFinished(false);
  WriteLogEntry(TString(u"Player"), TString(u"Sample recording stopped: out of memory for the recorded audio."));
}

// ---- meters

void TPlayerRecordManager::MeterMono(const float* samples, int frames) {
  TRecordManager& document = *mpRecordManager;
  const float rate = static_cast<float>(mpSong->SongEngine().SampleRate());
  // The followers continue from the values of the previous block, kept in the document. The left
  // side alone is read, since mono writes the same value to both sides.
  float level = document.InputLevel(kLevelLeft);
  float peak = document.InputLevel(kPeakLeft);
  float hold = document.InputLevel(kHoldLeft);
  TrackRmsLevel(samples, frames, rate, &level);
  TrackPeakLevels(samples, frames, rate, &peak, &hold);
  for (const auto& [index, value] : {std::pair{kLevelLeft, level}, std::pair{kLevelRight, level},
                                     std::pair{kPeakLeft, peak}, std::pair{kPeakRight, peak},
                                     std::pair{kHoldLeft, hold}, std::pair{kHoldRight, hold}}) {
    document.SetInputLevel(index, value);
  }
  // The flag is only ever set here, never cleared, so a clip stays visible after the level drops.
  if (hold >= kClipHold) {
    document.SetInputClipped(true);
  }
}

void TPlayerRecordManager::MeterStereo(const float* left, const float* right, int frames) {
  TRecordManager& document = *mpRecordManager;
  const float rate = static_cast<float>(mpSong->SongEngine().SampleRate());
  float values[TRecordManager::kInputLevelCount];
  for (int index = 0; index < TRecordManager::kInputLevelCount; ++index) {
    values[index] = document.InputLevel(index);
  }
  TrackStereoRmsLevels(left, right, frames, rate, &values[kLevelLeft], &values[kLevelRight]);
  TrackStereoPeakLevels(left, right, frames, rate, &values[kPeakLeft], &values[kPeakRight], &values[kHoldLeft],
                        &values[kHoldRight]);
  for (int index = 0; index < TRecordManager::kInputLevelCount; ++index) {
    document.SetInputLevel(index, values[index]);
  }
  if (values[kHoldLeft] >= kClipHold || values[kHoldRight] >= kClipHold) {
    document.SetInputClipped(true);
  }
}

// ---- per sub-block

bool TPlayerRecordManager::FeedsTrack(int trackIndex, int inputCount) const {
  // The test for trackIndex >= 0 matters because -1 stands for no linked track and would otherwise
  // match itself.
  return mRecorderOpen && mLinkedTrackIndex == trackIndex && trackIndex >= 0 && mInputChannel >= 0 &&
         mInputChannel < inputCount;
}

int TPlayerRecordManager::ProcessInput(float* const* inputsLeft, float* const* inputsRight, int inputCount,
                                        float* const* outputsLeft, float* const* outputsRight, int outputCount,
                                        int frames) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  const int pair = mInputChannel;
  // A linked track that is not recorded dry is left to the mixer, which meters and records the
  // chain's output; doing it here as well would capture the take twice.
  const bool active = mRecorderOpen && pair >= 0 && pair < inputCount && (mLinkedTrackIndex == -1 || mDry);
  if (!active) {
    // Unlinked, nothing else writes the meter, so it is set to zero; with a link the mixer may be
    // writing it.
    if (mLinkedTrackIndex == -1) {
      for (int index = 0; index < TRecordManager::kInputLevelCount; ++index) {
        mpRecordManager->SetInputLevel(index, 0.0f);
      }
    }
    return -1;
  }
  const float* left = inputsLeft[pair];
  const float* right = inputsRight[pair];
  if (!left || !right) {
    return -1;
  }
  const int mode = mInputChannelMode;
  if (mode == 0 || mode == 1) {
    // Both pointers now name the chosen channel, so prehearing plays it on both sides and
    // RecordBlock finds it whichever one its mode reads.
    left = right = mode == 0 ? left : right;
    MeterMono(left, frames);
  } else {
    MeterStereo(left, right, frames);
  }
  // True through the latency tail after a stop as well, when mIsRecording is already false.
  if (IsCapturing()) {
    RecordBlock(left, right, frames);
  }
  if (mPrehear && mLinkedTrackIndex == -1 && outputCount > 0) {
    // The outputCount check above keeps the clamp's upper bound from falling below 0. A master
    // output of 5 with two pairs gives pair 1.
    const int output = std::clamp(mpSong->MasterTrackOutput(), 0, outputCount - 1);
    // A host may leave a pair without buffers, as it may an input pair.
    if (!outputsLeft[output] || !outputsRight[output]) {
      return -1;
    }
    MixStereoBuffers(left, right, outputsLeft[output], outputsRight[output], frames, mpSong->TrackHeadroom());
    return output;
  }
  return -1;
}
