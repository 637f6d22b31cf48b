/*
 * Ties the plug-in host's cached lists to the device factory and the view factory. A change report
 * from the host reaches OnKindChanged, which finds the plug-in kind by comparing the sender with
 * the host's observables and has RepublishKind replace the descriptions under that kind's path.
 * Creating a device later runs one of two static creators, which take no arguments and read path,
 * name and display names from the device factory's creation context. The creators differ in the
 * last argument they give the device, which decides whether the plug-in is to be opened.
 */
#include "views/plugins/AudioPluginDeviceFactory.h"

#include "hosting/cache/AudioPluginInfo.h"
#include "hosting/host/AudioPluginHost.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/AudioPluginTypePrefixes.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/plugins/AudioPluginDeviceView.h"

namespace {

// Takes the text by value, so the creation context's own strings stay as they are.
TString AudioPluginDeviceFactoryTrimmed(TString text) {
  text.ExpandTabs(2);
  text.Trim();
  return text;
}

// Never indexes with a kind outside 0 .. 4: an unknown kind has no prefix.
TString AudioPluginDeviceFactoryPrefix(int kind) {
  return kind >= 0 && kind < TAudioPluginDeviceFactory::kPluginKindCount ? AudioPluginTypePrefix(kind) : TString();
}

// A device that keeps the identifier (and later the stored settings) without opening a plug-in.
TPtr<TFilterDevice> AudioPluginDeviceFactoryUnloaded(int kind, const TString& identifier) {
  return TPtr<TFilterDevice>(
      new TAudioPluginDevice(kind, identifier, AudioPluginDeviceFactoryPrefix(kind) + identifier, identifier, false));
}

}  // namespace

// A factory or host that does not exist at this moment is skipped, and nothing here comes back to
// it, so they have to be created before this object.
TAudioPluginDeviceFactory::TAudioPluginDeviceFactory() {
  TFilterDeviceViewFactory* views = TFilterDeviceViewFactory::Instance();
  if (views) {
    views->RegisterViewCreators({{TString(kDocumentClassName), &CreatePluginDeviceView}});
  }
  if (TFilterDeviceFactory* documents = TFilterDeviceFactory::Instance()) {
    // With five kinds and two paths per kind this makes ten registrations, all with the same
    // creator.
    for (int kind = 0; kind < kPluginKindCount; ++kind) {
      documents->SetFallbackCreator(GeneratorDevicePath(kind), &CreateMissingPluginDevice);
      documents->SetFallbackCreator(EffectDevicePath(kind), &CreateMissingPluginDevice);
    }
  }
  if (views) {
    views->RegisterFallbackViewCreator(&CreatePluginDeviceView);
  }
  if (TAudioPluginHost* host = TAudioPluginHost::Instance()) {
    for (int kind = 0; kind < kPluginKindCount; ++kind) {
      // The handlers receive the sender and a code but no kind, which is why OnKindChanged has to
      // search for it.
      host->EffectsChangedObservable(kind).AddNotifier(this, &TAudioPluginDeviceFactory::OnEffectsChanged);
      host->GeneratorsChangedObservable(kind).AddNotifier(this, &TAudioPluginDeviceFactory::OnGeneratorsChanged);
    }
  }
}

// The observer base detaches from the host; the registrations die with their factories.
TAudioPluginDeviceFactory::~TAudioPluginDeviceFactory() = default;

// The loop index is the kind itself, so the effect and the generator path of one kind give the
// same number.
int TAudioPluginDeviceFactory::PluginKindOfPath(const TString& path) {
  for (int kind = 0; kind < kPluginKindCount; ++kind) {
    if (path == GeneratorDevicePath(kind) || path == EffectDevicePath(kind)) {
      return kind;
    }
  }
  return TAudioPlugin::kPluginTypeNone;
}

TDeviceDescription TAudioPluginDeviceFactory::DescriptionOf(const TAudioPluginInfo& entry, const TString& path) {
  TDeviceDescription description;
  description.mDevicePath = path;
  description.mDeviceName = entry.mDocumentIdentifier;
  description.mDisplayName = entry.mDisplayName;
  description.mShortDisplayName = entry.mShortDisplayName;
  description.mFavoriteDisplayName = entry.mFavoriteDisplayName;
  description.mVisibility = entry.mIsVisible ? TDeviceDescription::kVisible : TDeviceDescription::kHidden;
  description.mIsFavorite = entry.mIsFavorite;
  description.mBridged = entry.mIsBridged ? 1 : 0;
  description.mTypeName = TString(kDocumentClassName);
  // One creator serves all entries, so it learns from the creation context which plug-in is meant.
  description.mCreator = &CreateCachedPluginDevice;
  return description;
}

