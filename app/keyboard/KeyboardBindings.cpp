#include "app/keyboard/KeyboardBindings.h"

#include "app/keyboard/PianoKeys.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/TextOrdering.h"
#include "document/DocumentClassRegistry.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"

#include <atomic>

namespace {

// The stylesheet check: 0 not made yet, 1 unavailable, 2 available.
std::atomic<int> gKeyBindingsStylesheetState{0};

const char16_t kKeyBindingsStylesheetName[] = u"KeyBindings.xslt";

bool KeyBindingsSameText(const TString& a, const TString& b) { return CompareStringsNoCase(a, b) == 0; }

bool KeyBindingsStylesheetAvailable() {
  int state = gKeyBindingsStylesheetState.load();
  if (state != 0) {
    return state == 2;
  }
  const TString target = UserSettingsDirectory().Path() + TString(kKeyBindingsStylesheetName);
  bool available = FileExists(target);
  if (!available) {
    TDirectory source = ResourceBaseDirectory();
    source.Append(TString(u"Stylesheets"));
    const TString sourceFile = source.Path() + TString(kKeyBindingsStylesheetName);
    available = FileExists(sourceFile) && CopyFileOrFolder(sourceFile, target);
  }
  gKeyBindingsStylesheetState.store(available ? 2 : 1);
  return available;
}

// Shift or Shift + Alt with Up, Down, Left, Right, Prior, Next, Home or End: the combinations
// that run the plain key's bindings.
bool KeyBindingsIsShiftedNavigation(const TKeyboardKey& key) {
  const int32_t modifiers = key.Modifiers();
  const bool shifted = modifiers == TKeyboardKey::kShiftModifier ||
                       modifiers == (TKeyboardKey::kShiftModifier | TKeyboardKey::kAltModifier);
  return shifted && key.KeyCode() >= 93 && key.KeyCode() <= 100;
}

// The one identifier compared exactly.
bool KeyBindingsIsGlobal(const TString& identifier) { return identifier == u"Global"; }

}  // namespace

// ---- TKeyBindingAction

TKeyBindingAction::TKeyBindingAction(TFunction function) {
  if (function) {
    mKind = EKind::kFunction;
    mFunction = function;
  }
}

TKeyBindingAction::TKeyBindingAction(const void* target, TCallable callable) {
  if (target && callable) {
    mKind = EKind::kTarget;
    mTarget = target;
    mCall = std::move(callable);
  }
}

void TKeyBindingAction::operator()(uint32_t kind, bool isRepeat) const {
  switch (mKind) {
    case EKind::kEmpty:
      break;
    case EKind::kFunction:
      mFunction(kind, isRepeat);
      break;
    case EKind::kMethod:
    case EKind::kTarget:
      mCall(kind, isRepeat);
      break;
  }
}

bool TKeyBindingAction::operator==(const TKeyBindingAction& other) const {
  if (mKind != other.mKind) {
    return false;
  }
  switch (mKind) {
    case EKind::kEmpty:
      return true;
    case EKind::kFunction:
      return mFunction == other.mFunction;
    case EKind::kMethod:
      return mTarget == other.mTarget && mMethod == other.mMethod;
    case EKind::kTarget:
      return mTarget == other.mTarget;
  }
  return false;
}

// ---- TKeyBinding

TKeyBinding::TKeyBinding() {
  AddObservableMember(mTopic, LUMBO_MEMBER_ELEMENT_NAME(mTopic), kXmlReadWrite);
  AddObservableMember(mBinding, LUMBO_MEMBER_ELEMENT_NAME(mBinding), kXmlReadWrite);
  AddObservableMember(mKey, LUMBO_MEMBER_ELEMENT_NAME(mKey), kXmlReadWrite);
  InitTypeName();
}

// ---- TKeyboardCategory

TKeyboardCategory::TKeyboardCategory() : TKeyboardCategory(TString(), std::type_index(typeid(TNullClass))) {}

