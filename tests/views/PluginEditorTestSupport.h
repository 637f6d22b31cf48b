/*
 * Keeps each window request in plain members and tallies creations and destructions in statics
 * shared by all instances, so a test can steer and inspect windows that the code under test
 * creates. Create stores the listener and Show marks the window as shown, and SetClientSize
 * reports to the listener once both have run. The statics outlive a window, so Reset has to run
 * between tests that rely on them.
 */
#pragma once

// A plug-in editor window without a window system: it keeps what the editors asked of it, and
// a resize reaches the listener at once, as the window system's configure event would. The
// factory hands out one window per Create and keeps a pointer to the last.

#include "views/plugins/PluginFrameWindow.h"

#include <memory>
#include <string>
#include <vector>

class TFakePluginFrameWindow : public TPluginFrameWindow {
public:
  bool Create(void* parentWindow, int clientWidth, int clientHeight, bool resizable, const TString& title,
              TPluginFrameWindowListener* listener) override {
    // Failure returns before anything is stored, so a refused window changes neither sLast nor
    // sCreated.
    if (sFailCreation) {
      return false;
    }
    mParent = parentWindow;
    mClient = TPointT<int>(clientWidth, clientHeight);
    mCreatedClient = mClient;
    mResizable = resizable;
    mTitle = title.ToStdString(TString::kEncodingUtf8);
    mListener = listener;
    sLast = this;
    ++sCreated;
    return true;
  }
  void* PluginParentHandle() const override { return reinterpret_cast<void*>(uintptr_t{0x4242}); }
  int Dpi() const override { return sDpi; }
  TPointT<int> ClientSize() const override { return mClient; }
  void SetClientSize(int clientWidth, int clientHeight) override {
    mClient = TPointT<int>(clientWidth, clientHeight);
    mSizes.push_back(mClient);
    // A resize before Show is still recorded in mSizes but not reported. Show sets mClient without
    // touching mSizes or the listener, so mSizes holds the explicit resize requests alone.
    if (mShown && mListener != nullptr) {
      mListener->OnFrameResized(clientWidth, clientHeight);
    }
  }
  TPointT<int> Position() const override { return mPosition; }
  void Move(int x, int y) override { mPosition = TPointT<int>(x, y); }
  TPointT<int> WindowSizeForClient(int clientWidth, int clientHeight) const override {
    // Stands in for a frame 2 pixels wider and 22 higher than its client: a 300 by 200 client
    // gives a 302 by 222 window.
    return TPointT<int>(clientWidth + 2, clientHeight + 22);
  }
  TRectT<int> WorkArea() const override { return TRectT<int>(0, 0, 1000, 800); }
  void Show(int x, int y, int clientWidth, int clientHeight, bool keyboardAccess) override {
    mPosition = TPointT<int>(x, y);
    mClient = TPointT<int>(clientWidth, clientHeight);
    mShown = true;
    mKeyboardShown = keyboardAccess;
  }
  void SetKeyboardAccessShown(bool enabled) override { mKeyboardShown = enabled; }
  void RouteKeyboardToPlugin(bool toPlugin) override { mKeysToPlugin = toPlugin; }
  void Invalidate() override { ++mInvalidations; }
  void Destroy() override {
    // Destroying an older window leaves the pointer to a newer one in place.
    if (sLast == this) {
      sLast = nullptr;
    }
    ++sDestroyed;
  }

  static std::unique_ptr<TPluginFrameWindow> Make() { return std::make_unique<TFakePluginFrameWindow>(); }
  static void Reset() {
    sLast = nullptr;
    sDpi = 96;
    sFailCreation = false;
    sCreated = 0;
    sDestroyed = 0;
  }

  void* mParent = nullptr;
  TPointT<int> mClient;
  TPointT<int> mCreatedClient;
  TPointT<int> mPosition{-1, -1};
  std::vector<TPointT<int>> mSizes;
  bool mResizable = false;
  bool mShown = false;
  bool mKeyboardShown = false;
  bool mKeysToPlugin = false;
  int mInvalidations = 0;
  std::string mTitle;
  TPluginFrameWindowListener* mListener = nullptr;

  // Does not own the window: the unique_ptr from Make does.
  static inline TFakePluginFrameWindow* sLast = nullptr;
  static inline int sDpi = 96;
  static inline bool sFailCreation = false;
  static inline int sCreated = 0;
  static inline int sDestroyed = 0;
};
