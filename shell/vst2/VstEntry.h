#pragma once

// The VST 2.4 entry: what the export VSTPluginMain does. It makes the new instance's global
// storage, counts the instance in the process's one count of live instances (both formats:
// the first runs the process start-up, the last the shut-down), asks the host's VST version
// (0: no VST host, no effect), logs the host for the process's first VST2 instance, and builds
// the instance through the factory. The effect's dispatcher entry makes the instance's
// storage current and takes the GUI role for each call; closing the effect releases the
// instance, its count and its storage.
//
// Every failure gives null and undoes the count and the storage; nothing leaves as an
// exception. The creating thread gives the GUI role up when the entry returns: from then on
// the role is served only during host calls. Creation and release hold the instance lock.

#include "hosting/vst2/Vst2Interface.h"

AEffect* Vst2PluginMain(audioMasterCallback audioMaster);

// The live VST2 instances; it only decides whether the host is logged.
int Vst2InstanceCount();
