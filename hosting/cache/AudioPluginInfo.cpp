/*
 * Joins and splits the two-part file identifier and copies the processing settings into the form a
 * plug-in instance takes.
 */
#include "hosting/cache/AudioPluginInfo.h"

TString TAudioPluginInfo::FileIdentifier() const {
  if (mSubIdentifier.IsEmpty()) {
    return mFileName;
  }
  return mFileName + TString(u"/") + mSubIdentifier;
}

// "Shell/Lead/2" gives the file name "Shell" and the sub identifier "Lead/2". Without a slash the
// old sub identifier is cleared, so none is left over from earlier use.
void TAudioPluginInfo::SetFileIdentifier(const TString& identifier) {
  const int slash = identifier.FindChar(u'/');
  if (slash < 0) {
    mFileName = identifier;
    mSubIdentifier = TString();
    return;
  }
  mFileName = identifier.SubString(0, slash);
  mSubIdentifier = identifier.SubString(slash + 1);
}

TAudioPluginCachedSettings TAudioPluginInfo::CachedSettings() const {
  TAudioPluginCachedSettings settings;
  settings.mDpiAware = mIsDpiAware;
  settings.mNeedsStaticProcessingBuffer = mNeedsStaticProcessingBuffer;
  settings.mAutoSuspend = mEnableAutoSuspending;
  settings.mSupportsMultiProcessors = mSupportsMultiProcessors;
  settings.mBankFolder = mBankPath;
  settings.mPresetFolder = mPresetPath;
  return settings;
}