TKeyboardCategory::TKeyboardCategory(const TString& identifier, std::type_index scope)
    : mpKeyBindings(new TDocumentList<TKeyBinding>()), mScope(scope) {
  mIdentifier.SetValue(identifier);
  AddObservableMember(mIdentifier, LUMBO_MEMBER_ELEMENT_NAME(mIdentifier), kXmlReadWrite);
  AddNodeMember(mpKeyBindings.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpKeyBindings), kXmlReadWrite);
  InitTypeName();
}

TKeyBinding* TKeyboardCategory::FindBinding(const TString& topic, const TString& name) const {
  for (int i = 0; i < mpKeyBindings->Count(); ++i) {
    TKeyBinding* binding = mpKeyBindings->At(i);
    if (KeyBindingsSameText(binding->mTopic.Value(), topic) && KeyBindingsSameText(binding->mBinding.Value(), name)) {
      return binding;
    }
  }
  return nullptr;
}

TKeyboardKey TKeyboardCategory::KeyOf(const TString& topic, const TString& name) const {
  const TKeyBinding* binding = FindBinding(topic, name);
  return binding ? TKeyboardKey(binding->mKey) : TKeyboardKey();
}

// ---- TKeyboardBindings

TKeyboardBindings::TKeyboardBindings() : mpCategories(new TDocumentList<TKeyboardCategory>()) {
  RegisterKeyBindingDocumentClasses();
  // Categories are written under their document type; files that name them "Category", as
  // older writers did, still load.
  mpCategories->SetItemName(TString(u"KeyboardCategory"));
  mpCategories->SetReadsRenamedElements(true);
  AddNodeMember(mpCategories.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpCategories), kXmlReadWrite);
  InitTypeName();
  if (KeyBindingsStylesheetAvailable()) {
    XmlBinding().SetStylesheetReference(TString(kKeyBindingsStylesheetName));
  }
}

void TKeyboardBindings::ForgetStylesheetCheck() { gKeyBindingsStylesheetState.store(0); }

TKeyboardCategory* TKeyboardBindings::AddCategory(const TString& identifier, std::type_index scope) {
  if (TKeyboardCategory* existing = FindCategory(identifier)) {
    existing->SetScope(scope);
    return existing;
  }
  TKeyboardCategory* category = new TKeyboardCategory(identifier, scope);
  mpCategories->AppendNode(category);
  return category;
}

TKeyBinding* TKeyboardBindings::AddBinding(const TString& categoryIdentifier, const TString& topic,
                                           const TString& name, const TKeyBindingAction& action,
                                           const TKeyboardKey& defaultKey, bool allowRepeat) {
  TKeyboardCategory* category = FindCategory(categoryIdentifier);
  if (!category) {
    return nullptr;
  }
  if (TKeyBinding* existing = category->FindBinding(topic, name)) {
    existing->mBinding.SetValue(name);
    existing->mTopic.SetValue(topic);
    existing->mAction = action;
    existing->mAllowsRepeat = allowRepeat;
    return existing;
  }
  TKeyBinding* binding = new TKeyBinding();
  binding->mBinding.SetValue(name);
  binding->mTopic.SetValue(topic);
  binding->mKey.Assign(defaultKey);
  binding->mAllowsRepeat = allowRepeat;
  binding->mAction = action;
  category->mpKeyBindings->AppendNode(binding);
  return binding;
}

TKeyboardCategory* TKeyboardBindings::FindCategory(const TString& identifier) const {
  for (int i = 0; i < mpCategories->Count(); ++i) {
    TKeyboardCategory* category = mpCategories->At(i);
    if (KeyBindingsSameText(category->mIdentifier.Value(), identifier)) {
      return category;
    }
  }
  return nullptr;
}

TKeyboardCategory* TKeyboardBindings::FindCategoryByScope(std::type_index scope) const {
  for (int i = mpCategories->Count() - 1; i >= 0; --i) {
    TKeyboardCategory* category = mpCategories->At(i);
    if (category->Scope() == scope) {
      return category;
    }
  }
  return nullptr;
}

