#pragma once

// TLumboStatusView: the editor's one-line status bar. Once it has a size it takes over the
// status messages of its instance (ShowStatusMessage): information shows in the bar and goes
// after 10 seconds without repetition; warnings and errors become message boxes captioned with
// the product's name. Any thread may post; messages of other threads travel to the GUI thread
// as TLumboStatusViewMessageCommands, and are dropped while the application is not running.
// Information shown on the GUI thread outside a queued command (a progress text in the middle
// of a long operation) is painted onto the screen at once, without waiting for the next frame.
//
//   TPtr<TLumboStatusView> status = new TLumboStatusView();
//   content->InsertChild(status.Get(), content->ChildCount());
//   status->SetSize(width, 20);                       // installs the handler
//   ShowStatusMessage(TString(u"Loading..."), 0);    // any thread
//
// The installed handler context is not the view but a counted TLumboStatusViewSink that watches
// the view weakly: a thread that read the handler pair just before the view died still finds a
// live sink, and its command finds the view gone and drops the message. The sink is released
// through a GUI-role command once the other threads' calls that may still hold it have ended.
//
// Texts are shown as they are: CR and LF become blanks, a text wider than the bar ends in dots.
// The view itself is GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "base/threads/Command.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"

class TDynamicRowLayoutView;
class TLumboStatusView;
class TSurface;

// The status handler's context: the view, watched weakly (read on the GUI thread only).
class TLumboStatusViewSink : public TReferenceCountable {
public:
  explicit TLumboStatusViewSink(TLumboStatusView* view);

  TLumboStatusView* View() const { return mView.Get(); }
  void Forget() { mView = nullptr; }

private:
  TWeakPtr<TLumboStatusView> mView;
};

// A status message of another thread, run on the GUI thread with QueuedStatusMessageDepth
// raised (so the view invalidates instead of painting at once). A view that died meanwhile
// drops the message.
class TLumboStatusViewMessageCommand : public TCommand {
public:
  TLumboStatusViewMessageCommand(TLumboStatusViewSink* sink, const TString& text, int severity);

  void Execute() override;

  const TString& Text() const { return mText; }
  int Severity() const { return mSeverity; }

private:
  TPtr<TLumboStatusViewSink> mSink;
  TString mText;
  int mSeverity;
};

class TLumboStatusView : public TView {
public:
  // Information goes after this long without being posted again.
  static constexpr float kMessageTimeoutMilliseconds = 10000.0f;
  // The row's margins, and the font role the message is drawn in.
  static constexpr int kMargin = 4;
  static constexpr int kFontRole = 2;

  TLumboStatusView();
  ~TLumboStatusView() override;

  void Draw(TSurface& port) override;
  void OnUpdate() override;
  void OnResized() override;

  // The installed status handler: on the GUI thread the view takes the message; on any other
  // thread it is posted to the GUI role while the application runs, else dropped.
  static void HandleStatusMessage(void* sink, const TString& text, int severity);
  // The GUI thread's part: a box for severity 1 and 2, else the bar's text.
  void HandleStatusMessage(const TString& text, int severity);

  // The depth of queued status commands running on this (the GUI) thread.
  static int QueuedStatusMessageDepth();

  // ---- state (tests and the editor)
  const TString& Message() const { return mMessage; }
  const TString& ShownMessage() const { return mShownMessage; }
  bool IsHandlerRegistered() const { return mHandlerRegistered; }
  TLumboStatusViewSink* Sink() const { return mSink.Get(); }
  TView* TextArea() const { return mTextArea.Get(); }
  TDynamicRowLayoutView* Row() const { return mRow.Get(); }
  const TRectT<int>& DrawnArea() const { return mDrawnArea; }
  // How many immediate paints reached the screen.
  int ImmediatePaintCount() const { return mImmediatePaints; }

private:
  friend class TLumboStatusViewMessageCommand;

  // Draws the bar into the window's surface and puts that area onto the screen now; nothing
  // when a precondition fails (the next frame shows the text then).
  void PaintImmediately();

  TString mMessage;
  TString mShownMessage;
  TStopwatch mMessageAge;
  // The view's rectangle as of its last drawing (window units).
  TRectT<int> mDrawnArea;
  TPtr<TSurface> mBackBuffer;
  // The window pixels the back buffer was made for.
  TRectT<int> mBackBufferPixels;
  TPtr<TView> mTextArea;
  TPtr<TDynamicRowLayoutView> mRow;
  bool mHandlerRegistered = false;
  TPtr<TLumboStatusViewSink> mSink;
  int mImmediatePaints = 0;
};
