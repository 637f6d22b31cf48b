#pragma once

// The start-up and finalisation steps of the native devices: their document types, and the
// two per-instance singletons (the preferences first, then the registry, which edits them).
// Each Create* registers the slot's creator and destroyer, so that every later instance gets
// its own, and builds the object for the current instance. The device factory must exist.
// Threads: the thread that sets up and finalises the instance, no audio running.

class TKorvaneTrackDspsFactory;
class TKorvaneTrackDspsPrefs;

void RegisterNativeDeviceDocumentTypes();
TKorvaneTrackDspsPrefs* CreateNativeDevicePrefs();
TKorvaneTrackDspsFactory* CreateNativeDeviceRegistry();
// The registry first, then the preferences, each only when its slot holds one.
void ReleaseNativeDeviceSingletons();