TStringDeque TKeyboardBindings::CategoryIdentifiers() const {
  TStringDeque identifiers;
  for (int i = 0; i < mpCategories->Count(); ++i) {
    identifiers.push_back(mpCategories->At(i)->mIdentifier.Value());
  }
  return identifiers;
}

TKeyboardKey TKeyboardBindings::KeyOf(const TString& categoryIdentifier, const TString& topic,
                                      const TString& name) const {
  if (!HasCategories()) {
    return TKeyboardKey();
  }
  const TKeyboardCategory* category = FindCategory(categoryIdentifier);
  return category ? category->KeyOf(topic, name) : TKeyboardKey();
}

TKeyboardKey TKeyboardBindings::KeyOfAction(const TKeyBindingAction& action) const {
  if (action.IsEmpty()) {
    return TKeyboardKey();
  }
  for (int i = 0; i < mpCategories->Count(); ++i) {
    const TDocumentList<TKeyBinding>& bindings = *mpCategories->At(i)->mpKeyBindings;
    for (int j = 0; j < bindings.Count(); ++j) {
      if (bindings.At(j)->mAction == action) {
        return TKeyboardKey(bindings.At(j)->mKey);
      }
    }
  }
  return TKeyboardKey();
}

TKeyboardKey TKeyboardBindings::KeyOfFunction(TKeyBindingAction::TFunction function) const {
  return KeyOfAction(TKeyBindingAction(function));
}

TString TKeyboardBindings::CategoryOfAction(const TKeyBindingAction& action) const {
  if (action.IsEmpty()) {
    return TString();
  }
  for (int i = 0; i < mpCategories->Count(); ++i) {
    const TKeyboardCategory* category = mpCategories->At(i);
    const TDocumentList<TKeyBinding>& bindings = *category->mpKeyBindings;
    for (int j = 0; j < bindings.Count(); ++j) {
      if (bindings.At(j)->mAction == action) {
        return category->mIdentifier.Value();
      }
    }
  }
  return TString();
}

TKeyBinding* TKeyboardBindings::FindBindingByKey(const TKeyBinding* excluded, const TString& categoryIdentifier,
                                                 const TKeyboardKey& key) const {
  if (key.KeyCode() == -1) {
    return nullptr;
  }
  const auto searchIn = [&](const TKeyboardCategory* category) -> TKeyBinding* {
    if (!category) {
      return nullptr;
    }
    const TDocumentList<TKeyBinding>& bindings = *category->mpKeyBindings;
    for (int i = 0; i < bindings.Count(); ++i) {
      TKeyBinding* binding = bindings.At(i);
      if (binding != excluded && binding->mKey.KeyCode() == key.KeyCode() &&
          binding->mKey.Modifiers() == key.Modifiers()) {
        return binding;
      }
    }
    return nullptr;
  };
  if (KeyBindingsIsGlobal(categoryIdentifier)) {
    for (int i = 0; i < mpCategories->Count(); ++i) {
      if (TKeyBinding* found = searchIn(mpCategories->At(i))) {
        return found;
      }
    }
    return nullptr;
  }
  if (TKeyBinding* found = searchIn(FindCategory(categoryIdentifier))) {
    return found;
  }
  return searchIn(FindCategory(TString(u"Global")));
}

