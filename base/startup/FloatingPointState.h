#pragma once

// The floating-point control state of the thread that loaded the library (the SSE control and
// status register, MXCSR), captured by the load initialisers: the plug-in hosting derives from
// it the floating-point mode in which hosted plug-ins run.

#include <cstdint>

void CaptureLoadFloatingPointState();
uint32_t LoadFloatingPointState();
// The calling thread's MXCSR now.
uint32_t CurrentFloatingPointState();
