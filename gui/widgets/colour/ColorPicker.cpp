/*
 * Shows a colour value as a small swatch and lets a click change it, through either a colour
 * dialog or a popup picker window. The button redraws whenever the watched value changes, so
 * neither way has to tell it about a new colour. Drawing also samples the background behind the
 * button to choose an outline that stands out. The window places itself below the button and is
 * moved to fit the screen's work area.
 */
#include "gui/widgets/colour/ColorPicker.h"

#include "app/graphics/port/ColorDialog.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadManager.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/colour/ColorPickerViews.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by all pickers; while it is null, ChooseColorWithDialog is used.
TColorPicker::TColorDialog sColorPickerDialog = nullptr;
// Backgrounds up to this HSV value count as dark.
constexpr float kColorPickerDarkBackground = 0.2f;
constexpr int kColorPickerOutlineLift = 50;
// How far the window keeps from the work area's edges, in screen pixels.
constexpr int kColorPickerScreenMargin = 4;

// Gives null for a null button, or for one that is not in a main frame.
TWindow* ColorPickerParentWindow(TColorPicker* button) {
  TMainFrameView* frame = button ? button->MainFrame() : nullptr;
  return frame ? frame->FrameWindow() : nullptr;
}

}  // namespace

// ---- the button

TColorPicker::TColorPicker(TValue<TColor>* colour, TObservableBaseType<TColor>* palette)
    : mColour(colour), mPalette(palette) {
  // The destructor has to take this notifier off again, or the value would go on calling a button
  // that is gone.
  if (colour) {
    colour->AddDidChangeNotifier<&TColorPicker::Invalidate>(this);
  }
  SetSize(18, 18);
}

TColorPicker::~TColorPicker() {
  if (TValue<TColor>* colour = mColour.Get()) {
    colour->RemoveDidChangeNotifier<&TColorPicker::Invalidate>(this);
  }
  if (TColorPickerWindow* window = mPickerWindow.Get()) {
    // The reference keeps the window object alive until DestroyNativeWindow has returned.
    const TPtr<TViewWindow> keep = window;
    window->DestroyNativeWindow();
  }
}

void TColorPicker::SetColorDialog(TColorDialog dialog) { sColorPickerDialog = dialog; }

TColorPickerWindow* TColorPicker::PickerWindow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPickerWindow.Get();
}

TColor TColorPicker::OutlineColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Black stands out on anything but a dark background. A dark one is lifted by 50 per channel,
  // capped at 255: (20, 20, 20) has an HSV value of about 0.08 and gives an outline of (70, 70,
  // 70).
  if (mBackgroundHsv.mValue > kColorPickerDarkBackground) {
    return TColor(0, 0, 0);
  }
  const TColor background = ColorFromHsv(mBackgroundHsv.mHue, mBackgroundHsv.mSaturation, mBackgroundHsv.mValue);
  return TColor(std::min(background.mRed + kColorPickerOutlineLift, 255),
                std::min(background.mGreen + kColorPickerOutlineLift, 255),
                std::min(background.mBlue + kColorPickerOutlineLift, 255));
}

void TColorPicker::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The pixel must be read before the swatch is painted, while it still shows what lies behind.
  const TPointT<int> corner{ClipRect().mX, ClipRect().mY};
  const TPointT<int> surfaceSize = port.Size();
  const TRatio ratio = port.ScaleRatio();
  const double quotient = ratio.Quotient() > 0.0 ? ratio.Quotient() : 1.0;
  // Brings the surface size into the units of the corner: 300 pixels at a ratio of 1.5 make 200. A
  // ratio of zero or less counts as 1, which avoids a division by zero.
  const TRectT<int> logicalSurface{0, 0, int(surfaceSize.mX / quotient), int(surfaceSize.mY / quotient)};
  // A partial redraw may not cover the corner; the background found earlier then stays in use.
  if (port.ClipRect().ContainsPoint(corner) && logicalSurface.ContainsPoint(corner)) {
    mBackgroundHsv = RgbToHsv(port.GetPixel(corner));
  }
  TSkin* skin = TSkin::Current();
  const float radius = skin ? skin->ScaledLength(2.0f, port) : 2.0f;
  const float lineWidth = skin ? skin->UnscaledLength(1.0f, port) : 1.0f;
  const TRectT<int> rect = AbsoluteRect();
  const TRectT<int> inner{rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2};
  const TValue<TColor>* colour = mColour.Get();
  port.FillRoundRect(inner, colour ? colour->Value() : TColor(0, 0, 0), 1.0f, radius, radius, radius, radius);
  port.DrawRoundRect(inner, OutlineColor(), 1.0f, lineWidth, radius, radius, radius, radius);
}

