#pragma once

// TAudioMeterView: a level meter placed beside the controls of the views that show a signal.
// It measures nothing itself: on every update pass it asks its owner for the current levels
// through the level source and redraws when they changed. This form shows two channels, each
// with its level as a lit bar on the current mixer meter scale and its held peak as a line, and
// a clip square on top that a click resets through the reset source.
//
//   TPtr<TAudioMeterView> meter = new TAudioMeterView(readLevels, resetClip, owner, mode);
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

#include <array>
#include <functional>

// What a level source of kind 2 gives: three left/right pairs (level, inner value, hold) in the
// engine's sample scale (full scale 32767) and a clip flag.
struct TAudioMeterLevels {
  std::array<std::array<float, 2>, 3> mValues{};
  bool mClip = false;

  bool operator==(const TAudioMeterLevels&) const = default;
};

class TAudioMeterView : public TView {
public:
  using TLevelSource = std::function<void(TAudioMeterLevels& levels)>;
  using TResetSource = std::function<void()>;

  static constexpr float kFullScale = 32767.0f;
  static constexpr int kClipHeight = 4;

  TAudioMeterView(TLevelSource levelSource, TResetSource resetSource, TView* owner, int meterMode);
  ~TAudioMeterView() override;

  void SetClipIndicatorHidden(bool hidden);
  bool IsClipIndicatorHidden() const { return mClipIndicatorHidden; }
  int MeterMode() const { return mMeterMode; }
  const TAudioMeterLevels& Levels() const { return mLevels; }

  void OnUpdate() override;
  void Draw(TSurface& port) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;

private:
  TLevelSource mLevelSource;
  TResetSource mResetSource;
  TWeakPtr<TView> mpOwner;
  int mMeterMode;
  bool mClipIndicatorHidden = false;
  TAudioMeterLevels mLevels;
};
