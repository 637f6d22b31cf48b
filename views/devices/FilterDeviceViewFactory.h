#pragma once

// TFilterDeviceViewFactory: makes the editor view of a device document, one per plug-in
// instance. Device kinds register a view creator under the class name of their document class
// at start-up; a device whose class has none is offered to the fallback creators in turn (the
// hosted plug-in kind registers one), and when none takes it, it gets TDefaultFilterDeviceView.
// The factory also holds the optional creator of the view a chain shows after its devices.
//
//   TFilterDeviceViewFactory::Instance()->RegisterViewCreators({{TString(u"TShaperDevice"), &NewShaperView}});
//   TPtr<TFilterDeviceView> view = TFilterDeviceViewFactory::Instance()->CreateView(device);
//
// The first registration of a class name wins; the lookup is by the exact class name of the
// device, so derived device classes do not inherit their base's view. Every view it makes is
// handed the editor's doors the factory was given (TFilterDeviceView::HandDoors; the API
// start-up gives it the instance's), so that the chains that ask it for views need none. The
// native device registry reaches the current instance's factory through the hook that
// InstallFilterDeviceViewFactoryHook sets. GUI thread only.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "views/prefs/EditorDoors.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <deque>
#include <functional>
#include <vector>

class TFilterDevice;
class TFilterDeviceView;
class TView;

class TFilterDeviceViewFactory : public TSingleton<TFilterDeviceViewFactory> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFilterDeviceViewFactory;

  // A new view of the device; a fallback or post view creator answers null for a device it
  // does not take.
  using TViewCreator = std::function<TPtr<TFilterDeviceView>(TFilterDevice* device)>;
  using TPostViewCreator = std::function<TPtr<TView>(TFilterDevice* device)>;
  struct TEntry {
    TString mClassName;
    TViewCreator mCreator;
  };

  TFilterDeviceViewFactory();

  // Appends the entries in order.
  void RegisterViewCreators(const std::vector<TEntry>& entries);
  void RegisterFallbackViewCreator(TViewCreator creator);
  void SetPostDeviceViewCreator(TPostViewCreator creator) { mPostDeviceViewCreator = std::move(creator); }
  // Empty when none was set.
  const TPostViewCreator& PostDeviceViewCreator() const { return mPostDeviceViewCreator; }

  // The first entry of the device's exact class name decides (also when it answers null);
  // without one the first fallback's view that is not null; else the default view. The view
  // is handed the doors before it is returned.
  TPtr<TFilterDeviceView> CreateView(TFilterDevice* device) const;
  // The doors the views are handed; closed until set (a factory of its own for every instance:
  // the instance's creator sets them).
  void SetDoors(const TEditorDoors& doors) { mDoors = doors; }
  const TEditorDoors& Doors() const { return mDoors; }

  const std::deque<TEntry>& NamedCreators() const { return mNamedCreators; }
  size_t FallbackCreatorCount() const { return mFallbackCreators.size(); }

private:
  // The view of the creator that takes the device.
  TPtr<TFilterDeviceView> MakeView(TFilterDevice* device) const;

  std::deque<TEntry> mNamedCreators;
  std::deque<TViewCreator> mFallbackCreators;
  TPostViewCreator mPostDeviceViewCreator;
  TEditorDoors mDoors;
};

// The API start-up's step: the instance's factory, made by the creator when one is given (as the
// factories of the instances made later are: the shell's hands each its doors), and the native
// device registry's view creators handed to the factory of the instance that registers them.
// Released again by ReleaseFilterDeviceViewFactory.
void RegisterFilterDeviceViewFactory(TFilterDeviceViewFactory* (*creator)() = nullptr);
void ReleaseFilterDeviceViewFactory();
