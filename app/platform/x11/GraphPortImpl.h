#pragma once

// TGraphPortImpl: the graph port every plug-in instance makes (RegisterGraphPort). It opens the
// process's X11 connection (X11Display.h), makes every surface in the format of the screen's
// visual (SurfaceImpl.h), and presents back buffers into X11 windows:
//
//   direct path        XShmPutImage of each merged rectangle, one XSync per frame after all
//                      rectangles are queued; taken when mCompatibilityBlitMode is off and the
//                      back buffer lives in a MIT-SHM segment
//   compatibility path XPutImage; the default (mCompatibilityBlitMode is on), and whenever
//                      MIT-SHM is missing or the segment could not be attached
//
// A present whose source and destination sizes differ is stretched in software first.
//
// Without a display the port still exists: surfaces are heap 32-bit BGRA, presenting does
// nothing (X11Display.h logs why once). An instance never fails to load for want of a display.
//
// The main window stays empty in the plug-in (the editor lives in the host's window), so
// SetWindowMode refuses there and the mode stays kNoWindowMode. With a main window, full
// screen is _NET_WM_STATE_FULLSCREEN on it and the full-screen work-area override; a window
// that may not be resized logs "Enforce running windowed" and stays windowed; the switch is
// announced by TBeforeSwitchingWindowedModeEvent (a listener may cancel it) and
// TAfterSwitchingWindowedModeEvent once the application has started.
//
// GUI thread only.

#include "app/graphics/software/PixelCopyGraphPort.h"

#include <deque>

class TPresentableWindow;
class TSurfaceImpl;
class TX11Display;
class TX11Screen;

class TGraphPortImpl : public TPixelCopyGraphPort {
public:
  // Retries of a put that the server refused for want of resources.
  static constexpr int kMaxPutRetries = 50;

  enum TPresentPath : int {
    kNotPresented = 0,
    kSharedMemoryPut = 1,
    kPlainPut = 2,
  };

  TGraphPortImpl();
  ~TGraphPortImpl() override;

  bool IsOpen() const override { return mOpen && mWindowMode != kNoWindowMode; }
  int WindowMode() const override { return mWindowMode; }
  void SetWindowMode(int mode) override;
  TWindow* MainWindow() const override { return mMainWindow.Get(); }
  _XDisplay* Display() const override;
  void OnDisplayChanged() override;
  TPtr<TSurface> CreateSurface(const TPointT<int>& size) override;
  TPtr<TSurface> CreateOffscreenSurface(const TPointT<int>& size, int flag, TLostCallback lostCallback) override;
  void BlitDirtyRects(TWindow& window, const std::vector<TRectT<int>>& rects) override;
  void BlitToWindow(TWindow& window, const TPointT<int>& position, TSurface& surface,
                    const TRectT<int>& sourceRect) override;
  void ReleaseDisplay() override;

  // Tests: the path the last present took, and how many rectangles it put.
  TPresentPath LastPresentPath() const { return mLastPresentPath; }
  int LastPresentRectCount() const { return mLastPresentRectCount; }

  // The name of an X protocol error code for the log ("BadDrawable"), or "error <n>".
  static TString X11ErrorName(int code);

protected:
  // One put of a rectangle of the image at its place in the window; 0 or an X error code that
  // the server answered at once (errors arriving later are caught for the whole frame).
  // Tests override it to fail.
  virtual int PutRect(unsigned long window, TSurfaceImpl& surface, const TRectT<int>& source,
                      const TPointT<int>& destination, bool sharedMemory);

private:
  // The rectangles in the surface's pixels, each to the same place in the window.
  void PresentRects(const TPresentableWindow& window, TSurfaceImpl& surface, const std::deque<TRectT<int>>& rects,
                    const TPointT<int>& offset);
  bool UsesDirectPath(const TSurfaceImpl& surface) const;
  void InitWindowedMode();
  void InitFullscreenMode();
  void SetNetWmFullscreen(bool fullscreen);

  TX11Display* mDisplay = nullptr;
  TX11Screen* mScreen = nullptr;
  int mWindowMode = kNoWindowMode;
  bool mOpen = false;
  TPresentPath mLastPresentPath = kNotPresented;
  int mLastPresentRectCount = 0;
};

// Creates the current instance's graph port and registers it for later instances.
void RegisterGraphPort();
