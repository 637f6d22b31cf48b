#pragma once

// The library's load-time set-up, in one fixed order: the library's constructor function runs
// RunLoadInitialisers when a host loads it and its destructor function runs
// RunUnloadInitialisers, which undoes the steps in reverse order. Test and benchmark programs,
// which link the layers statically, call the same two functions from their main.

void RunLoadInitialisers();
void RunUnloadInitialisers();
