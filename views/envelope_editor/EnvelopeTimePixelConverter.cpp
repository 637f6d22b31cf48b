/*
 * Works out the spacing of the time grid and writes times as text. GetGridSteps answers from
 * cached steps and has ComputeGridSteps renew them when the zoom differs or the dirty flag is set.
 * That method first tries to split a single beat; where a beat has one unit or is too narrow for
 * one label, ComputeBeatAndBarSteps takes over and works in beats and bars. Both start from
 * LabelWidth, so the steps also depend on the default font.
 */
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"

#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"

#include <array>
#include <cmath>

namespace {

// The first divisor not above the limit, as a step of the span; 0 when none fits.
template <size_t N>
double SpanOverFirstDivisor(int span, const std::array<int, N>& divisors, int limit) {
  // The first match wins, so the divisors have to be listed from large to small. With a limit of
  // 6, the list 16, 8, 4, 2, 1 gives 4.
  for (const int divisor : divisors) {
    if (divisor <= limit) {
      return double(span) / divisor;
    }
  }
  return 0.0;
}

double RoundUpTo(double step, double quantum) {
  return quantum == 0.0 ? step : std::ceil(step / quantum) * quantum;
}

}  // namespace

double TEnvelopeTimePixelConverter::RoundUpToQuantum(double step) const { return RoundUpTo(step, mStepQuantum); }

void TEnvelopeTimePixelConverter::GetGridSteps(double& labelStep, double& tickStep) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mGridDirty || mTimePerPixel != mCachedTimePerPixel) {
    mCachedTimePerPixel = mTimePerPixel;
    mGridDirty = false;
    ComputeGridSteps(mCachedLabelStep, mCachedTickStep);
  }
  labelStep = mCachedLabelStep;
  tickStep = mCachedTickStep;
}

void TEnvelopeTimePixelConverter::ComputeGridSteps(double& labelStep, double& tickStep) {
  const int units = std::max(mUnitsPerBeat, 1);
  const double labelBox = LabelWidth() + kLabelSpacing;
  const double tpp = mTimePerPixel;
  // Labels that fit into one beat. With 16 units, a label box of 50 pixels and 0.05 units per
  // pixel, 16 / 2.5 gives 6, so the divisor is 4 and a label stands every 4 units.
  const int fit = units >= 2 ? int(std::trunc(units / (labelBox * tpp))) : 0;
  if (units < 2 || fit < 1) {
    ComputeBeatAndBarSteps(labelStep, tickStep);
    return;
  }
  // Parts of a beat: binary divisions for beats of 16 units and their multiples, decimal ones
  // otherwise.
  static constexpr std::array<int, 5> kBinaryLabels{16, 8, 4, 2, 1};
  static constexpr std::array<int, 8> kBinaryTicks{256, 128, 64, 32, 16, 8, 4, 2};
  static constexpr std::array<int, 5> kDecimalLabels{100, 10, 5, 2, 1};
  static constexpr std::array<int, 6> kDecimalTicks{1000, 100, 50, 10, 5, 2};
  const bool binary = units % 16 == 0;
  labelStep = RoundUpToQuantum(binary ? SpanOverFirstDivisor(units, kBinaryLabels, fit)
                                      : SpanOverFirstDivisor(units, kDecimalLabels, fit));
  if (labelStep <= 0.0) {
    tickStep = units;
    return;
  }
  const int cells = int(std::trunc(units / (tpp * 6.0)));
  tickStep = RoundUpToQuantum(binary ? SpanOverFirstDivisor(units, kBinaryTicks, cells)
                                     : SpanOverFirstDivisor(units, kDecimalTicks, cells));
  if (tickStep == 0.0) {
    tickStep = labelStep;
    labelStep = 0.0;
  }
}

void TEnvelopeTimePixelConverter::ComputeBeatAndBarSteps(double& labelStep, double& tickStep) {
  const int units = std::max(mUnitsPerBeat, 1);
  const double tpp = mTimePerPixel;
  const double beatsPerBar = mBeatsPerBar;
  const double labelBox = LabelWidth() + kLabelSpacing;
  const double span = std::max(std::trunc(tpp * labelBox * beatsPerBar), 1.0);
  // The loop below ends only because each pass multiplies by more than 1, so bars of one beat or
  // less must not reach it.
  if (beatsPerBar <= 1.0) {
    labelStep = span;
  } else {
    labelStep = units;
    while (labelStep * beatsPerBar <= span) {
      labelStep *= beatsPerBar;
    }
  }
  // Ticks divide a label the way the bar divides into beats.
  const int wholeBeats = int(std::trunc(beatsPerBar));
  int divisor = 2;
  for (const int candidate : {12, 8, 7, 5, 3}) {
    if (wholeBeats % candidate == 0) {
      divisor = candidate;
      break;
    }
  }
  const double minimum = std::max(tpp * 6.0, 1.0);
  tickStep = labelStep;
  // Divides while a tick stays wider than 6 pixels and one unit. From a label step of 64 with
  // divisor 2 and 1 unit per pixel: 32, 16, 8; the next, 4, is too small, so 8 stays.
  while (tickStep / divisor > minimum) {
    tickStep /= divisor;
  }
  tickStep = RoundUpTo(RoundUpToQuantum(tickStep), units);
  if (tickStep == 0.0) {
    tickStep = labelStep;
    labelStep = 0.0;
  }
}

int TEnvelopeTimePixelConverter::LabelWidth() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return DefaultFontTextWidth(TString(mUnitsPerBeat == 1 ? u"00" : u"00:000"));
}

TString TEnvelopeTimePixelConverter::TimeToText(double time) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mShowLabels) {
    return {};
  }
  const TString format(mHexLabels ? u"%X" : u"%d");
  const auto text = [&format](int value) { return IntToString(value, format); };
  if (mUnitsPerBeat == 1) {
    return text(int(std::trunc(time)));
  }
  const double beat = time / std::max(mUnitsPerBeat, 1);
  // Rounding rather than truncating keeps the unit: with 3 units to a beat, time 4 leaves a
  // fraction that multiplies to just under 1, and the text must still read "1:1".
  const int sub = RoundHalfAway(mUnitsPerBeat * (beat - std::trunc(beat)));
  TString result = text(int(std::trunc(beat)));
  if (sub > 0) {
    result += TString(u":");
    result += text(sub);
  }
  return result;
}
