#pragma once

// TGraphPort: the gateway between the drawing code and the screen, one per plug-in instance.
// It creates the surfaces (window back buffers and offscreen images), loads image files into
// surfaces, presents finished back buffers in windows, hands out the font engine's fonts, and
// answers the UI scale and the windowed or full-screen state of the main window. All drawing
// code reaches it through Instance; RegisterGraphPort (GraphPortImpl.h) makes it.
//
// It is an interface with little behaviour of its own: the back ends make the surfaces, present
// them and switch the window modes (app/platform/x11, app/platform/headless), the software port
// imports images (app/graphics/software/PixelCopyGraphPort.h), the font engine's fonts are
// forwarded (app/graphics/fonts/GraphPortFonts.cpp), and the UI scale factor with the system
// DPI and the early read of "Config.xml" is TUiScale's (UiScale.h), whose names the port
// repeats:
//
//   TGraphPort::ScaleRatioForFactor(TGraphPort::kScale200)   (16, 8)
//   TGraphPort::ScaleFactorForDpi(108)                       kScale112 ("112.5%")
//
// The port watches two preferences (TGraphPortPrefs, when they exist at construction): a
// changed UI scale flushes the image caches; a changed HiDPI switch forgets the cached system
// DPI and flushes them too.
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/graphics/port/UiScale.h"
#include "base/core/Ptr.h"
#include "base/globals/GlobalStorageSlots.h"
#include "base/globals/Singleton.h"
#include "base/values/Decibels.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <functional>
#include <vector>

class TFont;
class TObservable;
class TString;
class TSurface;
class TWindow;
struct TFontDescription;
struct _XDisplay;
template <class TOwner>
class TForwardingObserver;

class TGraphPort : public TSingleton<TGraphPort> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotGraphPort;

  // The UI scale factor (UiScale.h) under the port's names.
  using TScaleFactor = TUiScale::TScaleFactor;
  using enum TUiScale::TScaleFactor;
  static constexpr int kScaleFactorCount = TUiScale::kScaleFactorCount;
  static constexpr int kDefaultDpi = TUiScale::kDefaultDpi;

  enum TWindowMode : int {
    kWindowed = 0,
    kFullscreen = 1,
    kNoWindowMode = 2,
  };

  // Called after a surface lost its contents and was made anew (after a display change).
  using TLostCallback = std::function<void()>;

  TGraphPort();
  ~TGraphPort() override;

  // ---- the port's slots
  // A window mode was set successfully and is not kNoWindowMode.
  virtual bool IsOpen() const = 0;
  virtual int WindowMode() const = 0;
  // Switches the main window to windowed (0) or full screen (1).
  virtual void SetWindowMode(int mode) = 0;
  virtual TWindow* MainWindow() const = 0;
  // The X11 connection the surfaces are presented through; null without a display.
  virtual _XDisplay* Display() const = 0;
  // The display's settings or DPI changed.
  virtual void OnDisplayChanged() = 0;
  // Drops converted images so that they are rebuilt.
  virtual void FlushImageCaches() = 0;
  // A new surface of that pixel size, unlocked, or null.
  virtual TPtr<TSurface> CreateSurface(const TPointT<int>& size) = 0;
  // A new surface, locked and cleared to black; throws TReadableException on failure. Callers
  // pass 0 or 1 as the flag.
  virtual TPtr<TSurface> CreateOffscreenSurface(const TPointT<int>& size, int flag, TLostCallback lostCallback) = 0;
  // The image file as a locked surface in the screen's format.
  virtual TPtr<TSurface> LoadImageSurface(const TString& path, int flag, TLostCallback lostCallback,
                                          bool ignoreAlpha) = 0;
  // Copies the dirty parts (logical rectangles) of the window's back buffer into the window.
  virtual void BlitDirtyRects(TWindow& window, const std::vector<TRectT<int>>& rects) = 0;
  // Copies a surface rectangle (the surface's logical units) to the logical position in the
  // window, stretched when the sizes differ.
  virtual void BlitToWindow(TWindow& window, const TPointT<int>& position, TSurface& surface,
                            const TRectT<int>& sourceRect) = 0;
  // The font engine's fonts; null while there is no font engine.
  virtual TPtr<TFont> Font(int role);
  virtual TPtr<TFont> FontWithSize(int role, const TPointT<int>& size);
  virtual TPtr<TFont> CreateFontFromDescription(const TFontDescription& description, bool scalesWithUI);
  virtual TPtr<TFont> CreateFontFromFile(const TString& path, const TPointT<int>& size, bool antiAlias,
                                         bool scalesWithUI);
  // Releases the display's objects; the port stays alive with no window mode.
  virtual void ReleaseDisplay() = 0;

  // SaveWindowMetrics, ReleaseDisplay, then the main window is released. (Virtual only so
  // that test ports can watch the application call them.)
  virtual void Close();
  // Switches the main window to the windowed or full-screen mode the preferences ask for, and
  // stores the mode that resulted (a refused full-screen switch shows as windowed). Without a
  // main window there is nothing to switch and the preference stays.
  virtual void ApplyWindowedModePreference();
  // Stores the main window's placement of the current mode in the preferences.
  void SaveWindowMetrics();

  // (n, 8) of the preferred factor; before the port is open, the first call reads the factor
  // from "Config.xml" (once per process).
  TRatio GetUIScaleFactor() { return TUiScale::PreferredRatio(IsOpen()); }

  // Frames per second, as the frame loops measure them.
  float MeasuredFrameRate() const { return mMeasuredFrameRate; }
  void SetMeasuredFrameRate(float framesPerSecond) { mMeasuredFrameRate = framesPerSecond; }

  // The UI scale's answers (UiScale.h).
  static TScaleFactor ScaleFactorForDpi(int dpi) { return TUiScale::ScaleFactorForDpi(dpi); }
  static TRatio ScaleRatioForFactor(int factor) { return TUiScale::ScaleRatioForFactor(factor); }
  static int SystemDpi() { return TUiScale::SystemDpi(); }

protected:
  // The main window; empty in the plug-in, where the editor lives in a host window.
  TPtr<TWindow> mMainWindow;

private:
  static void OnScaleFactorChanged(TGraphPort* port, TObservable* sender, int code);
  static void OnHiDpiChanged(TGraphPort* port, TObservable* sender, int code);

  TPtr<TForwardingObserver<TGraphPort>> mScaleObserver;
  TPtr<TForwardingObserver<TGraphPort>> mHiDpiObserver;
  float mMeasuredFrameRate = 0.0f;
};
