#pragma once

// TPlayerPatternTrackEnvelope: the audio side of one automation envelope of a pattern track:
// the device and parameter it drives in its track's chain and the envelope's snapshot
// (TEnvelopeData, immutable and counted), which a content change replaces.
//
// Audio thread, except construction.

#include "base/core/Ptr.h"
#include "model/devices/EnvelopeData.h"

class TDspDevice;
class TFilterDeviceParameter;
class TPlayerPatternSongContext;

class TPlayerPatternTrackEnvelope : public TReferenceCountable {
public:
  TPlayerPatternTrackEnvelope(TPlayerPatternSongContext* song, TEnvelopeData* data, int deviceIndex,
                              int parameterIndex, int trackIndex)
      : mpSong(song), mpData(data), mDeviceIndex(deviceIndex), mParameterIndex(parameterIndex), mTrackIndex(trackIndex) {}

  void SetData(TEnvelopeData* data) { mpData = data; }
  void SetTrackIndex(int index) { mTrackIndex = index; }
  int DeviceIndex() const { return mDeviceIndex; }
  void SetDeviceIndex(int index) { mDeviceIndex = index; }
  int ParameterIndex() const { return mParameterIndex; }
  int PlayMode() const { return mpData->PlayMode(); }
  bool HasPoints() const { return !mpData->Points().empty(); }
  // Sorted by time (1/256 lines).
  const std::vector<TEnvelopePoint>& Points() const { return mpData->Points(); }

  // The device at the device index of the song track's chain, and its parameter at the
  // parameter index; null outside the chain or the parameters.
  TDspDevice* Device() const;
  TFilterDeviceParameter* Parameter() const;

  // The value at position + fraction (1/256 lines); -1 for none.
  float Evaluate(int position, float fraction) const;
  // The point in force at the position: its value, and its time through `pointTime`.
  float PointValueAt(int position, int* pointTime) const;

private:
  TPlayerPatternSongContext* mpSong;
  TPtr<TEnvelopeData> mpData;
  int mDeviceIndex;
  int mParameterIndex;
  int mTrackIndex;
};
