// The upgrade steps of modulation set documents ("SampleModulationSet").

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentTranslators.h"

void RegisterModulationSetTranslator() {
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  RegisterDocumentTranslator(TString(u"SampleModulationSet"), translator);
}
