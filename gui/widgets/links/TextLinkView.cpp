/*
 * Routes pointer, capture, movement, visibility and enabling events into one flag, mHovered, and
 * draws the link from it. SetHovered repaints on a change; Draw then takes the text and font from
 * the hidden text view, the colour from CurrentTextColor, and underlines while the flag is set.
 * Button releases go through IsClickRelease before a callback is picked. The flag is set only
 * while the link is enabled and cleared when that changes, so drawing can rely on it.
 */
#include "gui/widgets/links/TextLinkView.h"

#include "app/graphics/fonts/Font.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/statics/StaticViews.h"

namespace {
// How far a disabled link's text goes towards the background, and how much a live link
// brightens under the pointer.
constexpr float kTextLinkDisabledBlend = 0.5f;
constexpr float kTextLinkHoverBrightening = 1.5f;
}  // namespace

TTextLinkView::TTextLinkView(const TString& text, int colourStyle)
    : mTextView(new TTextView(text, colourStyle, 0, 0)) {
  // Hidden because Draw paints this text itself; a visible child would paint it a second time.
  mTextView->SetVisible(false);
  InsertChild(mTextView.Get(), ChildCount());
  SetSize(mTextView->Width(), mTextView->Height());
}

// Asked anew for each colour rather than stored, so a callback assigned later counts from the next
// repaint; the assignment itself repaints nothing.
bool TTextLinkView::HasCallbacks() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mLeftClickAction || !mLeftClickActionWithArguments.IsEmpty() || mRightClickAction ||
         !mRightClickActionWithArguments.IsEmpty();
}

void TTextLinkView::SetHovered(bool hovered) {
  if (!AssignIfChanged(mHovered, hovered)) {
    return;
  }
  Invalidate();
}

void TTextLinkView::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While another view holds the capture, as in a drag passing over the link, the link must not
  // light up.
  TGuiEventTarget* capture = MouseCaptureView();
  if ((!capture || capture == this) && IsEnabled() && !mHovered) {
    SetHovered(true);
  }
}

void TTextLinkView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mHovered) {
    SetHovered(false);
  }
}

// A press lights the link even when OnMouseEnter refused to, for example because the pointer
// arrived while another view held the capture.
void TTextLinkView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEnabled() && !mHovered) {
    SetHovered(true);
  }
}

void TTextLinkView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The release may fall outside the link, so the state is worked out afresh from the pointer.
  SetHovered(IsEnabled() && IsMouseOver());
}

// The link can slide under or away from a resting pointer without a mouse event, so the state is
// recomputed here, and likewise when visibility changes.
void TTextLinkView::OnMoved() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(IsEnabled() && IsMouseOver());
}

void TTextLinkView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetHovered(IsEnabled() && IsMouseOver());
}

void TTextLinkView::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Also when it becomes disabled: a disabled link shows no hover underline, even when the
  // pointer was over it at that moment.
  mHovered = false;
  // Unconditional, unlike SetHovered: the text colour changes with the enabled state even when the
  // flag was already false.
  Invalidate();
}

bool TTextLinkView::IsClickRelease(int x, int y, int modifiers) const {
  // The capture shows that the press began on this link, so this needs the button-up to arrive
  // before the capture is given up. Dragging off and releasing elsewhere cancels the click.
  return IsEnabled() && HasMouseCapture() && ContainsPoint(x, y) && !(modifiers & kMouseAutoRepeat);
}

bool TTextLinkView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsClickRelease(x, y, modifiers)) {
    return false;
  }
  if (!mLeftClickActionWithArguments.IsEmpty()) {
    mLeftClickActionWithArguments(0, false);
  } else if (mLeftClickAction) {
    mLeftClickAction();
  }
  // A valid click returns true even when no callback is set.
  return true;
}

bool TTextLinkView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsClickRelease(x, y, modifiers)) {
    return false;
  }
  // One click, one action: the right callback replaces the left one rather than adding to it.
  if (!mRightClickActionWithArguments.IsEmpty()) {
    mRightClickActionWithArguments(0, false);
  } else if (mRightClickAction) {
    mRightClickAction();
  } else if (!mLeftClickActionWithArguments.IsEmpty()) {
    mLeftClickActionWithArguments(0, false);
  } else if (mLeftClickAction) {
    mLeftClickAction();
  }
  return true;
}

TColor TTextLinkView::StyleTextColor() const {
  // The text view colours the styles it knows; any other shows in the main font, on the main
  // background the link gives it.
  const int style = mTextView->ColourStyle();
  if (style >= 1 && style <= 4) {
    return mTextView->TextColor();
  }
  const TSkinColors* theme = TSkinColors::Instance();
  return theme ? theme->mMain_Font.Value() : TColor(0, 0, 0);
}

TColor TTextLinkView::BackgroundColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* theme = TSkinColors::Instance();
  if (!theme) {
    return TColor(0, 0, 0);
  }
  switch (mTextView->ColourStyle()) {
    case 1:
    case 2:
    case 3:
      return theme->mBody_Back.Value();
    case 4: {
      const TColor own = mTextView->CustomColor();
      // The inverse of the custom colour, so (200, 30, 0) gives (55, 225, 255).
      return TColor(255 - own.mRed, 255 - own.mGreen, 255 - own.mBlue);
    }
    default:
      return theme->mMain_Back.Value();
  }
}

TColor TTextLinkView::CurrentTextColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TColor colour = StyleTextColor();
  // Tested first, so a disabled link is blended towards its background and never brightened.
  if (!IsEnabled()) {
    colour.Blend(BackgroundColor(), kTextLinkDisabledBlend);
  } else if (mHovered && HasCallbacks()) {
    colour = colour * kTextLinkHoverBrightening;
  }
  return colour;
}

void TTextLinkView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  TFont* font = mTextView->Font();
  if (!skin || !font) {
    return;
  }
  const TString text = mTextView->DisplayText();
  if (text.IsEmpty()) {
    return;
  }
  const TColor colour = CurrentTextColor();
  if (mHovered) {
    skin->DrawDecoratedText(port, AbsoluteRect(), text, mTextView->Alignment(), kTextUnderline, colour, colour, *font);
  } else {
    skin->DrawText(port, AbsoluteRect(), text, mTextView->Alignment(), colour, *font);
  }
}
