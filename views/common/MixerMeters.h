#pragma once

// The level meter, the read-outs and the post-volume slider of the mixer strips:
//
//   TMixerVolumeMeter      two columns of level bars with RMS shading and peak-hold lines,
//                          fed by a track's or a sample effects chain's meter block
//   TTrackPeakMeterView    the highest peak and/or RMS of a track mixer since its last reset,
//                          in dB; a click resets it
//   TMasterClipView        the master track's clip lamp; a click resets it and the read-outs
//   TMixerVolumeSlider     a vertical "Post Volume" slider mapped in dB on the instance's mixer
//                          meter scale, with its dB legend (TMixerDbLegend)
//
// The scales follow the song views preference mMixerMeterMode; the slider's scale is the
// instance's own (SetMixerMeterScalePreference), so two instances with different meter modes
// never map each other's volumes. Levels come from the player at engine scale and are read
// without a lock (relaxed atomics of the mixer device). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "dsp/audio/MeterScales.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "gui/core/View.h"
#include "gui/widgets/values/SliderBase.h"

#include <array>
#include <vector>

class TFilterDeviceParameter;
class TMasterTrackMixerDevice;
class TSampleFilterDeviceChain;
class TSequencerTrack;
class TTrackMixerDevice;
struct TMeterBlock;

// The scale a level meter draws on in a meter mode: nothing ({−200, 3, 0}) when disabled.
TMeterScale MixerMeterScaleOfMode(int meterMode);
// The scale of the volume sliders and legends: the disabled mode keeps the −48 dB scale.
TMeterScale MixerSliderScaleOfMode(int meterMode);
// An engine-scale level (full scale 32768) in dB; 0 and below give −200 dB.
float MixerLevelToDb(float engineLevel);
// The read-out texts: "%.2f" of the dB of a read-out value over 32767, "-INF" at or below
// −100 dB. Kind 2 shows "peak (RMS)", each part "-INF" below −90 dB, and "-INF" alone when
// both are at or below −100 dB.
TString PeakReadoutText(int kind, float peak, float rms);

// The meter counts itself into its source's meter block only while it and every ancestor are
// visible: the player fills the block only while some meter is counted, and the last meter to
// go zeroes the levels, so a meter shown again never starts from stale bars.
class TMixerVolumeMeter : public TView {
public:
  // A track's meter, with the RMS shading.
  explicit TMixerVolumeMeter(TSequencerTrack* track);
  TMixerVolumeMeter(TSampleFilterDeviceChain* chain, bool showRms);
  ~TMixerVolumeMeter() override;

  TMeterBlock* Block() const;
  bool IsAttached() const { return mAttached; }
  int MeterMode() const { return mMeterMode; }
  const TMeterScale& Scale() const { return mScale; }
  // Pixels above the bottom, left and right.
  const std::array<int, 2>& LevelHeights() const { return mLevelHeight; }
  const std::array<int, 2>& RmsHeights() const { return mRmsHeight; }
  const std::array<int, 2>& PeakHeights() const { return mPeakHeight; }

  void OnAddedToParent() override;
  void OnVisibilityChanged() override;
  void OnResized() override;
  void OnSkinChanged() override;
  void OnFontsChanged() override;
  void OnUpdate() override;
  void Draw(TSurface& port) override;
  // With Shift, Control or Alt every meter source of the song (or instrument) resets its peak
  // holds, else this one.
  bool OnLeftButtonDown(int x, int y, int modifiers) override;

private:
  void Attach();
  void Detach();
  void WatchMeterMode();
  void ApplyMeterMode();
  void BuildGradients();
  bool IsMasterClipping() const;
  bool IsShownMuted() const;
  void DrawColumn(TSurface& port, int x, int width, int side, const std::vector<TColor>& gradient);

  std::array<int, 2> mRmsHeight{};
  std::array<int, 2> mLevelHeight{};
  std::array<int, 2> mPeakHeight{};
  bool mMuted = false;
  bool mMasterClipping = false;
  int mMeterMode = 0;
  TMeterScale mScale{-48.0f, 3.0f, 1};
  bool mAttached = false;
  std::array<std::vector<TColor>, 3> mGradients;
  std::vector<TColor> mDrawColours;
  bool mShowRms = true;
  TPtr<TSequencerTrack> mpTrack;
  TPtr<TSampleFilterDeviceChain> mpChain;
};

