// The shell's test programs load the layers' steps as the plug-in library does.

#include "player/PlayerLoadHooks.h"
#include "tests/support/TestEnvironment.h"

namespace {

const bool kShellTestLoadHooksAdded = [] {
  AddPlayerLoadHooks(TestEnvironment::LoadHooks());
  return true;
}();

}  // namespace
