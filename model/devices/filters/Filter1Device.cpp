/*
 * Sets up the first-generation filter effect and loads its old binary chunks. The constructor
 * takes the parameters from the shared legacy definitions and gives the cutoff a display converter
 * of its own. ReadLegacyChunk accepts a named and an unnamed layout, collects the fields in local
 * variables and applies them together at the end.
 */
#include "model/devices/filters/Filter1Device.h"

#include "dsp/converters/LegacyFilterTypes.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/filters/LegacyFilterDeviceValues.h"

namespace {

// The cutoff scale mapped straight onto 0 .. 22.05 kHz.
TValueConverter<float>* NewFilter1CutoffConverter() {
  return new TValueConverter<float>(TRange<float>(0.0f, 22.05f), TString(u"kHz"), TString(), TString(u"%.3f"),
                                    TString(u"%g"));
}

}  // namespace

TString TFilter1Device::DeviceName() { return Filter1DeviceName(); }

TFilter1Device::TFilter1Device()
    : TEffectDevice(Filter1DeviceName(), Filter1DeviceName(), TString()),
      mpCutoff(NewLegacyFilterParameter(kLegacyFilterCutoff, NewFilter1CutoffConverter())),
      mpResonance(NewLegacyFilterParameter(kLegacyFilterResonance)),
      mpInnertia(NewLegacyFilterParameter(kLegacyFilterInertia)),
      mpType(NewLegacyFilterParameter(kLegacyFilterType)) {
  AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
  AddParameterMember(mpResonance.Get(), TString(u"mpResonance"));
  // The misspelling is part of the saved name, so correcting it would break the match with stored
  // songs.
  AddParameterMember(mpInnertia.Get(), TString(u"mpInnertia"));
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  InitTypeName();
}

void TFilter1Device::ReadLegacyChunk(TFile& file) {
  // The second name is tried only if the first fails, and the unnamed layout relies on failed
  // matches having consumed nothing.
  const bool named = ReadChunkName(TString(u"Filter01"), file) || ReadChunkName(TString(u"Filter00"), file);
  const uint8_t active = ReadLegacyChunkByte(file);
  int type = 0;
  float resonance = 0.0f;
  if (named) {
    type = ReadLegacyChunkInt32(file);
    resonance = ReadLegacyChunkFloat(file);
  } else {
    // The converted code counts kinds from 1 while the Type parameter counts from 0, hence the -
    // 1. This layout also stores the resonance as an integer.
    type = OldFilterCodeToLegacyType(static_cast<uint32_t>(ReadLegacyChunkInt32(file))) - 1;
    resonance = static_cast<float>(ReadLegacyChunkInt32(file));
  }
  const float cutoff = ReadLegacyChunkFloat(file);
  const float inertia = ReadLegacyChunkFloat(file);
  char page = 0;
  if (named) {
    // The named layout stores no page, so it is derived from the type: type 7 gives page 1, which
    // shows 5 .. 9. The two ignored bytes must still be read to end at the right file position.
    ReadLegacyChunkByte(file);
    ReadLegacyChunkByte(file);
    page = static_cast<char>(type / 5);
  } else {
    // Three bytes and two 32-bit integers make up the eleven ignored bytes in front of the page
    // byte.
    for (int skipped = 0; skipped < 3; ++skipped) {
      ReadLegacyChunkByte(file);
    }
    ReadLegacyChunkInt32(file);
    ReadLegacyChunkInt32(file);
    page = static_cast<char>(ReadLegacyChunkByte(file));
  }
  SetActiveAudioValue(active != 0);
  mpType->AudioValue().SetValue(static_cast<float>(type));
  mpCutoff->AudioValue().SetValue(LimitedLegacyFilterValue(cutoff, 0.0f, kLegacyFilterParameterMaximum));
  mpResonance->AudioValue().SetValue(
      LimitedLegacyFilterValue(resonance, 0.0f, kLegacyFilterParameterMaximum));
  // Inertia has its own lower limit, where cutoff and resonance may go down to 0.
  mpInnertia->AudioValue().SetValue(
      LimitedLegacyFilterValue(inertia, kLegacyFilterInertiaMinimum, kLegacyFilterInertiaMaximum));
  mTypePage.SetValue(page);
}
