/*
 * Feeds the document's audio values to two second-generation banks: the base's ramps take cutoff,
 * resonance and inertia, while kind and limit switch go straight to both banks.
 */
#include "devices/filters/Filter2DspDevice.h"

#include "base/core/RelaxedAccess.h"
#include "dsp/DspRounding.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter2Device.h"
#include "model/devices/filters/LegacyFilterDeviceValues.h"

TFilter2DspDevice::TFilter2DspDevice(TFilter2Device* document)
    : TLegacyFilterDspDevice<TFilterBank2>(document, kSleepAfterTail), mpFilter(document) {
  SetTailLength(TailFrames(SampleRate()));
  AddParameterNotifiers<&TFilter2DspDevice::OnParameterChanged>(
      {&document->Cutoff().AudioValue(), &document->Resonance().AudioValue(),
       &document->Inertia().AudioValue(), &document->Type().AudioValue(), &document->mLimitMoogFilterOutput});
}

// The tail is counted in frames, so it must be formed anew for each rate to stay a fifth of a
// second: 8820 frames at 44100, 9600 at 48000.
int TFilter2DspDevice::TailFrames(int rate) { return TruncateToInt(static_cast<double>(rate) * 0.2); }

void TFilter2DspDevice::SetSampleRate(int rate) { SetTailLength(TailFrames(rate)); }

void TFilter2DspDevice::OnParameterChanged(TObservable* sender) {
  TFilter2Device& document = *mpFilter;
  if (FollowRampParameter(sender, document.Cutoff(), document.Resonance(), document.Inertia())) {
    return;
  }
  if (sender == &document.Type().AudioValue()) {
    const int kind = Filter2KindOfType(document.Type().AudioValue().Value());
    mpLeft->SetFilterType(kind);
    mpRight->SetFilterType(kind);
  } else if (sender == &document.mLimitMoogFilterOutput) {
    // A relaxed load orders no other memory access; the flag's own value is all that is needed
    // here.
    const bool limit = LoadRelaxed(document.mLimitMoogFilterOutput.Value());
    mpLeft->SetLimitLadder(limit);
    mpRight->SetLimitLadder(limit);
  }
}
