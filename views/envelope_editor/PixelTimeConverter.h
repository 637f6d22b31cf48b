#pragma once

// Pixel-time converters: map positions along one axis of a view to values of that axis
// ("time", whatever it measures: frames, song time, note numbers, velocities) and back, choose
// how densely the axis is gridded at the current zoom, and turn axis values into label texts.
// The owner of a converter writes mTimePerPixel whenever its size or zoom changes; rulers and
// owners read it directly. Every rounding here is half away from zero.
//
//   TPtr<TNotePixelTimeConverter> notes = new TNotePixelTimeConverter();
//   notes->mTimePerPixel = 120.0 / keyboardWidth;
//   double labelStep = 0, tickStep = 0;
//   notes->GetGridSteps(labelStep, tickStep);
//
// GUI thread only; deleted on the GUI thread.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <initializer_list>

class TPixelTimeConverter : public TReferenceCountable {
public:
  ~TPixelTimeConverter() override = default;

  // Snaps the time to the nearest multiple of the tick step (the label step when there is no
  // tick step); returns the step, 0 when the grid has none (the time then stays).
  virtual double SnapTime(double& time);
  // The pixel's time snapped and brought back to a pixel; returns the new pixel.
  virtual int SnapPixel(int& pixel);
  // The spacing of the labelled (major) ticks and of all ticks, in time units. A label step of
  // 0 labels every tick.
  virtual void GetGridSteps(double& labelStep, double& tickStep) = 0;
  // The pixel width of the widest label text in the default font.
  virtual int LabelWidth() = 0;
  // The room kept free between two labels, in pixels.
  static constexpr int kLabelSpacing = 8;
  virtual TString TimeToText(double time) = 0;
  virtual TString PixelToText(int pixel);
  // The axis unit's scale: 1 in every converter.
  virtual double UnitScale() { return 1.0; }

  // Rounds half away from zero to a 32-bit int.
  static int RoundHalfAway(double value);
  // How many labels of the width (plus 8 px of spacing) fit over a range of that many units.
  int LabelsFitting(double range);
  // How many 4-pixel cells the range spans.
  int CellsOver(double range) const;
  // The tick step of the first division (the finest first) of the range whose ticks fall at
  // least one cell apart; 0 where none does.
  double TickStepOver(double range, std::initializer_list<int> divisions) const;

  double mTimePerPixel = 1.0;

protected:
  TPixelTimeConverter() = default;
  // The width of the text in the graph port's default font; 0 without a port.
  static int DefaultFontTextWidth(const TString& text);
};

// Note numbers 0 … 119 along the axis (time t is note t), labelled "C-0" … "B-9".
class TNotePixelTimeConverter : public TPixelTimeConverter {
public:
  static constexpr int kRange = 120;

  void GetGridSteps(double& labelStep, double& tickStep) override;
  int LabelWidth() override;
  TString TimeToText(double time) override;
};

// Velocities over 128 units running downwards: time t stands for 128 − t, labelled in
// lower-case hex ("80" at time 0, "0" at 128).
class TVelocityPixelTimeConverter : public TPixelTimeConverter {
public:
  static constexpr int kRange = 128;

  void GetGridSteps(double& labelStep, double& tickStep) override;
  int LabelWidth() override;
  TString TimeToText(double time) override;
};
