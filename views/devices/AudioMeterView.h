#pragma once

// TAudioMeterView: the level meter that views place beside the controls of a signal. It
// measures nothing itself: once per update pass it asks its owner for the current levels
// through the level source, turns them into bar lengths on the range of its meter mode and
// invalidates only the pixels that changed. One or two channels, each with a level (the lit
// length), an optional inner value (the lit bar beyond it is dimmer) and a hold line, an
// optional marker and a clip square that a click resets through the owner's click callback.
//
//   TPtr<TAudioMeterView> meter = new TAudioMeterView(
//       TAudioMeterLevelSource::Levels([](TView*, float& l, float& r, bool& clip) { ... }),
//       {}, {}, owner, &prefs->mMasterMeterMode);
//
// Levels are linear amplitudes at engine scale (full scale 32768); a value below 0 is absent.
// Sources read what the audio side writes through relaxed atomics: the meter never locks and
// draws nothing on the audio thread. GUI thread only.

#include "base/core/WeakPtr.h"
#include "dsp/audio/MeterScales.h"
#include "gui/core/View.h"
#include "gui/skin/Skin.h"
#include "model/AudioTypes.h"

#include <array>
#include <functional>
#include <variant>
#include <vector>

class TMenuEntry;
template <class T>
class TObservableEnum;

// One read of a level source: the (first, second) channel pairs of the inner value, the level
// and the hold, -1 for absent, and the clip flag.
struct TAudioMeterLevels {
  static constexpr int kInner = 0;
  static constexpr int kLevel = 1;
  static constexpr int kHold = 2;

  std::array<std::array<float, 2>, 3> mValues{{{-1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, -1.0f}}};
  bool mClip = false;

  bool operator==(const TAudioMeterLevels&) const = default;
};

// The owner's level callback in one of three forms: levels only, levels and holds, or inner
// values, levels and holds. An empty source is an error of the owner: reading it throws.
class TAudioMeterLevelSource {
public:
  using TLevels = std::function<void(TView* owner, float& levelL, float& levelR, bool& clip)>;
  using TLevelsAndHolds =
      std::function<void(TView* owner, float& levelL, float& levelR, float& holdL, float& holdR, bool& clip)>;
  using TInnerLevelsAndHolds = std::function<void(TView* owner, float& innerL, float& innerR, float& levelL,
                                                  float& levelR, float& holdL, float& holdR, bool& clip)>;

  TAudioMeterLevelSource() = default;
  static TAudioMeterLevelSource Levels(TLevels source);
  static TAudioMeterLevelSource LevelsAndHolds(TLevelsAndHolds source);
  static TAudioMeterLevelSource InnerLevelsAndHolds(TInnerLevelsAndHolds source);

  // 0, 1 or 2 as listed above.
  int Kind() const { return int(mSource.index()); }
  // Every value starts absent and the clip flag false; the source fills what its form has.
  void Read(TView* owner, TAudioMeterLevels& levels) const;

private:
  std::variant<TLevels, TLevelsAndHolds, TInnerLevelsAndHolds> mSource;
};

class TAudioMeterView : public TView {
public:
  using TMarkerSource = std::function<void(TView* owner, float& value)>;
  using TClickCallback = std::function<void(TView* owner, int x, int y, int flags)>;
  using TModeValue = TObservableEnum<TAudioTypes::TMeterMode>;

  static constexpr float kFullScale = 32768.0f;
  // Indices into Lengths().
  enum TLengthIndex : int {
    kInnerFirst,
    kInnerSecond,
    kLevelFirst,
    kLevelSecond,
    kHoldFirst,
    kHoldSecond,
    kMarker,
    kLengthCount
  };
  static constexpr int kMarkerStrip = 4;

  TAudioMeterView(TAudioMeterLevelSource levelSource, TMarkerSource markerSource,
                  TClickCallback clickCallback, TView* owner, TModeValue* modeValue = nullptr);
  ~TAudioMeterView() override;

