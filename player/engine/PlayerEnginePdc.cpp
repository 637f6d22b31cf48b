#include "player/engine/PlayerEnginePdc.h"

TPlayerEnginePdc::TPlayerEnginePdc(TPlayerEngine* engine) : mpEngine(engine) {}

TPlayerEnginePdc::~TPlayerEnginePdc() = default;

void TPlayerEnginePdc::UpdateLatencies() { mNeedsLatencyUpdate = false; }

void TPlayerEnginePdc::UpdateDelays() { mNeedsDelayUpdate = false; }
