#pragma once

// THeadlessWindowImpl: the headless back end's native window, a window without a window
// system. It keeps what it is told (size, position, opacity, shown, maximised and iconic
// states), answers the window system's questions (frame extents, client origin, focus) from
// its fields, makes its owner's surface when first shown, and destroys itself like a real one
// (the owner is closed and leaves its parent). THeadlessWindowSystem makes them for windows
// that ask the installed native window system; nothing is ever under the pointer.
//
// GUI thread only.

#include "app/windows/WindowImpl.h"

#include <cstdint>

class THeadlessWindowImpl : public TWindowImpl {
public:
  explicit THeadlessWindowImpl(TWindow& owner) : TWindowImpl(owner) {}

  bool HasHandle() const override { return mHandle; }
  uint32_t Handle() const override;
  void DestroyHandle() override;

  bool IsShown() const override { return mHandle && ((mShown && !mIconic) || mForceVisible); }
  bool HasFocus() const override { return mHandle && mHasFocus; }
  bool IsIconic() const override { return mIconic; }

  TPointT<int> GetSize() const override;
  void SetSize(const TPointT<int>& size) override;
  void SetPositionAndSize(const TPointT<int>& position, const TPointT<int>& size) override;
  void SetPosition(const TPointT<int>& position) override { mPosition = position; }
  TPointT<int> GetOuterPosition() const override { return {mPosition.mX - mFrame.mX, mPosition.mY - mFrame.mY}; }
  void CentreOnScreen() override { mPosition = mScreenCentre; }
  TPointT<int> ClientScreenOrigin() const override { return mPosition; }
  TPointT<int> ClientPixelSize() const override { return mClientPixels; }
  TRectT<int> FrameExtents() const override { return mFrame; }

  void SetOpacity(float opacity) override { mOpacity = opacity; }
  void Show(bool maximized, bool activate) override;
  void Hide() override;
  void ShowMinimized() override { mIconic = true; }
  void ShowMaximized() override { mMaximized = true; }
  void Activate() override { mHasFocus = true; }
  void UpdateStyle(bool) override {}
  void UpdateCaption() override {}
  void UpdateImeState() override {}
  void RunModal() override {}

protected:
  // Told "destroyed" as the handle goes and "hidden" as the window hides (a test journals them).
  virtual void Note(const char* what) {}

  bool mHandle = true;
  bool mHasFocus = false;
  bool mIconic = false;
  TPointT<int> mClientPixels;
  TRectT<int> mFrame;
  // Where CentreOnScreen puts the client area.
  TPointT<int> mScreenCentre;
};

class THeadlessWindowSystem : public TNativeWindowSystem {
public:
  TWindowImpl* CreateWindowImpl(TWindow& owner) override { return new THeadlessWindowImpl(owner); }
  TWindowImpl* WindowImplUnderPointer() override { return nullptr; }
};
