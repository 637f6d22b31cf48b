// The document framework's start-up and finalisation (DocumentTypeRegistry.h). They make and
// release every registry of the framework and register the framework's own classes, so they
// live above all of them, apart from the registries they fill.

#include "document/DocumentTypeRegistry.h"

#include "document/ClassNames.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/NamingRules.h"
#include "document/RestorableStateKinds.h"
#include "document/XmlNode.h"
#include "document/xml/DocumentTranslator.h"
#include "document/xml/XmlLibrary.h"

void InitDocumentFramework() {
  CreateClassNameCache();
  ConfigureXmlLibrary();
  CreateXmlNodeNames();
  CreateNamingRuleCaches();
  CreateDocumentClassRegistry();
  CreateDocumentTranslatorRegistry();
  CreateDocumentTypeRegistries();
  RegisterFrameworkRestorableStates();
  RegisterDocumentClass<TDocumentByteBag>(TString(u"TDocumentByteBag"));
  RegisterDocumentClass<TDocumentList<TDocumentByteBag>>(TString(u"TDocumentList<TDocumentByteBag>"));
}

void FinalizeDocumentFramework() {
  DestroyDocumentClassRegistry();
  DestroyNamingRuleCaches();
  DestroyDocumentTranslatorRegistry();
  DestroyDocumentTypeRegistries();
  ResetXmlNodeNames();
  DestroyClassNameCache();
}
