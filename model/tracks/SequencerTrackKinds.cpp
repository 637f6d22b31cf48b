// The devices each kind of track can host, by the device's kind name (exact, case-sensitive).

#include "model/devices/FilterDevice.h"
#include "model/tracks/SequencerTrack.h"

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

bool TSequencerTrack::CanHostDevice(const TFilterDevice& device) const {
  switch (mTrackKind) {
    case kTrackKindNormal:
      return true;
    case kTrackKindMaster:
      // The master's output goes to the device; it has no track to send to.
      return !IsNoteFollowingDevice(device) &&
             !IsOneOfTrackDeviceKinds(device, {u"#Send", u"#Sidechain", u"#Multiband Send"});
    case kTrackKindSend:
    case kTrackKindGroup:
      return !IsNoteFollowingDevice(device);
  }
  return true;
}
