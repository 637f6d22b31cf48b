/*
 * Turns tables of key-binding rows into registered bindings, working out each row's default key on
 * the way, and looks up a row's action by name so other callers can run it.
 */
#include "gui/core/ViewKeyBindings.h"
#include "base/threads/ThreadManager.h"

TKeyboardKey TViewKeyBinding::DefaultKey() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mKeyText) {
    return TKeyboardKey(mKey, mModifiers);
  }
  TKeyboardKey key;
  // Empty text skips parsing and leaves the default-constructed key; mKey and mModifiers are
  // ignored whenever text is set.
  if (mKeyText[0] != u'\0') {
    key.FromString(TString(mKeyText));
  }
  return key;
}

void RegisterViewKeyBindings(TKeyboardBindings& bindings, const TString& category, std::type_index view,
                             std::span<const TViewKeyBinding> table) {
  bindings.AddCategory(category, view);
  AddViewKeyBindings(bindings, category, table);
}

void AddViewKeyBindings(TKeyboardBindings& bindings, const TString& category,
                        std::span<const TViewKeyBinding> table) {
  for (const TViewKeyBinding& row : table) {
    bindings.AddBinding(category, TString(row.mTopic), TString(row.mName), TKeyBindingAction(row.mAction),
                        row.DefaultKey(), row.mRepeat);
  }
}

TKeyBindingAction::TFunction ViewKeyBindingAction(std::span<const TViewKeyBinding> table,
                                                  const TString& name) {
  for (const TViewKeyBinding& row : table) {
    // With duplicate names, the first row wins.
    if (TString(row.mName) == name) {
      return row.mAction;
    }
  }
  return nullptr;
}
