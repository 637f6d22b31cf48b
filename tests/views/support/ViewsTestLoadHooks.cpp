// The views' test programs register the pattern library's entries at load, as the plug-in
// library does, so that the phrase script preview computes through the library's stand-in.

#include "player/PlayerLoadHooks.h"
#include "tests/support/TestEnvironment.h"

namespace {

const bool kViewsTestLoadHooksAdded = [] {
  AddMotivixLoadHooks(TestEnvironment::LoadHooks());
  return true;
}();

}  // namespace
