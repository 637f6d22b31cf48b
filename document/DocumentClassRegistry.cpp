#include "document/DocumentClassRegistry.h"

#include "document/NamingRules.h"
#include "document/containers/FrameworkContainers.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

std::shared_mutex gRegistryLock;
std::optional<TStringHashMap<TDocumentNodeCreator>> gRegistry;
// The creators that type names asked for were found by (by any of the three searches), under
// the same lock: a file names the same few types over and over. Emptied by every change of the
// registry, which also counts up the generation, so that a search across a change is not kept.
std::optional<TStringHashMap<TDocumentNodeCreator>> gResolved;
// Written under the lock; read without it by those who keep a found creator (FindDocumentNodeCreator).
std::atomic<uint64_t> gRegistryGeneration{0};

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
  gResolved.reset();
  gRegistryGeneration.fetch_add(1, std::memory_order_release);
}

bool IsDocumentClassRegistered(const TString& className) {
  return FindCreator(TypeKeyFromClassName(className)) != nullptr;
}

TDocumentNodeCreator FindDocumentNodeCreator(const TString& typeName, uint64_t& generation) {
  TDocumentNodeCreator creator = nullptr;
  {
    const std::shared_lock<std::shared_mutex> lock(gRegistryLock);
    if (gResolved) {
      const auto hit = gResolved->find(typeName);
      if (hit != gResolved->end()) {
        creator = hit->second;
      }
    }
    generation = gRegistryGeneration.load(std::memory_order_relaxed);
  }
  if (!creator) {
    creator = FindCreator(typeName);
    if (!creator) {
      creator = FindCreator(TypeKeyFromClassName(typeName));
    }
    if (!creator) {
      creator = FindCreator(DocumentTypeNameFromClassName(typeName));
    }
    if (creator) {
      const std::unique_lock<std::shared_mutex> lock(gRegistryLock);
      if (gRegistry && generation == gRegistryGeneration.load(std::memory_order_relaxed)) {
        if (!gResolved) {
          gResolved.emplace();
        }
        gResolved->emplace(typeName, creator);
      }
    }
  }
  return creator;
}

uint64_t DocumentClassRegistryGeneration() { return gRegistryGeneration.load(std::memory_order_acquire); }

TPtr<TDocumentNode> CreateDocumentNodeOfType(const TString& typeName) {
  uint64_t generation = 0;
  const TDocumentNodeCreator creator = FindDocumentNodeCreator(typeName, generation);
  // Called outside the lock: constructing a node registers its members, which asks the name
  // caches and may build further nodes.
  return creator ? creator() : TPtr<TDocumentNode>();
}

void CreateDocumentClassRegistry() {
  const std::unique_lock<std::shared_mutex> lock(gRegistryLock);
  gRegistry.emplace();
  gResolved.reset();
  gRegistryGeneration.fetch_add(1, std::memory_order_release);
}

void DestroyDocumentClassRegistry() {
  const std::unique_lock<std::shared_mutex> lock(gRegistryLock);
  gRegistry.reset();
  gResolved.reset();
  gRegistryGeneration.fetch_add(1, std::memory_order_release);
}
