#pragma once

// The player layer's steps in the library's load table (base/startup/LoadInitialisers.h): the
// motivix entry lists and the MTS-ESP client, set up at load and released at unload.

struct TLoadHooks;

void AddPlayerLoadHooks(TLoadHooks& hooks);
// The motivix entry lists alone (part of AddPlayerLoadHooks), for programs that reach the
// pattern library without the rest of the player's steps.
void AddMotivixLoadHooks(TLoadHooks& hooks);
