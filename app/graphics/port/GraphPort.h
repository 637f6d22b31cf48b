#pragma once

// TGraphPort: the gateway between the drawing code and the screen, one per plug-in instance.
// It owns the UI scale and the windowed or full-screen state of the main window, and will
// create the surfaces and present the back buffers once the window system's port exists.
// Until then no instance has one: Instance answers null and callers skip it.
//
// This file also holds the UI scale factor: its enumeration, whose names are its stored texts,
// the automatic choice from the system DPI, and the ratio each factor stands for.
//
//   TGraphPort::ScaleRatioForFactor(TGraphPort::kScale200)   (16, 8)
//   TGraphPort::ScaleFactorForDpi(108)                       kScale112 ("112.5%")
//
// GUI thread only; the cached system DPI is process-wide.

#include "base/core/GlobalStorageSlots.h"
#include "app/AppGlobalStorageSlots.h"
#include "base/core/Singleton.h"
#include "base/values/Decibels.h"
#include "document/ObservableEnum.h"
#include "base/core/Ptr.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <vector>

class TSurface;
class TWindow;

class TGraphPort : public TSingleton<TGraphPort> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotGraphPort;

  // The UI scale factor; the numerator of each (over 8) in the comment.
  enum TScaleFactor : int {
    kScaleAuto = 0,  // chosen from the system DPI
    kScale100 = 1,   // 8
    kScale112 = 2,   // 9
    kScale125 = 3,   // 10
    kScale137 = 4,   // 11
    kScale150 = 5,   // 12
    kScale162 = 6,   // 13
    kScale175 = 7,   // 14
    kScale187 = 8,   // 15
    kScale200 = 9,   // 16
    kScale225 = 10,  // 18
    kScale250 = 11,  // 20
    kScale300 = 12,  // 24
    kScale350 = 13,  // 28
  };
  static constexpr int kScaleFactorCount = 14;
  // The DPI at which the UI scale is 100 %, and what SystemDpi answers without a screen.
  static constexpr int kDefaultDpi = 96;

  ~TGraphPort() override = default;

  // A window mode was set successfully.
  virtual bool IsOpen() const = 0;
  // Saves the main window's metrics into the preferences and releases the screen.
  virtual void Close() = 0;
  // Switches the main window to the windowed or full-screen mode the preferences ask for.
  virtual void ApplyWindowedModePreference() = 0;

  // ---- the windows' side: their back buffers and presenting them. Without a window system's
  // port there is no main window, no surface is made and nothing is presented.
  // The application's main window in windowed or full-screen mode; null in the plug-in.
  virtual TWindow* MainWindow() const { return nullptr; }
  // A new surface of that pixel size, or null.
  virtual TPtr<TSurface> CreateSurface(const TPointT<int>& size) { return {}; }
  // Copies the rectangles (UI units) of the window's back buffer into the window.
  virtual void BlitDirtyRects(TWindow* window, const std::vector<TRectT<int>>& rects) {}
  // Remembers the main window's placement in the preferences.
  virtual void SaveWindowMetrics() {}
  // The screens changed (resolution, arrangement, DPI).
  virtual void OnDisplayChanged() {}
  // The UI scale (n, 8) the preferences ask for.
  TRatio GetUIScaleFactor() const;

  // Frames per second, as the frame loops measure them.
  float MeasuredFrameRate() const { return mMeasuredFrameRate; }
  void SetMeasuredFrameRate(float framesPerSecond) { mMeasuredFrameRate = framesPerSecond; }

  // The largest factor whose nominal DPI (96 × its percentage) does not exceed the DPI;
  // kScale100 below 108.
  static TScaleFactor ScaleFactorForDpi(int dpi);
  // (n, 8) by the factor; kScaleAuto takes the factor of the cached system DPI (measured
  // first when not yet known); a value outside the enumeration gives (8, 8).
  static TRatio ScaleRatioForFactor(int factor);
  // Logical pixels per inch of the screen; kDefaultDpi without a screen, and never less.
  static int SystemDpi();
  // The next automatic choice measures the system DPI again (after a display change, or when
  // the HiDPI preference changed).
  static void ForgetCachedSystemDpi();

private:
  float mMeasuredFrameRate = 0.0f;
};

template <>
struct TEnumValueNames<TGraphPort::TScaleFactor> {
  static TObservableEnumBase::TNames Names();
};
