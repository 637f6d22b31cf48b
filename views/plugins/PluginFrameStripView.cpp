/*
 * Stacks a background, a check box pair and a button as child views and places them again whenever
 * the strip's size or scale changes. The check box state lives in one observable boolean, which
 * the switch edits and the owner sets. A direct notifier on that boolean passes changes on to the
 * listener, unless a flag marks them as the owner's own.
 */
#include "views/plugins/PluginFrameStripView.h"

#include "app/graphics/surface/ScaleRatios.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "views/plugins/PluginFrameWindow.h"
#include "views/plugins/ThirdPartyAudioPluginEditor.h"

#include <algorithm>

namespace {

// The strip's pixel layout at 96 DPI.
constexpr int kPluginStripInset = 2;
constexpr int kPluginStripCheckBoxLeft = 4;
constexpr int kPluginStripCheckBoxWidth = 100;
constexpr int kPluginStripControlHeight = 16;
constexpr int kPluginStripRandomFromRight = 54;
constexpr int kPluginStripRandomWidth = 50;

// The check box's look: one button showing the switch pictures, as the option check boxes.
constexpr int kPluginStripCheckBoxStyle = 2;

}  // namespace

TPluginFrameStripView::TPluginFrameStripView(TPluginFrameWindowListener* listener) : mListener(listener) {
  mBackground = new TBackgroundView(kBackgroundStyleControlBar);
  InsertChild(mBackground.Get(), ChildCount());
  mSwitch = new TSwitchButton<bool>(&mKeyboardAccess, kPluginStripCheckBoxStyle);
  mCheckBox = new TSwitchButtonViewPair<bool>(mSwitch.Get(), TString(u"Enable Keyboard"), -1);
  // Measured before LayOut first resizes the label; after that, Width() would give the assigned
  // width instead of the text's.
  mLabelTextWidth = mCheckBox->Label()->Width();
  InsertChild(mCheckBox.Get(), ChildCount());
  mRandom = new TButton();
  mRandom->SetText(TString(u"Random"));
  mRandom->mLeftClickAction = [this] {
    if (mListener != nullptr) {
      mListener->OnRandomClicked();
    }
  };
  InsertChild(mRandom.Get(), ChildCount());
  // Direct: the box's own value, changed on the GUI thread by the box or by the owner.
  mKeyboardAccess.AddNotifier(this, &TPluginFrameStripView::OnKeyboardAccessChanged, TObservable::kDeliverDirect);
  LayOut();
}

TPluginFrameStripView::~TPluginFrameStripView() {
  mKeyboardAccess.RemoveNotifier(this, &TPluginFrameStripView::OnKeyboardAccessChanged);
}

void TPluginFrameStripView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::OnResized();
  LayOut();
}

void TPluginFrameStripView::SetScale(int dpi, const TRatio& uiScale) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDpi = std::max(dpi, 1);
  // A ratio with a zero or negative part falls back to 8/8, which is 1:1, so the conversions in
  // both directions have a usable divisor.
  mUIScale = uiScale.mNumerator > 0 && uiScale.mDenominator > 0 ? uiScale : TRatio{8, 8};
  LayOut();
}

TPointT<int> TPluginFrameStripView::UISizeCovering(const TPointT<int>& pixels) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Converts to UI units and back, and adds one unit on an axis where the round trip comes out
  // short: if 101 pixels became 50 units and those gave back 100, the result would be 51.
  const TPointT<int> ui = ScaleByRatio(pixels, mUIScale);
  const TPointT<int> back = UnscaleByRatio(ui, mUIScale);
  return {ui.mX + (back.mX < pixels.mX ? 1 : 0), ui.mY + (back.mY < pixels.mY ? 1 : 0)};
}

int TPluginFrameStripView::UILength(int length) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // DPI first, then UI scale: 16 at 144 DPI is 24 pixels, which then become UI units. The pair's
  // second value is a filler.
  return ScaleByRatio({ScaleForDpi(length, mDpi), 0}, mUIScale).mX;
}

void TPluginFrameStripView::LayOut() {
  if (!mBackground) {
    return;
  }
  mBackground->SetPosition(0, 0);
  mBackground->SetSize(Width(), Height());
  const int top = UILength(kPluginStripInset);
  const int height = UILength(kPluginStripControlHeight);
  const int checkBoxWidth = UILength(kPluginStripCheckBoxWidth);
  // The square switch takes its side out of the check box's width: at 96 DPI and 8/8 the label
  // keeps 100 − 16 = 84 units, or its text's width if larger.
  mSwitch->SetSize(height, height);
  // The skin's font is wider than the system's small one: the label never cuts its text.
  mCheckBox->Label()->SetSize(std::max(checkBoxWidth - height, mLabelTextWidth), height);
  mCheckBox->SetPosition(UILength(kPluginStripCheckBoxLeft), top);
  // Placed from the right edge: 54 less the width of 50 leaves a margin of 4, as on the check
  // box's left.
  mRandom->SetPosition(Width() - UILength(kPluginStripRandomFromRight), top);
  mRandom->SetSize(UILength(kPluginStripRandomWidth), height);
}

void TPluginFrameStripView::SetKeyboardAccessShown(bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The flag works because delivery is direct: SetValue runs OnKeyboardAccessChanged before it
  // returns, while the flag is still set. With deferred delivery the listener would hear of the
  // owner's change.
  mFollowingPreference = true;
  mKeyboardAccess.SetValue(enabled);
  mFollowingPreference = false;
}

void TPluginFrameStripView::OnKeyboardAccessChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange || mFollowingPreference || mListener == nullptr) {
    return;
  }
  mListener->OnKeyboardAccessToggled(mKeyboardAccess.Value());
}
