#include "document/DocumentTypeRegistry.h"

#include "document/ClassNames.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/NamingRules.h"
#include "document/RestorableStateKinds.h"
#include "document/XmlNode.h"
#include "document/containers/FrameworkContainers.h"
#include "document/xml/DocumentTranslator.h"
#include "document/xml/XmlLibrary.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

struct TRegistries {
  TStringHashMap<TRestorableStateCreator> mRestorableStates;
  TString mSingleSpace;
  TString mEscapedSpace;
};

std::shared_mutex gRegistriesLock;
std::optional<TRegistries> gRegistries;

}  // namespace

void InitDocumentFramework() {
  CreateClassNameCache();
  ConfigureXmlLibrary();
  CreateXmlNodeNames();
  CreateNamingRuleCaches();
  CreateDocumentClassRegistry();
  CreateDocumentTranslatorRegistry();
  {
    const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
    gRegistries.emplace();
    gRegistries->mSingleSpace = TString(u" ");
    gRegistries->mEscapedSpace = TString(u"\\ ");
  }
  RegisterFrameworkRestorableStates();
  RegisterDocumentClass<TDocumentByteBag>(TString(u"TDocumentByteBag"));
  RegisterDocumentClass<TDocumentList<TDocumentByteBag>>(TString(u"TDocumentList<TDocumentByteBag>"));
}

void FinalizeDocumentFramework() {
  DestroyDocumentClassRegistry();
  DestroyNamingRuleCaches();
  DestroyDocumentTranslatorRegistry();
  {
    const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
    gRegistries.reset();
  }
  ResetXmlNodeNames();
  DestroyClassNameCache();
}

void RegisterRestorableStateClass(const TString& className, TRestorableStateCreator creator) {
  const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
  if (gRegistries) {
    gRegistries->mRestorableStates.emplace(className, creator);
  }
}

TPtr<TRestorableState> CreateRestorableStateOfKind(const TString& className) {
  TRestorableStateCreator creator = nullptr;
  {
    const std::shared_lock<std::shared_mutex> lock(gRegistriesLock);
    if (gRegistries) {
      const auto hit = gRegistries->mRestorableStates.find(className);
      creator = hit != gRegistries->mRestorableStates.end() ? hit->second : nullptr;
    }
  }
  return creator ? creator() : TPtr<TRestorableState>();
}

TString SingleSpaceText() {
  const std::shared_lock<std::shared_mutex> lock(gRegistriesLock);
  return gRegistries ? gRegistries->mSingleSpace : TString();
}

TString EscapedSpaceText() {
  const std::shared_lock<std::shared_mutex> lock(gRegistriesLock);
  return gRegistries ? gRegistries->mEscapedSpace : TString();
}
