/*
 * Sets up the parameters of a two-line stereo echo and fills them from old binary chunks. The
 * constructor computes a tempo-based default delay first, creates every parameter with its range
 * and display, then registers them under their member names for saving. ReadLegacyChunk later
 * writes into those same parameters, so it relies on a finished constructor. The offset display
 * and the line-length calculation have external linkage because the multitap delay uses them too.
 */
#include "model/devices/delay_reverb/DelayDevice.h"

#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "formats/legacy/LegacyChunkName.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/hooks/PlayerEngineHook.h"

namespace {

using TParameter = TFilterDeviceParameter;

// Old unnamed chunks hold their delays in samples at 44.1 kHz.
constexpr float kDelayMsPerSampleAt44k = 0.022675738f;

// The display range equals the parameters' own limits of 1 to 2000, so the number shown is the
// stored value in milliseconds.
TValueConverter<float>* NewDelayMillisecondsConverter() {
  auto* converter = new TValueConverter<float>(TRange<float>(TDelayDevice::kMinimumDelay, TDelayDevice::kMaximumDelay),
                                               TString(u"ms"), TString(), TString(u"%.0f"), TString(u"%g"));
  converter->SetSteps(1.0f, 10.0f);
  return converter;
}

// Fixes the scope to kDeviceOnly for every parameter made here. Without a converter, null goes on
// to MakeDeviceParameter, and the caller may attach a shared one afterwards.
TPtr<TParameter> MakeDelayParameter(const char16_t* name, float minimum, float maximum, float defaultValue,
                                    TParameter::TParameterType type, TParameter::TParameterPolarity polarity,
                                    TValueConverter<float>* converter = nullptr) {
  return MakeDeviceParameter(TString(name), minimum, maximum, defaultValue, type, polarity, TParameter::kDeviceOnly,
                             converter);
}

}  // namespace

TValueConverter<float>* NewDelayOffsetConverter() {
  auto* converter = new TValueConverter<float>(TRange<float>(-100.0f, 100.0f), TString(u"%"), TString(),
                                               TString(u"%.0f"), TString(u"%g"));
  converter->SetSteps(1.0f, 10.0f);
  return converter;
}

// At 44100 Hz, 120 BPM and 4 lines per beat a line has 44100 * 60 / 480 = 5512.5 samples, and
// dividing by 44.1 samples per millisecond gives 125 ms. The sample rate cancels out, so only
// tempo and lines per beat shape the result.
float EngineLineMilliseconds(float maximum) {
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  // Tempo and lines per beat are divisors below, and so is the sample rate, so a zero or negative
  // one takes the same fallback as a missing engine.
  if (!engine || engine->SampleRate() <= 0.0 || engine->CurrentTempo() <= 0.0f || engine->CurrentLinesPerBeat() <= 0) {
    return 100.0f;
  }
  const double samplesPerLine =
      engine->SampleRate() * 60.0 / (static_cast<double>(engine->CurrentTempo()) * engine->CurrentLinesPerBeat());
  const float ms = static_cast<float>(samplesPerLine) / static_cast<float>(engine->SampleRate() / 1000.0);
  // Slow songs exceed the limit: 20 BPM with 1 line per beat gives 3000 ms, which becomes 2000 for
  // this device.
  if (ms > maximum) {
    return maximum;
  }
  return ms < 1.0f ? 1.0f : ms;
}

TString TDelayDevice::DeviceName() { return TString(u"Delay"); }

float TDelayDevice::DefaultDelay() { return EngineLineMilliseconds(kMaximumDelay); }

