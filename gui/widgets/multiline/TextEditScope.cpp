#include "gui/widgets/multiline/TextEditScope.h"

#include "app/application/Application.h"
#include "base/text/String.h"
#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"
#include "document/ObservableList.h"

namespace {

// Never merges with the step before: every named text edit is its own undo step.
constexpr float kTextEditMergeIntervalMilliseconds = 2000.0f;

}  // namespace

TDocumentRoot* TTextEditScope::RootOf(const TObservableListBase* list) {
  TDocumentNode* owner = list ? list->Owner() : nullptr;
  return owner ? owner->GetDocumentRoot() : nullptr;
}

bool TTextEditScope::IsApplicationDocument(const TDocumentRoot* root) {
  const TApplication* application = GetApplication();
  return application && root && application->Document() == root;
}

TTextEditScope::TTextEditScope(const TObservableListBase* list, const TString& name) {
  TDocumentRoot* root = RootOf(list);
  if (!root) {
    return;
  }
  mRoot = root;
  if (!IsApplicationDocument(root) && !root->IsManeuverOpen()) {
    root->BeginManeuver(this);
    mBegan = true;
  }
  root->SetManeuverName(name, false, kTextEditMergeIntervalMilliseconds);
}

TTextEditScope::~TTextEditScope() {
  TDocumentRoot* root = mRoot.Get();
  if (mBegan && root) {
    root->EndManeuver();
  }
}
