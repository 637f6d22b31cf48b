#pragma once

// TAudioPlayer: something that renders blocks of audio for an audio device and takes commands
// at sample positions (the player engine, the silent player of an audio device without an
// engine, the engine part of a plug-in instance).
//
// Installing a player, and every later change of a device setting, follows one rule that the
// slots rely on: the caller stores the new value in the member (mNumInputs, mNumOutputs,
// mBlockSize, mDeviceContext; the rate through ApplySampleRate) and then calls the slot, and
// calls nothing when the value is unchanged. The slots therefore read the new value from their
// argument or the member and need not compare it themselves. A device deactivates its old
// player (mIsActive false, OnDeactivated) before it activates the new one (mIsActive true,
// OnActivated).

#include "dsp/audio/AudioObject.h"
#include "dsp/audio/BufferList.h"

class TCommand;
struct THostTimeInfo;

class TAudioPlayer : public TAudioObject {
public:
  TAudioPlayer(int sampleRate, int blockSize);
  ~TAudioPlayer() override;

  virtual bool IsOutputActive(int pairIndex) = 0;
  virtual void SetNumInputs(int count) = 0;
  virtual void SetNumOutputs(int count) = 0;
  virtual void SetSampleRate(int rate) = 0;
  virtual void SetBlockSize(int frames) = 0;
  virtual void SetDeviceContext(void* context) {}
  virtual void OnDeactivated(TAudioPlayer* successor) {}
  virtual void OnActivated() {}
  // Renders one block of at most mBlockSize frames; transport is the host's transport record
  // for the block, or null. Audio thread.
  virtual void Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                       TBufferList outputsRight, int frames, const THostTimeInfo* transport) = 0;
  virtual void PostCommand(TCommand* command, int sampleOffset) = 0;

  // A rate that differs from mSampleRate is stored, sets the process-wide ramp-rate factor to
  // 44100 / rate (in single precision; a rate of 0 or less leaves the factor alone) and reaches
  // SetSampleRate; an equal rate does nothing.
  void ApplySampleRate(int rate);

  // Runs Process with flush-to-zero and denormals-are-zero set in addition to the caller's
  // floating-point mode, and restores the caller's mode afterwards, also when Process throws
  // (the exception passes on). The shells and the audio devices call Process through it.
  void ProcessWithoutDenormals(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                               TBufferList outputsRight, int frames, const THostTimeInfo* transport);

  // Stereo pairs the device offers.
  int mNumOutputs = 0;
  int mNumInputs = 0;
  int mSampleRate;
  // The most frames one Process call brings.
  int mBlockSize;
  // What the audio device hands the player; every device of this system hands null.
  void* mDeviceContext = nullptr;
  // True while this player is its audio device's current player.
  bool mIsActive = false;
};
