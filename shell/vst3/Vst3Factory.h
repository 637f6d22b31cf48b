#pragma once

// The VST3 entry: the process-wide plug-in factory behind the export GetPluginFactory, with
// its one class, the instrument, and the creation and the end of the instances it makes.
//
//   vendor "Korvane", flags 16 (texts are Unicode); one class "Korvane Lumbo" of category
//   "Audio Module Class", any number of instances, sub-categories "Instrument|Sampler",
//   version "1.4.4", class flags 2 (simple mode supported).
//
// The class id is MakeVst3ClassId of the document's unique id and the effect name. Creating an
// instance makes its global storage, counts it in the process's one count of live instances
// (both formats) under the instance lock, and builds it through the instance factory; the
// creating thread gives the GUI role up on return. Every failure undoes count and storage and
// gives no object. The instance ends with its last VST3 reference (Vst3ShellReleaseInstance).

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <cstdint>

class TVst3PluginShell;

// The process-wide factory, with one more reference; made on the first call (and again after
// the host released it).
Steinberg::IPluginFactory* CreateVst3Factory();

// "%06X" of 0x565354 ("VST"), "%08X" of the unique id, and "%02X" of each of the first nine
// bytes of the effect name, lower-cased (0 past its end), read as a class id.
Steinberg::FUID MakeVst3ClassId(int32_t uniqueId, const char* effectName);

// A new instance with one reference, or null; the context is not looked at.
TVst3PluginShell* Vst3ShellCreateInstance(Steinberg::FUnknown* context);
// Releases the instance whose last reference went: the shell, its count and its storage.
void Vst3ShellReleaseInstance(TVst3PluginShell* shell);

// The live VST3 instances.
int Vst3InstanceCount();
