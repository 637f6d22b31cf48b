#pragma once

// TAudioPluginDeviceFactory: makes the hosted plug-ins insertable devices of the instance. It
// keeps the device factory's kinds under the ten plug-in paths ("Audio/Effects/VST",
// "Audio/Generators/VST3", ...) in step with the plug-in host's cached lists, gives the device
// factory a creator for plug-ins a song names but the host does not know, and makes the plug-in
// devices' views (their audio devices come from the player's device factory).
//
//   TAudioPluginDeviceFactory::CreateInstance()->OnCreated();   // the API start-up
//
// A kind's descriptions appear once the host reports a change of its list (code 3); the
// constructor publishes none. A device whose path matches no plug-in path exactly (only
// ignoring case) has no kind: it is named by its identifier alone and never opens a plug-in.
// GUI thread only.

#include "app/events/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "model/devices/DeviceDescription.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <vector>

class TAudioPluginDevice;
class TFilterDevice;
class TFilterDeviceView;
class TObservable;
struct TAudioPluginInfo;

class TAudioPluginDeviceFactory : public TSingleton<TAudioPluginDeviceFactory>, public TGuiObject {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotAudioPluginDeviceFactory;
  static constexpr int kPluginKindCount = 5;
  static constexpr const char16_t* kDocumentClassName = u"TAudioPluginDevice";

  // Registers with the view, audio device and document factories and the host that exist.
  TAudioPluginDeviceFactory();
  ~TAudioPluginDeviceFactory() override;

  // The kind whose effect or instrument path equals the path exactly; -1 for none.
  static int PluginKindOfPath(const TString& path);
  // The description of one cached plug-in under the path.
  static TDeviceDescription DescriptionOf(const TAudioPluginInfo& entry, const TString& path);
  // The host's cached entries of the kind and role as the device factory's kinds.
  static void RepublishKind(int kind, bool generators);

  // The creators, as the factories call them.
  static TPtr<TFilterDevice> CreateCachedPluginDevice();
  static TPtr<TFilterDevice> CreateMissingPluginDevice();
  static TPtr<TFilterDeviceView> CreatePluginDeviceView(TFilterDevice* device);

private:
  void OnEffectsChanged(TObservable* sender, int code);
  void OnGeneratorsChanged(TObservable* sender, int code);
  void OnKindChanged(TObservable* sender, int code, bool generators);
};
