#pragma once

// TRepeaterDspDevice: the audio side of the "Repeater". While the mode is not Off it records
// the input into a capture of 11.25 s + 50 ms + 1 frame (sized in SetSampleRate only) from the
// moment it was switched on, and plays the first repeat length of it over and over; during
// the first repeat it plays what it records, so the output equals the input until that repeat
// ends. Each jump back to the loop's start crossfades from the frames that followed the loop's
// end, over 0.5 to 50 ms after the size of the jump; switching off fades to dry over 2 ms.
// Fades read an S-shaped envelope table built per sample rate.
//
// Line starts, playback start and stop and tempo changes arrive as TRepeaterDeviceCommands
// scheduled at their 16-frame position; a trigger change posts a
// TRepeaterMidiTriggerRecordCommand to the GUI role, which hands the new Mode and Divisor to
// the process-wide record hook when one is installed.
//
// Audio role: the document's notifications, every processing call and the commands.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/threads/Command.h"
#include "dsp/audio/StereoBuffer.h"
#include "player/chains/DspDevice.h"

#include <vector>

class TRepeaterDevice;
class TFilterDeviceParameter;

// One recorded value of the record hook: the parameter and its normalised value.
struct TRepeaterRecordedValue {
  TFilterDeviceParameter* mpParameter;
  float mNormalized;
};

// The process-wide record hook: (context, values, count), on the GUI role. Null: none.
using TRepeaterRecordHook = void (*)(void* context, const TRepeaterRecordedValue* values, int count);
// GUI thread.
void SetRepeaterRecordHook(TRepeaterRecordHook hook, void* context);
TRepeaterRecordHook RepeaterRecordHook();
void* RepeaterRecordHookContext();

class TRepeaterDspDevice : public TDspDevice {
public:
  enum TState : int { kIdle = 0, kRepeating = 1, kReleasing = 2 };

  // The fade curve shared by the crossfades and the release: n gains rising from 0 toward 1.
  class TRepeaterEnvelope : public TReferenceCountable {
  public:
    TRepeaterEnvelope() : mTable(256, 0.0f), mLastIndex(255) {}
    // n = trunc(rate x 0.0058049886) points (256 at 44.1 kHz). Allocates.
    void Build(int sampleRate);
    // Linear interpolation at x in 0 .. 1 of the table; results at or above 1 give 1.
    float ValueAt(double x) const;
    int Size() const { return static_cast<int>(mTable.size()); }

  private:
    std::vector<float> mTable;
    int mLastIndex;
  };

  explicit TRepeaterDspDevice(TRepeaterDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void OnTempoChanged(double beatsPerMinute) override;
  void Reset() override;
  void OnLineStarted() override;
  void OnPlaybackStarted(double position) override;
  void OnPlaybackStopped() override;

  // What the commands do (audio thread).
  void LineStarted();
  void PlaybackStarted();
  void PlaybackStopped();
  // Stores the tempo, recomputes the whole note and the repeat length and goes idle at once;
  // the mode check then restarts the capture.
  void SetTempo(float beatsPerMinute);
  int ComputeRepeatLength() const;

  TRepeaterDevice& RepeaterDocument() const { return *mpRepeater; }

  // The processing state, for the device's tests.
  int State() const { return mState; }
  int RepeatLength() const { return mRepeatLength; }
  int CrossfadeLength() const { return mCrossfadeLength; }
  int FadeLength() const { return mFadeLength; }
  int BufferLength() const { return mBufferLength; }
  int WritePosition() const { return mWritePosition; }
  int ActiveTrigger() const { return mActiveTrigger; }
  float Tempo() const { return mTempo; }
  const TRepeaterEnvelope& Envelope() const { return *mpEnvelope; }

private:
  void OnParameterChanged(TObservable* sender);
  void OnMidiTriggerChanged(TObservable* sender, int code);
  // The repeat counter from 0 with the length taken now.
  void RestartRepeat();
  // Read, loop and write positions at the capture's start, a full fade and the repeat restarted.
  void RestartPositions();
  // Back to the capture's start: the capture emptied, the positions restarted, a mode check
  // pending.
  void RestartCapture();
  void PostTriggerRecord();
  void ScheduleEvent(int kind, float value);

  TRepeaterDevice* mpRepeater;
  TStereoBuffer mCapture;
  TPtr<TRepeaterEnvelope> mpEnvelope;
  int mBufferLength = 0;
  int mWritePosition = 0;
  int mReadPosition = 0;
  int mLoopOffset = 0;
  int mRepeatCounter = 0;
  int mRepeatLength = 0;
  bool mLengthPending = false;
  int mMinimumRepeat = 0;
  int mMaximumRepeat = 0;
  int mMinimumCrossfade = 0;
  int mMaximumCrossfade = 0;
  int mCrossfadeLength = 0;
  double mCrossfadeStep = 0.0;
  int mFadeLength = 1;
  double mFadeStep = 1.0;
  int mFadeCounter = 1;
  float mTempo = 120.0f;
  double mWholeNote = 0.0;
  float mDivisor = 0.5f;
  int mState = kIdle;
  int mMode = 0;
  bool mModeCheck = false;
  int mSyncMode = 0;
  int mActiveTrigger = -1;
};

// An engine event on the audio thread: 0 line start, 1 playback started, 2 playback stopped,
// 3 tempo (the value). Does nothing once the device left its chain. The device's own scheduler
// holds it, so it keeps a plain pointer (a counted one would keep the device alive through its
// own scheduler).
class TRepeaterDeviceCommand : public TCommand {
public:
  enum TKind : int { kLineStart = 0, kPlaybackStarted = 1, kPlaybackStopped = 2, kTempo = 3 };
  TRepeaterDeviceCommand(int kind, TRepeaterDspDevice* device, float value)
      : mKind(kind), mpDevice(device), mValue(value) {}
  void Execute() override;

private:
  int mKind;
  TRepeaterDspDevice* mpDevice;
  float mValue;
};

// Carries a trigger's Mode and Divisor (normalised) to the record hook on the GUI role.
class TRepeaterMidiTriggerRecordCommand : public TCommand {
public:
  TRepeaterMidiTriggerRecordCommand(TRepeaterDspDevice* device, float mode, float divisor)
      : mpDevice(device), mMode(mode), mDivisor(divisor) {}
  void Execute() override;

private:
  TPtr<TRepeaterDspDevice> mpDevice;
  float mMode;
  float mDivisor;
};
