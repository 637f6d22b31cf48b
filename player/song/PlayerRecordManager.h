#pragma once

// TPlayerRecordManager: the audio half of the sample recorder, owned by the playing song. It
// follows the song's record manager (the document) and the player's record preferences, and
// while the recorder is open it meters the chosen input pair for the recorder's display, lets
// it be heard through the master's output when prehearing, and, during a take, copies it block
// by block into record buffers that it posts to the GUI role, announcing the real start and
// end of the take with a command of their own (model/song/RecordManagerCommands.h):
//
//   started (maybe after the input latency), buffer 0, buffer 1, ..., finished
//
// With a linked track the input runs through that track's device chain; unless recording dry,
// the mixer meters and records the chain's output instead (MeterStereo, RecordBlock).
//
// Both ends of a take move later by the input latency when compensating: a start skips that
// many input frames first (mCountdown < 0), a stop records as many more (mCountdown > 0).
//
// Threads: the notifiers, the line step and ProcessInput on the audio thread; MeterStereo and
// RecordBlock also on the slave that mixes the linked track, after ProcessInput of the same
// sub-block. Record buffers come from a pool refilled on the GUI role: a take allocates only
// when the pool has run dry, and a take whose memory runs out ends there, never throwing.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

#include <cstdint>

class TPlayerRecordBufferPool;
class TPlayerSongEngine;
class TRecordManager;

// What the record manager reads of the playing song, which owns it and implements this, so that
// the manager holds no song or track header. Audio role, once per block at most.
class TPlayerRecordSongContext {
public:
  // The engine the song plays in: its rate, latency and devices.
  virtual TPlayerSongEngine& SongEngine() const = 0;
  // The output pair the master track plays on; 0 without a master track.
  virtual int MasterTrackOutput() const = 0;
  // The song's headroom of the tracks' mix, which the input's prehear is mixed with.
  virtual float TrackHeadroom() const = 0;

protected:
  TPlayerRecordSongContext() = default;
  TPlayerRecordSongContext(const TPlayerRecordSongContext&) = default;
  TPlayerRecordSongContext& operator=(const TPlayerRecordSongContext&) = default;
  // Never deleted through the context: the song owns itself.
  ~TPlayerRecordSongContext() = default;
};

class TPlayerRecordManager : public TAudioObject {
public:
  TPlayerRecordManager(TPlayerRecordSongContext* song, TRecordManager* document);

  // Pair lists of the engine (left and right channel pointers per pair) and the sub-block's
  // length. Audio thread, before the mixer. The output pair the prehear mixed the input into,
  // or -1.
  int ProcessInput(float* const* inputsLeft, float* const* inputsRight, int inputCount, float* const* outputsLeft,
                    float* const* outputsRight, int outputCount, int frames);
  // The meter of the recorder: block level, peak and hold per side, and the sticky clip flag.
  void MeterMono(const float* samples, int frames);
  void MeterStereo(const float* left, const float* right, int frames);
  // One block of the take (see the countdown above); both channels are read by the mode.
  void RecordBlock(const float* left, const float* right, int frames);
  // The take's edges, `offset` frames into the current block.
  void StartRecording(int offset);
  void StopRecording(int offset);
  // The engine's line step, playing or not: a start or stop asked for since is carried out.
  void OnLine();
  int SyncSpanLines() const { return 1; }
  int LinesUntilSyncPoint() const { return 0; }
  // The latency of a take's edges in frames of the engine's rate.
  int EdgeShiftFrames() const;

  // The recorder is open.
  bool IsRecording() const { return mRecorderOpen; }
  // The track whose device chain the input runs through; -1 for none.
  int LinkedTrackIndex() const { return mLinkedTrackIndex; }
  // The recorder is open and linked to the track: what the track's chain brings in or sends on
  // is the recorder's while it is open.
  bool IsRecordingLinkedTo(int trackIndex) const { return IsRecording() && LinkedTrackIndex() == trackIndex; }
  // The input runs through the track's chain now: the recorder is open with a usable input
  // pair and linked to it.
  bool FeedsTrack(int trackIndex, int inputCount) const;
  // Recording or still counting in or out.
  bool IsCapturing() const { return mIsRecording || mCountdown != 0; }
  TPlayerRecordBufferPool& BufferPool() const { return *mpPool; }

  TAudioValue<bool> mRecorderOpen;
  TAudioValue<int> mInputChannel;
  TAudioValue<int> mInputChannelMode;
  TAudioValue<int> mLinkedTrackIndex;
  TAudioValue<int> mSyncMode;
  TAudioValue<int> mExtraInputLatency;
  TAudioValue<bool> mCompensateLatency;
  TAudioValue<bool> mPrehear;
  TAudioValue<bool> mDry;

  bool mRecordRequested = false;
  bool mIsRecording = false;
  bool mIsCancelled = false;
  int32_t mNextBufferIndex = -1;
  int32_t mCountdown = 0;

private:
  void FollowRecordRequest();
  void FollowCancel();
  void PostStartedOrFinished(bool recording);
  // The document's sync span and lines to go (set only when they change: each change notifies
  // the recorder window).
  void WriteSyncValues();
  // Copies the frames into a new record buffer and posts it; false when no memory was left.
  bool PostBlock(const float* left, const float* right, int frames);
  // No memory for a block: the take ends with what it has, and one log line says why.
  void AbandonTake();

  // The audio side's own view of the document's start request and cancel flag.
  TAudioValue<bool> mStartRequest;
  TAudioValue<bool> mCancelRequest;
  // The take ended for want of memory: the stop that the document's end report brings is its
  // own, not a new one.
  bool mAbandoned = false;
  TPtr<TRecordManager> mpRecordManager;
  TPlayerRecordSongContext* mpSong;
  TPtr<TPlayerRecordBufferPool> mpPool;
};