// An empty cached list still reaches RegisterDevices, with no descriptions, so plug-ins the host
// has dropped leave the path too.
void TAudioPluginDeviceFactory::RepublishKind(int kind, bool generators) {
  TAudioPluginHost* host = TAudioPluginHost::Instance();
  TFilterDeviceFactory* documents = TFilterDeviceFactory::Instance();
  if (!host || !documents || kind < 0 || kind >= kPluginKindCount) {
    return;
  }
  const TString path = generators ? GeneratorDevicePath(kind) : EffectDevicePath(kind);
  std::vector<TDeviceDescription> descriptions;
  for (const TAudioPluginInfo& entry : generators ? host->CachedGenerators(kind) : host->CachedEffects(kind)) {
    descriptions.push_back(DescriptionOf(entry, path));
  }
  // Every kind under the path goes, the new ones follow in the host's order.
  documents->RegisterDevices(descriptions, path);
}

void TAudioPluginDeviceFactory::OnEffectsChanged(TObservable* sender, int code) { OnKindChanged(sender, code, false); }

void TAudioPluginDeviceFactory::OnGeneratorsChanged(TObservable* sender, int code) {
  OnKindChanged(sender, code, true);
}

void TAudioPluginDeviceFactory::OnKindChanged(TObservable* sender, int code, bool generators) {
  TAudioPluginHost* host = TAudioPluginHost::Instance();
  if (code != TObservable::kDidChange || !host) {
    return;
  }
  for (int kind = 0; kind < kPluginKindCount; ++kind) {
    // Both branches are cast to the common base, as the conditional needs one type and the
    // comparison with the sender is by the base's address.
    TObservable* observable = generators ? static_cast<TObservable*>(&host->GeneratorsChangedObservable(kind))
                                         : static_cast<TObservable*>(&host->EffectsChangedObservable(kind));
    if (observable == sender) {
      RepublishKind(kind, generators);
      return;
    }
  }
}

TPtr<TFilterDevice> TAudioPluginDeviceFactory::CreateCachedPluginDevice() {
  TFilterDeviceFactory* documents = TFilterDeviceFactory::Instance();
  if (!documents) {
    return TPtr<TFilterDevice>();
  }
  const TDeviceCreationContext& context = documents->GetCreationContext();
  const int kind = PluginKindOfPath(context.mPath);
  if (kind == TAudioPlugin::kPluginTypeNone) {
    // A path that matched a plug-in path only ignoring case names no kind the host could open.
    return AudioPluginDeviceFactoryUnloaded(kind, context.mName);
  }
  // The long display name carries the kind's prefix, the short one does not. The identifier is
  // passed on untrimmed because it names the plug-in and is not just shown.
  return TPtr<TFilterDevice>(new TAudioPluginDevice(
      kind, context.mName, AudioPluginDeviceFactoryPrefix(kind) + AudioPluginDeviceFactoryTrimmed(context.mDisplayName),
      AudioPluginDeviceFactoryTrimmed(context.mShortDisplayName), true));
}

// The kind may be none here; the device then gets an empty prefix and keeps just its identifier.
TPtr<TFilterDevice> TAudioPluginDeviceFactory::CreateMissingPluginDevice() {
  TFilterDeviceFactory* documents = TFilterDeviceFactory::Instance();
  if (!documents) {
    return TPtr<TFilterDevice>();
  }
  const TDeviceCreationContext& context = documents->GetCreationContext();
  return AudioPluginDeviceFactoryUnloaded(PluginKindOfPath(context.mPath), context.mName);
}

// Also registered as the fallback for views, so it can be asked about devices of other classes;
// those fail the cast and get an empty pointer.
TPtr<TFilterDeviceView> TAudioPluginDeviceFactory::CreatePluginDeviceView(TFilterDevice* device) {
  auto* plugin = dynamic_cast<TAudioPluginDevice*>(device);
  return plugin ? TPtr<TFilterDeviceView>(new TAudioPluginDeviceView(plugin)) : TPtr<TFilterDeviceView>();
}
