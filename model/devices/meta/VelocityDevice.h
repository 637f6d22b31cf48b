#pragma once

// TVelocityDevice ("*Velocity Tracker"): a meta device that turns the velocities of the notes
// played on its chain (and, in songs of playback version 4 and later, the release velocities of
// their note-offs) into a value for one parameter of another device: mVelocityMin maps to
// "Dest. Min", mVelocityMax to "Dest. Max". It has no parameters of its own.
//
// Saved members after "IsActive": "SrcInstrument", "DestScaling", "VelocityMin", "VelocityMax",
// then the link's "DestTrack" ... "DestMax". GUI thread.

#include "model/devices/meta/NoteSourceMetaDevice.h"

class TVelocityDevice : public TNoteSourceMetaDevice {
public:
  // "*Velocity Tracker".
  static TString DisplayName();

  TVelocityDevice();

  // "*VEL>" and the destination parameter's name, or "None".
  void UpdateDisplayName() override;

  TObservableBaseType<int> mVelocityMin{0};
  TObservableBaseType<int> mVelocityMax{127};
};
