#pragma once

// The sample editor's time rulers: the converter that grids and labels sample frames in one of
// the four ruler formats ("0S Effect", "Beats", "Samples", "Minutes").
//
//   TPtr<TSampleTimePixelConverter> converter = new TSampleTimePixelConverter(song, kSampleRulerFormatBeats);
//   converter->mTimePerPixel = frames / double(width);
//   double labelStep = 0, tickStep = 0;
//   converter->GetGridSteps(labelStep, tickStep);
//
// The selected sample is looked up through the song at every call, so a converter outlives
// sample selection changes. GUI thread only.

#include "base/core/Ptr.h"
#include "views/envelope_editor/PixelTimeConverter.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <cstdint>

class TKorvaneSong;
class TSample;

class TSampleTimePixelConverter : public TPixelTimeConverter {
public:
  TSampleTimePixelConverter(TKorvaneSong* song, int rulerFormat);
  ~TSampleTimePixelConverter() override;

  // Both in frames; the selected sample must have frames.
  void GetGridSteps(double& labelStep, double& tickStep) override;
  int LabelWidth() override;
  TString TimeToText(double frame) override;

  int32_t mSampleDisplayLength = 1;
  int32_t mRulerFormat = kSampleRulerFormatEffect;

private:
  // What the formats measure with, read from the selected sample and the engine at each call.
  struct TTiming {
    double mFrames = 0;
    double mRate = 44100;
    int mLinesPerBeat = 4;
    double mFramesPerBeat = 1;
    double mSpeed = 1;
  };
  TTiming Timing() const;
  bool CompatibilityMode() const;

  void EffectSteps(const TTiming& timing, double& labelStep, double& tickStep);
  void BeatSteps(const TTiming& timing, double& labelStep, double& tickStep);
  void SampleSteps(double& labelStep, double& tickStep);
  void MinuteSteps(const TTiming& timing, double& labelStep, double& tickStep);

  TPtr<TKorvaneSong> mSong;
};
