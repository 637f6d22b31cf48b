/*
 * Shows a hover text in a pop-up next to the mouse pointer, as rendered Markdown or as plain text.
 * The window stores the text, markup kind and text size, and the frame's constructor reads them
 * back from it, so they must be set before BuildFrame runs. The frame works out its own size from
 * the content, and the window then takes that size and finds its place. New content for an open
 * pop-up gets a whole new frame by the same path.
 */
#include "gui/text/ScriptHoverWindow.h"

#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Cursor.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/core/windows/PreviousWindow.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/windows/markdown/MultiLineMarkdownTextView.h"
#include "gui/windows/text/MultilineTextView.h"

#include <algorithm>

namespace {

constexpr int kPointerOffset = 4;
constexpr int kMarkdownExtraWidth = 20;
constexpr int kStandardFontRole = 0;
constexpr int kPlainTextStyle = 27;
constexpr int kContentBackgroundStyle = 1;

TPtr<TView> PlainHoverText(const TString& text, int maximumWidth) {
  TPtr<TMultilineTextView> view = new TMultilineTextView({}, kPlainTextStyle);
  view->SetFontRole(kStandardFontRole);
  view->SetBackgroundStyle(kContentBackgroundStyle);
  view->SetText(text, maximumWidth);
  return view;
}

}  // namespace

// ---- the window

TScriptHoverWindow::TScriptHoverWindow(TView* textField, const TString& text, int markupKind, int textSize)
    : TViewWindow(textField ? textField->Window() : nullptr, kTransientWindow),
      mTextField(textField),
      mText(text),
      mMarkupKind(markupKind),
      mTextSize(textSize) {
  DestroyPreviousNativeWindow<TScriptHoverWindow>();
  mBeingBuilt = true;
  SetForwardsKeysToParent(true);
  BuildFrame();
  if (HasNativeWindow()) {
    Show(false, false);
  }
  mBeingBuilt = false;
}

void TScriptHoverWindow::BuildFrame() {
  TPtr<TScriptHoverWindowMainFrameView> frame = new TScriptHoverWindowMainFrameView(this);
  // The size is read before the frame is attached, and PlaceAtMouse applies it to both native
  // window and frame, so a size change made by attaching does not last.
  const TPointT<int> size = frame->Size();
  SetMainFrameView(frame.Get());
  PlaceAtMouse(size);
}

// Also moves the pop-up to the pointer's present position. The text size stays the one given to
// the constructor.
void TScriptHoverWindow::SetContent(TView* textField, const TString& text, int markupKind) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTextField = textField;
  mText = text;
  mMarkupKind = markupKind;
  BuildFrame();
}

void TScriptHoverWindow::PlaceAtMouse(const TPointT<int>& size) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindowImpl* native = NativeWindow();
  if (!native) {
    return;
  }
  if (native->GetSize() != size) {
    native->SetSize(size);
  }
  if (TMainFrameView* frame = MainFrameView()) {
    frame->SetSize(size.mX, size.mY);
  }
  const TPointT<int> pointer = TCursor::ScreenPosition();
  const int x = pointer.mX + kPointerOffset;
  const int y = pointer.mY + kPointerOffset;
  const TRectT<int> area = GetScreenWorkArea({x, y});
  const TRectT<int> extents = native->FrameExtents();
  // The size is in UI units while pointer and work area are in screen pixels, so it is converted
  // and the native frame's margins on both sides are added before fitting.
  const TPointT<int> pixels = UnscaleByRatio(size, UIScale());
  const int width = pixels.mX + extents.mX + extents.mWidth;
  const int height = pixels.mY + extents.mY + extents.mHeight;
  // The third argument is the y at which the pop-up's bottom edge meets the pointer: with the
  // pointer at 900 and a height of 200 that is 700, against 904 for the place below.
  const TPointT<int> placed = FitPopupIntoWorkArea({x, y}, {width, height}, pointer.mY - height, area);
  native->SetPositionAndSize(placed, size);
}

// ---- the content

TScriptHoverWindowMainFrameView::TScriptHoverWindowMainFrameView(TScriptHoverWindow* window) : mWindow(window) {
  const TRectT<int> area = GetScreenWorkArea({0, 0});
  const TPointT<int> areaSize = ScaleByRatio({area.mWidth, area.mHeight}, window->UIScale());
  // Half the work area, up to a fixed maximum: an area of 1920 by 1080 at a scale of 1 allows at
  // most 960 by 540 before the fixed limits apply.
  const int maximumWidth = std::min(areaSize.mX / 2, kMaximumWidth);
  const int maximumHeight = std::min(areaSize.mY / 2, kMaximumHeight);

  mContent = new TDynamicColumnLayoutView();
  mContent->SetMargins(kMargin, kMargin, kMargin, kMargin);
  if (window->MarkupKind() == 1) {
    TPtr<TMultiLineMarkdownTextView> markdown = new TMultiLineMarkdownTextView({});
    markdown->Scroller()->SetBackgroundStyle(kContentBackgroundStyle);
    markdown->SetTextSize(window->TextSize());
    markdown->SetMaximumWidth(maximumWidth);
    markdown->SetText(window->Text());
    // Only a complete rendering is kept. Otherwise mContentView stays null and the plain text view
    // below takes over.
    if (markdown->IsRenderedWhole()) {
      const TPointT<int> rendered = markdown->ContentSize();
      markdown->SetSize(rendered.mX + kMarkdownExtraWidth, rendered.mY);
      mContentView = markdown;
    }
  }
  if (!mContentView) {
    // Plain text, and Markdown the parser gave up on.
    mContentView = PlainHoverText(window->Text(), maximumWidth);
  }
  // Fixes the view at its own width but caps its height, so with a limit of 540 a text 720 high
  // gets 540. The width limit was already handed to the view when its text was set.
  mContentView->SetSizePolicy(new TSizePolicy(new TFixedLength(mContentView->Width()),
                                               new TFixedLength(std::min(mContentView->Height(), maximumHeight))));
  mContent->InsertChild(mContentView.Get(), 0);
  // Sizes pass outwards from here: the column takes its content size, and the frame takes the
  // column's, which BuildFrame then reads for the window.
  const TPointT<int> size = mContent->ContentSize();
  mContent->SetSize(size.mX, size.mY);
  InsertChild(mContent.Get(), 0);
  SetSize(mContent->Width(), mContent->Height());
}

void TScriptHoverWindowMainFrameView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMainFrameView::Draw(port);
  const TSkinColors* colours = TSkinColors::Instance();
  TSkin* skin = TSkin::Current();
  // Without theme colours nothing more is drawn; without a skin the background is still filled but
  // has no outline.
  if (!colours) {
    return;
  }
  port.FillRect(AbsoluteRect(), colours->mMain_Back.Value(), 1.0f);
  if (skin) {
    TColor outline = colours->mMain_Back.Value();
    // Mixes background and text colour half and half, so the outline stands out in light and dark
    // themes alike.
    outline.Blend(colours->mMain_Font.Value(), 0.5f);
    skin->StrokeRoundedRect(port, AbsoluteRect(), outline, 2.0f);
  }
}
