/*
 * Prepares the process for device documents in three stages: class names, clipboard kinds, then
 * the shared objects of the current instance. The later stages run only if the earlier ones did
 * not throw, and nothing here undoes a stage that has finished.
 */
#include "model/devices/DeviceDocumentTypes.h"

#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/NamingRules.h"
#include "model/devices/DocumentPtr.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeSelectionContent.h"
#include "model/devices/FilterDeviceClipboard.h"
#include "model/devices/FilterDeviceContainerClipboard.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceGraph.h"
#include "model/devices/FilterDeviceGraphConnection.h"
#include "model/devices/FilterDeviceInputPort.h"
#include "model/devices/FilterDeviceOutputPort.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/PresetListChangedBroadcast.h"
#include "model/hooks/ApplicationClipboardHook.h"

// If making the factory throws, the classes and clipboard kinds stay registered, but the preset
// file cache is not made and the old broadcast is not replaced.
void RegisterDeviceDocumentTypes() {
  RegisterDocumentClass<TFilterDevicePreset>(TString(u"TFilterDevicePreset"));
  RegisterDocumentClass<TFilterDeviceInputPort>(TString(u"TFilterDeviceInputPort"));
  RegisterDocumentClass<TFilterDeviceOutputPort>(TString(u"TFilterDeviceOutputPort"));
  RegisterDocumentClass<TFilterDeviceGraph>(TString(u"TFilterDeviceGraph"));
  RegisterDocumentClass<TFilterDeviceGraphConnection>(TString(u"TFilterDeviceGraphConnection"));
  RegisterDocumentClass<TFilterDeviceClipboard>(TString(u"TFilterDeviceClipboard"));
  RegisterDocumentClass<TFilterDeviceContainerClipboard>(TString(u"TFilterDeviceContainerClipboard"));
  RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
  RegisterDocumentClass<TDocumentList<TMidiMapping>>(TString(u"TDocumentList<TMidiMapping>"));
  // Each instantiation of a template is a class of its own and needs its own entry; registering
  // the pointer to a port does not cover the pointer to a device.
  RegisterDocumentClass<TDocumentPtr<TFilterDevicePort>>(TString(u"TDocumentPtr<TFilterDevicePort>"));
  RegisterDocumentClass<TDocumentPtr<TFilterDevice>>(TString(u"TDocumentPtr<TFilterDevice>"));
  RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
  RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
  RegisterDocumentClass<TEnvelopeSelection>(TString(u"TEnvelopeSelection"));
  RegisterDocumentClass<TEnvelopeSelectionContent>(TString(u"TEnvelopeSelectionContent"));

  // These names repeat texts registered above. They are plain strings, so the compiler does not
  // notice when a renamed class is changed in only one of the two places.
  for (const char16_t* className : {u"TEnvelope", u"TEnvelopeSelectionContent", u"TFilterDeviceClipboard",
                                    u"TFilterDeviceContainerClipboard"}) {
    RegisterClipboardType(DocumentTypeNameFromClassName(TString(className)));
  }

  // Both singletons register their creators for the storages of later instances.
  TFilterDeviceFactory::CreateInstance()->OnCreated();
  TPresetFileCache::CreateInstance()->OnCreated();

  // The preset texts "Init", "User Library" and "Bundled Content" are constants
  // (PresetLibraries.h): nothing to assign. A second start-up starts a fresh broadcast.
  DeletePresetListChangedBroadcast();
  // The old broadcast has to be deleted first, so that a repeated start-up does not carry on with
  // the earlier one.
  CreatePresetListChangedBroadcast();
}
