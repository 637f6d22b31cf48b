#include "views/devices/dynamics/CompressorMeters.h"

#include "gui/widgets/racks/Racks.h"
#include "model/AudioTypes.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/effects/EffectDeviceViewBuild.h"

#include <cmath>

namespace {

constexpr float kCompressorMarkerFullScale = 32767.0f;
constexpr float kCompressorSilentThresholdDb = -200.0f;

}  // namespace

float BusCompressorInputMarker(float thresholdDb) {
  if (!(thresholdDb > kCompressorSilentThresholdDb)) {
    return 0.0f;
  }
  const float amplitude = float(std::exp(double(thresholdDb) * std::log(10.0) / 20.0));
  return amplitude * kCompressorMarkerFullScale;
}

float CompressorInputMarker(float logThreshold) { return std::exp2(logThreshold); }

void ReadCompressorLevels(const TMeterLevels& levels, TAudioMeterLevels& out) {
  for (int pair = 0; pair < 3; ++pair) {
    for (int channel = 0; channel < 2; ++channel) {
      out.mValues[size_t(pair)][size_t(channel)] = levels.Level(TMeterLevels::TLevel(2 * pair + channel));
    }
  }
  out.mClip = false;
}

void ReadCompressorGain(const TGainReductionLevel& gain, TAudioMeterLevels& out) {
  const float value = gain.Value();
  out.mValues[0] = {value, value};
  out.mClip = false;
}

TPtr<TAudioMeterView> NewCompressorLevelMeter(TView* owner, const TMeterLevels& levels, int height) {
  TPtr<TAudioMeterView> meter = new TAudioMeterView(
      [&levels](TAudioMeterLevels& out) { ReadCompressorLevels(levels, out); }, {}, owner,
      int(TAudioTypes::kMeterModeMinus48Db));
  meter->SetClipIndicatorHidden(true);
  meter->SetSize(kCompressorMeterWidth, height);
  return meter;
}

TPtr<TAudioMeterView> NewCompressorGainMeter(TView* owner, const TGainReductionLevel& gain, int height) {
  TPtr<TAudioMeterView> meter = new TAudioMeterView(
      [&gain](TAudioMeterLevels& out) { ReadCompressorGain(gain, out); }, {}, owner,
      int(TAudioTypes::kMeterModeMinus48Db));
  meter->SetClipIndicatorHidden(true);
  meter->SetSize(kCompressorMeterWidth, height);
  return meter;
}

TPtr<TView> NewCompressorDbLegend(int height) {
  // Keeps the legend's place in the meter rack; the scale's labels are the legend view's.
  TPtr<TView> legend = new TView();
  legend->SetSize(kCompressorLegendWidth, height);
  return legend;
}

TPtr<TColumnRack> NewCompressorSliderColumn(TFilterDevice& device, int first, int end) {
  std::vector<TFilterDeviceParameter*> parameters;
  for (int index = first; index < end; ++index) {
    parameters.push_back(device.ParameterAt(index));
  }
  TPtr<TColumnRack> column = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  AppendEffectSliders(*column, parameters);
  return column;
}
