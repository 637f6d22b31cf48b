// The upgrade steps of device chain documents: "FilterDeviceContainer", the root name of the
// oldest files, and "KorvaneDeviceChain", which continues its steps.

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentTranslators.h"

void RegisterDeviceChainTranslators() {
  const TPtr<TDocumentTranslator> oldName(new TDocumentTranslator());
  RegisterDocumentTranslator(TString(u"FilterDeviceContainer"), oldName);
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  translator->ContinueTranslatorOf(TString(u"FilterDeviceContainer"));
  RegisterDocumentTranslator(TString(u"KorvaneDeviceChain"), translator);
}