bool TColorPicker::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Repeat releases are turned away, so holding the mouse button down does not open the picker
  // again and again.
  if (!IsEnabled() || !HasMouseCapture() || !ContainsPoint(x, y) || (modifiers & kMouseAutoRepeat)) {
    return false;
  }
  TValue<TColor>* colour = mColour.Get();
  if (!mUsePickerWindow) {
    if (colour) {
      // The dialog starts from the present colour, and whatever it returns is written back.
      const TColor chosen = (sColorPickerDialog ? sColorPickerDialog : &ChooseColorWithDialog)(colour->Value());
      colour->SetValue(chosen);
    }
    return true;
  }
  if (!ColorPickerParentWindow(this)) {
    // A button outside a window has nothing to open the picker from.
    return true;
  }
  // Keeps the button alive while the window is being built from it.
  const TPtr<TView> keep = this;
  // The lower left corner of the button, from which the window hangs down.
  const TPointT<int> point{AbsolutePosition().mX, AbsolutePosition().mY + Height()};
  TPtr<TColorPickerWindow> window = new TColorPickerWindow(colour, this, point, mPalette);
  mPickerWindow = window.Get();
  return true;
}

// ---- the window

TColorPickerWindow::TColorPickerWindow(TValue<TColor>* colour, TColorPicker* button, const TPointT<int>& point,
                                       TObservableBaseType<TColor>* palette)
    : TViewWindow(ColorPickerParentWindow(button), TWindow::kPopupList) {
  SetForwardsKeysToParent(true);
  mFrame = new TColorPickerMainFrameView(this, colour, palette);
  SetMainFrameView(mFrame.Get());

  TWindow* parent = Parent();
  if (!parent) {
    return;
  }
  const TPointT<int> onScreen = parent->WindowToScreen(point);
  const TPointT<int> wanted{onScreen.mX + 1, onScreen.mY + 1};
  const TRectT<int> work = GetScreenWorkArea({onScreen.mX + 4, onScreen.mY + 4});
  const double scale = parent->UIScale().Quotient() > 0.0 ? parent->UIScale().Quotient() : 1.0;
  // Placement works in screen pixels, so the frame's size is scaled first: 200 at a UI scale of
  // 1.5 is 300. SetPositionAndSize below gets the unscaled size.
  const TPointT<int> pixels{int(std::lround(mFrame->Width() * scale)), int(std::lround(mFrame->Height() * scale))};
  const TPointT<int> position = PlaceInWorkArea(wanted, pixels, work);
  if (TWindowImpl* native = NativeWindow()) {
    native->SetPositionAndSize(position, mFrame->Size());
    native->Show(false, true);
  }
}

TPointT<int> TColorPickerWindow::PlaceInWorkArea(const TPointT<int>& wanted, const TPointT<int>& size,
                                                 const TRectT<int>& workArea) {
  const int left = workArea.mX;
  const int top = workArea.mY;
  const int right = workArea.mX + workArea.mWidth;
  const int bottom = workArea.mY + workArea.mHeight;
  TPointT<int> position = wanted;
  // With a work area from 0 to 1920, a window 300 wide wanted at 1700 would end at 2000, past
  // 1916, so it moves to 1920 - 300 - 4 = 1616.
  if (position.mX + size.mX > right - kColorPickerScreenMargin) {
    position.mX = right - size.mX - kColorPickerScreenMargin;
  } else {
    position.mX = std::max(position.mX, left + kColorPickerScreenMargin);
  }
  if (position.mY + size.mY > bottom - kColorPickerScreenMargin) {
    // The top margin wins when the window is too tall: 1100 in a work area of 1080 gives max(4,
    // -24) = 4, so its upper edge stays in view.
    position.mY = std::max(top + kColorPickerScreenMargin, bottom - size.mY - kColorPickerScreenMargin);
  } else {
    position.mY = std::max(position.mY, top + kColorPickerScreenMargin);
  }
  return position;
}
