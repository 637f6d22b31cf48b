#pragma once

// TPluginFrameStripView: the bottom strip of a hosted plug-in's editor window, drawn by the
// toolkit: over the control bar's background the "Enable Keyboard" check box at (S(4), S(2)),
// S(100) × S(16) (wider where its label needs it), and the "Random" button at (width − S(54), S(2)), S(50) × S(16). S(n) is
// n scaled by the window's DPI (ScaleForDpi); the view turns those pixels into its UI units by
// the window's UI scale, so the strip keeps its pixel layout whatever the UI scale is.
//
// Clicks are the user's: ticking or clearing the box (or its label) tells the listener the
// new state, "Random" tells it of the click. SetKeyboardAccessShown follows the preference
// without telling anyone. The listener is the frame's owner; the host detaches it before the
// owner goes.
//
//   TPtr<TPluginFrameStripView> strip = new TPluginFrameStripView(listener);
//   strip->SetScale(dpi, window->UIScale());
//   window->SetMainFrameView(strip.Get());
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/values/Decibels.h"
#include "base/values/Point.h"
#include "document/ObservableValue.h"
#include "gui/core/MainFrameView.h"

class TBackgroundView;
class TButton;
class TObservable;
class TPluginFrameWindowListener;
template <class T>
class TSwitchButton;
template <class T>
class TSwitchButtonViewPair;

class TPluginFrameStripView : public TMainFrameView {
public:
  explicit TPluginFrameStripView(TPluginFrameWindowListener* listener);
  ~TPluginFrameStripView() override;

  void OnResized() override;

  // The DPI that S(n) scales with and the window's UI scale (pixels per UI unit); lays out.
  void SetScale(int dpi, const TRatio& uiScale);
  int Dpi() const { return mDpi; }
  // The UI size that covers a size in pixels (rounded up, so that no pixel row is left bare).
  TPointT<int> UISizeCovering(const TPointT<int>& pixels) const;
  // S(length) pixels in UI units.
  int UILength(int length) const;

  void SetKeyboardAccessShown(bool enabled);
  bool IsKeyboardAccessShown() const { return mKeyboardAccess.Value(); }
  // No more calls to the listener (its owner goes first).
  void DetachListener() { mListener = nullptr; }

  TSwitchButtonViewPair<bool>* KeyboardCheckBox() const { return mCheckBox.Get(); }
  TSwitchButton<bool>* KeyboardSwitch() const { return mSwitch.Get(); }
  TButton* RandomButton() const { return mRandom.Get(); }

private:
  void LayOut();
  void OnKeyboardAccessChanged(TObservable* sender, int code);

  TPluginFrameWindowListener* mListener;
  int mDpi = 96;
  TRatio mUIScale{8, 8};
  // What the check box shows; set quietly while following the preference.
  TObservableBaseType<bool> mKeyboardAccess{false};
  bool mFollowingPreference = false;
  // The label's width for its whole text.
  int mLabelTextWidth = 0;
  TPtr<TBackgroundView> mBackground;
  TPtr<TSwitchButton<bool>> mSwitch;
  TPtr<TSwitchButtonViewPair<bool>> mCheckBox;
  TPtr<TButton> mRandom;
};
