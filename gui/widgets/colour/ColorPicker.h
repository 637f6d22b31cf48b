#pragma once

// TColorPicker: a small colour button bound to a TValue<TColor>. A click opens a picker window
// under the button (TColorPickerWindow, whose frame is ColorPickerViews.h) where the colour is
// chosen on a hue-by-value pad with a saturation slider, with red, green, blue and hue,
// saturation, value sliders and boxes, or from two rows of swatches: the owner's 16 palette
// colours and the 32 user colours of the toolkit preferences. Every edit is written to the
// value at once; there is no confirm or cancel step.
//
//   TPtr<TColorPicker> picker = new TColorPicker(&track->mColour, skinColours->TrackColours());
//   picker->mUsePickerWindow = false;   // the desktop's colour dialog instead
//
// The button's outline is black, but on a dark background (HSV value 0.2 or less, read from
// what the parent painted under the button's corner) the background lightened by 50 per
// channel, so that it stays visible. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/GuiGlobalStorageSlots.h"
#include "gui/widgets/Control.h"

class TColorPickerMainFrameView;
class TColorPickerWindow;
class TObservable;
template <class T>
class TObservableBaseType;
template <class T>
class TValue;

class TColorPicker : public TControl {
public:
  // The palette is the owner's array of 16 colours (not owned; may be null).
  TColorPicker(TValue<TColor>* colour, TObservableBaseType<TColor>* palette);
  // Closes a picker window that is still open.
  ~TColorPicker() override;

  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  TValue<TColor>* ColorValue() const { return mColour.Get(); }
  TObservableBaseType<TColor>* Palette() const { return mPalette; }
  // The window the last click opened, while it lives.
  TColorPickerWindow* PickerWindow() const;
  // The HSV of the background last read under the button's corner.
  const THsvColor& BackgroundHsv() const { return mBackgroundHsv; }
  // What the outline is drawn in for the background read last.
  TColor OutlineColor() const;

  // Off: a click asks the desktop's colour dialog instead of opening a picker window.
  bool mUsePickerWindow = true;

  // What the dialog path asks (ChooseColorWithDialog); tests answer instead. Null restores it.
  using TColorDialog = TColor (*)(const TColor& colour);
  static void SetColorDialog(TColorDialog dialog);

private:
  TWeakPtr<TValue<TColor>> mColour;
  TObservableBaseType<TColor>* mPalette;
  TWeakPtr<TColorPickerWindow> mPickerWindow;
  THsvColor mBackgroundHsv;
};

// The picker's window: a pop-up (kind 5) child of the button's window, which forwards keys to
// its parent while no box of the frame is being typed into. The newest one is globally
// accessible; when it dies the one before it becomes accessible again.
class TColorPickerWindow : public TViewWindow, public TGloballyAccessible<TColorPickerWindow> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotColorPickerWindow;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousColorPickerWindow;

  // Opens at the point (window coordinates of the button's window) + (1, 1), kept 4 pixels
  // inside the work area of the screen there.
  TColorPickerWindow(TValue<TColor>* colour, TColorPicker* button, const TPointT<int>& point,
                     TObservableBaseType<TColor>* palette);

  TColorPickerMainFrameView* PickerFrame() const { return mFrame.Get(); }

  // The top-left corner (screen pixels) for a window of the pixel size wanted at the point,
  // inside the work area.
  static TPointT<int> PlaceInWorkArea(const TPointT<int>& wanted, const TPointT<int>& size,
                                      const TRectT<int>& workArea);

private:
  TPtr<TColorPickerMainFrameView> mFrame;
};
