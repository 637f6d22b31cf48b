#include "views/devices/AudioMeterView.h"

#include "app/graphics/surface/Surface.h"
#include "dsp/audio/MeterScales.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <cmath>

namespace {

// The meter position of a level in the engine's sample scale.
float LevelPosition(float level) {
  const float amplitude = level / TAudioMeterView::kFullScale;
  if (!(amplitude > 0.0f)) {
    return 0.0f;
  }
  const float decibels = 20.0f * std::log10(amplitude);
  return std::clamp(LevelToMeterPosition(decibels, CurrentMixerMeterScale()), 0.0f, 1.0f);
}

}  // namespace

TAudioMeterView::TAudioMeterView(TLevelSource levelSource, TResetSource resetSource, TView* owner, int meterMode)
    : mLevelSource(std::move(levelSource)), mResetSource(std::move(resetSource)), mpOwner(owner),
      mMeterMode(meterMode) {}

TAudioMeterView::~TAudioMeterView() = default;

void TAudioMeterView::SetClipIndicatorHidden(bool hidden) {
  if (mClipIndicatorHidden != hidden) {
    mClipIndicatorHidden = hidden;
    Invalidate();
  }
}

void TAudioMeterView::OnUpdate() {
  if (!mLevelSource) {
    return;
  }
  TAudioMeterLevels levels;
  mLevelSource(levels);
  if (!(levels == mLevels)) {
    mLevels = levels;
    Invalidate();
  }
}

bool TAudioMeterView::OnLeftButtonDown(int x, int y, int modifiers) {
  if (mResetSource) {
    mResetSource();
  }
  mLevels.mClip = false;
  Invalidate();
  return true;
}

void TAudioMeterView::Draw(TSurface& port) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  port.FillRect(rect, colours->mVuMeter_Back_Normal.Value(), 1.0f);
  const int clip = mClipIndicatorHidden ? 0 : kClipHeight + 1;
  if (clip > 0 && mLevels.mClip) {
    port.FillRect({rect.mX, rect.mY, rect.mWidth, kClipHeight}, colours->mVuMeter_Back_Clipped.Value(), 1.0f);
  }
  const int trackHeight = std::max(0, rect.mHeight - clip);
  const int trackTop = rect.mY + clip;
  const int channelWidth = std::max(1, (rect.mWidth - 1) / 2);
  for (int channel = 0; channel < 2; ++channel) {
    const int x = rect.mX + channel * (channelWidth + 1);
    const int lit = int(LevelPosition(mLevels.mValues[0][size_t(channel)]) * float(trackHeight));
    if (lit > 0) {
      port.FillRect({x, trackTop + trackHeight - lit, channelWidth, lit}, colours->mVuMeter_Meter.Value(), 1.0f);
    }
    const int hold = int(LevelPosition(mLevels.mValues[2][size_t(channel)]) * float(trackHeight));
    if (hold > 0) {
      port.FillRect({x, trackTop + trackHeight - hold, channelWidth, 1}, colours->mVuMeter_Peak.Value(), 1.0f);
    }
  }
}
