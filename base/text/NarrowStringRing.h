#pragma once

// The per-thread ring of 8-bit buffers behind TString::CString (StringEncoding.h). Every thread
// has its own ring of four buffers, so a pointer handed out stays valid until the same thread
// has made four more conversions, whatever other threads do.

#include <cstddef>

// The calling thread's next buffer of the ring, grown to hold at least the size.
char* TakeNarrowStringBuffer(std::size_t size);

// The calling thread's ring of CString buffers: ResetNarrowStringRing starts it over at its
// first buffer, FreeNarrowStringRing releases its buffers (a thread's ring is also released
// when the thread ends).
void ResetNarrowStringRing();
void FreeNarrowStringRing();
// At unload: frees the calling thread's ring and stops releasing the rings of other threads
// at their end (that code is about to go).
void CloseNarrowStringRings();