TDelayDevice::TDelayDevice() : TEffectDevice(DeviceName(), DeviceName(), TString()) {
  const float defaultDelay = DefaultDelay();
  // One converter object serves the left and right parameter of each pair, so a change to its
  // steps or format shows on both sides.
  const TPtr<TValueConverter<float>> milliseconds(NewDelayMillisecondsConverter());
  const TPtr<TValueConverter<float>> offset(NewDelayOffsetConverter());
  mpLDelay = MakeDelayParameter(u"L Delay", kMinimumDelay, kMaximumDelay, defaultDelay, TParameter::kRamped,
                                TParameter::kUnipolar);
  mpRDelay = MakeDelayParameter(u"R Delay", kMinimumDelay, kMaximumDelay, defaultDelay, TParameter::kRamped,
                                TParameter::kUnipolar);
  mpLDelay->SetValueConverter(milliseconds);
  mpRDelay->SetValueConverter(milliseconds);
  // The two sides start with different feedback, 0.15 and 0.3, just as their sync times below
  // start at 1 and 3 lines, so the default echo is not symmetric.
  mpLFeedback = MakeDelayParameter(u"L Feedb.", 0.0f, 1.0f, 0.15f, TParameter::kRamped, TParameter::kUnipolar);
  mpRFeedback = MakeDelayParameter(u"R Feedb.", 0.0f, 1.0f, 0.3f, TParameter::kRamped, TParameter::kUnipolar);
  mpTrackSend = MakeDelayParameter(u"Send", 0.0f, kMaximumSend, kMaximumSend, TParameter::kRamped,
                                   TParameter::kUnipolar, new TVolumeValueConverter(0.0f, 1.0f));
  mpLineSync = MakeDelayParameter(u"Line Sync", 0.0f, 1.0f, 0.0f, TParameter::kSwitch, TParameter::kUnipolar);
  mpLSetSyncedDelay = new TNonContinuesDeviceParameter(TString(u"Sync L DelayTime"));
  mpRSetSyncedDelay = new TNonContinuesDeviceParameter(TString(u"Sync R DelayTime"));
  // The pans start at opposite ends, 0 for the left line and 1 for the right, which keeps the
  // echoes apart in the stereo field.
  mpLTapPan = MakeDelayParameter(u"L Output Pan", 0.0f, 1.0f, 0.0f, TParameter::kRamped, TParameter::kBipolar,
                                 new TPanValueConverter());
  mpRTapPan = MakeDelayParameter(u"R Output Pan", 0.0f, 1.0f, 1.0f, TParameter::kRamped, TParameter::kBipolar,
                                 new TPanValueConverter());
  mpMuteDrySignal = MakeDelayParameter(u"Mute Dry", 0.0f, 1.0f, 0.0f, TParameter::kSwitch, TParameter::kUnipolar);
  mpLSyncTime = MakeDelayParameter(u"L Sync Time", 0.0f, 255.0f, 1.0f, TParameter::kQuantized, TParameter::kUnipolar);
  mpRSyncTime = MakeDelayParameter(u"R Sync Time", 0.0f, 255.0f, 3.0f, TParameter::kQuantized, TParameter::kUnipolar);
  mpLSyncOffset = MakeDelayParameter(u"L Offset", -1.0f, 1.0f, 0.0f, TParameter::kRamped, TParameter::kBipolar);
  mpRSyncOffset = MakeDelayParameter(u"R Offset", -1.0f, 1.0f, 0.0f, TParameter::kRamped, TParameter::kBipolar);
  mpLSyncOffset->SetValueConverter(offset);
  mpRSyncOffset->SetValueConverter(offset);

  // The strings determine the names in saved documents, where "mpLDelay" appears as "LDelay".
  // Renaming a string here breaks the match with existing songs, even if the C++ member keeps its
  // name.
  AddParameterMember(mpLDelay.Get(), TString(u"mpLDelay"));
  AddParameterMember(mpRDelay.Get(), TString(u"mpRDelay"));
  AddParameterMember(mpLFeedback.Get(), TString(u"mpLFeedback"));
  AddParameterMember(mpRFeedback.Get(), TString(u"mpRFeedback"));
  AddParameterMember(mpTrackSend.Get(), TString(u"mpTrackSend"));
  AddParameterMember(mpLineSync.Get(), TString(u"mpLineSync"));
  AddParameterMember(mpLSetSyncedDelay.Get(), TString(u"mpLSetSyncedDelay"));
  AddParameterMember(mpRSetSyncedDelay.Get(), TString(u"mpRSetSyncedDelay"));
  AddParameterMember(mpLTapPan.Get(), TString(u"mpLTapPan"));
  AddParameterMember(mpRTapPan.Get(), TString(u"mpRTapPan"));
  AddParameterMember(mpMuteDrySignal.Get(), TString(u"mpMuteDrySignal"));
  AddParameterMember(mpLSyncTime.Get(), TString(u"mpLSyncTime"));
  AddParameterMember(mpRSyncTime.Get(), TString(u"mpRSyncTime"));
  AddParameterMember(mpLSyncOffset.Get(), TString(u"mpLSyncOffset"));
  AddParameterMember(mpRSyncOffset.Get(), TString(u"mpRSyncOffset"));
  InitTypeName();
}

// The fields have no tags, so the order of the reads is the format. Values go to the parameters'
// AudioValue, without passing through the display converters.
void TDelayDevice::ReadLegacyChunk(TFile& file) {
  const bool inMilliseconds = ReadChunkName(TString(u"Delay01"), file);
  // The factor is 1000 / 44100, so an old delay of 22050 samples becomes 500 ms. Named chunks
  // already hold milliseconds and keep their number.
  const float delayFactor = inMilliseconds ? 1.0f : kDelayMsPerSampleAt44k;
  SetActiveAudioValue(ReadLegacyChunkByte(file) != 0);
  mpLFeedback->AudioValue().SetValue(ReadLegacyChunkFloat(file));
  mpRFeedback->AudioValue().SetValue(ReadLegacyChunkFloat(file));
  mpLDelay->AudioValue().SetValue(static_cast<float>(ReadLegacyChunkInt32(file)) * delayFactor);
  mpRDelay->AudioValue().SetValue(static_cast<float>(ReadLegacyChunkInt32(file)) * delayFactor);
  // The value is dropped, but the read must stay: it moves the file past this field, and without
  // it the send would take the wrong number.
  ReadLegacyChunkInt32(file);
  // The integer needs no scaling because the parameter itself runs from 0 to 127.
  mpTrackSend->AudioValue().SetValue(static_cast<float>(ReadLegacyChunkInt32(file)));
}
