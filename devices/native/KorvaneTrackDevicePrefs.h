#pragma once

// TKorvaneTrackDevicePrefs: one favourite entry of the native device preferences. With an
// empty preset display name it makes the kind named by mIdentifier (its device name, "Filter
// 2") a favourite shown under mFavoriteDisplayName; with one it makes that preset of the kind
// (display name and library) a favourite. Saved, not undoable; GUI thread.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TKorvaneTrackDevicePrefs : public TDocumentNode {
public:
  TKorvaneTrackDevicePrefs();

  TObservableBaseType<TString> mIdentifier;
  TObservableBaseType<bool> mIsFavorite{false};
  TObservableBaseType<TString> mFavoriteDisplayName;
  TObservableBaseType<TString> mPresetDisplayName;
  TObservableBaseType<TString> mPresetLibrary;
};
