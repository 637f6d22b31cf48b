/*
 * Puts a view's tooltip on screen as a pop-up at the pointer and answers the mouse routing's
 * questions about it. A request enters through the presenter, which either retargets the open
 * window or makes a new one. The window stores the target and its text, builds a content view that
 * measures itself, and takes that measured size for placing. The content view reads the target
 * back through the window, so the target has to be set before the content is built. Sizes are in
 * UI units and are converted to screen pixels only for placement.
 */
#include "gui/windows/ToolTipWindow.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Cursor.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/windows/PreviousWindow.h"
#include "gui/core/windows/TooltipPresenter.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/text/MultilineTextView.h"

#include <algorithm>

namespace {
// Applies on wide work areas only: a width of 1920 UI units gives a third of 640, cut to 420,
// while 1200 gives 400 and stays below the cap.
constexpr int kToolTipMaximumWrapWidth = 420;
// Below and right of the pointer's hot spot, clear of the arrow.
constexpr int kToolTipPointerOffsetX = 6;
constexpr int kToolTipPointerOffsetY = 18;
// The most, in screen pixels, that the target's height may lift a tooltip placed above the
// pointer.
constexpr int kToolTipAboveTargetLimit = 20;
constexpr const char16_t* kToolTipNoKeyText = u"[noKey]";

// The member pointer lets one helper read any theme colour. Without a theme the result is black.
TColor ToolTipColor(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* theme = TSkinColors::Instance();
  return theme ? (theme->*member).Value() : TColor(0, 0, 0);
}

// Returns 0 when there is no port or font; the key line then adds no height to the content.
int ToolTipLineHeight() {
  TGraphPort* port = TGraphPort::Instance();
  TPtr<TFont> font = port ? port->Font(0) : TPtr<TFont>();
  return font ? font->LineHeight() : 0;
}

// What the mouse routing asks of the instance's tooltip, answered by its tooltip window. It
// keeps nothing of its own, so one object serves every instance.
class TToolTipWindowPresenter : public TTooltipPresenter {
public:
  // The window resolves its text from the target and reads the pointer itself, so text and point
  // have no effect here.
  void ShowTooltip(TView* target, const TString& text, const TPointT<int>& point) override {
    if (!target || !target->Window()) {
      return;
    }
    TToolTipWindow* current = TToolTipWindow::Current();
    // Reuse needs a window that is still open and a child of the same parent; a target in another
    // window gets a tooltip of its own.
    if (current && current->HasNativeWindow() && current->Parent() == target->Window()) {
      current->Retarget(target);
      return;
    }
    // The target's window holds the new window as its child.
    const TPtr<TToolTipWindow> window = new TToolTipWindow(target);
  }
  void CloseTooltip() override {
    if (TToolTipWindow* current = Shown()) {
      // This reference keeps the object alive until DestroyNativeWindow has returned, even if the
      // call drops the others.
      const TPtr<TToolTipWindow> keep = current;
      current->DestroyNativeWindow();
    }
  }
  bool IsTooltipShown() const override { return Shown() != nullptr; }
  TView* TooltipTarget() const override {
    TToolTipWindow* current = Shown();
    return current ? current->Target() : nullptr;
  }
  TString TooltipText() const override {
    TToolTipWindow* current = Shown();
    return current ? current->Text() : TString();
  }
  TWindow* TooltipWindow() const override { return Shown(); }

private:
  // The instance's current tooltip object can outlast its native window, so being current is not
  // enough to count as shown.
  static TToolTipWindow* Shown() {
    TToolTipWindow* current = TToolTipWindow::Current();
    return current && current->HasNativeWindow() ? current : nullptr;
  }
};

TToolTipWindowPresenter gToolTipWindowPresenter;
}  // namespace

void InstallToolTipWindowPresenter() { InstallTooltipPresenter(&gToolTipWindowPresenter); }

// ---- the window

TToolTipWindow::TToolTipWindow(TView* target)
    : TViewWindow(target ? target->Window() : nullptr, kTransientWindow),
      mTarget(target),
      mText(target ? target->ResolveTooltipText() : TString()) {
  DestroyPreviousNativeWindow<TToolTipWindow>();
  // Covers building, placing and showing, so that IsAlive answers false to anything that asks
  // during these calls.
  mBuilding = true;
  SetForwardsKeysToParent(true);
  BuildFrame();
  Place();
  Show(false, false);
  mBuilding = false;
}

bool TToolTipWindow::IsAlive() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !mBuilding;
}

void TToolTipWindow::BuildFrame() {
  TPtr<TToolTipMainFrameView> frame = new TToolTipMainFrameView(this);
  // Read before the frame is handed over, because from then on its size follows the window and no
  // longer tells what the content needs.
  mContentSize = frame->Size();
  SetMainFrameView(frame.Get());
}

void TToolTipWindow::Retarget(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Target and text come first: the new content view reads the target while it is being
  // constructed.
  mTarget = view;
  mText = view ? view->ResolveTooltipText() : TString();
  BuildFrame();
  if (mContentSize != GetSize()) {
    Place();
  } else if (TMainFrameView* frame = MainFrameView()) {
    // Place is skipped when the size is unchanged, so the new frame gets its size here and the
    // window stays where it is.
    frame->SetSize(mContentSize.mX, mContentSize.mY);
  }
}

