/*
 * Sets the defaults of the window, input and application preferences, registers them for reading
 * and writing as XML, and fits saved window metrics to the present screen. The constructor
 * initialises the values before it registers them. After a load, OnAfterLoading calls
 * CheckWindowMetricsAgainstScreen before an open port applies the windowed mode, so the port works
 * with corrected metrics.
 */
#include "app/graphics/port/GraphPortPrefs.h"

#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "document/NamingRules.h"

namespace {

// Marks "no position stored". The screen check leaves it alone and writes it in place of a
// position that is off screen.
constexpr TPointT<int> kNoWindowPosition{-1, -1};

}  // namespace

TGraphPortPrefs::TGraphPortPrefs()
    : mEnableHiDPIDisplay(true),
      mUIScaleFactor(TUiScale::kScaleAuto),
      mWindowedMode(true),
      mWindowedModePosition(kNoWindowPosition),
      mWindowedModeSize(DefaultWindowedModeSize()),
      mWindowedModeIsMaximized(false),
      mFullScreenMonitorMatchPos(TPointT<int>(0, 0)),
      mVisualEffects(true),
      mEnableExternEditorKeyboardAccess(false),
      mApplyFrameRate(true),
      mMaxFrameRate(60),
      mForceUsingSystemWindowDecorations(false),
      mCompatibilityBlitMode(true),
      mOverrideSystemShortcuts(false),
      mUseRightSideModifiersAsMappableKeys(false),
      mCapsLockKeyWorkaround(false),
      mApplyMouseWheelAcceleration(true),
      mWarnAboutUnsavedDocumentChanges(true),
      mQuitAndSaveBackupOnFatalError(true),
      mApplicationStartsFirstTime(true) {
  // The element name is made from the string passed in, not from the C++ identifier, so changing a
  // string can change the name under which the value is stored.
  const auto value = [this](TSerializable& member, const char16_t* memberName) {
    AddObservableMember(member, MemberNameToElementName(memberName), kXmlReadWrite);
  };
  const auto list = [this](TObservableListBase& member, const char16_t* memberName) {
    AddObservableListMember(member, MemberNameToElementName(memberName), kXmlReadWrite);
  };

  // Headings are added ahead of the members they describe. A new preference needs its own call in
  // the fitting group, as declaring the member does not register it.
  AddXmlComment(TString(u"DPI scaling"));
  value(mEnableHiDPIDisplay, u"mEnableHiDPIDisplay");
  value(mUIScaleFactor, u"mUIScaleFactor");

  AddXmlComment(TString(u"Window Metrics"));
  value(mWindowedMode, u"mWindowedMode");
  value(mWindowedModePosition, u"mWindowedModePosition");
  value(mWindowedModeSize, u"mWindowedModeSize");
  value(mWindowedModeIsMaximized, u"mWindowedModeIsMaximized");
  value(mFullScreenMonitorMatchPos, u"mFullScreenMonitorMatchPos");

  AddXmlComment(TString(u"Window Performance"));
  value(mVisualEffects, u"mVisualEffects");
  value(mEnableExternEditorKeyboardAccess, u"mEnableExternEditorKeyboardAccess");
  value(mApplyFrameRate, u"mApplyFrameRate");
  value(mMaxFrameRate, u"mMaxFrameRate");
  value(mForceUsingSystemWindowDecorations, u"mForceUsingSystemWindowDecorations");
  value(mCompatibilityBlitMode, u"mCompatibilityBlitMode");

  AddXmlComment(TString(u"Keyboard Handling"));
  value(mOverrideSystemShortcuts, u"mOverrideSystemShortcuts");
  value(mUseRightSideModifiersAsMappableKeys, u"mUseRightSideModifiersAsMappableKeys");
  value(mCapsLockKeyWorkaround, u"mCapsLockKeyWorkaround");

  AddXmlComment(TString(u"Mouse Handling"));
  value(mApplyMouseWheelAcceleration, u"mApplyMouseWheelAcceleration");

  AddXmlComment(TString(u"Application Prefs"));
  list(mRecentFiles, u"mRecentFiles");
  list(mRecentLoadedFiles, u"mRecentLoadedFiles");
  list(mRecentSavedFiles, u"mRecentSavedFiles");
  list(mDisabledScriptingTools, u"mDisabledScriptingTools");
  value(mWarnAboutUnsavedDocumentChanges, u"mWarnAboutUnsavedDocumentChanges");
  value(mQuitAndSaveBackupOnFatalError, u"mQuitAndSaveBackupOnFatalError");
  value(mApplicationStartsFirstTime, u"mApplicationStartsFirstTime");

  InitTypeName();
}

// Runs from the constructor's initialiser list, so it must not read members that are initialised
// later. The scale comes from the system DPI and not from mUIScaleFactor.
TPointT<int> TGraphPortPrefs::DefaultWindowedModeSize() {
  const TRectT<int> area = GetScreenWorkArea(TPointT<int>(0, 0));
  // Takes 95 % of the width and 90 % of the height: 1920 by 1080 gives 1824 by 972 before scaling.
  // Multiplying first matters, since 19 / 20 alone is 0 in integers.
  const TPointT<int> pixels(area.mWidth * 19 / 20, area.mHeight * 18 / 20);
  const TRatio automaticScale =
      TUiScale::ScaleRatioForFactor(TUiScale::ScaleFactorForDpi(TUiScale::SystemDpi()));
  return ScaleByRatio(pixels, automaticScale);
}

// Cleared just before the values are written, so that a start which loads the saved file no longer
// counts as the first.
void TGraphPortPrefs::OnBeforeSaving() { mApplicationStartsFirstTime.SetValue(false); }

void TGraphPortPrefs::CheckWindowMetricsAgainstScreen() {
  // Against an unknown screen every saved placement would look wrong.
  if (!IsScreenKnown()) {
    return;
  }
  const TPointT<int> position = mWindowedModePosition.Value();
  // Tests only the stored point, not the whole window, against the work area found for it. The
  // marker is excluded first, as it is no real place.
  if (position != kNoWindowPosition && !GetScreenWorkArea(position).ContainsPoint(position)) {
    mWindowedModePosition.SetValue(kNoWindowPosition);
  }
  // The size is limited by the whole desktop, each axis on its own: 3000 by 900 on a 1920 by 1080
  // desktop becomes 1920 by 900. A size that fits is not written back.
  const TRectT<int> desktop = GetDesktopWorkArea();
  TPointT<int> size = mWindowedModeSize.Value();
  if (size.mX > desktop.mWidth) {
    size.mX = desktop.mWidth;
    mWindowedModeSize.SetValue(size);
  }
  if (size.mY > desktop.mHeight) {
    // size still holds a width cut above, so storing it here keeps both limits.
    size.mY = desktop.mHeight;
    mWindowedModeSize.SetValue(size);
  }
}
