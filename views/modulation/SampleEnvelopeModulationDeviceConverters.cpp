/*
 * Converts modulation times between numbers and the text of value boxes, in milliseconds or in
 * ticks shown as beats. The millisecond converter leaves the text work to shared functions and
 * remembers whether it last showed seconds, because parsing depends on that. The tick converter
 * writes "beats:ticks" and reads it back, but falls back to plain tick counts and smaller steps
 * for songs with an older playback engine. It asks for the engine version on each call, so it
 * keeps no mode of its own.
 */
#include "views/modulation/SampleEnvelopeModulationDeviceConverters.h"

#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "model/modulation/SampleModulationMsConverter.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kDragStep = 32.0f;
constexpr float kOldEngineDragStep = 1.0f;
constexpr float kOldEngineLargeStep = 24.0f;

// The int part of a float, saturating instead of overflowing.
int TruncatedInt(double value) {
  // Converting a float outside the int range is undefined in C++, so infinities and large values
  // are caught before the cast. NaN fails both comparisons and gives 0.
  if (!std::isfinite(value)) {
    return value > 0 ? std::numeric_limits<int>::max() : value < 0 ? std::numeric_limits<int>::min() : 0;
  }
  return int(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                        double(std::numeric_limits<int>::max())));
}

}  // namespace

// ---- milliseconds

TSampleEnvelopeModulationDeviceMsConverter::TSampleEnvelopeModulationDeviceMsConverter(const TRange<float>& range)
    : TValueConverter<float>(range, TString(u"ms"), TString(), TString(u"%.3f"), TString(u"%g")) {
  SetSteps(kSmallStep, kLargeStep);
}

TString TSampleEnvelopeModulationDeviceMsConverter::ValueToString(float value, const TRange<float>&) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  bool seconds = false;
  TString text = ModulationTimeText(value, seconds);
  // Formatting is const, yet it records the unit for the next StringToValue. Relaxed order is
  // enough because no other data depends on the flag.
  mShowedSeconds.store(seconds, std::memory_order_relaxed);
  return text;
}

bool TSampleEnvelopeModulationDeviceMsConverter::StringToValue(float& value, const TString& text,
                                                               const TRange<float>&) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ParseModulationTimeText(value, text, ParseFormat(), ShowedSeconds());
}

// ---- ticks

TSampleEnvelopeModulationDeviceTicksToBeatsConverter::TSampleEnvelopeModulationDeviceTicksToBeatsConverter(
    const TRange<float>& range)
    : TValueConverter<float>(range, TString(u"beats"), TString(), TString(u"%.3f"), TString(u"%g")) {}

TSampleEnvelopeModulationDeviceTicksToBeatsConverter::~TSampleEnvelopeModulationDeviceTicksToBeatsConverter() =
    default;

// Without a song this is false, so the beats format is the default.
bool TSampleEnvelopeModulationDeviceTicksToBeatsConverter::IsOldEngine() {
  const TKorvaneSong* song = TKorvaneSong::Instance();
  return song && song->GlobalSongData().mPlaybackEngineVersion.Value() < kFirstBeatsEngineVersion;
}

// The step is fixed and ignores the current value; StepDown returns the same size, so a step up
// and a step down cancel out.
float TSampleEnvelopeModulationDeviceTicksToBeatsConverter::StepUp(float, const TRange<float>&) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsOldEngine() ? kOldEngineDragStep : kDragStep;
}

float TSampleEnvelopeModulationDeviceTicksToBeatsConverter::StepDown(float value, const TRange<float>& range) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return StepUp(value, range);
}

// One whole beat, or 24 ticks with an old engine.
float TSampleEnvelopeModulationDeviceTicksToBeatsConverter::LargeStepUp(float, const TRange<float>&) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsOldEngine() ? kOldEngineLargeStep : float(kTicksPerBeat);
}

float TSampleEnvelopeModulationDeviceTicksToBeatsConverter::LargeStepDown(float value,
                                                                          const TRange<float>& range) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return LargeStepUp(value, range);
}

TString TSampleEnvelopeModulationDeviceTicksToBeatsConverter::ValueToString(float value, const TRange<float>&) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsOldEngine()) {
    TString text = Prefix() + IntToString(TruncatedInt(value));
    // An empty unit means that none is to be shown. The unit itself says "beats", which would be
    // wrong for a tick count, hence the fixed word.
    if (!Unit().IsEmpty()) {
      text += u" ticks";
    }
    return text;
  }
  const int beats = TruncatedInt(double(value) / double(kTicksPerBeat));
  // The remainder is computed in double because beats times ticks per beat could overflow an int
  // for extreme values. Both parts truncate toward zero, so a negative time carries the sign in
  // both.
  const int ticks = int(std::clamp(double(TruncatedInt(value)) - double(kTicksPerBeat) * double(beats),
                                   double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
  TString text = Prefix() + IntToString(beats) + u":" + IntToString(ticks);
  if (!Unit().IsEmpty()) {
    text += TString(u" ") + Unit();
  }
  return text;
}

bool TSampleEnvelopeModulationDeviceTicksToBeatsConverter::StringToValue(float& value, const TString& text,
                                                                         const TRange<float>&) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString rest = text;
  rest.RemoveFirstNoCase(Prefix());
  TString number = rest;
  // With the colon turned into a point, one float parse covers "3", "3:50" and "3.5". The
  // untouched text stays in rest for reading the ticks.
  number.ReplaceChar(u':', u'.');
  float parsed = 0.0f;
  if (!StringToFloat(parsed, number, TString(u"%f"))) {
    return false;
  }
  if (IsOldEngine()) {
    value = parsed;
    return true;
  }
  const int whole = TruncatedInt(parsed);
  // A fraction only signals that ticks follow; its size is not used, since "3:5" and "3:50" would
  // read alike. "3:00" has none and gives three whole beats.
  if (double(parsed) - std::floor(double(parsed)) > 0.0) {
    // "3:50" reads as 3.5 above; the ticks are what follows "3:". Without one ("3.5") the
    // whole text is read as the tick count.
    rest.RemoveFirstNoCase(IntToString(whole) + u":");
    int32_t ticks = 0;
    if (!StringToInt(ticks, rest)) {
      ticks = 0;
    }
    // Ticks beyond one beat are cut to a full beat, so the result is at most one beat above the
    // whole part.
    value = float(std::min(ticks, kTicksPerBeat)) + float(kTicksPerBeat) * float(whole);
  } else {
    value = float(kTicksPerBeat) * float(whole);
  }
  return true;
}
