/*
 * Routes status text to message boxes or to the bar, and repaints the bar either with the next
 * frame or at once. The static handler is the entry: GUI thread calls go straight to the view,
 * calls from other threads come back through a queued command that raises a thread-local depth.
 * That depth chooses between Invalidate and PaintImmediately, which relies on the rectangle an
 * earlier Draw left in mDrawnArea. OnUpdate expires the text and compares mMessage with
 * mShownMessage to request redraws. Teardown must unhook the handler, clear the sink's view and
 * release the sink, in that order.
 */
#include "shell/editor/LumboStatusView.h"

#include "app/application/Application.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/windows/Window.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <utility>

namespace {

// Queued status commands running on this thread; only the GUI thread raises it.
thread_local int tStatusViewQueuedDepth = 0;

// Counts rather than flags: if a message box's loop runs a second queued command, the depth goes
// 1, 2, 1, and the outer command still counts as queued.
class TStatusViewDepthScope {
public:
  TStatusViewDepthScope() { ++tStatusViewQueuedDepth; }
  ~TStatusViewDepthScope() { --tStatusViewQueuedDepth; }
  TStatusViewDepthScope(const TStatusViewDepthScope&) = delete;
  TStatusViewDepthScope& operator=(const TStatusViewDepthScope&) = delete;
};

// The bar's row: a row layout that draws its background style under its children.
class TStatusViewRow : public TDynamicRowLayoutView {
public:
  void Draw(TSurface& port) override {
    TSkin* skin = TSkin::Current();
    if (skin && TSkinColors::Instance()) {
      DrawBackgroundStyle(*skin, port, AbsoluteRect(), BackgroundStyle(), TString(), TBackgroundCaption{});
    }
  }
};

// Releases the installation's reference of a sink on the GUI thread, once no other thread can
// still be inside the handler with it.
class TStatusViewSinkReleaseCommand : public TCommand {
public:
  explicit TStatusViewSinkReleaseCommand(TPtr<TLumboStatusViewSink> sink) : mSink(std::move(sink)) {}
  void Execute() override {
    // The handler receives the sink as a raw pointer and takes its own reference later, so
    // dropping this one too early could free the sink in between.
    WaitForStatusHandlerCallsOfOtherThreads();
    mSink = nullptr;
  }

private:
  TPtr<TLumboStatusViewSink> mSink;
};

// Puts the window's surface back as the immediate paint found it, on every way out.
class TStatusViewSurfaceScope {
public:
  explicit TStatusViewSurfaceScope(TSurface& surface) : mSurface(surface), mClip(surface.ClipRect()) {}
  // Undoes just what Begin did itself: a surface that was already locked or marked stays so. The
  // unlock precedes the unmark, the reverse of Begin's order.
  ~TStatusViewSurfaceScope() {
    mSurface.SetClipRect(mClip);
    if (mLocked) {
      mSurface.Unlock();
    }
    if (mMarked) {
      mSurface.UnmarkOffscreen();
    }
  }
  TStatusViewSurfaceScope(const TStatusViewSurfaceScope&) = delete;
  TStatusViewSurfaceScope& operator=(const TStatusViewSurfaceScope&) = delete;

  // Begins drawing and locks, where not done already; false when the surface refused.
  bool Begin() {
    // If the mark succeeds and the lock is refused, mMarked is already set, so the destructor
    // still takes the mark back.
    if (!mSurface.IsOffscreenMarked()) {
      if (!mSurface.MarkOffscreen()) {
        return false;
      }
      mMarked = true;
    }
    if (!mSurface.IsLocked()) {
      if (!mSurface.Lock()) {
        return false;
      }
      mLocked = true;
    }
    return true;
  }

private:
  TSurface& mSurface;
  const TRectT<int> mClip;
  bool mMarked = false;
  bool mLocked = false;
};

}  // namespace

// ---- sink and command

TLumboStatusViewSink::TLumboStatusViewSink(TLumboStatusView* view) : mView(view) {}

TLumboStatusViewMessageCommand::TLumboStatusViewMessageCommand(TLumboStatusViewSink* sink, const TString& text,
                                                               int severity)
    : mSink(sink), mText(text), mSeverity(severity) {}

