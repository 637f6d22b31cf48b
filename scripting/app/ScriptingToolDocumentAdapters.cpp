/*
 * Turns the tool application's menu items and key requests into calls on the framework's menu
 * lists and keyboard document. Menu items are first built into a separate entry tree, which is
 * then merged into the referenced list. Key calls look the document up anew through one pointer,
 * and a null document makes them do nothing or answer empty or false.
 */
#include "scripting/app/ScriptingToolDocumentAdapters.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"

#include <memory>
#include <typeindex>

// ---- menus

TMenuEntry::TEntries TScriptingToolMenuEntries::MakeMenuEntries(const std::vector<TScriptingToolMenuItem>& items) {
  TMenuEntry::TEntries entries;
  for (const TScriptingToolMenuItem& item : items) {
    TPtr<TMenuEntry> entry;
    if (item.mAction) {
      // The lambda holds its own TPtr, not a reference to the item, because the item list may be
      // gone when the user picks the entry.
      const TPtr<TScriptingTool::TMenuEntry> action = item.mAction;
      entry = new TMenuEntry(TMenuEntry::TAction([action] { action->Invoke(); }));
    } else {
      // An item without an action becomes a sub-menu even when its own list is empty.
      entry = new TMenuEntry(MakeMenuEntries(item.mEntries));
    }
    entry->mName = item.mTitle;
    entry->mBeginsGroup = item.mSeparatorBefore;
    entries.push_back(entry);
  }
  return entries;
}

void TScriptingToolMenuEntries::MergeMenuEntries(const std::vector<TScriptingToolMenuItem>& entries,
                                                 bool placeByWords) {
  mEntries = TMenuEntry::MergeEntries(mEntries, MakeMenuEntries(entries), placeByWords);
}

// ---- key bindings

bool TScriptingToolDocumentKeys::HasCategory(const TString& identifier) const {
  return mBindings && mBindings->FindCategory(identifier);
}

void TScriptingToolDocumentKeys::AddCategory(const TString& identifier) {
  // An existing category keeps the scope its table gave it.
  if (mBindings && !mBindings->FindCategory(identifier)) {
    mBindings->AddCategory(identifier, std::type_index(typeid(TNullClass)));
  }
}

void TScriptingToolDocumentKeys::AddBinding(const TString& category, const TString& topic, const TString& name,
                                            TAction action, const TString& defaultKey, bool allowsRepeat) {
  if (!mBindings || !action) {
    return;
  }
  TKeyboardKey key;
  key.FromString(defaultKey);
  // Key code -1 means that the text named no key; a fresh key drops whatever else the parsing may
  // have set.
  if (key.KeyCode() == -1) {
    key = TKeyboardKey();
  }
  // The shared callable is the action's identity: each registration is an action of its own.
  const auto callable = std::make_shared<TAction>(std::move(action));
  // The lambda shares ownership of the callable, so the address used as identity stays taken for
  // as long as the lambda lives.
  const TKeyBindingAction bindingAction(callable.get(), [callable](uint32_t kind, bool isRepeat) {
    (*callable)(kind != 0, isRepeat);
  });
  mBindings->AddBinding(category, topic, name, bindingAction, key, allowsRepeat);
}

TString TScriptingToolDocumentKeys::KeyOf(const TString& category, const TString& topic, const TString& name) const {
  if (!mBindings) {
    return TString();
  }
  const TKeyboardKey key = mBindings->KeyOf(category, topic, name);
  return key.KeyCode() == -1 ? TString() : key.ToString();
}

bool TScriptingToolDocumentKeys::EraseBinding(const TString& category, const TString& topic, const TString& name) {
  // An absent document, category or binding falls through as null to the one test below.
  TKeyboardCategory* found = mBindings ? mBindings->FindCategory(category) : nullptr;
  TKeyBinding* binding = found ? found->FindBinding(topic, name) : nullptr;
  if (!binding) {
    return false;
  }
  found->mpKeyBindings->RemoveAt(found->mpKeyBindings->IndexOf(binding));
  return true;
}
