/*
 * Draws a progress value as a tube with a label, a wrapping busy block or a resting text. A change
 * of the value invalidates the bar directly; while it is busy, OnUpdate derives the block's offset
 * from elapsed time and invalidates when that offset changes. Draw reads both values, chooses one
 * of the three looks and leaves the text to DrawLabel.
 */
#include "gui/widgets/ProgressBar.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/textures/Texture.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The block moves this many pixels a second.
constexpr float kProgressBarBusySpeed = 128.0f;
// The rounding of the frame around the bar, in pixels.
constexpr float kProgressBarFrameRadius = 2.0f;

}  // namespace

TProgressBar::TProgressBar() {
  SetSize(80, 18);
  mProgress.AddDidChangeNotifier<&TProgressBar::Invalidate>(this, TObservable::kDeliverDirect);
}

TProgressBar::~TProgressBar() {
  // Takes back exactly the notifier added in the constructor, so that the value cannot call into a
  // bar that is being destroyed.
  mProgress.RemoveDidChangeNotifier<&TProgressBar::Invalidate>(this);
}

void TProgressBar::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The busy value is matched exactly; other negative values show the resting text. The width test
  // keeps the range below positive, since a width of 4 would make the remainder divide by zero.
  if (mProgress.Value() != -1.0f || Width() <= 4) {
    return;
  }
  const int range = Width() - 4;
  // In 64 bits: a bar that stays busy for months still wraps instead of overflowing.
  const int64_t travelled = int64_t(std::trunc(double(mStopwatch.ElapsedMilliseconds()) / 1000.0 * kProgressBarBusySpeed));
  // A bar 80 wide has a range of 76, so after one second the block has travelled 128 pixels and
  // stands at 128 % 76 = 52.
  const int offset = int(travelled % range);
  if (AssignIfChanged(mBusyOffset, offset)) {
    Invalidate();
  }
}

TString TProgressBar::ProgressLabel(float progress) {
  if (progress >= 1.0f) {
    return ExpandProductPlaceholders(TString(u"Done."));
  }
  char text[16];
  // Truncating keeps the label from running ahead of the work: 0.999 gives "99%", and 0.05 gives
  // "05%".
  std::snprintf(text, sizeof text, "%02d%%", int(std::trunc(progress * 100.0f)));
  return TString(text);
}

// The fill is the width of the filled part in pixels, and a negative one selects the resting look.
// With a fill, the same text is drawn twice at the same place under two clips, so its colour
// changes at the fill edge even in the middle of a letter.
void TProgressBar::DrawLabel(TSurface& port, const TString& text, int fill) {
  TGraphPort* graphPort = TGraphPort::Instance();
  TPtr<TFont> font = graphPort ? graphPort->Font(0) : TPtr<TFont>();
  if (!font || text.IsEmpty()) {
    return;
  }
  const TRectT<int> bar = AbsoluteRect();
  const TPointT<int> at{bar.mX + (bar.mWidth - font->TextWidth(port, text)) / 2,
                        bar.mY + (bar.mHeight - font->TextHeight(port, text)) / 2};
  TSkinColors& colours = *TSkinColors::Instance();
  const TRectT<int> saved = port.ClipRect();
  if (fill < 0) {
    // The resting text, muted towards the body.
    TColor colour = colours.mBody_Font.Value();
    colour.Blend(colours.mBody_Back.Value(), 0.25f);
    font->DrawText(port, at, text, colour);
    return;
  }
  // Over the fill in the value box colour, beside it in the strong body font, so that the
  // label reads on both sides of the fill edge.
  if (fill > 0) {
    port.IntersectClipRect({bar.mX + 2, bar.mY + 2, fill, std::max(0, bar.mHeight - 4)});
    font->DrawText(port, at, text, colours.mValueBox_Back.Value());
    // The caller's clip must be back before the second pass, or that pass would be cut down to the
    // filled part as well.
    port.SetClipRect(saved);
  }
  port.IntersectClipRect({bar.mX + fill + 1, bar.mY + 2, bar.mWidth - fill, bar.mHeight - 4});
  font->DrawText(port, at, text, colours.mStrong_Body_Font.Value());
  port.SetClipRect(saved);
}

void TProgressBar::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  TSkinColors* colours = TSkinColors::Instance();
  if (!skin || !colours) {
    return;
  }
  const TRectT<int> bar = AbsoluteRect();
  skin->InnerBodyTexture(TSkin::kVariantNormal).FillRect(port, {bar.mX + 1, bar.mY + 1, bar.mWidth - 2, bar.mHeight - 2});

  TColor fillColour = colours->mSelection_Back.Value();
  if (!IsEnabled()) {
    fillColour.Blend(colours->mBody_Back.Value(), 0.25f);
  }
  const float bevel = colours->mButtonBevalAmount.Value();
  const float progress = mProgress.Value();
  const int inner = bar.mWidth - 4;

  if (progress == -1.0f) {
    // The block is a quarter of the inner width but at least 10 pixels. For an inner width of 76
    // it is 19 long; at offset 70 it passes the end, so 13 pixels are drawn at the start and 6 at
    // the end.
    const int length = std::max(10, inner / 4);
    const int offset = mBusyOffset;
    const int height = bar.mHeight - 4;
    if (offset + length <= inner) {
      skin->FillTubeGradient(port, {bar.mX + 2 + offset, bar.mY + 2, length, height}, fillColour, bevel);
    } else {
      // The part past the end continues at the start.
      skin->FillTubeGradient(port, {bar.mX + 2, bar.mY + 2, offset + length - inner, height}, fillColour, bevel);
      skin->FillTubeGradient(port, {bar.mX + 2 + offset, bar.mY + 2, inner - offset, height}, fillColour, bevel);
    }
  } else if (progress > 0.0f) {
    // Small fractions can round down to no fill: 76 * 0.01 gives 0. The label is still drawn then,
    // wholly in the body colour.
    const int fill = std::max(0, int(std::trunc(float(inner) * progress)));
    if (fill > 0) {
      skin->FillTubeGradient(port, {bar.mX + 2, bar.mY + 2, fill, bar.mHeight < 5 ? 0 : bar.mHeight - 4}, fillColour,
                             bevel);
    }
    DrawLabel(port, ProgressLabel(progress), fill);
  } else if (!mIdleText.IsEmpty()) {
    DrawLabel(port, mIdleText, -1);
  }

  // The frame comes last so that it lies over the edges of the body and the fill.
  skin->StrokeRoundedRectThick(port, bar, skin->DarkBodyColor(), kProgressBarFrameRadius);
}
