/*
 * Chooses and builds the editor view for a device document. Creators arrive by direct registration
 * or through the native hook, which wraps raw creators so that they return counted view pointers.
 * CreateView then searches the named creators, the fallbacks and the default view in that order,
 * and hands the doors to the result. Registration and creation both assert the GUI thread, and the
 * lists have no lock.
 */
#include "views/devices/FilterDeviceViewFactory.h"

#include "base/text/TypeNames.h"
#include "base/threads/ThreadManager.h"
#include "devices/native/NativeDeviceViewCreatorsHook.h"
#include "model/devices/FilterDevice.h"
#include "views/devices/DefaultFilterDeviceView.h"

namespace {

// The registry knows views only as counted objects; the first reference goes to the factory's
// caller.
void HandNativeViewCreators(const std::vector<TNativeDeviceViewCreatorEntry>& entries) {
  TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance();
  if (!factory) {
    return;
  }
  std::vector<TFilterDeviceViewFactory::TEntry> converted;
  converted.reserve(entries.size());
  for (const TNativeDeviceViewCreatorEntry& entry : entries) {
    // The lambda below captures this copy, so it does not depend on the entry outliving the call.
    const TNativeDeviceViewCreator creator = entry.mCreator;
    if (!creator) {
      continue;
    }
    converted.push_back({entry.mClassName, [creator](TFilterDevice* device) {
                           TReferenceCountable* made = creator(device);
                           TPtr<TFilterDeviceView> view(dynamic_cast<TFilterDeviceView*>(made));
                           if (made && !view) {
                             // Not a device view: take the reference and let it go.
                             const TPtr<TReferenceCountable> dropped(made);
                           }
                           return view;
                         }});
  }
  factory->RegisterViewCreators(converted);
}

}  // namespace

TFilterDeviceViewFactory::TFilterDeviceViewFactory() = default;

void TFilterDeviceViewFactory::RegisterViewCreators(const std::vector<TEntry>& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mNamedCreators.insert(mNamedCreators.end(), entries.begin(), entries.end());
}

void TFilterDeviceViewFactory::RegisterFallbackViewCreator(TViewCreator creator) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // MakeView calls fallbacks unchecked, and calling an empty std::function throws.
  if (creator) {
    mFallbackCreators.push_back(std::move(creator));
  }
}

TPtr<TFilterDeviceView> TFilterDeviceViewFactory::CreateView(TFilterDevice* device) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TFilterDeviceView> view = MakeView(device);
  // Null when the matching named entry has no creator or its creator returned null.
  if (view) {
    view->HandDoors(mDoors);
  }
  return view;
}

TPtr<TFilterDeviceView> TFilterDeviceViewFactory::MakeView(TFilterDevice* device) const {
  const TString className = ClassNameOf(device);
  for (const TEntry& entry : mNamedCreators) {
    if (entry.mClassName == className) {
      // A name match ends the search: with two entries for one class, an empty first one yields
      // null, and neither the second nor the fallbacks are tried.
      return entry.mCreator ? entry.mCreator(device) : TPtr<TFilterDeviceView>();
    }
  }
  for (const TViewCreator& fallback : mFallbackCreators) {
    if (TPtr<TFilterDeviceView> view = fallback(device)) {
      return view;
    }
  }
  return TPtr<TFilterDeviceView>(new TDefaultFilterDeviceView(device));
}

void RegisterFilterDeviceViewFactory(TFilterDeviceViewFactory* (*creator)()) {
  using TFactory = TFilterDeviceViewFactory;
  (creator ? TFactory::CreateInstanceFrom(creator) : TFactory::CreateInstance())->OnCreated();
  // Set after the instance exists, because HandNativeViewCreators drops its entries without one.
  SetNativeDeviceViewCreatorsHook(&HandNativeViewCreators);
}

void ReleaseFilterDeviceViewFactory() {
  // Cleared first, so no native registration reaches a factory being destroyed.
  SetNativeDeviceViewCreatorsHook(nullptr);
  if (TFilterDeviceViewFactory::Instance()) {
    TFilterDeviceViewFactory::DestroyInstance();
  }
}
