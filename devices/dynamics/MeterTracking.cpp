/*
 * Picks the signal a detector listens to, side chain or own input, and meters it on the way.
 */
#include "devices/dynamics/MeterTracking.h"

#include "player/chains/PlayerDspDeviceChain.h"

std::pair<const float*, const float*> MeteredDetectorInput(TDspDevice& device, const float* left, const float* right,
                                                           int frames, float rate,
                                                           float (&inputLevels)[TMeterLevels::kCount],
                                                           TMeterLevels& inputMeter) {
  const float* detectorLeft = left;
  const float* detectorRight = right;
  const int position = device.ParentChain() ? device.ParentChain()->CurrentSubBlockOffset() : 0;
  device.ReceivedSideChainFrames(position, frames, detectorLeft, detectorRight);
  TrackMeterLevels(detectorLeft, detectorRight, frames, rate, inputLevels);
  inputMeter.Store(inputLevels);
  // These may be the caller's own buffers, so the detector has to be read before the block is
  // overwritten in place.
  return {detectorLeft, detectorRight};
}
