// The player's test programs load the player layer's steps as the plug-in library does.

#include "player/PlayerLoadHooks.h"
#include "tests/support/TestEnvironment.h"

namespace {

const bool kPlayerTestLoadHooksAdded = [] {
  AddPlayerLoadHooks(TestEnvironment::LoadHooks());
  return true;
}();

}  // namespace
