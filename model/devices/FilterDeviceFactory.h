#pragma once

// TFilterDeviceFactory: the per-instance registry of every device kind that can be put into a
// chain: the native effects and meta devices, each hosted plug-in (per plug-in format, as
// effect and as generator) and the sample modulation devices. Each kind is one
// TDeviceDescription filed under a device path ("Audio/Effects/Native"). The factory creates
// devices by path and name, lists the kinds below a path (device lists, menus; chains ask which
// classes they accept), and lets a path's owner change the user-facing properties of its kinds
// through handlers it registers. Observers of a path hear of every change at or below it.
//
// The factory knows no kind itself: the native device registry, the plug-in host and the
// modulation device registry fill it. It is created by the registration of the device
// document types; a thin handle on one counted TFilterDeviceFactoryImpl.
//
//   TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
//   factory->RegisterDevices(nativeKinds, TString(u"Audio/Effects/Native"));
//   TPtr<TFilterDevice> device = factory->CreateDevice(TString(u"Audio/Effects"), TString(u"Filter 2"),
//   false);
//
// "Below a path" means PathMatches (DeviceDescription.h). The factory has no lock: everything
// runs on the thread that owns the documents, and observers are called from the changing
// operation.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "model/ModelGlobalStorageSlots.h"
#include "base/text/String.h"
#include "model/devices/DeviceDescription.h"
#include "model/devices/FilterDeviceFactoryImpl.h"

#include <vector>

class TFilterDeviceFactory : public TSingleton<TFilterDeviceFactory> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFilterDeviceFactory;

  TFilterDeviceFactory();
  ~TFilterDeviceFactory() override;

  // Replaces the kinds below the path by the given ones (appended in their order), then tells
  // the list observers at and above the path.
  void RegisterDevices(const std::vector<TDeviceDescription>& descriptions, const TString& path);
  // The kinds below the path, in registration order.
  std::vector<TDeviceDescription> GetDevices(const TString& path) const;
  // The distinct type names of the kinds below the path, in order of first appearance.
  std::vector<TString> GetDeviceTypeNames(const TString& path) const;
  // With a type name: some kind below the path has that type name; else one has that name.
  bool HasDevice(const TDeviceDescription& description, const TString& path) const;
  // The kind with exactly this path and name, else the first whose name and path match
  // ignoring case (its path equal, or below the given one: "Audio/Effects" finds the native
  // kinds of "Audio/Effects/Native"). Its creator's device, else, when asked, the device of
  // the path's fallback creator; null otherwise. A creator's TReadableException becomes an
  // error status message and null.
  TPtr<TFilterDevice> CreateDevice(const TString& path, const TString& name, bool useFallback);
  // The path, name and display names of the kind being made; empty outside a creator.
  const TDeviceCreationContext& GetCreationContext() const { return mpImpl->GetCreationContext(); }

  // Adds the observer under the path and calls its list callback at once with GetDevices.
  void AddObserver(const TDeviceListCallback& listCallback,
                   const TDeviceDescriptionCallback& descriptionCallback, const TString& path);
  // Removes the first entry under exactly that path whose callbacks carry the same contexts.
  void RemoveObserver(const TDeviceListCallback& listCallback,
                      const TDeviceDescriptionCallback& descriptionCallback, const TString& path);

  // The observers registered under every path.
  int ObserverCount() const { return mpImpl->ObserverCount(); }

  // Insert or replace the entry of exactly that path.
  void SetFallbackCreator(const TString& path, const TDeviceFallbackCreator& creator);
  void SetNameHandler(const TString& path, const TDeviceNameHandler& handler);
  void SetVisibilityHandler(const TString& path, const TDeviceVisibilityHandler& handler);
  void SetFavoriteHandler(const TString& path, const TDeviceFavoriteHandler& handler);
  bool HasNameHandler(const TString& path) const { return mpImpl->HasNameHandler(path); }
  bool HasVisibilityHandler(const TString& path) const { return mpImpl->HasVisibilityHandler(path); }
  bool HasFavoriteHandler(const TString& path) const { return mpImpl->HasFavoriteHandler(path); }

  // When the handler of the description's path accepts the change and the kind is still
  // registered: the stored record changes (display name for which 0, short name 1, favourite
  // name 2, nothing else for other values), its description observers are told, true.
  // False and nothing changed otherwise.
  bool ChangeName(const TDeviceDescription& description, int which, const TString& text);
  bool ChangeVisibility(const TDeviceDescription& description, int value);
  // With an empty first key text, the kind's own favourite flag and favourite name; else the
  // preset key is added (once) or removed.
  bool ChangeFavorite(const TDeviceDescription& description, bool flag, const TString& text,
                      const TDeviceKey& presetKey);

private:
  TPtr<TFilterDeviceFactoryImpl> mpImpl;
};

// The distinct type names of the kinds the instance's factory holds below the path, sorted by
// UTF-16 units; empty without a factory. Chains that accept every effect kind take them as the
// element classes of their device lists.
std::vector<TString> SortedDeviceTypeNames(const TString& path);
// The element classes of a chain with fixed mixers: the type names below the path that name a
// class, and the mixers' classes, sorted and each once.
std::vector<TString> ChainDeviceClassNames(const TString& path, const std::vector<TString>& mixerClasses);
// Some kind below the path in the instance's factory is the device's: by class name when the
// kind has one, else by name. False without a factory.
bool IsDeviceKindRegistered(const TFilterDevice& device, const TString& path);
