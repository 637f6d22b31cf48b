#pragma once

// A native window without a window system: it keeps what it is told, reports what the test
// sets, and destroys itself like a real one (the owner is closed and leaves its parent). The
// window system's questions (frame, client origin, focus) answer the public fields.

#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "app/graphics/surface/ScaleRatios.h"

#include <functional>
#include <string>

class TFakeWindowImpl : public TWindowImpl {
public:
  explicit TFakeWindowImpl(TWindow& owner) : TWindowImpl(owner) {}

  bool HasHandle() const override { return mHandle; }
  uint32_t Handle() const override { return mHandle ? 0x400000u + static_cast<uint32_t>(Owner()->Serial()) : 0; }
  void DestroyHandle() override {
    if (!mHandle) {
      return;
    }
    Journal("destroyed");
    mHandle = false;
    HandleDestroyed();
  }

  bool IsShown() const override { return mHandle && ((mShown && !mIconic) || mForceVisible); }
  bool HasFocus() const override { return mHandle && mHasFocus; }
  bool IsIconic() const override { return mIconic; }
  bool IsMainWindow() const override { return mMainWindow || TWindowImpl::IsMainWindow(); }

  TPointT<int> GetSize() const override {
    if (!IsShown()) {
      return mSize;
    }
    const TPointT<int> pixels = ClientPixelSize();
    return pixels == UnscaleByRatio(mSize, Owner()->UIScale()) ? mSize : ScaleByRatio(pixels, Owner()->UIScale());
  }
  void SetSize(const TPointT<int>& size) override {
    mSize = size;
    mClientPixels = UnscaleByRatio(size, Owner()->UIScale());
    ++mSetSizeCalls;
  }
  void SetPositionAndSize(const TPointT<int>& position, const TPointT<int>& size) override {
    mPosition = position;
    SetSize(size);
  }
  void SetPosition(const TPointT<int>& position) override { mPosition = position; }
  TPointT<int> GetOuterPosition() const override {
    return {mPosition.mX - mFrame.mX, mPosition.mY - mFrame.mY};
  }
  void CentreOnScreen() override {
    ++mCentredOnScreen;
    mPosition = mScreenCentre;
  }
  TPointT<int> ClientScreenOrigin() const override { return mPosition; }
  TPointT<int> ClientPixelSize() const override { return mClientPixels; }
  TRectT<int> FrameExtents() const override { return mFrame; }

  void SetOpacity(float opacity) override { mOpacity = opacity; }
  void Show(bool maximized, bool activate) override {
    const bool wasShown = mShown;
    mShown = true;
    mMaximized = maximized;
    if (!wasShown) {
      mForceVisible = true;
      if (Owner()) {
        Owner()->CreateSurface();
      }
      mForceVisible = false;
    }
    ChangeVisible(true);
    if (activate && Owner() && Owner()->CanActivate()) {
      mHasFocus = true;
      ChangeFocused(true, nullptr);
    }
  }
  void Hide() override {
    if (mHideOnClose) {
      mClosedNotifier.Notify(TObservable::kDidChange);
      if (Owner()) {
        Owner()->OnClosed();
      }
    }
    Journal("hidden");
    mHasFocus = false;
    ChangeFocused(false, nullptr);
    ChangeVisible(false);
    mShown = false;
  }
  void ShowMinimized() override { mIconic = true; }
  void ShowMaximized() override { mMaximized = true; }
  void Activate() override {
    ++mActivations;
    mHasFocus = true;
  }
  void UpdateStyle(bool) override {}
  void UpdateCaption() override { ++mCaptionUpdates; }
  void UpdateImeState() override {}
  void RunModal() override {}

  // Starts shown and visible, as a window the test has already opened.
  void StartShown() {
    mShown = true;
    mVisible = true;
  }
  void SetMaximized(bool maximized) { mMaximized = maximized; }
  bool& ShownFlag() { return mShown; }
  bool& HideOnCloseFlag() { return mHideOnClose; }

  bool mHandle = true;
  bool mHasFocus = false;
  bool mIconic = false;
  bool mMainWindow = false;
  TPointT<int> mClientPixels;
  TRectT<int> mFrame;
  TPointT<int> mScreenCentre;
  int mSetSizeCalls = 0;
  int mCentredOnScreen = 0;
  int mActivations = 0;
  int mCaptionUpdates = 0;
  std::function<void(const std::string&)> mJournal;

private:
  void Journal(const std::string& what) {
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