void TLumboStatusViewMessageCommand::Execute() {
  TLumboStatusView* view = mSink ? mSink->View() : nullptr;
  if (!view) {
    return;
  }
  // Holds the view until the message is handled, because a message box's loop may let go of the
  // last other reference.
  const TPtr<TLumboStatusView> keep(view);
  const TStatusViewDepthScope depth;
  view->HandleStatusMessage(mText, mSeverity);
}

// ---- the view

TLumboStatusView::TLumboStatusView() : mSink(new TLumboStatusViewSink(this)) {
  // The bar's background (the row) first, the text over it.
  SetDrawsItselfFirst(0);
  // An empty view that draws no text itself: the layout places it, and Draw uses its position and
  // width for the message.
  mTextArea = new TView();
  mTextArea->SetLengthPolicies(TLengthPolicy::SharedDynamicLength(), TLengthPolicy::SharedDynamicLength());
  mRow = new TStatusViewRow();
  mRow->SetMargins(kMargin, kMargin, kMargin, kMargin);
  mRow->SetVerticalAlignment(4);
  mRow->SetBackgroundStyle(kBackgroundStyleControlBar);
  mRow->InsertChild(mTextArea.Get(), 0);
  InsertChild(mRow.Get(), 0);
}

TLumboStatusView::~TLumboStatusView() {
  // Unhooking comes first, so that no new call picks up the sink while it is being retired.
  if (mHandlerRegistered) {
    ResetStatusHandlerIfCurrent(&TLumboStatusView::HandleStatusMessage, mSink.Get());
  }
  // Commands still queued find no view; other threads may still hold the sink for a moment.
  mSink->Forget();
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator || !communicator->PostCommand(kThreadRoleGui, new TStatusViewSinkReleaseCommand(mSink))) {
    // Without a queue to carry the release, the wait happens here, before the last reference goes.
    WaitForStatusHandlerCallsOfOtherThreads();
  }
  mSink = nullptr;
}

int TLumboStatusView::QueuedStatusMessageDepth() { return tStatusViewQueuedDepth; }

void TLumboStatusView::OnResized() {
  // Registers once, at the first non-empty size; later resizes just lay out the row.
  if (!mHandlerRegistered && Width() > 0 && Height() > 0) {
    SetStatusHandler(&TLumboStatusView::HandleStatusMessage, mSink.Get());
    mHandlerRegistered = true;
  }
  mRow->SetPosition(0, 0);
  mRow->SetSize(Width(), Height());
}

void TLumboStatusView::Draw(TSurface& port) {
  if (!mMessage.IsEmpty() && TSkinColors::Instance()) {
    // The same font role measures and draws, so the shortened text fits the text area.
    const TString text = AbbreviateTextToWidth(mMessage, mTextArea->Width(), kFontRole);
    port.DrawText(mTextArea->AbsolutePosition(), text, TSkinColors::Instance()->mStrong_Body_Font.Value(), kFontRole);
  }
  // Recorded even when there is no message, so the first message after an ordinary frame can
  // already be painted at once.
  mDrawnArea = AbsoluteRect();
}

void TLumboStatusView::OnUpdate() {
  if (!IsVisibleInTree()) {
    return;
  }
  // A text posted at 0 ms and again at 6000 ms goes with the first visible update after 16000 ms.
  if (!mMessage.IsEmpty() && mMessageAge.ElapsedMilliseconds() > kMessageTimeoutMilliseconds) {
    mMessage.Clear();
  }
  if (!(mMessage == mShownMessage)) {
    mShownMessage = mMessage;
    Invalidate();
  }
}

void TLumboStatusView::HandleStatusMessage(void* sink, const TString& text, int severity) {
  auto* statusSink = static_cast<TLumboStatusViewSink*>(sink);
  if (CurrentThreadRole() == kThreadRoleGui) {
    // A box's own loop may destroy the view and release the sink: both stay until we return.
    const TPtr<TLumboStatusViewSink> keepSink(statusSink);
    TLumboStatusView* view = statusSink ? statusSink->View() : nullptr;
    // Here a missing view passes the message to the default handler, whereas a queued command
    // drops it.
    if (!view) {
      DefaultStatusHandler(nullptr, text, severity);
      return;
    }
    const TPtr<TLumboStatusView> keepView(view);
    view->HandleStatusMessage(text, severity);
    return;
  }
  TApplication* application = GetApplication();
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!statusSink || !application || !application->IsRunning() || !communicator) {
    return;
  }
  communicator->PostCommand(kThreadRoleGui, new TLumboStatusViewMessageCommand(statusSink, text, severity));
}

