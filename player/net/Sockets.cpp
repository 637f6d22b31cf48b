#include "player/net/Sockets.h"

#include <atomic>

namespace {

std::atomic<bool> gSocketsReady{false};

}  // namespace

bool SocketsReady() { return gSocketsReady.load(std::memory_order_acquire); }

void SetSocketsReady(bool ready) { gSocketsReady.store(ready, std::memory_order_release); }
