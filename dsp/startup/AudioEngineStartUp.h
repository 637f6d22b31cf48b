#pragma once

// The audio side's share of the API start-up, which the instance factory runs for the first
// live instance of the process (after "Initializing the API...", before the socket layer
// starts), on the thread that creates it and before any audio of that instance runs:
//
// 1. logs the vector layer's classification of the processor under "IPP" as
//    "Detected CPU type: 0x..." (lower-case hexadecimal, no leading zeros);
// 2. creates the current instance's comb delay-line pool and registers its creator and
//    releaser, so that every instance context created later gets a pool of its own
//    (VACombFilterDelayLineAllocator.h).
//
// Throws TOutOfMemoryException when the pool's lines cannot be had; the slot stays empty then.

void InitializeAudioEngine();
