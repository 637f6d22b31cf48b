#pragma once

// A graph port that only counts what the application and the preferences ask of it. A test
// creates it in the current instance (CreateInstanceOf) and destroys it before the windowing
// shut-down. It has no display and makes no surfaces.

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"

#include <string>
#include <vector>

class TFakeGraphPort : public TGraphPort {
public:
  bool IsOpen() const override { return mOpen; }
  void Close() override { mCalls.push_back("Close"); }
  void ApplyWindowedModePreference() override { mCalls.push_back("ApplyWindowedModePreference"); }

  int WindowMode() const override { return kNoWindowMode; }
  void SetWindowMode(int) override {}
  TWindow* MainWindow() const override { return nullptr; }
  _XDisplay* Display() const override { return nullptr; }
  void OnDisplayChanged() override {}
  void FlushImageCaches() override { ++mFlushes; }
  TPtr<TSurface> CreateSurface(const TPointT<int>&) override { return nullptr; }
  TPtr<TSurface> CreateOffscreenSurface(const TPointT<int>&, int, TLostCallback) override { return nullptr; }
  TPtr<TSurface> LoadImageSurface(const TString&, int, TLostCallback, bool) override { return nullptr; }
  void BlitDirtyRects(TWindow&, const std::vector<TRectT<int>>&) override {}
  void BlitToWindow(TWindow&, const TPointT<int>&, TSurface&, const TRectT<int>&) override {}
  void ReleaseDisplay() override {}

  // In place of the instance's graph port (the windowing start-up made the real one).
  static TFakeGraphPort& Create() {
    TGraphPort::DestroyInstance();
    return static_cast<TFakeGraphPort&>(*TGraphPort::CreateInstanceOf<TFakeGraphPort>());
  }

  bool mOpen = false;
  std::vector<std::string> mCalls;
  int mFlushes = 0;
};
