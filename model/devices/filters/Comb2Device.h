#pragma once

// TComb2Device ("Comb Filter 2", shown as "Comb Filter"): a stereo feedback comb filter tuned
// to a musical note. The delay is one period of "Note" (whole notes 0 .. 119) plus "Transpose"
// (continuous semitones), "Feedback" sets the resonance, "Dry/Wet" crossfades input and comb,
// and "Inertia" is the glide speed of delay and feedback.
//
// Saved members after "IsActive": "Note", "Transpose", "Feedback", "Inertia", "DryWet". No old
// binary chunk exists for this kind.
//
// GUI thread.

#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"

// "Comb Filter 2".
TString CombFilter2DeviceName();

// The "Note" parameter: its pattern effect values are the note numbers themselves.
class TComb2NoteFilterDeviceParameter : public TFilterDeviceParameter {
public:
  TComb2NoteFilterDeviceParameter();

  // The note, cut toward zero.
  unsigned ValueToPatternValue(float value) const override;
  // The note, limited to 0 .. 119.
  float PatternValueToValue(unsigned patternValue) const override;
};

class TComb2Device : public TEffectDevice {
public:
  static TString DeviceName();

  TComb2Device();

  TFilterDeviceParameter& Note() const { return *mpNote; }
  TFilterDeviceParameter& Transpose() const { return *mpTranspose; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedback; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }
  TFilterDeviceParameter& DryWet() const { return *mpDryWet; }

private:
  TPtr<TFilterDeviceParameter> mpNote;
  TPtr<TFilterDeviceParameter> mpTranspose;
  TPtr<TFilterDeviceParameter> mpFeedback;
  TPtr<TFilterDeviceParameter> mpInertia;
  TPtr<TFilterDeviceParameter> mpDryWet;
};
