#include "document/DocumentClassRegistry.h"

#include "document/FrameworkContainers.h"
#include "document/NamingRules.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

std::shared_mutex gRegistryLock;
std::optional<TStringHashMap<TDocumentNodeCreator>> gRegistry;

TDocumentNodeCreator FindCreator(const TString& key) {
  const std::shared_lock<std::shared_mutex> lock(gRegistryLock);
  if (!gRegistry) {
    return nullptr;
  }
  const auto hit = gRegistry->find(key);
  return hit != gRegistry->end() ? hit->second : nullptr;
}

}  // namespace

void RegisterDocumentClass(const TString& className, TDocumentNodeCreator creator) {
  const TString key = TypeKeyFromClassName(className);
  const std::unique_lock<std::shared_mutex> lock(gRegistryLock);
  if (!gRegistry) {
    gRegistry.emplace();
  }
  gRegistry->emplace(key, creator);
}

bool IsDocumentClassRegistered(const TString& className) {
  return FindCreator(TypeKeyFromClassName(className)) != nullptr;
}

TPtr<TDocumentNode> CreateDocumentNodeOfType(const TString& typeName) {
  TDocumentNodeCreator creator = FindCreator(typeName);
  if (!creator) {
    creator = FindCreator(TypeKeyFromClassName(typeName));
  }
  if (!creator) {
    creator = FindCreator(DocumentTypeNameFromClassName(typeName));
  }
  // Called outside the lock: constructing a node registers its members, which asks the name
  // caches and may build further nodes.
  return creator ? creator() : TPtr<TDocumentNode>();
}

void CreateDocumentClassRegistry() {
  const std::unique_lock<std::shared_mutex> lock(gRegistryLock);
  gRegistry.emplace();
}

void DestroyDocumentClassRegistry() {
  const std::unique_lock<std::shared_mutex> lock(gRegistryLock);
  gRegistry.reset();
}
