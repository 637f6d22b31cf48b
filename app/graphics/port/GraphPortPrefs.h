#pragma once

// TGraphPortPrefs: the display, window, frame-pacing, keyboard, mouse and general application
// preferences that the windowing and graphics layers read. A document node and an instance
// singleton, created by the windowing start-up before anything reads it; the application
// preferences ("Config.xml", ApplicationPreferences.h) hold it as their child element
// "GraphPortPrefs", so it is loaded and saved with that file.
//
// Every member is bound to the XML (read and written) and never recorded for undo. The element
// order is the member order below, each group led by a comment with its title: "DPI scaling",
// "Window Metrics", "Window Performance", "Keyboard Handling", "Mouse Handling",
// "Application Prefs". Empty lists are left out of written files, as the writer does for every
// list.
//
// Positions are screen pixels, (-1, -1) meaning none; sizes are UI units. The default windowed
// size is 95 % × 90 % of the work area at the origin, in the UI units of the automatic scale.
//
// After loading, the window metrics are checked against the screen: a position outside the
// work area of its nearest monitor is forgotten, and a size larger than the desktop's work area
// is cut to it (both as stored, UI units against pixels). While the screen is unknown nothing
// is checked: the saved placement stays. When the graph port is open, the loaded windowed mode
// is applied (GraphPort.cpp). Every saved file says false for "ApplicationStartsFirstTime".
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/graphics/port/UiScale.h"
#include "base/globals/GlobalStorageSlots.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"

class TGraphPortPrefs : public TSingleton<TGraphPortPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotGraphPortPrefs;

  using TStringList = TObservableList<TObservableBaseType<TString>>;

  TGraphPortPrefs();

  void OnAfterLoading(bool succeeded) override;
  void OnBeforeSaving() override;

  // DPI scaling
  TObservableBaseType<bool> mEnableHiDPIDisplay;
  TObservableEnum<TUiScale::TScaleFactor> mUIScaleFactor;
  // Window Metrics
  TObservableBaseType<bool> mWindowedMode;
  TObservableBaseType<TPointT<int>> mWindowedModePosition;
  TObservableBaseType<TPointT<int>> mWindowedModeSize;
  TObservableBaseType<bool> mWindowedModeIsMaximized;
  TObservableBaseType<TPointT<int>> mFullScreenMonitorMatchPos;
  // Window Performance
  TObservableBaseType<bool> mVisualEffects;
  TObservableBaseType<bool> mEnableExternEditorKeyboardAccess;
  TObservableBaseType<bool> mApplyFrameRate;
  TObservableBaseType<int> mMaxFrameRate;
  TObservableBaseType<bool> mForceUsingSystemWindowDecorations;
  TObservableBaseType<bool> mCompatibilityBlitMode;
  // Keyboard Handling
  TObservableBaseType<bool> mOverrideSystemShortcuts;
  TObservableBaseType<bool> mUseRightSideModifiersAsMappableKeys;
  TObservableBaseType<bool> mCapsLockKeyWorkaround;
  // Mouse Handling
  TObservableBaseType<bool> mApplyMouseWheelAcceleration;
  // Application Prefs
  TStringList mRecentFiles;
  TStringList mRecentLoadedFiles;
  TStringList mRecentSavedFiles;
  TStringList mDisabledScriptingTools;
  TObservableBaseType<bool> mWarnAboutUnsavedDocumentChanges;
  TObservableBaseType<bool> mQuitAndSaveBackupOnFatalError;
  TObservableBaseType<bool> mApplicationStartsFirstTime;

  // Not stored: notified (2, then 3) when the system DPI of the automatic scale changed.
  TObservableBang mSystemDpiChanged;

  // The windowed size a new set of preferences starts with on the current screen.
  static TPointT<int> DefaultWindowedModeSize();

private:
  void CheckWindowMetricsAgainstScreen();
};
