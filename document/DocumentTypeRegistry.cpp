#include "document/DocumentTypeRegistry.h"

#include "document/containers/FrameworkContainers.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

struct TRegistries {
  TStringHashMap<TRestorableStateCreator> mRestorableStates;
  TString mSingleSpace;
  TString mEscapedSpace;
};

std::shared_mutex gRegistriesLock;
std::optional<TRegistries> gRegistries;

}  // namespace

void CreateDocumentTypeRegistries() {
  const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
  gRegistries.emplace();
  gRegistries->mSingleSpace = TString(u" ");
  gRegistries->mEscapedSpace = TString(u"\\ ");
}

void DestroyDocumentTypeRegistries() {
  const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
  gRegistries.reset();
}

void RegisterRestorableStateClass(const TString& className, TRestorableStateCreator creator) {
  const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
  if (gRegistries) {
    gRegistries->mRestorableStates.emplace(className, creator);
  }
}

TPtr<TRestorableState> CreateRestorableStateOfKind(const TString& className) {
  TRestorableStateCreator creator = nullptr;
  {
    const std::shared_lock<std::shared_mutex> lock(gRegistriesLock);
    if (gRegistries) {
      const auto hit = gRegistries->mRestorableStates.find(className);
      creator = hit != gRegistries->mRestorableStates.end() ? hit->second : nullptr;
    }
  }
  return creator ? creator() : TPtr<TRestorableState>();
}

TString SingleSpaceText() {
  const std::shared_lock<std::shared_mutex> lock(gRegistriesLock);
  return gRegistries ? gRegistries->mSingleSpace : TString();
}

TString EscapedSpaceText() {
  const std::shared_lock<std::shared_mutex> lock(gRegistriesLock);
  return gRegistries ? gRegistries->mEscapedSpace : TString();
}
