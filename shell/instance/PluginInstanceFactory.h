#pragma once

// The instance factory: builds one plug-in instance (application, document, engine, editor
// view, host shell, in this order) and tears it down again. The first live instance of the
// process runs the API start-up, the last one the finalisation. Both host entries use it: the
// VST 2.4 entry point and the VST3 factory's create call.
//
// Both run with the new (or releasing) instance's global storage current and under the
// instance lock (PluginInstanceLock), which the entries hold around their whole work: hosts
// may create and release instances on several threads, and the first- and last-instance
// steps are decided by counts. Nothing leaves the factory as an exception: every failure
// shows "Plugin failed to initialize: '<text>'" (error status) and gives null.
//
// Declared here, beside the shell interface the host entries know, and built above the host
// shells it makes (shell/factory/PluginInstanceFactory.cpp), so that the entries' folders and
// the instance's parts include each other one way only.

#include "shell/instance/AudioPluginShell.h"

#include <atomic>
#include <mutex>

enum class EPluginShellKind : int32_t {
  kVst2 = 0,
  kVst3 = 1,
};

// The host shell with one reference for the caller, or null. The VST2 kind passes the host
// callback to its shell.
TAudioPluginShell* CreatePluginShellInstance(EPluginShellKind kind, void* hostCallback);
// Closes the application's window, releases the application and the caller's reference to the
// shell, runs every queued command, and finalises the API after the last instance.
void ReleasePluginShellInstance(TAudioPluginShell* shell);

// Serialises the creation and release of instances, process-wide. Recursive: a failing
// creation releases what it built under the same lock.
std::recursive_mutex& PluginInstanceLock();
// The instances the factory built and has not released.
int ApiInstanceCount();

// What the host entries share around the factory. CreateHostInstance makes the new instance's
// global storage and, with it current and under the instance lock, counts the instance in the
// process's one count of live instances of both formats and in the format's own count, and
// runs `create` with the GUI role; on success the creating thread gives the GUI role up (it is
// served only during host calls from then on), on failure (null or an exception) counts and
// storage are undone. ReleaseHostInstance ends an instance in its storage under the lock:
// `beforeRelease` (may be null) and the factory's release with the GUI role, then both counts
// (the last instance's process shut-down runs on the GUI role, which the calling thread serves
// for that step only), then the storage with what is left in it, on its GUI role.
void* CreateHostInstance(void* (*create)(void* argument), void* argument, std::atomic<int>& formatCount);
void ReleaseHostInstance(TAudioPluginShell* shell, void (*beforeRelease)(TAudioPluginShell* shell),
                         std::atomic<int>& formatCount);

// Tests: a function the factory calls right after the API start-up of each creation (null:
// none), which may throw to stand for a failing part.
void SetPluginCreationProbeForTesting(void (*probe)());
// Tests: makes the engine part of the next instances in place of TLumboPluginEngine (null: the
// product's), so that a test sees what the shells hand their engine.
class TLumboPluginDocument;
using TPluginEngineMaker = TAudioPluginShell::TEngine* (*)(TLumboPluginDocument* document);
void SetPluginEngineMakerForTesting(TPluginEngineMaker maker);
// Tests: makes the document part likewise (null: the product's).
using TPluginDocumentMaker = TLumboPluginDocument* (*)();
void SetPluginDocumentMakerForTesting(TPluginDocumentMaker maker);
