/*
 * Registers the preference document classes and brings the two singletons up and down. Creation is
 * two steps, CreateInstance and then OnCreated; teardown destroys the registry while the
 * preferences it edits still exist.
 */
#include "devices/native/NativeDevicesModule.h"

#include "devices/native/KorvaneTrackDevicePrefs.h"
#include "devices/native/KorvaneTrackDspsFactory.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"

void RegisterNativeDeviceDocumentTypes() {
  RegisterDocumentClass<TKorvaneTrackDevicePrefs>(TString(u"TKorvaneTrackDevicePrefs"));
  // The list is a document class of its own, so it is registered under its full templated name.
  RegisterDocumentClass<TDocumentList<TKorvaneTrackDevicePrefs>>(TString(u"TDocumentList<TKorvaneTrackDevicePrefs>"));
}

TKorvaneTrackDspsPrefs* CreateNativeDevicePrefs() {
  TKorvaneTrackDspsPrefs* prefs = TKorvaneTrackDspsPrefs::CreateInstance();
  prefs->OnCreated();
  return prefs;
}

TKorvaneTrackDspsFactory* CreateNativeDeviceRegistry() {
  TKorvaneTrackDspsFactory* registry = TKorvaneTrackDspsFactory::CreateInstance();
  registry->OnCreated();
  return registry;
}

void ReleaseNativeDeviceSingletons() {
  TKorvaneTrackDspsFactory::DestroyInstance();
  TKorvaneTrackDspsPrefs::DestroyInstance();
}
