#pragma once

// The headless back end's native window with the tests' knobs: the window system's answers
// (frame, client origin, focus, handle) are public fields, the calls of size, centring,
// activation and caption are counted, and the handle's end and the hiding go to a journal.

#include "app/platform/headless/HeadlessWindowImpl.h"
#include "app/windows/Window.h"

#include <functional>
#include <string>

class TFakeWindowImpl : public THeadlessWindowImpl {
public:
  explicit TFakeWindowImpl(TWindow& owner) : THeadlessWindowImpl(owner) {}

  bool IsMainWindow() const override { return mMainWindow || TWindowImpl::IsMainWindow(); }
  void SetSize(const TPointT<int>& size) override {
    THeadlessWindowImpl::SetSize(size);
    ++mSetSizeCalls;
  }
  void CentreOnScreen() override {
    ++mCentredOnScreen;
    THeadlessWindowImpl::CentreOnScreen();
  }
  void Activate() override {
    ++mActivations;
    THeadlessWindowImpl::Activate();
  }
  void UpdateCaption() override { ++mCaptionUpdates; }

  // Starts shown and visible, as a window the test has already opened.
  void StartShown() {
    mShown = true;
    mVisible = true;
  }
  void SetMaximized(bool maximized) { mMaximized = maximized; }
  bool& ShownFlag() { return mShown; }
  bool& HideOnCloseFlag() { return mHideOnClose; }

  using THeadlessWindowImpl::mClientPixels;
  using THeadlessWindowImpl::mFrame;
  using THeadlessWindowImpl::mHandle;
  using THeadlessWindowImpl::mHasFocus;
  using THeadlessWindowImpl::mIconic;
  using THeadlessWindowImpl::mScreenCentre;
  bool mMainWindow = false;
  int mSetSizeCalls = 0;
  int mCentredOnScreen = 0;
  int mActivations = 0;
  int mCaptionUpdates = 0;
  std::function<void(const std::string&)> mJournal;

protected:
  void Note(const char* what) override {
    if (mJournal) {
      mJournal(what);
    }
  }
};

// A window whose native window is a TFakeWindowImpl.
class TWindowWithFakeNative : public TWindow {
public:
  TWindowWithFakeNative(TWindow* parent, TKind kind) : TWindow(parent, kind, &MakeNative) {}

  TFakeWindowImpl& Native() const { return static_cast<TFakeWindowImpl&>(*NativeWindow()); }

  // The creator of the fake native windows.
  static TWindowImpl* MakeNative(TWindow& owner) { return new TFakeWindowImpl(owner); }

protected:
  TWindowWithFakeNative(TWindow* parent, TKind kind, TNativeWindowCreator creator) : TWindow(parent, kind, creator) {}
};
