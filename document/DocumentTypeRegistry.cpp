#include "document/DocumentTypeRegistry.h"

#include "document/ClassNames.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/FrameworkContainers.h"
#include "document/NamingRules.h"
#include "document/RestorableStateKinds.h"
#include "document/xml/XmlLibrary.h"
#include "document/xml/XmlNode.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

struct TRegistries {
  TStringHashMap<TPtr<TDocumentTranslator>> mTranslators;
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
  CreateNamingRuleCaches();
  CreateDocumentClassRegistry();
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
  {
    const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
    gRegistries.reset();
  }
  ResetXmlNodeNames();
  DestroyClassNameCache();
}

void RegisterDocumentTranslator(const TString& documentTypeName,
                                const TPtr<TDocumentTranslator>& translator) {
  const std::unique_lock<std::shared_mutex> lock(gRegistriesLock);
  if (gRegistries) {
    gRegistries->mTranslators.emplace(documentTypeName, translator);
  }
}

TPtr<TDocumentTranslator> FindDocumentTranslator(const TString& documentTypeName) {
  const std::shared_lock<std::shared_mutex> lock(gRegistriesLock);
  if (!gRegistries) {
    return TPtr<TDocumentTranslator>();
  }
  const auto hit = gRegistries->mTranslators.find(documentTypeName);
  return hit != gRegistries->mTranslators.end() ? hit->second : TPtr<TDocumentTranslator>();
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