  // ---- level to length
  // An amplitude at engine scale in dB: -200 at 1e-12 of full scale and below (and for NaN),
  // exactly 0 at full scale.
  static float AmplitudeToDb(float amplitude);
  // The position in 0 .. 1 of an amplitude on the range.
  static float AmplitudePosition(float amplitude, const TMeterScale& range);
  // The lit pixels of a bar `barLength` long at the position: rounded, then down to even.
  static int PositionToLength(float position, int barLength);
  // The unlit part of a bar: the skin's body background halfway to its main background.
  static TColor BarBackgroundColor();

  // ---- settings
  void SetMeterMode(int mode, float top);
  int MeterMode() const { return mMode; }
  float Top() const { return mTop; }
  const TMeterScale& Range() const { return mRange; }
  void SetColorScheme(int scheme);
  int ColorScheme() const { return mColorScheme; }
  // 0 the first channel only, 1 the second only, 2 both.
  void SetChannels(int channels);
  int Channels() const { return mChannels; }
  // 0 bars grow from the start, 1 from the middle.
  void SetStyle(int style);
  void SetColorOnClip(bool on) { mColorOnClip = on; }
  // 0 normal, 1 inactive: the bars stay unlit (a bypassed device's meter).
  void SetState(int state);
  int State() const { return mState; }
  void SetReversed(bool reversed);
  void SetModeMenuEnabled(bool enabled) { mModeMenu = enabled; }
  bool IsModeMenuEnabled() const { return mModeMenu; }
  // There is no way back: meters that hide the square never show it again.
  void HideClipIndicator();
  bool HasClipIndicator() const { return mClipIndicator; }
  TView* ClipView() const { return mClipView.Get(); }

  // ---- state
  const std::array<int, kLengthCount>& Lengths() const { return mLengths; }
  bool IsClipping() const { return mClipping; }
  // What the level source gave on the last pass that read it.
  const TAudioMeterLevels& Levels() const { return mLevels; }
  bool IsHorizontal() const { return Height() < Width(); }
  // The pixels along the length that the bars take.
  int BarLength() const;
  // The bar of channel 0 or 1 relative to the view (for one channel shown, the one bar).
  TRectT<int> BarRect(int channel) const;
  TRectT<int> ClipSquareRect() const;

  // ---- mode menu
  // "Disabled" .. "Linear" with the current one ticked; choosing writes the owner's mode value
  // when there is one, else the meter's own mode.
  std::vector<TPtr<TMenuEntry>> ModeMenuEntries();
  void ShowModeMenu(const TPointT<int>& point);

  // ---- view
  void OnUpdate() override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnSkinChanged() override;
  void OnFontsChanged() override;
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;

private:
  // A look setting changed redraws the meter; the same value again changes nothing.
  template <class T>
  void ChangeLook(T& setting, T value);
  void RebuildGradients();
  void FollowModeValue();
  // The stretch of one bar from `from` to `to` lit pixels, relative to the view.
  TRectT<int> BarStretch(int channel, int from, int to) const;
  TRectT<int> HoldLine(int channel, int length) const;
  TRectT<int> MarkerStrip(int length) const;
  void DrawBar(TSurface& port, int channel, int inner, int level, int hold, const TColorTable& gradient);

  std::array<int, kLengthCount> mLengths{};
  bool mClipping = false;
  TPtr<TView> mClipView;
  int mStyle = 0;
  int mColorScheme = 0;
  int mState = 0;
  TMeterScale mRange{-48.0f, 0.0f, 1};
  int mChannels = 2;
  int mMode = TAudioTypes::kMeterModeMinus48Db;
  float mTop = 0.0f;
  bool mColorOnClip = false;
  bool mClipIndicator = true;
  bool mReversed = false;
  bool mModeMenu = false;
  std::array<TColorTable, 3> mGradients;
  TView* mpOwner;
  TAudioMeterLevelSource mLevelSource;
  TMarkerSource mMarkerSource;
  TClickCallback mClickCallback;
  TWeakPtr<TModeValue> mModeValue;
  TAudioMeterLevels mLevels;
};
