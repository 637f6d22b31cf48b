#pragma once

// TAudioPluginInfo: what the plug-in cache knows of one plug-in: its identifiers, where its
// file was last found, its kind and names, and the user's per-plug-in settings. It is a row of
// the cache, an entry of the host's plug-in lists, and hands its processing settings to
// TAudioPlugin::Open.

#include "base/text/String.h"
#include "model/devices/AudioPlugin.h"

struct TAudioPluginInfo {
  // The first part of the file identifier: what the back end derives from the path (the file
  // name for VST2, the bundle name for VST3).
  TString mFileName;
  // The plug-in inside a container file; empty for single plug-ins.
  TString mSubIdentifier;
  // The plug-in's unique name, which documents store to find it again.
  TString mDocumentIdentifier;
  TString mLocalFilePath;
  bool mIsBridged = false;
  TString mPresetPath;
  TString mBankPath;
  bool mIsSynth = false;
  bool mIsVisible = true;
  bool mIsFavorite = false;
  bool mIsDpiAware = true;
  TString mDisplayName;
  TString mShortDisplayName;
  TString mFavoriteDisplayName;
  bool mNeedsStaticProcessingBuffer = false;
  bool mEnableAutoSuspending = true;
  bool mSupportsMultiProcessors = true;

  // The file name, then "/" and the sub identifier when there is one.
  TString FileIdentifier() const;
  // Splits at the first "/": the file name before it, the rest the sub identifier.
  void SetFileIdentifier(const TString& identifier);
  // The settings TAudioPlugin::Open copies into the instance.
  TAudioPluginCachedSettings CachedSettings() const;
};