void TToolTipWindow::Place() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindowImpl* native = NativeWindow();
  if (!native) {
    return;
  }
  if (GetSize() != mContentSize) {
    native->SetSize(mContentSize);
  }
  if (TMainFrameView* frame = MainFrameView()) {
    frame->SetSize(mContentSize.mX, mContentSize.mY);
  }
  const TPointT<int> pointer = TCursor::ScreenPosition();
  const int x = pointer.mX + kToolTipPointerOffsetX;
  const int y = pointer.mY + kToolTipPointerOffsetY;
  const TRectT<int> area = GetScreenWorkArea({x, y});
  // The four fields serve as border widths, left and top in mX and mY, right and bottom in mWidth
  // and mHeight, and are added to the client size below.
  const TRectT<int> frame = native->FrameExtents();
  const TPointT<int> pixels = UnscaleByRatio(mContentSize, UIScale());
  const int outerWidth = pixels.mX + frame.mX + frame.mWidth;
  const int outerHeight = pixels.mY + frame.mY + frame.mHeight;
  const TView* target = mTarget.Get();
  const int targetHeight = target ? UnscaleByRatio({0, target->Height()}, UIScale()).mY : 0;
  // The alternative top edge for a tooltip above the pointer. With the pointer at 1000, a target
  // 30 pixels high and an outer height of 40, it is 1000 - 20 - 40 = 940, which leaves 20 pixels
  // free.
  const int aboveY = pointer.mY - std::min(targetHeight, kToolTipAboveTargetLimit) - outerHeight;
  native->SetPosition(FitPopupIntoWorkArea({x, y}, {outerWidth, outerHeight}, aboveY, area));
}

// ---- the content

int TToolTipMainFrameView::WrapWidth(const TRatio& uiScale) {
  const TRectT<int> area = GetScreenWorkArea({0, 0});
  const int width = ScaleByRatio({area.mWidth, area.mHeight}, uiScale).mX;
  return std::min(kToolTipMaximumWrapWidth, width / 3);
}

TToolTipMainFrameView::TToolTipMainFrameView(TToolTipWindow* window) : mWindow(window) {
  // The window must not be null here, and its target must already be set.
  TView* target = window->Target();
  mText = target ? target->ResolveTooltipText() : TString();
  mTextView = new TMultilineTextView({}, 0);
  mTextView->SetTextColor(ToolTipColor(&TSkinColors::mToolTip_Font));
  mTextView->SetText(mText, WrapWidth(window->UIScale()));
  InsertChild(mTextView.Get(), 0);
  int width = mTextView->Width();
  int height = mTextView->Height();
  if (const TControl* control = KeyControl()) {
    height += ToolTipLineHeight();
    if (control->HintKey().KeyCode() == -1) {
      width = std::max(width, StaticTextWidth(TString(kToolTipNoKeyText), 0) + 8);
    } else {
      const int keyWidth = control->HintKeyNameWidth() + control->HintModifierIconsWidth() + 8;
      const TString context = control->HintKeyContext();
      width = context.IsEmpty() ? std::max(width, keyWidth)
                                : std::max(width, StaticTextWidth(context, 0) + keyWidth + 12);
    }
  }
  SetSize(width, height);
}

// The constructor reserves the key line and Draw paints it by this same test, so the two must keep
// agreeing. A key code of -1 stands for no key.
TControl* TToolTipMainFrameView::KeyControl() const {
  TToolTipWindow* window = mWindow.Get();
  auto* control = window ? dynamic_cast<TControl*>(window->Target()) : nullptr;
  if (!control || (control->mKeyBindingAction.IsEmpty() && control->mFixedKey.KeyCode() == -1)) {
    return nullptr;
  }
  return control;
}

void TToolTipMainFrameView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  if (TSkin* skin = TSkin::Current()) {
    skin->DrawTooltipBox(port, rect, TString(), 2);
  }
  const TControl* control = KeyControl();
  if (!control) {
    return;
  }
  const TColor font = ToolTipColor(&TSkinColors::mToolTip_Font);
  const TColor back = ToolTipColor(&TSkinColors::mToolTip_Back);
  const int y = rect.mY + mTextView->Height() - 2;
  const TKeyboardKey key = control->HintKey();
  if (key.KeyCode() == -1) {
    port.DrawText({rect.mX + 4, y}, TString(kToolTipNoKeyText), font, 0);
    return;
  }
  port.DrawText({rect.mX + 4, y}, TString(u"["), font, 0);
  // Icons, name and closing bracket are chained from left to right. With rect.mX at 0, a modifier
  // set, icons 12 wide and a name 20 wide, the icons start at 8, the name at 20 and the bracket at
  // 38.
  const int iconsX = rect.mX + ((key.Modifiers() & 0xF) != 0 ? 8 : 7);
  const int nameX = iconsX + control->HintModifierIconsWidth();
  control->DrawHintKey(port, {iconsX, y}, {nameX, y}, ToolTipLineHeight(), font, back);
  const int bracketX = nameX + control->HintKeyNameWidth() - 2;
  port.DrawText({bracketX, y}, TString(u"]"), font, 0);
  const TString context = control->HintKeyContext();
  if (!context.IsEmpty()) {
    port.DrawText({bracketX + StaticTextWidth(TString(u"]"), 0) + 6, y}, context, font, 0);
  }
}
