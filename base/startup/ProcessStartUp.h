#pragma once

// The process-wide start-up and shut-down of the plug-in instances of one loaded library.
//
// The plug-in shell counts its instances: the first one (the count goes from 0 to 1) runs
// ProcessStartUp, the last one to go (or the failed creation of the only one) runs
// ProcessShutDown, and a later first instance starts everything again. Both run on the host
// thread that creates or destroys the instance, inside that instance's global storage.
//
// The start-up, in order: the random seeds (the process-wide one and the calling thread's C
// library generator), the vector layer, the processor counts, the optional thread functions,
// the thread-system flag, the thread manager (the calling thread becomes the instance's GUI
// thread), the thread communicator and the system globals, the weak-reference registry, the
// string layer's constant texts, the out-of-memory message, the command pools, the removal of
// the temporary folders that ended processes left, and the crash log's descriptor. Because the
// four singletons register their creators, every instance created later gets its own thread
// manager, communicator, system globals and command pools when its global storage is made.
//
// The shut-down, in order: every role's pending commands (run on the calling, GUI, thread),
// the instance's temporary folder, the process-wide log reference, the command pools, the
// out-of-memory message, the constant texts and the calling thread's narrow-text buffers, the
// weak-reference registry, the system globals and the communicator, the thread-system flag,
// the thread manager, the crash log's descriptor, and last the creator and destroyer lists of
// the global storages. It takes down only what exists, so it may follow a start-up that threw
// half-way.
//
// The start-up's steps are not guarded one by one: an exception (such as a TReadableException
// of a singleton's constructor) reaches the caller, which ends the instance creation and
// undoes its count.
//
// Threads: the instance count is not locked; hosts create and destroy instances on one thread.

void ProcessStartUp();
void ProcessShutDown();

// The shell's instance count: adding the first instance runs ProcessStartUp (an exception from
// it passes on with the instance counted), removing the last runs ProcessShutDown.
void AddPlugInInstance();
void RemovePlugInInstance();
int PlugInInstanceCount();
