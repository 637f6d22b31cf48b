#pragma once

// Windows for the window tests: each records the slots the routing and the redraw call, in one
// journal shared by the windows of a test, and draws the rectangles it is given.

#include "app/events/ApplicationEventQueue.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/InputEvents.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/app/SurfaceTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using TWindowJournal = std::vector<std::string>;

class TRecordingWindow : public TWindowWithFakeNative {
public:
  // The journal is held by reference, so it has to outlive the window.
  TRecordingWindow(TWindow* parent, TKind kind, TWindowJournal& journal, std::string name)
      : TWindowWithFakeNative(parent, kind), mJournal(journal), mName(std::move(name)) {
    Native().StartShown();
  }

  void OnKeyEvent(TKeyboardEvent* event) override { mJournal.push_back(mName + " key"); }
  void OnMouseEvent(TMouseEvent* event) override {
    mJournal.push_back(mName + " mouse " + std::to_string(event->mType) + " " + std::to_string(event->mPosition.mX) +
                       "," + std::to_string(event->mPosition.mY));
  }
  void OnMouseEventClosingPopups(TMouseEvent* event) override { mJournal.push_back(mName + " closing popups"); }
  void OnClosed() override { mJournal.push_back(mName + " closed"); }
  void OnUIScaleChanged() override { mJournal.push_back(mName + " scale changed"); }
  // The journal line comes first, so anything mPaint records follows it. mPaint may still change
  // mDirty, because the rectangles are read afterwards. They are not cleared, so a second call
  // paints the same ones again.
  std::vector<TRectT<int>> CollectDirtyRects() override {
    mJournal.push_back(mName + " paints");
    if (mPaint) {
      mPaint();
    }
    for (const TRectT<int>& rect : mDirty) {
      Surface()->FillRect(rect, TColor(255, 0, 0), 1.0f);
    }
    return mDirty;
  }

  std::vector<TRectT<int>> mDirty;
  std::function<void()> mPaint;

private:
  TWindowJournal& mJournal;
  std::string mName;
};

// A surface that starts unlocked and unmarked and reports both states.
class TWindowTestSurface : public TMemoryTestSurface {
public:
  TWindowTestSurface(int width, int height) : TMemoryTestSurface(width, height, 32, kPixelFormatBgra32) { Unlock(); }

  bool IsOffscreenMarked() const override { return mMarked; }
  // There is no count behind the mark: after two calls a single UnmarkOffscreen clears it.
  bool MarkOffscreen() override {
    mMarked = true;
    return true;
  }
  void UnmarkOffscreen() override { mMarked = false; }

  bool mMarked = false;
};

// A graph port that makes test surfaces and records what is presented.
class TPresentingGraphPort : public TFakeGraphPort {
public:
  static TPresentingGraphPort& Create() {
    return static_cast<TPresentingGraphPort&>(*TGraphPort::CreateInstanceOf<TPresentingGraphPort>());
  }

  TPtr<TSurface> CreateSurface(const TPointT<int>& size) override {
    // Counted before the switch is looked at, so a refused request counts too.
    ++mSurfacesMade;
    if (!mMakesSurfaces) {
      return {};
    }
    mLastSurface = new TWindowTestSurface(size.mX, size.mY);
    return mLastSurface;
  }
  void BlitDirtyRects(TWindow& window, const std::vector<TRectT<int>>& rects) override {
    // The window is kept as a bare pointer, the rectangles as a copy.
    mPresented.push_back({&window, rects});
  }
  void OnDisplayChanged() override { ++mDisplayChanges; }

  struct TPresent {
    TWindow* mWindow;
    std::vector<TRectT<int>> mRects;
  };
  bool mMakesSurfaces = true;
  int mSurfacesMade = 0;
  int mDisplayChanges = 0;
  TPtr<TWindowTestSurface> mLastSurface;
  std::vector<TPresent> mPresented;
};