bool TKeyboardBindings::InvokeBindings(std::type_index scope, const TKeyboardKey& key, uint32_t kind,
                                       bool isRepeat) {
  if (key.IsModifierKey()) {
    return false;
  }
  TKeyboardKey copy(key);
  if (KeyBindingsIsShiftedNavigation(copy)) {
    copy = TKeyboardKey(copy.KeyCode(), 0);
  }
  TKeyboardCategory* category = FindCategoryByScope(scope);
  if (!category) {
    return false;
  }
  // The actions may change the document: run what matched when the dispatch began.
  const TPtr<TKeyboardCategory> keepCategory(category);
  std::vector<TPtr<TKeyBinding>> matching;
  const TDocumentList<TKeyBinding>& bindings = *category->mpKeyBindings;
  for (int i = 0; i < bindings.Count(); ++i) {
    TKeyBinding* binding = bindings.At(i);
    if (binding->mKey.KeyCode() == copy.KeyCode() && binding->mKey.Modifiers() == copy.Modifiers() &&
        (!isRepeat || binding->mAllowsRepeat)) {
      matching.emplace_back(binding);
    }
  }
  bool ran = false;
  for (const TPtr<TKeyBinding>& binding : matching) {
    if (!binding->mAction.IsEmpty()) {
      const TKeyBindingAction action = binding->mAction;
      action(kind, isRepeat);
      ran = true;
    }
  }
  return ran;
}

void TKeyboardBindings::ResolveConflicts() {
  for (int i = 0; i < mpCategories->Count();) {
    TKeyboardCategory* category = mpCategories->At(i);
    if (!category->IsClaimed()) {
      mpCategories->RemoveAt(i);
      continue;
    }
    TDocumentList<TKeyBinding>& bindings = *category->mpKeyBindings;
    for (int j = 0; j < bindings.Count();) {
      if (bindings.At(j)->mAction.IsEmpty()) {
        bindings.RemoveAt(j);
      } else {
        ++j;
      }
    }
    ++i;
  }

  const TKeyboardKey noKey;
  for (int i = 0; i < mpCategories->Count(); ++i) {
    TKeyboardCategory* category = mpCategories->At(i);
    const TString identifier = category->mIdentifier.Value();
    const bool isGlobal = KeyBindingsIsGlobal(identifier);
    TDocumentList<TKeyBinding>& bindings = *category->mpKeyBindings;
    for (int j = 0; j < bindings.Count(); ++j) {
      TKeyBinding* binding = bindings.At(j);
      if (!binding->HasKey()) {
        continue;
      }
      if (binding->mKey.IsSystemShortcut()) {
        binding->mKey.Assign(noKey);
      } else if (mUsesNoteKeys && KeyToPianoNote(binding->mKey) >= 0) {
        binding->mKey.Assign(noKey);
      } else if (KeyBindingsIsShiftedNavigation(binding->mKey)) {
        binding->mKey.Assign(noKey);
      }
      while (binding->HasKey()) {
        TKeyBinding* other = FindBindingByKey(binding, identifier, binding->mKey);
        if (!other) {
          break;
        }
        if (isGlobal) {
          other->mKey.Assign(noKey);
        } else {
          binding->mKey.Assign(noKey);
        }
      }
    }
  }
}

// ---- files and classes

TString KeyBindingsFilePath() { return UserSettingsDirectory().Path() + TString(u"KeyBindings.xml"); }

void RegisterKeyBindingDocumentClasses() {
  if (!IsDocumentClassRegistered(TString(u"TKeyBinding"))) {
    RegisterDocumentClass<TKeyBinding>(TString(u"TKeyBinding"));
  }
  if (!IsDocumentClassRegistered(TString(u"TDocumentList<TKeyBinding>"))) {
    RegisterDocumentClass<TDocumentList<TKeyBinding>>(TString(u"TDocumentList<TKeyBinding>"));
  }
  if (!IsDocumentClassRegistered(TString(u"TKeyboardCategory"))) {
    RegisterDocumentClass<TKeyboardCategory>(TString(u"TKeyboardCategory"));
  }
  if (!IsDocumentClassRegistered(TString(u"TDocumentList<TKeyboardCategory>"))) {
    RegisterDocumentClass<TDocumentList<TKeyboardCategory>>(TString(u"TDocumentList<TKeyboardCategory>"));
  }
  if (!IsDocumentClassRegistered(TString(u"TKeyboardBindings"))) {
    RegisterDocumentClass<TKeyboardBindings>(TString(u"TKeyboardBindings"));
  }
}
