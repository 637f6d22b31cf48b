#pragma once

// TVelocityDspDevice: the audio side of the "*Velocity Tracker". Every note-on of the followed
// instrument (or of every instrument) on its chain sends one value at the note's line delay;
// from playback engine version 4 on, so does every note-off with its release velocity. A
// velocity range whose minimum is not below its maximum sends nothing. Nothing is sent while
// the device or a container above it is bypassed.
//
// Audio role: made, notified and reached by notes there; allocates nothing.

#include "player/routing/MetaDspDevice.h"

class TVelocityDevice;

class TVelocityDspDevice : public TMetaDspDevice {
public:
  explicit TVelocityDspDevice(TVelocityDevice* document);
  ~TVelocityDspDevice() override;

  void OnNoteOn(int source, int note, int velocity, int lineDelay) override;
  void OnNoteOff(int source, int releaseVelocity, int lineDelay) override;
  // Sends the value of velocity 0 .. 127 at the line delay (1/256 line).
  void TrackVelocity(int velocity, int lineDelay);

private:
  void FollowProperties();
  bool FollowsNoteOffs() const;

  TVelocityDevice* mpVelocityDocument;
  int mSource = -1;
  int mMinimum = 0;
  int mMaximum = 127;
};
