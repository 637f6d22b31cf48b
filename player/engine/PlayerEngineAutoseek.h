#pragma once

// TPlayerEngineAutoseek: after a position jump, seeks the samples that would be sounding at
// the new position to where they would be. This form exists with the engine and seeks nothing.

#include "dsp/audio/AudioObject.h"

class TPlayerEngine;

class TPlayerEngineAutoseek : public TAudioObject {
public:
  explicit TPlayerEngineAutoseek(TPlayerEngine* engine) : mpEngine(engine) {}

private:
  TPlayerEngine* mpEngine;
};
