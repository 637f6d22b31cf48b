/*
 * Asks the kernel once whether it offers the barrier, registers the process for it, and then
 * issues it on request.
 */
#include "base/platform/ProcessBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int Membarrier(int command) { return static_cast<int>(syscall(SYS_membarrier, command, 0, 0)); }

bool RegisterForProcessBarriers() {
  const int offered = Membarrier(MEMBARRIER_CMD_QUERY);
  if (offered < 0 || (offered & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0 ||
      (offered & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0) {
    return false;
  }
  return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

}  // namespace

bool CanFenceAllThreads() {
  // Initialised by the first caller while others wait; the answer, even false, is kept for good.
  static const bool registered = RegisterForProcessBarriers();
  return registered;
}

bool FenceAllThreads() { return Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0; }
