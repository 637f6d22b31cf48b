#pragma once

// TEnvelopeTimePixelConverter: the time axis of envelope graphs, shared by a graph and its
// selection bar. Envelope time is counted in units, mUnitsPerBeat of them to a beat and
// mBeatsPerBar beats to a bar; the grid shows parts of a beat when a beat is wide enough for
// labels, otherwise beats and bars. Labels read "beat" or "beat:unit" ("0", "0:2", "1"), or
// the unit itself when a beat has one unit.
//
// The grid steps are cached per zoom: the envelope view marks the cache dirty (mGridDirty)
// after changing the settings; a change of mTimePerPixel is noticed by itself.
//
//   TPtr<TEnvelopeTimePixelConverter> time = new TEnvelopeTimePixelConverter();
//   time->mUnitsPerBeat = 4;
//   time->mGridDirty = true;
//   time->mTimePerPixel = 0.05;
//
// GUI thread only.

#include "views/envelope_editor/PixelTimeConverter.h"

class TEnvelopeTimePixelConverter : public TPixelTimeConverter {
public:
  void GetGridSteps(double& labelStep, double& tickStep) override;
  int LabelWidth() override;
  TString TimeToText(double time) override;

  bool mGridDirty = true;
  double mCachedLabelStep = 0.0;
  double mCachedTickStep = 0.0;
  double mCachedTimePerPixel = -1.0;
  int mUnitsPerBeat = 1;
  float mStepQuantum = 1.0f;
  float mBeatsPerBar = 4.0f;
  bool mShowLabels = true;
  bool mHexLabels = false;

private:
  void ComputeGridSteps(double& labelStep, double& tickStep);
  void ComputeBeatAndBarSteps(double& labelStep, double& tickStep);
  // Up to the next multiple of the step quantum; unchanged with quantum 0.
  double RoundUpToQuantum(double step) const;
};
