#pragma once

// The play cursors of the envelope-based modulation device views (envelope, stepper and the
// legacy all-in-one kind): where the voices that run the device now are in its envelope, in
// the envelope's time units, each kept inside the envelope's length.
//
//   mEnvelopeView->SetPlayMarkerProvider([this](std::vector<TEnvelopePlayMarker>& markers) {
//     markers = ModulationDevicePlayCursors(PlayPositions(), *mDevice, mDevice->Envelope().mLength.Value());
//   });
//
// Voices of another instrument or set may run a copy of the device, so only the set in front of
// the user shows cursors: none while the device is bypassed, while its instrument is not the
// song's selected one or its set not that instrument's selected set. The positions come from
// the engine's lock-free board (behind the door to its play positions), so the question never
// waits on the audio side. GUI thread only.

#include "model/hooks/Door.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <vector>

class TEnginePlayPositions;
class TSampleModulationDevice;

std::vector<TEnvelopePlayMarker> ModulationDevicePlayCursors(const TDoor<TEnginePlayPositions>& playPositions,
                                                             const TSampleModulationDevice& device,
                                                             int envelopeLength);
