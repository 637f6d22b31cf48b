// The upgrade steps of device preset documents ("FilterDevicePreset").

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentTranslators.h"

void RegisterDevicePresetTranslator() {
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  RegisterDocumentTranslator(TString(u"FilterDevicePreset"), translator);
}
