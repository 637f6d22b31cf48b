#pragma once

// Where the native device registry hands its view creators. The device views live in a layer
// above this one, so the registry knows a view only as a counted object and hands the list to
// whatever the view layer installed here (its view factory's registration); with nothing
// installed the list is dropped. Set on the thread that starts the API, before the first
// registration run.

#include "base/text/String.h"

#include <vector>

class TFilterDevice;
class TReferenceCountable;

// Builds a new view of the document device; the caller takes the first reference.
using TNativeDeviceViewCreator = TReferenceCountable* (*)(TFilterDevice* device);

struct TNativeDeviceViewCreatorEntry {
  TString mClassName;
  TNativeDeviceViewCreator mCreator = nullptr;
};

using TNativeDeviceViewCreatorsHook = void (*)(const std::vector<TNativeDeviceViewCreatorEntry>& entries);

// Null removes the hook.
void SetNativeDeviceViewCreatorsHook(TNativeDeviceViewCreatorsHook hook);
TNativeDeviceViewCreatorsHook NativeDeviceViewCreatorsHook();
