/*
 * Binds the four parameters of a sample mixer document to the shared ramps and applies them in two
 * stages with the track mixer's gain routine.
 */
#include "player/chains/PlayerSampleMixerDspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"

TPlayerSampleMixerDspDevice::TPlayerSampleMixerDspDevice(TSampleMixerDevice* document)
    : TPlayerMixerGainsDspDevice(document, document->Volume(), document->Panning(), document->PostVolume(),
                                 document->PostPanning()) {}

void TPlayerSampleMixerDspDevice::Process(float* left, float* right, int frames) {
  TPlayerTrackMixerDspDevice::ApplyGains(mVolume, mPanning, 1.0f, left, right, frames, true);
}

// The chain calls this after its output delay and before routing.
void TPlayerSampleMixerDspDevice::ApplyPostVolumeAndPanning(float* left, float* right, int frames) {
  TPlayerTrackMixerDspDevice::ApplyGains(mPostVolume, mPostPanning, 1.0f, left, right, frames, true);
}
