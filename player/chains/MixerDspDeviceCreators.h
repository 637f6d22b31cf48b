#pragma once

// The audio device factory's creators for the fixed mixer devices at the start of track and
// sample effect chains: each makes the audio device of a mixer document of exactly its kind
// (a derived mixer never reaches the creator of its base) and answers null for any other. The
// player module registers them where it makes the factory, beside the plug-in devices' creator.

class TDspDevice;
class TFilterDevice;
class TPlayerDspDeviceFactory;

TDspDevice* CreateTrackMixerDspDevice(TFilterDevice* document, int flag);
TDspDevice* CreateGroupTrackMixerDspDevice(TFilterDevice* document, int flag);
TDspDevice* CreateMasterTrackMixerDspDevice(TFilterDevice* document, int flag);
TDspDevice* CreateSendTrackMixerDspDevice(TFilterDevice* document, int flag);
TDspDevice* CreateSampleMixerDspDevice(TFilterDevice* document, int flag);

// Registers the five under their documents' class names.
void RegisterMixerDspDeviceCreators(TPlayerDspDeviceFactory& factory);
