#pragma once

// TPlayerEngineAutoseek: after a position jump, seeks the samples that would be sounding at
// the new position to where they would be. This form keeps the engine's request and seeks
// nothing.

#include "dsp/audio/AudioObject.h"

class TPlayerEngine;

class TPlayerEngineAutoseek : public TAudioObject {
public:
  explicit TPlayerEngineAutoseek(TPlayerEngine* engine) : mpEngine(engine) {}

  void RequestSeek() { mRequested = true; }
  void ClearRequest() { mRequested = false; }
  bool IsRequested() const { return mRequested; }
  // True while it replays the lines before a jump target.
  bool IsReplaying() const { return false; }
  // Its work at a line start while playing.
  void RunAtLine(int sequencePosition, int line) { mRequested = false; }

private:
  TPlayerEngine* mpEngine;
  bool mRequested = false;
};
