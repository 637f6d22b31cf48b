#pragma once

// TKeyTrackingDevice ("*Key Tracker"): a meta device that turns the note numbers played on its
// chain into a value for one parameter of another device: over the key range (mode "Clamp":
// every note, clamped to the range; "Soft": only notes inside it) or per octave ("Octave":
// (note mod 12) / 12). Notes run 0 .. 119. It has no parameters of its own.
//
// Saved members after "IsActive": "SrcInstrument", "DestScaling", "KeyTrackingMode",
// "KeyTrackingMin", "KeyTrackingMax", then the link's "DestTrack" ... "DestMax". GUI thread.

#include "document/ObservableEnum.h"
#include "model/devices/meta/NoteSourceMetaDevice.h"

class TKeyTrackingDevice : public TNoteSourceMetaDevice {
public:
  enum TMode : int { kClamp, kSoft, kOctave };

  // "*Key Tracker".
  static TString DisplayName();

  TKeyTrackingDevice();

  // "*KEY>" and the destination parameter's name, or "None".
  void UpdateDisplayName() override;

  TObservableEnum<TMode> mKeyTrackingMode{kClamp};
  TObservableBaseType<int> mKeyTrackingMin{36};
  TObservableBaseType<int> mKeyTrackingMax{72};
};

template <>
struct TEnumValueNames<TKeyTrackingDevice::TMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Clamp", "Soft", "Octave"};
    return kNames;
  }
};
