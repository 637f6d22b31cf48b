#pragma once

// TPlayerRecordManager: the audio half of the sample recorder, owned by the playing song. The
// engine hands it every mixing sub-block's input and output pointers before the mixer runs.
//
// This form records nothing: it is never recording and has no linked track. Audio thread,
// except construction.

#include "dsp/audio/AudioObject.h"

class TPlayerSong;

class TPlayerRecordManager : public TAudioObject {
public:
  explicit TPlayerRecordManager(TPlayerSong* song) : mpSong(song) {}

  // Pair lists of the engine (left and right channel pointers per pair) and the sub-block's
  // length.
  void ProcessInput(float* const* inputsLeft, float* const* inputsRight, int inputCount, float* const* outputsLeft,
                    float* const* outputsRight, int outputCount, int frames) {}

  // Sample recording is switched on (the sample recorder is open).
  bool IsRecording() const { return false; }
  // The track the recording takes its source from; -1 for none.
  int LinkedTrackIndex() const { return -1; }

private:
  TPlayerSong* mpSong;
};
