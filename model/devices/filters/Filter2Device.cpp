/*
 * Sets up the second-generation filter effect, keeps its controls matched to the chosen kind, and
 * loads its old binary chunks. A change of Type runs FollowType, which selects the type page and
 * then swaps the names and converters of Cutoff and Resonance. The main chunk has to be read
 * before the extras chunk, because it switches the output limit off and the extras may switch it
 * on again.
 */
#include "model/devices/filters/Filter2Device.h"

#include "document/NamingRules.h"
#include "dsp/converters/InertiaValueConverter.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/filters/LegacyFilterDeviceValues.h"

TString TFilter2Device::DeviceName() { return Filter2DeviceName(); }

// The second name passed to the base is that of the first generation, so both appear as "Filter".
TFilter2Device::TFilter2Device()
    : TEffectDevice(Filter2DeviceName(), Filter1DeviceName(), TString()),
      mpCutoff(NewLegacyFilterParameter(kLegacyFilterCutoff)),
      mpResonance(NewLegacyFilterParameter(kLegacyFilterResonance)),
      mpInnertia(NewLegacyFilterParameter(kLegacyFilterInertia, new TInertiaValueConverter<float>())),
      mpType(NewLegacyFilterParameter(kLegacyFilterType)) {
  AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
  AddParameterMember(mpResonance.Get(), TString(u"mpResonance"));
  AddParameterMember(mpInnertia.Get(), TString(u"mpInnertia"));
  AddParameterMember(mpType.Get(), TString(u"mpType"));
  AddObservableMember(mLimitMoogFilterOutput, MemberNameToElementName(TString(u"mLimitMoogFilterOutput")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
  // Attaching runs it once: the default kind's page, names and converters.
  mpType->mValue.AddAttachAndDidChangeNotifier<&TFilter2Device::FollowType>(this);
}

int TFilter2Device::Kind() const { return Filter2KindOfType(mpType->AudioValue().Value()); }

void TFilter2Device::FollowType() {
  // Kinds count from 1 and a page holds five, so the 1 is taken off first: kind 5 gives page 0,
  // kind 6 page 1 and kind 20 page 3.
  mTypePage.SetValue((Kind() - 1) / 5);
  UpdateParameterConverters();
}

void TFilter2Device::UpdateParameterConverters() {
  const int kind = Kind();
  mpCutoff->SetValueConverter(CreateValueConverter(kind));
  mpCutoff->DisplayName().SetValue(FirstParameterName(kind));
  mpResonance->SetValueConverter(CreateSecondValueConverter(kind));
  mpResonance->DisplayName().SetValue(SecondParameterName(kind));
  // Notifies last, so that listeners find the names and converters of both controls already
  // updated.
  mConvertersChanged.Notify(TObservable::kDidChange);
}

// Resonance is stored ahead of cutoff, and the fields are one byte plus four 4-byte values. All
// reads come before the first assignment, so a read that throws leaves the device as it was.
void TFilter2Device::ReadLegacyChunk(TFile& file) {
  const uint8_t active = ReadLegacyChunkByte(file);
  const int32_t type = ReadLegacyChunkInt32(file);
  const float resonance = ReadLegacyChunkFloat(file);
  const float cutoff = ReadLegacyChunkFloat(file);
  const float inertia = ReadLegacyChunkFloat(file);
  SetActiveAudioValue(active != 0);
  mpCutoff->AudioValue().SetValue(LimitedLegacyFilterValue(cutoff, 0.0f, kLegacyFilterParameterMaximum));
  mpResonance->AudioValue().SetValue(
      LimitedLegacyFilterValue(resonance, 0.0f, kLegacyFilterParameterMaximum));
  mpInnertia->AudioValue().SetValue(
      LimitedLegacyFilterValue(inertia, kLegacyFilterInertiaMinimum, kLegacyFilterInertiaMaximum));
  mpType->AudioValue().SetValue(static_cast<float>(type));
  // This chunk has no field for the limit, and a new device starts with it on, so it has to be
  // cleared explicitly.
  mLimitMoogFilterOutput.SetValue(false);
}

void TFilter2Device::ReadLegacyExtrasChunk(TFile& file) {
  // False is also written when the name is absent, which overrides the default of true.
  bool limit = false;
  if (ReadChunkName(TString(u"Filter2DeviceExtras00"), file)) {
    limit = ReadLegacyChunkByte(file) != 0;
  }
  mLimitMoogFilterOutput.SetValue(limit);
}
