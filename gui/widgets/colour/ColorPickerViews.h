#pragma once

// The views of the colour picker's window (ColorPicker.h):
//  - TColorPickerMainFrameView: the window's frame. It keeps the colour as RGB and as HSV
//    floats (0..1), shows them on sliders and boxes through linked values, and writes every
//    change to the bound colour at once; a change of the colour made elsewhere fills the floats
//    again. Its updating flag keeps its own writes from coming back to it.
//  - TColorPickerXYPadView: the hue (left to right) by value (bottom to top) pad at the frame's
//    saturation. Its image is drawn per device pixel and kept until size or saturation change.
//  - TColorPickerSwatchView: one swatch: a left click takes its colour, a right click stores
//    the current colour in it.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Color.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/values/XYPadView.h"
#include "document/ObservableValue.h"

class TWindow;
class TObservable;
class TSurface;
template <class T>
class TMiniSlider;
template <class T>
class TValueBox;

class TColorPickerXYPadView;

class TColorPickerMainFrameView : public TMainFrameView {
public:
  enum EComponent : int { kRed = 0, kGreen, kBlue, kHue, kSaturation, kValue, kComponentCount };

  // The window is the picker's window, whose key forwarding the frame switches.
  TColorPickerMainFrameView(TWindow* window, TValue<TColor>* colour, TObservableBaseType<TColor>* palette);
  ~TColorPickerMainFrameView() override;

  // The component, 0..1.
  float Component(int component) const;
  // As a slider or box sets it: the other model follows and the colour is written.
  void SetComponent(int component, float value);
  // What the pad sets: hue and value at the frame's saturation.
  void SetHueAndValue(float hue, float value);
  bool IsUpdating() const { return mUpdating; }

  TValueBox<float>* Box(int component) const { return mBoxes[component].Get(); }
  TMiniSlider<float>* Slider(int component) const { return mSliders[component].Get(); }
  TColorPickerXYPadView* Pad() const { return mPad.Get(); }
  // The linked value the saturation slider and the pad read.
  TValue<float>* ComponentValue(int component) const { return mValues[component]; }
  // The swatches of the palette (16) and of the user colours (32), in order.
  const std::vector<TPtr<TControl>>& PaletteSwatches() const { return mPaletteSwatches; }
  const std::vector<TPtr<TControl>>& UserSwatches() const { return mUserSwatches; }
  TValue<TColor>* ColorValue() const { return mColour.Get(); }

  // Keys go to the parent window exactly while no box is being typed into.
  void UpdateKeyForwarding();

private:
  void OnColourChanged(TObservable* sender, int code);
  void FillFromColour(const TColor& colour);
  void WriteColour(const TColor& colour);
  void BuildLayout();

  float Red() const { return mRgb.mRed; }
  float Green() const { return mRgb.mGreen; }
  float Blue() const { return mRgb.mBlue; }
  float Hue() const { return mHsv.mHue; }
  float Saturation() const { return mHsv.mSaturation; }
  float Value() const { return mHsv.mValue; }
  void SetRed(float value) { SetComponent(kRed, value); }
  void SetGreen(float value) { SetComponent(kGreen, value); }
  void SetBlue(float value) { SetComponent(kBlue, value); }
  void SetHue(float value) { SetComponent(kHue, value); }
  void SetSaturation(float value) { SetComponent(kSaturation, value); }
  void SetValue(float value) { SetComponent(kValue, value); }

  TPtr<TValueBox<float>> mBoxes[kComponentCount];
  TPtr<TMiniSlider<float>> mSliders[kComponentCount];
  TValue<float>* mValues[kComponentCount] = {};
  TWeakPtr<TWindow> mWindow;
  TWeakPtr<TValue<TColor>> mColour;
  TFloatRgb mRgb;
  THsvColor mHsv;
  bool mUpdating = false;
  TObservableBaseType<TColor>* mPalette;
  TPtr<TColorPickerXYPadView> mPad;
  std::vector<TPtr<TControl>> mPaletteSwatches;
  std::vector<TPtr<TControl>> mUserSwatches;
};

class TColorPickerXYPadView : public TXYPadView<float> {
public:
  // X is the hue and Y the value of the colour; the saturation value is the frame's.
  TColorPickerXYPadView(TValue<TColor>* colour, TValue<float>* saturation, TColorPickerMainFrameView* frame);
  ~TColorPickerXYPadView() override;

  void DrawBackground(TSurface& port) override;

  TObservableBaseType<float>& XSource() { return mXSource; }
  TObservableBaseType<float>& YSource() { return mYSource; }
  // How often the cached image was drawn anew.
  int ImageBuilds() const { return mImageBuilds; }

private:
  void OnSourceChanged(TObservable* sender, int code);
  void OnColourChanged(TObservable* sender, int code);

  int mPushing = 0;
  TObservableBaseType<float> mXSource;
  TWeakPtr<TValue<float>> mSaturation;
  TObservableBaseType<float> mYSource;
  TWeakPtr<TValue<TColor>> mColour;
  int mSyncing = 0;
  TWeakPtr<TColorPickerMainFrameView> mFrame;
  TPtr<TSurface> mImage;
  float mImageSaturation = -1.0f;
  int mImageBuilds = 0;
};

class TColorPickerSwatchView : public TControl {
public:
  TColorPickerSwatchView(TValue<TColor>* colour, TValue<TColor>* swatch);

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  TValue<TColor>* SwatchValue() const { return mSwatch.Get(); }

private:
  TWeakPtr<TValue<TColor>> mColour;
  TWeakPtr<TValue<TColor>> mSwatch;
};