void TLumboStatusView::HandleStatusMessage(const TString& text, int severity) {
  // Both box cases return before the bar's text and age are touched. Any severity other than 1 and
  // 2 goes to the bar.
  if (severity == 2) {
    ShowErrorMessage(text, ExpandProductPlaceholders(TString(u"$MProductString")));
    return;
  }
  if (severity == 1) {
    ShowWarningMessage(text, ExpandProductPlaceholders(TString(u"$MProductString")));
    return;
  }
  TString line(text);
  // Each character is replaced singly, so a CR LF pair becomes two blanks.
  line.ReplaceChar(u'\r', u' ');
  line.ReplaceChar(u'\n', u' ');
  // Restarted before the comparison, so a repeated text stays longer without a repaint.
  mMessageAge.Restart();
  if (line == mMessage) {
    return;
  }
  // mShownMessage is left behind on purpose of OnUpdate's comparison, which then requests a
  // regular redraw even after an immediate paint.
  mMessage = line;
  if (QueuedStatusMessageDepth() > 0) {
    Invalidate();
  } else {
    PaintImmediately();
  }
}

void TLumboStatusView::PaintImmediately() {
  TWindow* window = Window();
  TGraphPort* port = TGraphPort::Instance();
  if (!IsVisibleInTree() || !port || !port->Display() || !window || !window->Surface() ||
      mDrawnArea.mWidth <= 0 || mDrawnArea.mHeight <= 0) {
    return;
  }
  const TPtr<TSurface> surface(window->Surface());
  const TRatio scale = window->UIScale();
  const TRectT<int> pixels = RectToPixelsByRatio(mDrawnArea, scale);
  if (pixels.mWidth <= 0 || pixels.mHeight <= 0) {
    return;
  }
  // The position counts as well as the size, so a bar that merely moved also gets a new buffer.
  if (!mBackBuffer || !(mBackBufferPixels == pixels)) {
    mBackBuffer = port->CreateSurface({pixels.mWidth, pixels.mHeight});
    if (!mBackBuffer) {
      return;
    }
    mBackBuffer->SetScaleRatio(scale);
    mBackBufferPixels = pixels;
  }
  // A copy, because DrawTree runs Draw, which rewrites mDrawnArea; clip, copy and blit must use
  // one rectangle.
  const TRectT<int> area = mDrawnArea;
  const TRectT<int> bufferArea(0, 0, area.mWidth, area.mHeight);
  try {
    {
      TStatusViewSurfaceScope scope(*surface);
      if (!scope.Begin()) {
        return;
      }
      surface->SetClipRect(area);
      Invalidate();
      DrawTree(*surface);
      if (!mBackBuffer->Lock()) {
        return;
      }
      mBackBuffer->SetClipRect(bufferArea);
      mBackBuffer->DeviceBlit({0, 0}, *surface, area, false);
      // The window's dimming is applied to the copy alone: a factor of 0.75 lays black over it at
      // 0.25.
      const float dim = window->DimFactor();
      if (dim < 1.0f) {
        mBackBuffer->FillRect(bufferArea, TColor(0, 0, 0), 1.0f - dim);
      }
      mBackBuffer->Unlock();
    }
    // Runs after the inner block, when the window's surface has its clip, lock and mark back.
    port->BlitToWindow(*window, {area.mX, area.mY}, *mBackBuffer, bufferArea);
    ++mImmediatePaints;
  } catch (const TReadableException&) {
    // A status message never fails for its paint; the view is invalidated, so the next frame
    // tries again.
    if (mBackBuffer->IsLocked()) {
      // The scope has already restored the window's surface during unwinding; the back buffer has
      // no such scope and would stay locked for the next paint.
      mBackBuffer->Unlock();
    }
  }
}
