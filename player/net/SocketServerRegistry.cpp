#include "player/net/SocketServerRegistry.h"

#include <atomic>
#include <unordered_map>
#include <utility>

namespace {

using TSocketServerMap = std::unordered_map<uint32_t, TSocketServer*>;

struct TSocketServerRegistry {
  TSocketServerRegistry() {
    // Room for many servers at once: an insertion under the lock rehashes only beyond them.
    mServers.reserve(64);
  }
  TSpinLock mLock;
  TSocketServerMap mServers;
};

TSocketServerRegistry& SocketServerRegistry() {
  static TSocketServerRegistry registry;
  return registry;
}

std::atomic<uint32_t> gNextSocketServerId{1};

}  // namespace

uint32_t RegisterSocketServer(TSocketServer* server) {
  const uint32_t id = gNextSocketServerId.fetch_add(1, std::memory_order_relaxed);
  // The node is made before the lock is taken: the audio thread never spins on an allocation.
  TSocketServerMap single;
  single.emplace(id, server);
  TSocketServerMap::node_type node = single.extract(id);
  TSocketServerRegistry& registry = SocketServerRegistry();
  const TSpinLockGuard guard(&registry.mLock);
  registry.mServers.insert(std::move(node));
  return id;
}

void UnregisterSocketServer(uint32_t id) {
  TSocketServerRegistry& registry = SocketServerRegistry();
  TSocketServerMap::node_type node;
  {
    const TSpinLockGuard guard(&registry.mLock);
    node = registry.mServers.extract(id);
  }
  // The node is freed here, outside the lock.
}

bool IsSocketServerRegistered(uint32_t id) { return TSocketServerLookup(id).Server() != nullptr; }

TSocketServerLookup::TSocketServerLookup(uint32_t id) : mGuard(&SocketServerRegistry().mLock) {
  const TSocketServerMap& servers = SocketServerRegistry().mServers;
  const auto found = servers.find(id);
  mpServer = found != servers.end() ? found->second : nullptr;
}
