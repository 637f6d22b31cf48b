/*
 * Passes each factory call on to one implementation object, which holds the kinds, observers and
 * handlers, and adds free functions that query the singleton for chains. The free functions cope
 * with a missing factory, so they can be called before it exists. They work on lists returned by
 * value; sorting and filtering them leaves the registration order inside the factory as it is.
 */
#include "model/devices/FilterDeviceFactory.h"

#include "base/text/TextOrdering.h"
#include "document/ClassNames.h"
#include "model/devices/FilterDevice.h"

#include <algorithm>

// The implementation is created together with the handle, so the forwarding methods use mpImpl
// without a null test.
TFilterDeviceFactory::TFilterDeviceFactory() : mpImpl(new TFilterDeviceFactoryImpl()) {}

TFilterDeviceFactory::~TFilterDeviceFactory() = default;

void TFilterDeviceFactory::RegisterDevices(const std::vector<TDeviceDescription>& descriptions,
                                           const TString& path) {
  mpImpl->RegisterDevices(descriptions, path);
}

std::vector<TDeviceDescription> TFilterDeviceFactory::GetDevices(const TString& path) const {
  return mpImpl->GetDevices(path);
}

std::vector<TString> TFilterDeviceFactory::GetDeviceTypeNames(const TString& path) const {
  return mpImpl->GetDeviceTypeNames(path);
}

bool TFilterDeviceFactory::HasDevice(const TDeviceDescription& description, const TString& path) const {
  return mpImpl->HasDevice(description, path);
}

TPtr<TFilterDevice> TFilterDeviceFactory::CreateDevice(const TString& path, const TString& name,
                                                       bool useFallback) {
  return mpImpl->CreateDevice(path, name, useFallback);
}

void TFilterDeviceFactory::AddObserver(const TDeviceListCallback& listCallback,
                                       const TDeviceDescriptionCallback& descriptionCallback,
                                       const TString& path) {
  mpImpl->AddObserver(listCallback, descriptionCallback, path);
}

void TFilterDeviceFactory::RemoveObserver(const TDeviceListCallback& listCallback,
                                          const TDeviceDescriptionCallback& descriptionCallback,
                                          const TString& path) {
  mpImpl->RemoveObserver(listCallback, descriptionCallback, path);
}

void TFilterDeviceFactory::SetFallbackCreator(const TString& path, const TDeviceFallbackCreator& creator) {
  mpImpl->SetFallbackCreator(path, creator);
}

void TFilterDeviceFactory::SetNameHandler(const TString& path, const TDeviceNameHandler& handler) {
  mpImpl->SetNameHandler(path, handler);
}

void TFilterDeviceFactory::SetVisibilityHandler(const TString& path,
                                                const TDeviceVisibilityHandler& handler) {
  mpImpl->SetVisibilityHandler(path, handler);
}

void TFilterDeviceFactory::SetFavoriteHandler(const TString& path, const TDeviceFavoriteHandler& handler) {
  mpImpl->SetFavoriteHandler(path, handler);
}

bool TFilterDeviceFactory::ChangeName(const TDeviceDescription& description, int which, const TString& text) {
  return mpImpl->ChangeName(description, which, text);
}

bool TFilterDeviceFactory::ChangeVisibility(const TDeviceDescription& description, int value) {
  return mpImpl->ChangeVisibility(description, value);
}

bool TFilterDeviceFactory::ChangeFavorite(const TDeviceDescription& description, bool flag,
                                          const TString& text, const TDeviceKey& presetKey) {
  return mpImpl->ChangeFavorite(description, flag, text, presetKey);
}

std::vector<TString> SortedDeviceTypeNames(const TString& path) {
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return {};
  }
  // An empty type name, from kinds registered without a class, stays in this list;
  // ChainDeviceClassNames filters it out.
  std::vector<TString> typeNames = factory->GetDeviceTypeNames(path);
  std::sort(typeNames.begin(), typeNames.end(),
            [](const TString& a, const TString& b) { return CompareStrings(a, b) < 0; });
  return typeNames;
}

std::vector<TString> ChainDeviceClassNames(const TString& path, const std::vector<TString>& mixerClasses) {
  std::vector<TString> classes;
  if (const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    // Kinds registered without a class name name no class.
    for (const TString& typeName : factory->GetDeviceTypeNames(path)) {
      if (!typeName.IsEmpty()) {
        classes.push_back(typeName);
      }
    }
  }
  // Added outside the factory test, so without a factory the result still names the mixers'
  // classes.
  classes.insert(classes.end(), mixerClasses.begin(), mixerClasses.end());
  std::sort(classes.begin(), classes.end(), [](const TString& a, const TString& b) { return CompareStrings(a, b) < 0; });
  // std::unique removes equal neighbours only, so the sort above has to come first. Kinds {B, A}
  // with mixers {A} become A, B, A, then A, A, B, and finally A, B.
  classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
  return classes;
}

// Tells whether a device's kind is registered at or below the path, which can change while the
// device exists, as RegisterDevices replaces kinds.
bool IsDeviceKindRegistered(const TFilterDevice& device, const TString& path) {
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return false;
  }
  // The dynamic type is used, so an object of a derived class is compared under its own class name
  // and not its base's.
  const TString className = DynamicTypeNameOf(&device);
  for (const TDeviceDescription& kind : factory->GetDevices(path)) {
    // The two tests exclude each other: a kind that has a class name is not matched by device
    // name, so a device with the same name but another class does not count as registered.
    if (kind.mTypeName.IsEmpty() ? kind.mDeviceName == device.DeviceName() : kind.mTypeName == className) {
      return true;
    }
  }
  return false;
}
