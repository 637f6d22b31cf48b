#include "base/system/RuntimeRandom.h"

namespace {

// Static TLS: the audio thread draws numbers too and must not allocate a lazy TLS block.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t tState = 1;

}  // namespace

void SeedRuntimeRandom(uint32_t seed) { tState = seed; }

int RuntimeRandom() {
  tState = tState * 214013u + 2531011u;
  return static_cast<int>((tState >> 16) & 0x7FFFu);
}
