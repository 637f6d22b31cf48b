#pragma once

// The sample editor's time rulers: the converter that grids and labels sample frames in one of
// the four ruler formats ("0S Effect", "Beats", "Samples", "Minutes").
//
//   TPtr<TSampleTimePixelConverter> converter =
//       new TSampleTimePixelConverter(song, kSampleRulerFormatBeats, doors.mTiming);
//   converter->mTimePerPixel = frames / double(width);
//   double labelStep = 0, tickStep = 0;
//   converter->GetGridSteps(labelStep, tickStep);
//
// The selected sample is looked up through the song at every call, so a converter outlives
// sample selection changes; the engine's tempo and lines per beat through the timing door.
//
// TSampleEditorTimeView: one of the editor page's two rulers, above (ticks at its bottom) or
// below the wave view (ticks at its top). It shows the selected sample's display range over
// the wave view's geometry (6 px margins) in the format its preference holds, switchable from
// its context menu, and slice numbers instead of offsets on a sliced sample.
//
// GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"
#include "views/envelope_editor/PixelTimeConverter.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <cstdint>

class TEngineTiming;
class TKorvaneSong;
class TObservable;
class TSample;
class TSurface;

class TSampleTimePixelConverter : public TPixelTimeConverter {
public:
  TSampleTimePixelConverter(TKorvaneSong* song, int rulerFormat, const TDoor<TEngineTiming>& timing = {});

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
  TDoor<TEngineTiming> mEngineTiming;
};

class TSampleEditorTimeView : public TView {
public:
  // The view's frames start this far right of its left edge and end as far left of its right.
  static constexpr int kFrameMargin = 6;

  TSampleEditorTimeView(TKorvaneSong* song, TObservableEnum<TSampleRulerFormat>* formatPreference, bool upper,
                        const TDoor<TEngineTiming>& timing = {});
  ~TSampleEditorTimeView() override;

  TSampleTimePixelConverter& Converter() const { return *mpConverter; }
  // Fits the converter to the display range; keeps the previous zoom without sample data.
  void UpdateZoom();
  // The format menu's entries, the current format checked.
  TMenuEntry::TEntries ContextMenuEntries();

  void Draw(TSurface& surface) override;
  void OnResized() override;
  bool WantsMouseCapture(int x, int y, int modifiers) override { return true; }
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;

protected:
  // Both with x measured from the frame origin.
  virtual void DrawLabelledTick(TSurface& surface, int x, const TString& text);
  virtual void DrawTick(TSurface& surface, int x);

private:
  void DrawTicks(TSurface& surface);
  void DrawSliceNumbers(TSurface& surface);
  void ObserveSample(TSample* sample);
  void OnTimingChanged(TObservable* sender, int code);
  void OnSelectedSampleChanged(TObservable* sender, int code);
  void OnFormatChanged(TObservable* sender, int code);

  TPtr<TSampleTimePixelConverter> mpConverter;
  TWeakPtr<TKorvaneSong> mSong;
  TPtr<TSample> mSample;
  TObservableEnum<TSampleRulerFormat>* mpFormatPreference = nullptr;
  bool mUpper = true;
  TPointT<int> mRightPress{-100, -100};
};
