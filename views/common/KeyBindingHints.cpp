/*
 * Ties a button to a key binding by looking the binding up by category, topic and name in the key
 * bindings of the window that holds the view. Nothing is cached, so each call sees the bindings as
 * they are at that moment.
 */
#include "views/common/KeyBindingHints.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/View.h"

namespace {

// Null as soon as one link is absent: the window, its bindings, the category or the binding.
const TKeyBinding* FindViewKeyBinding(const TView& view, const TString& category, const TString& topic,
                                      const TString& name) {
  const TWindow* window = view.Window();
  const TKeyboardBindings* bindings = window ? window->KeyBindings() : nullptr;
  const TKeyboardCategory* found = bindings ? bindings->FindCategory(category) : nullptr;
  return found ? found->FindBinding(topic, name) : nullptr;
}

// The kind of a key press, as the bindings hand it to their actions.
constexpr uint32_t kBindingKeyPressed = 0;

}  // namespace

TString TooltipWithBindingKey(const TView& view, const TString& text, const TString& category, const TString& topic,
                              const TString& name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKeyBinding* binding = FindViewKeyBinding(view, category, topic, name);
  if (!binding || !binding->HasKey()) {
    return text;
  }
  return text + TString(u" (") + binding->mKey.ToString() + TString(u")");
}

// True says that the action was called, not what came of it; a binding without an action counts as
// none.
bool RunKeyBindingAction(const TView& view, const TString& category, const TString& topic, const TString& name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKeyBinding* binding = FindViewKeyBinding(view, category, topic, name);
  if (!binding || binding->mAction.IsEmpty()) {
    return false;
  }
  binding->mAction(kBindingKeyPressed, false);
  return true;
}
