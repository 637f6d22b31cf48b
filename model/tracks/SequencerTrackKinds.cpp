// The devices each kind of track without notes can host, by the device's kind name (exact,
// case-sensitive).

#include "model/devices/FilterDevice.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "model/tracks/SequencerMasterTrack.h"
#include "model/tracks/SequencerSendTrack.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool IsOneOfTrackDeviceKinds(const TFilterDevice& device, std::initializer_list<const char16_t*> kinds) {
  return std::any_of(kinds.begin(), kinds.end(),
                     [&](const char16_t* kind) { return device.DeviceName() == TString(kind); });
}

// Devices that follow the notes of their track.
bool IsNoteFollowingDevice(const TFilterDevice& device) {
  return IsOneOfTrackDeviceKinds(device, {u"*Velocity Tracker", u"*Key Tracker"});
}

}  // namespace

bool TSequencerSendTrack::CanHostDevice(const TFilterDevice& device) const { return !IsNoteFollowingDevice(device); }

bool TSequencerGroupTrack::CanHostDevice(const TFilterDevice& device) const {
  return !IsNoteFollowingDevice(device);
}

bool TSequencerMasterTrack::CanHostDevice(const TFilterDevice& device) const {
  // The master's output goes to the device; it has no track to send to.
  return !IsNoteFollowingDevice(device) &&
         !IsOneOfTrackDeviceKinds(device, {u"#Send", u"#Sidechain", u"#Multiband Send"});
}
