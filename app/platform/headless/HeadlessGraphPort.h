#pragma once

// THeadlessGraphPort: the graph port of the headless back end, for programs and tests that draw
// without a window system. It makes THeadlessSurfaces (32-bit BGRA) for windows' back buffers
// and offscreen images, imports image files like every software port (PixelCopyGraphPort.h),
// keeps the window mode it is given and presents nothing. It has no display; the system DPI is
// the default one.
//
// GUI thread only.

#include "app/graphics/software/PixelCopyGraphPort.h"

class THeadlessGraphPort : public TPixelCopyGraphPort {
public:
  bool IsOpen() const override { return mWindowMode != kNoWindowMode; }
  int WindowMode() const override { return mWindowMode; }
  void SetWindowMode(int mode) override { mWindowMode = mode; }
  TWindow* MainWindow() const override { return mMainWindow.Get(); }
  _XDisplay* Display() const override { return nullptr; }
  TPtr<TSurface> CreateSurface(const TPointT<int>& size) override;
  TPtr<TSurface> CreateOffscreenSurface(const TPointT<int>& size, int flag, TLostCallback lostCallback) override;
  void BlitDirtyRects(TWindow& window, const std::vector<TRectT<int>>& rects) override {}
  void BlitToWindow(TWindow& window, const TPointT<int>& position, TSurface& surface,
                    const TRectT<int>& sourceRect) override {}
  void ReleaseDisplay() override { mWindowMode = kNoWindowMode; }

private:
  int mWindowMode = kNoWindowMode;
};
