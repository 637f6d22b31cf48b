#pragma once

// TVstEffectRouting: the process-wide routing of a hosted VST2 plug-in's callbacks to its
// instance, below both the instance (VstPlug.h), which registers itself, and the back end
// (VstHost.h), which answers the callbacks. The callback entry handed to plug-ins and the
// scanning flag that instances ask are defined beside the back end that answers and scans
// (VstHost.cpp).

#include "hosting/vst2/Vst2Interface.h"

#include <cstdint>

class TVstPlug;

class TVstEffectRouting {
public:
  // The callback entry handed to plug-ins: the instance is found by its effect record, else it
  // is the one being instantiated on this thread; the back end's AudioMaster answers.
  static VstIntPtr StaticAudioMaster(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                     float opt);
  // Whether the back end scans now (false without one): instances made meanwhile never show the
  // fatal message.
  static bool BackendScans();

  // The process-wide table that finds an instance by its effect record without a lock or an
  // allocation (callbacks come on the audio threads too). False when the table is full.
  static bool RegisterEffect(AEffect* effect, TVstPlug* plug);
  static void UnregisterEffect(AEffect* effect);
  static TVstPlug* FindPlugByEffect(const AEffect* effect);
  // The instance whose entry function runs on this thread (null when none).
  static void SetInstantiatingPlug(TVstPlug* plug);
  static TVstPlug* InstantiatingPlug();
  // The sub-plug-in of a shell being instantiated (0 for ordinary plug-ins); process-wide.
  static void SetCurrentShellId(int32_t id);
  static int32_t CurrentShellId();
};