class TTrackPeakMeterView : public TView {
public:
  enum TKind : int {
    kPeak = 0,
    kRms = 1,
    kPeakAndRms = 2,
  };

  TTrackPeakMeterView(TTrackMixerDevice* device, int kind);

  const TString& Text() const { return mText; }
  int Kind() const { return mKind; }
  int mAlignment = 0;

  void OnUpdate() override;
  void Draw(TSurface& port) override;
  bool WantsMouseCapture(int x, int y, int modifiers) override { return true; }
  bool OnLeftButtonDown(int x, int y, int modifiers) override;

private:
  TPtr<TTrackMixerDevice> mpDevice;
  float mShownPeak = -1.0f;
  float mShownRms = -1.0f;
  TString mText;
  int mKind = kPeak;
};

class TMasterClipView : public TView {
public:
  explicit TMasterClipView(TMasterTrackMixerDevice* device);

  bool IsClipping() const { return mClipping; }

  void OnUpdate() override;
  void Draw(TSurface& port) override;
  bool WantsMouseCapture(int x, int y, int modifiers) override { return true; }
  bool OnLeftButtonDown(int x, int y, int modifiers) override;

private:
  TPtr<TMasterTrackMixerDevice> mpDevice;
  bool mClipping = false;
};

class TMixerVolumeSlider;

// The dB marks beside a mixer volume slider, placed over the slider's knob travel.
class TMixerDbLegend : public TView {
public:
  struct TPoint {
    float mDb = 0.0f;
    int mY = 0;
    bool operator==(const TPoint&) const = default;
  };

  explicit TMixerDbLegend(TMixerVolumeSlider* slider);

  const TMeterScale& Scale() const { return mScale; }
  // Redraws when it changes.
  void SetScale(const TMeterScale& scale);
  int TrackLength() const { return mTrackLength; }
  void SetTrackLength(int length);
  // The marks from the top, each at least `textHeight` below the one before: the scale's top,
  // 0 dB, then 3, 0, −3, −6, −9, −12, −18, −24, −36, −48, −72, −96 down to the scale's bottom.
  std::vector<TPoint> ScalePoints(int textHeight) const;
  // "%d" of the dB cut to an int, "-INF" at −100 dB and below.
  static TString PointLabel(float db);

  void Draw(TSurface& port) override;

private:
  TWeakPtr<TMixerVolumeSlider> mSlider;
  TMeterScale mScale;
  int mTrackLength = 0;
};

class TMixerVolumeSlider : public TSliderBase<float> {
public:
  // A volume in amplitude over the parameter's range, positioned in dB on the instance's
  // mixer scale (linear in amplitude on a scale of type 0).
  class TMixerValueConverter : public TVolumeValueConverter {
  public:
    explicit TMixerValueConverter(const TRange<float>& range);

    float PositionToValue(float position, int positionCount, const TRange<float>& range) const override;
    float ValueToPosition(float value, const TRange<float>& range, int positionCount) const override;
    // Along the dB scale from `value`, so that a pixel is as many dB near silence as near 0 dB.
    using TVolumeValueConverter::PositionDeltaToValue;
    float PositionDeltaToValue(int delta, float value, int positionCount,
                               const TRange<float>& range) const override;
  };

  static constexpr int kKnobLength = 18;

  // `parameter`: a mixer device's "Post Volume".
  explicit TMixerVolumeSlider(TFilterDeviceParameter* parameter);
  ~TMixerVolumeSlider() override;

  TMixerDbLegend* Legend() const { return mpLegend.Get(); }
  TFilterDeviceParameter* Parameter() const { return mpParameter.Get(); }

  TRectT<int> SliderRect() const override;
  int KnobLength() const override { return kKnobLength; }
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  void OnResized() override;
  void Draw(TSurface& port) override;

private:
  void ApplyMeterMode();

  TPtr<TMixerDbLegend> mpLegend;
  TPtr<TFilterDeviceParameter> mpParameter;
};
