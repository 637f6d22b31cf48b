#pragma once

// TNotificationWindow: a small borderless pop-up with a short text (and, for texts of more than
// one line, the information icon) shown over a parent window for a limited time and closed by
// a click. There is at most one per plug-in instance: a new notification for the same parent
// replaces the text of the one shown and restarts its countdown, one for another parent closes
// the old one.
//
//   TPtr<TNotificationWindow> shown =
//       ShowNotification(TString(u"Preset saved"), window, {-1, -1}, 3000, false);
//   shown->SetTransient(true);               // a click elsewhere closes it too
//
// The window is a pop-up (kind 6) that never takes the keyboard focus; keys aimed at it go to
// its parent. A highlighted notification is slightly transparent (opacity 0.95, which the
// window system shows only while visual effects are on and a compositor runs) and flashes for
// 400 ms when visual effects are on. The countdown is a GUI timer of 100 ms: the window closes
// within one interval after its duration. GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

#include <cstdint>

class TNotificationWindow : public TGloballyAccessible<TNotificationWindow>, public TViewWindow {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotNotificationWindow;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousNotificationWindow;

  // Becomes the instance's notification (closing the previous one's native window), builds its
  // content, starts its countdown and shows itself placed over the parent. Position (-1, -1)
  // centres it on the parent; any other is where its top-left corner goes, in the parent's
  // window coordinates.
  TNotificationWindow(const TString& text, TWindow* parent, const TPointT<int>& position, int32_t durationMs,
                      bool highlight);
  ~TNotificationWindow() override;

  // IsReady: false while the window is being built or rebuilt.
  bool IsAlive() const override;

  // The instance's current notification, or null.
  static TNotificationWindow* Current() { return Instance(); }

  // New text, place, duration and highlight; the countdown starts again.
  void Update(const TString& text, const TPointT<int>& position, int32_t durationMs, bool highlight);

  const TString& Text() const { return mText; }
  bool IsHighlighted() const { return mHighlight; }
  int32_t Duration() const { return mDuration; }
  // Since the text was (re)set.
  const TStopwatch& Stopwatch() const { return mStopwatch; }

private:
  void BuildFrame();
  void Place(const TPointT<int>& position);
  void OnCountdownTick();

  TString mText;
  bool mHighlight = false;
  int32_t mDuration = 0;
  TStopwatch mStopwatch;
  bool mBuilding = false;
  bool mTimerRegistered = false;
  // The size the content asked for when it was built (the window's frame follows the window).
  TPointT<int> mContentSize;
};

// The content of a notification: the text (and icon) in a row over the control-bar look, an
// outline, and the flash of a highlighted one. A left press anywhere on it closes the window.
class TNotificationMainFrameView : public TMainFrameView {
public:
  explicit TNotificationMainFrameView(TNotificationWindow* window);

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  void DrawOverlay(TSurface& port) override;
  // The flash: from 0.2 down to 0 over the first 400 ms of a highlighted notification.
  void OnUpdate() override;

  float FlashOpacity() const { return mFlashOpacity; }
  // Whether the information icon was put beside the text.
  bool ShowsIcon() const { return mIcon != nullptr; }
  TView* IconView() const { return mIcon; }
  TView* TextView() const { return mText; }

private:
  TStopwatch mStopwatch;
  TWeakPtr<TNotificationWindow> mWindow;
  float mFlashOpacity = 0.0f;
  TView* mIcon = nullptr;
  TView* mText = nullptr;
};

// Updates and returns the current notification when it is open over the same parent; otherwise
// a new one. Callers usually make it transient afterwards.
TPtr<TNotificationWindow> ShowNotification(const TString& text, TWindow* parent, const TPointT<int>& position,
                                           int32_t durationMs, bool highlight);
