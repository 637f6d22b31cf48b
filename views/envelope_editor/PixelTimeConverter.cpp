/*
 * Converts between pixels and axis values and picks grid steps that suit the current zoom.
 * GetGridSteps first asks LabelsFitting how many labels have room, then lets TickStepOver choose
 * the densest ticks whose cells are wide enough. Both depend on mTimePerPixel, so it has to be
 * current before the call. SnapTime takes its step from the same grid, so snapped values fall on
 * the ticks a ruler draws.
 */
#include "views/envelope_editor/PixelTimeConverter.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteNames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Truncation toward zero that saturates instead of overflowing (a zoom of 0 gives infinities).
int TruncateToInt(double value) {
  // std::clamp lets a NaN through, and casting one to int is undefined. SnapPixel gets here with a
  // zoom of 0, where it divides 0 by 0.
  if (std::isnan(value)) {
    return 0;
  }
  return static_cast<int>(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

// Moves half a unit away from zero, then truncates: 2.5 becomes 3 and -2.5 becomes -3.
int TPixelTimeConverter::RoundHalfAway(double value) { return TruncateToInt(value > 0 ? value + 0.5 : value - 0.5); }

double TPixelTimeConverter::SnapTime(double& time) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  double labelStep = 0.0;
  double tickStep = 0.0;
  GetGridSteps(labelStep, tickStep);
  const double step = tickStep != 0.0 ? tickStep : labelStep;
  if (step == 0.0) {
    return 0.0;
  }
  // The half step takes the sign of the time because trunc cuts toward zero on both sides. With a
  // step of 12, 17 gives trunc(23 / 12) * 12 = 12, while 18 gives 24 and -18 gives -24.
  const double half = time > 0 ? step / 2 : -step / 2;
  time = std::trunc((time + half) / step) * step;
  return step;
}

int TPixelTimeConverter::SnapPixel(int& pixel) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  double time = pixel * mTimePerPixel;
  SnapTime(time);
  pixel = RoundHalfAway(time / mTimePerPixel);
  return pixel;
}

TString TPixelTimeConverter::PixelToText(int pixel) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TimeToText(pixel * mTimePerPixel);
}

int TPixelTimeConverter::LabelsFitting(double range) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A 22 pixel label at 0.5 units per pixel takes (22 + 8) * 0.5 = 15 units, so 8 labels fit over
  // 120.
  return TruncateToInt(range / ((LabelWidth() + 8) * mTimePerPixel));
}

int TPixelTimeConverter::CellsOver(double range) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TruncateToInt(range / (mTimePerPixel * 4));
}

double TPixelTimeConverter::TickStepOver(double range, std::initializer_list<int> divisions) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cells = CellsOver(range);
  // The first match wins, which is why the list has to run from fine to coarse. A range of 120 at
  // 0.5 units per pixel has 60 cells: 120 divisions are too many, 60 fit, and the step is 2.
  for (const int division : divisions) {
    if (cells >= division) {
      return range / division;
    }
  }
  return 0.0;
}

int TPixelTimeConverter::DefaultFontTextWidth(const TString& text) {
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(kFontRoleStandard) : TPtr<TFont>();
  return font ? font->TextWidth(text) : 0;
}

// ---- notes ---------------------------------------------------------------------------------------

void TNotePixelTimeConverter::GetGridSteps(double& labelStep, double& tickStep) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  labelStep = 0.0;
  tickStep = kRange;
  const int fit = LabelsFitting(kRange);
  if (fit >= kRange) {
    labelStep = tickStep = 1.0;
    return;
  }
  // The 120 notes hold ten octaves. With room for fewer than ten labels the step stays at the
  // whole range, which leaves one labelled tick at time 0.
  if (fit < 10) {
    return;
  }
  // One label an octave, ticks as dense as 4-pixel cells allow.
  labelStep = 12.0;
  if (const double step = TickStepOver(kRange, {120, 60, 48, 24, 12})) {
    tickStep = step;
    return;
  }
  tickStep = 12.0;
  labelStep = 0.0;
}

int TNotePixelTimeConverter::LabelWidth() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return DefaultFontTextWidth(TString(u"C-4"));
}

TString TNotePixelTimeConverter::TimeToText(double time) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Clamping first keeps the note within 0 to 119, so a time of 120 still reads as the last note.
  const int note = TruncateToInt(std::clamp(time, 0.0, double(kRange - 1)));
  return NoteNumberToText(note, TRange<int>(0, kRange - 1), kRange);
}

// ---- velocities ----------------------------------------------------------------------------------

void TVelocityPixelTimeConverter::GetGridSteps(double& labelStep, double& tickStep) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  labelStep = 0.0;
  tickStep = kRange;
  const int fit = LabelsFitting(kRange);
  int labels = 0;
  // Takes the largest count that fits: room for 5 labels gives 4, hence a label step of 128 / 4 =
  // 32.
  for (const int count : {8, 4, 2}) {
    if (fit >= count) {
      labels = count;
      break;
    }
  }
  if (labels == 0) {
    return;
  }
  labelStep = double(kRange) / labels;
  if (const double step = TickStepOver(kRange, {64, 32, 16, 8, 4, 2})) {
    tickStep = step;
    return;
  }
  tickStep = labelStep;
  labelStep = 0.0;
}

int TVelocityPixelTimeConverter::LabelWidth() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return DefaultFontTextWidth(TString(u"00"));
}

TString TVelocityPixelTimeConverter::TimeToText(double time) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The axis runs downwards, so time 32 stands for 96 and reads "60".
  return IntToString(kRange - TruncateToInt(time), TString(u"%x"));
}
