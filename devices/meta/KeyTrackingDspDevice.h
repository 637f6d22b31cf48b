#pragma once

// TKeyTrackingDspDevice: the audio side of the "*Key Tracker". Every note-on of the followed
// instrument (or of every instrument) on its chain sends one value at the note's line delay;
// note-offs are ignored. Nothing is sent while the device or a container above it is bypassed.
//
// Audio role: made, notified and reached by notes there; allocates nothing.

#include "player/routing/MetaDspDevice.h"

class TKeyTrackingDevice;

class TKeyTrackingDspDevice : public TMetaDspDevice {
public:
  explicit TKeyTrackingDspDevice(TKeyTrackingDevice* document);
  ~TKeyTrackingDspDevice() override;

  void OnNoteOn(int source, int note, int velocity, int lineDelay) override;
  // Sends the value of note 0 .. 119 at the line delay (1/256 line).
  void TrackNote(int note, int lineDelay);

private:
  void FollowProperties();

  TKeyTrackingDevice* mpKeyDocument;
  int mSource = -1;
  int mMode = 0;
  int mMinimum = 36;
  int mMaximum = 72;
};
