/*
 * Registers the five values of a favourite entry as XML members that are both read and written; a
 * fresh entry has the identifier "unknown", no preset name and a cleared favourite flag.
 */
#include "devices/native/KorvaneTrackDevicePrefs.h"

#include "document/NamingRules.h"

TKorvaneTrackDevicePrefs::TKorvaneTrackDevicePrefs()
    : mIdentifier(TString(u"unknown")), mFavoriteDisplayName(TString(u"Unknown")) {
  AddObservableMember(mIdentifier, LUMBO_MEMBER_ELEMENT_NAME(mIdentifier), kXmlReadWrite);
  AddObservableMember(mIsFavorite, LUMBO_MEMBER_ELEMENT_NAME(mIsFavorite), kXmlReadWrite);
  AddObservableMember(mFavoriteDisplayName, LUMBO_MEMBER_ELEMENT_NAME(mFavoriteDisplayName), kXmlReadWrite);
  AddObservableMember(mPresetDisplayName, LUMBO_MEMBER_ELEMENT_NAME(mPresetDisplayName), kXmlReadWrite);
  AddObservableMember(mPresetLibrary, LUMBO_MEMBER_ELEMENT_NAME(mPresetLibrary), kXmlReadWrite);
  InitTypeName();
}

