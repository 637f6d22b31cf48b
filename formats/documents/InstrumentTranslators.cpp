// The upgrade steps of instrument documents: "Instrument", the root name of the oldest files,
// and "KorvaneInstrument", which continues its steps.

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentTranslators.h"

void RegisterInstrumentTranslators() {
  const TPtr<TDocumentTranslator> oldName(new TDocumentTranslator());
  RegisterDocumentTranslator(TString(u"Instrument"), oldName);
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  translator->ContinueTranslatorOf(TString(u"Instrument"));
  RegisterDocumentTranslator(TString(u"KorvaneInstrument"), translator);
}
